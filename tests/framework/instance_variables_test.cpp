// The moves of values between the value stack and an instance's variables:
// application variables and constants, the instance's texts, the subplot
// parameters in `_ppl`, and the host's operations by index.
#include <string>
#include <vector>

#include "engine/errors/errors.h"
#include "engine/frames/frames.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "framework/variables/instance_variables.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/variable_store.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;
using test::Scalar;
using test::Text;

// Fails the calling test when the value has no constant ID; the ID returned is then 0 unless the
// call wrote another.
int32_t Constant(int64_t value) {
  int32_t id = 0;
  EXPECT_TRUE(ConstantIdFor(value, &id)) << value;
  return id;
}

// The ID moves the value away from zero by 2^30: a value of zero or more gets it added, a negative
// one gets it subtracted, so 3 becomes 1073741827 and -3 becomes -1073741827. Constants thus fill
// the two ends of the 32-bit range and leave the middle to the variables. The last two cases are
// the largest and the smallest value that fit.
TEST(InstanceConstants, IdsBeyondTheVariableRangeStandForIntegers) {
  const struct {
    int64_t value;
    int32_t id;
  } cases[] = {
      {3, 3 + (1 << 30)},
      {-3, -3 - (1 << 30)},
      {0, 1 << 30},
      {-1, -1 - (1 << 30)},
      {(1 << 30) - 1, INT32_MAX},
      {-(int64_t{1} << 30), INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Constant(c.value), c.id) << c.value;
    EXPECT_TRUE(IsConstantId(c.id)) << c.value;
    EXPECT_EQ(ConstantIdValue(c.id), c.value) << c.value;
  }
  int32_t id = 0;
  // One step past either end: 2^30 + 2^30 is 2^31 and -(2^30) - 1 - 2^30 is -2^31 - 1, and neither
  // fits into 32 bits, so these values have no ID.
  EXPECT_FALSE(ConstantIdFor(int64_t{1} << 30, &id));
  EXPECT_FALSE(ConstantIdFor(-(int64_t{1} << 30) - 1, &id));
  // The outermost variable IDs still count as variables, so the two kinds of ID do not overlap.
  EXPECT_FALSE(IsConstantId(kHighestVariableId));
  EXPECT_FALSE(IsConstantId(kLowestVariableId));

  AppFramework app;
  const int32_t instance = app.AddInstance();
  for (const int64_t value : {3, -3, 0, (1 << 30) - 1}) {
    // A constant goes through the same call as a variable but needs no declaration and no stored
    // value; what arrives on the stack is a single number.
    ASSERT_EQ(app.Do([&](FrameworkContext* c) { return PushInstanceVariable(c, instance, 0, Constant(value)); }), 0);
    ASSERT_EQ(EntryAtDepth(app.interp(), 0)->size, 1);
    // The number is stored as a double, which holds each of these integers exactly, so comparing
    // for equality is right.
    EXPECT_EQ(*static_cast<const double*>(PayloadAtDepth(app.interp(), 0)), static_cast<double>(value));
    app.Pop();
  }
}

