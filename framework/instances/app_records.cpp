/*
 * Walks a flat word area of variable-size records to find an instance's header, the records behind
 * it, and the texts and handlers they carry. Each walk steps by AppRecordSizeAt, which answers 0
 * where no further step is possible. Queries locate the header first, then read it or go through
 * the records up to the next header, and in the language-aware searches the instance's current
 * language decides which sections count. SetInstanceName and RemoveInstanceRecords write to the
 * stream in place; a removal shifts every later record, so absolute positions and pointers taken
 * before it no longer hold.
 */
#include "framework/instances/app_records.h"

#include <cstring>

#include "engine/images/value_image.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"

namespace oxe {
namespace {

// Where a walk over the instance's records begins: the header's position
// and the size of the header, which is known to be walkable.
struct Start {
  // Nonzero when the instance has no header; the two positions below then stay 0 and must not be
  // used.
  int status;
  int32_t header = 0;
  int32_t headerSize = 0;
};

// On success headerSize is at least 3, because the header search accepts no shorter record, so
// header + headerSize lies past the header.
Start FindStart(FrameworkContext* ctx, int32_t instance) {
  Start start{0};
  start.status = FindInstanceHeaderRecord(ctx, instance, &start.header);
  if (start.status == 0) start.headerSize = AppRecordSizeAt(ctx, start.header);
  return start;
}

// Whether the payload's IDs and the image of its compiled code lie within
// `limit` words: the code is copied onto the stacks as its image says.
bool HandlerFits(const int32_t* payload, int64_t limit) {
  // The image's fixed part in 32-bit words, the unit in which all positions here are counted.
  constexpr int64_t kImageHeaderWords = int64_t{sizeof(ValueImage)} / 4;
  if (limit < 2 || payload[0] < 0 || payload[1] < 0) return false;
  // The code follows the two counts and both ID lists: with 1 input and 2 outputs it starts at
  // word 2 + 1 + 2 = 5. The sum is 64-bit so that huge counts cannot wrap past the check below.
  const int64_t code = 2 + int64_t{payload[0]} + payload[1];
  if (code + kImageHeaderWords > limit) return false;
  ValueImage image{};
  // The fixed part must lie within the limit before it is read, since its size field decides how
  // much more has to fit.
  std::memcpy(&image, payload + code, sizeof image);
  // The image's size counts units of two words, hence the doubling.
  return image.size >= 0 && code + kImageHeaderWords + 2 * int64_t{image.size} <= limit;
}

// The record after the header, when it belongs to the instance.
int32_t FirstRecordKind(FrameworkContext* ctx, int32_t instance) {
  // Answers 0, which is no record kind, alike for a missing instance, a header at the end of the
  // stream and a header directly followed by another one.
  const Start start = FindStart(ctx, instance);
  if (start.status) return 0;
  const int32_t next = start.header + start.headerSize;
  if (AppRecordSizeAt(ctx, next) == 0) return 0;
  const int32_t kind = AppRecordWords(ctx)[next];
  return kind == kRecordInstance ? 0 : kind;
}

}  // namespace

// `language` is a section's position relative to the header: with the header at 100 and the
// section's first record at 140 it is 40. That record matches by its own position, a continuation
// by the 40 stored in its word 2. A negative value selects no section.
bool IsCurrentLanguage(const int32_t* words, int32_t p, int32_t size, int32_t h, int32_t language) {
  if (language < 0) return false;
  if (words[p] == kRecordBeginLanguage) return int64_t{p} - h == language;
  return size >= 3 && words[p + 2] == language;
}

// The area size is in bytes, the count in words. A negative count is taken as an empty stream, and
// one beyond the area is cut to its capacity.
int32_t AppRecordWordsInUse(const FrameworkContext* ctx) {
  const int32_t capacity = ctx->areaSize[2] / 4;
  if (ctx->recordWords < 0) return 0;
  return ctx->recordWords < capacity ? ctx->recordWords : capacity;
}

int32_t AppRecordSizeAt(FrameworkContext* ctx, int32_t p) {
  const int32_t used = AppRecordWordsInUse(ctx);
  // Both the kind and the size word must be in use before the size is read; the 64-bit sum keeps a
  // position near the int32 limit from wrapping.
  if (p < 0 || int64_t{p} + 2 > used) return 0;
  const int32_t size = AppRecordWords(ctx)[p + 1];
  if (size < 2 || int64_t{p} + size > used) return 0;
  return size;
}

bool ReadTextPart(const int32_t* record, int32_t size, int32_t at, TextPart* part) {
  // Words 0 and 1 are the kind and the size, so no part can begin there.
  if (at < 2 || at >= size) return false;
  const int32_t n = record[at];
  if (n < 0) return false;
  // The division rounds n bytes plus the NUL up to whole words: 3 bytes take 1 word, 4 or 5 bytes
  // take 2. A 5-byte text at word 2 thus has its length there, its bytes in words 3 and 4, and
  // next = 5.
  const int64_t next = int64_t{at} + 1 + (int64_t{n} + 4) / 4;
  if (next > size) return false;
  const char* text = reinterpret_cast<const char*>(record + at + 1);
  // The length comes from the record, so this byte may be read only once the part is known to end
  // within it.
  if (text[n] != '\0') return false;
  *part = TextPart{text, n, static_cast<int32_t>(next)};
  return true;
}

// The list must name the same kinds as the switch in ReadRecordHandler; a new handler kind has to
// be added to both.
bool IsHandlerRecordKind(int32_t kind) {
  switch (kind) {
    case kRecordInit: case kRecordRestore: case kRecordBeforeDump: case kRecordTerminate:
    case kRecordInput: case kRecordOutput: case kRecordMake: case kRecordMouseOut:
    case kRecordDraw: case kRecordFigHandler: case kRecordResize: case kRecordIdle:
    case kRecordDocOpen: case kRecordDocSave: case kRecordImport: case kRecordExport:
    case kRecordPublicHandler: case kRecordMenu: case kRecordKeyDown: case kRecordMouseDown:
    case kRecordMouseDrag: case kRecordMouseDragCont: case kRecordMouseUp: case kRecordMouseDoubleClick:
    case kRecordMouseOver: case kRecordMouseScroll: case kRecordDragIn: case kRecordDragOut:
    case kRecordWatch:
      return true;
    default:
      return false;
  }
}

// The kind decides what stands in front of the payload; each case moves `at` past it, and
// HandlerFits then checks what is left of the record.
bool ReadRecordHandler(const int32_t* record, int32_t size, HandlerPayload* handler) {
  int32_t at = 2;
  TextPart part{};
  switch (record[0]) {
    case kRecordInit: case kRecordRestore: case kRecordBeforeDump: case kRecordTerminate:
    case kRecordInput: case kRecordOutput: case kRecordMake: case kRecordMouseOut:
    case kRecordDraw: case kRecordFigHandler: case kRecordResize: case kRecordIdle:
      break;
    case kRecordDocOpen: case kRecordDocSave:
      // The second text begins where the first one ends, so the first must be read even though its
      // content is dropped.
      if (!ReadTextPart(record, size, 2, &part) || !ReadTextPart(record, size, part.next, &part)) return false;
      at = part.next;
      break;
    case kRecordImport:
      // Words 2 and 3 hold the link instance and link number, so the type text starts at word 4.
      if (!ReadTextPart(record, size, 4, &part)) return false;
      at = part.next;
      break;
    case kRecordExport: case kRecordPublicHandler: case kRecordMenu: case kRecordKeyDown:
      if (!ReadTextPart(record, size, 2, &part)) return false;
      at = part.next;
      break;
    case kRecordMouseDown: case kRecordMouseDrag: case kRecordMouseDragCont: case kRecordMouseUp:
    case kRecordMouseDoubleClick: case kRecordMouseOver: case kRecordMouseScroll: case kRecordDragIn:
    case kRecordDragOut:
      at = 3;
      break;
    case kRecordWatch:
      // With n = 2 in word 2 the variable IDs fill words 3 and 4 and the payload starts at word 5.
      if (size < 3 || record[2] < 0 || int64_t{record[2]} + 3 > size) return false;
      at = 3 + record[2];
      break;
    default:
      return false;
  }
  // `at` may equal or pass the record's size here; the remaining length is then 0 or negative,
  // which HandlerFits refuses before it reads a word.
  if (!HandlerFits(record + at, int64_t{size} - at)) return false;
  *handler = HandlerPayload{record + at, record[at], record[at + 1]};
  return true;
}

// A position relative to the header stays good when an earlier instance is removed, since header
// and handler shift together. It is not checked against record boundaries, so it must come from a
// record, as the one ReadTextAndHandler computes.
int ReadHandlerAt(FrameworkContext* ctx, int32_t instance, int32_t relative, HandlerPayload* handler) {
  int32_t h = 0;
  if (FindInstanceHeaderRecord(ctx, instance, &h)) return kNonexistentInstance;
  const int64_t at = int64_t{h} + relative;
  const int32_t used = AppRecordWordsInUse(ctx);
  if (relative < 0 || at >= used) return kUndefinedElement;
  const int32_t* payload = AppRecordWords(ctx) + at;
  if (!HandlerFits(payload, used - at)) return kUndefinedElement;
  *handler = HandlerPayload{payload, payload[0], payload[1]};
  return 0;
}

// Checks nothing: the payload's two counts must already have passed ReadRecordHandler or
// ReadHandlerAt.
const int32_t* GetHandlerCode(const int32_t* payload) { return payload + 2 + payload[0] + payload[1]; }

// If no record can be walked at p its size is 0, and ReadTextPart fails before it reads a word.
// Example for `relative`: with the header at 150, p = 200 and a one-byte text, the payload starts
// at word 4 of the record, at 204, which gives 54.
bool ReadTextAndHandler(FrameworkContext* ctx, int32_t p, int32_t header, TextPart* text, HandlerPayload* handler,
                        int32_t* relative) {
  const int32_t* words = AppRecordWords(ctx) + p;
  const int32_t size = AppRecordSizeAt(ctx, p);
  if (!ReadTextPart(words, size, 2, text) || !ReadRecordHandler(words, size, handler)) return false;
  *relative = static_cast<int32_t>(handler->words - AppRecordWords(ctx)) - header;
  return true;
}

// The language state is not kept between calls. A continued search starts active, because the
// record it continues from was itself found in an active stretch. *position changes only when a
// record is found.
int NextAppRecordOfKind(FrameworkContext* ctx, int32_t instance, int32_t* position, int32_t kind) {
  const InstanceRecord* record = FindInstanceRecord(ctx, instance);
  if (record == nullptr) return kNonexistentInstance;
  const Start start = FindStart(ctx, instance);
  if (start.status) return kNonexistentInstance;
  const int32_t language = record->currentLanguage;
  const int32_t h = start.header;
  const int32_t* words = AppRecordWords(ctx);
  const int32_t used = AppRecordWordsInUse(ctx);

  // The language-init query from the start skips the init records in
  // front of the first language section; continued, it starts active.
  bool active = !(kind == kLanguageInitQuery && *position < 0);
  const int32_t wanted = kind == kLanguageInitQuery ? kRecordInit : kind;
  int32_t p = *position;
  if (p < 0) {
    // A search for headers starts on the instance's own header, so that one is its first result.
    p = kind == kRecordInstance ? h : h + start.headerSize;
  } else {
    if (p >= used) return kUndefinedElement;
    const int32_t size = AppRecordSizeAt(ctx, p);
    if (size == 0) return kUndefinedElement;
    // Steps over the record found last, which would otherwise be returned again; *position must
    // therefore be the start of a record.
    p += size;
  }
  for (int32_t size = 0; p < used && (size = AppRecordSizeAt(ctx, p)) != 0; p += size) {
    const int32_t k = words[p];
    // The next header ends the instance, except in a search for headers, which runs on through the
    // following instances.
    if (k == kRecordInstance && kind != kRecordInstance) break;
    switch (k) {
      case kRecordBeginLanguage:
        // Language sections are reported whichever language is current, so that all of an
        // instance's languages can be listed.
        if (kind == kRecordBeginLanguage) {
          *position = p;
          return 0;
        }
        // A section may follow another without an endlanguage between them: each opening record
        // sets the state anew, on or off.
        active = IsCurrentLanguage(words, p, size, h, language);
        break;
      case kRecordLanguageContinuation:
        active = IsCurrentLanguage(words, p, size, h, language);
        break;
      case kRecordEndLanguage:
        // Records behind the language sections belong to every language.
        active = true;
        break;
      default:
        if (active && k == wanted) {
          *position = p;
          return 0;
        }
    }
  }
  return kUndefinedElement;
}

int32_t CountAppRecords(FrameworkContext* ctx, int32_t instance, int32_t kind) {
  int32_t count = 0;
  // Each call continues from the p the last one left. Any nonzero status ends the loop, so a
  // missing instance counts 0.
  for (int32_t p = -1; NextAppRecordOfKind(ctx, instance, &p, kind) == 0;) ++count;
  return count;
}

// Searches from word 0, so a header behind a record that cannot be walked is not found. If an ID
// occurred twice, the first header would win.
int FindInstanceHeaderRecord(FrameworkContext* ctx, int32_t instance, int32_t* position) {
  const int32_t used = AppRecordWordsInUse(ctx);
  const int32_t* words = AppRecordWords(ctx);
  for (int32_t p = 0, size = 0; p < used && (size = AppRecordSizeAt(ctx, p)) != 0; p += size) {
    if (words[p] == kRecordInstance && size >= 3 && words[p + 2] == instance) {
      *position = p;
      return 0;
    }
  }
  return kNonexistentInstance;
}

int32_t GetInstanceLibraryIndex(FrameworkContext* ctx, int32_t instance) {
  if (instance == -1) return 0;
  const Start start = FindStart(ctx, instance);
  // The index is word 3, so a header shorter than 4 words has none and gives 0, like a missing
  // one.
  if (start.status || start.headerSize < 4) return 0;
  return AppRecordWords(ctx)[start.header + 3];
}

int GetInstanceName(FrameworkContext* ctx, int32_t instance, const char** text, int32_t* length) {
  *text = "";
  *length = 0;
  const Start start = FindStart(ctx, instance);
  // The name fills words 4 to 11, hence the 12 words a header needs before it is read. A missing
  // or shorter header still returns 0, with the empty text set above.
  if (start.status || start.headerSize < kInstanceHeaderWords) return 0;
  const char* name = reinterpret_cast<const char*>(AppRecordWords(ctx) + start.header + 4);
  // The scan ends after 31 bytes, so a name field without a NUL cannot lead it past the header.
  int32_t n = 0;
  while (n < kInstanceNameBytes - 1 && name[n] != '\0') ++n;
  *text = name;
  *length = n;
  return 0;
}

// Overwrites the fixed name field, so no record changes size or moves. Without a full header
// nothing happens.
void SetInstanceName(FrameworkContext* ctx, int32_t instance, const char* text, int32_t length) {
  const Start start = FindStart(ctx, instance);
  if (start.status || start.headerSize < kInstanceHeaderWords) return;
  char* name = reinterpret_cast<char*>(AppRecordWords(ctx) + start.header + 4);
  size_t n = 0;
  // A null text clears the name, whatever the length says.
  if (text != nullptr) n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (n > kInstanceNameBytes - 1) n = kInstanceNameBytes - 1;
  // The text may be the name itself or a part of it.
  if (n > 0) std::memmove(name, text, n);
  // Clears the old name's tail and sets the NUL: after 5 new bytes, bytes 5 to 31 become 0. This
  // must follow the copy, whose source may lie in the very bytes cleared here.
  std::memset(name + n, 0, kInstanceNameBytes - n);
}

bool IsScriptInstance(FrameworkContext* ctx, int32_t instance) {
  return FirstRecordKind(ctx, instance) == kRecordScript;
}

// An instance with nothing but its header is neither a script nor an application: both queries
// answer false for it.
bool HasApplicationRecords(FrameworkContext* ctx, int32_t instance) {
  const int32_t kind = FirstRecordKind(ctx, instance);
  return kind != 0 && kind != kRecordScript;
}

int GetInstanceSourceText(FrameworkContext* ctx, int32_t instance, const char** text, int32_t* length) {
  // The source record's text part follows its three words of position,
  // length and line; a plain script's is its whole payload.
  const struct {
    int32_t kind;
    int32_t at;
  } sources[] = {{kRecordSource, 5}, {kRecordScript, 2}};
  // Only the first record of each kind is tried. A source record whose text does not fit falls
  // through to the script, while a missing instance ends the search at once.
  for (const auto& source : sources) {
    int32_t p = -1;
    const int status = NextAppRecordOfKind(ctx, instance, &p, source.kind);
    if (status == kNonexistentInstance) return status;
    TextPart part{};
    if (status == 0 && ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), source.at, &part)) {
      *text = part.text;
      *length = part.length;
      return 0;
    }
  }
  return kSourceNotAvailable;
}

