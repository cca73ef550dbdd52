// User classes as OXE text: objects stamped by class(), the builtins that
// inspect them, and operators handed to the class's methods.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/status.h"
#include "lang_cases.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

using Case = test::LangCase;

// With one argument class() reads a value's class name; with a second it stamps a structure, so
// the last case stamps first and reads the name back. Complex values count as double, and {} is a
// list where cell(2) is a cell.
TEST(Classes, ClassNamesOfEveryKind) {
  const Case cases[] = {
      {"disp(class(3))", "double\n"},
      {"disp(class(1 + 2i))", "double\n"},
      {"disp(class(int8(3)))", "int8\n"},
      {"disp(class(uint32(3)))", "uint32\n"},
      {"disp(class(single(3)))", "single\n"},
      {"disp(class('a'))", "char\n"},
      {"disp(class(true))", "logical\n"},
      {"disp(class({}))", "list\n"},
      {"disp(class(cell(2)))", "cell\n"},
      {"disp(class(struct('a', 1)))", "struct\n"},
      {"disp(class(null))", "null\n"},
      {"p = class(struct('a', 1), 'point'); disp(class(p))", "point\n"},
  };
  test::RunLangCases(cases);
}

// Arguments after the class name are parent objects. isa follows them through every level while
// superclasses stops at the first: d has the single parent cc, so numel gives 1, yet isa(d, 'bb')
// is true because cc was itself stamped with bb.
TEST(Classes, StampingAndParents) {
  // Status 39 covers both name clashes: the same parent given twice, and a structure that already
  // has a field called after the parent's class. The name refused with 212 is 33 characters long.
  const Case cases[] = {
      {"p = class(struct('a', 1), 'point'); disp(isobject(p)); disp(isobject(struct('a', 1)))",
       "true\nfalse\n"},
      {"p = class(struct('a', 1), 'point'); c = class(struct('b', 2), 'child', p);"
       " disp(isa(c, 'point')); disp(isa(c, 'child')); disp(isa(c, 'other'))",
       "true\ntrue\nfalse\n"},
      {"p = class(struct('a', 1), 'point'); c = class(struct('b', 2), 'child', p);"
       " s = superclasses(c); disp(s{1}); disp(numel(s))",
       "point\n         1\n"},
      // Parents keep argument order, and only direct parents are listed.
      {"a = class(struct, 'aa'); b = class(struct, 'bb'); c = class(struct, 'cc', a, b);"
       " d = class(struct, 'dd', c); s = superclasses(c); disp(s{1}); disp(s{2});"
       " disp(numel(superclasses(d))); disp(isa(d, 'bb'))",
       "aa\nbb\n         1\ntrue\n"},
      // An empty name keeps the class.
      {"p = class(struct('a', 1), 'point'); q = class(p, ''); disp(class(q))", "point\n"},
      {"p = class(struct, 'point'); c = class(struct, 'child', p, p)", "", 39},
      {"p = class(struct, 'point'); c = class(struct('point', 1), 'child', p)", "", 39},
      {"c = class(struct, 'child', 5)", "", 105, "Non-object argument"},
      {"c = class(5, 'child')", "", 46},
      {"c = class(struct, 'abcdefghijabcdefghijabcdefghijabc')", "", 212},
      // A refused stamping leaves the structure as it was.
      {"s = struct('a', 1); try, c = class(s, 'child', 5); catch, end; disp(class(s))",
       "struct\n"},
  };
  test::RunLangCases(cases);
}

