// The application record stream: one record per statement of every loaded
// application, in area 2 of the block as 32-bit words. A record is its kind,
// its size in words (both words included, at least 2) and a payload by kind;
// records follow one another from word 0 without gaps up to the count of
// words in use. An instance's records are its header (kind 1) and the
// records after it up to the next header.
//
// The stream comes back from state images, so every walk here stops at a
// size below 2 or at a record that would run past the words in use, and no
// text part is read past its record. Addresses handed out are good until
// the block next moves or the stream changes.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"
#include "framework/status.h"

namespace oxe {

enum AppRecordKind : int32_t {
  kRecordInstance = 1,  // header: instance ID, library index, 32 bytes of name
  kRecordTitle = 2,
  kRecordVersion = 3,
  kRecordHelp = 5,
  kRecordFilePath = 6,
  kRecordUserInterface = 7,  // option word
  kRecordInit = 8,
  kRecordRestore = 9,
  kRecordBeforeDump = 10,
  kRecordTerminate = 11,
  kRecordInput = 12,
  kRecordOutput = 13,
  kRecordDocOpen = 14,  // two texts, handler
  kRecordDocSave = 15,
  kRecordBeginLanguage = 16,         // text "code;name"
  kRecordLanguageContinuation = 17,  // position of the language's first kind-16 record
  kRecordEndLanguage = 18,
  kRecordImport = 19,  // link instance, link number, type text, handler
  kRecordExport = 20,  // type text, handler
  kRecordMake = 21,
  kRecordPublicHandler = 22,  // public name, handler
  kRecordHeaderText = 23,
  kRecordMenu = 24,  // title, handler
  kRecordBeginMenu = 25,
  kRecordEndMenu = 26,
  kRecordBeginSubmenu = 27,
  kRecordEndSubmenu = 28,
  kRecordFigure = 29,
  kRecordSeparator = 30,
  kRecordMouseDown = 31,  // 31 to 36 and 38 to 40: object id, handler
  kRecordMouseDrag = 32,
  kRecordMouseDragCont = 33,
  kRecordMouseUp = 34,
  kRecordMouseDoubleClick = 35,
  kRecordMouseOver = 36,
  kRecordMouseOut = 37,
  kRecordMouseScroll = 38,
  kRecordDragIn = 39,
  kRecordDragOut = 40,
  kRecordDraw = 41,
  kRecordFigHandler = 42,
  kRecordResize = 43,
  kRecordWatch = 44,    // n, n variable IDs, handler
  kRecordKeyDown = 45,  // key text, handler
  kRecordIdle = 46,
  kRecordDefine = 47,
  kRecordEmbeddedFile = 48,
  kRecordSource = 49,  // byte position, length, first line, text
  kRecordData = 50,
  kRecordExtension = 51,
  kRecordScript = 52,
};
// Not a kind: asks NextAppRecordOfKind for the init records of the current
// language's sections.
inline constexpr int32_t kLanguageInitQuery = 53;
inline constexpr int32_t kInstanceHeaderWords = 12;
inline constexpr int kInstanceNameBytes = 32;
// Bytes of the name in the application's library name: "_VZ_" and these
// stay within the interpreter's 32-byte names, so that an application
// whose name passes 28 bytes still gets its library.
inline constexpr int kAppLibraryNameBytes = 28;

inline int32_t* AppRecordWords(FrameworkContext* ctx) {
  return reinterpret_cast<int32_t*>(FrameworkArea(ctx, 2));
}
// The words in use, never more than the area holds.
int32_t AppRecordWordsInUse(const FrameworkContext* ctx);
// The size of the record at word p when it has one of at least 2 that stays
// within the words in use; 0 where a walk must stop.
int32_t AppRecordSizeAt(FrameworkContext* ctx, int32_t p);

// A text part at word `at` of a record of `size` words: its length n, the n
// bytes and a NUL, (n + 4) / 4 words. False when it does not lie whole in
// the record or lacks its NUL.
struct TextPart {
  const char* text;
  int32_t length;
  int32_t next;  // the word after the part
};
bool ReadTextPart(const int32_t* record, int32_t size, int32_t at, TextPart* part);

// A handler payload: input count i, output count o, the o output IDs, the
// i input IDs, then the compiled code as a saved value.
struct HandlerPayload {
  const int32_t* words;
  int32_t inputs;
  int32_t outputs;
  const int32_t* outputIds() const { return words + 2; }
  const int32_t* inputIds() const { return words + 2 + outputs; }
};
// Whether records of the kind carry a handler payload.
bool IsHandlerRecordKind(int32_t kind);
// The payload of a record of a handler kind; false for other kinds and for
// a payload (its IDs and the image of its code) that does not fit the
// record.
bool ReadRecordHandler(const int32_t* record, int32_t size, HandlerPayload* handler);
// The payload at a position relative to the instance's header (how handlers
// are addressed); 10042 without header, 10041 when its words (its code's
// image included) do not lie within the words in use.
int ReadHandlerAt(FrameworkContext* ctx, int32_t instance, int32_t relative, HandlerPayload* handler);
// The compiled code after the payload's IDs.
const int32_t* GetHandlerCode(const int32_t* payload);
// The text and the handler of a record that names its handler (a key or a
// public handler) at absolute position p, with the handler's position
// relative to the header at `header`; false when either does not fit.
bool ReadTextAndHandler(FrameworkContext* ctx, int32_t p, int32_t header, TextPart* text, HandlerPayload* handler,
                        int32_t* relative);

// --- Walks and queries ---------------------------------------------------------------

// The next record of `kind` after the absolute position *position (< 0:
// from the instance's first record), in the sections of the current
// language and outside all language sections. 10042 without instance record
// or header, 10041 when none is left or *position lies at or past the words
// in use.
int NextAppRecordOfKind(FrameworkContext* ctx, int32_t instance, int32_t* position, int32_t kind);
// Calls visit(handler) with the payload of every record of the kind that
// NextAppRecordOfKind finds, in record order; a record whose payload does
// not fit it is passed over. Nothing visit does may move the block or
// change the records. 0 at the end, 10042 without instance.
template <class Visit>
int ForEachRecordHandler(FrameworkContext* ctx, int32_t instance, int32_t kind, Visit visit) {
  for (int32_t p = -1;;) {
    const int status = NextAppRecordOfKind(ctx, instance, &p, kind);
    if (status == kUndefinedElement) return 0;
    if (status) return status;
    HandlerPayload handler{};
    if (ReadRecordHandler(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), &handler)) visit(handler);
  }
}
// Whether a language record at p makes the records after it active for the
// instance whose header is at h: a beginlanguage record when it is the
// current one (relative position `language`), a continuation when it
// refers to it.
bool IsCurrentLanguage(const int32_t* words, int32_t p, int32_t size, int32_t h, int32_t language);
// The instance's records after its header (at absolute `header`), up to the
// next header, whatever their language: calls visit(position, kind, size)
// with absolute positions until it answers false.
template <class Visit>
void ForEachInstanceRecord(FrameworkContext* ctx, int32_t header, Visit visit) {
  const int32_t* words = AppRecordWords(ctx);
  const int32_t used = AppRecordWordsInUse(ctx);
  int32_t p = header + AppRecordSizeAt(ctx, header);
  for (int32_t size = 0; p > header && p < used && (size = AppRecordSizeAt(ctx, p)) != 0; p += size) {
    if (words[p] == kRecordInstance) return;
    if (!visit(p, words[p], size)) return;
  }
}
// Records of the kind that NextAppRecordOfKind finds.
int32_t CountAppRecords(FrameworkContext* ctx, int32_t instance, int32_t kind);

