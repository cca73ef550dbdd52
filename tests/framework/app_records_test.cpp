// The application record stream: the walk over an instance's records with
// its language sections, the queries on headers, texts and handlers, the
// removal of an instance's records, and walks over streams that are not
// sound (as state images may bring them).
#include <string>
#include <vector>

#include "framework/instances/app_records.h"
#include "framework/status.h"
#include "tests/framework/app_fixture.h"

namespace oxe {
namespace {

using test::AppFramework;
using test::RecordStream;
using test::RecordWords;

// Every record of the kind that the walk finds, in order.
std::vector<int32_t> Found(FrameworkContext* ctx, int32_t instance, int32_t kind, int32_t from = -1) {
  std::vector<int32_t> found;
  // The position found last is handed back as the place to continue from, so the loop needs no
  // step of its own. Any nonzero status ends it: an instance that does not exist gives an empty
  // list, the same as a kind that never occurs.
  for (int32_t p = from; NextAppRecordOfKind(ctx, instance, &p, kind) == 0;) found.push_back(p);
  return found;
}

using Positions = std::vector<int32_t>;

TEST(AppRecordWalk, LanguageSectionsAreSeenOnlyWhenCurrent) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id, "langs");
  const int32_t english = s.Language("en;English");
  const int32_t draw1 = s.Handler(kRecordDraw, {}, {});
  s.Bare(kRecordEndLanguage);
  const int32_t french = s.Language("fr;French");
  const int32_t draw2 = s.Handler(kRecordDraw, {}, {});
  s.Bare(kRecordEndLanguage);
  // This handler lies between two sections and so belongs to no language. It must turn up in every
  // row of the cases below.
  const int32_t common = s.Handler(kRecordDraw, {}, {});
  // A later section of English, stored as a continuation of the first.
  s.Language("de;Deutsch");
  s.Bare(kRecordEndLanguage);
  // The continuation names the beginlanguage record it carries on, so draw3 counts as English
  // although the German section lies between the two.
  s.Continuation(english);
  const int32_t draw3 = s.Handler(kRecordDraw, {}, {});
  s.Bare(kRecordEndLanguage);
  app.Place(s);

  // With English current the walk gives draw1 from the section, common from outside and draw3 from
  // the continuation, and passes over draw2. With no current language only common is left.
  const struct {
    int32_t language;  // relative to the header
    Positions draws;
  } cases[] = {
      {s.Relative(english), {draw1, common, draw3}},
      {s.Relative(french), {draw2, common}},
      {kNoCurrentLanguage, {common}},
  };
  // The records stay as they were placed; only the current language changes from case to case, so
  // any difference in what is found comes from the walk.
  for (const auto& c : cases) {
    app.SetLanguage(id, c.language);
    EXPECT_EQ(Found(app.ctx(), id, kRecordDraw), c.draws) << c.language;
    // Every beginlanguage record is found, whatever the current language;
    // continuations and endlanguage records never are.
    EXPECT_EQ(Found(app.ctx(), id, kRecordBeginLanguage).size(), 3u);
    EXPECT_EQ(Found(app.ctx(), id, kRecordLanguageContinuation), Positions{});
    EXPECT_EQ(Found(app.ctx(), id, kRecordEndLanguage), Positions{});
  }
}

// Five places could answer the query: one in front of the sections, one in each section and one
// behind them. With English current, the French one must stay hidden from both kinds of query, and
// only the first one tells the two queries apart.
TEST(AppRecordWalk, LanguageInitQueryStartsInactiveOnlyFromTheStart) {
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  const int32_t header = s.Header(id);
  const int32_t before = s.Handler(kRecordInit, {}, {});
  const int32_t english = s.Language("en;English");
  const int32_t inEnglish = s.Handler(kRecordInit, {}, {});
  s.Bare(kRecordEndLanguage);
  s.Language("fr;French");
  s.Handler(kRecordInit, {}, {});
  s.Bare(kRecordEndLanguage);
  const int32_t after = s.Handler(kRecordInit, {}, {});
  app.Place(s);
  app.SetLanguage(id, s.Relative(english));

  // From the start the query skips the init records in front of the first
  // language section; the plain kind finds them.
  EXPECT_EQ(Found(app.ctx(), id, kLanguageInitQuery), (Positions{inEnglish, after}));
  EXPECT_EQ(Found(app.ctx(), id, kRecordInit), (Positions{before, inEnglish, after}));
  // Continued from a position, the query starts active.
  int32_t p = header;
  // The same query that passed over this record from -1 now returns it, because a walk continued
  // from the header does not wait for a language section first.
  ASSERT_EQ(NextAppRecordOfKind(app.ctx(), id, &p, kLanguageInitQuery), 0);
  EXPECT_EQ(p, before);
}