TEST(InstanceVariables, PushAndSetThroughTheRows) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  const int32_t a = app.Declare(instance, "a");
  // The standard variables of an instance take the IDs from 100 to 108, so the first one an
  // application declares gets 109. Declaring the same name again gives back the same ID and no
  // second variable.
  EXPECT_EQ(a, 109);
  EXPECT_EQ(app.Declare(instance, "a"), a);

  // Without value: [].
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return PushInstanceVariable(c, instance, 0, a); }), 0);
  EXPECT_EQ(app.Pop(), "[]");

  // The value stays on the stack; the variables-changed flag goes up.
  app.Record(instance)->changeFlags = 0;
  const int32_t depth = app.Depth();
  ASSERT_EQ(app.Push(Scalar(5)), 0);
  ASSERT_EQ(app.Push(Scalar(6)), 0);
  // The last argument is a depth in the stack: 1 means the value below the top, so 5 is stored
  // although 6 was pushed after it.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetInstanceVariable(c, instance, 0, a, 1); }), 0);
  EXPECT_EQ(app.Pop(), "6");
  EXPECT_EQ(app.Pop(), "5");
  EXPECT_EQ(app.Depth(), depth);
  EXPECT_EQ(app.Record(instance)->changeFlags, kChangeVariables);
  // Read back through the store, so the check covers the stored value and not just the untouched
  // stack.
  EXPECT_EQ(app.Value(instance, a), "5");

  // A new row: the older value one row back.
  ASSERT_EQ(PushSnapshot(FrameworkVariableStore(app.ctx()), instance, kHostChangesAction), 0);
  // The store goes into the row just added; the row behind it keeps the 5 that was set before.
  app.Store(instance, a, Text("new"));
  EXPECT_EQ(app.Value(instance, a), "'new'");
  EXPECT_EQ(app.Value(instance, a, 1), "5");
  // Stored into the row before, the current one keeps its value.
  ASSERT_EQ(app.Push(Scalar(3)), 0);
  // Here the third argument is 1 and the depth is 0: the top value goes one row back, so an older
  // state can be changed without touching the current one.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetInstanceVariable(c, instance, 1, a, 0); }), 0);
  app.Pop();
  EXPECT_EQ(app.Value(instance, a, 1), "3");
  EXPECT_EQ(app.Value(instance, a), "'new'");
  // A value of no cells pushes [] too.
  void* data = nullptr;
  // A size of 0 stores the variable without cells. Reading it gives the same [] as a variable that
  // was never set.
  ASSERT_EQ(PutStoredValue(FrameworkVariableStore(app.ctx()), instance, 0, a, 0, &data), 0);
  EXPECT_EQ(app.Value(instance, a), "[]");
}

TEST(InstanceVariables, FailuresNameTheVariableAndChangeNothing) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  const int32_t a = app.Declare(instance, "alpha");
  const int32_t other = app.AddInstance();
  const int32_t b = app.Declare(other, "beta");  // declared for the other instance only
  const int32_t depth = app.Depth();

  // An instance has one row at first, so going back by 1 already finds no row. The unknown
  // instance 77 fails in the same way, as a missing row. The raiser is the name belonging to the
  // variable's ID and does not depend on the instance: "beta" is named although this instance does
  // not declare it, and only the unknown ID 5000 leaves the name empty.
  const struct {
    int32_t instance, back, variable;
    int status;
    const char* raiser;
  } cases[] = {
      {instance, 0, b, kVariableNotFound, "beta"},
      {instance, 1, a, kNonexistentUndoSet, "alpha"},
      {instance, 0, 5000, kVariableNotFound, ""},
      {77, 0, a, kNonexistentUndoSet, "alpha"},
  };
  for (const auto& c : cases) {
    // The name is cleared before each case; otherwise one left by the case before could satisfy
    // the check.
    SetErrorFunctionName(app.interp(), nullptr, 0);
    // Called directly, so the status is the one of this single attempt.
    EXPECT_EQ(PushInstanceVariable(app.ctx(), c.instance, c.back, c.variable), c.status) << c.variable;
    EXPECT_EQ(app.Depth(), depth);
    char raiser[80] = {};
    GetErrorLocation(app.interp(), nullptr, 0, raiser, sizeof raiser);
    EXPECT_STREQ(raiser, c.raiser) << c.variable;
    ASSERT_EQ(app.Push(Scalar(1)), 0);
    EXPECT_EQ(SetInstanceVariable(app.ctx(), c.instance, c.back, c.variable, 0), c.status) << c.variable;
    // A failed set leaves the value on the stack, so the caller still owns it and has to remove
    // it.
    EXPECT_EQ(app.Pop(), "1");
  }
}

