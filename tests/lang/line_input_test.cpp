// Reading lines and scanning them through OXE text: fgetl, fgets and fscanf
// over a descriptor served by a byte-wise read hook of the test, including a
// hook that keeps the reader waiting between bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

constexpr int kDataFd = 5;

// Hands out a fixed text for descriptor 5; with `stalls`, every other request
// answers with no byte ready, which keeps a line reader waiting.
struct Source {
  std::string text;
  bool stalls = false;
  size_t next = 0;
  bool stalledLast = false;
  int requests = 0;
};

int SourceRead(InterpContext*, int fd, char* buffer, int capacity, int* count, intptr_t cookie) {
  auto* source = reinterpret_cast<Source*>(cookie);
  if (fd != kDataFd) return kBadFileId;
  ++source->requests;
  *count = 0;
  if (source->stalls && !source->stalledLast) {
    source->stalledLast = true;
    return kOk;
  }
  source->stalledLast = false;
  if (source->next >= source->text.size()) return kEndOfFile;
  while (*count < capacity && source->next < source->text.size())
    buffer[(*count)++] = source->text[source->next++];
  return kOk;
}

struct LineInputCase {
  std::string data;
  std::string text;
  std::string out;
  int status = kOk;
};

void RunLineInputCases(const std::vector<LineInputCase>& cases, bool stalls) {
  for (const LineInputCase& c : cases) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    Source source{c.data, stalls};
    ExtFunctionRecord table[2] = {};
    table[0].function = AsExtFn(&SourceRead);
    table[0].cookie = reinterpret_cast<intptr_t>(&source);
    std::strncpy(table[0].name, "+read", sizeof table[0].name - 1);
    ASSERT_EQ(engine.Run([&](InterpContext* x) { return AddExtensionTable(x, table, true); }),
              kOk);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
  }
}

const std::vector<LineInputCase>& LineCases() {
  static const std::vector<LineInputCase> cases = {
      {"ab\r\n", "disp(['[' fgetl(5) '][' fgetl(5) ']'])", "[ab][]\n"},
      {"ab\ncd", "disp(['[' fgets(5) '][' fgets(5) ']'])", "[ab\n][cd]\n"},
      {"", "x = fgetl(5); fprintf('%d %d', size(x))", "0 0"},
      {"one\n", "fgetl(5); disp(['[' fgetl(5) ']'])", "[]\n"},
      {"abcdef\n", "disp(['[' fgetl(5, 3) '][' fgetl(5) ']'])", "[abc][def]\n"},
      {"abcdef\n", "disp(['[' fgetl(5, 3.9) '][' fgets(5, 2) '][' fgetl(5) ']'])",
       "[abc][de][f]\n"},
      {"abc\n", "disp(['[' fgetl(5, 0) '][' fgetl(5) ']'])", "[][abc]\n"},
      // A maximum beyond the reserved buffer is held to it.
      {"abc\n", "disp(['[' fgetl(5, 1e15) '][' fgetl(5, Inf) ']'])", "[abc][]\n"},
      // Lines are decoded as UTF-8 source text.
      {"caf\xC3\xA9\n", "x = fgetl(5); fprintf('%d %d', length(x), double(x(4)))", "4 233"},
      // A character descriptor runs again as its code: 'x' is descriptor 120.
      {"abc\n", "fgetl('x')", "", kBadFileId},
      {"abc\n", "fgetl({5})", "", kWrongTypeBuiltin},
      {"abc\n", "fgetl([5 5])", "", kWrongTypeBuiltin},
      // A character maximum runs again as its code, 97.
      {"abc\n", "fgetl(5, 'a')", "ans =\nabc\n"},
      {"abc\n", "fgetl(9)", "", kBadFileId},
  };
  return cases;
}

TEST(Fgetl, ReadsLinesWithAndWithoutTheirEnds) { RunLineInputCases(LineCases(), false); }

// A hook that has no byte ready suspends the reader, which continues where
// it stopped when the instruction runs again: the lines come out the same.
TEST(Fgetl, WaitingReadsResumeWhereTheyStopped) { RunLineInputCases(LineCases(), true); }

TEST(Fscanf, ScansOneLineAtATime) {
  const std::vector<LineInputCase> cases = {
      {"1 2 3\n4\n", "a = fscanf(5, '%d')'; b = fscanf(5, '%d'); fprintf('%d,', a, b)",
       "1,2,3,4,"},
      {"0.3 x\n", "[v, c] = fscanf(5, '%f %s'); fprintf('%d %d %d', v(1) == 0.3, v(2), c)",
       "1 120 2"},
      {"", "[v, c] = fscanf(5, '%d'); fprintf('%d %d %d', size(v), c)", "0 0 0"},
      {"7\n", "fscanf(5, 7)", "", kWrongTypeBuiltin},
  };
  RunLineInputCases(cases, false);
  // A wait in the middle of a line loses none of it.
  RunLineInputCases(cases, true);
}

}  // namespace
}  // namespace oxe
