// The check for circular make dependences and the consistency report, as
// written on descriptor 2.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "framework/instances/make_order.h"
#include "framework/status.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;

// As an input ID this stands for the constant 3, not for a variable, so a make that reads it gains
// no dependence from it.
const int32_t kThree = 3 + (1 << 30);
const char kCircular[] = "Circular make dependence for the following variable(s):\n";

// The records of one application, given its variables (declared a to e).
using Compose = std::function<void(RecordStream&, const std::vector<int32_t>&)>;

// What one run of the check gives back: its return value and the text it wrote on descriptor 2, so
// that a case can compare both.
struct OrderedLoad {
  int status;
  std::string err;
};

// Builds a fresh application with variables a to e, lets compose add the records after the header,
// places them and runs the check once. The compose callback picks variables by index into v, so
// v[0] is a and v[4] is e.
OrderedLoad Order(const Compose& compose, bool secondLanguageCurrent = false) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const std::vector<int32_t> v = app.Declare(id, {"a", "b", "c", "d", "e"});
  RecordStream s;
  s.Header(id, "order");
  compose(s, v);
  app.Place(s);
  if (secondLanguageCurrent) {
    // Starting from -1, the first search finds the first language block and the second search
    // moves on from there to the next. The results are not checked, so a case that sets this flag
    // must write at least two language blocks.
    int32_t p = -1;
    NextAppRecordOfKind(app.ctx(), id, &p, kRecordBeginLanguage);
    NextAppRecordOfKind(app.ctx(), id, &p, kRecordBeginLanguage);
    app.SetLanguage(id, s.Relative(p));
  }
  // Text written while the application was being set up is dropped here, so err holds just what
  // the check itself writes.
  app.fw().clearOutput();
  const int status = app.Do([&](FrameworkContext* c) { return OrderMakeHandlers(c, id); });
  return {status, app.fw().err()};
}

// A variable is named when it depends on itself through the makes, whether directly or by way of
// others. Names come one to a line in the order of declaration, not in the order of the records.
TEST(OrderMakeHandlers, NamesTheVariablesOfEveryCycle) {
  const struct {
    const char* what;
    Compose compose;
    bool secondLanguage;
    int status;
    std::string err;
  } cases[] = {
      {"b = f(a) and a = g(b), in declaration order",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // The record that makes b stands first, yet a is expected first in the message, because a
         // was declared first.
         s.Make({v[1]}, {v[0]});
         s.Make({v[0]}, {v[1]});
       },
       false, kCircularMakeDependence, std::string(kCircular) + "a\nb\n"},
      {"a make that reads its own output",
       [](RecordStream& s, const std::vector<int32_t>& v) { s.Make({v[2]}, {v[2], kThree}); }, false,
       kCircularMakeDependence, std::string(kCircular) + "c\n"},
      {"c = f(b) before b = g(a)",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // A make that stands before the one it depends on is no fault: c needs b and b needs a,
         // but nothing leads back, so the status is 0 and nothing is written.
         s.Make({v[2]}, {v[1]});
         s.Make({v[1]}, {v[0]});
       },
       false, 0, ""},
      {"a longer cycle beside a chain into it",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // The cycle is d from c and c from d. Here e reads d but nothing in the cycle reads e, so
         // e is downstream and stays out of the message. The makes of a chain around a cycle must
         // not be blamed for it.
         s.Make({v[4]}, {v[3]});          // e = f(d)
         s.Make({v[3]}, {v[2], kThree});  // d = f(c, 3)
         s.Make({v[2]}, {v[3], v[0]});    // c = f(d, a)
         // This make touches the cycle only through a, which c also reads. Neither a nor b depends
         // on itself, so just c and d are named.
         s.Make({v[1]}, {v[0]});          // b = f(a)
       },
       false, kCircularMakeDependence, std::string(kCircular) + "c\nd\n"},
      {"two outputs, one of them read back",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // Both outputs depend on the input c. Since c is made from b alone, the way back is c to
         // b to c, and a is a dead end.
         s.Make({v[0], v[1]}, {v[2]});  // [a, b] = f(c)
         s.Make({v[2]}, {v[1]});        // c = g(b)
       },
       // a depends on the cycle but not on itself.
       false, kCircularMakeDependence, std::string(kCircular) + "b\nc\n"},
      {"standard outputs and undeclared IDs take no part",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // If 5000 counted as a variable, a would need 5000 and 5000 would need a, which is a
         // cycle. The expected status 0 shows that an ID not declared for the instance is left out
         // of the relation.
         s.Make({v[0], 40}, {5000, kThree});
         s.Make({5000}, {v[0]});
       },
       false, 0, ""},
      {"a cycle in a language that is not current",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // The empty English block makes the French one the second block, which is the one Order
         // selects when its flag is set. This case leaves the flag off, so the cycle in French is
         // not looked at; the next case has the same records with the flag on.
         s.Language("en;English");
         s.Bare(kRecordEndLanguage);
         s.Language("fr;French");
         s.Make({v[1]}, {v[0]});
         s.Make({v[0]}, {v[1]});
         s.Bare(kRecordEndLanguage);
       },
       false, 0, ""},
      {"the same cycle when that language is current",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         s.Language("en;English");
         s.Bare(kRecordEndLanguage);
         s.Language("fr;French");
         s.Make({v[1]}, {v[0]});
         s.Make({v[0]}, {v[1]});
         s.Bare(kRecordEndLanguage);
       },
       true, kCircularMakeDependence, std::string(kCircular) + "a\nb\n"},
      {"no make handler", [](RecordStream& s, const std::vector<int32_t>&) { s.Handler(kRecordInit, {}, {}); },
       false, 0, ""},
  };
  for (const auto& c : cases) {
    const OrderedLoad loaded = Order(c.compose, c.secondLanguage);
    EXPECT_EQ(loaded.status, c.status) << c.what;
    EXPECT_EQ(loaded.err, c.err) << c.what;
  }
}