TEST(InstanceVariables, AValueTooLargeForTheStoreLeavesBothSidesAsTheyWere) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  const int32_t a = app.Declare(instance, "a");
  app.Store(instance, a, Scalar(5));
  app.Record(instance)->changeFlags = 0;
  // The matrix below gets as many numbers as the store's heap has cells, and the heap already
  // holds the 5, so the new value cannot fit beside it.
  const int32_t heapCells = reinterpret_cast<StoreHeader*>(FrameworkVariableStore(app.ctx()))->heapCells;
  ASSERT_EQ(app.Push(test::Matrix(1, heapCells, std::vector<double>(heapCells, 2.0))), 0);
  // Growth for the push widens the interpreter's area alone.
  ASSERT_EQ(reinterpret_cast<StoreHeader*>(FrameworkVariableStore(app.ctx()))->heapCells, heapCells);
  const int32_t depth = app.Depth();
  // Called once, without growth: the store cannot hold it as it is.
  EXPECT_EQ(SetInstanceVariable(app.ctx(), instance, 0, a, 0), kVariableTooLargeForUndo);
  EXPECT_EQ(app.Depth(), depth);
  // The changed flag goes up only when the value has been stored. Raised on a failure, it would
  // report a change that did not happen.
  EXPECT_EQ(app.Record(instance)->changeFlags, 0);
  app.Pop();
  // The old value is not given up until the new one is known to fit.
  EXPECT_EQ(app.Value(instance, a), "5");
}

struct VariableTextCase {
  char selector;
  int32_t variable;
  int32_t kind;  // of the record that gives the default
};
// Each selector letter is tied to the variable that holds a stored text and to the kind of record
// that supplies the default, so one loop can check the same rules for the four texts.
const VariableTextCase kTexts[] = {
    {'t', kTitleVariable, kRecordTitle},
    {'v', kVersionVariable, kRecordVersion},
    {'h', kHelpVariable, kRecordHelp},
    {'s', kFilePathVariable, kRecordFilePath},
};

TEST(InstanceTexts, StoredTextsComeFirstThenTheApplicationsOwn) {
  AppFramework app;
  // The second instance gets a header and nothing else, to show what is given when neither a
  // stored text nor a record exists.
  const int32_t instance = app.AddInstance(), empty = app.AddInstance();
  RecordStream s;
  s.Header(instance, "app");
  for (const VariableTextCase& c : kTexts) s.Text(c.kind, std::string("record ") + c.selector);
  s.Header(empty, "empty");
  app.Place(s);

  // Gives either the text, in quotes, or the word status with the number, so success and failure
  // can be compared in the same way. Only a success has put a value on the stack, so only then is
  // one popped.
  const auto get = [&](int32_t id, char selector, bool storedOnly) {
    const int status =
        app.Do([&](FrameworkContext* c) { return GetInstanceTextVariable(c, id, selector, storedOnly); });
    return status ? "status " + std::to_string(status) : app.Pop();
  };
  for (const VariableTextCase& c : kTexts) {
    const std::string fromRecord = std::string("'record ") + c.selector + "'";
    EXPECT_EQ(get(instance, c.selector, false), fromRecord);
    // With storedOnly set the application's record is not consulted, and a text that was never
    // stored is an error.
    EXPECT_EQ(get(instance, c.selector, true), "status 10041");
    // Without storedOnly a missing record is no error: the result is an empty string.
    EXPECT_EQ(get(empty, c.selector, false), "''");
    // A stored string wins; a stored number is passed over.
    ASSERT_EQ(app.Do([&](FrameworkContext* ctx) {
      return SetInstanceTextVariable(ctx, instance, "stored", -1, c.selector);
    }), 0);
    EXPECT_EQ(get(instance, c.selector, false), "'stored'");
    EXPECT_EQ(get(instance, c.selector, true), "'stored'");
    // The number replaces the stored string under the same variable. Since it is not a text, the
    // answer falls back to the record as if nothing were stored.
    app.Store(instance, c.variable, Scalar(42));
    EXPECT_EQ(get(instance, c.selector, false), fromRecord);
    // No text stores []: the record again.
    ASSERT_EQ(app.Do([&](FrameworkContext* ctx) {
      // A null text with length 0 is how a host takes its own text back. The variable then holds
      // [], not an empty string, and that is why the record shows through again.
      return SetInstanceTextVariable(ctx, instance, nullptr, 0, c.selector);
    }), 0);
    EXPECT_EQ(app.Value(instance, c.variable), "[]");
    EXPECT_EQ(get(instance, c.selector, false), fromRecord);
  }
  // The data path has no record of its own.
  EXPECT_EQ(get(instance, 'd', false), "status 10041");
  ASSERT_EQ(app.Do([&](FrameworkContext* ctx) {
    // Only the first 8 characters are taken, which is exactly "data.vzd"; the rest of the string
    // must not reach the store.
    return SetInstanceTextVariable(ctx, instance, "data.vzd and more", 8, 'd');
  }), 0);
  EXPECT_EQ(get(instance, 'd', true), "'data.vzd'");
  // Other selectors are illegal.
  const int32_t depth = app.Depth();
  // The selectors are matched by case as well, so 'T' is refused although 't' is the title.
  // Neither refusal may change the stack.
  EXPECT_EQ(GetInstanceTextVariable(app.ctx(), instance, 'x', false), kIllegal);
  EXPECT_EQ(SetInstanceTextVariable(app.ctx(), instance, "x", 1, 'T'), kIllegal);
  EXPECT_EQ(app.Depth(), depth);
  EXPECT_EQ(get(77, 't', false), "status 10042");
}

