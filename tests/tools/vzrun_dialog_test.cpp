// Dialogs through the headless runtime's scripted prompt: --answer TEXT
// and --cancel answer the dialogs in order and each shown dialog prints
// its buttons, its prompt and the text its field offers before the answer
// is taken; without them there is no prompt and every dialog answers as
// Cancel.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

struct DialogCase {
  std::vector<std::string> args;
  int exitCode;
  std::string out;
  const char* err;  // what standard error contains
};

void RunDialogCases(const std::vector<DialogCase>& cases) {
  for (const DialogCase& c : cases) {
    ProgramDirectory dir("vzrun_dialog");
    const Outcome outcome = dir.Run(VZRUN, c.args, dir.path());
    const std::string what = c.args.back();
    EXPECT_EQ(outcome.exitCode, c.exitCode) << what << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << what;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << what << "\n" << outcome.err;
  }
}

// Each run answers several dialogs, its answers taken in order: one
// process a group, as each costs a start.
TEST(VzrunDialog, EditedValuesComeBackThroughTheSafeEvaluation) {
  RunDialogCases({
      {{"--answer", "7", "-e", "x = dialog('Value', 3.5); disp(x)",
        // Another count of values, a function outside the safe set, a
        // compile error and a run-time error show the dialog again with
        // the edited text.
        "--answer", "1, 2", "--answer", "sin(1)", "--answer", "[1 2", "--answer", "[1 2] * [3 4]", "--answer",
        "[1 2]+1", "-e", "x = dialog('Value', 3.5); disp(x)",
        // The values on the stack stay the caller's.
        "--answer", "'abc', {1}", "-e", "[a, b] = dialog('Two', pi, 'x'); disp(class(a)); disp(b)",
        "--answer", "4", "-e", "[ok, x] = dialog('V', 3); disp(ok); disp(x)",
        // Answers run out: Cancel.
        "--answer", "1, 2", "-e", "[ok, x] = dialog('V', 3); disp(ok)"},
       0,
       // The field offers the values; shown again, what was edited.
       "dialog ok/cancel: Value = 3.5\n         7\n"
       "dialog ok/cancel: Value = 3.5\ndialog ok/cancel: Value = 1, 2\ndialog ok/cancel: Value = sin(1)\n"
       "dialog ok/cancel: Value = [1 2\ndialog ok/cancel: Value = [1 2] * [3 4]\n         2         3\n"
       "dialog ok/cancel: Two = 3.14159265358979, 'x'\nchar\n {1}\n"
       "dialog ok/cancel: V = 3\ntrue\n         4\n"
       "dialog ok/cancel: V = 3\ndialog ok/cancel: V = 1, 2\nfalse\n",
       ""},
  });
}

TEST(VzrunDialog, CancelEndsTheHandlerOrAnswersFalse) {
  RunDialogCases({
      {{"--cancel", "-e", "[ok, x] = dialog('Value', 3.5); disp(ok); disp(size(x))",
        // With the values only, Cancel ends the code quietly.
        "--cancel", "-e", "x = dialog('Value', 3.5); disp(5)", "-e", "disp(6)"},
       1, "dialog ok/cancel: Value = 3.5\nfalse\n         0         0\ndialog ok/cancel: Value = 3.5\n         6\n", ""},
      // Without a prompt every dialog is a Cancel, and none is printed.
      {{"-e", "[ok, x] = dialog('Value', 3.5); disp(ok)", "-e", "ok = dialog('Continue?'); disp(ok)", "-e",
        "x = dialog(3, 4)", "-e", "disp(1)"},
       1, "false\nfalse\n         1\n", ""},
  });
}

TEST(VzrunDialog, MessagesAndQuestions) {
  RunDialogCases({
      {{"--answer", "x", "-e", "dialog('Hello')", "--answer", "x", "-e", "ok = dialog('Continue?'); disp(ok)",
        "--cancel", "-e", "ok = dialog('Continue?'); disp(ok)", "--answer", "x", "-e",
        "dialog(dialogset('Title', 'T'))"},
       0, "dialog ok: Hello\ndialog ok/cancel: Continue?\ntrue\ndialog ok/cancel: Continue?\nfalse\ndialog ok: \n",
       ""},
  });
}

TEST(VzrunDialog, OptionsShapeTheText) {
  RunDialogCases({
      // NoChangeIsCancel: confirming the text offered is a Cancel.
      {{"--answer", "3.5", "-e", "[ok, x] = dialog(dialogset('NoChangeIsCancel', true, 'Prompt', 'P'), 3.5); disp(ok)",
        "--answer", "3.6", "-e", "[ok, x] = dialog(dialogset('NoChangeIsCancel', true, 'Prompt', 'P'), 3.5); disp(ok)",
        // Several values on one line; NPrec digits, held to 1 to 17.
        "--answer", "3.14, 'x'", "-e", "[ok, a, b] = dialog('P', pi, 'x', NPrec=3, NoChangeIsCancel=true); disp(ok)",
        "--answer", "3.1415926535897931", "-e", "[ok, a] = dialog('P', pi, NPrec=40, NoChangeIsCancel=true); disp(ok)",
        "--answer", "3", "-e", "[ok, a] = dialog('P', pi, NPrec=0, NoChangeIsCancel=true); disp(ok)"},
       0,
       "dialog ok/cancel: P = 3.5\nfalse\ndialog ok/cancel: P = 3.5\ntrue\ndialog ok/cancel: P = 3.14, 'x'\nfalse\n"
       "dialog ok/cancel: P = 3.1415926535897931\nfalse\ndialog ok/cancel: P = 3\nfalse\n",
       ""},
  });
}

TEST(VzrunDialog, Refusals) {
  RunDialogCases({
      {{"--answer", "1", "-e", "dialog('x', 1, 2)", "-e", "[a, b, c] = dialog('x', 4)", "-e", "x = dialog(3, 4)",
        "-e", "x = dialog(dialogset('Title', 3), 4)", "-e", "x = dialog('a', 4, Bad = 1)", "-e",
        "dialogset('Foo', 1)", "-e", "s = dialogset"},
       1, "s =\nNPrec: 15\nPrompt: ''\nTitle: ''\n",
       "Too few output arguments 'dialog'\nToo many output arguments 'dialog'\nWrong type 'dialog'\n"
       "Wrong type 'dialog'\nUnknown named argument 'dialog'\nUnknown option 'dialogset'\n"},
  });
}

// A data file's text runs sandboxed: no dialog there.
TEST(VzrunDialog, SandboxedCodeCannotAsk) {
  ProgramDirectory dir("vzrun_dialog");
  dir.Write("app.vz", "title \"data\"\nvariable a\ninit a = 1\nfigure \"First\"\ndraw plot([0 1], [0 a])\n");
  dir.Write("d.vzd", "%VZ app.vz\r\n\r\na = dialog('v', 5);\r\n");
  const Outcome outcome = dir.Run(VZRUN, {"--answer", "3", "d.vzd"}, dir.path());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("Security violation (_d_;3) 'dialog'"), std::string::npos) << outcome.err;
}

}  // namespace
