// What one parse of a VZ text keeps while it reads, shared by the files of
// the parser: the statements, the handler declarations and the generated
// menu-flags function. Internal to the parser.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/instances/app_records.h"
#include "framework/variables/instance_variables.h"
#include "framework/variables/name_table.h"
#include "framework/variables/variable_store.h"
#include "framework/vz/vz_lexer.h"
#include "framework/vz/vz_parser.h"

namespace oxe {

struct InterpContext;

// One menu, import or export item, for the rows of `_menuFlags`: the flag
// expressions as positions in the text (length 0: none).
struct MenuFlagItem {
  char kind;  // 'M', 'I' or 'E'
  int32_t enableAt, enableLength;
  int32_t checkAt, checkLength;
};
// Items past this many make the load fail with 10001, as a body larger
// than the scratch memory would.
inline constexpr int kMaxMenuFlagItems = 1024;

struct VzParse {
  ParseRequest* request = nullptr;
  FrameworkContext* ctx = nullptr;
  VzCursor cursor;
  int32_t header = 0;    // word position of the header record
  int32_t capacity = 0;  // words the records may fill
  int32_t instance = -1;
  bool created = false;
  bool libraryCreated = false;
  int32_t library = 0;
  char libraryName[40] = {};
  int32_t libraryNameLength = 0;
  bool implicit = false;
  bool figureOpen = false;
  int32_t figureBits = 0;
  int32_t appBits = 0;
  int menuDepth = 0;
  int submenuDepth = 0;
  bool beginMenuSeen = false;
  bool menuOutsideSeen = false;
  bool functionSeen = false;
  bool languageSeen = false;
  int64_t defineCounter = 0;
  // The source record read from the file (-1 none) and the last function
  // block or use statement (position and length in the text, first line).
  int32_t fileSource = -1;
  int32_t blockAt = 0;
  int32_t blockLength = -1;
  int32_t blockLine = 0;
  bool flagSeen = false;
  // The word a failure is about (an unknown keyword, a variable not found),
  // named in its message; empty: none.
  VzSpan failedName;
  int menuItemCount = 0;
  MenuFlagItem menuItems[kMaxMenuFlagItems];
  // Lookups for this parse only, in host memory: the names of the name
  // table, and the first beginlanguage record of each language name
  // (relative to the header).
  NameTableIndex names;
  std::unordered_map<std::string, int32_t> languages;
};

// --- Records (each checks its room first: 10006) --------------------------------

int AppendWords(VzParse& p, const int32_t* words, int32_t count);
int AppendWord(VzParse& p, int32_t word);
// Length, bytes, NUL, zero-filled to a whole word.
int AppendText(VzParse& p, const char* text, int32_t length);
// Kind and a size word filled in by EndRecord.
int BeginRecord(VzParse& p, int32_t kind, int32_t* at);
void EndRecord(VzParse& p, int32_t at);

// Calls visit(name, length) for each variable the application declared, in
// store order (the standard variables left out); ends early with the first
// non-zero answer, which it returns.
template <typename Visit>
int ForEachAppVariableName(VzParse& p, Visit visit) {
  for (int32_t index = 0;; ++index) {
    int32_t id = 0;
    if (GetStoreVariableId(FrameworkVariableStore(p.ctx), p.instance, index, false, &id) != 0) return 0;
    if (id <= kDataPathVariable) continue;
    const char* name = nullptr;
    if (p.names.NameOf(FrameworkNameTable(p.ctx), id, &name) != 0) continue;
    int32_t length = 0;
    while (length < kNameBytes && name[length] != '\0') ++length;
    if (const int answer = visit(name, length)) return answer;
  }
}

// The instance, created at the first statement that needs it.
int EnsureInstance(VzParse& p);
// The application's library, found or added at the first compilation.
int EnsureLibrary(VzParse& p);
// Compiles OXE text into the application's library (207, no function in
// it, is success); a compile error is printed.
int CompileIntoLibrary(VzParse& p, const char* text, int32_t length, int32_t firstLine);

// Reports to the interpreter's notification callback; its answer.
int Notify(VzParse& p, int code, int a, int b, const char* text, int32_t length);

// The handler declaration after a statement's own words, as its payload:
// kind is the record's (a variable with "=" passes 8 and may become 21).
// presetOutput: the declaration begins at a name that is its only output.
int ParseHandler(VzParse& p, int32_t recordAt, bool presetOutput);

// Declares a name for the application (name table and store); *id out.
int DeclareVariable(VzParse& p, const VzSpan& name, bool nondumpable, int32_t* id);

// A flag expression was seen: `_menuFlags` is generated at the end.
int AddMenuFlagItem(VzParse& p, char kind, const VzSpan& enable, const VzSpan& check);
int CompileMenuFlags(VzParse& p);

// The plain-script fallback and RunPlainScript: compiles the text as a
// command line, or in a sandboxed frame of its own, ready to run.
int PrepareScriptRun(InterpContext* ictx, const char* text, int32_t length, bool sandboxed);

}  // namespace oxe