TEST(InstanceTexts, TheApplicationsTextIsLookedForInItsOwnSectionOnly) {
  // Runs each case in a framework of its own: the header is written, the case adds its records,
  // and the title is read with storedOnly off. A title outside the application's section gives an
  // empty string and not an error.
  const auto title = [](const std::function<void(RecordStream&, int32_t)>& compose, bool english) {
    AppFramework app;
    const int32_t id = app.AddInstance();
    RecordStream s;
    s.Header(id);
    compose(s, id);
    app.Place(s);
    // The first beginlanguage record is English.
    int32_t p = -1;
    // The search starts at -1, before the first record, and leaves in p the position of the record
    // it finds; that position is what selects the language.
    if (english && NextAppRecordOfKind(app.ctx(), id, &p, kRecordBeginLanguage) == 0) app.SetLanguage(id, p);
    EXPECT_EQ(app.Do([&](FrameworkContext* c) { return GetInstanceTextVariable(c, id, 't', false); }), 0);
    return app.Pop();
  };
  // The application's section is what comes before any language, menu or figure, together with the
  // part for the current language and its continuations. A menu or a figure closes the section, so
  // a title after it is not taken, while a continuation of the current language opens it again
  // even after a menu in another language.
  const struct {
    const char* what;
    std::function<void(RecordStream&, int32_t)> compose;
    bool english;
    const char* expected;
  } cases[] = {
      {"before any section", [](RecordStream& s, int32_t) { s.Text(kRecordTitle, "T"); }, false, "'T'"},
      {"in the current language",
       [](RecordStream& s, int32_t) {
         s.Language("en;English");
         s.Text(kRecordTitle, "T");
         s.Bare(kRecordEndLanguage);
       },
       true, "'T'"},
      {"in another language",
       [](RecordStream& s, int32_t) {
         s.Language("en;English");
         s.Bare(kRecordEndLanguage);
         s.Language("fr;French");
         s.Text(kRecordTitle, "T");
         s.Bare(kRecordEndLanguage);
       },
       true, "''"},
      // What follows endlanguage is not the application's section, unlike
      // for the records that NextAppRecordOfKind finds.
      {"after endlanguage",
       [](RecordStream& s, int32_t) {
         s.Language("en;English");
         s.Bare(kRecordEndLanguage);
         s.Text(kRecordTitle, "T");
       },
       true, "''"},
      {"in a continuation of the current language",
       [](RecordStream& s, int32_t) {
         // The returned value identifies the language record, and a continuation refers back to it
         // instead of repeating the name.
         const int32_t english = s.Language("en;English");
         s.Bare(kRecordEndLanguage);
         s.Continuation(english);
         s.Text(kRecordTitle, "T");
       },
       true, "'T'"},
      {"after a menu", [](RecordStream& s, int32_t) {
         s.Record(kRecordMenu, {test::TextPartWords("Item"), test::HandlerWords({}, {})});
         s.Text(kRecordTitle, "T");
       }, false, "''"},
      {"after a figure", [](RecordStream& s, int32_t) {
         s.Text(kRecordFigure, "Figure");
         s.Text(kRecordTitle, "T");
       }, false, "''"},
      {"after a menu of another language",
       [](RecordStream& s, int32_t) {
         const int32_t english = s.Language("en;English");
         s.Bare(kRecordEndLanguage);
         s.Language("fr;French");
         s.Record(kRecordMenu, {test::TextPartWords("Item"), test::HandlerWords({}, {})});
         s.Continuation(english);
         s.Text(kRecordTitle, "T");
       },
       true, "'T'"},
      {"the first of two", [](RecordStream& s, int32_t) {
         // With two titles in the same section the search stops at the first, so a later one does
         // not replace it.
         s.Text(kRecordTitle, "first");
         s.Text(kRecordTitle, "second");
       }, false, "'first'"},
      {"a text part running past its record", [](RecordStream& s, int32_t) {
         s.Raw({kRecordTitle, 4, 9, 0x41414141});
       }, false, "status"},
  };
  for (const auto& c : cases) {
    // This case cannot go through the helper above, which expects success and pops a value. The
    // text part claims more than its record holds, and the call must answer with a status and not
    // read on into what follows.
    if (std::string(c.expected) == "status") {
      AppFramework app;
      const int32_t id = app.AddInstance();
      RecordStream s;
      s.Header(id);
      c.compose(s, id);
      app.Place(s);
      EXPECT_EQ(GetInstanceTextVariable(app.ctx(), id, 't', false), kUndefinedElement) << c.what;
      continue;
    }
    EXPECT_EQ(title(c.compose, c.english), c.expected) << c.what;
  }
}

