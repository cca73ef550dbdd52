// Engine images: the language state written through the host's writer and
// read back into fresh contexts of other sizes, and the refusals of images
// that are truncated, corrupted or made for other extension tables.
#include "engine/images/engine_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/code/opcodes.h"
#include "engine/status.h"
#include "engine/values/value_check.h"
#include "support/oxe_runner.h"
#include "support/test_host.h"

// Allocations from the process heap, counted while asked: the image reader
// must take none (its work areas lie in the block).
namespace oxe::test_heap {
int allocations = 0;
bool counting = false;
}  // namespace oxe::test_heap

void* operator new(std::size_t size) {
  if (oxe::test_heap::counting) ++oxe::test_heap::allocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replacement pair takes its memory from malloc, so free is its match;
// the compiler cannot see that inside the replaced operators themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace oxe {
namespace {

using Image = std::vector<std::string>;  // one string per writer call

struct WriteLog {
  Image calls;
  int failAt = -1;  // the call that fails, -1 none
  int64_t position = 77;
  bool seekFails = false;
};

bool WriteCall(const void* data, int length, void* user) {
  auto* log = static_cast<WriteLog*>(user);
  if (static_cast<int>(log->calls.size()) == log->failAt) return false;
  log->calls.emplace_back(static_cast<const char*>(data), length);
  return true;
}

bool SeekCall(int operation, int64_t* position, void* user) {
  auto* log = static_cast<WriteLog*>(user);
  if (operation != 0 || log->seekFails) return false;
  *position = log->position;
  return true;
}

struct ReadLog {
  const Image* calls;
  size_t next = 0;
  bool lengthsMatched = true;
};

bool ReadCall(void* buffer, int length, void* user) {
  auto* log = static_cast<ReadLog*>(user);
  if (log->next >= log->calls->size()) return false;
  const std::string& call = (*log->calls)[log->next++];
  if (static_cast<int>(call.size()) != length) {
    log->lengthsMatched = false;
    return false;
  }
  std::memcpy(buffer, call.data(), call.size());
  return true;
}

int32_t HeaderField(const Image& image, int field) {
  int32_t value;
  std::memcpy(&value, image[0].data() + 4 * field, 4);
  return value;
}
void SetHeaderField(Image& image, int field, int32_t value) {
  std::memcpy(image[0].data() + 4 * field, &value, 4);
}

Image Save(InterpContext* ctx) {
  WriteLog log;
  EXPECT_EQ(SaveEngineImage(ctx, &WriteCall, &SeekCall, &log), kOk);
  return log.calls;
}

int Load(test::TestEngine& engine, const Image& image, bool grow) {
  auto op = [&image](InterpContext* ctx) {
    ReadLog log{&image};
    const int status = LoadEngineImage(ctx, &ReadCall, &log);
    return status;
  };
  return grow ? engine.Run(op) : op(engine.ctx());
}

// What a fresh engine prints for `text`.
std::string FreshOutput(const std::string& text) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  engine.addFunctionSource("twice", "function y = twice(x)\n  y = 2 * x;\n");
  return session.Run(text).out;
}

// A receiving engine with the same extension tables as the saving one (the
// source hooks are registered with the first source), but without the
// function's source.
void SameTables(test::TestEngine& engine) { engine.addFunctionSource("unused", "x = 1;\n"); }

// A state with variables of several kinds, a compiled function and a
// display format that is not the default.
void BuildState(test::TestEngine& engine, test::OxeSession& session) {
  engine.addFunctionSource("twice", "function y = twice(x)\n  y = 2 * x;\n");
  ASSERT_EQ(session.Run("a = [1 2; 3 4]; s = 'text'; c = {1, 'two'}; t.f = 5;").status, kOk);
  ASSERT_EQ(session.Run("b = twice(21); format long; big = ones(1, 500);").status, kOk);
}

constexpr char kProbe[] = "a, s, c, t, b, twice(pi), numel(big)";

// Snapshot of everything the loader may change.
std::string AreasOf(InterpContext* ctx) {
  std::string bytes(BlockBase(ctx) + kContextHeaderSize,
                    static_cast<size_t>(UsedBlockExtent(ctx) - kContextHeaderSize));
  const int32_t fields[] = {ctx->typeTop,       ctx->dataUsed,      ctx->functionCount,
                            ctx->codeEnd,       ctx->identifierFill, ctx->currentFrame,
                            ctx->displayDigits, ctx->functionCapacity};
  bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
  return bytes;
}

TEST(EngineImage, RoundTripIntoContextsOfOtherSizes) {
  test::TestEngine source;
  test::OxeSession sourceSession(source);
  BuildState(source, sourceSession);
  const Image image = Save(source.ctx());
  const test::OxeOutcome expected = sourceSession.Run(kProbe);
  ASSERT_EQ(expected.status, kOk) << expected.err;

  // Smallest block (grown on the loader's requests), the same size, larger.
  for (int64_t size : {int64_t{0}, source.blockSize(), int64_t{3} << 20}) {
    test::TestEngine target(size);
    SameTables(target);
    test::OxeSession session(target);
    ASSERT_EQ(Load(target, image, true), kOk) << size;
    // The function's source is not known here: the compiled code runs.
    const test::OxeOutcome run = session.Run(kProbe);
    EXPECT_EQ(run.status, kOk) << size << run.err;
    EXPECT_EQ(run.out, expected.out) << size;
    // The display format came with the image; the trailing free heap block
    // follows the receiving context's size.
    InterpContext* ctx = target.ctx();
    char letter;
    int digits;
    GetDisplayFormat(ctx, &letter, &digits, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(digits, 15);
    EXPECT_EQ(letter, 'f');
    EXPECT_GE(ctx->heapCells, HeaderField(image, kImageHeapCells));
    EXPECT_TRUE(CheckValueStacks(ctx).empty()) << CheckValueStacks(ctx);
  }
}

TEST(EngineImage, ImageOfALoadedContextIsTheSame) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  const Image image = Save(source.ctx());
  test::TestEngine target(int64_t{2} << 20);
  SameTables(target);
  test::OxeSession targetSession(target);
  ASSERT_EQ(Load(target, image, true), kOk);
  const Image again = Save(target.ctx());
  ASSERT_EQ(again.size(), image.size());
  // The function table differs only in capacity-relative form, which the
  // image removes: every item is byte-identical.
  for (size_t i = 0; i < image.size(); ++i) EXPECT_EQ(again[i], image[i]) << "item " << i;
}

TEST(EngineImage, WriterCallsHaveTheItemLengths) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  BuildState(engine, session);
  InterpContext* ctx = engine.ctx();
  const Image image = Save(ctx);
  ASSERT_EQ(image.size(), 8u);
  EXPECT_EQ(image[0].size(), size_t{kImageHeaderBytes});
  EXPECT_EQ(image[1].size(), 4u * ctx->typeTop);
  EXPECT_EQ(image[2].size(), 8u * ctx->dataUsed);
  EXPECT_EQ(image[3].size(), 8u * HeaderField(image, kImageHeapCells));
  EXPECT_LT(HeaderField(image, kImageHeapCells), ctx->heapCells);  // trailing free block left out
  EXPECT_EQ(image[4].size(), 16u * ctx->functionCount);
  EXPECT_EQ(image[5].size(), 2u * (ctx->codeEnd - 8 * ctx->functionCapacity));
  EXPECT_EQ(image[6].size(), size_t(-ctx->identifierFill));
  EXPECT_EQ(image[7], std::string("\x4d\0\0\0", 4));  // the seek position, 77
  EXPECT_EQ(HeaderField(image, kImageTablesFingerprint),
            static_cast<int32_t>(ExtensionTablesFingerprint(ctx)));

  WriteLog noSeek;
  ASSERT_EQ(SaveEngineImage(ctx, &WriteCall, nullptr, &noSeek), kOk);
  EXPECT_EQ(noSeek.calls.back(), std::string("\xff\xff\xff\xff", 4));
}

