// The file types made known to the user's desktop, in folders of the test's
// own standing in for XDG_DATA_HOME and XDG_CONFIG_HOME.
#include "shell/file_registration.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace oxe {
namespace {

namespace fs = std::filesystem;

// Registers two file types into temporary folders and compares the files written there: desktop
// entries, MIME descriptions, an icon and the list of default applications. Place supplies the
// folders and an executable path, and the cases pass it to the registration functions and read the
// results back with Read, which gives an empty string for a missing file. RegisterMissingFileTypes
// fills in only what is absent, while RegisterFileTypesAgain also takes over an existing
// registration. The last case instead derives the place from environment variables, which
// KeptVariables restores.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A temporary root with separate data and config folders below it, named but not created, so a
// case can also check that nothing was written. The executable is only a path in the text and need
// not exist.
struct Place {
  fs::path root;
  RegistrationPlace place;
  explicit Place(const std::string& executable) {
    char pattern[] = "/tmp/vzreg-XXXXXX";
    root = ::mkdtemp(pattern);
    place.dataHome = (root / "data").string();
    place.configHome = (root / "config").string();
    place.executable = executable;
    place.runUpdateTools = false;
  }
  ~Place() { fs::remove_all(root); }
  fs::path Data(const std::string& rest) const { return root / "data" / rest; }
  fs::path MimeApps() const { return root / "config" / "mimeapps.list"; }
};

TEST(FileRegistration, TheFirstStartWritesEachTypeAndTheSecondNothing) {
  Place p("/opt/vizi math/vzruntime");
  EXPECT_FALSE(AreFileTypesRegisteredHere(p.place));
  EXPECT_EQ(RegisterMissingFileTypes(p.place), 8);
  EXPECT_EQ(Read(p.Data("applications/Vizimath.VZFile.desktop")),
            "[Desktop Entry]\nType=Application\nName=Vizimath VZ File\n"
            "Exec=\"/opt/vizi math/vzruntime\" %f\nMimeType=application/x-vizimath;\n"
            "Icon=application-x-vizimath\nNoDisplay=true\n");
  const std::string vz = Read(p.Data("mime/packages/Vizimath.VZFile.xml"));
  EXPECT_NE(vz.find("<mime-type type=\"application/x-vizimath\">"), std::string::npos) << vz;
  EXPECT_NE(vz.find("<comment>Vizimath VZ File</comment>"), std::string::npos);
  EXPECT_NE(vz.find("<glob pattern=\"*.vz\"/>"), std::string::npos);
  // The data files' type is one of their own: never the application's.
  const std::string vzdEntry = Read(p.Data("applications/Vizimath.VZDFile.desktop"));
  EXPECT_NE(vzdEntry.find("MimeType=application/x-vizimath-vzd;\n"), std::string::npos) << vzdEntry;
  // The semicolon matters: without it the search would also find application/x-vizimath-vzd, which
  // begins with the same letters. The closing quote does the same in the search of the XML below.
  EXPECT_EQ(vzdEntry.find("application/x-vizimath;"), std::string::npos);
  const std::string vzd = Read(p.Data("mime/packages/Vizimath.VZDFile.xml"));
  EXPECT_NE(vzd.find("<glob pattern=\"*.vzd\"/>"), std::string::npos);
  EXPECT_EQ(vzd.find("\"application/x-vizimath\""), std::string::npos);
  EXPECT_TRUE(fs::exists(p.Data("icons/hicolor/scalable/mimetypes/application-x-vizimath.svg")));
  EXPECT_EQ(Read(p.MimeApps()),
            "[Default Applications]\napplication/x-vizimath=Vizimath.VZFile.desktop\n"
            "application/x-vizimath-vzd=Vizimath.VZDFile.desktop\n");
  EXPECT_TRUE(AreFileTypesRegisteredHere(p.place));
  EXPECT_TRUE(IsFileTypeRegisteredHere(p.place, VzdFileType()));

  EXPECT_EQ(RegisterMissingFileTypes(p.place), 0);
  // Nothing of ours lies about as a temporary file.
  for (const auto& entry : fs::recursive_directory_iterator(p.root))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(FileRegistration, AnotherExecutablesEntryCountsAsRegisteredButNotHere) {
  Place p("/usr/bin/vzruntime");
  ASSERT_TRUE(RegisterFileTypesAgain(p.place));
  // This path begins with the whole of the first one, so a comparison that looked only for the
  // first path as a piece of the entry would confuse the two.
  Place longer("/usr/bin/vzruntime2");
  // Both places now share the folders of p; the second keeps its own root, which is all its
  // destructor removes.
  longer.place.dataHome = p.place.dataHome;
  longer.place.configHome = p.place.configHome;
  EXPECT_TRUE(IsFileTypeRegistered(longer.place, VzFileType()));
  EXPECT_FALSE(IsFileTypeRegisteredHere(longer.place, VzFileType()));
  EXPECT_FALSE(AreFileTypesRegisteredHere(longer.place));
  // Start-up leaves another's registration alone; the command takes it over.
  EXPECT_EQ(RegisterMissingFileTypes(longer.place), 0);
  EXPECT_TRUE(RegisterFileTypesAgain(longer.place));
  EXPECT_TRUE(AreFileTypesRegisteredHere(longer.place));
  // There is one entry per type, so taking it over for the second executable means the first no
  // longer finds itself there.
  EXPECT_FALSE(AreFileTypesRegisteredHere(p.place));
}

TEST(FileRegistration, TheExecutablesPathIsQuotedForTheEntry) {
  // Two layers of escaping apply: quoting puts a backslash before a quote, dollar, backtick or
  // backslash, and the entry's string format then doubles each backslash. A quote thus gets two
  // backslashes before it, and one backslash becomes four. A percent sign is doubled, since %f and
  // its like are field codes.
  const struct {
    const char* path;
    const char* exec;
  } kCases[] = {
      {"/a b/run", "Exec=\"/a b/run\" %f\n"},
      {"/a\"b/$x`y", "Exec=\"/a\\\\\"b/\\\\$x\\\\`y\" %f\n"},
      {"/a\\b/100%", "Exec=\"/a\\\\\\\\b/100%%\" %f\n"},
  };
  for (const auto& c : kCases) {
    const std::string entry = DesktopEntryText(VzFileType(), c.path);
    EXPECT_NE(entry.find(c.exec), std::string::npos) << c.path << "\n" << entry;
  }
}

TEST(FileRegistration, APathWithALineEndIsNotRegistered) {
  // An entry is read line by line, so a line end in the path would cut the Exec line in two. The
  // refusal comes before anything is written: the count stays 0 and not even the data folder
  // appears.
  Place p("/opt/odd\nname/vzruntime");
  int written = 0;
  EXPECT_FALSE(RegisterFileType(p.place, VzFileType(), &written));
  EXPECT_EQ(written, 0);
  EXPECT_EQ(RegisterMissingFileTypes(p.place), 0);
  EXPECT_FALSE(fs::exists(p.root / "data"));
}

TEST(FileRegistration, TheDefaultsListKeepsWhatOthersWrote) {
  Place p("/usr/bin/vzruntime");
  // Opening a stream for writing does not create folders, so the config folder has to be there
  // first.
  fs::create_directories(p.root / "config");
  std::ofstream(p.MimeApps()) << "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                 "[Default Applications]\napplication/x-vizimath=other.desktop\n"
                                 "image/png=viewer.desktop\n";
  ASSERT_TRUE(RegisterFileTypesAgain(p.place));
  // A default that already exists is changed where it stands, a new one goes at the end of its
  // group, and other groups and other types keep their text and order.
  EXPECT_EQ(Read(p.MimeApps()),
            "[Added Associations]\ntext/plain=editor.desktop;\n\n"
            "[Default Applications]\napplication/x-vizimath=Vizimath.VZFile.desktop\n"
            "image/png=viewer.desktop\napplication/x-vizimath-vzd=Vizimath.VZDFile.desktop\n");
}

// The variables as they were, given back at the end of the case.
struct KeptVariables {
  std::vector<std::pair<std::string, std::string>> kept;
  // Kept apart from the values because a variable that was unset must be removed again, which is
  // not the same as setting it to an empty string.
  std::vector<std::string> unset;
  KeptVariables(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // The value is copied into a string at once, since a later setenv may invalidate the pointer
      // getenv returned.
      if (const char* value = std::getenv(name)) kept.emplace_back(name, value);
      else unset.emplace_back(name);
    }
  }
  ~KeptVariables() {
    for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : unset) ::unsetenv(name.c_str());
  }
};

TEST(FileRegistration, ThePlaceFollowsTheUsersFolders) {
  // Has to come before the first setenv, or it would keep the test's values. Its destructor runs
  // at the end of the case even when an expectation fails.
  const KeptVariables kept{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"};
  ::setenv("XDG_DATA_HOME", "/tmp/vzreg-data", 1);
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  ::setenv("HOME", "/home/someone", 1);
  const RegistrationPlace place = CurrentRegistrationPlace();
  EXPECT_EQ(place.dataHome, "/tmp/vzreg-data");
  // A relative folder counts as unset.
  EXPECT_EQ(place.configHome, "/home/someone/.config");
  // The executable is the running program itself, so this holds only while the test binary has
  // this name.
  EXPECT_EQ(fs::path(place.executable).filename(), "shell_tests");
}

}  // namespace
}  // namespace oxe