// The row of the text variables: a text set while the history holds several
// rows goes to the current row, where it is read.
TEST(InstanceTexts, SetStoresIntoTheRowThatGetReads) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  uint8_t* store = FrameworkVariableStore(app.ctx());
  // Two snapshots on top of the first row make three rows, so a set that used a fixed row instead
  // of the current one would show up in the checks below.
  ASSERT_EQ(PushSnapshot(store, instance, kHostChangesAction), 0);
  ASSERT_EQ(PushSnapshot(store, instance, kHostChangesAction), 0);
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetInstanceTextVariable(c, instance, "Now", 3, 't'); }), 0);
  EXPECT_EQ(app.Value(instance, kTitleVariable), "'Now'");
  // The older rows hold no value at all, which reads as "none" and differs from a stored [].
  EXPECT_EQ(app.Value(instance, kTitleVariable, 1), "none");
  EXPECT_EQ(app.Value(instance, kTitleVariable, 2), "none");
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return GetInstanceTextVariable(c, instance, 't', true); }), 0);
  EXPECT_EQ(app.Pop(), "'Now'");
}

TEST(SubplotParameters, ElementsOfTheParameterList) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  // Pushes the value first, because the call takes it from the top of the stack. The status is
  // returned and not checked here, so that refusals can be tested as well.
  const auto set = [&](int32_t subplot, const test::Build& value) {
    EXPECT_EQ(app.Push(value), 0);
    return app.Do([&](FrameworkContext* c) { return SetSubplotParameter(c, instance, subplot); });
  };
  const auto get = [&](int32_t subplot, bool previousRow = false) {
    EXPECT_EQ(app.Do([&](FrameworkContext* c) { return GetSubplotParameter(c, instance, subplot, previousRow); }), 0);
    return app.Pop();
  };
  const int32_t depth = app.Depth();

  // Reading before any parameter was set gives [], so a caller needs no check for a missing list.
  EXPECT_EQ(get(0), "[]");
  // Setting element 2 of a list that does not exist creates it with three elements and fills 0 and
  // 1 with []. Unlike setting an application variable, a success takes the value off the stack.
  ASSERT_EQ(set(2, Scalar(7)), 0);
  EXPECT_EQ(app.Depth(), depth);
  EXPECT_EQ(app.Value(instance, kPlotParametersVariable), "list{[] [] 7}");
  EXPECT_EQ(get(5), "[]");
  EXPECT_EQ(get(2), "7");
  EXPECT_EQ(get(0), "[]");
  // Reading outside the list gives [] for any index, below zero as well as at INT32_MAX, where
  // adding one to the index would overflow.
  EXPECT_EQ(get(-1), "[]");
  EXPECT_EQ(get(INT32_MAX), "[]");

  // The steps build on each other: they replace the first and the last element, fill the gap at 1,
  // write two past the end so that 3 becomes [], and append directly after the end. The elements
  // not addressed have to survive each change in length.
  const struct {
    int32_t subplot;
    double value;
    const char* list;
  } steps[] = {
      {0, 9, "list{9 [] 7}"},
      {2, 8, "list{9 [] 8}"},
      {1, 6, "list{9 6 8}"},
      {4, 1, "list{9 6 8 [] 1}"},
      {5, 2, "list{9 6 8 [] 1 2}"},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(set(step.subplot, Scalar(step.value)), 0) << step.subplot;
    EXPECT_EQ(app.Value(instance, kPlotParametersVariable), step.list);
    EXPECT_EQ(app.Depth(), depth);
  }
  // A negative subplot only takes the value away; one past the instance's
  // subplots is refused and leaves it.
  ASSERT_EQ(set(-1, Scalar(3)), 0);
  EXPECT_EQ(app.Depth(), depth);
  // kInstanceSubplots is the first index that is not a subplot. Without this limit a wrong index
  // could stretch the list at will, as the missing elements are filled with [].
  EXPECT_EQ(set(kInstanceSubplots, Scalar(3)), kIllegal);
  EXPECT_EQ(app.Pop(), "3");
  EXPECT_EQ(app.Value(instance, kPlotParametersVariable), "list{9 6 8 [] 1 2}");

  // The row before: after a new row and a change, the old element.
  ASSERT_EQ(PushSnapshot(FrameworkVariableStore(app.ctx()), instance, kFirstMouseAction), 0);
  ASSERT_EQ(set(1, Text("moved")), 0);
  EXPECT_EQ(get(1), "'moved'");
  EXPECT_EQ(get(1, true), "6");
}

