#include "textio/embedded_files.h"

#include <climits>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/descriptors/fd.h"
#include "engine/arguments/builtin_support.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "textio/base64.h"

namespace oxe {
namespace {

constexpr int kEmbeddedSlotCount = 32;
// The longest name looked for, in UTF-8 bytes with the NUL.
constexpr int kLongestName = 4096;
// Base64 seeks decode and drop the bytes they pass, this many at a time.
constexpr int kSkipPiece = 16;

struct Slot {
  bool inUse = false;
  bool base64 = false;
  int32_t instance = 0;      // the instance that opened the file
  int32_t recordOffset = 0;  // word index of the record, relative to its header record
  int32_t dataOffset = 0;    // word index of the bytes, relative to the header record
  int32_t position = 0;      // the next stored byte to read
  int32_t length = 0;        // stored bytes
  // Text: the last byte delivered was a CR, so an LF that follows belongs
  // to it, in this read or the next.
  bool pendingCr = false;
  // Base64: the bytes of the current group not delivered yet, first first.
  uint8_t decoded[3] = {};
  int32_t pending = 0;
  int32_t logicalPosition = 0;  // bytes delivered since the start
  bool end = false;             // a group came out short: nothing follows
};

Slot embeddedSlots[kEmbeddedSlotCount];
int firstEmbeddedFd = -1;  // reserved on the first efopen

Slot* EmbeddedSlotOf(int fd) {
  if (firstEmbeddedFd < 0 || fd < firstEmbeddedFd || fd - firstEmbeddedFd >= kEmbeddedSlotCount) return nullptr;
  return &embeddedSlots[fd - firstEmbeddedFd];
}

bool InBlock(int fd) { return EmbeddedSlotOf(fd) != nullptr; }

Slot* OpenSlotOf(int fd) {
  Slot* slot = EmbeddedSlotOf(fd);
  return slot != nullptr && slot->inUse ? slot : nullptr;
}

const FrameworkCall* CallOf(intptr_t cookie) {
  const auto* call = reinterpret_cast<const FrameworkCall*>(cookie);
  if (call == nullptr || call->services == nullptr) return nullptr;
  const AppRecordServices& s = *call->services;
  if (!s.findInstanceHeaderRecord || !s.nextAppRecordOfKind || !s.appRecordWords) return nullptr;
  return call;
}

// A kind-48 record as it lies among the records: [0] kind, [1] size in
// words, [2] name length L, the name's L bytes and a NUL padded to (L + 4) / 4
// words, the data length N, the N bytes.
struct FileRecord {
  const char* name;
  int32_t nameLength;
  int32_t dataWord;  // word index of the first data byte
  int32_t length;
};

// Reads the record at `index` when it is a whole and consistent file
// record lying inside the `count` words: the records are outside data.
bool ReadFileRecord(const int32_t* words, int32_t count, int64_t index, FileRecord* out) {
  if (words == nullptr || index < 0 || index + 3 > count) return false;
  const int32_t* record = words + index;
  const int64_t size = record[1];
  if (record[0] != kEmbeddedFileRecordKind || size < 4 || index + size > count) return false;
  const int64_t nameLength = record[2];
  if (nameLength < 0) return false;
  const int64_t nameWords = (nameLength + 4) / 4;
  if (3 + nameWords + 1 > size) return false;
  const int64_t dataLength = record[3 + nameWords];
  if (dataLength < 0 || 4 + nameWords + (dataLength + 3) / 4 > size) return false;
  out->name = reinterpret_cast<const char*>(record + 3);
  out->nameLength = static_cast<int32_t>(nameLength);
  out->dataWord = static_cast<int32_t>(index + 4 + nameWords);
  out->length = static_cast<int32_t>(dataLength);
  return true;
}

// The address of a slot's bytes now: through the header record of the
// instance that opened it, provided that its record still holds that file.
int LocateData(const FrameworkCall* call, const Slot& slot, const char** data) {
  if (call == nullptr) return kBadContext;
  int32_t header = 0;
  if (const int s = call->services->findInstanceHeaderRecord(call->framework, slot.instance, &header))
    return s;
  int32_t count = 0;
  const int32_t* words = call->services->appRecordWords(call->framework, &count);
  FileRecord record{};
  if (!ReadFileRecord(words, count, int64_t{header} + slot.recordOffset, &record) ||
      int64_t{record.dataWord} - header != slot.dataOffset || record.length != slot.length)
    return kReadWriteError;
  *data = reinterpret_cast<const char*>(words + record.dataWord);
  return kOk;
}

int ReadEmbeddedText(Slot* slot, const char* data, char* buffer, int capacity) {
  int n = 0;
  while (slot->position < slot->length && n < capacity) {
    const char c = data[slot->position++];
    if (c == '\r') {
      buffer[n++] = '\n';
      slot->pendingCr = true;
    } else if (c == '\n' && slot->pendingCr) {
      slot->pendingCr = false;
    } else {
      buffer[n++] = c;
      slot->pendingCr = false;
    }
  }
  return n;
}

int ReadBase64(Slot* slot, const char* data, char* buffer, int capacity) {
  int n = 0;
  while (n < capacity) {
    if (slot->pending > 0) {
      buffer[n++] = static_cast<char>(slot->decoded[0]);
      slot->decoded[0] = slot->decoded[1];
      slot->decoded[1] = slot->decoded[2];
      --slot->pending;
      continue;
    }
    if (slot->end || slot->position >= slot->length) break;
    int64_t position = slot->position;
    uint8_t group[3];
    int got = 0;
    DecodeBase64Group(data, slot->length, &position, group, &got);
    slot->position = static_cast<int32_t>(position);
    // A group cut short, by '=' or by the end of the data, is the last one;
    // the bytes it gave are delivered all the same.
    if (got < 3) slot->end = true;
    if (got == 0) break;
    buffer[n++] = static_cast<char>(group[0]);
    slot->pending = got - 1;
    slot->decoded[0] = group[1];
    slot->decoded[1] = group[2];
  }
  return n;
}

// One read into the buffer: the count, 306 when nothing came.
int ReadSlot(Slot* slot, const char* data, char* buffer, int capacity, int* count) {
  const int n = slot->base64 ? ReadBase64(slot, data, buffer, capacity)
                             : ReadEmbeddedText(slot, data, buffer, capacity);
  *count = n;
  if (n == 0) return kEndOfFile;
  slot->logicalPosition += n;
  return kOk;
}

void ResetDecoder(Slot* slot) {
  slot->position = 0;
  slot->pending = 0;
  slot->logicalPosition = 0;
  slot->end = false;
}

// Decodes and drops `bytes` bytes: 0 when they were all there, 306 when the
// data ended first.
int SkipBase64(Slot* slot, const char* data, int64_t bytes) {
  int status = kOk;
  char scratch[kSkipPiece];
  while (bytes > 0) {
    int count = 0;
    status = ReadSlot(slot, data, scratch, bytes < kSkipPiece ? static_cast<int>(bytes) : kSkipPiece,
                      &count);
    if (status != kOk) break;
    bytes -= count;
  }
  return status;
}

int DecodedSize(Slot* slot, const char* data, int64_t* size) {
  ResetDecoder(slot);
  char scratch[kSkipPiece];
  int count = 0;
  while (ReadSlot(slot, data, scratch, kSkipPiece, &count) == kOk) {}
  *size = slot->logicalPosition;
  ResetDecoder(slot);
  return kOk;
}

int ControlBase64(Slot* slot, const char* data, int code, int32_t* value) {
  switch (code) {
    case kIocSeekStart:
      ResetDecoder(slot);
      return SkipBase64(slot, data, *value);
    case kIocSeekCurrent:
      return SkipBase64(slot, data, *value);
    case kIocSeekEnd: {
      int64_t size = 0;
      DecodedSize(slot, data, &size);
      return SkipBase64(slot, data, size + *value);
    }
    default: return kIllegal;
  }
}

int32_t ClampPosition(int64_t position) {
  if (position < 0) return 0;
  return position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
}

int ControlText(Slot* slot, const FrameworkCall* call, int code, int32_t value) {
  switch (code) {
    case kIocSeekStart: slot->position = value < 1 ? 0 : value; break;
    case kIocSeekCurrent: slot->position = ClampPosition(int64_t{slot->position} + value); break;
    case kIocSeekEnd: slot->position = ClampPosition(int64_t{slot->length} + value); break;
    default: return kOk;
  }
  // An LF met next completes a CR when the byte before it is one.
  const char* data = nullptr;
  slot->pendingCr = slot->position > 0 && slot->position <= slot->length &&
                    LocateData(call, *slot, &data) == kOk && data[slot->position - 1] == '\r';
  return kOk;
}

}  // namespace

int EfopenBuiltin(InterpContext* ctx, int nargin, int /*nargout*/, intptr_t cookie) {
  if (const int status = CheckArgCount(nargin, 1, 2)) return status;
  if (firstEmbeddedFd < 0) firstEmbeddedFd = AllocateFds(ctx, 1024);
  // Every check comes before the inputs go.
  bool base64 = false;
  if (nargin == 2) {
    if (!IsString(ctx, 0)) return kWrongTypeBuiltin;
    char encoding[8];
    int length = 0;
    if (GetByteStringArg(ctx, 0, encoding, sizeof encoding, &length) != kOk ||
        !IsByteStringArgLossless(ctx, 0))
      return kUnknownOption;
    base64 = length == 6 && std::memcmp(encoding, "base64", 6) == 0;
    if (!base64 && !(length == 4 && std::memcmp(encoding, "text", 4) == 0)) return kUnknownOption;
  }
  if (!IsString(ctx, nargin - 1)) return kWrongTypeBuiltin;
  char name[kLongestName];
  int nameLength = 0;
  const int named = GetPathStringArg(ctx, nargin - 1, name, sizeof name, &nameLength);
  if (named == kBadArg) return kBadArg;

  const FrameworkCall* call = CallOf(cookie);
  int32_t header = 0;
  if (call == nullptr ||
      call->services->findInstanceHeaderRecord(call->framework, call->instance, &header) != kOk)
    return kBadContext;
  // A name too long for the buffer is no file's name.
  FileRecord found{};
  int32_t foundIndex = -1;
  for (int32_t index = -1; named == kOk;) {
    const int32_t before = index;
    const int s = call->services->nextAppRecordOfKind(call->framework, call->instance, &index,
                                                      kEmbeddedFileRecordKind);
    if (s == kUndefinedElement) break;
    if (s != kOk) return kBadContext;
    if (index <= before) break;  // a walk that does not advance ends here
    int32_t count = 0;
    const int32_t* words = call->services->appRecordWords(call->framework, &count);
    FileRecord record{};
    if (!ReadFileRecord(words, count, index, &record)) continue;
    if (record.nameLength == nameLength && std::memcmp(record.name, name, size_t(nameLength)) == 0) {
      found = record;
      foundIndex = index;
      break;
    }
  }
  if (foundIndex < 0) return kFileNotFound;
  int k = 0;
  while (k < kEmbeddedSlotCount && embeddedSlots[k].inUse) ++k;
  if (k == kEmbeddedSlotCount) return kTooManyOpenFiles;
  // The answer first, so that a full stack leaves everything as it was.
  if (const int s = PushRealScalar(ctx, firstEmbeddedFd + k)) return s;
  Slot& slot = embeddedSlots[k];
  slot = Slot{};
  slot.inUse = true;
  slot.base64 = base64;
  slot.instance = call->instance;
  slot.recordOffset = foundIndex - header;
  slot.dataOffset = found.dataWord - header;
  slot.length = found.length;
  DeleteValues(ctx, 1, nargin);
  return kOk;
}

int EmbeddedFileWriteHook(InterpContext*, int fd, const char*, int, intptr_t) {
  return InBlock(fd) ? kReadWriteError : kBadFileId;
}

int EmbeddedFileReadHook(InterpContext*, int fd, char* buffer, int capacity, int* count,
                         intptr_t cookie) {
  Slot* slot = OpenSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  *count = 0;
  if (capacity <= 0) return kOk;
  if (slot->position >= slot->length && slot->pending == 0) return kEndOfFile;
  const char* data = nullptr;
  if (const int s = LocateData(CallOf(cookie), *slot, &data)) return s;
  return ReadSlot(slot, data, buffer, capacity, count);
}

int EmbeddedFileCloseHook(InterpContext*, int fd, intptr_t) {
  if (fd == kFdAll) {
    ClearEmbeddedFileTable();
    return kOk;
  }
  Slot* slot = OpenSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  *slot = Slot{};
  return kOk;
}

int EmbeddedFileIoControlHook(InterpContext*, int fd, int code, int32_t* value,
                              intptr_t cookie) {
  Slot* slot = OpenSlotOf(fd);
  if (slot == nullptr) return kBadFileId;
  switch (code) {
    case kIocAtEnd:
      // Bytes of a decoded group still to come are not the end.
      *value = slot->pending == 0 && (slot->position >= slot->length || slot->end) ? 1 : 0;
      return kOk;
    case kIocTell:
      *value = slot->base64 ? slot->logicalPosition : slot->position;
      return kOk;
    case kIocFlush: return kOk;
    case kIocAvailable: return kNotSupported;
    case kIocSeekStart:
    case kIocSeekCurrent:
    case kIocSeekEnd: break;
    default: return slot->base64 ? kIllegal : kOk;
  }
  const FrameworkCall* call = CallOf(cookie);
  if (!slot->base64) return ControlText(slot, call, code, *value);
  const char* data = nullptr;
  if (const int s = LocateData(call, *slot, &data)) return s;
  return ControlBase64(slot, data, code, value);
}

void ClearEmbeddedFileTable() {
  for (Slot& slot : embeddedSlots) slot = Slot{};
}

void ResetEmbeddedFiles() {
  ClearEmbeddedFileTable();
  firstEmbeddedFd = -1;
}

}  // namespace oxe