// The check must only read the records. The make of c is put before the make of b, which it
// depends on, so a sort into order of evaluation would show up as changed words or as a different
// first make.
TEST(OrderMakeHandlers, KeepsTheRecordsAsTheyStand) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  const std::vector<int32_t> v = app.Declare(id, {"a", "b", "c"});
  RecordStream s;
  s.Header(id);
  const int32_t first = s.Make({v[2]}, {v[1]});
  s.Make({v[1]}, {v[0]});
  app.Place(s);
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return OrderMakeHandlers(c, id); }), 0);
  // Compares as many words as the stream holds, from the start of the application's records, with
  // the words that were placed.
  EXPECT_EQ(test::RecordWords(AppRecordWords(app.ctx()), AppRecordWords(app.ctx()) + s.words().size()), s.words());
  int32_t p = -1;
  ASSERT_EQ(NextAppRecordOfKind(app.ctx(), id, &p, kRecordMake), 0);
  EXPECT_EQ(p, first);
  // An instance without variables or without entry has nothing to check.
  EXPECT_EQ(OrderMakeHandlers(app.ctx(), 77), 0);
}

TEST(OrderMakeHandlers, AVariableWithoutNameIsShownAsAQuestionMark) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  // Declared in the store only, as no parser would.
  ASSERT_EQ(DeclareStoreVariable(FrameworkVariableStore(app.ctx()), id, 900, false), 0);
  RecordStream s;
  s.Header(id);
  // The ID is known to the store, so unlike the undeclared 5000 above it takes part in the check.
  // Reading its own output closes the cycle, and with no name to print the message falls back to a
  // question mark.
  s.Make({900}, {900});
  app.Place(s);
  app.fw().clearOutput();
  EXPECT_EQ(app.Do([&](FrameworkContext* c) { return OrderMakeHandlers(c, id); }), kCircularMakeDependence);
  EXPECT_EQ(app.fw().err(), std::string(kCircular) + "?\n");
}