TEST(SubplotParameters, AParameterListThatIsNotAListStartsAgain) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  // The variable holds a plain number here, which has no elements: reading gives [] and not the 4.
  app.Store(instance, kPlotParametersVariable, Scalar(4));
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return GetSubplotParameter(c, instance, 0, false); }), 0);
  EXPECT_EQ(app.Pop(), "[]");
  // Only one row: the row before does not exist.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return GetSubplotParameter(c, instance, 0, true); }), 0);
  EXPECT_EQ(app.Pop(), "[]");
  ASSERT_EQ(app.Push(Scalar(5)), 0);
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetSubplotParameter(c, instance, 1); }), 0);
  // The 4 is dropped and not kept as an element: the new list has [] at 0 and the 5 at index 1.
  EXPECT_EQ(app.Value(instance, kPlotParametersVariable), "list{[] 5}");
}

TEST(HostVariableOperations, ApplicationVariablesByIndex) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  RecordStream s;
  s.Header(instance);
  app.Place(s);
  const int32_t a = app.Declare(instance, "a");
  // The third argument declares a variable that is left out when only the dumpable ones are
  // counted.
  const int32_t hidden = app.Declare(instance, "hidden", true);
  const int32_t b = app.Declare(instance, "b");
  uint8_t* store = FrameworkVariableStore(app.ctx());

  // The index counts application variables in the order of declaration. When only dumpable ones
  // count, "hidden" is skipped and b moves from index 2 to 1, so an index means nothing without
  // the mode it was made for. Indexes below zero and past the end give the same status.
  const struct {
    int32_t index;
    bool dumpableOnly;
    int status;
    int32_t variable;
  } cases[] = {
      {0, false, 0, a},  {1, false, 0, hidden}, {2, false, 0, b}, {3, false, kVariableNotFound, 0},
      {-1, false, kVariableNotFound, 0}, {0, true, 0, a}, {1, true, 0, b}, {2, true, kVariableNotFound, 0},
  };
  for (const auto& c : cases) {
    int32_t id = 0;
    EXPECT_EQ(FindApplicationVariable(store, instance, c.index, c.dumpableOnly, &id), c.status) << c.index;
    if (c.status == 0) {
      EXPECT_EQ(id, c.variable) << c.index;
    }
  }
  int32_t id = 0;
  EXPECT_EQ(FindApplicationVariable(store, 77, 0, false, &id), kNonexistentInstance);
  // The instance is checked before the index, so an unknown instance is reported as such even when
  // the index is bad too.
  EXPECT_EQ(FindApplicationVariable(store, 77, -1, false, &id), kNonexistentInstance);

  const char* name = nullptr;
  ASSERT_EQ(GetVariableNameByIndex(app.ctx(), instance, 2, &name), 0);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(GetVariableNameByIndex(app.ctx(), instance, 3, &name), kVariableNotFound);
  EXPECT_EQ(FindVariableIndexByName(app.ctx(), instance, "hidden", -1), 1);
  // With a length of 1 only the "b" counts and the rest of the string is ignored; -1 takes the
  // string to its end. The comparison minds upper and lower case, so "B" is not found.
  EXPECT_EQ(FindVariableIndexByName(app.ctx(), instance, "b and more", 1), 2);
  EXPECT_EQ(FindVariableIndexByName(app.ctx(), instance, "B", 1), -1);
  // Standard variables such as _title have no place among the application variables, so the host
  // cannot reach them by index. An unknown instance gives -1 as well, with no status of its own.
  EXPECT_EQ(FindVariableIndexByName(app.ctx(), instance, "_title", -1), -1);
  EXPECT_EQ(FindVariableIndexByName(app.ctx(), 77, "a", -1), -1);

  ASSERT_EQ(app.Push(Scalar(12)), 0);
  // Index 2 is b, counted with the hidden variable. These calls use the full count, not the one
  // for dumpable variables.
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return SetApplicationVariable(c, instance, 2); }), 0);
  EXPECT_EQ(app.Value(instance, b), "12");
  ASSERT_EQ(app.Do([&](FrameworkContext* c) { return PushApplicationVariable(c, instance, 2); }), 0);
  EXPECT_EQ(app.Pop(), "12");
  EXPECT_EQ(PushApplicationVariable(app.ctx(), instance, 5), kVariableNotFound);
  // The index is resolved before anything is stored, so it fails with the same status as the push.
  EXPECT_EQ(SetApplicationVariable(app.ctx(), instance, 5), kVariableNotFound);
}

