// Lists, structures with real field names, cell arrays, structure arrays and
// objects of user classes, built from other builders with the engine's own
// list operations. Each builder is one operation for the growth protocol:
// when a step runs out of room, everything it pushed is dropped, so that the
// host can grow the block and run it again from the start.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "support/value_builders.h"

namespace oxe::test {

// Runs `steps`; on failure the stacks go back to where they were.
inline Build Atomic(Build steps) {
  return [=](InterpContext* c) {
    const int32_t typeTop = c->typeTop;
    const int32_t dataUsed = c->dataUsed;
    const int status = steps(c);
    if (status != kOk) {
      c->typeTop = typeTop;
      c->dataUsed = dataUsed;
    }
    return status;
  };
}

inline int PushAll(InterpContext* c, const std::vector<Build>& values) {
  for (const Build& b : values)
    if (const int status = b(c)) return status;
  return kOk;
}

inline Build ListOf(std::vector<Build> values) {
  return Atomic([=](InterpContext* c) {
    if (const int status = PushAll(c, values)) return status;
    return MakeList(c, static_cast<int>(values.size()), false, nullptr, 0);
  });
}

using Field = std::pair<std::string, Build>;

// The fields pushed and appended one by one onto a structure.
inline int PushStruct(InterpContext* c, const std::vector<Field>& fields) {
  if (fields.empty()) return PushEmptyStruct(c);
  if (const int status = fields[0].second(c)) return status;
  if (const int status = MakeList(c, 1, false, fields[0].first.c_str(), -1)) return status;
  for (size_t i = 1; i < fields.size(); ++i) {
    int id = 0;
    if (const int status = InternIdentifier(c, fields[i].first.c_str(), -1, 32, &id)) return status;
    if (const int status = fields[i].second(c)) return status;
    if (const int status = AppendStructField(c, id)) return status;
  }
  return kOk;
}

inline Build StructOf(std::vector<Field> fields) {
  return Atomic([=](InterpContext* c) { return PushStruct(c, fields); });
}

// A cell array of the given shape; the elements in storage order.
inline Build CellOf(std::vector<int32_t> dims, std::vector<Build> elements) {
  return Atomic([=](InterpContext* c) {
    if (elements.empty()) return PushCellArray(c, static_cast<int>(dims.size()), dims.data());
    if (const int status = PushAll(c, elements)) return status;
    if (const int status = MakeList(c, static_cast<int>(elements.size()), false, nullptr, 0))
      return status;
    return SetListDims(c, static_cast<int>(dims.size()), dims.data());
  });
}

// A structure array of the given shape from structures with the same fields.
inline Build StructArrayOf(std::vector<int32_t> dims, std::vector<std::vector<Field>> elements) {
  return Atomic([=](InterpContext* c) {
    for (const auto& fields : elements)
      if (const int status = PushStruct(c, fields)) return status;
    if (const int status = MakeList(c, static_cast<int>(elements.size()), false, nullptr, 0))
      return status;
    if (const int status = ListToStructArray(c)) return status;
    return SetListDims(c, static_cast<int>(dims.size()), dims.data());
  });
}

// An object of a user class: a structure whose kind is the class name's
// identifier.
inline Build ObjectOf(std::string className, std::vector<Field> fields) {
  return Atomic([=](InterpContext* c) -> int {
    int id = 0;
    if (const int status = InternIdentifier(c, className.c_str(), -1, 32, &id)) return status;
    if (const int status = PushStruct(c, fields)) return status;
    EntryAtDepth(c, 0)->aux = id;
    return kOk;
  });
}

inline Build InlineFunction() { return Raw(VAL_BLOB, BLOB_INLINE, InlinePayload(false)); }

}  // namespace oxe::test
