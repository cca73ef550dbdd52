// The engine host: obtaining the block (halving a refused request, too
// small a block refused with every forwarding operation's fixed answer),
// growth (half as much again, at most MemMax, no request at MemMax), the
// block memories (contents kept, added room zero), the
// order of the registered tables that compiled code depends on, each host
// with its own tables, the "=lapack" records, the standard-descriptor hooks,
// the clock and the figure-window requests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builtins/lapack/lapack_builtins.h"
#include "engine/extensions/extensions.h"
#include "engine/extensions/operator_records.h"
#include "engine/status.h"
#include "framework/framework_context.h"
#include "framework/status.h"
#include "shell/host/engine_host.h"
#include "shell/host/host_startup.h"
#include "support/byte_sizes.h"

namespace oxe {
namespace {

using test::kMiB;

// A heap that refuses blocks above a limit and records what it was asked.
struct LimitedHeap {
  static inline int64_t limit = 0;
  static inline std::vector<int64_t> requests;
  static inline std::vector<int64_t> resizes;
  static void* Allocate(size_t bytes) {
    requests.push_back(static_cast<int64_t>(bytes));
    return static_cast<int64_t>(bytes) <= limit ? std::calloc(1, bytes) : nullptr;
  }
  // Answers the same block without touching it: the tests only look at
  // what the host asks for and records.
  static void* Resize(void* block, size_t, size_t newBytes) {
    resizes.push_back(static_cast<int64_t>(newBytes));
    return block;
  }
  static void Release(void* block) { std::free(block); }
  static const BlockMemory& Memory() {
    static const BlockMemory memory{&Allocate, &Resize, &Release};
    return memory;
  }
  static void Reset(int64_t newLimit) {
    limit = newLimit;
    requests.clear();
    resizes.clear();
  }
};

EngineHostSettings Limited() {
  EngineHostSettings settings;
  settings.memory = &LimitedHeap::Memory();
  return settings;
}

TEST(EngineHost, HalvesARefusedRequest) {
  LimitedHeap::Reset(3 * kMiB);
  EngineHost host(16 * kMiB, 128 * kMiB, Limited());
  EXPECT_EQ(LimitedHeap::requests, (std::vector<int64_t>{16 * kMiB, 8 * kMiB, 4 * kMiB, 2 * kMiB}));
  EXPECT_TRUE(host.HasFramework());
  EXPECT_EQ(host.initStatus(), 0);
  EXPECT_EQ(host.blockSize(), 2 * kMiB);
}

// Halving stops at 8 KiB instead of going on for ever; the host then has
// no framework and every request answers its fixed value.
TEST(EngineHost, WithoutAFrameworkEveryRequestAnswersItsFixedValue) {
  LimitedHeap::Reset(0);
  EngineHost host(64 * 1024, 128 * kMiB, Limited());
  EXPECT_EQ(LimitedHeap::requests, (std::vector<int64_t>{65536, 32768, 16384, 8192}));
  EXPECT_FALSE(host.HasFramework());
  EXPECT_EQ(host.initStatus(), kTooSmallFrameworkBlock);
  EXPECT_EQ(host.framework(), nullptr);
  EXPECT_EQ(host.StartInstance(0), kTooSmallFrameworkBlock);
  EXPECT_EQ(host.CloseInstance(0), kTooSmallFrameworkBlock);
  const char* text = nullptr;
  int32_t length = 0;
  EXPECT_EQ(host.GetInstanceTitle(0, &text, &length), kTooSmallFrameworkBlock);
  EXPECT_EQ(host.GetInstanceHelp(0, 'u', 10, &text, &length), kTooSmallFrameworkBlock);
  EXPECT_EQ(host.GetInstanceVersion(0, 'u', 10, &text, &length), kTooSmallFrameworkBlock);
  void* data = nullptr;
  EXPECT_EQ(host.CreateHostVariable("v", 4, &data), kTooSmallFrameworkBlock);
  EXPECT_EQ(host.SetFigureCallbacks(nullptr, nullptr, nullptr), kTooSmallFrameworkBlock);
  int32_t window = 77;
  EXPECT_EQ(host.GetInstanceWindow(0, &window), -1);
  EXPECT_EQ(window, 77);
  EXPECT_EQ(host.NextInstanceNeedingRedraw(-1), -1);
  EXPECT_EQ(host.FindFirstAppInstance(), -1);
  EXPECT_FALSE(host.TakeRepaintRequest(0));
  EXPECT_FALSE(host.IsMenuChanged(0));
  EXPECT_STREQ(host.GetFrameworkErrorText(600), "");
  // Redraw, events, idle, undo and the command line.
  for (int status : {host.RedrawInstance(0), host.RunDrawHandlers(0), host.RunWatchHandlers(0),
                     host.SetViewLimits(0, 0, 1, 0, 1), host.SelectAllSubplots(0, true), host.HandleKeyDown(0, 'z'),
                     host.OnIdleStep(0), host.UndoInstance(0), host.RedoInstance(0), host.ProcessPendingUpdates(),
                     host.SubmitCommandLine("1", 1), host.ResumeExecution(), host.ChangeLayout(0, 2, 2),
                     host.ChoosePlot(0, -1), host.ExecuteFigureCommand(0, 1)})
    EXPECT_EQ(status, kTooSmallFrameworkBlock);
  double x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  host.GetViewLimits(0, &x0, &x1, &y0, &y1);
  EXPECT_EQ((std::vector<double>{x0, x1, y0, y1}), (std::vector<double>{0, 100, 0, 100}));
  EXPECT_EQ(host.GetSelectedSubplot(0), -1);
  EXPECT_EQ(host.GetIdleValue(0), -1);
  EXPECT_FALSE(host.CanSelectAll(0));
  EXPECT_FALSE(host.IsTextFieldFocused(0));
  EXPECT_FALSE(host.CanUndo(0));
  EXPECT_FALSE(host.CanRedo(0));
  EXPECT_FALSE(host.IsDebugging());
  bool mixed = true;
  EXPECT_FALSE(host.FigureCommandEnabled(0, 2));
  EXPECT_FALSE(host.FigureCommandChecked(0, 2, &mixed));
  EXPECT_FALSE(mixed);
  EXPECT_FALSE(host.InstanceExists(0));
  EXPECT_FALSE(host.HasFigureRecords(0));
  host.SetInteractionMode(3);
  EXPECT_EQ(host.GetInteractionMode(), 1);
  host.PaintFigure(0);
  host.ShowCommandPrompt();
  host.ResizeInstanceView(0, 0, 1, 0, 1);
  char letter = 0, imaginary = 0;
  int digits = 0, width = 0;
  bool loose = true, compact = true;
  host.GetNumberFormat(&letter, &digits, &imaginary, &loose, &width, &compact);
  EXPECT_EQ(letter, 'g');
  EXPECT_EQ(digits, 4);
  EXPECT_FALSE(loose);
  // The setters change nothing and do not fail.
  host.SetInstanceWindow(0, 1);
  host.ClearMenuChanged(0);
  host.SetNumberFormat('e', 3, 'i', true, 20, true);
  host.SetCompilerOptions(4, false);
  host.SetInteractiveHighlight(true);
  host.SetDrawingContext(nullptr);
  EXPECT_EQ(StartEngineHost(host, HostParts{}), kTooSmallFrameworkBlock);
}

TEST(EngineHost, GrowsByHalfAsMuchAgainUpToMemMax) {
  struct Row {
    int64_t size, memMax;
    bool grows;
    int64_t newSize;
  };
  const Row rows[] = {
      {100 * kMiB, 120 * kMiB, true, 120 * kMiB},   // not 150
      {8 * kMiB, 128 * kMiB, true, 12 * kMiB},
      {1366 * kMiB, 2047 * kMiB, true, 2047 * kMiB},  // 1.5 times is past 32 bits
      {128 * kMiB, 128 * kMiB, false, 128 * kMiB},  // at MemMax: no request at all
      {130 * kMiB, 128 * kMiB, false, 130 * kMiB},
  };
  for (const Row& row : rows) {
    LimitedHeap::Reset(8 * kMiB);
    EngineHost host(8 * kMiB, row.memMax, Limited());
    ASSERT_TRUE(host.HasFramework());
    void* block = host.framework();
    int64_t size = row.size;
    EXPECT_EQ(EngineHostBase::GrowEngineMemory(&block, &size, &host), row.grows) << row.size;
    EXPECT_EQ(size, row.newSize);
    EXPECT_EQ(LimitedHeap::resizes.size(), row.grows ? 1u : 0u);
    if (row.grows) {
      EXPECT_EQ(LimitedHeap::resizes[0], row.newSize);
      EXPECT_EQ(host.blockSize(), row.newSize);
      EXPECT_EQ(host.growths(), 1);
    } else {
      EXPECT_EQ(host.refusals(), 1);
    }
  }
}

TEST(EngineHost, AFailedResizeLeavesTheBlock) {
  const BlockMemory failing{[](size_t bytes) { return std::calloc(1, bytes); },
                            [](void*, size_t, size_t) -> void* { return nullptr; }, &std::free};
  EngineHostSettings settings;
  settings.memory = &failing;
  EngineHost host(8 * kMiB, 128 * kMiB, settings);
  void* block = host.framework();
  void* const before = block;
  int64_t size = 8 * kMiB;
  EXPECT_FALSE(EngineHostBase::GrowEngineMemory(&block, &size, &host));
  EXPECT_EQ(block, before);
  EXPECT_EQ(size, 8 * kMiB);
  EXPECT_EQ(host.blockSize(), 8 * kMiB);
}

// Both memories keep the block's contents through growth, and the room a
// growth adds reads as zero: the mapping's pages come zeroed from the
// system, the moving memory's fresh block from calloc. The block stays in
// the framework's 16-byte steps and can be shrunk and released.
TEST(EngineHost, BlockMemoriesKeepContentsAndAddZeroedRoom) {
  struct Case {
    const char* what;
    const BlockMemory* memory;
  };
  const Case cases[] = {{"mapping", &HeapBlockMemory()}, {"moving", &MovingBlockMemory()}};
  for (const Case& c : cases) {
    const size_t first = 100000, grown = 64 * kMiB + 8, shrunk = 4096;
    auto* block = static_cast<unsigned char*>(c.memory->allocate(first));
    ASSERT_NE(block, nullptr) << c.what;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.what;
    for (size_t k = 0; k < first; k += 997) EXPECT_EQ(block[k], 0) << c.what << k;
    for (size_t k = 0; k < first; ++k) block[k] = static_cast<unsigned char>(k * 7 + 1);
    block = static_cast<unsigned char*>(c.memory->resize(block, first, grown));
    ASSERT_NE(block, nullptr) << c.what;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.what;
    size_t wrong = 0;
    for (size_t k = 0; k < first; ++k) wrong += block[k] != static_cast<unsigned char>(k * 7 + 1);
    EXPECT_EQ(wrong, 0u) << c.what;
    for (size_t k = first; k < grown; k += 4093) EXPECT_EQ(block[k], 0) << c.what << k;
    EXPECT_EQ(block[grown - 1], 0) << c.what;
    block[grown - 1] = 5;
    block = static_cast<unsigned char*>(c.memory->resize(block, grown, shrunk));
    ASSERT_NE(block, nullptr) << c.what;
    EXPECT_EQ(block[shrunk - 1], static_cast<unsigned char>((shrunk - 1) * 7 + 1)) << c.what;
    c.memory->release(block);
  }
}

// --- Start-up and the tables --------------------------------------------------------

struct Started {
  EngineHost host{8 * kMiB, 128 * kMiB};
  PictureView view{400, 300};
  std::string out, err;
  int quits = 0;
  explicit Started(bool withWriter = true) {
    HostParts parts;
    if (withWriter) {
      parts.hooks.writer = [](int fd, const char* bytes, int length, void* user) {
        auto* self = static_cast<Started*>(user);
        (fd == 1 ? self->out : self->err).append(bytes, static_cast<size_t>(length));
      };
      parts.hooks.writerData = this;
    }
    parts.hooks.quit = [](void* user) { ++static_cast<Started*>(user)->quits; };
    parts.hooks.quitData = this;
    parts.view = &view;
    EXPECT_EQ(StartEngineHost(host, parts), 0);
  }
  InterpContext* interp() { return FrameworkInterp(host.framework()); }
  const ExtFunctionRecord* At(int position) { return GetExtensionRecordByIndex(interp(), position); }
  const char* NameAt(int position) {
    const ExtFunctionRecord* r = At(position);
    return r != nullptr ? r->name : "(none)";
  }
};

constexpr int kFirstExtensionOpcode = 357;

// Compiled code calls a record by its position over all tables: the figure
// table, the file table, the host table, then the framework's tables.
TEST(HostTables, RegistrationOrder) {
  Started s;
  EXPECT_EQ(ExtensionTableCount(s.interp()), 4);
  struct Row {
    int position;
    const char* name;
  };
  const Row rows[] = {
      {0, "!Vizimath"}, {1, "figure"}, {5, "vzload"}, {6, "@OXE"}, {7, "=fileio"}, {8, "fopen"},
      {13, "+readlib"}, {14, "+convertcharset"}, {15, "!OXE"}, {16, "+write"}, {21, "quit"},
      {22, "hasfeature"}, {24, "clock"}, {29, "putfile"}, {31, "=lapack"}, {32, "balance"},
      {53, "svd"}, {54, "@OXE"}, {55, "@lnchurl"}, {60, "unsetenv"},
      {413 - kFirstExtensionOpcode, "launchurl"}, {679 - kFirstExtensionOpcode, "plot"},
  };
  for (const Row& row : rows) EXPECT_STREQ(s.NameAt(row.position), row.name) << row.position;
  EXPECT_EQ(std::string(s.NameAt(6 + kFileTableRecords)), "!OXE");
}

TEST(HostTables, EachHostHasItsOwnTables) {
  Started a, b;
  EXPECT_NE(a.host.hooks().hostTable(), b.host.hooks().hostTable());
  EXPECT_EQ(a.At(16)->cookie, reinterpret_cast<intptr_t>(&a.host.hooks()));
  EXPECT_EQ(b.At(16)->cookie, reinterpret_cast<intptr_t>(&b.host.hooks()));
  EXPECT_EQ(a.At(21)->cookie, reinterpret_cast<intptr_t>(&a.host.hooks()));  // quit
  EXPECT_EQ(a.At(24)->cookie, reinterpret_cast<intptr_t>(&a.host.hooks().library()));  // clock
  EXPECT_EQ(b.At(56)->cookie, reinterpret_cast<intptr_t>(&b.host.hooks().library()));  // launchurl
  // quit reaches the host whose table holds it.
  const ExtFunctionRecord* quit = b.At(21);
  EXPECT_EQ(quit->function(b.interp(), 0, 0, quit->cookie), kOk);
  EXPECT_EQ(a.quits, 0);
  EXPECT_EQ(b.quits, 1);
}

// Each "=lapack" record calls the LAPACK builtin of its name where there is
// one (the three operators stay the engine's own), else the core's record of
// its name itself (a look up by name would find the record again), 1000 where
// the core has none.
TEST(HostTables, LapackRecordsAreTheLibrarys) {
  Started s;
  EXPECT_STREQ(s.At(31)->name, "=lapack");
  std::vector<std::string> names, operators;
  for (int k = 32; k < 32 + 22; ++k) {
    const ExtFunctionRecord* r = s.At(k);
    ASSERT_NE(r, nullptr);
    names.push_back(r->name);
    const ExtFunctionRecord* built = LapackBuiltinRecord(r->name);
    ASSERT_NE(built, nullptr) << r->name;
    EXPECT_EQ(r->function, built->function) << r->name;
    EXPECT_EQ(r->cookie, built->cookie) << r->name;
    EXPECT_EQ(r->classWord, 0) << r->name;
    if (ScalarOperatorOfRecord(*r) != 0) operators.push_back(r->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"balance", "chol", "cond", "det", "eig", "hess", "inv", "logm", "lu",
                                             "mldivide", "mrdivide", "mtimes", "null", "orth", "pinv", "qr", "qz",
                                             "rank", "rcond", "schur", "sqrtm", "svd"}));
  // The operators' records, which compiled `*`, `/` and `\` call, stand
  // for the operators on two real scalars.
  EXPECT_EQ(operators, (std::vector<std::string>{"mldivide", "mrdivide", "mtimes"}));
  EXPECT_EQ(s.At(31 + 1 + 16)->function, &lapack::QzBuiltin);
  // The selectors of the builtins that share a function come with the records.
  EXPECT_EQ(s.At(31 + 1 + 17)->cookie, 'r');  // rank
  EXPECT_EQ(s.At(31 + 1 + 20)->cookie, 's');  // sqrtm
}

TEST(HostHooks, StandardDescriptors) {
  Started s;
  const intptr_t hooks = reinterpret_cast<intptr_t>(&s.host.hooks());
  struct Row {
    int fd;
    int write, buffering, control;
  };
  const Row rows[] = {
      {0, kBadFileId, kBadFileId, kBadFileId}, {1, kOk, kOk, kOk},
      {2, kOk, kOk, kOk},                      {3, kOk, kOk, kBadFileId},
      {4, kBadFileId, kBadFileId, kBadFileId}, {7, kBadFileId, kBadFileId, kBadFileId},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HostHooks::WriteStandardOutput(s.interp(), row.fd, "ab", 2, hooks), row.write) << row.fd;
    EXPECT_EQ(HostHooks::AcceptStandardBuffering(s.interp(), row.fd, 1, hooks), row.buffering) << row.fd;
    int32_t value = 5;
    EXPECT_EQ(HostHooks::AcceptStandardIoControl(s.interp(), row.fd, 3, &value, hooks), row.control) << row.fd;
    EXPECT_EQ(value, 5);
  }
  // 1 and 2 reach the writer; 3 is dropped.
  EXPECT_EQ(s.out, "ab");
  EXPECT_EQ(s.err, "ab");
  // Without a writer everything accepted is dropped.
  Started quiet(false);
  EXPECT_EQ(HostHooks::WriteStandardOutput(quiet.interp(), 1, "x", 1,
                                           reinterpret_cast<intptr_t>(&quiet.host.hooks())),
            kOk);
}