int GetInstanceExtensionName(FrameworkContext* ctx, int32_t instance, int32_t index, const char** text,
                             int32_t* length) {
  if (index < 0) return kUndefinedElement;
  int32_t p = -1;
  for (int32_t k = 0;; ++k) {
    if (const int status = NextAppRecordOfKind(ctx, instance, &p, kRecordExtension)) return status;
    // For index 1 the first record found (k = 0) is passed over and the second is read. Records
    // passed over count even if their text would not fit.
    if (k < index) continue;
    TextPart part{};
    if (!ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 2, &part)) return kUndefinedElement;
    *text = part.text;
    *length = part.length;
    return 0;
  }
}

// Callers hold positions relative to the header, the search works with absolute ones: with the
// header at 150, *position = 20 continues from 170, and a record found at 190 is returned as 40.
// Note that `second` comes before `first` in the parameters.
int NextDocumentHandler(FrameworkContext* ctx, int32_t instance, bool save, int32_t* position,
                        const char** second, const char** first) {
  int32_t h = 0;
  if (FindInstanceHeaderRecord(ctx, instance, &h)) return kNonexistentInstance;
  int32_t p = -1;
  if (*position >= 0) {
    // Tested in 64 bits before the 32-bit sum below is formed, which could otherwise overflow.
    if (int64_t{h} + *position >= AppRecordWordsInUse(ctx)) return kUndefinedElement;
    p = h + *position;
  }
  if (const int status = NextAppRecordOfKind(ctx, instance, &p, save ? kRecordDocSave : kRecordDocOpen))
    return status;
  const int32_t* record = AppRecordWords(ctx) + p;
  const int32_t size = AppRecordSizeAt(ctx, p);
  TextPart one{}, two{};
  // The outputs are set only after both texts have been read, so on failure *position and the
  // texts keep their old values.
  if (!ReadTextPart(record, size, 2, &one) || !ReadTextPart(record, size, one.next, &two))
    return kUndefinedElement;
  *position = p - h;
  *first = one.text;
  *second = two.text;
  return 0;
}

