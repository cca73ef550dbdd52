// Application records composed by hand, as the parser of VZ texts lays
// them out, and a bare instance to own them: for the tests and benchmarks
// of the framework's records, variables and handlers.
//
// Positions given back by RecordStream are word positions within the
// stream; PlaceRecords appends a stream after the words in use, so a stream
// placed into an empty records area keeps its positions.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "figures/plot_memory.h"
#include "framework/framework_context.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/variable_store.h"

namespace oxe::test {

using RecordWords = std::vector<int32_t>;

// Length, the bytes and a NUL, zero-filled to whole words.
inline RecordWords TextPartWords(const std::string& text) {
  RecordWords part(1 + (text.size() + 4) / 4, 0);
  part[0] = static_cast<int32_t>(text.size());
  if (!text.empty()) std::memcpy(&part[1], text.data(), text.size());
  return part;
}

// The saved empty matrix, for handlers whose code a test does not run.
inline const RecordWords kNoCode = {0, 0, 0, 0};

// Input count, output count, the output IDs, the input IDs, the code.
inline RecordWords HandlerWords(const RecordWords& outputs, const RecordWords& inputs,
                                const RecordWords& code = kNoCode) {
  RecordWords payload{static_cast<int32_t>(inputs.size()), static_cast<int32_t>(outputs.size())};
  payload.insert(payload.end(), outputs.begin(), outputs.end());
  payload.insert(payload.end(), inputs.begin(), inputs.end());
  payload.insert(payload.end(), code.begin(), code.end());
  return payload;
}

class RecordStream {
 public:
  // Any record: the kind, the size and the payload's parts in order.
  int32_t Record(int32_t kind, std::initializer_list<RecordWords> parts) {
    const int32_t at = static_cast<int32_t>(words_.size());
    words_.push_back(kind);
    words_.push_back(0);
    for (const RecordWords& part : parts) words_.insert(words_.end(), part.begin(), part.end());
    words_[at + 1] = static_cast<int32_t>(words_.size()) - at;
    return at;
  }
  // Starts an instance's records; positions given to Relative count from it.
  int32_t Header(int32_t instance, const std::string& name = "", int32_t library = 0) {
    RecordWords fixed(10, 0);
    fixed[0] = instance;
    fixed[1] = library;
    std::memcpy(&fixed[2], name.data(), name.size() < 31 ? name.size() : 31);
    header_ = Record(kRecordInstance, {fixed});
    return header_;
  }
  // Title, version, help, file path, beginlanguage, figure, data, script ...
  int32_t Text(int32_t kind, const std::string& text) { return Record(kind, {TextPartWords(text)}); }
  // endlanguage, endmenu, separator ...
  int32_t Bare(int32_t kind) { return Record(kind, {}); }
  int32_t Word(int32_t kind, int32_t word) { return Record(kind, {{word}}); }
  // The kinds whose payload is a handler alone: init, make, draw ...
  int32_t Handler(int32_t kind, const RecordWords& outputs, const RecordWords& inputs,
                  const RecordWords& code = kNoCode) {
    return Record(kind, {HandlerWords(outputs, inputs, code)});
  }
  int32_t Make(const RecordWords& outputs, const RecordWords& inputs) {
    return Handler(kRecordMake, outputs, inputs);
  }
  int32_t Language(const std::string& codeAndName) { return Text(kRecordBeginLanguage, codeAndName); }
  // A later section of the language whose beginlanguage record is at `first`.
  int32_t Continuation(int32_t first) { return Word(kRecordLanguageContinuation, Relative(first)); }
  int32_t Document(int32_t kind, const std::string& first, const std::string& second) {
    return Record(kind, {TextPartWords(first), TextPartWords(second), HandlerWords({}, {})});
  }
  int32_t Source(const std::string& text, int32_t line = 1) {
    return Record(kRecordSource, {{0, static_cast<int32_t>(text.size()), line}, TextPartWords(text)});
  }
  // Words that no record layout produces.
  void Raw(const RecordWords& words) { words_.insert(words_.end(), words.begin(), words.end()); }

  // Relative to the header of the instance being written.
  int32_t Relative(int32_t position) const { return position - header_; }
  const RecordWords& words() const { return words_; }

 private:
  RecordWords words_;
  int32_t header_ = 0;
};

// Appends the words after those in use; 10006 when the area is too small
// (grow and repeat).
inline int PlaceRecords(FrameworkContext* ctx, const RecordWords& words) {
  const int64_t used = ctx->recordWords;
  if (4 * (used + static_cast<int64_t>(words.size())) > ctx->areaSize[2]) return kRecordsAreaTooSmall;
  if (!words.empty()) std::memcpy(AppRecordWords(ctx) + used, words.data(), 4 * words.size());
  ctx->recordWords = static_cast<int32_t>(used + static_cast<int64_t>(words.size()));
  return 0;
}

// An instance as creating and starting it leave its record and variables,
// without its figure: the record with the next ID (taking its room from
// plot memory), the store entry with the standard variables every
// instance declares, and a history of one empty row. Memory statuses are
// for the caller to grow the block and repeat.
inline int AddBareInstance(FrameworkContext* ctx, int32_t* id) {
  const int32_t count = ctx->instanceCount;
  const int64_t room = int64_t{ctx->areaSize[1]} - int64_t{count + 1} * kInstanceRecordBytes;
  if (room < 8 * int64_t{kPlotMemoryReservedSlots}) return kExhaustedResources;
  if (const int status = ResizePlotMemory(FrameworkPlotMemory(ctx), static_cast<int32_t>(room / 8))) return status;
  const int32_t next = ctx->nextInstanceId;
  uint8_t* store = FrameworkVariableStore(ctx);
  int status = AddStoreEntry(store, next);
  for (const int32_t variable : {100, 102, 101, 103, 104, 105, 106, 107, 108, 38})
    if (status == 0) status = DeclareStoreVariable(store, next, variable, false);
  if (status == 0) status = ResetHistory(store, next);
  if (status) {
    RemoveStoreEntry(store, next);
    return status;
  }
  InstanceRecord* record = InstanceRecordAt(ctx, count);
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->id = next;
  record->changeFlags = kChangeVariables;
  record->currentLanguage = kNoCurrentLanguage;
  record->maximumSubplots = kInstanceSubplots;
  record->rows = record->columns = 1;
  ++ctx->instanceCount;
  ++ctx->nextInstanceId;
  *id = next;
  return 0;
}

// Declares a variable for the instance as the parser does: a new name
// gets the next ID, a known one keeps its own; repeating it after a
// refusal is harmless.
inline int DeclareVariable(FrameworkContext* ctx, int32_t instance, const std::string& name, int32_t* id,
                           bool nondumpable = false) {
  int status = AddNameWithNewId(FrameworkNameTable(ctx), name.c_str(), static_cast<int32_t>(name.size()), id);
  if (status != 0 && status != kVariableDuplicate) return status;
  status = DeclareStoreVariable(FrameworkVariableStore(ctx), instance, *id, nondumpable);
  return status == kVariableDuplicate ? 0 : status;
}

// The current language: the position of its beginlanguage record relative
// to the header, or kNoCurrentLanguage.
inline void SetCurrentLanguageOf(FrameworkContext* ctx, int32_t instance, int32_t relative) {
  if (InstanceRecord* record = FindInstanceRecord(ctx, instance)) record->currentLanguage = relative;
}

}  // namespace oxe::test
