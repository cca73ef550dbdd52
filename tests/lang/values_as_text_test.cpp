// Values written back as source text (dumpvar, variables, the writer of a
// frame's variables), digests, base64 and the bit builtins, as OXE text.
// The source text is checked by reading it back: what dumpvar writes is
// compiled as the right side of an assignment and must give the same value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "support/console.h"
#include "support/oxe_runner.h"
#include "support/temp_directory.h"
#include "support/test_host.h"
#include "lang_cases.h"
#include "textio/dump.h"
#include "textio/file_library.h"

namespace oxe {
namespace {

using test::LangCase;

// The expected texts fix when dumpvar shortens a row: [1 2 3] becomes the range 1:3 but [1 2]
// stays a list, and five ones become ones(1,5) while three are written out. Given a name, it
// writes a whole assignment ending in a semicolon and a line break; given a value alone, it writes
// the bare expression. With a descriptor as first argument the text goes to that descriptor, so
// asking for a result as well is refused.
TEST(Dumpvar, WritesTheTextTables) {
  const LangCase cases[] = {
      {"dumpvar('x', 0.1)", "x = 0.1;\n"},
      {"dumpvar('x', 1/3)", "x = 0.3333333333333333;\n"},
      {"dumpvar('x', 1/3, NPrec=15)", "x = 0.333333333333333;\n"},
      {"dumpvar(pi, NPrec=5)", "3.1416"},
      {"dumpvar(1 + 1e-9)", "1.000000001"},
      {"dumpvar(1.0000001)", "1.0000001"},
      {"dumpvar([1 2 3])", "[1:3]"},
      {"dumpvar([1 2])", "[1,2]"},
      {"dumpvar([5 5 5 5])", "[5*ones(1,4)]"},
      {"dumpvar([1 1 1 1 1])", "[ones(1,5)]"},
      {"dumpvar([1 1 1])", "[1,1,1]"},
      {"dumpvar([1 2 3; 4 5 6])", "[1:3\n4:6]"},
      {"dumpvar(true(1, 8))", "[true(1,8)]"},
      {"dumpvar(int8([1 2]))", "int8([1,2])"},
      {"dumpvar(uint8(200))", "200uint8"},
      {"dumpvar(single(2.5))", "2.5single"},
      {"dumpvar(int64([1 2]))", "[1int64,2int64]"},
      {"dumpvar(zeros(2, 2, 2))", "reshape([zeros(1,8)],[2,2,2])"},
      {"dumpvar(['a''b\\\\' 9 295])", "'a\\'b\\\\\\t\xC4\xA7'"},
      {"dumpvar('')", "''"},
      {"dumpvar([])", "[]"},
      {"dumpvar(int64([]))", "int64([])"},
      {"dumpvar({})", "{}"},
      {"dumpvar(1 + 2j)", "1+2j"},
      {"dumpvar(struct('a', 1, 'b', 'hi'))", "struct('a',1,\n'b','hi')"},
      {"x = dumpvar(struct('a', 1, 'b', 'hi')); disp(double(x(14)))", "        10\n"},
      {"x = dumpvar('v', 2); disp(double(x(end)))", "        10\n"},
      {"dumpvar(reshape({1, 2, 3, 4, 5, 6}, [2, 3]))",
       "reshape({1,\n2,\n3,\n4,\n5,\n6},[2,3])"},
      {"dumpvar(structarray('a', {1, 2}, 'b', {'x', 'y'}))",
       "cell2struct(reshape({1,\n'x',\n2,\n'y'},[2,1,2]),{'a','b'})"},
      {"dumpvar(class(struct('a', 1), 'pt'))", "class(struct('a',1), 'pt')"},
      {"dumpvar(1, 'x', 5)", "x = 5;\n"},
      {"dumpvar('x', 5, fd=1)", "x = 5;\n"},
      {"dumpvar(-1, 'x', 5)", "", kBadFileId},
      {"dumpvar(1, 2, 3, 4)", "", kTooManyArgin},
      {"x = dumpvar(1, 'x', 5)", "", kTooManyArgin},
      {"dumpvar(5, depth=2)", "", kUnknownNamedArg},
  };
  test::RunLangCases(cases);
}

TEST(Dumpvar, ContainersNestedTooDeepAreRefused) {
  // Each turn of the loop wraps x in one more cell. At 30 levels the text is 30 opening braces,
  // the digit 1 and 30 closing braces, which makes the 61 characters; level 31 is the first one
  // refused.
  const LangCase cases[] = {
      {"x = 1; for k = 1:30, x = {x}; end; t = dumpvar(x); disp(length(t))", "        61\n"},
      {"x = 1; for k = 1:31, x = {x}; end; dumpvar(x)", "", kObjectTooLarge},
  };
  test::RunLangCases(cases);
}

// v = TEXT; then dumpvar(v) read back as source must give the same value.
void ExpectReadsBack(test::OxeSession& session, const std::string& value) {
  // The value stays in the session as v, which the next two runs read, so all three must use the
  // same session.
  const test::OxeOutcome set = session.Run("v = " + value + ";");
  // A failed ASSERT returns from this helper only. The caller's loop goes on with its next value.
  ASSERT_EQ(set.status, kOk) << value << "\n" << set.err;
  // The dumped text is passed as an argument and not as the format, so a percent sign or backslash
  // inside it reaches text.out unchanged.
  const test::OxeOutcome text = session.Run("fprintf('%s', dumpvar(v));");
  ASSERT_EQ(text.status, kOk) << value << "\n" << text.err;
  // The text goes in exactly as written, line breaks included, so a struct spread over several
  // lines must still compile as one expression. The comparison relies on same() taking NaN as
  // equal to NaN, since NaN is among the values passed in.
  const test::OxeOutcome back = session.Run("w = " + text.out + "; disp(same(v, w))");
  EXPECT_EQ(back.out, "true\n") << value << " written as " << text.out << "\n" << back.err;
}

// One engine and session serve the whole list; each value overwrites v and w from the one before.
TEST(Dumpvar, EveryKindReadsBack) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  // The numbers sit where text easily loses something: signed zeros, a subnormal, realmax, and
  // 64-bit integers such as 18446744073709551615 that a double cannot hold exactly. The arrays mix
  // runs, ranges and plain elements, so each short form of the writer is read back as well as the
  // long one.
  const char* values[] = {
      "0.1", "1/3", "-0", "NaN", "-Inf", "[Inf -Inf NaN]", "1e-310", "realmax", "1 + 1e-9",
      "[1 2 3; 4 5 6]", "[1 2 2 2 2 2 3]", "[0 0 0 0 0 0 0 1]", "[-0 -0 -0 -0 -0 -0]",
      "[2.5 3.5 4.5]", "[]", "zeros(0, 3)", "complex(1, -0)", "complex(NaN, 1)", "[1+2j 3-4j]",
      "single(0.1)", "single([1 2 3])", "single(1+2j)", "int8(-128)", "uint64(18446744073709551615)",
      "int64([-9223372036854775807 5])", "uint16([7 7 7 7 7 7])", "int32(zeros(2, 3))",
      "true", "[true false false]", "logical([])", "'text'", "['ab'; 'cd']", "char([0 7 127 300])",
      "zeros(2, 2, 2)", "reshape(1:24, [2 3 4])", "{1, 'a', {2, {3}}}", "{}",
      "struct('a', {1, 2}, 'b', 'x')", "struct()", "reshape({1, 'b', [], {}}, [2 2])",
      "structarray('a', {1, 2}, 'b', {'x', 'y'})",
      "cell2struct(reshape({1, 2, 3, 4, 5, 6}, [2 3]), {'x', 'y'})",
      "structarray('a', reshape({1, 2, 3, 4, 5, 6}, [3 2]))",
      // More records than a fixed table holds: the table is held beside the text.
      "structarray('a', num2cell(reshape(1:80, [4 20])), 'b', num2cell(reshape(81:160, [4 20])))",
      "{structarray('p', num2cell(reshape(1:70, [7 10]))), structarray('q', {structarray("
      "'r', num2cell(reshape(1:66, [6 11])))})}",
      "class(struct('a', 1, 'b', {2}), 'pt')",
      "class(struct('c', 2), 'qq', class(struct('a', 1), 'pt'))", "@sin", "null",
  };
  for (const char* value : values) ExpectReadsBack(session, value);
}

// The fixed seed makes the generator give the same sequence on every run, so a failing value can
// be reproduced.
TEST(Dumpvar, RandomDoublesReadBack) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  std::mt19937_64 random(29);
  for (int i = 0; i < 60; ++i) {
    // Random bit patterns: every exponent, subnormals included.
    uint64_t bits = random();
    // The mask clears the eleven exponent bits and keeps the sign and the 52 fraction bits. It
    // applies to 15 of the 60 turns, because purely random bits would hardly ever have a zero
    // exponent.
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormal
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    // An exponent of all ones means infinity or NaN, which snprintf would spell inf or nan. Those
    // values are covered by name in EveryKindReadsBack.
    if (!std::isfinite(x)) continue;
    char text[40];
    // Seventeen significant digits are enough to identify any double. The longest result has a
    // sign, 17 digits, a point and an exponent like e-308, 24 characters in all, so 40 leaves
    // room.
    std::snprintf(text, sizeof text, "%.17g", x);
    ExpectReadsBack(session, text);
    // The second form puts x and its negation in one row, which tests the array writer on the same
    // digits. A negative x puts two minus signs next to each other there.
    ExpectReadsBack(session, std::string("[") + text + " -" + text + "]");
  }
}

