// Brace reads on native objects: obj{...} hands the object and the index
// structure {subs, type "{}"} to the subsref record of the object's class,
// wherever the object comes from (a variable, a field, a cell, a function's
// local) and whatever follows the read.
#include <gtest/gtest.h>

#include "engine/arguments/args.h"
#include "engine/extensions/extensions.h"
#include "engine/values/lists.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "lang_cases.h"

namespace oxe {
namespace {

using test::LangCase;
using test::RunLangCases;

constexpr int kElementOfNonList = 38;

// mkecho(): an object of the class.
int MakeEcho(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin != 0) return kTooManyArgin;
  void* payload = nullptr;
  return PushObject(ctx, 8, &payload);
}

// subsref(obj, S): S itself, so that the text can look at what arrived.
int EchoSubsref(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin != 2) return kBadArg;
  DeleteValues(ctx, 1, 1);
  return kOk;
}

// mkmute(): an object of a class without subsref.
int MakeMute(InterpContext* ctx, int nargin, int, intptr_t) {
  if (nargin != 0) return kTooManyArgin;
  void* payload = nullptr;
  return PushObject(ctx, 8, &payload);
}

const ExtFunctionRecord kBraceClasses[] = {
    {nullptr, 0, 0, "!bracelib", 0, 0, 0, 0},
    {&MakeEcho, 0, -1, "mkecho", 0, 0, 0, 1},
    {&EchoSubsref, 0, 1, "subsref", 2, 2, 0, 1},
    {&MakeMute, 0, -2, "mkmute", 0, 0, 0, 1},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

void RegisterClasses(test::TestEngine& engine) {
  ASSERT_EQ(engine.Run([](InterpContext* c) { return AddExtensionTable(c, kBraceClasses, false); }),
            kOk);
  engine.addFunctionSource("pick", "function S = pick(a, k)\n  S = a{k};\n");
}

// Prints what subsref received: the type, the subscripts (a colon as ':').
constexpr const char* kShow =
    " fprintf('%s', S.type);"
    " for k = 1:numel(S.subs), x = S.subs{k}; if ischar(x), fprintf(' %s', x); else fprintf(' %d', x); end; end";

std::string Shown(const char* text) { return std::string(text) + kShow; }

TEST(NativeBraceIndex, ReadsReachSubsrefWithBraceType) {
  const std::string one = Shown("a = mkecho(); S = a{2};");
  const std::string two = Shown("a = mkecho(); S = a{2, :};");
  const std::string colon = Shown("a = mkecho(); S = a{:};");
  const std::string paren = Shown("a = mkecho(); S = a(3, 4);");
  const std::string field = Shown("s.o = mkecho(); S = s.o{4};");
  const std::string cell = Shown("c = {1, mkecho()}; S = c{2}{5};");
  const std::string local = Shown("S = pick(mkecho(), 6);");
  const std::string variable = Shown("a = mkecho(); k = 8; S = a{k + 1};");
  const LangCase cases[] = {
      {one.c_str(), "{} 2"},
      {two.c_str(), "{} 2 :"},
      {colon.c_str(), "{} :"},
      {paren.c_str(), "() 3 4"},
      {field.c_str(), "{} 4"},
      {cell.c_str(), "{} 5"},
      {local.c_str(), "{} 6"},
      {variable.c_str(), "{} 9"},
      // What follows the read works on the method's result.
      {"a = mkecho(); disp(a{7}.type)", "{}\n"},
      {"a = mkecho(); disp(numel(a{7}.subs))", "         1\n"},
      {"a = mkecho(); x = {a{7}}; disp(x{1}.type)", "{}\n"},
      // The object is still there afterwards.
      {"a = mkecho(); S = a{1}; T = a{2}; fprintf('%d %d', S.subs{1}, T.subs{1})", "1 2"},
  };
  RunLangCases(cases, &RegisterClasses);
}

TEST(NativeBraceIndex, AClassWithoutSubsrefRefuses) {
  const LangCase cases[] = {
      {"a = mkmute(); x = a{1}", "", kElementOfNonList},
      {"a = mkmute(); try, x = a{1}; catch, disp('refused'); end; disp(class(a))",
       "refused\nmkmute\n"},
  };
  RunLangCases(cases, &RegisterClasses);
}

// The DOM classes answer braces as they answer parentheses.
TEST(NativeBraceIndex, DomAttributesByBrace) {
  const LangCase cases[] = {
      {"d = xmlreadstring('<r a=\"1\" b=\"2\"/>'); at = d.documentElement.attributes; "
       "x = at{2}; y = at(1); fprintf('%s=%s %s=%s', x.name, x.value, y.name, y.value);",
       "b=2 a=1"},
      {"d = xmlreadstring('<r a=\"1\" b=\"2\"/>'); disp(d.documentElement.attributes{1}.value)", "1\n"},
      {"d = xmlreadstring('<r a=\"1\"/>'); at = d.documentElement.attributes; x = at{2}", "",
       kIndexOutOfRange},
  };
  RunLangCases(cases);
}

}  // namespace
}  // namespace oxe