// isa also takes category names, and these do not nest as one might expect: 'integer' accepts char
// and logical values, which 'numeric' refuses. A list counts as a 'cell' here although class({})
// says list, and an empty class name matches nothing.
TEST(Classes, IsaOnPlainValues) {
  const Case cases[] = {
      {"disp([isa(int8(1), 'integer'), isa('a', 'integer'), isa(true, 'integer'),"
       " isa(1.5, 'integer')])",
       " T T T F\n"},
      {"disp([isa(3, 'numeric'), isa(int8(1), 'numeric'), isa('a', 'numeric'),"
       " isa(true, 'numeric')])",
       " T T F F\n"},
      {"disp([isa(3, 'float'), isa(single(3), 'float'), isa(int8(3), 'float')])",
       " T T F\n"},
      {"disp([isa({}, 'cell'), isa(struct, 'cell'), isa(3, 'double'), isa(3, '')])",
       " T F T F\n"},
      {"disp([isnull(null), isnull(3), isnull({})])", " T F F\n"},
  };
  test::RunLangCases(cases);
}

// A class whose methods are defined in the same text.
constexpr const char* kPoint =
    "function r = pt::plus(a, b)\n"
    "  r = a;\n"
    "  r.x = a.x + b.x;\n"
    "endfunction\n"
    "function pt::disp(p)\n"
    "  disp(100 * p.x);\n"
    "endfunction\n"
    "function r = pt::subsref(p, S)\n"
    "  r = S;\n"
    "endfunction\n"
    "function r = pt::end(p, k, n)\n"
    "  r = 10 * k + n;\n"
    "endfunction\n";

// Puts the pt methods and an object p with x = 3 ahead of the given text. Callers keep the result
// in a named string because the cases are built from its c_str() pointer, which is valid no longer
// than the string is.
std::string WithPoint(const char* rest) {
  return std::string(kPoint) + "p = class(struct('x', 3), 'pt');\n" + rest;
}

// pt::subsref returns its second argument, so s is the very structure the method was given. Its
// type is '.', '()' or '{}'; its subs is the bare name for a field and a list of subscripts for
// the other two.
TEST(Classes, IndexingCallsSubsref) {
  const std::string field = WithPoint("s = p.abc; disp(s.type); disp(s.subs)");
  const std::string paren = WithPoint("s = p(1); disp(s.type); disp(class(s.subs)); disp(s.subs{1})");
  // A colon subscript arrives as the character ':', so it can be shown as it is.
  const std::string brace =
      WithPoint("s = p{2, :}; disp(s.type); disp(numel(s.subs)); disp(double(s.subs{1})); disp(s.subs{2})");
  // pt::end returns 10 * k + n, where k is the position of the subscript and n the number of
  // subscripts: here both are 1, giving 11.
  const std::string end = WithPoint("s = p(end); disp(s.subs{1})");
  // In second place of two, k and n are both 2, so the subscript becomes 22.
  const std::string end2 = WithPoint("s = p(1, end); disp(s.subs{2})");
  // In q(end) the value of end is needed before the subscripts can be handed over, so the error
  // names qq::end and not qq::subsref.
  const Case cases[] = {
      {field.c_str(), ".\nabc\n"},
      {paren.c_str(), "()\nlist\n         1\n"},
      {brace.c_str(), "{}\n         2\n         2\n:\n"},
      {end.c_str(), "        11\n"},
      {end2.c_str(), "        22\n"},
      // Without the method the error names it with its class.
      {"q = class(struct('x', 1), 'qq'); q.x", "", kUndefinedFunction, "qq::subsref"},
      {"q = class(struct('x', 1), 'qq'); v = q(1)", "", kUndefinedFunction, "qq::subsref"},
      {"q = class(struct('x', 1), 'qq'); v = q(end)", "", kUndefinedFunction, "qq::end"},
  };
  test::RunLangCases(cases);
}

// subsref and subsasgn receive the subscripts as they were written: the
// index values reach the method unconverted, and the variables that held
// them keep their values.
constexpr const char* kSubscriptClasses =
    "function r = ix::subsref(p, S)\n"
    "  r = S.type;\n"
    "  for k = 1:numel(S.subs), r = [r, ' ', class(S.subs{k})]; end\n"
    "endfunction\n"
    "function p = ix::subsasgn(p, S, b)\n"
    "  t = S.type;\n"
    "  for k = 1:numel(S.subs), t = [t, ' ', class(S.subs{k})]; end\n"
    "  disp(t);\n"
    "endfunction\n"
    "p = class(struct('x', 3), 'ix'); k = 2;\n";