TEST(EngineImage, FailingCallbacksGiveIoErrorAndKeepTheState) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  BuildState(engine, session);
  const std::string before = AreasOf(engine.ctx());
  for (int failAt = 0; failAt < 8; ++failAt) {
    WriteLog log;
    log.failAt = failAt;
    EXPECT_EQ(SaveEngineImage(engine.ctx(), &WriteCall, &SeekCall, &log), kReadWriteError);
    EXPECT_EQ(log.calls.size(), size_t(failAt));
  }
  WriteLog seekLog;
  seekLog.seekFails = true;
  EXPECT_EQ(SaveEngineImage(engine.ctx(), &WriteCall, &SeekCall, &seekLog), kReadWriteError);
  EXPECT_TRUE(seekLog.calls.empty());
  // The function table's offsets are back in place: the code still runs.
  EXPECT_EQ(AreasOf(engine.ctx()), before);
  EXPECT_EQ(session.Run("twice(4)").out, FreshOutput("format long; twice(4)"));
}

TEST(EngineImage, SmallReceiversAskForRoomAndStayUnchanged) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  const Image image = Save(source.ctx());
  struct Case {
    int field;
    int32_t (*value)(InterpContext* receiver, const Image& image);
    int status;
  };
  // Bytecode units that, with the image's function table and identifiers,
  // pass the receiver's code area by `over` units.
  static constexpr auto bytecodeOver = [](InterpContext* x, const Image& image, int over) {
    const int32_t functions = std::max(x->functionCapacity, HeaderField(image, kImageFunctionCount));
    return x->codeSize - 8 * functions - (HeaderField(image, kImageIdentifierBytes) + 1) / 2 + over;
  };
  const Case cases[] = {
      // A type stack deeper than the receiver's, and so on for each area.
      {kImageTypeTop, [](InterpContext* x, const Image&) { return x->typeCapacity + 1; },
       kStackOverflow},
      {kImageDataUsed, [](InterpContext* x, const Image&) { return x->dataCapacity + 1; },
       kDataOverflow},
      {kImageHeapCells, [](InterpContext* x, const Image&) { return x->heapCells + 1; },
       kVarOverflow},
      {kImageBytecodeUnits, [](InterpContext* x, const Image& i) { return bytecodeOver(x, i, 1); },
       kCodeOverflow},
      {kImageFunctionCount, [](InterpContext* x, const Image&) { return x->codeSize / 8 + 1; },
       kCodeOverflow},
  };
  for (const Case& c : cases) {
    test::TestEngine target(int64_t{2} << 20);
    SameTables(target);
    test::OxeSession targetSession(target);
    Image big = image;
    SetHeaderField(big, c.field, c.value(target.ctx(), image));
    const std::string before = AreasOf(target.ctx());
    EXPECT_EQ(Load(target, big, false), c.status) << c.field;
    EXPECT_EQ(AreasOf(target.ctx()), before) << c.field;
  }
}


