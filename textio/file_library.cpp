#include "textio/file_library.h"

#include <climits>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/descriptors/fd.h"
#include "engine/arguments/builtin_support.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "textio/posix_file.h"

namespace oxe {
namespace {

constexpr int kFileSlotCount = 32;
// Longest path taken, in UTF-8 bytes with the NUL; a longer one cannot be a
// name the system opens.
constexpr int kLongestPath = 4096;

struct OpenFile {
  PosixFile file;
  bool textMode = false;
  // Reading: the last byte read was a CR, so an LF that follows completes
  // it. Writing: the last line end written came from a CR, so an LF that
  // follows belongs to it.
  bool readPendingCr = false;
  bool writePendingCr = false;
};

OpenFile fileSlots[kFileSlotCount];
int firstFileFd = -1;  // reserved on the first fopen

OpenFile* FileSlotOf(int fd) {
  if (firstFileFd < 0 || fd < firstFileFd || fd - firstFileFd >= kFileSlotCount) return nullptr;
  OpenFile* slot = &fileSlots[fd - firstFileFd];
  return slot->file.IsOpen() ? slot : nullptr;
}

// The mode's first two characters: 0 when it is understood.
int DecodeMode(const uint16_t* mode, int length, FileOpenMode* open, bool* text) {
  *open = FileOpenMode::kRead;
  *text = length >= 2 && mode[1] == 't';
  if (length == 0) return kOk;
  switch (mode[0]) {
    case 'r': *open = FileOpenMode::kRead; return kOk;
    case 'a': *open = FileOpenMode::kReadWrite; return kOk;
    case 'w': *open = FileOpenMode::kCreate; return kOk;
    default: return kUnknownOption;
  }
}

// The file's position after a seek: an LF met next completes a CR when the
// byte before it is one.
void AfterSeek(OpenFile* slot) {
  slot->writePendingCr = false;
  slot->readPendingCr = slot->textMode && slot->file.ByteBeforePosition() == '\r';
}

int WriteText(OpenFile* slot, const char* bytes, int length) {
  // Converted in pieces, each written with one call.
  char piece[8192];
  int used = 0;
  const auto flush = [&]() {
    const bool ok = used == 0 || slot->file.Write(piece, static_cast<size_t>(used));
    used = 0;
    return ok;
  };
  for (int i = 0; i < length; ++i) {
    if (used > static_cast<int>(sizeof piece) - 2 && !flush()) return kReadWriteError;
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      piece[used++] = c;
      slot->writePendingCr = false;
      continue;
    }
    if (c == '\n' && slot->writePendingCr) {  // completes a CR already written
      slot->writePendingCr = false;
      continue;
    }
    piece[used++] = '\r';
    piece[used++] = '\n';
    slot->writePendingCr = c == '\r';
  }
  return flush() ? kOk : kReadWriteError;
}

int ReadFileText(OpenFile* slot, char* buffer, int capacity, int* count) {
  int converted = 0;
  while (converted < capacity) {
    const int64_t n = slot->file.Read(buffer + converted, static_cast<size_t>(capacity - converted));
    if (n < 0) return kReadWriteError;
    if (n == 0) break;
    // In place: dropped LFs leave room that the next read fills.
    const int end = converted + static_cast<int>(n);
    for (int i = converted; i < end; ++i) {
      const char c = buffer[i];
      if (c == '\r') {
        buffer[converted++] = '\n';
        slot->readPendingCr = true;
      } else if (c == '\n' && slot->readPendingCr) {
        slot->readPendingCr = false;
      } else {
        buffer[converted++] = c;
        slot->readPendingCr = false;
      }
    }
  }
  *count = converted;
  return converted == 0 ? kEndOfFile : kOk;
}

}  // namespace

