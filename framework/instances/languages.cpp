/*
 * Walks the language records of an application, splits their text into code and name, and keeps
 * track of which one is current. Listing and selection share one path: the lookup by text steps
 * through the same enumeration that skips repeated names, then hands the position it found to the
 * setter. Callers hold positions relative to the instance's header record, while the record walk
 * uses absolute ones, so the enumeration adds the header on entry and subtracts it on return.
 */
#include "framework/instances/languages.h"

#include <cstring>

#include "framework/events/menu_walk.h"
#include "framework/instances/app_records.h"
#include "framework/instances/instance_records.h"
#include "framework/status.h"

namespace oxe {
namespace {

// Code: the text before the first ";" (all of it without one); name: the
// text after it, or the whole text when there is nothing after it.
bool ReadNamesAt(FrameworkContext* ctx, int32_t p, LanguageNames* names) {
  TextPart part{};
  if (!ReadTextPart(AppRecordWords(ctx) + p, AppRecordSizeAt(ctx, p), 2, &part)) return false;
  // Both results point into the record's text, so the lengths must travel with them: the code is
  // followed by the semicolon, not by a zero. For "en;English" before is 2 and after is 10 - 2 - 1
  // = 7; for "en;" after is 0, so the name is the whole "en;", semicolon included.
  const char* semicolon = static_cast<const char*>(std::memchr(part.text, ';', static_cast<size_t>(part.length)));
  const int32_t before = semicolon != nullptr ? static_cast<int32_t>(semicolon - part.text) : part.length;
  names->code = part.text;
  names->codeLength = before;
  const int32_t after = part.length - before - 1;
  if (semicolon != nullptr && after > 0) {
    names->name = semicolon + 1;
    names->nameLength = after;
  } else {
    names->name = part.text;
    names->nameLength = part.length;
  }
  return true;
}

bool SameText(const char* a, int32_t aLength, const char* b, int32_t bLength) {
  return aLength == bLength && std::memcmp(a, b, static_cast<size_t>(aLength)) == 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(const char* a, int32_t aLength, const char* b, int32_t bLength) {
  if (aLength != bLength) return false;
  for (int32_t k = 0; k < aLength; ++k)
    if (Lower(a[k]) != Lower(b[k])) return false;
  return true;
}

// Whether a beginlanguage record before the absolute position p has the name.
bool NameListedBefore(FrameworkContext* ctx, int32_t id, int32_t p, const LanguageNames& names) {
  // Reaching p ends the walk, so a record never counts as its own duplicate. Names are compared
  // with case, so "English" and "english" are both listed.
  for (int32_t q = -1; NextAppRecordOfKind(ctx, id, &q, kRecordBeginLanguage) == 0 && q < p;) {
    LanguageNames earlier;
    if (ReadNamesAt(ctx, q, &earlier) && SameText(earlier.name, earlier.nameLength, names.name, names.nameLength))
      return true;
  }
  return false;
}

}  // namespace

int NextLanguageName(FrameworkContext* ctx, int32_t id, int32_t* position, LanguageNames* names) {
  *names = LanguageNames{};
  int32_t header = 0;
  if (FindInstanceRecord(ctx, id) == nullptr || FindInstanceHeaderRecord(ctx, id, &header) != 0)
    return kNonexistentInstance;
  int32_t p = -1;
  if (*position >= 0) {
    if (!IsRecordOfKindAt(ctx, id, *position, kRecordBeginLanguage)) return kUndefinedElement;
    // The search resumes behind this record, whereas -1 starts it from the beginning.
    p = header + *position;
  }
  for (;;) {
    if (const int status = NextAppRecordOfKind(ctx, id, &p, kRecordBeginLanguage)) return status;
    LanguageNames found;
    // p has already moved to the rejected record, so continuing goes on to the next one.
    if (!ReadNamesAt(ctx, p, &found) || NameListedBefore(ctx, id, p, found)) continue;
    *names = found;
    *position = p - header;
    return 0;
  }
}

int GetLanguageNames(FrameworkContext* ctx, int32_t id, int32_t position, LanguageNames* names) {
  *names = LanguageNames{};
  int32_t header = 0;
  if (FindInstanceRecord(ctx, id) == nullptr || FindInstanceHeaderRecord(ctx, id, &header) != 0)
    return kNonexistentInstance;
  if (position < 0) return 0;
  if (!IsRecordOfKindAt(ctx, id, position, kRecordBeginLanguage) || !ReadNamesAt(ctx, header + position, names))
    return kUndefinedElement;
  return 0;
}

int GetCurrentLanguage(FrameworkContext* ctx, int32_t id, int32_t* position, LanguageNames* names) {
  const InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  *position = record->currentLanguage;
  const int status = GetLanguageNames(ctx, id, *position, names);
  // A position that images brought back without its record has no names.
  return status == kUndefinedElement ? 0 : status;
}

int SetCurrentLanguage(FrameworkContext* ctx, int32_t id, int32_t position) {
  InstanceRecord* record = FindInstanceRecord(ctx, id);
  if (record == nullptr) return kNonexistentInstance;
  if (!IsRecordOfKindAt(ctx, id, position, kRecordBeginLanguage)) return kUndefinedElement;
  // Selecting the language that is already current raises no change flag.
  if (record->currentLanguage != position) {
    record->currentLanguage = position;
    record->changeFlags |= kChangeLanguage;
  }
  return 0;
}

int SelectLanguageByName(FrameworkContext* ctx, int32_t id, const char* text, int32_t length) {
  // A negative length means zero-terminated text, and null then counts as empty.
  if (length < 0) length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
  for (int32_t p = -1;;) {
    LanguageNames names;
    if (const int status = NextLanguageName(ctx, id, &p, &names)) return status;
    // A record whose name repeats an earlier one is never offered here, so its code cannot select
    // it even when that code differs.
    if (SameTextIgnoringCase(names.code, names.codeLength, text, length) ||
        SameTextIgnoringCase(names.name, names.nameLength, text, length))
      return SetCurrentLanguage(ctx, id, p);
  }
}

}  // namespace oxe
