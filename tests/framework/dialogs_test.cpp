// Dialogs seen from the host's side of the input prompt: the idle handler
// suspended while a dialog is up, and an edited length that a host reports
// beyond the field's room held to it. What OXE text shows of dialogs is
// tested through vzrun's scripted prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/events/key_events.h"
#include "framework/host_interface.h"
#include "framework/instances/dialogs.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

constexpr char kDialogApp[] =
    "title \"dialogs\"\nvariable k x ok\ninit (k, x, ok) = deal(0, 3.5, false)\n"
    "idle k = k + 1\n"
    "keydown \"q\" ok = dialog('Continue?')\n"
    "keydown \"v\" x = dialog('Value', x)\n"
    "keydown \"p\" disp({ok, x})\n";

struct Prompted {
  FrameworkContext** holder;
  int32_t id;
  std::vector<int32_t> idleStates;  // the instance's idle state at each prompt
  bool overreport = false;          // report more than the field holds
};

bool Prompt(InterpContext*, const void* request, void* user) {
  auto& p = *static_cast<Prompted*>(user);
  const auto& d = *static_cast<const DialogPrompt*>(request);
  p.idleStates.push_back(FindInstanceRecord(*p.holder, p.id)->idleState);
  if (d.editText != nullptr && p.overreport) {
    std::memset(d.editText, ' ', static_cast<size_t>(d.editCapacity));
    d.editText[0] = '7';
    *d.editLength = d.editCapacity + 100;
  }
  return true;
}

struct DialogApp {
  TestFramework fw;
  int32_t id = -1;
  Prompted prompted;
  DialogApp() {
    EXPECT_EQ(LoadAppText(fw.holder(), &id, "app", -1, nullptr, kDialogApp,
                          static_cast<int32_t>(sizeof kDialogApp - 1), nullptr, 0, false, nullptr,
                          nullptr),
              0)
        << fw.err();
    EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
    prompted = {fw.holder(), id, {}, false};
    SetInputCallback(fw.ctx(), &Prompt, &prompted);
  }
  int Key(uint16_t key) { return HandleKeyDown(fw.holder(), id, key); }
  int32_t& idle() { return FindInstanceRecord(fw.ctx(), id)->idleState; }
};

TEST(Dialogs, TheIdleHandlerRestsWhileADialogIsUp) {
  DialogApp a;
  ASSERT_EQ(a.idle(), 2);
  EXPECT_EQ(a.Key('q'), 0) << a.fw.err();
  EXPECT_EQ(a.Key('v'), 0) << a.fw.err();
  EXPECT_EQ(a.prompted.idleStates, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(a.idle(), 2);
  // Idle processing that was off stays off.
  a.idle() = 0;
  EXPECT_EQ(a.Key('q'), 0) << a.fw.err();
  EXPECT_EQ(a.prompted.idleStates.back(), 0);
  EXPECT_EQ(a.idle(), 0);
}

TEST(Dialogs, AnEditedLengthBeyondTheRoomIsHeldToIt) {
  DialogApp a;
  a.prompted.overreport = true;
  EXPECT_EQ(a.Key('v'), 0) << a.fw.err();
  a.fw.clearOutput();
  EXPECT_EQ(a.Key('p'), 0) << a.fw.err();
  EXPECT_EQ(a.fw.out(), " {false,7}\n");
}

}  // namespace
}  // namespace oxe
