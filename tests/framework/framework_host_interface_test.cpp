// The framework's hooks, error texts, name table and extension tables.
#include <cstring>
#include <string>

#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "framework/framework_context.h"
#include "framework/framework_hooks.h"
#include "framework/framework_tables.h"
#include "framework/host_interface.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "shell/host/host_hooks.h"
#include "support/framework_host.h"

namespace oxe {
namespace {

using test::TestFramework;

// The same codes are asked for first without a context and then with one. Without it there is no
// interpreter to consult, so 20 gives a generic text, and no location is added. With it, codes
// from 10000 on get the line of the last error appended, even those that have no message of their
// own, while 600 stays as it is.
TEST(FrameworkErrorText, ComposesFromTheTablesAndTheLocation) {
  EXPECT_STREQ(GetFrameworkErrorText(nullptr, 600), "Initialization error");
  EXPECT_STREQ(GetFrameworkErrorText(nullptr, 20), "OXE error 20");
  EXPECT_STREQ(GetFrameworkErrorText(nullptr, 10042), "Nonexistent instance");
  EXPECT_STREQ(GetFrameworkErrorText(nullptr, 10201), "Error 10201");
  EXPECT_STREQ(GetFrameworkErrorText(nullptr, 10999), "Error 10999");
  EXPECT_STREQ(GetFrameworkErrorText(nullptr, 10049), "\"endmenu\" not matching \"beginmenu\"");

  TestFramework fw(8388608);
  // An error raised at line 12 of a function.
  EXPECT_NE(fw.Eval("function f\n\n\n\n\n\n\n\n\n\nerror('x');\nend\nf"), 0);
  // With null and zero for both buffers the call gives just the line number. It reads the error
  // recorded by the Eval above, so no other failing command may come between them and the texts
  // below.
  EXPECT_EQ(GetFrameworkErrorLocation(fw.ctx(), nullptr, 0, nullptr, 0), 12);
  EXPECT_STREQ(GetFrameworkErrorText(fw.ctx(), 10042), "Nonexistent instance (line 12)");
  EXPECT_STREQ(GetFrameworkErrorText(fw.ctx(), 10999), "Error 10999 (line 12)");
  EXPECT_STREQ(GetFrameworkErrorText(fw.ctx(), 10201), "Error 10201 (line 12)");
  EXPECT_STREQ(GetFrameworkErrorText(fw.ctx(), 600), "Initialization error");
  // Below 10000 with a context: the interpreter's own text.
  EXPECT_STREQ(GetFrameworkErrorText(fw.ctx(), 20), "Incompatible size");
  // The status of the last error gives that error's own message.
  EXPECT_EQ(fw.Eval("error('my own words')"), kUserError);
  EXPECT_STREQ(GetFrameworkErrorText(fw.ctx(), kUserError), "my own words");
}

// The table must have no gaps: the entry at index k has code 10000 + k, which makes 10062 the last
// of the 63. A new message has to go at the end and raises the count checked here.
TEST(FrameworkErrorText, MessageTableCoversEveryFrameworkCode) {
  const ErrMsgRecord* table = FrameworkMessageTable();
  int k = 0;
  for (; table[k].message != nullptr; ++k) {
    EXPECT_EQ(table[k].code, 10000 + k);
    EXPECT_EQ(std::strncmp(table[k].identifier, "VZ:", 3), 0) << table[k].code;
  }
  EXPECT_EQ(k, 63);
  EXPECT_STREQ(FindErrorCodeInTable(10011, table), "Variable already exists");
}

// Follows one read through its states: refused with 400, then waiting with 503, then served once
// the host has submitted a text, then waiting again. The wait is reported as a status, so the read
// has to be repeated after the text arrives.
TEST(FrameworkHooks, StandardInputWaitsForTheHostsText) {
  TestFramework fw(8388608);
  InterpContext* ictx = FrameworkInterp(fw.ctx());
  char buffer[16] = {};
  int count = -1;
  // Only while a figure is addressed directly.
  EXPECT_EQ(ReadFromFd(ictx, 0, buffer, 16, false, &count), 400);
  SetCurrentFigureContext(fw.ctx(), -1, 1);
  EXPECT_EQ(ReadFromFd(ictx, 0, buffer, 16, false, &count), 503);
  EXPECT_TRUE(IsStandardInputAwaited(fw.ctx()));
  const std::string typed = "abc\r";
  // The length of 4 includes the carriage return, which the read then delivers as a newline.
  SubmitStandardInput(fw.ctx(), typed.data(), 4);
  EXPECT_FALSE(IsStandardInputAwaited(fw.ctx()));
  ASSERT_EQ(ReadFromFd(ictx, 0, buffer, 16, false, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "abc\n");
  // Used up: the next read waits again.
  EXPECT_EQ(ReadFromFd(ictx, 0, buffer, 16, false, &count), 503);
}

TEST(FrameworkHooks, InputDataDescriptorServesItsText) {
  TestFramework fw(8388608);
  FrameworkContext* ctx = fw.ctx();
  InterpContext* ictx = FrameworkInterp(ctx);
  // The text lies in the records area, where the data section's reader puts it.
  char* text = reinterpret_cast<char*>(FrameworkArea(ctx, 2));
  // Copies the ten characters without a terminating zero; the length passed to SetInputDataText is
  // what ends the text.
  std::memcpy(text, "0123456789", 10);
  SetInputDataText(ctx, text, 10);
  const int fd = ctx->inputDataFd;
  // Numbers 0 to 2 belong to the standard streams, so the descriptor must lie above them.
  EXPECT_GT(fd, 2);
  std::string got;
  // Ten characters read through a buffer of four come as 4, 4 and 2: a short last read still
  // succeeds, and only the read after it reports the end, with status 306.
  for (int expected : {4, 4, 2}) {
    char buffer[4];
    int count = 0;
    ASSERT_EQ(ReadFromFd(ictx, fd, buffer, 4, false, &count), 0);
    EXPECT_EQ(count, expected);
    got.append(buffer, count);
  }
  EXPECT_EQ(got, "0123456789");
  char buffer[4];
  int count = 0;
  EXPECT_EQ(ReadFromFd(ictx, fd, buffer, 4, false, &count), 306);
  // Another descriptor is not the hook's: it passes the read on.
  EXPECT_EQ(ReadFromFd(ictx, fd + 1, buffer, 4, false, &count), 302);
}

TEST(FrameworkHooks, FindstrWarnsAndRunsStrfind) {
  TestFramework fw(8388608);
  EXPECT_EQ(fw.Eval("disp(findstr('abcab', 'ab'))"), 0);
  EXPECT_EQ(fw.err(), "Warning: call to obsolete function findstr, replaced by strfind\n");
  // The expected output comes from running strfind itself in a second framework, so the test does
  // not depend on how disp lays out the result.
  TestFramework other(8388608);
  EXPECT_EQ(other.Eval("disp(strfind('abcab', 'ab'))"), 0);
  EXPECT_EQ(fw.out(), other.out());
}

TEST(FrameworkHooks, ForwardersAndPlaceholders) {
  TestFramework fw(8388608);
  EXPECT_EQ(LoadExtensions(fw.ctx(), 1, "", nullptr, nullptr, 0, nullptr, nullptr), 1000);
  EXPECT_EQ(ShutdownExtensions(fw.ctx()), 1000);
  void* data = nullptr;
  ASSERT_EQ(CreateHostVariable(fw.ctx(), "winInstanceHandle", 4, &data), 0);
  // Starts at -1 so that the 0 expected below can only have come from the new variable's data.
  int32_t zero = -1;
  std::memcpy(&zero, data, 4);
  EXPECT_EQ(zero, 0);
  // Timers: the framework's three lie after the interpreter's.
  double timers[6] = {};
  // The host's clock says 5 while the callback writes 7, so a 7 in the array proves that the
  // callback was used.
  TestFramework::setTime(5.0);
  // One state is a double, so timer k is timers[k] and the array needs six of them. Installing the
  // callback starts the framework's timers 3 to 5; timer 2, the last of the interpreter's, is
  // still at 0 afterwards.
  SetTimerCallback(fw.ctx(), [](void* state, bool, bool restart) {
        double* moment = static_cast<double*>(state);
        const double elapsed = 7.0 - *moment;
        if (restart) *moment = 7.0;
        return elapsed;
      }, timers, sizeof(double));
  EXPECT_EQ(timers[3], 7.0);
  EXPECT_EQ(timers[4], 7.0);
  EXPECT_EQ(timers[5], 7.0);
  EXPECT_EQ(timers[2], 0.0);
}

// A new ID is one above the highest in use, so after 109 is entered by hand the next name gets
// 110. Asking for a new ID for a known name fails with 10011 but still hands back the ID that the
// name has.
TEST(NameTable, NamesAndIds) {
  uint8_t area[1024] = {};
  ASSERT_EQ(InitNameTable(area, sizeof area), 0);
  EXPECT_EQ(NameTableBytes(area), 8);
  int32_t id = 0;
  EXPECT_EQ(AddNameWithNewId(area, "first", 0, &id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(AddName(area, 109, "x", 1), 0);
  EXPECT_EQ(AddNameWithNewId(area, "y", 0, &id), 0);
  EXPECT_EQ(id, 110);
  EXPECT_EQ(AddNameWithNewId(area, "x", 0, &id), 10011);
  EXPECT_EQ(id, 109);
  // Duplicates and IDs that stand for constants.
  EXPECT_EQ(AddName(area, 109, "other", 0), 10011);
  EXPECT_EQ(AddName(area, 500, "y", 0), 10011);
  // One step outside the range on each side: 2^30 and -2^30 - 1 are both refused, although neither
  // the ID nor the name is in the table.
  EXPECT_EQ(AddName(area, int32_t{1} << 30, "c", 0), 10011);
  EXPECT_EQ(AddName(area, -(int32_t{1} << 30) - 1, "c", 0), 10011);
  // A 30-character name keeps its first 28 and is found by the full name.
  const char* longName = "abcdefghijklmnopqrstuvwxyz1234";
  ASSERT_EQ(AddNameWithNewId(area, longName, 0, &id), 0);
  const char* stored = nullptr;
  ASSERT_EQ(GetNameById(area, id, &stored), 0);
  // Only the 28 stored characters are compared, without counting on a zero after them.
  EXPECT_EQ(std::string(stored, 28), std::string(longName, 28));
  int32_t found = 0;
  EXPECT_EQ(FindVariableIdByName(area, longName, 30, &found), 0);
  EXPECT_EQ(found, id);
  EXPECT_EQ(FindVariableIdByName(area, "abcdefghijklmnopqrstuvwxyz12", 0, &found), 0);
  // Cutting to 28 characters does not turn the search into a prefix match; a shorter beginning of
  // the name is not found.
  EXPECT_EQ(FindVariableIdByName(area, "abc", 0, &found), 10010);
  EXPECT_EQ(GetNameById(area, 999, &stored), 10010);
  // A header of 8 bytes and 32 for each of the four names: "first", "x", "y" and the long one. The
  // refused additions have left nothing behind.
  EXPECT_EQ(NameTableBytes(area), 8 + 32 * 4);
}

// Position and ID are different things here: position 25 holds ID 29 and position 43 holds ID 102.
// The entry with ID -1 ends the table and is not counted.
TEST(StandardVariables, TableEntersTheFixedIdsInOrder) {
  const StandardVariableEntry* table = StandardVariableTable();
  int count = 0;
  while (table[count].id != -1) ++count;
  EXPECT_EQ(count, 51);
  EXPECT_STREQ(table[0].name, "_z");
  EXPECT_EQ(table[25].id, 29);  // _id before _m and _event
  EXPECT_STREQ(table[28].name, "_m");
  EXPECT_EQ(table[43].id, 102);  // _ssync before _ppl
  EXPECT_STREQ(table[50].name, "_vzdpath");
  TestFramework fw(8388608);
  int32_t id = 0;
  // The search runs in the table of a fresh framework, which shows that the standard variables are
  // entered during set-up.
  EXPECT_EQ(FindVariableIdByName(FrameworkNameTable(fw.ctx()), "_idleamount", 0, &id), 0);
  EXPECT_EQ(id, 43);
}

// A position without a record gives "(none)", so a wrong index shows up as a failed comparison
// instead of a read through null.
const char* RecordName(FrameworkContext* ctx, int position) {
  const ExtFunctionRecord* r = GetExtensionRecordByIndex(FrameworkInterp(ctx), position);
  return r != nullptr ? r->name : "(none)";
}

// Positions count through all tables as one list, so a record added to a front table moves
// everything behind it. The figure table takes 0 to 5, the file table starts at 6 and the host
// table at 15; these offsets are written as numbers and must be changed by hand, while kMain
// follows the table sizes.
TEST(FrameworkTables, PositionsOfTheMainAndFigureTables) {
  TestFramework fw(8388608);
  FrameworkContext* ctx = fw.ctx();
  // The runtime's order: the figure table, the file table and the host
  // table in front of the main table.
  constexpr int kMain = kFigureTableRecords + kFileTableRecords + kHostTableRecords;
  EXPECT_EQ(ExtensionTableCount(FrameworkInterp(ctx)), 4);
  EXPECT_STREQ(RecordName(ctx, 0), "!Vizimath");
  EXPECT_STREQ(RecordName(ctx, 1), "figure");
  EXPECT_STREQ(RecordName(ctx, 5), "vzload");
  EXPECT_STREQ(RecordName(ctx, 6 + 1), "=fileio");
  EXPECT_STREQ(RecordName(ctx, 6 + 7), "+readlib");
  EXPECT_STREQ(RecordName(ctx, 15), "!OXE");
  EXPECT_STREQ(RecordName(ctx, 15 + 6), "quit");
  EXPECT_STREQ(RecordName(ctx, 15 + 17), "balance");
  EXPECT_STREQ(RecordName(ctx, 15 + 45), "unsetenv");
  EXPECT_STREQ(RecordName(ctx, kMain + 261), "plot");
  EXPECT_STREQ(RecordName(ctx, kMain + 439), "dialogset");
  EXPECT_STREQ(RecordName(ctx, kMain + 249), "+errmsgtable");
  EXPECT_STREQ(RecordName(ctx, kMain + 247), "+readlib");
  EXPECT_STREQ(RecordName(ctx, kMain + 16), "findstr");
  EXPECT_STREQ(RecordName(ctx, kMain + 335), "plot3");
  EXPECT_STREQ(RecordName(ctx, kMain + 354), "daspect");
  EXPECT_STREQ(RecordName(ctx, kMain + 430), "_auto");
  // The host's records of functions built elsewhere keep them working.
  EXPECT_EQ(fw.Eval("fprintf('%g %g\\n', inv(4), det([2 0; 0 3]))"), 0);
  EXPECT_EQ(fw.out(), "0.25 6\n");

  // Installing a create-window callback later registers nothing again.
  auto create = [](FrameworkContext*, int32_t, intptr_t*, void*) { return true; };
  // Installed twice with the same callback: the table count and the positions checked below must
  // be the same as before the first call.
  ASSERT_EQ(SetFigureCallbacks(ctx, create, nullptr, nullptr), 0);
  ASSERT_EQ(SetFigureCallbacks(ctx, create, nullptr, nullptr), 0);
  EXPECT_EQ(ExtensionTableCount(FrameworkInterp(ctx)), 4);
  EXPECT_STREQ(RecordName(ctx, 5), "vzload");
  EXPECT_STREQ(RecordName(ctx, kMain + 261), "plot");
}

}  // namespace
}  // namespace oxe