// Only a may appear: b is assigned in a branch that is not taken, and s has no value yet at the
// moment variables is evaluated.
TEST(Variables, GathersTheCallersVariables) {
  test::TestEngine engine;
  engine.addFunctionSource("f", "function s = f()\n  a = 1;\n  if false, b = 2; end\n  s = variables;\n");
  test::OxeSession session(engine);
  const test::OxeOutcome run = session.Run("s = f(); disp(fieldnames(s)); disp(s.a)");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, " {'a'}\n         1\n");
}

TEST(DumpVariablesToFd, WritesTheFrameAsAssignments) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  ASSERT_EQ(session.Run("global g; g = [1 2]; a = 0.5; b = 'hi';").status, kOk);
  test::Console console(engine);
  // With these flags the text has a global declaration ahead of g's assignment, followed by the
  // ordinary variables in the order they were first named.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return DumpVariablesToFd(c, 1, true, false, 0); }),
            kOk);
  EXPECT_EQ(console.out(1), "global g\ng = [1,2];\na = 0.5;\nb = 'hi';\n");
  // Without clearing, the second comparison would also see the text of the first call.
  console.clear();
  // With the two flags swapped, the declaration line is gone and only the global variable is
  // written; a and b are left out.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return DumpVariablesToFd(c, 1, false, true, 3); }),
            kOk);
  EXPECT_EQ(console.out(1), "g = [1,2];\n");
  EXPECT_EQ(DumpVariablesToFd(engine.ctx(), -1, false, false, 0), kBadFileId);
}