// Two instances share one record area here, so a walk that missed the boundary between them would
// return the draw handler of the other one.
TEST(AppRecordWalk, HeadersAndTheEndsOfTheWalk) {
  AppFramework app;
  const int32_t first = app.AddInstance();
  const int32_t second = app.AddInstance();
  RecordStream s;
  const int32_t header1 = s.Header(first);
  const int32_t draw1 = s.Handler(kRecordDraw, {}, {});
  const int32_t header2 = s.Header(second);
  const int32_t draw2 = s.Handler(kRecordDraw, {}, {});
  app.Place(s);
  FrameworkContext* ctx = app.ctx();

  // Kind 1 from the start is the instance's own header; continued, the next one.
  EXPECT_EQ(Found(ctx, first, kRecordInstance), (Positions{header1, header2}));
  // The second header is the last one in the area, so the continued query has nothing more to
  // find.
  EXPECT_EQ(Found(ctx, second, kRecordInstance), (Positions{header2}));
  // Other kinds end at the next header.
  EXPECT_EQ(Found(ctx, first, kRecordDraw), Positions{draw1});
  EXPECT_EQ(Found(ctx, second, kRecordDraw), Positions{draw2});

  // The count in use is also the first position behind the records. Continuing from there, or from
  // further out, must answer that there is no such element without reading a word.
  int32_t p = ctx->recordWords;
  EXPECT_EQ(NextAppRecordOfKind(ctx, first, &p, kRecordDraw), kUndefinedElement);
  p = ctx->recordWords + 100;
  EXPECT_EQ(NextAppRecordOfKind(ctx, first, &p, kRecordDraw), kUndefinedElement);
  // A failed call leaves the caller's position as it was.
  EXPECT_EQ(p, ctx->recordWords + 100);
  // An instance needs both its record and its header.
  p = -1;
  EXPECT_EQ(NextAppRecordOfKind(ctx, 7, &p, kRecordDraw), kNonexistentInstance);
  const int32_t headerless = app.AddInstance();  // the block may have moved
  // This instance has its record but no header in the stream. The context is fetched anew because
  // the pointer taken earlier may be stale after the instance was added.
  EXPECT_EQ(NextAppRecordOfKind(app.ctx(), headerless, &p, kRecordDraw), kNonexistentInstance);
  // The opposite case: a header and a handler for an instance number that was never added. The
  // walk refuses it, while the plain header lookup below still finds it, since that goes by the
  // record stream alone.
  RecordStream orphan;
  orphan.Header(40);
  orphan.Handler(kRecordDraw, {}, {});
  app.Place(orphan);
  EXPECT_EQ(NextAppRecordOfKind(app.ctx(), 40, &p, kRecordDraw), kNonexistentInstance);
  int32_t h = -1;
  EXPECT_EQ(FindInstanceHeaderRecord(app.ctx(), 40, &h), 0);
  EXPECT_EQ(FindInstanceHeaderRecord(app.ctx(), headerless, &h), kNonexistentInstance);
}

