// Unicode character data and the UTF-8 builtins written as OXE text.
#include <gtest/gtest.h>

#include "lang_cases.h"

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

}  // namespace
}  // namespace oxe
