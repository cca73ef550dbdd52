// Text fields edited through the headless runtime's keys: a click focuses a
// field (boxes from the figure dump after a paint), typed keys edit it in
// place, Enter and Tab commit the value through the subplot's "mousedrag"
// handler, Esc leaves the old value. A picture after each edit paints the
// rebuilt fields, as the window's repaint would, so that the next click
// finds them drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/runner_process.h"

namespace {

using oxe::test::ProgramDirectory;
using Outcome = oxe::test::RunnerOutcome;

// Fields v (box x 185 to 336) and w (486 to 637) at y 197 to 240, then the
// hexadecimal field h below them (y 240 to 283).
constexpr char kFieldsApp[] = R"(title "fields"
variable v w h
init (v, w, h) = deal(2, 5, 255)
functions {@
function [v, w] = typed(v, w, nb, x)
  if nb == 1
    v = x;
  else
    w = x;
  end
function show(v, w, h)
  textfield(sprintf('v\tw'), '%g', [v w], '', 5);
  textfield('h', '%x', h, '', 6);
@}
figure "A"
draw show(v, w, h)
mousedrag 5 (v, w) = typed(v, w, _nb, _x1)
mousedrag 6 h = _x1
keydown "p" disp([v w h])
)";

std::vector<std::string> Keys(const std::string& keys) {
  std::vector<std::string> args;
  for (char c : keys) args.insert(args.end(), {"--key", std::string(1, c)});
  return args;
}

struct EditCase {
  const char* what;
  std::vector<std::string> steps;  // after the click
  const char* click;
  const char* shown;  // what "p" shows afterwards
};

TEST(VzrunTextField, KeysEditAndCommitTheFocusedField) {
  const std::vector<EditCase> cases = {
      {"typing replaces the selected text; enter commits", {"--key", "4", "--key", "2", "--key", "enter"}, "300,220",
       "        42         5       255\n"},
      {"esc keeps the old value", {"--key", "4", "--key", "esc"}, "300,220", "        42         5       255\n"},
      {"a minus sign alone commits nothing", {"--key", "-", "--key", "enter"}, "300,220",
       "        42         5       255\n"},
      // Each tab commits the field it leaves through the handler of the
      // press (id 5): w, then h's ff as v, then v's own 42 again; from h,
      // the last field of the subplot, tab comes round to v.
      {"tab commits and moves on, round the subplot's fields",
       {"--key", "8", "--key", "tab", "--key", "tab", "--key", "tab", "--key", "9", "--key", "enter"}, "600,220",
       "        42         9       255\n"},
      {"the fifteenth character is refused", Keys("123456789012345"), "300,220", " 1.2346e13         9       255\n"},
      {"backspace and the arrows",
       {"--key", "1", "--key", "backspace", "--key", "3", "--key", "left", "--key", "5", "--key", "right", "--key",
        "7"},
       "300,220", "       537         9       255\n"},
      {"a hexadecimal field refuses g and takes F", {"--key", "g", "--key", "F", "--key", "enter"}, "300,260",
       "       537         9        15\n"},
  };
  ProgramDirectory dir("vzrun_text_field");
  dir.Write("app.vz", kFieldsApp);
  std::vector<std::string> args{"app.vz"};
  std::string expected;
  for (const EditCase& c : cases) {
    args.insert(args.end(), {"--click", c.click});
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    // The backspace case commits at the next press, before that press.
    args.insert(args.end(), {"--key", "enter", "--key", "p", "--png", "."});
    expected += c.shown;
  }
  const Outcome outcome = dir.Run(VZRUN, args, dir.path());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, expected);
}

}  // namespace