// A context that holds only its base frame: what a reset leaves.
bool IsReset(InterpContext* ctx) {
  return ctx->functionCount == 1 && ctx->dataUsed == 0 && ctx->codeEnd == 8 * ctx->functionCapacity;
}

TEST(EngineImage, MalformedHeadersAreRefusedBeforeAnythingChanges) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  const Image image = Save(source.ctx());
  struct Case {
    int field;
    int32_t value;
  };
  const Case cases[] = {
      {kImageTypeTop, -1},          {kImageDataUsed, -8},
      {kImageHeapCells, -1},        {kImageFunctionCount, 0},
      {kImageFunctionCount, -3},    {kImageBytecodeUnits, -2},
      {kImageIdentifierBytes, -1},  {kImageIdentifierBytes, 40000},
      {kImageCurrentFrame, -2},     {kImageCurrentFrame, 1 << 30},
      {kImageSegmentKind, -1},      {kImageSegmentKind, 1000},
      {kImageSegmentFlag, 2},       {kImageExecOffset, -1},
      {kImageTaskList, -1},         {kImageTaskList, 1 << 30},
      {kImageNextTaskId, -1},       {kImageSemaphoreTable, 1 << 30},
      {kImageSemaphoreTable, -2},
      {kImageSemaphoreCapacity, -1}, {kImageLastSemaphoreId, -1},
      {kImageDisplayDigits, -1},    {kImageDisplayDigits, 1000},
      {kImageDisplayLetter, 'q'},   {kImageDisplayLetter, 0},
      {kImageDisplayLetter, 'f' + 256},
      {kImageImaginaryLetter, 'k'}, {kImageDisplayLoose, 2},
      {kImageDisplayWidth, 0},      {kImageDisplayWidth, -5},
      {kImageDisplayFlag, -1},      {kImageTablesFingerprint, 12345},
  };
  for (const Case& c : cases) {
    test::TestEngine target(int64_t{2} << 20);
    SameTables(target);
    test::OxeSession targetSession(target);
    Image bad = image;
    SetHeaderField(bad, c.field, c.value);
    const std::string before = AreasOf(target.ctx());
    EXPECT_EQ(Load(target, bad, false), kInit) << c.field << " = " << c.value;
    EXPECT_EQ(AreasOf(target.ctx()), before) << c.field;
  }
}

