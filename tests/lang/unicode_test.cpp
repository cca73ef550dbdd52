// Unicode character data and the UTF-8 builtins written as OXE text.
#include <gtest/gtest.h>

#include "engine/values/charset.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using test::LangCase;

TEST(Utf8Builtins, EncodeAndDecode) {
  const LangCase cases[] = {
      {"x = utf8encode('A'); disp(class(x)), disp(double(x))", "uint8\n        65\n"},
      {"disp(double(utf8encode(char(233))))", "       195       169\n"},
      {"disp(double(utf8encode(char(8364))))", "       226       130       172\n"},
      {"x = utf8encode(''); disp(class(x)), disp(size(x))", "uint8\n         0         0\n"},
      // A lone surrogate is three bytes of its own, never paired.
      {"disp(double(utf8encode(char(55357))))", "       237       160       189\n"},
      {"disp(double(utf8encode(char([55357 56832]))))",
       "       237       160       189       237       184       128\n"},
      {"disp(double(utf8encode(['a'; 'b'])))", "        97        98\n"},
      {"utf8encode(65)", "", kWrongTypeBuiltin, "Wrong type"},
      {"disp(double(utf8decode(uint8([195 169]))))", "       233\n"},
      {"disp(utf8decode(uint8([65 128 66])))", "AB\n"},
      // Cut and four-byte sequences are dropped byte by byte.
      {"disp(size(utf8decode(uint8([226 130]))))", "         0         0\n"},
      {"disp(size(utf8decode(uint8([240 159 152 128]))))", "         0         0\n"},
      {"disp(double(utf8decode(uint8([192 128]))))", "         0\n"},
      {"disp(utf8decode(int8([104 105])))", "hi\n"},
      {"disp(double(utf8decode(logical([1 0 1]))))", "         1         0         1\n"},
      {"disp(utf8decode(uint8([104; 105])))", "hi\n"},
      {"x = utf8decode(utf8encode(char([65 233 8364 55357]))); disp(double(x))",
       "        65       233      8364     55357\n"},
      {"utf8decode('AB')", "", kWrongTypeBuiltin, "Wrong type"},
      {"utf8decode(uint16([65 66]))", "", kWrongTypeBuiltin, "Wrong type"},
      {"utf8decode([65 66])", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

TEST(Utf8Builtins, CategoriesAndCase) {
  const LangCase cases[] = {
      {"disp(unicodeclass('A')), disp(unicodeclass('a')), disp(unicodeclass(' '))",
       "Lu\nLl\nZs\n"},
      {"disp(unicodeclass('5')), disp(unicodeclass(char(0))), disp(unicodeclass(char(19968)))",
       "Nd\nCc\nLo\n"},
      {"disp(unicodeclass(char(65535))), disp(unicodeclass(char(55296)))", "So\nCs\n"},
      {"disp(unicodeclass(char(57344))), disp(unicodeclass(char(44032)))", "Co\nLo\n"},
      // Alternating pairs: even offsets upper case, odd ones lower case.
      {"disp(unicodeclass(char(256))), disp(unicodeclass(char(257)))", "Lu\nLl\n"},
      {"disp(unicodeclass(char(453)))", "Lt\n"},
      {"unicodeclass('ab')", "", kWrongTypeBuiltin, "Wrong type"},
      {"unicodeclass(65)", "", kWrongTypeBuiltin, "Wrong type"},
      {"disp(double(upper(char([97 255 223 257]))))", "        65       376       223       256\n"},
      {"disp(double(lower(char([65 256 7838]))))", "        97       257       223\n"},
      {"disp(lower('ABC')), disp(upper('a1,b;'))", "abc\nA1,B;\n"},
      // Greek capitals, including the final-sigma gap the capitals' run covers.
      {"disp(double(lower(char([913 937]))))", "       945       969\n"},
      // Title case is never changed; the shape is kept.
      {"disp(double(upper(char(453)))), disp(double(lower(char(453))))", "       453\n       453\n"},
      {"x = upper(['ab'; 'cd']); disp(x), disp(class(x))", "AB\nCD\nchar\n"},
      {"upper(5)", "", kWrongTypeBuiltin, "Wrong type"},
  };
  test::RunLangCases(cases);
}

// Texts that eval and str2obj compile are source text: every character goes
// through the context's encoder and comes back from the string literal.
TEST(TextsCompiledAtRunTime, KeepEveryCharacter) {
  const LangCase cases[] = {
      {"double(eval('''\\u00e9'''))", "ans =\n       233\n"},
      {"eval('''\\u20ac''')", "ans =\n\u20ac\n"},
      {"eval('disp(''a\\u20acb\\u00e9'')')", "a\u20acb\u00e9\n"},
      {"x = eval('[''\\u00e9'' ''\\uffff'']'); disp(double(x))", "       233     65535\n"},
      {"x = str2obj('''\\u20ac\\u00e9'''); disp(double(x))", "      8364       233\n"},
      // Every kind of character written out by dumpvar reads back the same:
      // control characters, quotes, the backslash, Latin-1, beyond it, a lone
      // surrogate and the last code.
      {"s = char([0 9 10 13 39 92 127 128 233 255 256 8364 55357 65535]);\n"
       "disp(same(str2obj(dumpvar(s)), s)), disp(same(eval(dumpvar(s)), s))",
       "true\ntrue\n"},
      {"c = {'\\u00e9', ['x' char(8364)]; 'a', char([55357 56832])}; "
       "disp(same(str2obj(dumpvar(c)), c))",
       "true\n"},
      // A character where the text wants a token is the compiler's error,
      // not a silently different text.
      {"eval(['x' char(233) ' = 3'])", "", kUnrecognizedToken},
      {"y = str2obj(['1' char(300)])", "", kUnrecognizedToken},
  };
  test::RunLangCases(cases);
}

// An error's message is formatted through the context's encoder; read back by
// lasterr, lasterror or a catch it is decoded by the same set, and rethrow
// encodes it again: every character survives the round trip, and a message
// written out by the error report stays readable.
TEST(ErrorMessages, KeepEveryCharacter) {
  const LangCase cases[] = {
      {"try, error('m\u00e9\u20acs'), catch e, x = e.message, y = double(e.message), end",
       "x =\nm\u00e9\u20acs\ny =\n       109       233      8364       115\n"},
      {"try, error('a:b', '%s\u00fc', '\u00e9'), catch, end; x = double(lasterr)",
       "x =\n       233       252\n"},
      // Longer than the room a decoding commit would find above a buffer
      // that took all the free space.
      {"try, error(repmat('\u00e9\u20ac', 1, 300)), catch e, x = numel(e.message), "
       "y = same(e.message, repmat('\u00e9\u20ac', 1, 300)), end",
       "x =\n       600\ny =\ntrue\n"},
      {"try, error('\u20ac'), catch, end; e = lasterror(); x = double(e.message)",
       "x =\n      8364\n"},
      {"try, error('\u00e9\u20ac'), catch e, end; try, rethrow(e), catch f, x = double(f.message), end",
       "x =\n       233      8364\n"},
      {"rethrow(struct('message', '\u00e9\u20ac'))", "", kUserError, "\u00e9\u20ac"},
  };
  test::RunLangCases(cases);
}

// Without an encoder the text is 8-bit: what does not fit a byte is refused.
// A double-byte set carries its own characters but not Latin-1's upper half.
TEST(TextsCompiledAtRunTime, OtherSourceCharsets) {
  struct Case {
    char charset;
    const char* text;
    const char* out;
    int status;
  };
  const Case cases[] = {
      {'8', "disp(double(eval('''\\u00e9''')))", "       233\n", kOk},
      {'8', "disp(double(str2obj('''\\u00ff''')))", "       255\n", kOk},
      {'8', "eval('''\\u20ac''')", "", kBadArg},
      {'8', "str2obj('''\\u0100''')", "", kBadArg},
      {'s', "disp(double(eval('''\\u8141''')))", "     33089\n", kOk},
      {'s', "disp(double(str2obj('''a\\u8141''')))", "        97     33089\n", kOk},
      {'s', "eval('''\\u00e9''')", "", kBadArg},
      {'s', "str2obj('''\\u0141''')", "", kBadArg},
  };
  for (const Case& c : cases) {
    test::TestEngine engine;
    test::OxeSession session(engine);
    SetSourceCharset(engine.ctx(), c.charset);
    const test::OxeOutcome run = session.Run(c.text);
    EXPECT_EQ(run.status, c.status) << c.charset << " " << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.charset << " " << c.text;
  }
}

}  // namespace
}  // namespace oxe
