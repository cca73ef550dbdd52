#include "engine/extensions/extension_index.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/context.h"
#include "engine/extensions/extensions.h"

namespace oxe {
namespace {

// What identifies a table set: per table its records' address and count,
// and the first bytes of its first and last names, so that a table freed
// and another registered at the same address is not taken for it.
struct TableKey {
  const ExtFunctionRecord* records = nullptr;
  int count = 0;
  std::array<char, 8> firstName{}, lastName{};
  bool operator==(const TableKey&) const = default;
};

// Looked up by the caller's text without making a string of it.
struct ExtensionNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct ExtensionNameIndex {
  std::vector<TableKey> tables;
  std::unordered_map<std::string, std::vector<int32_t>, ExtensionNameHash, std::equal_to<>> positions;
  uint64_t lastUse = 0;
  uint64_t build = 0;  // unique over all threads; 0 while the slot is empty
};

// A few table sets per thread: tests and hosts that run several engines in
// turn keep theirs.
constexpr int kKeptIndexes = 4;
struct IndexCache {
  std::array<ExtensionNameIndex, kKeptIndexes> slots;
  uint64_t clock = 0;
};

IndexCache& ThisThreadIndexes() {
  thread_local IndexCache cache;
  return cache;
}

std::array<char, 8> NamePrefix(const ExtFunctionRecord& record) {
  std::array<char, 8> prefix{};
  std::memcpy(prefix.data(), record.name, prefix.size());
  return prefix;
}

// The key of the registered tables; false when one of them is a copy.
bool KeyOf(InterpContext* ctx, std::vector<TableKey>* key) {
  const int tables = ExtensionTableCount(ctx);
  key->resize(static_cast<size_t>(tables));
  for (int t = 0; t < tables; ++t) {
    TableKey& k = (*key)[static_cast<size_t>(t)];
    k.records = ExtensionTableRecords(ctx, t);
    k.count = ExtensionTableSize(ctx, t);
    if (ExtensionTableCopied(ctx, t)) return false;
    if (k.count > 0) {
      k.firstName = NamePrefix(k.records[0]);
      k.lastName = NamePrefix(k.records[k.count - 1]);
    }
  }
  return true;
}

void Build(ExtensionNameIndex* index, std::vector<TableKey>&& key) {
  index->positions.clear();
  int32_t global = 0;
  for (const TableKey& table : key) {
    for (int r = 0; r < table.count; ++r, ++global) {
      const char* name = table.records[r].name;
      index->positions[std::string(name, strnlen(name, kRecordNameBytes))].push_back(global);
    }
  }
  index->tables = std::move(key);
  static std::atomic<uint64_t> builds{0};
  index->build = ++builds;
}

}  // namespace

const std::vector<int32_t>* RecordPositionsNamed(InterpContext* ctx, const char* name,
                                                 bool* indexed) {
  IndexCache& cache = ThisThreadIndexes();
  ExtensionNameIndex* found = nullptr;
  // The context remembers its index until a table is added or removed.
  if (ctx->extIndexGeneration == ctx->nameGeneration && ctx->extIndexSlot >= 0 &&
      ctx->extIndexSlot < kKeptIndexes && ctx->extIndexBuild != 0 &&
      cache.slots[static_cast<size_t>(ctx->extIndexSlot)].build == ctx->extIndexBuild) {
    found = &cache.slots[static_cast<size_t>(ctx->extIndexSlot)];
  } else {
    thread_local std::vector<TableKey> key;
    *indexed = KeyOf(ctx, &key);
    if (!*indexed) return nullptr;
    for (ExtensionNameIndex& slot : cache.slots)
      if (slot.build != 0 && slot.tables == key) found = &slot;
    if (found == nullptr) {
      found = &cache.slots[0];
      for (ExtensionNameIndex& slot : cache.slots)
        if (slot.lastUse < found->lastUse) found = &slot;
      Build(found, std::move(key));
      key.clear();
    }
    ctx->extIndexGeneration = ctx->nameGeneration;
    ctx->extIndexSlot = static_cast<int32_t>(found - cache.slots.data());
    ctx->extIndexBuild = found->build;
  }
  *indexed = true;
  found->lastUse = ++cache.clock;
  const auto it = found->positions.find(std::string_view(name));
  return it == found->positions.end() ? nullptr : &it->second;
}

}  // namespace oxe