// Streams that state images could bring: each walk stops where a record has
// a size below 2 or would run past the words in use, and reads nothing
// beyond.
TEST(AppRecordWalk, StopsAtRecordsThatCannotBeWalked) {
  // The walk needs only the kind and size words of a record. The sound draw handler in front is
  // found in every case, so a count of 1 means that the walk stopped at the tail, and 2 that it
  // went through it. Where a whole draw record follows the bad one, it must stay unseen, because a
  // size that cannot be trusted gives no way to the next record.
  const struct {
    const char* what;
    RecordWords tail;  // after the header and one draw record
    int32_t usedDelta;  // added to the words in use
    size_t draws;
  } cases[] = {
      {"a sound stream", {kRecordDraw, 6, 0, 0, 0, 0}, 0, 2},
      {"a size of 1", {kRecordDraw, 1, kRecordDraw, 6, 0, 0, 0, 0}, 0, 1},
      {"a size of 0", {kRecordTitle, 0, kRecordDraw, 6, 0, 0, 0, 0}, 0, 1},
      {"a negative size", {kRecordTitle, -8, kRecordDraw, 6, 0, 0, 0, 0}, 0, 1},
      {"a record past the words in use", {kRecordDraw, 9, 0, 0, 0, 0}, 0, 1},
      {"a record cut by the count in use", {kRecordDraw, 6, 0, 0, 0, 0}, -1, 1},
      {"a lone kind word", {kRecordDraw}, 0, 1},
  };
  for (const auto& c : cases) {
    // Each case damages its stream, so each gets a framework of its own.
    AppFramework app;
    const int32_t id = app.AddInstance();
    RecordStream s;
    s.Header(id, "name");
    s.Handler(kRecordDraw, {}, {});
    s.Raw(c.tail);
    app.Place(s);
    // The count is lowered only after the whole stream has been placed. With -1 the last record
    // still claims 6 words while only 5 of them are in use.
    app.ctx()->recordWords += c.usedDelta;
    EXPECT_EQ(Found(app.ctx(), id, kRecordDraw).size(), c.draws) << c.what;
    // Removal has to cope with the same streams. No later header can be reached, so everything up
    // to the end in use goes with the instance, the tail that cannot be walked included, and the
    // count comes down to 0.
    RemoveInstanceRecords(app.ctx(), id);
    EXPECT_EQ(app.ctx()->recordWords, 0) << c.what;
  }
  // A count in use beyond the area is held to the area.
  AppFramework app;
  const int32_t id = app.AddInstance();
  RecordStream s;
  s.Header(id);
  s.Handler(kRecordDraw, {}, {});
  app.Place(s);
  app.ctx()->recordWords = INT32_MAX;
  // The area's size is kept in bytes and a record word has 4 of them, hence the division.
  EXPECT_EQ(AppRecordWordsInUse(app.ctx()), app.ctx()->areaSize[2] / 4);
  // A negative count is held to 0. The header is still in memory then, but no word counts as in
  // use, so the lookup must not find it.
  app.ctx()->recordWords = -5;
  EXPECT_EQ(AppRecordWordsInUse(app.ctx()), 0);
  int32_t h = 0;
  EXPECT_EQ(FindInstanceHeaderRecord(app.ctx(), id, &h), kNonexistentInstance);
}

TEST(AppRecordText, PartsTakeTheirWordsAndStayInTheirRecord) {
  // n = 0, 3 and 4 bytes take 2, 2 and 3 words with the length word.
  const struct {
    std::string text;
    // A part is its length word, then the bytes and a closing NUL rounded up to whole words, or 1
    // + (n + 4) / 4. Eight bytes need nine with the NUL, so three words, and four in all.
    int32_t words;
  } sizes[] = {{"", 2}, {"abc", 2}, {"abcd", 3}, {"abcdefg", 3}, {"abcdefgh", 4}};
  for (const auto& c : sizes) {
    RecordStream s;
    s.Text(kRecordTitle, c.text);
    const RecordWords& w = s.words();
    // The record's own size word also counts the kind and size words, which is why the part starts
    // at word 2 and its end equals the record's size.
    ASSERT_EQ(w[1], 2 + c.words) << c.text;
    TextPart part{};
    ASSERT_TRUE(ReadTextPart(w.data(), w[1], 2, &part)) << c.text;
    EXPECT_EQ(std::string(part.text, part.length), c.text);
    EXPECT_EQ(part.next, 2 + c.words);
    // One word short of the part, it does not read.
    EXPECT_FALSE(ReadTextPart(w.data(), w[1] - 1, 2, &part)) << c.text;
  }
  // Read as little-endian bytes, the last word is 'a', 'b', 'c' and the NUL. The change below
  // replaces only the NUL with a fourth letter, so the length still fits and the missing end alone
  // makes the read fail.
  RecordWords record = {kRecordTitle, 4, 3, 0x00636261};
  TextPart part{};
  EXPECT_TRUE(ReadTextPart(record.data(), 4, 2, &part));
  record[3] = 0x64636261;  // no NUL after the three bytes
  EXPECT_FALSE(ReadTextPart(record.data(), 4, 2, &part));
  // A negative length is refused, and so is INT32_MAX below, where rounding up to words in 32 bits
  // would overflow and could make the part look small enough to fit.
  record = {kRecordTitle, 4, -1, 0};
  EXPECT_FALSE(ReadTextPart(record.data(), 4, 2, &part));
  record = {kRecordTitle, 4, INT32_MAX, 0};
  EXPECT_FALSE(ReadTextPart(record.data(), 4, 2, &part));
  // Word 4 is the end of the record, so not even the length word can be read.
  EXPECT_FALSE(ReadTextPart(record.data(), 4, 4, &part));
}

