#include "tools/host_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/library_path.h"
#include "engine/context.h"
#include "engine/extensions/extensions.h"
#include "engine/descriptors/fd.h"
#include "engine/status.h"
#include "textio/charsets.h"
#include "textio/file_library.h"

namespace oxe {
namespace {

constexpr int kLongestName = 32;

// Where function files are looked for, in order: the current directory ("")
// and the main file's directory.
std::vector<std::string> searchDirectories = {""};

// Names come from program text and feval: only an identifier names a file,
// so that no name reaches outside the directory.
bool IsIdentifier(const char* name) {
  if (name == nullptr) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name[0])) return false;
  int n = 0;
  for (; name[n] != '\0'; ++n)
    if (n >= kLongestName || !(letter(name[n]) || digit(name[n]))) return false;
  return true;
}

bool IsRegularFile(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Reads a regular file whole into the buffer: 3 when it does not fit.
int ReadWholeFile(const char* path, char* buffer, int bufferSize, int* length) {
  if (!IsRegularFile(path)) return kFileNotFound;
  if (buffer == nullptr) return kOk;  // only whether it is there
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return kFileNotFound;
  int read = 0;
  for (;;) {
    if (read == bufferSize) {
      // One byte more tells a full buffer from a longer file.
      const bool longer = std::fgetc(in) != EOF;
      std::fclose(in);
      if (longer) return kDataOverflow;
      break;
    }
    const size_t n = std::fread(buffer + read, 1, static_cast<size_t>(bufferSize - read), in);
    if (n == 0) {
      const bool failed = std::ferror(in) != 0;
      std::fclose(in);
      if (failed) return kFileNotFound;
      break;
    }
    read += static_cast<int>(n);
  }
  *length = read;
  return kOk;
}

// "+readfn": function NAME is the first NAME.oxe along the search
// directories, whatever suffix the engine asks for but a VZ file's (which
// the runtimes serve themselves).
int ReadFunctionFile(InterpContext*, const char* name, const char* suffix, const char*, char* buffer,
                     int bufferSize, int* length, int* firstLine, int* sandboxed, intptr_t) {
  if (!IsIdentifier(name) || (suffix != nullptr && std::strcmp(suffix, ".vz") == 0)) return kFileNotFound;
  for (const std::string& directory : searchDirectories) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    path += ".oxe";
    int read = 0;
    const int status = ReadWholeFile(path.c_str(), buffer, bufferSize, &read);
    if (status == kFileNotFound) continue;
    if (status != kOk) return status;  // too large: the runner grows the block and asks again
    if (length) *length = read;
    if (firstLine) *firstLine = 1;
    if (sandboxed) *sandboxed = 0;
    return kOk;
  }
  return kFileNotFound;
}

const ExtFunctionRecord kFunctionFileTable[] = {
    {AsExtFn(&ReadFunctionFile), 0, 0, "+readfn", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

const ExtFunctionRecord kFileLibraryTable[] = {
    {nullptr, 0, 0, "@OXE", 0, 0, 0, 0},
    {nullptr, 0, 0, "=fileio", 0, 0, 0, 0},
    {&FopenBuiltin, 0, 0, "fopen", 1, 2, 1, 1},
    // In line mode the dispatcher asks the read hook for one byte at a time;
    // the write hook's line end is LF, which text mode writes as CR LF.
    {AsExtFn(&FileReadHook), 0, 0, "+read", 0, 0, 0, 0},
    {AsExtFn(&FileWriteHook), 0, 0, "+write", 1, 0, 0, 0},
    {AsExtFn(&FileCloseHook), 0, 0, "+fclose", 0, 0, 0, 0},
    {AsExtFn(&FileIoControlHook), 0, 0, "+iocontrol", 0, 0, 0, 0},
    {AsExtFn(&ReadLibraryFromPath), reinterpret_cast<intptr_t>(&OpenLocalFile), 0, "+readlib", 0,
     0, 0, 0},
    {AsExtFn(&ConvertCharsetHook), 0, 0, "+convertcharset", 0, 0, 0, 0},
    {nullptr, 0, 0, "", 0, 0, 0, 0},
};

}  // namespace

int OpenLocalFile(const char* candidate, uint8_t schemeFlag, char* buffer, int bufferSize,
                  int* length) {
  if (schemeFlag != 0 || candidate == nullptr || candidate[0] == '\0') return kFileNotFound;
  int read = 0;
  const int status = ReadWholeFile(candidate, buffer, bufferSize, &read);
  if (status == kOk && length) *length = read;
  return status;
}

void SetProgramDirectory(const std::string& directory) {
  searchDirectories = {""};
  // The path's first entry is empty: the name alone, in the current directory.
  std::string path;
  if (!directory.empty()) {
    searchDirectories.push_back(directory);
    // '%' would begin a template in a path entry. A ';' cannot be written in
    // one: libraries of such a directory are not found, its function files
    // still are.
    if (directory.find(';') == std::string::npos) {
      path = ";";
      for (const char c : directory) path += c == '%' ? std::string("%%") : std::string(1, c);
    }
  }
  SetPathSeparator('/');
  SetLibraryPath(path.c_str(), static_cast<int>(path.size()));
}

const ExtFunctionRecord* FunctionFileTable() { return kFunctionFileTable; }
const ExtFunctionRecord* FileLibraryTable() { return kFileLibraryTable; }

}  // namespace oxe