int FopenBuiltin(InterpContext* ctx, int nargin, int /*nargout*/, intptr_t /*cookie*/) {
  if (const int status = CheckArgCount(nargin, 1, 2)) return status;
  if (firstFileFd < 0) firstFileFd = AllocateFds(ctx, 1024);
  // Every check comes before the inputs go.
  if (!IsString(ctx, nargin - 1)) return kWrongType;
  FileOpenMode mode = FileOpenMode::kRead;
  bool text = false;
  if (nargin == 2) {
    uint16_t* chars = nullptr;
    int length = 0;
    if (!IsString(ctx, 0) || GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongType;
    if (const int status = DecodeMode(chars, length, &mode, &text)) return status;
  }
  int k = 0;
  while (k < kFileSlotCount && fileSlots[k].file.IsOpen()) ++k;
  if (k == kFileSlotCount) return kTooManyOpenFiles;
  char path[kLongestPath];
  int length = 0;
  // A name that is not exactly the string (a NUL, an unpaired surrogate) or
  // that no system path can be opens nothing.
  const bool named = GetPathStringArg(ctx, nargin - 1, path, sizeof path, &length) == kOk &&
                     path[0] != '\0';
  OpenFile& slot = fileSlots[k];
  slot.textMode = text;
  slot.readPendingCr = slot.writePendingCr = false;
  bool opened = named && slot.file.Open(path, mode);
  if (opened && mode == FileOpenMode::kReadWrite) opened = slot.file.Seek(0, 2) >= 0;
  if (!opened) slot.file.Close();
  DeleteValues(ctx, 0, nargin);
  return PushRealScalar(ctx, opened ? firstFileFd + k : -1);
}

int FileWriteHook(InterpContext*, int fd, const char* bytes, int length, intptr_t) {
  OpenFile* slot = FileSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  if (length <= 0) return kOk;
  slot->readPendingCr = false;
  if (slot->textMode) return WriteText(slot, bytes, length);
  return slot->file.Write(bytes, static_cast<size_t>(length)) ? kOk : kReadWriteError;
}

int FileReadHook(InterpContext*, int fd, char* buffer, int capacity, int* count, intptr_t) {
  OpenFile* slot = FileSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  *count = 0;
  if (capacity <= 0) return kOk;
  slot->writePendingCr = false;
  if (slot->textMode) return ReadFileText(slot, buffer, capacity, count);
  const int64_t n = slot->file.Read(buffer, static_cast<size_t>(capacity));
  if (n < 0) return kReadWriteError;
  if (n == 0) return kEndOfFile;
  *count = static_cast<int>(n);
  return kOk;
}

int FileCloseHook(InterpContext*, int fd, intptr_t) {
  if (fd == kFdAll) {
    CloseAllFiles();
    return kOk;
  }
  OpenFile* slot = FileSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  // The slot is free whatever the system answers; a failure is reported,
  // since what was written may not have reached the file.
  return slot->file.Close() ? kOk : kReadWriteError;
}

int FileIoControlHook(InterpContext*, int fd, int code, int32_t* value, intptr_t) {
  OpenFile* slot = FileSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  PosixFile& file = slot->file;
  switch (code) {
    case kIocAtEnd: {
      const int64_t length = file.Length();
      if (length < 0) return kReadWriteError;
      *value = file.Position() >= length ? 1 : 0;
      return kOk;
    }
    case kIocSeekStart:
    case kIocSeekCurrent:
    case kIocSeekEnd:
      if (file.Seek(*value, code - kIocSeekStart) < 0) return kReadWriteError;
      AfterSeek(slot);
      return kOk;
    case kIocTell:
      // A position the 32-bit answer cannot hold is no position at all.
      if (file.Position() > INT32_MAX) return kReadWriteError;
      *value = static_cast<int32_t>(file.Position());
      return kOk;
    case kIocFlush: return file.Flush() ? kOk : kReadWriteError;
    default: return kIllegal;
  }
}

void CloseAllFiles() {
  for (OpenFile& slot : fileSlots) slot.file.Close();
}

void ResetFileLibrary() {
  CloseAllFiles();
  firstFileFd = -1;
}

}  // namespace oxe