TEST(Digests, TestVectorsAndSources) {
  // The 80-digit and 56-letter messages need a second 64-byte block once padding and length are
  // added. Characters count by their low byte only: 321 is 256 + 65, so it hashes like 'A'. Wider
  // integers are hashed as their bytes, low byte first, so uint16([1 2]) equals the bytes 1 0 2 0.
  const LangCase cases[] = {
      {"disp(md5('abc'))", "900150983cd24fb0d6963f7d28e17f72\n"},
      {"disp(md5(''))", "d41d8cd98f00b204e9800998ecf8427e\n"},
      {"disp(md5('message digest'))", "f96b697d7cb7938d525a2f31aaf161d0\n"},
      {"disp(md5('12345678901234567890123456789012345678901234567890123456789012345678901234567890'))",
       "57edf4a22be3c955ac49da2e2107b67a\n"},
      {"disp(sha1('abc'))", "a9993e364706816aba3e25717850c26c9cd0d89d\n"},
      {"disp(sha1('abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq'))",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1\n"},
      {"disp(sha1(''))", "da39a3ee5e6b4b0d3255bfef95601890afd80709\n"},
      {"disp(strcmp(md5(char(321)), md5('A')))", "true\n"},
      {"disp(strcmp(md5(uint16([1 2])), md5(uint8([1 0 2 0]))))", "true\n"},
      {"md5({1})", "", kWrongTypeBuiltin},
  };
  test::RunLangCases(cases);
}

TEST(Digests, OfAFileDescriptor) {
  // The library's state is not tied to an engine, so it is reset here and again at the end to keep
  // open files from passing between tests.
  ResetFileLibrary();
  test::TempDirectory dir(true);
  dir.Write("abc.txt", "abc");
  // The table is static so that the lambda below can name it without a capture. The row with a
  // null function ends it.
  static const ExtFunctionRecord table[] = {
      {&FopenBuiltin, 0, 0, "fopen", 1, 2, 1, 1},
      {AsExtFn(&FileReadHook), 0, 0, "+read", 0, 0, 0, 0},
      {AsExtFn(&FileCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
      {AsExtFn(&FileIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
      {nullptr, 0, 0, "", 0, 0, 0, 0},
  };
  test::TestEngine engine;
  test::OxeSession session(engine);
  // The table must be added before the script runs, since the script's fopen comes from it.
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, table, true); }), kOk);
  // The digest reads the descriptor to its end, so the file is closed and opened again before
  // sha1. Both results must equal those of the string 'abc' in the table above.
  const test::OxeOutcome run = session.Run(
      "fd = fopen('abc.txt'); disp(md5(fd)); fclose(fd); fd = fopen('abc.txt'); disp(sha1(fd)); "
      "fclose(fd);");
  EXPECT_EQ(run.status, kOk) << run.err;
  EXPECT_EQ(run.out, "900150983cd24fb0d6963f7d28e17f72\na9993e364706816aba3e25717850c26c9cd0d89d\n");
  ResetFileLibrary();
}

TEST(Base64AndBits, Tables) {
  // Encoding breaks the line after 60 characters: 45 bytes give exactly 60 and no break, while 46
  // give 64 plus a line feed at position 61. Decoding skips blanks, accepts missing padding and
  // stops at the first padding. Bit positions count from 1, up to 32 for a double and up to the
  // width of an integer class. A third argument to bitshift limits the width: 255 shifted by 4 is
  // 4080, and its low 8 bits are 240.
  const LangCase cases[] = {
      {"disp(base64encode('Man'))", "TWFu\n"},
      {"disp(base64encode('M'))", "TQ==\n"},
      {"x = base64encode(repmat('a', 1, 45)); disp(length(x)); disp(any(x == 10))",
       "        60\nfalse\n"},
      {"x = base64encode(repmat('a', 1, 46)); disp(length(x)); disp(double(x(61)))",
       "        65\n        10\n"},
      {"disp(char(base64decode('TW Fu')))", "Man\n"},
      {"disp(char(base64decode('TQ==')))", "M\n"},
      {"disp(char(base64decode('TQ==TWFu')))", "M\n"},
      {"disp(char(base64decode('TQ')))", "M\n"},
      {"disp(bitget(5, [1 2 3]))", "         1         0         1\n"},
      {"bitget(5, 33)", "", 29},
      {"bitget(uint8(5), 9)", "", 29},
      {"fprintf('%d', bitset(0, 32))", "2147483648"},
      {"disp(bitset(uint8(255), 1, false))", " 254uint8\n"},
      {"disp(bitand(-1, 255))", "       255\n"},
      {"disp(bitxor(uint16(1), uint16(3)))", "     2uint16\n"},
      {"disp(bitcmp(uint8(0)))", " 255uint8\n"},
      {"disp(bitcmp(0, 8))", "       255\n"},
      {"disp(bitshift(1, 3)); disp(bitshift(8, -2)); disp(bitshift(255, 4, 8))",
       "         8\n         2\n       240\n"},
      {"disp(bitshift(int8(-8), -1))", "   -4int8\n"},
      {"disp(bitshift(uint8(255), 1))", " 254uint8\n"},
      {"disp(bitshift(uint8(1), 8)); disp(bitshift(int8(-1), -9))", "   0uint8\n   -1int8\n"},
      {"disp(bitall([3 7]))", "         3\n"},
      {"disp(graycode(0:7))", "         0         1         3         2         6         7         5         4\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
