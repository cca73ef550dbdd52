// latex2mathml, mathml and mathmlpoly held to the contract of every builtin:
// results replace the arguments, and a call refused for lack of room (the
// free data stack cut to every size up to what the result needs) leaves the
// stacks as they were, so that the host can grow the block and call again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/arguments/args.h"
#include "engine/code/identifiers.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "support/builtin_harness.h"
#include "support/value_builders.h"
#include "typeset/mathml/value_mathml.h"
#include "typeset/tex/latex2mathml.h"

namespace oxe {
namespace {

using test::Build;

// The marker of a named argument.
Build Named(const char* name) {
  return [=](InterpContext* c) {
    int id = 0;
    if (const int s = InternIdentifier(c, name, -1, kMaxNameLength, &id)) return s;
    return PushNamedArgMarker(c, id);
  };
}

Build False() { return test::Logicals({1, 1}, {0}); }

std::string TopText(InterpContext* ctx) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (GetStringArg(ctx, 0, &chars, &n) != kOk) return "(no string)";
  return std::string(chars, chars + n);
}

struct ContractCase {
  const char* what;
  std::vector<Build> args;
  test::RecordFn builtin;
  const char* text;  // the result; null when the call must fail
};

void RunContractCases(const std::vector<ContractCase>& cases) {
  for (const ContractCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.args.size());
    std::string text;
    const int status = test::RunBuiltin(
        c.args, test::CallRecord(c.builtin, n), 1,
        [&](InterpContext* ctx) { text = TopText(ctx); });
    if (c.text == nullptr) {
      EXPECT_NE(status, kOk);
    } else {
      EXPECT_EQ(status, kOk);
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(TypesetBuiltins, HoldTheContract) {
  RunContractCases({
      {"a formula", {test::Text("x^2")}, &Latex2MathMLBuiltin, "<msup><mi>x</mi><mn>2</mn></msup>"},
      {"a parameter", {test::Text("#1+x"), test::Text("<mi>y</mi>")}, &Latex2MathMLBuiltin,
       "<mrow><mi>y</mi><mo>+</mo><mi>x</mi></mrow>"},
      {"the display option among the texts",
       {test::Text("\\max_i #1"), Named("displaymath"), False(), test::Text("y")},
       &Latex2MathMLBuiltin, "<mrow><msub><mi>max</mi><mi>i</mi></msub><mo>&af;</mo>y</mrow>"},
      {"a malformed formula", {test::Text("}")}, &Latex2MathMLBuiltin, nullptr},
      {"a parameter out of range", {test::Text("#2"), test::Text("y")}, &Latex2MathMLBuiltin, nullptr},
      {"a number", {test::Scalar(5), False()}, &MathMLBuiltin, "<mn>5</mn>"},
      {"a complex matrix",
       {test::Matrix(1, 2, {1, 0}, {0, -2}), False()},
       &MathMLBuiltin,
       "<mfenced open=\"[\" close=\"]\">\n <mtable>\n  <mtr>\n   <mtd><mn>1</mn></mtd>\n"
       "   <mtd><mrow><mrow><mo>-</mo><mn>2</mn></mrow><mo>&it;</mo><mi>&ImaginaryI;</mi></mrow></mtd>\n"
       "  </mtr>\n </mtable>\n</mfenced>"},
      {"options before the wrap",
       {test::Scalar(1500), Named("Format"), test::Text("E"), Named("NPrec"), test::Scalar(1), False()},
       &MathMLBuiltin,
       "<mrow><mn>1.5</mn><mo>&CenterDot;</mo><msup><mn>10</mn><mn>3</mn></msup></mrow>"},
      {"a bad format", {test::Scalar(1), Named("Format"), test::Text("ee")}, &MathMLBuiltin, nullptr},
      {"a polynomial in s", {test::Matrix(1, 3, {1, -2, 3}), test::Text("s"), False()},
       &MathMLPolyBuiltin,
       "<mrow><msup><mi>s</mi><mn>2</mn></msup><mo>-</mo><mn>2</mn><mo>&it;</mo><mi>s</mi><mo>+</mo>"
       "<mn>3</mn></mrow>"},
      {"powers of another length",
       {test::Matrix(1, 2, {2, 1}), test::Matrix(1, 1, {0})}, &MathMLPolyBuiltin, nullptr},
  });
}

}  // namespace
}  // namespace oxe