// The text that follows finds p, an object of class ix, and k = 2. ix::subsref returns the index
// type followed by the class of each subscript; ix::subsasgn prints the same line and hands p back
// without storing b.
std::string WithSubscriptClasses(const char* rest) { return std::string(kSubscriptClasses) + rest; }

// For p{int8(1), k} the method sees "{} int8 double": the int8 stays an int8 and k stays a double.
// Assigning [] takes the same path to subsasgn as other values do, so p(k) = [] prints "() double"
// instead of deleting an element.
TEST(Classes, MethodsReceiveSubscriptsAsWritten) {
  const std::string texts[] = {
      WithSubscriptClasses("disp(p(k))"),
      WithSubscriptClasses("disp(p{k})"),
      WithSubscriptClasses("disp(p{k, :})"),
      WithSubscriptClasses("disp(p{int8(1), k})"),
      WithSubscriptClasses("p(k) = 5;"),
      WithSubscriptClasses("p{k} = 5;"),
      WithSubscriptClasses("p{1, 2} = 9;"),
      WithSubscriptClasses("p(k, :) = 7;"),
      WithSubscriptClasses("p(uint16(3)) = 1;"),
      WithSubscriptClasses("p(k) = []; disp(class(k)); disp(k)"),
  };
  const char* outs[] = {
      "() double\n",
      "{} double\n",
      "{} double char\n",
      "{} int8 double\n",
      "() double\n",
      "{} double\n",
      "{} double double\n",
      "() double char\n",
      "() uint16\n",
      "() double\ndouble\n         2\n",
  };
  // Both arrays are read with one index, so a text added without its output has to stop the build;
  // otherwise the loop would read past the end of outs.
  static_assert(std::size(texts) == std::size(outs));
  for (size_t i = 0; i < std::size(texts); ++i) {
    const Case one[] = {{texts[i].c_str(), outs[i]}};
    test::RunLangCases(one);
  }
}

// A method may give its own object a field it lacks; a method of a parent
// class adds it to that class's part. Outside the class's methods a new
// field is private to the class, as an existing one is.
constexpr const char* kFieldAdding =
    "function p = base::setw(p)\n  p.w = 7;\nendfunction\n"
    "function r = base::getw(p)\n  r = p.w;\nendfunction\n"
    "function p = kid::setz(p)\n  p.z = 5;\nendfunction\n"
    "function p = kid::setdeep(p)\n  p.d.e = 6;\nendfunction\n"
    "function r = kid::get(p, name)\n  r = p.(name);\nendfunction\n"
    "function p = other::poke(p, q)\n  p = q;\n  p.v = 1;\nendfunction\n"
    "b = class(struct('a', 1), 'base'); k = class(struct('c', 2), 'kid', b);\n";

// The given text starts with b of class base and k of class kid, which has b as its parent. Class
// other is unrelated to both.
std::string WithFieldAdding(const char* rest) { return std::string(kFieldAdding) + rest; }