TEST(AppRecordHandlers, PayloadsOfEveryLayoutReadTheirIds) {
  // The IDs come back exactly as stored. The reader does not check them against any variable, so a
  // number as large as 1 << 30 passes.
  const RecordWords outputs = {110, 32}, inputs = {111, 1 << 30};
  // The code's image: flags, a size of one unit, its kind, a reserved
  // word, then the unit.
  const RecordWords handler = test::HandlerWords(outputs, inputs, {1, 1, 3, 0, 5, 6});
  // Each kind has its own parts between the size word and the handler: none, one or two texts, two
  // plain words and a text, a single word, or a counted list. The watch record with {2, 110, 111}
  // has its handler at word 2 + 3 = 5, the one with an empty list at word 3.
  const struct {
    int32_t kind;
    std::vector<RecordWords> before;  // the parts in front of the handler
  } cases[] = {
      {kRecordInit, {}},
      {kRecordMake, {}},
      {kRecordMouseOut, {}},
      {kRecordIdle, {}},
      {kRecordDocOpen, {test::TextPartWords("*.txt"), test::TextPartWords("Texts")}},
      {kRecordDocSave, {test::TextPartWords(""), test::TextPartWords("")}},
      {kRecordImport, {{0, 0}, test::TextPartWords("text/plain")}},
      {kRecordExport, {test::TextPartWords("text/csv")}},
      {kRecordPublicHandler, {test::TextPartWords("public name")}},
      {kRecordMenu, {test::TextPartWords("Menu item")}},
      {kRecordKeyDown, {test::TextPartWords("k")}},
      {kRecordMouseDown, {{-1}}},
      {kRecordDragOut, {{7}}},
      {kRecordWatch, {{2, 110, 111}}},
      {kRecordWatch, {{0}}},
  };
  for (const auto& c : cases) {
    RecordWords record = {c.kind, 0};
    for (const RecordWords& part : c.before) record.insert(record.end(), part.begin(), part.end());
    // The handler's place is noted before it is appended, as the expected addresses below are
    // worked out from it. The size word is filled in last, when the length of the record is known.
    const int32_t at = static_cast<int32_t>(record.size());
    record.insert(record.end(), handler.begin(), handler.end());
    record[1] = static_cast<int32_t>(record.size());
    HandlerPayload h{};
    ASSERT_TRUE(ReadRecordHandler(record.data(), record[1], &h)) << c.kind;
    EXPECT_EQ(h.words, record.data() + at) << c.kind;
    EXPECT_EQ(RecordWords(h.outputIds(), h.outputIds() + h.outputs), outputs) << c.kind;
    EXPECT_EQ(RecordWords(h.inputIds(), h.inputIds() + h.inputs), inputs) << c.kind;
    // The code follows two count words, two output IDs and two input IDs, which makes 6 words. Its
    // image takes 6 more, so the cuts below leave it nothing at all, then five words, then three.
    EXPECT_EQ(GetHandlerCode(h.words), record.data() + at + 6) << c.kind;
    // Cut by a word, the IDs no longer fit; cut inside the code's image,
    // the code no longer does.
    EXPECT_FALSE(ReadRecordHandler(record.data(), at + 5, &h)) << c.kind;
    EXPECT_FALSE(ReadRecordHandler(record.data(), record[1] - 1, &h)) << c.kind;
    EXPECT_FALSE(ReadRecordHandler(record.data(), at + 9, &h)) << c.kind;
  }
  // Kinds without handler, and counts that do not fit.
  const RecordWords title = {kRecordTitle, 4, 1, 0x41};
  HandlerPayload h{};
  EXPECT_FALSE(ReadRecordHandler(title.data(), 4, &h));
  // In order: a negative output count, a negative input count, two counts whose sum overflows 32
  // bits, a code image with a negative size, one that claims a unit the record does not hold, a
  // watch list of nine IDs with only two words behind its count, and a negative watch count.
  for (const RecordWords& bad : std::vector<RecordWords>{{kRecordInit, 4, -1, 0},
                                                         {kRecordInit, 4, 0, -1},
                                                         {kRecordInit, 4, INT32_MAX, INT32_MAX},
                                                         {kRecordInit, 8, 0, 0, 0, -1, 3, 0},
                                                         {kRecordInit, 8, 0, 0, 0, 1, 3, 0},
                                                         {kRecordWatch, 5, 9, 0, 0},
                                                         {kRecordWatch, 5, -1, 0, 0}})
    EXPECT_FALSE(ReadRecordHandler(bad.data(), bad[1], &h)) << bad[0] << " " << bad[2];
}