// Finds the end of the instance's records, then closes the gap. With the header at 100, the next
// header at 180 and 300 words in use, 120 words move down to 100 and 220 stay in use.
void RemoveInstanceRecords(FrameworkContext* ctx, int32_t instance) {
  const Start start = FindStart(ctx, instance);
  if (start.status) return;
  int32_t* words = AppRecordWords(ctx);
  const int32_t used = AppRecordWordsInUse(ctx);
  int32_t end = start.header + start.headerSize;
  for (int32_t size = 0; end < used; end += size) {
    size = AppRecordSizeAt(ctx, end);
    // Past a record that cannot be walked nothing can be reached.
    if (size == 0) {
      end = used;
      break;
    }
    if (words[end] == kRecordInstance) break;
  }
  // Source and target overlap when more words follow than are removed, which memmove allows. For
  // the last instance `end` equals `used` and nothing is moved.
  std::memmove(words + start.header, words + end, 4 * size_t(used - end));
  ctx->recordWords = used - (end - start.header);
}

// Takes no starting point: *position is output only, and each call searches from the record after
// the header.
int FindSectionTextRecord(FrameworkContext* ctx, int32_t instance, int32_t kind, int32_t* position) {
  const InstanceRecord* record = FindInstanceRecord(ctx, instance);
  if (record == nullptr) return kNonexistentInstance;
  const Start start = FindStart(ctx, instance);
  if (start.status) return kNonexistentInstance;
  const int32_t language = record->currentLanguage;
  const int32_t* words = AppRecordWords(ctx);
  const int32_t used = AppRecordWordsInUse(ctx);
  // Starts active so that texts in front of the first language section are found, even when no
  // language is current.
  bool active = true;
  for (int32_t p = start.header + start.headerSize, size = 0; p < used && (size = AppRecordSizeAt(ctx, p)) != 0;
       p += size) {
    const int32_t k = words[p];
    if (k == kRecordInstance) break;
    switch (k) {
      case kRecordBeginLanguage:
      case kRecordLanguageContinuation:
        active = IsCurrentLanguage(words, p, size, start.header, language);
        break;
      case kRecordEndLanguage:
        // The section's texts stand before the first language section or
        // in the current language's sections: after endlanguage the walk
        // looks again only once a section of the current language opens.
        active = false;
        break;
      default:
        // This comes before the menu and figure test, so a menu in another language's section does
        // not end the search.
        if (!active) break;
        if (k == kRecordMenu || k == kRecordFigure) return kUndefinedElement;
        if (k == kind) {
          *position = p;
          return 0;
        }
    }
  }
  return kUndefinedElement;
}

}  // namespace oxe