// The setters return the changed object, so each text assigns the result back before reading it.
// Reads go through get or getw because the fields are private outside the methods. The second
// getw(k) in the fourth text shows that adding z to the kid part leaves w in the base part.
TEST(Classes, MethodsAddFieldsToTheirObjects) {
  const std::string texts[] = {
      WithFieldAdding("k = setz(k); disp(get(k, 'z')); disp(get(k, 'c')); disp(class(k))"),
      WithFieldAdding("k = setdeep(k); d = get(k, 'd'); disp(d.e)"),
      WithFieldAdding("e = class(struct(), 'kid'); e = setz(e); disp(get(e, 'z')); disp(class(e))"),
      // The parent's method writes into the parent's part of the child.
      WithFieldAdding("k = setw(k); disp(getw(k)); disp(isa(k, 'base')); k = setz(k); disp(getw(k))"),
      WithFieldAdding("k = setw(k); get(k, 'w')"),
      WithFieldAdding("k.q = 1"),
      WithFieldAdding("o = class(struct(), 'other'); poke(o, k)"),
  };
  // The last three cases fail for different reasons. base::setw put w in the base part, so
  // kid::get does not find it. k.q = 1 stands outside any method and turns into a call of
  // kid::subsasgn, which is not defined. poke does run inside a method, but one of class other, so
  // its assignment to a kid object ends the same way.
  const Case cases[] = {
      {texts[0].c_str(), "         5\n         2\nkid\n"},
      {texts[1].c_str(), "         6\n"},
      {texts[2].c_str(), "         5\nkid\n"},
      {texts[3].c_str(), "         7\ntrue\n         7\n"},
      {texts[4].c_str(), "", 39, "Undefined structure field 'w'"},
      {texts[5].c_str(), "", kUndefinedFunction, "kid::subsasgn"},
      {texts[6].c_str(), "", kUndefinedFunction, "kid::subsasgn"},
  };
  test::RunLangCases(cases);
}

// A statement without a semicolon prints the name line and then calls the class's disp, here 100 *
// 3 = 300. Inside pt::disp, p.x reads the field directly even though pt has a subsref. Class qq
// has no disp, so its class name and fields are listed.
TEST(Classes, DisplayThroughMethod) {
  const std::string shown = WithPoint("p");
  const std::string plain = "p = class(struct('x', 3), 'qq')";
  const Case cases[] = {
      {shown.c_str(), "p =\n       300\n"},
      {plain.c_str(), "p =\n qq object\nx: 3\n"},
  };
  test::RunLangCases(cases);
}

// Outside the methods q.x would go to pt::subsref and come back as the subscript structure, not
// the sum, so the case looks at the class of q. An operator without a method is reported under its
// method name, minus for '-'.
TEST(Classes, OperatorsCallMethods) {
  const std::string plus = WithPoint("q = p + p; disp(isobject(q)); disp(class(q))");
  const std::string missing = WithPoint("q = p - p");
  const Case cases[] = {
      {plus.c_str(), "true\npt\n"},
      {missing.c_str(), "", kUndefinedFunction, "pt::minus"},
  };
  test::RunLangCases(cases);
}

// The names come in the order in which the text defines the methods. Without an output they are
// printed, with one they are returned as a list; an unknown class gives a message or an empty
// list, not an error.
TEST(Classes, MethodsAndPrecedence) {
  const std::string listed = WithPoint("methods('pt')");
  const std::string returned = WithPoint("m = methods('pt'); disp(numel(m)); disp(m{1})");
  // With no precedence set, a + b goes to the class of its left operand, lo. superiorto applies to
  // the class whose method is running, hence the call through hi::setup; afterwards hi::plus is
  // chosen on either side. Calling superiorto twice checks that repeating a relation is accepted.
  const char* superior =
      "function r = lo::plus(a, b)\n r = 'lo';\nendfunction\n"
      "function r = hi::plus(a, b)\n r = 'hi';\nendfunction\n"
      "function r = hi::setup(a)\n superiorto('lo'); superiorto('lo'); r = 1;\nendfunction\n"
      "a = class(struct, 'lo'); b = class(struct, 'hi'); disp(a + b); setup(b); disp(a + b);"
      " disp(b + a)";
  const Case cases[] = {
      {listed.c_str(), "plus\ndisp\nsubsref\nend\n"},
      {returned.c_str(), "         4\nplus\n"},
      {"methods('nosuchclass')", "No method for class nosuchclass\n"},
      {"m = methods('nosuchclass'); disp(numel(m))", "         0\n"},
      {"superiorto('a')", "", 134, "Invalid outside a method"},
      {"inferiorto('a')", "", 134},
      {superior, "lo\nhi\nhi\n"},
  };
  test::RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
