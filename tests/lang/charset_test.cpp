// Source text in UTF-8: string literals decode to 16-bit characters, output
// encodes them back, invalid bytes are dropped, and sources that begin with
// a byte-order mark run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/status.h"
#include "engine/values/variables.h"
#include "support/container_builders.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"
#include "support/value_builders.h"

namespace oxe {
namespace {

struct CharsetCase {
  std::string text;
  std::string out;  // everything descriptor 1 receives
  int status = kOk;
  std::string err = "";  // a part of what descriptor 2 receives
};

void RunCharsetCases(const std::vector<CharsetCase>& cases) {
  for (const CharsetCase& c : cases) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.text << "\n" << run.err;
  }
}

TEST(SourceCharset, LiteralsDecodeAsUtf8) {
  RunCharsetCases({
      {"x = 'é' + 0", "x =\n       233\n"},
      {"x = '€' + 0", "x =\n      8364\n"},
      {"x = double('aé€')", "x =\n        97       233      8364\n"},
      {"x = size('é€')", "x =\n         1         2\n"},
      // An escape names the character; it is written back as UTF-8.
      {"disp('\\u00e9')", "\xC3\xA9\n"},
      {"x = '\\u20ac' + 0", "x =\n      8364\n"},
      {"disp('é€ ok')", "\xC3\xA9\xE2\x82\xAC ok\n"},
      {"x = 'aé'", "x =\na\xC3\xA9\n"},
      // Characters decoded from the source and built from codes are the same.
      {"disp(isequal('é', char(233)))", "true\n"},
  });
}

// Decoding takes sequences of one to three bytes; encoding never writes more.
// Any byte that does not begin a valid sequence of those is dropped, and so
// is every byte of a four-byte sequence (characters beyond 16 bits).
TEST(SourceCharset, InvalidBytesAndLongSequencesAreDropped) {
  RunCharsetCases({
      {"x = 'a\xFF" "b'", "x =\nab\n"},
      {"x = 'a\xE9" "b'", "x =\nab\n"},  // a Latin-1 byte is not UTF-8
      {"x = 'a\xC3'", "x =\na\n"},       // a sequence cut short by the quote
      {"x = 'a\xF0\x9F\x98\x80" "b'", "x =\nab\n"},
      {"x = double('\xF0\x9F\x98\x80')", "x =\n []\n"},
      {"disp(char(65535))", "\xEF\xBF\xBF\n"},
  });
}

// A string that must be a name holds a name's characters or names nothing:
// its characters are never narrowed to bytes that spell another name.
TEST(SourceCharset, NamesAreNeverNarrowed) {
  RunCharsetCases({
      {"x = 1; clear('x\\u0100'); disp(x)", "         1\n"},
      {"x = 1; clear('x'); disp(x)", "", kUndefinedVariable, "'x'"},
      // Not an identifier (its third character is no ':'), so it is the message.
      {"error('a\\u013Ab', 'boom')", "", kUserError, "a\xC4\xBA" "b"},
      // A keyword is taken whole: a character narrowed to a NUL would cut it
      // to "long".
      {"format('long\\u0100'); disp(pi)", "", kUnknownOption, "Unknown option"},
      {"format('long'); disp(pi)", "    3.141592653589793\n"},
  });
}

// A dynamic field name is a name too: s.('\u0166') is no way to read s.f.
TEST(SourceCharset, DynamicFieldNamesAreNeverNarrowed) {
  struct Row {
    const char* text;
    std::string out;
    int status;
  };
  const Row rows[] = {
      {"s.('f')", "ans =\n         7\n", kOk},
      {"s.('\\u0166')", "", kUndefinedField},
      {"s.('f\\u0100')", "", kUndefinedField},
      {"s(1).('\\u0166')", "", kUndefinedField},
  };
  for (const Row& row : rows) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    // The structure is built by the host: the text makes the variable, the
    // host replaces its value.
    ASSERT_EQ(session.Run("s = 0;").status, kOk);
    const char* names = nullptr;
    int count = 0;
    GetVariableTable(engine.ctx(), &names, &count);
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
      if (std::strncmp(names + 32 * i, "s", 32) == 0) index = i;
    ASSERT_GE(index, 0);
    ASSERT_EQ(engine.Run(test::StructOf({{"f", test::Scalar(7)}})), kOk);
    ASSERT_EQ(engine.Run([&](InterpContext* c) { return StoreVariable(c, index); }), kOk);
    const test::OxeOutcome run = session.Run(row.text);
    EXPECT_EQ(run.status, row.status) << row.text << "\n" << run.err;
    EXPECT_EQ(run.out, row.out) << row.text;
  }
}

TEST(SourceCharset, FunctionFileWithByteOrderMark) {
  test::TestEngine engine;
  engine.addFunctionSource("accent", "\xEF\xBB\xBF" "function y = accent()\ny = 'é' + 0;\n");
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("a = accent()");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "a =\n       233\n");
}

}  // namespace
}  // namespace oxe
