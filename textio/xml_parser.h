// An incremental, event-driven XML tokenizer over 16-bit characters.
//
// The parser works in a fixed piece of memory lent by its caller, never
// allocates and keeps no element stack: each step recognises one construct at
// the head of its text buffer (a tag, a text run, a comment, a processing
// instruction or a declaration), reports it through callbacks and forgets it.
// It is lenient (end tags are not matched, nothing is validated) and reads no
// document type definition: entities are fixed values from the predefined five
// and an optional extra table, so nothing ever expands beyond one character.
// Every run ends: a construct or text run that cannot fit its buffer or is cut
// off by the end of the data is an error, never another step.
#pragma once

#include <cstdint>

namespace oxe {

// Reader contract: writes up to `room` characters (and, when `limit` is not
// null, at most *limit of them, decreasing *limit) into `destination`, stores
// the number in *count and answers 0; answers kXmlEndOfFile with a count of 0
// when nothing is left; any other answer is an error passed on unchanged.
using XmlReadFn = int (*)(char16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                          void* user);
using XmlDocumentFn = bool (*)(void* user);
// `attributes`: "name" NUL "value" NUL ... NUL, valid during the call only.
using XmlStartElementFn = bool (*)(const char16_t* name, int32_t length,
                                   const char16_t* attributes, bool empty, void* user);
using XmlEndElementFn = bool (*)(const char16_t* name, int32_t length, bool empty, void* user);
using XmlCharactersFn = bool (*)(const char16_t* text, int32_t length, void* user);

// An entity table: {"&name;", UTF-8 of one character}, ended by a null name.
struct XmlEntity {
  const char* name;
  const char* value;
};

// Parser codes; the texts come from GetXmlErrorText.
enum XmlCode : int {
  kXmlOk = 0,
  kXmlStartDocStopped = 2,
  kXmlEndDocStopped = 3,
  kXmlStartElementStopped = 4,
  kXmlEndElementStopped = 5,
  kXmlCharactersStopped = 6,
  kXmlNoReadCallback = 7,
  kXmlNoBuffer = 8,
  kXmlTextTooLong = 9,
  kXmlAttributesTooLong = 10,
  kXmlReadError = 11,
  kXmlIncompleteTag = 13,
  kXmlIncompleteCdata = 14,
  kXmlBadTag = 15,
  kXmlBadAttributeName = 16,
  kXmlAttributeWithoutValue = 17,
  kXmlMalformedComment = 19,
  kXmlUnknownEntity = 21,
  kXmlInvalidLiteralEntity = 22,
  kXmlBadEntity = 23,
  kXmlEndOfFile = 24,
  kXmlEndOfDocument = 26,
  kXmlNotFound = 28,
  kXmlUnsupported = 31,
};

enum XmlState : int32_t { kXmlStart = 0, kXmlReading = 1, kXmlEndPending = 2, kXmlFinished = 3 };

// A plain record owned by its caller; it may live in a heap block that moves,
// as long as the caller refreshes the pointers (SetXmlBufferPointer, the user
// data) before stepping.
struct XmlParser {
  XmlReadFn read;
  void* read_user;
  char16_t* text;           // text buffer
  int32_t text_capacity;
  int32_t fill;             // characters held
  int32_t scan;             // characters of an incomplete text run already decoded
  int32_t offset;           // source characters consumed since the document start
  int32_t depth;            // start tags minus end tags (may go negative)
  int32_t line;             // 1 at the start
  int32_t state;            // XmlState
  char16_t* attributes;     // attribute area
  int32_t attributes_capacity;
  uint8_t trim_blanks;
  const XmlEntity* entities;  // searched before the predefined five, or null
  const char* error_text;     // replaces every standard text when set
  XmlDocumentFn start_document;
  XmlDocumentFn end_document;
  XmlStartElementFn start_element;
  XmlEndElementFn end_element;
  XmlCharactersFn characters;
  void* user;
  // Bookkeeping of this implementation: the source characters that the
  // decoded head [0, scan) stood for, and blanks still to skip after a tag
  // whose trailing blanks reached the end of the buffered text (with whether
  // the last skipped blank was a CR, so a split CR LF counts one line).
  int32_t scan_source;
  uint8_t trim_pending;
  uint8_t trim_after_cr;
  uint8_t wants_data;  // the head could not be settled from what is buffered
};

// The most characters one step asks its reader for.
inline constexpr int32_t kXmlReadChunk = 4096;

void InitXmlParser(XmlParser* parser);
void SetXmlReadCallback(XmlParser* parser, XmlReadFn read);
void SetXmlReadUserData(XmlParser* parser, void* user);
// The first n/2 characters become the text buffer, the rest the attribute area.
void SetXmlBuffer(XmlParser* parser, char16_t* memory, int32_t n);
// Points buffer and attribute area at memory laid out as by SetXmlBuffer,
// keeping capacities, fill and positions (for memory that has moved).
void SetXmlBufferPointer(XmlParser* parser, char16_t* memory);
void SetXmlTrimBlanks(XmlParser* parser, bool trim);
void SetXmlEntityTable(XmlParser* parser, const XmlEntity* table);
void SetXmlStartDocCallback(XmlParser* parser, XmlDocumentFn fn);
void SetXmlEndDocCallback(XmlParser* parser, XmlDocumentFn fn);
void SetXmlStartElementCallback(XmlParser* parser, XmlStartElementFn fn);
void SetXmlEndElementCallback(XmlParser* parser, XmlEndElementFn fn);
void SetXmlCharactersCallback(XmlParser* parser, XmlCharactersFn fn);
void SetXmlCallbackUserData(XmlParser* parser, void* user);

// Empties the buffer and starts a new document: offset and depth 0, line 1.
void ResetXmlParser(XmlParser* parser);
// Resumes in a consistent state at a source offset the caller's reader was
// repositioned to.
void RestartXmlParserAt(XmlParser* parser, int32_t offset, int32_t depth, int32_t line);
int32_t GetXmlOffset(const XmlParser* parser);
int32_t GetXmlDepth(const XmlParser* parser);
int32_t GetXmlLine(const XmlParser* parser);

// One step: reads, then reports at most one construct. 0 while the document
// goes on; a callback answering false stops with 2..6 and consumes nothing
// (offset, depth and line then describe the construct being reported).
int StepXmlParser(XmlParser* parser, int32_t* limit);
// Steps while they answer 0 and the document has not ended.
int RunXmlParser(XmlParser* parser, int32_t* limit);
// The text of a code ("" outside the table), or the parser's custom text;
// stores the current line when `line` is not null.
const char* GetXmlErrorText(const XmlParser* parser, int code, int32_t* line);

// Reads until the buffer holds a line end; *text/*length give the line
// before it (at the end of the data: all that is buffered). 24 when empty.
int ReadXmlLine(XmlParser* parser, const char16_t** text, int32_t* length, int32_t* limit);
// Drops the first line and its end (CR, LF or CR LF) from the buffer.
void SkipXmlLine(XmlParser* parser);

// Memory readers; the user data is an XmlMemorySource.
struct XmlMemorySource {
  const void* data;  // bytes (UTF-8) or 16-bit characters
  int64_t length;    // in bytes or characters
  int64_t position;
};
int ReadXmlUtf8Memory(char16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                      void* user);
int ReadXmlUtf16Memory(char16_t* destination, int32_t room, int32_t* count, int32_t* limit,
                       void* user);
// One character of UTF-8 of at most 3 bytes (overlong forms accepted) at
// *position; `length` -1 for NUL-terminated data. Invalid: character 0, one
// byte skipped, false. At the end: false without advancing.
bool DecodeXmlUtf8Char(const uint8_t* data, int64_t length, int64_t* position, char16_t* character);

// Name and attribute-list helpers.
bool XmlNameEquals(const char16_t* name, const char* bytes, bool strip_prefix);
bool XmlNameEquals16(const char16_t* name, const char16_t* other, int32_t length,
                     bool strip_prefix);
void SkipXmlString(const char16_t** pointer);
int32_t XmlStringLength(const char16_t* text);
int32_t CountXmlAttributes(const char16_t* list);
const char16_t* FindXmlAttribute(const char16_t* list, const char* name, bool strip_prefix);
const char16_t* FindXmlAttribute16(const char16_t* list, const char16_t* name, int32_t length,
                                   bool strip_prefix);
bool HasXmlPrefix(const char16_t* name, const char* prefix);

}  // namespace oxe
