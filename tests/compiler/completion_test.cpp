// Name completion over keywords, workspace variables, identifiers,
// extension records and core builtins.
#include "compiler/completion.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/enumerators.h"
#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

namespace oxe {
namespace {

int Plot(InterpContext*, int, int, intptr_t) { return kOk; }

const ExtFunctionRecord kPlotTable[] = {
    {&Plot, 0, 0, "plot", 0, 0, 0, 0},
    {&Plot, 0, 0, "plot3", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

struct Completed {
  std::string text;
  bool unique;
};

Completed Complete(InterpContext* ctx, const std::string& typed) {
  const char* prefix = typed.data();
  int length = static_cast<int>(typed.size());
  const bool unique = CompleteIdentifier(ctx, &prefix, &length);
  return {std::string(prefix, static_cast<size_t>(length)), unique};
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.Run([](InterpContext* c) { return AddExtensionTable(c, kPlotTable, false); }), kOk);
  }
  test::TestEngine engine_;
};

TEST_F(Completion, Cases) {
  test::OxeSession session(engine_);
  ASSERT_EQ(session.Run("zebra_count = 1; q.zebra_count = 2; zebu = 3;").status, kOk);
  InterpContext* ctx = engine_.ctx();
  struct Case {
    const char* typed;
    const char* completed;
    bool unique;
  } cases[] = {
      {"plo", "plot", false},              // plot and plot3
      {"plot3", "plot3", true},
      {"zebra_c", "zebra_count", false},   // the variable and the field's identifier
      {"zeb", "zeb", false},
      {"zebu", "zebu", true},              // a variable only
      {"endfu", "endfunction", true},      // a keyword
      {"hideimpl", "hideimplementation", true},
      {"cumpro", "cumprod", true},         // a core builtin only
  };
  for (const Case& c : cases) {
    const Completed got = Complete(ctx, c.typed);
    EXPECT_EQ(got.text, c.completed) << c.typed;
    EXPECT_EQ(got.unique, c.unique) << c.typed;
  }
}

TEST_F(Completion, NoMatchChangesNothing) {
  const std::string typed = "qqzzxx";
  const char* prefix = typed.data();
  int length = 6;
  EXPECT_FALSE(CompleteIdentifier(engine_.ctx(), &prefix, &length));
  EXPECT_EQ(prefix, typed.data());
  EXPECT_EQ(length, 6);
}

TEST_F(Completion, VariableNamesCountAsThirtyTwoCharacters) {
  test::OxeSession session(engine_);
  const std::string name = "v2345678901234567890123456789012";  // 32 characters
  ASSERT_EQ(session.Run(name + " = 1;").status, kOk);
  // A longer prefix that agrees on 32 characters still finds the variable
  // (only the variable: the identifier is shorter than the prefix).
  const Completed got = Complete(engine_.ctx(), name + "zzzz");
  EXPECT_TRUE(got.unique);
  EXPECT_EQ(got.text, name);  // never longer than the name found
}

TEST(Keywords, EnumeratedByAddress) {
  int count = 0;
  const char* last = nullptr;
  for (const char* k = GetKeyword(nullptr); k != nullptr; k = GetKeyword(k)) {
    last = k;
    ++count;
  }
  EXPECT_EQ(count, 32);
  EXPECT_STREQ(last, "_pragma");
  EXPECT_STREQ(GetKeyword(nullptr), "break");
  const char copy[] = "break";
  EXPECT_EQ(GetKeyword(copy), nullptr);  // an equal text elsewhere is no entry
}

TEST(MergeCompletion, FoldsTheCommonBeginning) {
  CompletionState state;
  MergeCompletionCandidate(&state, "plot3", 5);
  EXPECT_TRUE(state.unique);
  EXPECT_EQ(state.commonLength, 5);
  MergeCompletionCandidate(&state, "plotyy", 6);
  EXPECT_FALSE(state.unique);
  EXPECT_EQ(state.commonLength, 4);
  EXPECT_EQ(std::string(state.answer, 5), "plot3");
}

}  // namespace
}  // namespace oxe
