// Exchange texts and menus where no OXE text reaches: hostile texts read
// from buffers of their exact length with the stacks checked after each,
// the link line as the import recognises it, the export buffer running
// short, the link words an import stores, the states of items whose
// handlers use `_param`, a failing "_menuFlags", restarts and refusals of
// menu handlers, and the userinterface options.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/context.h"
#include "engine/frames/frames.h"
#include "engine/values/stack_ops.h"
#include "engine/values/values.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "framework/events/app_commands.h"
#include "framework/data/exchange_text.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/events/menu_states.h"
#include "framework/events/menu_walk.h"
#include "framework/variables/name_table.h"
#include "framework/status.h"
#include "framework/figure/subplot_layout.h"
#include "framework/variables/variable_store.h"
#include "framework/figure/view_selection.h"
#include "framework/vz/vz_parser.h"
#include "support/framework_host.h"
#include "support/value_text.h"

namespace oxe {
namespace {

using test::TestFramework;

// Failures are reported with EXPECT, so a text that does not load still returns here and the test
// goes on with whatever id it got. Tests that depend on the id therefore check their own lookups
// with ASSERT.
int32_t StartApp(TestFramework& fw, const std::string& text) {
  int32_t id = -2;
  EXPECT_EQ(LoadAppText(fw.holder(), &id, "app", -1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                        nullptr, 0, false, nullptr, nullptr),
            0)
      << fw.err();
  EXPECT_EQ(StartInstance(fw.holder(), id), 0) << fw.err();
  return id;
}

// The stacks and the execution position, which a failed read must leave.
struct Stacks {
  int32_t typeTop, dataUsed, frame, segment, offset;
  // The defaulted comparison covers each field, so a field added here is checked by the tests
  // without further change, provided StacksOf fills it.
  bool operator==(const Stacks&) const = default;
};
// The position is not read from the context's fields like the others: GetExecPosition fills
// segment and offset through pointers, over the zeros set before.
Stacks StacksOf(InterpContext* ictx) {
  Stacks s{ictx->typeTop, ictx->dataUsed, ictx->currentFrame, 0, 0};
  GetExecPosition(ictx, &s.segment, &s.offset);
  return s;
}

// The text in a heap block of exactly its length, so that a read past it
// is caught.
std::unique_ptr<char[]> Exact(const std::string& text) {
  auto bytes = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.data(), text.size());
  return bytes;
}

// One interpreter reads the whole table. After each read the stacks must be back where they were,
// either because the read failed and undid its work or because the test deleted the one value
// pushed; a leftover would otherwise shift the cases that follow.
TEST(ExchangeTexts, HostileTextsAreReadWithinTheirLength) {
  struct Case {
    std::string text;
    int32_t length;  // -1: all of it
    int32_t request;
    // Zero is success, -1 stands for a failure with any status, and another value must be met
    // exactly.
    int status;
    // The pushed value as DescribeAt writes it, or null where the read is to fail and there is no
    // value to describe.
    const char* value;
  };
  // V asks for the value and T for the type. For a text without a complete header the value is the
  // text itself and the type is 'text', while an empty text answers an empty string to both.
  constexpr int32_t V = kExchangeValueRequest, T = kExchangeTypeRequest;
  // The length counts header bytes too. In the row with 17, the header line with its line end
  // takes 14 bytes, which leaves three of "12345", so the value is 123. A text that has a header
  // but no data still answers its type; only the request for its value fails.
  const Case cases[] = {
      {"", -1, V, 0, "''"},
      {"", -1, T, 0, "''"},
      {"plain", -1, T, 0, "'text'"},
      {"plain", -1, V, 0, "'plain'"},
      {"plain words", 5, V, 0, "'plain'"},
      {"%VZ xdata", -1, V, 0, "'%VZ xdata'"},  // no quote: plain text
      {"%VZ xdata \"", -1, T, 0, "''"},
      {"%VZ xdata \"", -1, V, kTooManyArgin, nullptr},
      {"%VZ xdata \"ty", -1, T, 0, "'ty'"},  // the type runs to the end
      {"%VZ xdata \"ty", -1, V, kTooManyArgin, nullptr},
      {"%VZ xdata \"a b\"\n[1 2]", -1, T, 0, "'a b'"},
      {"%VZ xdata \"a\rb\"\n[1 2]", -1, T, 0, "'a'"},
      {"%VZ xdata \"m\"\n[1 2]", -1, V, 0, "[1 2]"},
      {"%VZ xdata \"m\"\r\n\r\n%VZ link 01 02\r\n[1 2]\r\n", -1, V, 0, "[1 2]"},
      {"%VZ xdata \"m\"\n12345", 17, V, 0, "123"},
      {"%VZ xdata \"m\"\n1, 2", -1, V, kTooManyArgin, nullptr},
      {"%VZ xdata \"m\"\n% a comment only", -1, V, kTooManyArgin, nullptr},
      {"%VZ xdata \"m\"\nfopen('f')", -1, V, kBadArg, nullptr},
      {"%VZ xdata \"m\"\nx", -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\ndisp(1)", -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\nwhile 1, end", -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\n[1 2", -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\n'open", -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\n1 +", -1, V, -1, nullptr},
      {std::string("%VZ xdata \"m\"\n1\0+2", 17), -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\n\xff\xfe\x80", -1, V, -1, nullptr},
      {"%VZ xdata \"m\"\n-[1;2]'", -1, V, 0, "[-1 -2]"},
  };
  TestFramework fw;
  InterpContext* ictx = FrameworkInterp(fw.ctx());
  for (const Case& c : cases) {
    const int32_t length = c.length < 0 ? static_cast<int32_t>(c.text.size()) : c.length;
    // The text is cut before it is copied, so the bytes beyond a short length are not in the block
    // at all: "plain words" with length 5 is handed over as "plain".
    const auto bytes = Exact(c.text.substr(0, static_cast<size_t>(length)));
    const Stacks before = StacksOf(ictx);
    const int status = PushExchangeData(ictx, c.request, bytes.get(), length);
    if (c.status == -1) {
      EXPECT_NE(status, 0) << c.text;
    } else {
      EXPECT_EQ(status, c.status) << c.text;
    }
    if (status != 0) {
      // A failed read has pushed nothing, so there is nothing to delete, and deleting here would
      // take an entry that belongs to someone else.
      EXPECT_TRUE(StacksOf(ictx) == before) << c.text;
      continue;
    }
    // A successful read leaves exactly one value, which takes kEntryWords on the type stack.
    EXPECT_EQ(ictx->typeTop, before.typeTop + kEntryWords) << c.text;
    if (c.value != nullptr) {
      EXPECT_EQ(test::DescribeAt(ictx, 0), c.value) << c.text;
    }
    DeleteValues(ictx, 0, 1);
    // The type stack was checked above; this also shows that the value's data words went with its
    // entry.
    EXPECT_TRUE(StacksOf(ictx) == before) << c.text;
  }
}

TEST(ExchangeTexts, PlainTextIsTypedText) {
  char type[kExchangeTypeBufferBytes];
  // The buffer starts without a zero byte, so the string comparison below holds only if the call
  // writes the terminator as well as the word.
  std::memset(type, 'x', sizeof type);
  EXPECT_EQ(CheckExchangeText(type, "abc", 3), 4);
  EXPECT_STREQ(type, "text");
  EXPECT_EQ(CheckExchangeText(type, nullptr, 0), 4);
  // A text with a header answers the quote character instead of 4. The length 15 is the 14 bytes
  // of the header line and the one digit after it.
  EXPECT_EQ(CheckExchangeText(type, "%VZ xdata \"m\"\n1", 15), '"');
  // The quote is the eleventh character. With length 10 it lies outside the text, which is then
  // plain although the quote is there in memory.
  EXPECT_EQ(CheckExchangeText(type, "%VZ xdata \"", 10), 4);
}

// The second line is compared with a template in which digits have fixed places. A text that ends
// early still counts as a match, and a number it did not complete is answered as -1: "link 04"
// gives 4 and -1, "link 0" gives -1 and -1. A wrong character before the end makes the call answer
// false.
TEST(ExchangeTexts, LinkLinesAreRecognisedDigitByDigit) {
  struct Case {
    const char* text;
    bool stored;
    // Compared only in rows where stored is true; the zeros in the other rows are fillers.
    int32_t instance, number;
  };
  const Case cases[] = {
      {"h\n%VZ link 03 07\n1", true, 3, 7},
      {"h\r\n\r\n%VZ link 12 34", true, 12, 34},
      {"h\n%VZ link 04", true, 4, -1},
      {"h\n%VZ link 0", true, -1, -1},
      {"h", true, -1, -1},
      {"h\n%VZ link 04x07", false, 0, 0},  // a letter where the blank belongs
      {"h\n%VZ link 0x 07", false, 0, 0},  // a non-digit where a digit belongs
      {"h\n%VZ 1ink 03 07", true, 3, 7},   // a digit passes anywhere
      {"h\n[1 2]", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto bytes = Exact(c.text);
    int32_t instance = 0, number = 0;
    EXPECT_EQ(ReadExchangeLink(bytes.get(), static_cast<int32_t>(std::strlen(c.text)), &instance, &number), c.stored)
        << c.text;
    // Without a match the test makes no demand on the two numbers, so they are not looked at.
    if (!c.stored) continue;
    EXPECT_EQ(instance, c.instance) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
}

// Assigning _xdatatype next to _xdata is what gives the exported text its header line with the
// type "matrix".
constexpr char kExchangeExports[] =
    "title \"x\"\nvariable m, n, k\ninit (m, n, k) = deal([1 2; 3 4], 0, 0)\n"
    "export \"typed\" (_xdata, _xdatatype) = deal(m, 'matrix')\n";
// The import with the empty title is an alternative of "matrix" and not an item of its own;
// _enable decides between the two by the type of the text. "raw" has no condition and ignores the
// data, so it can be run with any of the texts below.
constexpr char kExchangeImports[] =
    "import \"matrix\" _enable(strcmp(_xdatatype, 'matrix')) m = _xdata\n"
    "import \"\" _enable(strcmp(_xdatatype, 'text')) k = _xdata\n"
    "import \"raw\" n = 2\n";
const std::string kExchangeApp = std::string(kExchangeExports) + kExchangeImports;

// Finds the export by its title, runs it with the given link number and returns the text as a
// string of the reported length. The run's status goes out through the pointer, so that the caller
// can compare both.
std::string Export(TestFramework& fw, int32_t id, const char* title, int32_t link, int* status) {
  int32_t item = -1;
  EXPECT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'e', title, -1, &item), 0);
  const char* text = nullptr;
  int32_t length = 0;
  *status = RunExportHandler(fw.holder(), id, item, link, &text, &length);
  return std::string(text, static_cast<size_t>(length));
}

TEST(ExchangeTexts, LinkLinesAndLineEndsOfTheWriter) {
  TestFramework fw;
  const int32_t id = StartApp(fw, kExchangeApp);
  // The link line has two digits for the instance and idText is built from exactly two, so a
  // larger id would give a wrong expectation: 7 becomes "07" and 12 becomes "12".
  ASSERT_LE(id, 99);
  char idText[3] = {static_cast<char>('0' + id / 10), static_cast<char>('0' + id % 10), 0};
  int status = 0;
  // The text carries the default line end, both between the header lines and between the rows of
  // the matrix.
  EXPECT_EQ(Export(fw, id, "typed", 7, &status), std::string("%VZ xdata \"matrix\"\n%VZ link ") + idText +
                                                    " 07\n[1,2\n3,4]\n");
  EXPECT_EQ(status, 0);
  // Numbers past two digits have no link line.
  EXPECT_EQ(Export(fw, id, "typed", 100, &status), "%VZ xdata \"matrix\"\n[1,2\n3,4]\n");
  // Mode 2 ends lines with CR LF, and mode 0 further down with CR alone. The link number 0 is a
  // valid one and is written as "00"; -1 leaves the link line out.
  fw.ctx()->lineEndMode = 2;
  EXPECT_EQ(Export(fw, id, "typed", 0, &status), std::string("%VZ xdata \"matrix\"\r\n%VZ link ") + idText +
                                                    " 00\r\n[1,2\r\n3,4]\r\n");
  fw.ctx()->lineEndMode = 0;
  EXPECT_EQ(Export(fw, id, "typed", -1, &status), "%VZ xdata \"matrix\"\r[1,2\r3,4]\r");
}

// The handler is run through RunHandler itself and not through RunExportHandler, because the test
// has to choose the buffer and its capacity. "both" sets n and k around _xdata, which shows
// whether a failure at the text lets the other outputs through.
TEST(ExchangeTexts, AShortBufferFailsTheRunAndLeavesTheOtherOutputs) {
  TestFramework fw;
  const int32_t id =
      StartApp(fw, std::string(kExchangeExports) +
                       "export \"both\" (n, _xdata, k) = deal(1, m, 2)\n" + kExchangeImports);
  int32_t item = -1, header = 0;
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'e', "both", -1, &item), 0);
  ASSERT_EQ(FindInstanceHeaderRecord(fw.ctx(), id, &header), 0);
  // The item found is an offset from the instance's header record, so the header's own index is
  // added to reach the record among all the words.
  HandlerPayload payload{};
  ASSERT_TRUE(ReadRecordHandler(AppRecordWords(fw.ctx()) + header + item, AppRecordSizeAt(fw.ctx(), header + item),
                                &payload));
  // "1\t2\n3\t4\n" fits 8 bytes, but every number asks for room to spare.
  for (const int32_t capacity : {8, 200}) {
    // The array has the larger size in both rounds; only the capacity told to the run differs.
    char buffer[200];
    int32_t length = 0;
    HandlerRun run;
    run.instance = id;
    // The payload is a pointer into the record words, while the run wants an offset from the
    // header. With the header at word 100 and the payload at word 130, the handler is 30.
    run.handler = static_cast<int32_t>(payload.words - AppRecordWords(fw.ctx())) - header;
    run.retry = false;
    run.eventKind = kRecordExport;
    run.buffer = buffer;
    run.bufferLength = capacity;
    run.inOutLength = &length;
    run.name = "export";
    const int status = RunHandler(fw.holder(), run);
    InterpContext* ictx = FrameworkInterp(fw.ctx());
    std::string values;
    for (const char* name : {"n", "k"}) {
      int32_t variable = 0;
      ASSERT_EQ(FindVariableIdByName(FrameworkNameTable(fw.ctx()), name, 1, &variable), 0);
      // The variable is pushed only to be described, and is deleted again at once so that the next
      // round starts with the same stacks.
      ASSERT_EQ(PushInstanceVariable(fw.ctx(), id, 0, variable), 0);
      values += test::DescribeAt(ictx, 0) + " ";
      DeleteValues(ictx, 0, 1);
    }
    // The short capacity has to come first: n and k are still 0 from init then, so "0 0 " proves
    // that nothing was assigned. After the long run they are 1 and 2.
    if (capacity == 8) {
      EXPECT_EQ(status, kExhaustedResources);
      EXPECT_EQ(values, "0 0 ");
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "1\t2\n3\t4\n");
      EXPECT_EQ(values, "1 2 ");
    }
  }
}

// The link words of an import record, as the 'I' walk answers them.
void ExpectLink(TestFramework& fw, int32_t id, int32_t item, int32_t instance, int32_t number) {
  // Starts before the first item and steps until the wanted one is reached. The ASSERT returns
  // from this helper when the walk fails, which also ends the loop if the item is not among the
  // imports.
  for (int32_t p = -1;;) {
    MenuWalkStep step;
    ASSERT_EQ(NextMenuItem(fw.ctx(), id, 'I', &p, &step, false, false), 0);
    if (p != item) continue;
    int32_t stored = 0;
    // In this walk the title fields carry the link: titleLength is the instance, and the first
    // four bytes at title are the number, copied out because they are not text.
    std::memcpy(&stored, step.title, 4);
    EXPECT_EQ(step.titleLength, instance);
    EXPECT_EQ(stored, number);
    return;
  }
}

TEST(ExchangeTexts, ImportsStoreTheLinkOfTheirText) {
  TestFramework fw;
  const int32_t id = StartApp(fw, kExchangeApp);
  int32_t raw = -1, matrix = -1;
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'i', "raw", -1, &raw), 0);
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'i', "matrix", -1, &matrix), 0);
  // Before the first import both words are zero, which differs from the -1 that a cut-off link
  // line stores.
  ExpectLink(fw, id, raw, 0, 0);
  EXPECT_EQ(RunImportHandler(fw.holder(), id, raw, "%VZ xdata \"m\"\n%VZ link 03 07\n1", -1), 0);
  ExpectLink(fw, id, raw, 3, 7);
  // A wrong character at a place of the template stores nothing.
  EXPECT_EQ(RunImportHandler(fw.holder(), id, raw, "%VZ xdata \"m\"\n%VZ link 05x08\n1", -1), 0);
  ExpectLink(fw, id, raw, 3, 7);
  EXPECT_EQ(RunImportHandler(fw.holder(), id, raw, "%VZ xdata \"m\"\n%VZ link 04", -1), 0);
  // The text ends after the instance, so the 7 stored earlier is replaced by -1 and not kept.
  ExpectLink(fw, id, raw, 4, -1);
  // The matrix item has an alternative, chosen for plain text.
  const int32_t alternative = ChooseImportHandler(fw.ctx(), id, matrix, "words", 5);
  // Offsets follow the order of the application text, in which the alternative stands after
  // "matrix" and before "raw".
  EXPECT_GT(alternative, matrix);
  EXPECT_LT(alternative, raw);
  EXPECT_EQ(ChooseImportHandler(fw.ctx(), id, matrix, "%VZ xdata \"matrix\"\n1", -1), matrix);
  // An unknown instance and an offset at which no import begins both answer -2, which cannot be
  // taken for an item.
  EXPECT_EQ(ChooseImportHandler(fw.ctx(), -1, matrix, "words", 5), -2);
  EXPECT_EQ(ChooseImportHandler(fw.ctx(), id, raw + 1, "words", 5), -2);
  EXPECT_EQ(RunImportHandler(fw.holder(), id, matrix, "words", -1), 0);
  EXPECT_EQ(RunImportHandler(fw.holder(), 4242, matrix, "words", -1), kNonexistentInstance);
  EXPECT_EQ(RunImportHandler(fw.holder(), id, matrix + 1, "words", -1), kUndefinedElement);
}