TEST(EngineImage, FingerprintOfOtherTablesIsRefusedAndZeroAccepted) {
  static const ExtFunctionRecord kExtra[] = {{nullptr, 0, 0, "+imagetestlib", 0, 0, 0, 0}, {}};
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  Image image = Save(source.ctx());

  test::TestEngine other(int64_t{2} << 20);
  SameTables(other);
  test::OxeSession otherSession(other);
  ASSERT_EQ(AddExtensionTable(other.ctx(), kExtra, false), kOk);
  EXPECT_NE(ExtensionTablesFingerprint(other.ctx()), ExtensionTablesFingerprint(source.ctx()));
  const std::string before = AreasOf(other.ctx());
  EXPECT_EQ(Load(other, image, false), kInit);
  EXPECT_EQ(AreasOf(other.ctx()), before);

  SetHeaderField(image, kImageTablesFingerprint, 0);
  test::TestEngine same(int64_t{2} << 20);
  SameTables(same);
  test::OxeSession sameSession(same);
  EXPECT_EQ(Load(same, image, false), kOk);
  EXPECT_EQ(sameSession.Run("format long; twice(3)").out, FreshOutput("format long; twice(3)"));
}

TEST(EngineImage, ShortReadsRefuseAndLeaveTheContextReset) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  const Image image = Save(source.ctx());
  // Cut after each call, and cut each call short by a byte.
  for (size_t kept = 0; kept < image.size(); ++kept) {
    for (bool shortened : {false, true}) {
      if (shortened && image[kept].empty()) continue;
      Image cut(image.begin(), image.begin() + kept);
      if (shortened) cut.push_back(image[kept].substr(0, image[kept].size() - 1));
      test::TestEngine target(int64_t{2} << 20);
      SameTables(target);
      test::OxeSession targetSession(target);
      ASSERT_EQ(targetSession.Run("keep = 1;").status, kOk);
      const std::string before = AreasOf(target.ctx());
      const int status = Load(target, cut, false);
      if (kept == 0) {
        EXPECT_EQ(status, kEndOfFile);
        EXPECT_EQ(AreasOf(target.ctx()), before);
        continue;
      }
      EXPECT_EQ(status, kInit) << kept << shortened;
      EXPECT_TRUE(IsReset(target.ctx())) << kept << shortened;
      // A reset context takes command lines again.
      EXPECT_EQ(targetSession.Run("x = 1 + 1").out, FreshOutput("x = 1 + 1")) << kept << shortened;
    }
  }
}

TEST(EngineImage, CorruptedItemsAreRefused) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  const Image image = Save(source.ctx());
  const int32_t identifierBytes = HeaderField(image, kImageIdentifierBytes);
  struct Case {
    const char* what;
    int item;
    size_t offset;
    int32_t value;
  };
  const Case cases[] = {
      {"heap block larger than the heap", 3, 0, 0x3FFFFFFF},
      {"marked heap block", 3, 0, static_cast<int32_t>(0x80000001u)},
      {"function code offset past the bytecode", 4, 16 + 8, 1 << 28},
      {"function name that is no identifier", 4, 16, -40000},
      {"identifier length running off the table", 6, 0, 0x7F7F7F7F},
      {"base frame without its mark", 1, 0, 12345},
      {"base frame slot count past the type stack", 1, 4 * 15, 1 << 20},
  };
  for (const Case& c : cases) {
    Image bad = image;
    ASSERT_LE(c.offset + 4, bad[c.item].size()) << c.what;
    std::memcpy(bad[c.item].data() + c.offset, &c.value, 4);
    test::TestEngine target(int64_t{2} << 20);
    SameTables(target);
    test::OxeSession targetSession(target);
    EXPECT_EQ(Load(target, bad, false), kInit) << c.what;
    EXPECT_TRUE(IsReset(target.ctx())) << c.what;
    EXPECT_EQ(targetSession.Run("x = 3").out, FreshOutput("x = 3")) << c.what;
  }
  EXPECT_GT(identifierBytes, 0);
}

