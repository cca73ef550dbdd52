// framework/vz/ reads VZ texts into instances; this header is its entry.
// Behind it: vz_lexer.h (the lexical layer), vz_statements.h and
// vz_parse_state.h (the statements and the state of one parse) and
// app_loading_hooks.h (loads from running code and the "+readlib" hook).
//
// Loading an application from its VZ text: the parse that turns the text
// into the instance's records, names, declared variables and compiled
// functions, and the load entries in front of it (library files refused,
// data files recognised, the previous instance closed in single-instance
// mode, the whole load repeated after the block has grown).
//
// A parse that fails leaves nothing behind: no instance, no records, no
// names, no library functions, and the next instance ID is the one it found.
#pragma once

#include <cstdint>

#include "framework/framework_context.h"

namespace oxe {

// Called for each extension statement with the library's name; a non-zero
// answer ends the parse with it.
using ExtensionRequestFn = int (*)(FrameworkContext* ctx, const char* name, int32_t length, void* user);

struct ParseRequest {
  FrameworkContext* context = nullptr;
  int32_t* instance = nullptr;  // out: the new instance, -1 for an OXE library text
  const char* name = nullptr;   // the VZ file's name; may be null
  int32_t nameLength = -1;      // negative: up to its NUL
  const char* path = nullptr;   // NUL-ended; may be null
  const char* text = nullptr;   // null: the file is read by name and path
  int32_t textLength = 0;
  int32_t line = 1;             // where the parse stands; -1 after the last statement
  const char* dataText = nullptr;  // replaces the data section; may be null
  int32_t dataLength = 0;
  bool keepSource = false;
  ExtensionRequestFn extension = nullptr;
  void* user = nullptr;
  // The load comes from sandboxed code: the instance is sandboxed, and a
  // text that is not a VZ file runs sandboxed.
  bool sandboxed = false;
};

int ParseAppText(ParseRequest& request);

// The host's entry for a file it opened: 10058 for a library file, a data
// file loads the VZ file it names with its text as data. *isDataFile tells
// which it was.
int LoadAppOrDataText(FrameworkContext** holder, int32_t* instance, const char* name, int32_t nameLength,
                      const char* path, const char* text, int32_t textLength, bool keepSource,
                      bool* isDataFile, ExtensionRequestFn extension, void* user);
// Closes the only instance in single-instance mode, then parses, growing
// the block and repeating while the parse runs out of room.
int LoadAppText(FrameworkContext** holder, int32_t* instance, const char* name, int32_t nameLength,
                const char* path, const char* text, int32_t textLength, const char* dataText,
                int32_t dataLength, bool keepSource, ExtensionRequestFn extension, void* user);

// Gives an instance a new ID: the new one, or the old one when the new one
// is taken or the instance has no records; -1 for an unknown instance.
int32_t RenameInstance(FrameworkContext* ctx, int32_t oldId, int32_t newId);

// A data file's first line: "%VZ " and the VZ file's name, which must be a
// plain file name beside the data file (no '/', '\\' or ':', not "." or
// ".."). 0 with the name copied and NUL-ended; 10057 for any other text;
// 10000 when the name does not fit capacity bytes.
int ReadDataFileHeader(const char* text, int32_t length, char* name, int32_t capacity, int32_t* nameLength);

// The library of an application's functions: "_VZ_" and at most
// kAppLibraryNameBytes of its name up to the first '.', every byte other
// than a letter, digit or '_' made '_'. *length excludes the NUL; buffer
// holds 36 bytes.
void AppLibraryName(const char* name, int32_t nameLength, char* buffer, int32_t* length);

}  // namespace oxe
