// A stand-in for the application framework's records, for tests of the
// embedded-file library: a stream of 32-bit words that a test composes from
// header records (kind 1: {1, 3, instance ID}), file records (kind 48) and
// records of other kinds, with the framework services the library asks
// for. Like the framework's memory, the records move: every look-up of
// their address copies them to a fresh allocation and frees the old one, so
// that a pointer kept across calls is caught by the address sanitizer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "textio/embedded_files.h"

namespace oxe::test {

using Words = std::vector<int32_t>;

inline Words HeaderRecord(int32_t instance) { return {kInstanceHeaderRecordKind, 3, instance}; }

// [0] kind 48, [1] size, [2] name length L, the name and a NUL padded to
// (L + 4) / 4 words, the data length N, the data padded to whole words.
inline Words FileRecord(const std::string& name, const std::string& data) {
  const size_t nameWords = (name.size() + 4) / 4, dataWords = (data.size() + 3) / 4;
  Words record(4 + nameWords + dataWords, 0);
  record[0] = kEmbeddedFileRecordKind;
  record[1] = static_cast<int32_t>(record.size());
  record[2] = static_cast<int32_t>(name.size());
  std::memcpy(&record[3], name.data(), name.size());
  record[3 + nameWords] = static_cast<int32_t>(data.size());
  if (!data.empty()) std::memcpy(&record[4 + nameWords], data.data(), data.size());
  return record;
}

inline Words Joined(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class StandInAppRecords {
 public:
  explicit StandInAppRecords(Words words = {}, int32_t current = 1)
      : words_(std::move(words)), call_{&kServices, this, current} {}

  Words& words() { return words_; }
  void setCurrent(int32_t instance) { call_.instance = instance; }
  // What the framework's records receive as their cookie.
  FrameworkCall* call() { return &call_; }
  int lookUps() const { return lookUps_; }

 private:
  // Records are walked by their sizes; a size below 2 ends the walk.
  static int FindHeader(void* self, int32_t instance, int32_t* index) {
    const Words& w = static_cast<StandInAppRecords*>(self)->words_;
    for (size_t i = 0; i + 2 < w.size() && w[i + 1] >= 2; i += static_cast<size_t>(w[i + 1])) {
      if (w[i] == kInstanceHeaderRecordKind && w[i + 2] == instance) {
        if (index) *index = static_cast<int32_t>(i);
        return 0;
      }
    }
    return kNonexistentInstance;
  }
  // An instance's records run up to the next header or the end.
  static int NextOfKind(void* self, int32_t instance, int32_t* index, int32_t kind) {
    const Words& w = static_cast<StandInAppRecords*>(self)->words_;
    int32_t header = 0;
    if (const int s = FindHeader(self, instance, &header)) return s;
    size_t i = static_cast<size_t>(*index < 0 ? header : *index);
    for (;;) {
      if (i + 1 >= w.size() || w[i + 1] < 2) return kUndefinedElement;
      i += static_cast<size_t>(w[i + 1]);
      if (i >= w.size() || w[i] == kInstanceHeaderRecordKind) return kUndefinedElement;
      if (w[i] == kind) {
        *index = static_cast<int32_t>(i);
        return 0;
      }
    }
  }
  static const int32_t* RecordWords(void* self, int32_t* count) {
    auto* me = static_cast<StandInAppRecords*>(self);
    ++me->lookUps_;
    auto moved = std::make_unique<int32_t[]>(me->words_.size() + 1);
    if (!me->words_.empty()) std::memcpy(moved.get(), me->words_.data(), me->words_.size() * 4);
    me->place_ = std::move(moved);
    *count = static_cast<int32_t>(me->words_.size());
    return me->place_.get();
  }
  static constexpr AppRecordServices kServices{&FindHeader, &NextOfKind, &RecordWords};

  Words words_;
  FrameworkCall call_;
  std::unique_ptr<int32_t[]> place_;
  int lookUps_ = 0;
};

// efopen and its hooks in a table of their own, as the framework's main
// table holds them under its library group.
inline const ExtFunctionRecord kEmbeddedFilesTable[] = {
    {nullptr, 0, 0, "!Vizimath", 0, 0, 0, 0},
    {&EfopenBuiltin, 0, 0, "efopen", 1, 2, 1, 1},
    {AsExtFn(&EmbeddedFileWriteHook), 0, 0, "+write", 1, 0, 0, 0},
    {AsExtFn(&EmbeddedFileReadHook), 0, 0, "+read", 0, 0, 0, 0},
    {AsExtFn(&EmbeddedFileCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
    {AsExtFn(&EmbeddedFileIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace oxe::test