// "Reads" and "Writes" differ in whether _param is read or assigned, and both count as use.
// "Neither" has a check mark that is always set, so its state shows that the check mark is kept
// when the other items are disabled.
constexpr char kParamApp[] =
    "title \"p\"\nvariable n\ninit n = 0\n"
    "figure \"A\"\ndraw plot(1:3)\n"
    "beginmenu \"M\"\n"
    "menu \"Reads\" fprintf('%g\\n', _param)\n"
    "menu \"Writes\" _param = 1\n"
    "menu \"Neither\" _checkmark(1) n = 1\n"
    "endmenu\n"
    "export \"e\" _xdata = _param\n"
    "export \"f\" _xdata = n\n";

TEST(MenuStates, ItemsThatUseTheParameterNeedOneSelectedSubplot) {
  TestFramework fw;
  const int32_t id = StartApp(fw, kParamApp);
  const char* titles[] = {"Reads", "Writes", "Neither"};
  int32_t items[3] = {};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'm', titles[k], -1, &items[k]), 0);
  int32_t e = -1, f = -1;
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'e', "e", -1, &e), 0);
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'e', "f", -1, &f), 0);
  EXPECT_TRUE(MenuItemUsesParam(fw.ctx(), id, 'm', items[0]));
  EXPECT_TRUE(MenuItemUsesParam(fw.ctx(), id, 'm', items[1]));
  EXPECT_FALSE(MenuItemUsesParam(fw.ctx(), id, 'm', items[2]));
  EXPECT_TRUE(MenuItemUsesParam(fw.ctx(), id, 'e', e));
  EXPECT_FALSE(MenuItemUsesParam(fw.ctx(), id, 'e', f));
  EXPECT_FALSE(MenuItemUsesParam(fw.ctx(), id, 'e', items[0]));  // not an export item
  // The walk starts at -1 and moves p on by one item per call, answering for the item it reached.
  // False means either an item without the parameter or the end of the items, so p is compared to
  // tell that the third call did reach "Neither".
  int32_t p = -1;
  EXPECT_TRUE(NextItemUsesParam(fw.ctx(), id, 'm', &p));
  EXPECT_EQ(p, items[0]);
  EXPECT_TRUE(NextItemUsesParam(fw.ctx(), id, 'm', &p));
  EXPECT_FALSE(NextItemUsesParam(fw.ctx(), id, 'm', &p));
  EXPECT_EQ(p, items[2]);
  EXPECT_FALSE(NextItemUsesParam(fw.ctx(), id, 'm', &p));

  // The only subplot of a 1 x 1 grid counts as selected.
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, items[0], 1, nullptr, 0), kItemEnabled);
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, items[2], 1, nullptr, 0), kItemEnabled | kItemChecked);
  // Two subplots, both selected, leave no single one for _param to refer to. The two menu items
  // and the export that use it lose their enabled state; the others keep theirs.
  ASSERT_EQ(ChangeLayout(fw.holder(), id, 2, 1), 0);
  ASSERT_EQ(SelectAllSubplots(fw.ctx(), id, true), 0);
  const uint8_t expected[3] = {0, 0, kItemEnabled | kItemChecked};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, items[k], 2, nullptr, 0), expected[k]);
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, e, 2, nullptr, 0), 0);
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, f, 2, nullptr, 0), kItemEnabled);
  // Not an item: enabled.
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, 1, 2, nullptr, 0), kItemEnabled);
}