TEST(HostVariableOperations, UndoStepRedrawAndLocals) {
  AppFramework app;
  const int32_t instance = app.AddInstance();
  ASSERT_EQ(OpenHostUndoStep(app.fw().holder(), instance), 0);
  // The new row is marked as made by the host, which sets the step apart from those of mouse
  // actions.
  EXPECT_EQ(GetSnapshotAction(FrameworkVariableStore(app.ctx()), instance), kHostChangesAction);
  // An unknown instance is reported here as a missing row and not as a missing instance.
  EXPECT_EQ(OpenHostUndoStep(app.fw().holder(), 77), kNonexistentUndoSet);

  app.Record(instance)->changeFlags = 0;
  RequestRedraw(app.ctx(), instance);
  // Only the redraw flag goes up: asking for a redraw does not claim that a variable has changed.
  // The same request for the unknown 77 is ignored.
  EXPECT_EQ(app.Record(instance)->changeFlags, kChangeRedraw);
  RequestRedraw(app.ctx(), 77);

  // The locals of the innermost frame, as the interpreter gives them.
  const char* name = nullptr;
  int length = 0;
  // Compared with the interpreter's own answer and not with a fixed status, so the check holds
  // whether or not a frame with locals exists.
  EXPECT_EQ(GetLocalVariableName(app.ctx(), 0, &name, &length), GetLocalName(app.interp(), 0, &name, &length));
  const int32_t depth = app.Depth();
  EXPECT_EQ(PushLocalVariable(app.ctx(), -1), PushLocalVariable(app.interp(), -1));
  // Nothing was pushed for index -1, so the caller has nothing to remove.
  EXPECT_EQ(app.Depth(), depth);
}

}  // namespace
}  // namespace oxe