// --- Code and table entries of an image -------------------------------------------------------

// A state with two compiled functions: a loop (a range step, jumps), a call
// by name, variables and line markers, all of which the loader examines.
void BuildCodeState(test::TestEngine& engine, test::OxeSession& session) {
  engine.addFunctionSource("count",
                           "function y = count(n)\n  y = 0;\n  for k = 1:n\n    y = y + twice(k);\n  end\n");
  engine.addFunctionSource("twice", "function y = twice(x)\n  y = 2 * x;\n");
  ASSERT_EQ(session.Run("c = count(3);").status, kOk);
}

// A compiled function of a saved image: its entry and where its header and
// instructions lie in the bytecode item, in 16-bit words.
struct ImageFunction {
  int entry = -1;
  int header = 0;
  std::vector<int> instructions;  // the words where its instructions start, up to its return
};

int16_t Word(const Image& image, int at) {
  int16_t w;
  std::memcpy(&w, image[5].data() + 2 * at, 2);
  return w;
}
void SetWord(Image& image, int at, int16_t value) { std::memcpy(image[5].data() + 2 * at, &value, 2); }
int32_t EntryWord(const Image& image, int entry, int word) {
  int32_t w;
  std::memcpy(&w, image[4].data() + 16 * entry + 4 * word, 4);
  return w;
}
void SetEntryWord(Image& image, int entry, int word, int32_t value) {
  std::memcpy(image[4].data() + 16 * entry + 4 * word, &value, 4);
}

// The function named `name`: its entry's name is an identifier, read from
// the identifier item (ids count back from its end).
ImageFunction FindImageFunction(const Image& image, const std::string& name) {
  ImageFunction f;
  const std::string& ids = image[6];
  for (int i = 0; i < static_cast<int>(image[4].size() / 16) && f.entry < 0; ++i) {
    const int32_t key = EntryWord(image, i, 0), code = EntryWord(image, i, 2);
    if (key >= 0 || code <= 0 || -key > static_cast<int>(ids.size())) continue;
    const size_t at = ids.size() + key;
    if (ids.substr(at + 1, static_cast<unsigned char>(ids[at])) == name) f.entry = i;
  }
  if (f.entry < 0) return f;
  f.header = EntryWord(image, f.entry, 2) - 1;  // stored relative to the bytecode, plus one
  const int inputs = Word(image, f.header + 2), variables = Word(image, f.header + 1);
  int at = f.header + 5 + inputs + ((Word(image, f.header) & 16) ? 0 : 16 * variables);
  for (;;) {
    f.instructions.push_back(at);
    int16_t words[5] = {};
    std::memcpy(words, image[5].data() + 2 * at, std::min<size_t>(10, image[5].size() - 2 * at));
    const int opcode = static_cast<uint16_t>(words[0]);
    if (opcode == OP_RETURN || opcode == OP_END) break;
    at += GetInstructionLength(words);
  }
  return f;
}

// The first instruction of `f` with this opcode, -1 when it has none.
int FirstWith(const Image& image, const ImageFunction& f, int opcode) {
  for (int at : f.instructions)
    if (static_cast<uint16_t>(Word(image, at)) == opcode) return at;
  return -1;
}