// check(n) gives the three outcomes in turn as n grows: 0 is not above 1, so "A" is disabled; 1
// raises the error; 2 enables it. Running "A" adds one to n.
constexpr char kFlagsApp[] =
    "title \"f\"\nvariable n\ninit n = 0\n"
    "functions {@\nfunction r = check(n)\n  if n == 1, error('no flags'); end\n  r = n > 1;\n@}\n"
    "beginmenu \"M\"\nmenu \"A\" _enable(check(n)) n = n + 1\nmenu \"B\" n = 0\nendmenu\n";

TEST(MenuStates, AFailingFlagsFunctionLeavesEveryItemEnabledAndTheStatesStored) {
  TestFramework fw;
  const int32_t id = StartApp(fw, kFlagsApp);
  int32_t a = -1;
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'm', "A", -1, &a), 0);
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, a, 0, nullptr, 0), 0);
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), id)->menuStates[0], 0);
  // The item is disabled at this point, yet its handler runs when called directly. The test relies
  // on that to bring n to 1.
  ASSERT_EQ(RunMenuHandler(fw.holder(), id, a), 0);
  fw.clearOutput();
  const Stacks before = StacksOf(FrameworkInterp(fw.ctx()));
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, a, 0, nullptr, 0), kItemEnabled);
  EXPECT_NE(fw.err().find("no flags"), std::string::npos) << fw.err();
  // The answer to the caller was enabled, but the stored state is still the 0 from the last update
  // that succeeded.
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), id)->menuStates[0], 0);
  EXPECT_TRUE(StacksOf(FrameworkInterp(fw.ctx())) == before);
  // Brings n to 2, where check no longer fails, so the next update both answers and stores the
  // enabled state.
  ASSERT_EQ(RunMenuHandler(fw.holder(), id, a), 0);
  EXPECT_EQ(UpdateMenuStates(fw.ctx(), id, a, 0, nullptr, 0), kItemEnabled);
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), id)->menuStates[0], kItemEnabled);
}

