// The library search path: the candidates a library name becomes, in order,
// and the path's own edits. The open callback records the candidates and
// opens the one a case names.
#include "compiler/library_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/status.h"

namespace oxe {
namespace {

// The recorder is passed as a plain function pointer, so what it sees and what it should do are
// kept in globals. tried and flags grow together, one entry for each call.
std::vector<std::string> tried;
std::vector<int> flags;
std::string opens;  // the candidate that opens; "" none

// Stands in for opening a file. It notes the candidate before deciding, so failed attempts are
// listed too. A null buffer skips the copy and still gives the length, while a buffer that is too
// small returns before the length is set.
int Recorder(const char* candidate, uint8_t schemeFlag, char* buffer, int bufferSize, int* length) {
  tried.emplace_back(candidate);
  flags.push_back(schemeFlag);
  if (opens != candidate) return kFileNotFound;
  const char text[] = "function f\n";
  if (buffer != nullptr) {
    if (bufferSize < int(sizeof text - 1)) return kDataOverflow;
    std::memcpy(buffer, text, sizeof text - 1);
  }
  if (length) *length = sizeof text - 1;
  return kOk;
}

class LibraryPath : public ::testing::Test {
 protected:
  // The tests also call this by hand between cases, because gtest runs it only once per test and
  // the recorded candidates would otherwise pile up.
  void SetUp() override {
    tried.clear();
    flags.clear();
    opens.clear();
  }
  // Path and separator are shared by the whole process, so both are put back for the tests that
  // follow.
  void TearDown() override {
    SetLibraryPath(";", -1);
    SetPathSeparator('/');
  }
  std::string Path() {
    char buffer[2048];
    return std::string(buffer, GetLibraryPath(buffer, sizeof buffer));
  }
  // Gives only the status, for tests that look at what the recorder saw. The 64 bytes hold the
  // recorder's 11-character text.
  int Search(const char* name, const char* suffix, const char* reference) {
    char buffer[64];
    int length = 0;
    uint8_t scheme = 0;
    return SearchLibraryPath(name, suffix, reference, nullptr, &Recorder, buffer, sizeof buffer,
                             &length, &scheme);
  }
};

TEST_F(LibraryPath, CandidatesFollowThePathInOrder) {
  // An entry without '%' is a directory: the separator is added unless it is there already, and an
  // empty entry gives the bare file name. In a pattern `%b` is the name, `%s` the suffix with its
  // dot, `%f` both, and `%%` a single '%'. An unknown letter stays as written, so `%q%f` gives
  // "%qu.s". With a reference file, that file's directory is tried before the path.
  struct Case {
    const char* path;
    char separator;
    const char* name;
    const char* suffix;
    const char* reference;
    std::vector<std::string> candidates;
  } const cases[] = {
      {";lib", '\\', "util", "oxl", nullptr, {"util.oxl", "lib\\util.oxl"}},
      {"C:\\dir\\%f", '\\', "util", "oxl", nullptr, {"C:\\dir\\util.oxl"}},
      {"%%%b", '/', "util", "oxl", nullptr, {"%util"}},
      {"a/%b%s;b/", '/', "util", "oxl", nullptr, {"a/util.oxl", "b/util.oxl"}},
      {"x", '/', "util", nullptr, nullptr, {"x/util"}},
      {"lib", '/', "util", "oxl", "dir/main.oxe", {"dir/util.oxl", "lib/util.oxl"}},
      {"lib", '/', "util", "oxl", "main.oxe", {"util.oxl", "lib/util.oxl"}},
      {"%q%f", '/', "u", "s", nullptr, {"%qu.s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetUp();
    SetLibraryPath(c.path, -1);
    SetPathSeparator(c.separator);
    EXPECT_EQ(Search(c.name, c.suffix, c.reference), kFileNotFound);
    EXPECT_EQ(tried, c.candidates);
  }
}

TEST_F(LibraryPath, TheFirstCandidateThatOpensEndsTheSearch) {
  SetLibraryPath("a;b;c", -1);
  opens = "b/util.oxl";
  char candidate[kCandidateBytes];
  char buffer[64];
  int length = 0;
  // Starts at 9 so that the 0 expected below must have been written by the search.
  uint8_t scheme = 9;
  ASSERT_EQ(SearchLibraryPath("util", "oxl", nullptr, candidate, &Recorder, buffer, sizeof buffer,
                              &length, &scheme), kOk);
  EXPECT_STREQ(candidate, "b/util.oxl");
  EXPECT_EQ(length, 11);
  EXPECT_EQ(scheme, 0);
  // "a/util.oxl" failed and "b/util.oxl" opened, so entry c was not tried.
  EXPECT_EQ(tried.size(), 2u);
  // A text larger than the buffer stops the search so that the host grows.
  SetUp();
  // The file opens, but its 11 characters do not fit the 4 bytes passed below. The search must end
  // there and not go on to b and c, where a different file could be found. The last call shows
  // that without a callback nothing is found.
  opens = "a/util.oxl";
  EXPECT_EQ(SearchLibraryPath("util", "oxl", nullptr, nullptr, &Recorder, buffer, 4, &length,
                              nullptr), kDataOverflow);
  EXPECT_EQ(tried.size(), 1u);
  EXPECT_EQ(SearchLibraryPath("util", "oxl", nullptr, nullptr, nullptr, buffer, 4, &length,
                              nullptr), kFileNotFound);
}

TEST_F(LibraryPath, SchemesAreFlagged) {
  // A scheme here is a letter followed by at least one more character before the colon. The single
  // letter of "C:" is a drive, "1a:" begins with a digit, and ":x" has nothing before the colon.
  struct Case {
    const char* entry;
    bool flagged;
  } const cases[] = {
      {"http://host/%f", true}, {"C:/dir/%f", false}, {"ab:%f", true},
      {"1a:%f", false},         {"dir", false},       {":x/%f", false},
  };
  for (const Case& c : cases) {
    SetUp();
    SetLibraryPath(c.entry, -1);
    Search("util", "oxl", nullptr);
    ASSERT_EQ(flags.size(), 1u) << c.entry;
    EXPECT_EQ(flags[0] != 0, c.flagged) << c.entry;
  }
  // The hook hands the flag back as the sandboxed flag.
  SetUp();
  SetLibraryPath("http://host/%f", -1);
  opens = "http://host/util.oxl";
  char buffer[64];
  int length = 0, firstLine = 0, sandboxed = 0;
  EXPECT_EQ(ReadLibraryFromPath(nullptr, "util", "oxl", nullptr, buffer, sizeof buffer, &length,
                                &firstLine, &sandboxed, reinterpret_cast<intptr_t>(&Recorder)),
            kOk);
  EXPECT_EQ(sandboxed, 1);
  EXPECT_EQ(firstLine, 1);
}

TEST_F(LibraryPath, NamesThatAreNoIdentifiersReadNothing) {
  SetLibraryPath("lib", -1);
  char buffer[64];
  // Starts at 5 so that the check for 0 shows that a refused name clears the length.
  int length = 5;
  // The names are turned down before the path is consulted, so "../util" cannot step out of a
  // library directory. The last one has 33 characters, one more than an identifier may have.
  for (const char* name : {"../util", "a/b", "", "1abc", "abcdefghijabcdefghijabcdefghijabc"}) {
    SetUp();
    EXPECT_EQ(ReadLibraryFromPath(nullptr, name, "oxl", nullptr, buffer, sizeof buffer, &length,
                                  nullptr, nullptr, reinterpret_cast<intptr_t>(&Recorder)),
              kFileNotFound) << name;
    EXPECT_TRUE(tried.empty()) << name;
    EXPECT_EQ(length, 0);
  }
}

TEST_F(LibraryPath, ACandidateTooLongIsPassedOverNotCut) {
  // The candidate would be 250 + 9 = 259 characters. Cutting it to fit would name a different
  // file.
  const std::string longDirectory(250, 'd');
  SetLibraryPath((longDirectory + ";short").c_str(), -1);
  EXPECT_EQ(Search("util", "oxl", nullptr), kFileNotFound);
  // Only the short entry reached the callback.
  EXPECT_EQ(tried, std::vector<std::string>{"short/util.oxl"});
}

TEST_F(LibraryPath, SettingAndAppending) {
  // The setter returns how many characters it stored. Appending puts a ';' in front even when the
  // path is empty, so the first entry of ";a;b" is an empty one.
  EXPECT_EQ(SetLibraryPath("", -1), 0);
  AppendLibraryPath("a", -1);
  AppendLibraryPath("b", -1);
  EXPECT_EQ(Path(), ";a;b");
  EXPECT_EQ(SetLibraryPath("xyz", 2), 2);
  EXPECT_EQ(Path(), "xy");
  const std::string full(2000, 'p');
  EXPECT_EQ(SetLibraryPath(full.c_str(), -1), kLibraryPathCapacity);
  AppendLibraryPath("q", -1);
  EXPECT_EQ(Path(), std::string(kLibraryPathCapacity, 'p'));
  // Unlike the builtin, these functions cut what does not fit: 1020 characters, the ';' and "qr"
  // make 1023, and "stu" is dropped.
  SetLibraryPath(std::string(1020, 'p').c_str(), -1);
  AppendLibraryPath("qrstu", -1);
  EXPECT_EQ(Path(), std::string(1020, 'p') + ";qr");
  // Four bytes receive four characters with no room for a NUL, so a caller has to go by the
  // returned count.
  char small[4];
  EXPECT_EQ(GetLibraryPath(small, sizeof small), 4);
}

}  // namespace
}  // namespace oxe