// Long enough that the relation's rows take several words and, in stress
// mode, that the scratch space for it makes the block grow first.
TEST(OrderMakeHandlers, ALongChainAndTheSameChainClosed) {
  constexpr int kCount = 300;
  for (const bool closed : {false, true}) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    std::vector<int32_t> v;
    std::string names;
    for (int k = 0; k < kCount; ++k) {
      v.push_back(app.Declare(id, "v" + std::to_string(k)));
      names += "v" + std::to_string(k) + "\n";
    }
    RecordStream s;
    s.Header(id);
    // This one input decides the case. With v299 as input the chain closes and all 300 variables
    // depend on themselves, so each name is expected. With the constant 3 the chain has a start
    // and nothing is reported.
    s.Make({v[0]}, {closed ? v[kCount - 1] : kThree});
    for (int k = 1; k < kCount; ++k) s.Make({v[k]}, {v[k - 1]});
    app.Place(s);
    app.fw().clearOutput();
    const int status = app.Do([&](FrameworkContext* c) { return OrderMakeHandlers(c, id); });
    EXPECT_EQ(status, closed ? kCircularMakeDependence : 0);
    EXPECT_EQ(app.fw().err(), closed ? kCircular + names : "");
  }
}

// --- The consistency report ----------------------------------------------------------

std::string Report(const Compose& compose, const char* name = "calc",
                   std::initializer_list<const char*> names = {"a", "b"}) {
  // Works like Order, but for the consistency report and with a chosen list of variables. The
  // compose callback may index v only up to the number of names, which is two by default.
  AppFramework app;
  const int32_t id = app.AddInstance();
  std::vector<int32_t> v;
  for (const char* n : names) v.push_back(app.Declare(id, n));
  RecordStream s;
  s.Header(id, name);
  compose(s, v);
  app.Place(s);
  app.fw().clearOutput();
  // Warnings do not make the call fail: the status is 0 in the cases with and without text, so the
  // text is the sole result worth returning.
  EXPECT_EQ(ReportHandlerConsistency(app.ctx(), id), 0);
  return app.fw().err();
}

// The counts fill two lines, which is why the first one ends in a comma. The blank line that
// closes a report is not part of the heading; it follows the last warning, so the expected texts
// add it themselves.
std::string Heading(const std::string& name, const std::string& counts, const std::string& handlers) {
  return "\n\nWARNING for VZ file " + name + ": \n" + counts + "\n" + handlers + "\n";
}
const std::string kNoHandlers = "0 input, 0 output, 0 import, 0 export, 0 menu, 0 figure";

