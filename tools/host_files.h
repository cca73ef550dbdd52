// The runner's access to files that a program names: function files
// (NAME.oxe, served through a "+readfn" hook) and library files (NAME.oxl,
// found along the library search path by the file library's "+readlib" hook
// through a callback that reads local files), both looked for in the current
// directory and then in the main file's directory; and the file library's
// table, through which a program opens files itself.
#pragma once

#include <cstdint>
#include <string>

namespace oxe {

struct InterpContext;
struct ExtFunctionRecord;

// Function and library files are looked for in the current directory, then
// in `directory` (the main file's; "" when there is none): both make up the
// library search path.
void SetProgramDirectory(const std::string& directory);

// The table holding the "+readfn" hook, and the file library's table; both
// live as long as the process. Register the file table in front of the other.
const ExtFunctionRecord* FunctionFileTable();
const ExtFunctionRecord* FileLibraryTable();

// The open callback of the library search path: reads a local file (never a
// candidate that looks like a URL). 0 read, 3 larger than the buffer, 300
// not there.
int OpenLocalFile(const char* candidate, uint8_t schemeFlag, char* buffer, int bufferSize,
                  int* length);

}  // namespace oxe
