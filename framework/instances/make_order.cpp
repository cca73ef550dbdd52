#include "framework/instances/make_order.h"

#include <cstring>
#include <initializer_list>

#include "engine/descriptors/fd.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/standard_variables.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

constexpr int kErrorFd = 2;

// The dependence relation as bit rows: bit i of row o is set when variable
// o depends on variable i (indices in declaration order).
struct BitMatrix {
  uint64_t* bits;
  int32_t rowWords;

  uint64_t* Row(int32_t r) const { return bits + int64_t{r} * rowWords; }
  bool Test(int32_t r, int32_t c) const { return (Row(r)[c / 64] >> (c % 64)) & 1; }
  void Set(int32_t r, int32_t c) const { Row(r)[c / 64] |= uint64_t{1} << (c % 64); }

  // Warshall: after step p every path whose inner variables lie below p + 1
  // has its edge, so the last step leaves the transitive closure.
  void Close(int32_t n) const {
    for (int32_t p = 0; p < n; ++p) {
      const uint64_t* through = Row(p);
      for (int32_t j = 0; j < n; ++j) {
        if (!Test(j, p)) continue;
        uint64_t* row = Row(j);
        for (int32_t w = 0; w < rowWords; ++w) row[w] |= through[w];
      }
    }
  }
};

// The name of a variable of the name table, or "?".
void WriteVariableName(FrameworkContext* ctx, int32_t id) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const char* name = nullptr;
  if (GetNameById(FrameworkNameTable(ctx), id, &name) != 0) {
    WriteToFd(ictx, kErrorFd, "?", 1);
    return;
  }
  int n = 0;
  while (n < kNameBytes && name[n] != '\0') ++n;
  WriteToFd(ictx, kErrorFd, name, n);
}

bool Contains(const int32_t* ids, int32_t count, int32_t id) {
  for (int32_t k = 0; k < count; ++k)
    if (ids[k] == id) return true;
  return false;
}

// The warning report on descriptor 2, its heading written before the first
// message that needs it.
class Report {
 public:
  Report(FrameworkContext* ctx, int32_t instance) : ctx_(ctx), ictx_(FrameworkInterp(ctx)), instance_(instance) {}

  void Text(const char* text) { WriteToFd(ictx_, kErrorFd, text, -1); }
  void Number(int32_t x) { WriteNumberToFd(ictx_, kErrorFd, x); }
  void LineEnd() { WriteNewlineToFd(ictx_, kErrorFd); }
  int32_t Count(int32_t kind) { return CountAppRecords(ctx_, instance_, kind); }
  bool headed() const { return headed_; }

  // A message line: the heading first, once.
  void Message(const char* text) {
    Heading();
    Text(text);
  }

 private:
  void Heading() {
    if (headed_) return;
    headed_ = true;
    LineEnd();
    LineEnd();
    Text("WARNING for VZ file ");
    const char* name = nullptr;
    int32_t length = 0;
    GetInstanceName(ctx_, instance_, &name, &length);
    WriteToFd(ictx_, kErrorFd, name, length);
    Text(": ");
    LineEnd();
    Number(ApplicationVariables());
    Text(" var, ");
    Counts({{kRecordInit, " init, "}, {kRecordRestore, " restore, ", true}, {kRecordBeforeDump, " beforedump, ", true},
            {kRecordTerminate, " terminate, "}, {kRecordKeyDown, " keydown, "}, {kRecordIdle, " idle, "},
            {kRecordMake, " make,"}});
    LineEnd();
    Counts({{kRecordInput, " input, "}, {kRecordOutput, " output, "}, {kRecordImport, " import, "},
            {kRecordExport, " export, "}, {kRecordMenu, " menu, "}, {kRecordFigure, " figure"}});
    LineEnd();
  }

  struct Counted {
    int32_t kind;
    const char* label;
    bool onlyWhenAny = false;
  };
  void Counts(std::initializer_list<Counted> list) {
    for (const Counted& c : list) {
      const int32_t count = Count(c.kind);
      if (c.onlyWhenAny && count == 0) continue;
      Number(count);
      Text(c.label);
    }
  }
  int32_t ApplicationVariables() const {
    int32_t count = 0, id = 0;
    const uint8_t* store = FrameworkVariableStore(ctx_);
    for (int32_t k = 0; GetStoreVariableId(store, instance_, k, false, &id) == 0; ++k)
      if (id >= kFirstApplicationVariableId) ++count;
    return count;
  }

  FrameworkContext* ctx_;
  InterpContext* ictx_;
  int32_t instance_;
  bool headed_ = false;
};

// Whether an init or make handler outputs the variable.
bool IsInitialised(FrameworkContext* ctx, int32_t instance, int32_t id) {
  if (id < kFirstApplicationVariableId) return true;
  bool found = false;
  for (const int32_t kind : {kRecordInit, kRecordMake}) {
    ForEachRecordHandler(ctx, instance, kind, [&](const HandlerPayload& handler) {
      found = found || Contains(handler.outputIds(), handler.outputs, id);
    });
  }
  return found;
}

}  // namespace