TEST(HostHooks, ReadClock) {
  for (const bool cpuTime : {false, true}) {
    int64_t slot = 0;
    const double sinceZero = ReadClock(&slot, cpuTime, true);
    EXPECT_GT(sinceZero, 0.0);
    EXPECT_GT(slot, 0);
    const double again = ReadClock(&slot, cpuTime, false);
    EXPECT_GE(again, 0.0);
    EXPECT_LT(again, 1.0);
    const int64_t kept = slot;
    ReadClock(&slot, cpuTime, false);
    EXPECT_EQ(slot, kept);  // no reset, no new reference
  }
}

TEST(HostHooks, FigureWindowRequests) {
  PictureView view(400, 300);
  int32_t values[2] = {0, 0};
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 's', nullptr, values, 0, &view));
  EXPECT_EQ(values[0], 400);
  EXPECT_EQ(values[1], 300);
  int32_t wanted[2] = {500, 400};
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 'S', nullptr, wanted, 0, &view));
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 's', nullptr, values, 0, &view));
  EXPECT_EQ(values[0], 500);
  EXPECT_EQ(values[1], 400);
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 't', "Caf\xC3\xA9 \xE2\x82\xAC", nullptr, 0, &view));
  EXPECT_EQ(view.titles(), std::vector<Utf16String>{u"Caf\u00E9 \u20AC"});
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 'u', nullptr, nullptr, 0, &view));
  EXPECT_EQ(view.repaints(), 1);
  struct Refused {
    int code;
    const char* text;
    int32_t* values;
    FigureView* view;
  };
  const Refused refused[] = {
      {'c', "x", values, &view}, {'f', "x", values, &view}, {'s', "x", nullptr, &view},
      {'S', "x", nullptr, &view}, {'t', nullptr, values, &view}, {'s', "x", values, nullptr},
  };
  for (const Refused& r : refused)
    EXPECT_FALSE(HandleFigureWindowRequest(nullptr, 0, r.code, r.text, r.values, 0, r.view)) << char(r.code);
  // A refused request changes nothing.
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 's', nullptr, values, 0, &view));
  EXPECT_EQ(values[0], 500);
  EXPECT_EQ(view.titles().size(), 1u);
}

// A new view is 640 by 480 until it is resized.
TEST(HostHooks, APictureStartsAt640By480) {
  PictureView view;
  int32_t values[2] = {0, 0};
  EXPECT_TRUE(HandleFigureWindowRequest(nullptr, 0, 's', nullptr, values, 0, &view));
  EXPECT_EQ(values[0], 640);
  EXPECT_EQ(values[1], 480);
}

}  // namespace
}  // namespace oxe