TEST(EngineImage, MalformedCodeAndTableEntriesAreRefused) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildCodeState(source, session);
  const Image image = Save(source.ctx());
  const ImageFunction count = FindImageFunction(image, "count");
  const ImageFunction twice = FindImageFunction(image, "twice");
  ASSERT_GE(count.entry, 0);
  ASSERT_GE(twice.entry, 0);
  const int jump = FirstWith(image, count, OP_JUMP);
  const int call = FirstWith(image, count, OP_CALL_BY_NAME);
  const int store = FirstWith(image, count, OP_STORE);
  const int line = FirstWith(image, count, OP_LINE);
  const int forRange = FirstWith(image, count, OP_FOR_RANGE);
  ASSERT_TRUE(jump >= 0 && call >= 0 && store >= 0 && line >= 0 && forRange >= 0);
  // twice is compiled last: its return lies in the last four words of the code.
  const int twiceReturn = twice.instructions.back();
  ASSERT_GE(twiceReturn + 5, static_cast<int>(image[5].size() / 2));

  struct Case {
    const char* what;
    std::function<void(Image&)> corrupt;
  };
  const Case cases[] = {
      {"a jump past the end of the code", [&](Image& i) { SetWord(i, jump + 1, 20000); }},
      {"a jump into the next block",
       [&](Image& i) { SetWord(i, jump + 1, static_cast<int16_t>(count.instructions.back() + 1 - (jump + 2))); }},
      {"a jump back before its body", [&](Image& i) { SetWord(i, jump + 1, -20000); }},
      {"a loop step that leaves the code", [&](Image& i) { SetWord(i, forRange + 1, 30000); }},
      {"an instruction cut by the end of the code",
       [&](Image& i) { SetWord(i, twiceReturn, OP_PUSH_DOUBLE); }},
      {"an identifier outside the table", [&](Image& i) { SetWord(i, call + 1, -30000); }},
      {"a number of arguments below zero", [&](Image& i) { SetWord(i, call + 2, -3); }},
      {"a variable outside the function", [&](Image& i) { SetWord(i, store + 1, 500); }},
      {"a line marker naming no function", [&](Image& i) { SetWord(i, line + 1, 9000); }},
      {"an extension opcode naming no record", [&](Image& i) { SetWord(i, line, -100); }},
      {"an input slot outside the variables", [&](Image& i) { SetWord(i, count.header + 5, 77); }},
      // The fuzzer's find: an owner outside the table loaded, and the next
      // command line read far outside the block for the function's source.
      {"an owner outside the table", [&](Image& i) { SetEntryWord(i, count.entry, 1, 0x00FFFFFF); }},
      {"an owner that is no library",
       [&](Image& i) { SetEntryWord(i, count.entry, 1, twice.entry); }},
      {"a qualifier that is no identifier",
       [&](Image& i) { SetEntryWord(i, count.entry, 3, -40000); }},
  };
  for (const Case& c : cases) {
    Image bad = image;
    c.corrupt(bad);
    test::TestEngine target(int64_t{2} << 20);
    SameTables(target);
    test::OxeSession targetSession(target);
    EXPECT_EQ(Load(target, bad, false), kInit) << c.what;
    EXPECT_TRUE(IsReset(target.ctx())) << c.what;
    EXPECT_EQ(targetSession.Run("x = 3").out, FreshOutput("x = 3")) << c.what;
    EXPECT_EQ(targetSession.Run("count(4)").status, kUndefinedFunction) << c.what;
  }
  // Unchanged, the image loads and its code runs without its sources.
  test::TestEngine target(int64_t{2} << 20);
  SameTables(target);
  test::OxeSession targetSession(target);
  ASSERT_EQ(Load(target, image, false), kOk);
  EXPECT_EQ(targetSession.Run("disp(count(4))").out, "        20\n");
}

TEST(EngineImage, LoadingTakesNothingFromTheProcessHeap) {
  test::TestEngine source;
  test::OxeSession session(source);
  BuildState(source, session);
  const Image image = Save(source.ctx());
  test::TestEngine target(int64_t{2} << 20);
  SameTables(target);
  test::OxeSession targetSession(target);
  ReadLog log{&image};
  test_heap::allocations = 0;
  test_heap::counting = true;
  const int status = LoadEngineImage(target.ctx(), &ReadCall, &log);
  test_heap::counting = false;
  EXPECT_EQ(status, kOk);
  EXPECT_EQ(test_heap::allocations, 0);
}

TEST(EngineImage, ClearUnusedSpaceKeepsTheState) {
  test::TestEngine engine;
  test::OxeSession session(engine);
  BuildState(engine, session);
  ASSERT_EQ(session.Run("clear big; z = 7;").status, kOk);
  InterpContext* ctx = engine.ctx();
  const Image before = Save(ctx);
  ClearUnusedSpace(ctx);
  EXPECT_EQ(Save(ctx), before);
  for (int w = ctx->typeTop; w < ctx->typeCapacity; ++w) ASSERT_EQ(TypeStack(ctx)[w], 0) << w;
  for (int u = ctx->dataUsed; u < ctx->dataCapacity; ++u) ASSERT_EQ(DataStack(ctx)[u], 0u) << u;
  EXPECT_EQ(session.Run("z + twice(1)").out, FreshOutput("format long; 7 + twice(1)"));
}

}  // namespace
}  // namespace oxe