int OrderMakeHandlers(FrameworkContext* ctx, int32_t instance) {
  InterpContext* ictx = FrameworkInterp(ctx);
  const uint8_t* store = FrameworkVariableStore(ctx);
  const int32_t n = StoreVariableCount(store, instance);
  if (n <= 0) return 0;
  // Only a variable that some make handler sets and some make handler
  // reads can depend on itself: the relation is built over those alone,
  // so that an application of many variables and few make handlers costs
  // a walk over its variables, not their square.
  constexpr int32_t kSet = 1, kRead = 2;
  int32_t* place = nullptr;  // per variable: its marks, then its row or -1
  {
    void* scratch = nullptr;
    if (const int status = GetScratchSpace(ictx, static_cast<int>((int64_t{n} + 1) / 2), &scratch)) return status;
    place = static_cast<int32_t*>(scratch);
  }
  std::memset(place, 0, 4 * size_t(n));
  const auto mark = [&](const int32_t* ids, int32_t count, int32_t bit) {
    for (int32_t k = 0; k < count; ++k) {
      if (IsConstantId(ids[k])) continue;
      const int32_t index = StoreVariableIndex(store, instance, ids[k]);
      if (index >= 0) place[index] |= bit;
    }
  };
  if (const int status = ForEachRecordHandler(ctx, instance, kRecordMake, [&](const HandlerPayload& make) {
        mark(make.outputIds(), make.outputs, kSet);
        mark(make.inputIds(), make.inputs, kRead);
      }))
    return status;
  int32_t m = 0;
  for (int32_t j = 0; j < n; ++j) place[j] = place[j] == (kSet | kRead) ? m++ : -1;
  if (m == 0) return 0;

  const int32_t rowWords = (m + 63) / 64;
  const int64_t units = int64_t{m} * rowWords;
  // Scratch space ends where the data stack's capacity does: the rows go
  // in front of the places, which stay where they are.
  const int64_t placeUnits = (int64_t{n} + 1) / 2;
  if (units + placeUnits > INT32_MAX) return kDataOverflow;
  void* scratch = nullptr;
  if (const int status = GetScratchSpace(ictx, static_cast<int>(placeUnits + units), &scratch)) return status;
  place = reinterpret_cast<int32_t*>(static_cast<uint64_t*>(scratch) + units);
  const BitMatrix relation{static_cast<uint64_t*>(scratch), rowWords};
  std::memset(relation.bits, 0, 8 * size_t(units));

  const int status = ForEachRecordHandler(ctx, instance, kRecordMake, [&](const HandlerPayload& make) {
    for (int32_t k = 0; k < make.inputs; ++k) {
      const int32_t id = make.inputIds()[k];
      if (IsConstantId(id)) continue;
      const int32_t input = StoreVariableIndex(store, instance, id);
      if (input < 0 || place[input] < 0) continue;
      for (int32_t o = 0; o < make.outputs; ++o) {
        const int32_t output = StoreVariableIndex(store, instance, make.outputIds()[o]);
        if (output >= 0 && place[output] >= 0) relation.Set(place[output], place[input]);
      }
    }
  });
  if (status) return status;
  relation.Close(m);

  // The writes push nothing, so the relation stays intact in the scratch
  // space while the names are written.
  bool circular = false;
  for (int32_t j = 0; j < n; ++j) {
    if (place[j] < 0 || !relation.Test(place[j], place[j])) continue;
    if (!circular) {
      WriteToFd(ictx, kErrorFd, "Circular make dependence for the following variable(s):", -1);
      WriteNewlineToFd(ictx, kErrorFd);
      circular = true;
    }
    int32_t id = 0;
    GetStoreVariableId(store, instance, j, false, &id);
    WriteVariableName(ctx, id);
    WriteNewlineToFd(ictx, kErrorFd);
  }
  return circular ? kCircularMakeDependence : 0;
}

int ReportHandlerConsistency(FrameworkContext* ctx, int32_t instance) {
  if (FindInstanceRecord(ctx, instance) == nullptr || !HasApplicationRecords(ctx, instance)) return 0;
  InterpContext* ictx = FrameworkInterp(ctx);
  const uint8_t* store = FrameworkVariableStore(ctx);
  SetFdBuffering(ictx, kErrorFd, 1);
  Report report(ctx, instance);

  const int32_t interfaces = report.Count(kRecordUserInterface);
  if (interfaces > 1) {
    report.Text("Multiple userinterface statements (");
    report.Number(interfaces);
    report.Text(")");
    report.LineEnd();
  }

  if (report.Count(kRecordInit) > 0) {
    bool listed = false;
    int32_t id = 0;
    for (int32_t k = 0; GetStoreVariableId(store, instance, k, false, &id) == 0; ++k) {
      if (IsInitialised(ctx, instance, id)) continue;
      if (!listed) report.Message("Variables not initialized by init or make handlers: ");
      listed = true;
      WriteVariableName(ctx, id);
      report.Text(" ");
    }
    if (listed) report.LineEnd();
  } else if (StoreVariableCount(store, instance) > 0) {
    report.Message("No init to initialize variables.");
    report.LineEnd();
  }

  ForEachRecordHandler(ctx, instance, kRecordInit, [&](const HandlerPayload& init) {
    for (int32_t k = 0; k < init.inputs; ++k) {
      if (IsConstantId(init.inputIds()[k])) continue;
      report.Message("Init handler should not have input arguments.");
      report.LineEnd();
      return;
    }
  });
  ForEachRecordHandler(ctx, instance, kRecordTerminate, [&](const HandlerPayload& terminate) {
    if (terminate.outputs == 0) return;
    report.Message("Terminate handler should not have output arguments.");
    report.LineEnd();
  });
  if (report.headed()) report.LineEnd();

  // A descriptor that no hook holds has nothing to release.
  const int status = SetFdBuffering(ictx, kErrorFd, 0);
  return status == kBadFileId ? 0 : status;
}

}  // namespace oxe
