/*
 * Keeps a framework alive in one plain memory block and answers its callbacks from ordinary
 * members. Start allocates the block, initialises the framework in it, installs the callbacks,
 * fills the two extension tables and only then registers them. The static callbacks get their host
 * back from a user pointer or a record's cookie, so the object must stay where it is while the
 * framework is in use. Operations that can run out of memory go through Run, which reaches
 * GrowBlock and then repeats them. The fake time and the choice of clock are shared by the whole
 * process.
 */
#include "shell/headless/headless_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "compiler/library_path.h"
#include "engine/builtin_table.h"
#include "engine/fd.h"
#include "engine/opcodes.h"
#include "engine/not_built.h"
#include "engine/status.h"
#include "framework/framework_tables.h"
#include "framework/status.h"
#include "framework/host_interface.h"
#include "library/builtin_library.h"
#include "library/framework_main_table.h"
#include "textio/charsets.h"
#include "textio/file_library.h"

namespace oxe {
namespace {

// The size is rounded up because aligned_alloc wants a multiple of the alignment: 100 becomes 112.
// The memory comes back unzeroed, so Start and GrowBlock clear what they take from here.
void* AllocateBlock(int64_t size) {
  return std::aligned_alloc(16, static_cast<size_t>((size + 15) & ~int64_t{15}));
}

ExtFunctionRecord Record(const char* name, ExtFn function = nullptr, uint8_t minIn = 0, uint8_t maxIn = 0,
                         uint8_t minOut = 0, uint8_t maxOut = 0) {
  ExtFunctionRecord r{};
  r.function = function;
  // The record starts zeroed and at most size - 1 characters are copied, so a name that is too
  // long is cut but still terminated.
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.minInputs = minIn;
  r.maxInputs = maxIn;
  r.minOutputs = minOut;
  r.maxOutputs = maxOut;
  return r;
}

// A host record of a function the engine has as a builtin opcode: the
// record stands in front of the name and hands the call on.
int ForwardToBuiltin(InterpContext* ictx, int nargin, int nargout, intptr_t opcode) {
  // Borrowed put the opcode into the record's cookie, which is how one function can serve every
  // borrowed builtin.
  return CallBuiltinOpcode(ictx, static_cast<int>(opcode), nargin, nargout, 0);
}

// The function a record of that name already has: in the registered tables
// (the core library builds several of the host's functions) or among the
// engine's builtins; a placeholder answering 1000 otherwise.
ExtFunctionRecord Borrowed(InterpContext* ictx, const char* name, uint8_t minIn, uint8_t maxIn, uint8_t minOut,
                           uint8_t maxOut) {
  // The counts passed in survive only if neither lookup below succeeds; a record or builtin that
  // is found brings its own.
  ExtFunctionRecord r = Record(name, &NotBuiltExtension, minIn, maxIn, minOut, maxOut);
  if (const ExtFunctionRecord* found = FindExtensionRecord(ictx, name, nullptr, 0, nullptr);
      found != nullptr && found->function != nullptr) {
    // The whole record is taken over, cookie included, since the function may depend on it.
    // FillTables runs before the host table is registered, so this lookup does not meet the record
    // being built.
    r = *found;
  } else if (const BuiltinRecord* builtin = FindBuiltinByName(name, -1); builtin != nullptr) {
    r.function = &ForwardToBuiltin;
    r.cookie = builtin->opcode;
    r.minInputs = static_cast<uint8_t>(SpecMinimum(builtin->inSpec));
    // An unlimited maximum has no number that fits the byte, so it is turned into kAnyCount before
    // the narrowing cast.
    r.maxInputs = IsVariableSpec(builtin->inSpec) && SpecMaximum(builtin->inSpec) == kSpecUnlimited
                      ? kAnyCount
                      : static_cast<uint8_t>(SpecMaximum(builtin->inSpec));
    r.minOutputs = static_cast<uint8_t>(SpecMinimum(builtin->outSpec));
    r.maxOutputs = IsVariableSpec(builtin->outSpec) && SpecMaximum(builtin->outSpec) == kSpecUnlimited
                       ? kAnyCount
                       : static_cast<uint8_t>(SpecMaximum(builtin->outSpec));
  }
  return r;
}

// A library reader that finds nothing.
int NoLibraryFile(const char*, uint8_t, char*, int, int*) { return kFileNotFound; }

// The monotonic clock is used for elapsed time because setting the system's date does not make it
// jump. 2 seconds and 500000000 nanoseconds give 2.5.
double SystemSeconds(bool cpuTime) {
  timespec now{};
  clock_gettime(cpuTime ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Whether the clock is the system's; one host per process uses it.
bool realClockInUse = false;

}  // namespace

HeadlessHost::HeadlessHost(const HeadlessOptions& options) : options_(options) {}

// GrowBlock keeps block_ at the current allocation, so this frees the moved block and not the
// first one. After a failed allocation block_ is null, which free accepts.
HeadlessHost::~HeadlessHost() { std::free(block_); }

// Needs an initialised framework, because Borrowed searches its tables. Both vectors are completed
// before Start passes on their data(), since a push_back may move the records.
void HeadlessHost::FillTables() {
  InterpContext* ictx = FrameworkInterp(holder_);
  const auto self = reinterpret_cast<intptr_t>(this);
  hostTable_.clear();
  hostTable_.push_back(Record("!OXE"));
  // The minInputs field carries the line end mode here, not an argument count: 2 asks for CR LF.
  ExtFunctionRecord write = Record("+write", AsExtFn(&WriteHook), options_.lineEnd);
  write.cookie = self;
  hostTable_.push_back(write);
  ExtFunctionRecord buffering = Record("+iocbuffering", AsExtFn(&BufferingHook));
  buffering.cookie = self;
  hostTable_.push_back(buffering);
  ExtFunctionRecord ioControl = Record("+iocontrol", AsExtFn(&IoControlHook));
  ioControl.cookie = self;
  hostTable_.push_back(ioControl);
  hostTable_.push_back(Record("@OXE"));
  hostTable_.push_back(Record("@Vizimath"));
  ExtFunctionRecord quit = Record("quit", &QuitBuiltin);
  quit.cookie = self;
  hostTable_.push_back(quit);
  hostTable_.push_back(Borrowed(ictx, "hasfeature", 1, 1, 1, 1));
  hostTable_.push_back(Record("@OXE"));
  hostTable_.push_back(Borrowed(ictx, "clock", 0, 0, 1, 1));
  hostTable_.push_back(Borrowed(ictx, "tic", 0, 0, 0, 0));
  hostTable_.push_back(Borrowed(ictx, "toc", 0, 0, 1, 1));
  hostTable_.push_back(Record("@VZdlg"));
  hostTable_.push_back(Borrowed(ictx, "getfile", 0, 2, 1, 1));
  hostTable_.push_back(Borrowed(ictx, "putfile", 0, 2, 1, 1));
  hostTable_.push_back(Record("!lapack"));
  hostTable_.push_back(Record("=lapack"));
  for (const char* name : {"balance", "chol", "cond", "det", "eig", "hess", "inv", "logm", "lu", "mldivide",
                           "mrdivide", "mtimes", "null", "orth", "pinv", "qr", "qz", "rank", "rcond", "schur",
                           "sqrtm", "svd"})
    hostTable_.push_back(Borrowed(ictx, name, 0, kAnyCount, 0, kAnyCount));
  hostTable_.push_back(Record("@OXE"));
  hostTable_.push_back(Record("@lnchurl"));
  hostTable_.push_back(Borrowed(ictx, "launchurl", 1, 1, 0, 1));
  hostTable_.push_back(Record("@unix"));
  hostTable_.push_back(Borrowed(ictx, "getenv", 1, 1, 1, 1));
  hostTable_.push_back(Borrowed(ictx, "setenv", 2, 2, 0, 0));
  hostTable_.push_back(Borrowed(ictx, "unsetenv", 1, 1, 0, 0));
  // The zeroed record closes the table, which is registered by pointer without a count. It is not
  // part of kHeadlessHostTableRecords: 46 records stand before it, so adding one above means
  // changing that constant too.
  hostTable_.push_back(ExtFunctionRecord{});

  fileTable_.clear();
  fileTable_.push_back(Record("@OXE"));
  fileTable_.push_back(Record("=fileio"));
  fileTable_.push_back(Record("fopen", &FopenBuiltin, 1, 2, 1, 1));
  fileTable_.push_back(Record("+read", AsExtFn(&FileReadHook)));
  fileTable_.push_back(Record("+write", AsExtFn(&FileWriteHook), 1));
  fileTable_.push_back(Record("+fclose", AsExtFn(&FileCloseHook)));
  fileTable_.push_back(Record("+iocontrol", AsExtFn(&FileIoControlHook)));
  ExtFunctionRecord readLibrary = Record("+readlib", AsExtFn(&ReadLibraryFromPath));
  // The reader travels as an integer in the cookie. NoLibraryFile replaces a null reader, so the
  // cookie always holds a callable function.
  readLibrary.cookie = reinterpret_cast<intptr_t>(options_.libraryReader != nullptr ? options_.libraryReader
                                                                                    : &NoLibraryFile);
  fileTable_.push_back(readLibrary);
  fileTable_.push_back(Record("+convertcharset", AsExtFn(&ConvertCharsetHook)));
  fileTable_.push_back(ExtFunctionRecord{});
}

// Stops at the first failing status; the block then stays with the host until the destructor frees
// it.
int HeadlessHost::Start() {
  InstallBuiltinLibrary();
  size_ = options_.initialBytes;
  block_ = AllocateBlock(size_);
  if (block_ == nullptr) return kTooSmallFrameworkBlock;
  std::memset(block_, 0, static_cast<size_t>(size_));
  if (const int status = InitFramework(&holder_, block_, size_, false, options_.singleInstance, nullptr,
                                       options_.lineEnd == 2 ? 2 : 1, FrameworkMainTable()))
    return status;
  // The growth callback has to be in place before the first Run below, because registering a table
  // may already ask for more memory.
  SetMemoryGrowthCallback(holder_, &GrowBlock, this);
  SetCancelCallback(holder_, &PollCancel, this);
  SetMessageCallback(holder_, &RecordMessage, this);
  // This is one flag for the process: the host started last decides which clock all hosts read.
  realClockInUse = options_.realClock;
  // Each timer slot is one double in timers_, hence the stride; ReadClock casts the slot back to
  // that type.
  SetTimerCallback(holder_, &ReadClock, timers_, sizeof(double));
  FillTables();
  if (const int status = Run([&](FrameworkContext* c) { return RegisterExtensionTable(c, hostTable_.data()); }))
    return status;
  if (const int status = Run([&](FrameworkContext* c) { return RegisterExtensionTable(c, fileTable_.data()); }))
    return status;
  if (const int status = Run([&](FrameworkContext* c) {
        return SetFigureCallbacks(c, options_.createWindows ? &CreateWindow : nullptr, &NotifyFigure, this);
      }))
    return status;
  SetCharacterSet(holder_, 'u');
  return 0;
}

// With the default options the block goes from 8 MiB to 12, 18 and 27 MiB and so on, the last step
// being cut to 256 MiB.
bool HeadlessHost::GrowBlock(void** block, int64_t* size, void* user) {
  auto* self = static_cast<HeadlessHost*>(user);
  // In 64 bits: 1.5 times a block of some hundreds of megabytes does not fit 32.
  const int64_t wanted = std::min(*size + *size / 2, self->options_.largestBytes);
  // At the limit wanted equals the present size. If setLargestBlock went below that size, wanted
  // is smaller, and the block is refused growth but not shrunk.
  if (wanted <= *size) {
    ++self->refusals_;
    return false;
  }
  void* moved = nullptr;
  if (self->options_.moveOnGrowth) {
    moved = AllocateBlock(wanted);
    // On failure the old block is untouched and still recorded, so the framework can go on in it.
    // Only the limit above counts as a refusal.
    if (moved == nullptr) return false;
    std::memcpy(moved, *block, static_cast<size_t>(*size));
    std::free(*block);
  } else {
    moved = std::realloc(*block, static_cast<size_t>(wanted));
    if (moved == nullptr) return false;
  }
  // Only the added tail is cleared, which gives it the same zeroed state Start gave the first
  // block.
  std::memset(static_cast<char*>(moved) + *size, 0, static_cast<size_t>(wanted - *size));
  // The caller's pointer and the host's must change together: the destructor frees block_, and the
  // old address is already gone.
  self->block_ = *block = moved;
  self->size_ = *size = wanted;
  ++self->growths_;
  return true;
}

int HeadlessHost::Run(const std::function<int(FrameworkContext*)>& op) {
  for (;;) {
    const int status = op(holder_);
    // GrowFrameworkMemory receives the address of holder_ so that it can be updated, and op gets
    // the new value next time. op starts over from its beginning, so it must bear repetition and
    // keep no pointer into the block between attempts.
    if (!IsFrameworkMemoryStatus(status) || !GrowFrameworkMemory(&holder_, status)) return status;
  }
}

// With 5.0 in the slot and a time of 7.5 the answer is 2.5, and a restart stores 7.5. A slot never
// restarted holds 0, so it yields the time itself. The fake clock makes no difference between CPU
// and wall time.
double HeadlessHost::ReadClock(void* slot, bool cpuTime, bool restart) {
  auto* moment = static_cast<double*>(slot);
  const double now = realClockInUse ? SystemSeconds(cpuTime) : fakeNow_;
  const double elapsed = now - *moment;
  if (restart) *moment = now;
  return elapsed;
}

bool HeadlessHost::PollCancel(void* user) { return static_cast<HeadlessHost*>(user)->cancel_; }

void HeadlessHost::RecordMessage(FrameworkContext*, int32_t instance, const char* text, void* user) {
  // The text is copied into a string, so the message outlives the framework's buffer.
  static_cast<HeadlessHost*>(user)->messages_.emplace_back(instance, text);
}

bool HeadlessHost::CreateWindow(FrameworkContext*, int32_t instance, intptr_t* window, void* user) {
  auto* self = static_cast<HeadlessHost*>(user);
  // The window handle is the list's size after this push, so the first window is 1 and no window
  // gets 0.
  self->windows_.push_back(instance);
  *window = static_cast<intptr_t>(self->windows_.size());
  return true;
}

bool HeadlessHost::NotifyFigure(FrameworkContext*, int32_t, int code, const char* text, int32_t* size, intptr_t,
                                void* user) {
  auto* self = static_cast<HeadlessHost*>(user);
  // The picture size is a single pair for all instances: what 'S' stores is what the next 's'
  // answers, whichever figure asks. 'f' and 'u' are accepted without any action, and an unknown
  // code is answered with false.
  switch (code) {
    case 's':
      if (size == nullptr) return false;
      size[0] = self->options_.pictureWidth;
      size[1] = self->options_.pictureHeight;
      return true;
    case 'S':
      if (size == nullptr) return false;
      self->options_.pictureWidth = size[0];
      self->options_.pictureHeight = size[1];
      return true;
    case 't':
      if (text == nullptr) return false;
      self->titles_.emplace_back(text);
      return true;
    case 'f':
    case 'u':
      return true;
    default:
      return false;
  }
}

int HeadlessHost::WriteHook(InterpContext*, int fd, const char* bytes, int length, intptr_t cookie) {
  auto* self = reinterpret_cast<HeadlessHost*>(cookie);
  if (fd < 1 || fd > 3) return kBadFileId;
  // Without an output function the bytes are dropped and the write still succeeds.
  if (self->output_ && length > 0) self->output_(fd, bytes, length);
  return kOk;
}

int HeadlessHost::BufferingHook(InterpContext*, int fd, uint8_t, intptr_t) {
  return fd >= 1 && fd <= 3 ? kOk : kBadFileId;
}

int HeadlessHost::IoControlHook(InterpContext*, int fd, int, int32_t*, intptr_t) {
  // Descriptor 3 is refused here although writing and buffering accept it.
  return fd == 1 || fd == 2 ? kOk : kBadFileId;
}

int HeadlessHost::QuitBuiltin(InterpContext*, int, int, intptr_t cookie) {
  // Only a flag is set and the program is not stopped here; the caller finds out through
  // quitRequested().
  reinterpret_cast<HeadlessHost*>(cookie)->quit_ = true;
  return kOk;
}

}  // namespace oxe