// The heading appears once, before the first warning, and not at all when there is none. Counts of
// restore and beforedump handlers are shown just in the case that has such handlers, while the
// other kinds are printed even as 0. Draw handlers are not counted. Without an init handler, a
// single warning replaces the list of unset variables.
TEST(ReportHandlerConsistency, WarningsAndTheirHeading) {
  const struct {
    const char* what;
    Compose compose;
    std::string err;
  } cases[] = {
      {"b set by no init or make handler",
       [](RecordStream& s, const std::vector<int32_t>& v) { s.Handler(kRecordInit, {v[0]}, {}); },
       Heading("calc", "2 var, 1 init, 0 terminate, 0 keydown, 0 idle, 0 make,", kNoHandlers) +
           "Variables not initialized by init or make handlers: b \n\n"},
      {"two userinterface statements alone",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // The init handler sets a and the make sets b, so no other warning arises. The
         // userinterface line then stands alone, which shows that it does not bring the heading
         // with it.
         s.Word(kRecordUserInterface, 0);
         s.Handler(kRecordInit, {v[0]}, {});
         s.Make({v[1]}, {v[0]});
         s.Word(kRecordUserInterface, 1);
       },
       "Multiple userinterface statements (2)\n"},
      {"no init handler",
       [](RecordStream& s, const std::vector<int32_t>&) { s.Handler(kRecordDraw, {}, {}); },
       Heading("calc", "2 var, 0 init, 0 terminate, 0 keydown, 0 idle, 0 make,", kNoHandlers) +
           "No init to initialize variables.\n\n"},
      {"an init handler with a variable input, and one with a constant",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // Two init handlers but one warning: the first reads the variable b, while the second
         // reads nothing but a constant, which does not count as an input argument.
         s.Handler(kRecordInit, {v[0], v[1]}, {kThree, v[1]});
         s.Handler(kRecordInit, {}, {kThree});
       },
       Heading("calc", "2 var, 2 init, 0 terminate, 0 keydown, 0 idle, 0 make,", kNoHandlers) +
           "Init handler should not have input arguments.\n\n"},
      {"terminate handlers with outputs",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // The warning is repeated for each offending handler: the first and third terminate
         // handlers have an output, the second has none, so three are counted and two lines are
         // expected.
         s.Handler(kRecordInit, {v[0], v[1]}, {});
         s.Handler(kRecordTerminate, {v[0]}, {});
         s.Handler(kRecordTerminate, {}, {});
         s.Handler(kRecordTerminate, {v[1]}, {});
       },
       Heading("calc", "2 var, 1 init, 3 terminate, 0 keydown, 0 idle, 0 make,", kNoHandlers) +
           "Terminate handler should not have output arguments.\n"
           "Terminate handler should not have output arguments.\n\n"},
      {"every count, and several warnings under one heading",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // This case runs with a third variable, c. The init sets a and the make sets b, so c is
         // listed as unset; the init also reads a, and the terminate handler writes a. That gives
         // three warnings under one heading, after the userinterface line.
         s.Word(kRecordUserInterface, 0);
         s.Word(kRecordUserInterface, 0);
         s.Word(kRecordUserInterface, 0);
         s.Handler(kRecordInit, {v[0]}, {v[0]});
         s.Handler(kRecordRestore, {}, {});
         s.Handler(kRecordBeforeDump, {}, {});
         s.Handler(kRecordBeforeDump, {}, {});
         s.Handler(kRecordTerminate, {v[0]}, {});
         s.Record(kRecordKeyDown, {test::TextPartWords("k"), test::HandlerWords({}, {})});
         s.Handler(kRecordIdle, {}, {});
         s.Make({v[1]}, {v[0]});
         s.Handler(kRecordInput, {}, {});
         s.Handler(kRecordOutput, {}, {});
         s.Record(kRecordImport, {{0, 0}, test::TextPartWords("text"), test::HandlerWords({}, {})});
         s.Record(kRecordExport, {test::TextPartWords("text"), test::HandlerWords({}, {})});
         s.Record(kRecordMenu, {test::TextPartWords("Item"), test::HandlerWords({}, {})});
         s.Text(kRecordFigure, "Figure");
         s.Text(kRecordFigure, "Other");
       },
       "Multiple userinterface statements (3)\n" +
           Heading("calc", "3 var, 1 init, 1 restore, 2 beforedump, 1 terminate, 1 keydown, 1 idle, 1 make,",
                   "1 input, 1 output, 1 import, 1 export, 1 menu, 2 figure") +
           "Variables not initialized by init or make handlers: c \n"
           "Init handler should not have input arguments.\n"
           "Terminate handler should not have output arguments.\n\n"},
      {"nothing to report",
       [](RecordStream& s, const std::vector<int32_t>& v) { s.Handler(kRecordInit, {v[0], v[1]}, {}); }, ""},
      {"records of another language are not counted",
       [](RecordStream& s, const std::vector<int32_t>& v) {
         // The French block is not current, so its init handler neither raises the count to 2 nor
         // counts as setting b, and its two userinterface statements draw no warning.
         s.Handler(kRecordInit, {v[0]}, {});
         s.Language("fr;French");
         s.Handler(kRecordInit, {v[1]}, {});
         s.Word(kRecordUserInterface, 0);
         s.Word(kRecordUserInterface, 0);
         s.Bare(kRecordEndLanguage);
       },
       Heading("calc", "2 var, 1 init, 0 terminate, 0 keydown, 0 idle, 0 make,", kNoHandlers) +
           "Variables not initialized by init or make handlers: b \n\n"},
  };
  for (const auto& c : cases) {
    // The case is recognized by the start of its description, and it alone gets the variable c.
    // Rewording that description would run it with two variables and break its expected count of
    // 3.
    const bool everyCount = std::string(c.what).rfind("every count", 0) == 0;
    const std::string err =
        everyCount ? Report(c.compose, "calc", {"a", "b", "c"}) : Report(c.compose);
    EXPECT_EQ(err, c.err) << c.what;
  }
}