TEST(AppRecordQueries, HeaderNameLibraryAndKindOfInstance) {
  AppFramework app;
  // The four differ in what follows the header: a title, an init handler, a script text, and
  // nothing. The table at the end of the test depends on that.
  const int32_t named = app.AddInstance(), unnamed = app.AddInstance(), script = app.AddInstance(),
                bare = app.AddInstance();
  RecordStream s;
  s.Header(named, "calculator", 7);
  s.Text(kRecordTitle, "Calculator");
  s.Header(unnamed);
  s.Handler(kRecordInit, {}, {});
  s.Header(script, "a name of more than thirty-one bytes");
  s.Text(kRecordScript, "disp(1)");
  s.Header(bare, "bare");
  app.Place(s);
  FrameworkContext* ctx = app.ctx();

  const char* text = nullptr;
  int32_t length = -1;
  EXPECT_EQ(GetInstanceName(ctx, named, &text, &length), 0);
  EXPECT_EQ(std::string(text, length), "calculator");
  EXPECT_EQ(GetInstanceName(ctx, unnamed, &text, &length), 0);
  EXPECT_EQ(length, 0);
  // A missing instance is no error for this query. It answers 0 with an empty name, unlike the
  // header lookup, which reports a nonexistent instance.
  EXPECT_EQ(GetInstanceName(ctx, 99, &text, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(GetInstanceName(ctx, script, &text, &length), 0);
  // The field has 32 bytes with the NUL, so 31 bytes of the name are left, and the last of them is
  // the space after "one".
  EXPECT_EQ(std::string(text, length), "a name of more than thirty-one ");

  // With -1 no length is given and the text is taken as a C string. It is cut to 31 bytes like a
  // name in a header.
  SetInstanceName(ctx, named, "a much longer name than fits in the field", -1);
  GetInstanceName(ctx, named, &text, &length);
  EXPECT_EQ(std::string(text, length), "a much longer name than fits in");
  EXPECT_EQ(text[31], '\0');
  SetInstanceName(ctx, named, "calc", 4);
  GetInstanceName(ctx, named, &text, &length);
  // All 32 bytes are compared, not only the name, so nothing of the longer name before it may
  // remain behind the new one.
  EXPECT_EQ(std::string(text, 32), std::string("calc") + std::string(28, '\0'));
  // Source and target overlap: the two bytes "al" are moved to the front of the field they are
  // read from. Clearing the field before the copy would lose them.
  SetInstanceName(ctx, named, text + 1, 2);  // from within the name itself
  GetInstanceName(ctx, named, &text, &length);
  EXPECT_EQ(std::string(text, length), "al");
  SetInstanceName(ctx, 99, "x", 1);  // no header: nothing

  EXPECT_EQ(GetInstanceLibraryIndex(ctx, named), 7);
  EXPECT_EQ(GetInstanceLibraryIndex(ctx, unnamed), 0);
  EXPECT_EQ(GetInstanceLibraryIndex(ctx, -1), 0);
  EXPECT_EQ(GetInstanceLibraryIndex(ctx, 99), 0);

  // A script record makes a script instance, while a title or a handler makes an application. A
  // header alone makes neither, and a missing instance answers false to both instead of failing.
  const struct {
    int32_t instance;
    bool script, application;
  } kinds[] = {{named, false, true}, {unnamed, false, true}, {script, true, false}, {bare, false, false}, {99, false, false}};
  for (const auto& c : kinds) {
    EXPECT_EQ(IsScriptInstance(ctx, c.instance), c.script) << c.instance;
    EXPECT_EQ(HasApplicationRecords(ctx, c.instance), c.application) << c.instance;
  }
}

TEST(AppRecordQueries, SourceAndExtensionTexts) {
  AppFramework app;
  const int32_t withSource = app.AddInstance(), script = app.AddInstance(), neither = app.AddInstance();
  RecordStream s;
  s.Header(withSource);
  s.Text(kRecordExtension, "first");
  // The source record stands between the two extension records on purpose: extensions are numbered
  // from 0 among themselves, so "second" has index 1.
  s.Source("function y = f(x)\ny = x;\n", 12);
  s.Text(kRecordExtension, "second");
  s.Header(script);
  s.Text(kRecordScript, "plot(1:3)");
  s.Header(neither);
  s.Handler(kRecordInit, {}, {});
  app.Place(s);
  FrameworkContext* ctx = app.ctx();

  const char* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(GetInstanceSourceText(ctx, withSource, &text, &length), 0);
  EXPECT_EQ(std::string(text, length), "function y = f(x)\ny = x;\n");
  // Without a source record the script text serves as the source.
  ASSERT_EQ(GetInstanceSourceText(ctx, script, &text, &length), 0);
  EXPECT_EQ(std::string(text, length), "plot(1:3)");
  // The two failures are kept apart: the instance is there but has no text to show, or there is no
  // such instance at all.
  EXPECT_EQ(GetInstanceSourceText(ctx, neither, &text, &length), kSourceNotAvailable);
  EXPECT_EQ(GetInstanceSourceText(ctx, 99, &text, &length), kNonexistentInstance);

  const struct {
    int32_t index;
    int status;
    std::string name;
  } extensions[] = {{0, 0, "first"}, {1, 0, "second"}, {2, kUndefinedElement, ""}, {-1, kUndefinedElement, ""}};
  for (const auto& c : extensions) {
    // The pointer is cleared so that a name left from the case before cannot satisfy the
    // comparison.
    text = nullptr;
    ASSERT_EQ(GetInstanceExtensionName(ctx, withSource, c.index, &text, &length), c.status) << c.index;
    if (c.status == 0) {
      EXPECT_EQ(std::string(text, length), c.name);
    }
  }
  EXPECT_EQ(GetInstanceExtensionName(ctx, neither, 0, &text, &length), kUndefinedElement);
}

TEST(AppRecordQueries, DocumentHandlersOfAnInstanceNotAtWordZero) {
  AppFramework app;
  const int32_t before = app.AddInstance(), id = app.AddInstance();
  RecordStream s;
  s.Header(before);
  // This handler comes first in the area. A search that took relative positions as absolute ones,
  // or began at word 0, would return it.
  s.Document(kRecordDocOpen, "*.wrong", "Wrong");
  const int32_t header = s.Header(id);
  const int32_t open1 = s.Document(kRecordDocOpen, "*.txt", "Text files");
  const int32_t save1 = s.Document(kRecordDocSave, "*.csv", "");
  const int32_t open2 = s.Document(kRecordDocOpen, "*.dat", "Data");
  app.Place(s);
  // At word 0 relative and absolute positions would be the same, and the test would prove nothing.
  ASSERT_GT(header, 0);

  // Continuing from open1 gives open2 and passes over the save handler between them, as each
  // search sees only its own kind. The position 100000 lies far behind the records and must end
  // the search like any other end.
  const struct {
    bool save;
    int32_t from;  // relative
    int status;
    int32_t found;  // absolute
    std::string first, second;
  } cases[] = {
      {false, -1, 0, open1, "*.txt", "Text files"},
      {false, open1 - header, 0, open2, "*.dat", "Data"},
      {false, open2 - header, kUndefinedElement, 0, "", ""},
      {true, -1, 0, save1, "*.csv", ""},
      {true, save1 - header, kUndefinedElement, 0, "", ""},
      {true, 100000, kUndefinedElement, 0, "", ""},
  };
  for (const auto& c : cases) {
    int32_t p = c.from;
    const char* first = nullptr;
    const char* second = nullptr;
    // Mind the order of the last two arguments: the record's second text is handed out before its
    // first.
    ASSERT_EQ(NextDocumentHandler(app.ctx(), id, c.save, &p, &second, &first), c.status) << c.from;
    if (c.status) continue;
    EXPECT_EQ(p, c.found - header);
    EXPECT_STREQ(first, c.first.c_str());
    EXPECT_STREQ(second, c.second.c_str());
  }
  int32_t p = -1;
  const char* first = nullptr;
  const char* second = nullptr;
  EXPECT_EQ(NextDocumentHandler(app.ctx(), 99, false, &p, &second, &first), kNonexistentInstance);
}

TEST(AppRecordRemoval, TheSecondOfThreeInstancesLeavesTheOthersWhole) {
  AppFramework app;
  const int32_t a = app.AddInstance(), b = app.AddInstance(), c = app.AddInstance();
  // Each stream is built on its own, so its positions count from its own start and not from where
  // it ends up in the area.
  RecordStream first, second, third;
  first.Header(a, "first");
  first.Handler(kRecordDraw, {}, {});
  first.Text(kRecordTitle, "A");
  second.Header(b, "second");
  second.Handler(kRecordDraw, {}, {});
  second.Handler(kRecordInit, {}, {});
  third.Header(c, "third");
  third.Text(kRecordTitle, "C");
  const int32_t thirdDraw = third.Handler(kRecordDraw, {}, {});
  app.Place(first);
  app.Place(second);
  app.Place(third);
  FrameworkContext* ctx = app.ctx();

  RemoveInstanceRecords(ctx, b);
  const RecordWords& w1 = first.words();
  const RecordWords& w3 = third.words();
  // The gap is closed: the words of the third instance move down to directly behind those of the
  // first, and both must be the same word for word as when they were placed.
  ASSERT_EQ(ctx->recordWords, static_cast<int32_t>(w1.size() + w3.size()));
  const int32_t* words = AppRecordWords(ctx);
  EXPECT_EQ(RecordWords(words, words + w1.size()), w1);
  EXPECT_EQ(RecordWords(words + w1.size(), words + w1.size() + w3.size()), w3);
  int32_t h = -1;
  EXPECT_EQ(FindInstanceHeaderRecord(ctx, b, &h), kNonexistentInstance);
  ASSERT_EQ(FindInstanceHeaderRecord(ctx, c, &h), 0);
  EXPECT_EQ(h, static_cast<int32_t>(w1.size()));
  // The handler's position in its own stream, added to the new place of the header, gives where it
  // must be after the move.
  EXPECT_EQ(Found(ctx, c, kRecordDraw), Positions{h + thirdDraw});
  EXPECT_EQ(Found(ctx, a, kRecordDraw).size(), 1u);

  // The last instance and an unknown one.
  RemoveInstanceRecords(ctx, c);
  EXPECT_EQ(ctx->recordWords, static_cast<int32_t>(w1.size()));
  RemoveInstanceRecords(ctx, 99);
  EXPECT_EQ(ctx->recordWords, static_cast<int32_t>(w1.size()));
}

}  // namespace
}  // namespace oxe