TEST(MenuStates, MenuHandlersRestartRefuseAndReportFailures) {
  TestFramework fw;
  const int32_t id = StartApp(fw, "title \"r\"\nvariable n\ninit fprintf('init\\n')\n"
                                 "menu \"Go\" n = 1\nmenu \"Bad\" error('bad')\n");
  int32_t go = -1, bad = -1;
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'm', "Go", -1, &go), 0);
  ASSERT_EQ(FindMenuItemByTitle(fw.ctx(), id, 'm', "Bad", -1, &bad), 0);
  // Starting the application has already printed "init", which must not be mistaken for the output
  // of the restart.
  fw.clearOutput();
  FindInstanceRecord(fw.ctx(), id)->changeFlags |= kChangeRestart;
  EXPECT_EQ(RunMenuHandler(fw.holder(), id, go), 0);
  // "Go" prints nothing itself, so this one line shows that init ran exactly once more.
  EXPECT_EQ(fw.out(), "init\n");
  EXPECT_EQ(FindInstanceRecord(fw.ctx(), id)->changeFlags & kChangeRestart, 0);
  // Another handler running: the run is refused and counts as done.
  fw.ctx()->busy = 1;
  EXPECT_EQ(RunMenuHandler(fw.holder(), id, go), 0);
  // Has to be cleared before the next run, which would otherwise be refused and answer 0 instead
  // of the failure expected of "Bad".
  fw.ctx()->busy = 0;
  EXPECT_NE(RunMenuHandler(fw.holder(), id, bad), 0);
  EXPECT_NE(fw.err().find("in menu handler"), std::string::npos);
  EXPECT_EQ(RunMenuHandler(fw.holder(), id, go + 1), kUndefinedElement);
  EXPECT_EQ(RunMenuHandler(fw.holder(), 4242, go), kNonexistentInstance);
}

