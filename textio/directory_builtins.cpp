#include "textio/directory_builtins.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/descriptors/fd.h"
#include "engine/arguments/builtin_support.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"

namespace oxe {
namespace {

constexpr int kUnknownError = 11;
constexpr int kOsError = 309;

// The path argument at `depth`: 46 for anything but a string, 107 for a NUL.
int PathArg(InterpContext* ctx, int depth, char (&path)[PATH_MAX]) {
  const int status = GetPathStringArg(ctx, depth, path, sizeof path, nullptr);
  return status == kWrongType ? kWrongTypeBuiltin : status;
}

// One matching entry of a listing, in held scratch: its name lies in the
// names after the table, `nameAt` bytes from their start.
struct Entry {
  int32_t nameAt;
  int32_t nameLength;
  double size;
  int32_t isDirectory;
  int32_t unused;
};
static_assert(sizeof(Entry) == 24);

// The entries and their names, held at the far end of the free data stack
// while the listing is printed or pushed.
struct Listing {
  explicit Listing(InterpContext* ctx) : area(ctx) {}
  HeldScratch area;
  int count = 0;
  Entry* entries() const { return area.Data<Entry>(); }
  const char* names() const { return reinterpret_cast<const char*>(area.Data() + 3 * int64_t{count}); }
  const char* NameOf(const Entry& e) const { return names() + e.nameAt; }
};

// The directory part of the pattern (up to its last slash, or "./") and the
// part its names must match ("*.*" stands for every entry, as it always
// has).
struct PatternParts {
  char directory[PATH_MAX + 1];
  const char* wanted;
};

bool SplitPattern(const char* pattern, PatternParts* parts) {
  const char* slash = std::strrchr(pattern, '/');
  if (slash) {
    const size_t length = size_t(slash - pattern + 1);
    std::memcpy(parts->directory, pattern, length);
    parts->directory[length] = '\0';
  } else {
    std::strcpy(parts->directory, "./");
  }
  parts->wanted = slash ? slash + 1 : pattern;
  if (std::strcmp(parts->wanted, "*.*") == 0) parts->wanted = "*";
  return parts->wanted[0] != '\0';
}

// Calls visit(name, isDirectory, size) for each entry of the open directory
// whose name matches; "." and ".." are left out.
template <typename Visit>
void ForEachMatch(DIR* dir, const PatternParts& parts, Visit visit) {
  while (const dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(parts.wanted, name, FNM_PERIOD) != 0) continue;
    char full[PATH_MAX + sizeof d->d_name + 1];
    std::snprintf(full, sizeof full, "%s%s", parts.directory, name);
    struct stat info {};
    const bool known = stat(full, &info) == 0;
    visit(name, known && S_ISDIR(info.st_mode), known ? static_cast<double>(info.st_size) : 0.0);
  }
}

// The entries of the pattern's directory whose names match the pattern's last
// part, sorted by name. The directory is read twice: first to size the held
// scratch, then to fill it (entries that appeared in between are left out).
int ListMatches(const char* pattern, Listing* listing) {
  PatternParts parts;
  if (!SplitPattern(pattern, &parts)) return kOsError;
  DIR* dir = opendir(parts.directory);
  if (dir == nullptr) return kOsError;
  int64_t count = 0, nameBytes = 0;
  ForEachMatch(dir, parts, [&](const char* name, bool, double) {
    ++count;
    nameBytes += int64_t(std::strlen(name));
  });
  if (count == 0 || count > INT32_MAX / 8 || nameBytes > INT32_MAX) {
    closedir(dir);
    return kOsError;
  }
  if (const int status = listing->area.Take(3 * count + ByteUnits(nameBytes))) {
    closedir(dir);
    return status;
  }
  listing->count = static_cast<int>(count);
  rewinddir(dir);
  int filled = 0;
  int32_t at = 0;
  ForEachMatch(dir, parts, [&](const char* name, bool isDirectory, double size) {
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    if (filled == listing->count || at + int64_t{length} > nameBytes) return;
    std::memcpy(const_cast<char*>(listing->names()) + at, name, size_t(length));
    listing->entries()[filled++] = Entry{at, length, size, isDirectory ? 1 : 0, 0};
    at += length;
  });
  closedir(dir);
  listing->count = filled;
  if (filled == 0) return kOsError;
  const char* names = listing->names();
  std::sort(listing->entries(), listing->entries() + filled, [&](const Entry& a, const Entry& b) {
    const int common = std::min(a.nameLength, b.nameLength);
    const int order = std::memcmp(names + a.nameAt, names + b.nameAt, size_t(common));
    return order != 0 ? order < 0 : a.nameLength < b.nameLength;
  });
  return kOk;
}

int PrintEntries(InterpContext* ctx, const Listing& listing) {
  SetFdBuffering(ctx, 1, 1);
  for (int k = 0; k < listing.count; ++k) {
    const Entry e = listing.entries()[k];
    WriteToFd(ctx, 1, listing.NameOf(e), e.nameLength);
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
int PushEntry(InterpContext* ctx, const Listing& listing, int k, const int (&fields)[4]) {
  const Entry e = listing.entries()[k];
  if (int status = PushEmptyStruct(ctx)) return status;
  if (int status = PushUtf8String(ctx, e.nameLength, listing.NameOf(e))) return status;
  if (int status = AppendStructField(ctx, fields[0])) return status;
  if (int status = PushLogicalScalar(ctx, e.isDirectory != 0)) return status;
  if (int status = AppendStructField(ctx, fields[1])) return status;
  // Directories get an empty size, so that every entry has the same fields
  // and a listing with subdirectories still joins into one structure array.
  if (int status = e.isDirectory ? PushEmptyMatrix(ctx) : PushRealScalar(ctx, e.size)) return status;
  if (int status = AppendStructField(ctx, fields[2])) return status;
  if (int status = PushByteString(ctx, 0, "")) return status;
  if (int status = AppendStructField(ctx, fields[3])) return status;
  return MakeList(ctx, 1, true, nullptr, 0);
}

int ReturnEntries(InterpContext* ctx, const Listing& listing) {
  static const char* const kFieldNames[4] = {"name", "isdir", "size", "altname"};
  int fields[4];
  for (int k = 0; k < 4; ++k)
    if (int status = InternIdentifier(ctx, kFieldNames[k], -1, kMaxNameLength, &fields[k]))
      return status;
  const StackMark mark(ctx);
  if (int status = PushEmptyList(ctx)) return status;
  for (int k = 0; k < listing.count; ++k)
    if (int status = PushEntry(ctx, listing, k, fields)) return mark.Restore(ctx, status);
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
    return EndWithoutResult(ctx, 1, nargout);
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
  Listing listing(ctx);
  if (const int status = ListMatches(pattern, &listing)) return status;
  if (nargout >= 1) {
    if (const int status = ReturnEntries(ctx, listing)) return status;
    if (nargin >= 1) DeleteValues(ctx, 1, 1);
    return kOk;
  }
  PrintEntries(ctx, listing);
  if (nargin >= 1) DeleteValues(ctx, 0, 1);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

}  // namespace oxe
