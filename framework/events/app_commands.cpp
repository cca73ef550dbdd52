/*
 * Runs what the host picks in the application's menus: a menu item, an import or an export. Each
 * command resolves a header-relative item position to its record and that record's handler, then
 * hands a HandlerRun to RunHandler. Menu and import commands take a snapshot first and drop it
 * when the handler fails; only after a successful run do they redraw and then run the watch
 * handlers. An import followed by untyped alternatives goes through ChooseImportHandler, which
 * asks the menu flags which record may run. Positions are kept relative and looked up through
 * *holder again after each run, because a run can replace the context.
 */
#include "framework/events/app_commands.h"

#include <cstring>

#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/plot_memory.h"
#include "framework/data/exchange_text.h"
#include "framework/events/menu_states.h"
#include "framework/events/menu_walk.h"
#include "framework/figure/redraw.h"
#include "framework/figure/view_selection.h"
#include "framework/instances/app_records.h"
#include "framework/instances/handler_runner.h"
#include "framework/instances/instance_lifecycle.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"
#include "framework/variables/undo_redo.h"
#include "framework/variables/variable_store.h"

namespace oxe {
namespace {

constexpr int32_t kNoImportHandler = -2;
// Import flags read for the alternatives of an item.
constexpr int32_t kMostImportFlags = 1024;

// The handler payload of the record at the relative position, relative to
// the header as handlers are addressed; -1 when it has none.
int32_t HandlerOfRecord(FrameworkContext* ctx, int32_t id, int32_t item) {
  // Example: with the header at word 100 and item 40, a payload starting at word 146 is returned
  // as 46. The result is an offset and not a pointer, so it stays usable while the snapshot is
  // taken between this lookup and the run.
  int32_t header = 0;
  if (FindInstanceHeaderRecord(ctx, id, &header) != 0) return -1;
  const int32_t p = header + item;
  HandlerPayload handler{};
  if (!ReadRecordHandler(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), &handler)) return -1;
  return static_cast<int32_t>(handler.words - AppRecordWords(ctx)) - header;
}

// p is absolute and may lie just past another record, as in RunImportHandler. The size is tested
// first, so a position that holds no record is rejected before its kind word is read.
bool IsAlternativeImport(FrameworkContext* ctx, int32_t p) {
  const int32_t size = AppRecordSizeAt(ctx, p);
  TextPart part{};
  return size != 0 && AppRecordWords(ctx)[p] == kRecordImport && ReadTextPart(AppRecordWords(ctx) + p, size, 4, &part) &&
         part.length == 0;
}

}  // namespace

int RunMenuHandler(FrameworkContext** holder, int32_t id, int32_t item) {
  int32_t header = 0;
  // All lookups come before the snapshot, so a bad id, a wrong kind of record or a missing handler
  // returns without touching the undo history.
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) return status;
  if (!IsRecordOfKindAt(*holder, id, item, kRecordMenu)) return kUndefinedElement;
  const int32_t handler = HandlerOfRecord(*holder, id, item);
  if (handler < 0) return kUndefinedElement;
  if (const int status = PushSnapshotGrowing(holder, id, kMenuAction)) return status;
  HandlerRun run;
  run.instance = id;
  run.handler = handler;
  run.subplot = GetSelectedSubplot(*holder, id);
  run.eventKind = kRecordMenu;
  run.name = "menu";
  int status = RunHandler(holder, run);
  // A refused run ends here too: its snapshot is dropped and the final return turns kQuietStop
  // into 0. A failure of the later restart, redraw or watch handlers keeps the snapshot, since the
  // handler itself succeeded.
  if (status != 0) {
    DropSnapshot(FrameworkVariableStore(*holder), id);
  } else {
    // Looked up after the run, as the handler may have removed the instance. A restart takes
    // precedence over a language change, and its flag is cleared before StartInstance so that one
    // request restarts once.
    InstanceRecord* record = FindInstanceRecord(*holder, id);
    if (record != nullptr && (record->changeFlags & kChangeRestart)) {
      record->changeFlags &= ~kChangeRestart;
      status = StartInstance(holder, id);
    } else if (record != nullptr && (record->changeFlags & kChangeLanguage)) {
      RerunLanguageInitHandlers(holder, id);
    }
    if (status == 0) status = RedrawInstance(holder, id);
    if (status == 0) status = RunWatchHandlers(holder, id);
  }
  return status == kQuietStop ? 0 : status;
}