TEST(MenuStates, UserInterfaceOptions) {
  struct Case {
    const char* line;
    const char* options;  // options 1 to 12, 1 when enabled
  };
  // The character at position k is option k. "noplotchoice" turns off 4 and 7, "nofigoptions"
  // turns off 8, and option 9 goes only when both are given. "appmenus" after "noappmenus" brings
  // back options 1 to 6 except 4.
  const Case cases[] = {
      {"", "111111111111"},
      {"userinterface noplotchoice", "111011011111"},
      {"userinterface nofigoptions", "111111101111"},
      {"userinterface noplotchoice nofigoptions", "111011000111"},
      {"userinterface noappmenus", "000000111111"},
      {"userinterface noappmenus appmenus", "111011111111"},
      {"userinterface noselectall notoolbar noresize", "111111111000"},
  };
  for (const Case& c : cases) {
    TestFramework fw;
    const int32_t id = StartApp(fw, std::string("title \"u\"\n") + c.line + "\n");
    std::string answers;
    for (int32_t option = 1; option <= 12; ++option)
      answers += IsUserInterfaceOptionEnabled(fw.ctx(), id, option) ? '1' : '0';
    EXPECT_EQ(answers, c.options) << c.line;
    // Numbers on either side of 1 to 12 and an unknown instance answer disabled, even for a line
    // that leaves the twelve options on.
    EXPECT_FALSE(IsUserInterfaceOptionEnabled(fw.ctx(), id, 0));
    EXPECT_FALSE(IsUserInterfaceOptionEnabled(fw.ctx(), id, 13));
    EXPECT_FALSE(IsUserInterfaceOptionEnabled(fw.ctx(), 4242, 1));
  }
}

}  // namespace
}  // namespace oxe
