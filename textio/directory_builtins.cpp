#include "textio/directory_builtins.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fd.h"
#include "engine/identifiers.h"
#include "engine/lists.h"
#include "engine/push.h"
#include "engine/stack_ops.h"
#include "engine/status.h"
#include "engine/text_args.h"

namespace oxe {
namespace {

constexpr int kUnknownError = 11;
constexpr int kOsError = 309;

// The path argument at `depth`: 46 for anything but a string, 107 for a NUL.
int PathArg(InterpContext* ctx, int depth, char (&path)[PATH_MAX]) {
  const int status = GetPathStringArg(ctx, depth, path, sizeof path, nullptr);
  return status == kWrongType ? kWrongTypeBuiltin : status;
}

struct Entry {
  std::string name;
  bool isDirectory;
  double size;
};

// The entries of the pattern's directory whose names match the pattern's last
// part, sorted by name. "*.*" stands for every entry, as it always has; "."
// and ".." are left out.
int ListMatches(const char* pattern, std::vector<Entry>* entries) {
  const char* slash = std::strrchr(pattern, '/');
  std::string directory = slash ? std::string(pattern, slash - pattern + 1) : std::string("./");
  std::string wanted = slash ? slash + 1 : pattern;
  if (wanted == "*.*") wanted = "*";
  if (wanted.empty()) return kOsError;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return kOsError;
  while (const dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(wanted.c_str(), name, FNM_PERIOD) != 0) continue;
    struct stat info {};
    const std::string full = directory + name;
    const bool known = stat(full.c_str(), &info) == 0;
    entries->push_back({name, known && S_ISDIR(info.st_mode),
                        known ? static_cast<double>(info.st_size) : 0.0});
  }
  closedir(dir);
  if (entries->empty()) return kOsError;
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return kOk;
}

int PrintEntries(InterpContext* ctx, const std::vector<Entry>& entries) {
  SetFdBuffering(ctx, 1, 1);
  for (const Entry& e : entries) {
    WriteToFd(ctx, 1, e.name.data(), static_cast<int>(e.name.size()));
    if (e.isDirectory) {
      WriteToFd(ctx, 1, "/", 1);
    } else {
      WriteToFd(ctx, 1, " ", 1);
      WriteNumberToFd(ctx, 1, e.size);
    }
    WriteToFd(ctx, 1, " ", 1);  // the alternate name, which this platform lacks
    WriteNewlineToFd(ctx, 1);
  }
  SetFdBuffering(ctx, 1, 0);
  return kOk;
}

// One structure per entry, appended to the list below it.
int PushEntry(InterpContext* ctx, const Entry& e, const int (&fields)[4]) {
  if (int status = PushEmptyStruct(ctx)) return status;
  if (int status = PushUtf8String(ctx, static_cast<int>(e.name.size()), e.name.data())) return status;
  if (int status = AppendStructField(ctx, fields[0])) return status;
  if (int status = PushLogicalScalar(ctx, e.isDirectory)) return status;
  if (int status = AppendStructField(ctx, fields[1])) return status;
  // Directories get an empty size, so that every entry has the same fields
  // and a listing with subdirectories still joins into one structure array.
  if (int status = e.isDirectory ? PushEmptyMatrix(ctx) : PushRealScalar(ctx, e.size)) return status;
  if (int status = AppendStructField(ctx, fields[2])) return status;
  if (int status = PushByteString(ctx, 0, "")) return status;
  if (int status = AppendStructField(ctx, fields[3])) return status;
  return MakeList(ctx, 1, true, nullptr, 0);
}

int ReturnEntries(InterpContext* ctx, const std::vector<Entry>& entries) {
  static const char* const kFieldNames[4] = {"name", "isdir", "size", "altname"};
  int fields[4];
  for (int k = 0; k < 4; ++k)
    if (int status = InternIdentifier(ctx, kFieldNames[k], -1, kMaxNameLength, &fields[k]))
      return status;
  const StackMark mark(ctx);
  if (int status = PushEmptyList(ctx)) return status;
  for (const Entry& e : entries)
    if (int status = PushEntry(ctx, e, fields)) return mark.Restore(ctx, status);
  if (int status = ListToStructArray(ctx)) return mark.Restore(ctx, status);
  return kOk;
}

}  // namespace

int CurrentDirectoryFn(InterpContext* ctx, int nargin, int nargout) {
  if (nargin >= 1) {
    if (nargout > 0) return kTooManyArgout;
    char path[PATH_MAX];
    if (const int status = PathArg(ctx, 0, path)) return status;
    // A failed change is reported, and the directory stays what it was.
    if (chdir(path) != 0) return kOsError;
    DeleteValues(ctx, 0, 1);
    return nargout < 0 ? PushVoid(ctx) : kOk;
  }
  char path[PATH_MAX];
  if (getcwd(path, sizeof path) == nullptr) return kUnknownError;
  const int length = static_cast<int>(std::strlen(path));
  if (nargout >= 1) return PushUtf8String(ctx, length, path);
  WriteToFd(ctx, 1, path, length);
  WriteNewlineToFd(ctx, 1);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

int DirectoryListFn(InterpContext* ctx, int nargin, int nargout) {
  char pattern[PATH_MAX] = "*.*";
  if (nargin >= 1)
    if (const int status = PathArg(ctx, 0, pattern)) return status;
  std::vector<Entry> entries;
  if (const int status = ListMatches(pattern, &entries)) return status;
  if (nargout >= 1) {
    if (const int status = ReturnEntries(ctx, entries)) return status;
    if (nargin >= 1) DeleteValues(ctx, 1, 1);
    return kOk;
  }
  PrintEntries(ctx, entries);
  if (nargin >= 1) DeleteValues(ctx, 0, 1);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

}  // namespace oxe