// Absolute position of the instance's header; 10042 when none.
int FindInstanceHeaderRecord(FrameworkContext* ctx, int32_t instance, int32_t* position);
// 0 for the ID -1 and for an instance without header.
int32_t GetInstanceLibraryIndex(FrameworkContext* ctx, int32_t instance);
// The header's name; empty when there is no header.
int GetInstanceName(FrameworkContext* ctx, int32_t instance, const char** text, int32_t* length);
// At most 31 bytes, ended by NUL (a negative length: up to the text's NUL).
void SetInstanceName(FrameworkContext* ctx, int32_t instance, const char* text, int32_t length);
bool IsScriptInstance(FrameworkContext* ctx, int32_t instance);
bool HasApplicationRecords(FrameworkContext* ctx, int32_t instance);
// The source record's text, else the plain script's; 10059 when neither.
int GetInstanceSourceText(FrameworkContext* ctx, int32_t instance, const char** text, int32_t* length);
// The name of the index-th extension record; 10041 when there are fewer.
int GetInstanceExtensionName(FrameworkContext* ctx, int32_t instance, int32_t index, const char** text,
                             int32_t* length);
// The next docsave (save) or docopen record after the one at *position,
// relative to the header (< 0: from the start); its two texts, NUL-ended.
int NextDocumentHandler(FrameworkContext* ctx, int32_t instance, bool save, int32_t* position,
                        const char** second, const char** first);
// The header and every record up to the next header leave the stream.
void RemoveInstanceRecords(FrameworkContext* ctx, int32_t instance);

// The record that gives a text variable its default (title, version, help,
// file path): the first of the kind in the application's section, which ends
// at the first menu or figure record. Unlike NextAppRecordOfKind, records
// after an endlanguage are not part of that section. 10041 when none.
int FindSectionTextRecord(FrameworkContext* ctx, int32_t instance, int32_t kind, int32_t* position);

}  // namespace oxe
