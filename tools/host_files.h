// The runner's access to files that a program names: function files
// (NAME.oxe beside the main file, served through a "+readfn" hook) and
// library files (NAME.oxl, found along the library search path by the file
// library's "+readlib" hook through a callback that reads local files), and
// the file library's table, through which a program opens files itself.
#pragma once

#include <cstdint>
#include <string>

namespace oxe {

struct InterpContext;
struct ExtFunctionRecord;

// Sets the directory that function and library files are read from ("" for
// the current directory) and makes it the whole library search path.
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