// Stands in for the write function and collects the bytes in the string that the cookie points to.
// It appends them unchanged, so any CR in the result was put there before the call. A negative
// length is taken as 0, since the cast to size_t would turn it into a huge size.
int CaptureInCrLfStyle(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  if (fd != 2) return kBadFileId;
  reinterpret_cast<std::string*>(cookie)->append(bytes, static_cast<size_t>(std::max(length, 0)));
  return kOk;
}

TEST(ReportHandlerConsistency, LinesEndInTheStyleOfTheDescriptor) {
  std::string written;
  // The string and this table are declared before the application and so outlive it, which matters
  // because the cookie is a bare pointer to the string. The zeroed array also keeps the name
  // terminated after strncpy, which copies at most one byte less than the field holds.
  ExtFunctionRecord hooks[2] = {};
  hooks[0].function = AsExtFn(&CaptureInCrLfStyle);
  hooks[0].cookie = reinterpret_cast<intptr_t>(&written);
  std::strncpy(hooks[0].name, "+write", sizeof hooks[0].name - 1);
  hooks[0].minInputs = 2;  // CR LF
  AppFramework app;
  const int32_t id = app.AddInstance();
  const int32_t a = app.Declare(id, "a");
  RecordStream s;
  s.Header(id, "crlf");
  s.Word(kRecordUserInterface, 0);
  s.Word(kRecordUserInterface, 0);
  // One record serves both reports: as a make that sets a, it leaves only the missing init handler
  // to warn about, and as a make that reads its own output, it gives the circular check something
  // to name.
  s.Make({a}, {a});
  app.Place(s);
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return AddExtensionTable(FrameworkInterp(c), hooks, true); }), 0);
  EXPECT_EQ(ReportHandlerConsistency(app.ctx(), id), 0);
  EXPECT_EQ(written,
            "Multiple userinterface statements (2)\r\n\r\n\r\nWARNING for VZ file crlf: \r\n"
            "1 var, 0 init, 0 terminate, 0 keydown, 0 idle, 1 make,\r\n" + kNoHandlers +
                "\r\nNo init to initialize variables.\r\n\r\n");
  // Emptied so that the second comparison sees the text of the circular check alone.
  written.clear();
  EXPECT_EQ(app.Do([&](FrameworkContext* c) { return OrderMakeHandlers(c, id); }), kCircularMakeDependence);
  EXPECT_EQ(written, "Circular make dependence for the following variable(s):\r\na\r\n");
}

TEST(ReportHandlerConsistency, NothingForScriptsAndInstancesWithoutRecords) {
  AppFramework app;
  // The first two have records but nothing to report on, a script or a bare header. The third has
  // a handler and no name, and is expected to be reported.
  const int32_t script = app.AddInstance(), headerOnly = app.AddInstance(), unnamed = app.AddInstance();
  app.Declare(script, "a");
  RecordStream s;
  s.Header(script, "script");
  s.Text(kRecordScript, "x = 1");
  s.Header(headerOnly, "empty");
  s.Header(unnamed);
  s.Handler(kRecordDraw, {}, {});
  s.Header(50, "no instance record");
  s.Handler(kRecordDraw, {}, {});
  app.Place(s);
  app.fw().clearOutput();
  // ID 50 has records but no instance, and 77 has neither. Both are accepted quietly with status
  // 0, as are the script, despite its variable that no handler sets, and the instance with just a
  // header.
  for (const int32_t id : {script, headerOnly, 50, 77}) EXPECT_EQ(ReportHandlerConsistency(app.ctx(), id), 0);
  EXPECT_EQ(app.fw().err(), "");
  // An application without a name is named by an empty text.
  EXPECT_EQ(ReportHandlerConsistency(app.ctx(), unnamed), 0);
  // With 0 variables the missing init handler is still reported, so that warning does not depend
  // on there being something to initialize.
  EXPECT_EQ(app.fw().err(), Heading("", "0 var, 0 init, 0 terminate, 0 keydown, 0 idle, 0 make,", kNoHandlers) +
                                "No init to initialize variables.\n\n");
}

}  // namespace
}  // namespace oxe