int32_t ChooseImportHandler(FrameworkContext* ctx, int32_t id, int32_t item, const char* text, int32_t length) {
  if (id == -1 || !IsRecordOfKindAt(ctx, id, item, kRecordImport)) return kNoImportHandler;
  if (text != nullptr && length < 0) length = static_cast<int32_t>(std::strlen(text));
  if (RunMenuFlags(ctx, id, text, length) != 0) return kNoImportHandler;
  InterpContext* ictx = FrameworkInterp(ctx);
  // RunMenuFlags leaves three values with the menu flags on top, then the import flags, then the
  // export flags. Each exit from here on must remove what remains of them, or the interpreter's
  // stack would grow with each call.
  DeleteValues(ictx, 0, 1);  // the menu flags
  uint8_t flags[kMostImportFlags];
  int32_t count = 0;
  if (!PopFlagBytes(ctx, flags, kMostImportFlags, &count)) {
    // A failed PopFlagBytes leaves its value in place, so the import and the export flags both go.
    DeleteValues(ictx, 0, 2);
    return kNoImportHandler;
  }
  DeleteValues(ictx, 0, 1);  // the export flags
  int32_t header = 0;
  FindInstanceHeaderRecord(ctx, id, &header);
  const int64_t first = int64_t{header} + item;
  const bool single = GetSelectedSubplot(ctx, id) >= 0;
  int32_t k = 0;
  int32_t chosen = kNoImportHandler;
  // The item and the alternatives that follow it: another item's handler
  // is never run for data offered to this one.
  ForEachInstanceRecord(ctx, header, [&](int32_t p, int32_t kind, int32_t size) {
    if (kind != kRecordImport) return true;
    // The index counts the import records from the header on, those before the item included,
    // because the flags are in that order. If the item is the third import record, its flag is
    // flags[2] and its first alternative's is flags[3].
    const int32_t index = k++;
    if (p < first) return true;
    if (p > first && !IsAlternativeImport(ctx, p)) return false;
    // count may exceed the bytes that were read, so the index is checked against both limits; a
    // record without a flag counts as disabled.
    const bool enabled = index < count && index < kMostImportFlags && flags[index] != 0;
    HandlerPayload handler{};
    const bool usesParam = ReadRecordHandler(AppRecordWords(ctx) + p, size, &handler) && HandlerUsesParam(ctx, handler);
    // A handler that uses `_param` needs one selected subplot to take it from. Without one it is
    // passed over and the next alternative gets its chance.
    if (!enabled || (!single && usesParam)) return true;
    chosen = p - header;
    return false;
  });
  return chosen;
}

int RunImportHandler(FrameworkContext** holder, int32_t id, int32_t item, const char* text, int32_t length) {
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) return status;
  if (text == nullptr) length = 0;
  else if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  if (!IsRecordOfKindAt(*holder, id, item, kRecordImport)) return kUndefinedElement;
  int32_t chosen = item;
  const int32_t at = header + item;
  // The record right after the item decides: when it is no alternative, the item runs directly and
  // the menu flags are not evaluated.
  if (IsAlternativeImport(*holder, at + AppRecordSizeAt(*holder, at))) {
    chosen = ChooseImportHandler(*holder, id, item, text, length);
    if (chosen == kNoImportHandler) return kUndefinedElement;
  }
  const int32_t handler = HandlerOfRecord(*holder, id, chosen);
  if (handler < 0) return kUndefinedElement;
  if (const int status = PushSnapshotGrowing(holder, id, kImportAction)) return status;
  HandlerRun run;
  run.instance = id;
  run.handler = handler;
  run.subplot = GetSelectedSubplot(*holder, id);
  run.eventKind = kRecordImport;
  run.buffer = const_cast<char*>(text);
  run.bufferLength = length;
  run.name = "import";
  int status = RunHandler(holder, run);
  if (status != 0) {
    DropSnapshot(FrameworkVariableStore(*holder), id);
    return status;
  }
  int32_t linkInstance = -1, linkNumber = -1;
  // The handler has run since the position was checked, so the kind is tested and the header
  // looked up once more before two words of the record are overwritten.
  if (ReadExchangeLink(text, length, &linkInstance, &linkNumber) &&
      IsRecordOfKindAt(*holder, id, chosen, kRecordImport) && FindInstanceHeaderRecord(*holder, id, &header) == 0) {
    int32_t* words = AppRecordWords(*holder) + header + chosen;
    words[2] = linkInstance;
    words[3] = linkNumber;
  }
  status = RedrawInstance(holder, id);
  if (status == 0) status = RunWatchHandlers(holder, id);
  return status;
}

int RunExportHandler(FrameworkContext** holder, int32_t id, int32_t item, int32_t link, const char** text,
                     int32_t* length) {
  *text = "";
  *length = 0;
  int32_t header = 0;
  if (const int status = FindInstanceHeaderRecord(*holder, id, &header)) return status;
  if (!IsRecordOfKindAt(*holder, id, item, kRecordExport)) return kUndefinedElement;
  const int32_t handler = HandlerOfRecord(*holder, id, item);
  if (handler < 0) return kUndefinedElement;
  // The handler run reports through these two locals: the plot memory slot where the text starts
  // and its length in bytes.
  int32_t slot = 0, written = 0;
  HandlerRun run;
  run.instance = id;
  run.handler = handler;
  run.subplot = GetSelectedSubplot(*holder, id);
  run.eventKind = kRecordExport;
  run.link = link;
  run.inOutLength = &written;
  run.plotMemorySlot = &slot;
  run.name = "export";
  const int status = RunHandler(holder, run);
  // The slot becomes a pointer only after the run, from the current *holder. On failure or with
  // nothing written, the caller keeps the empty text and length 0 set at the start.
  if (status == 0 && written > 0) {
    *text = reinterpret_cast<const char*>(PlotSlot(FrameworkPlotMemory(*holder), slot));
    *length = written;
  }
  return status;
}

}  // namespace oxe
