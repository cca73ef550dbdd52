/*
 * Maps files into memory with POSIX calls and builds the local half of the library reader on that:
 * a lookup either goes to ReadUrl or maps the file, copies what fits and drops the mapping on
 * return. Reads and writes beside the executable use stdio instead, once the name has passed a
 * check and the directory has been taken from /proc/self/exe. The remaining helpers convert,
 * measure or split 16-bit text.
 */
#include "shell/host/file_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "compiler/library_path.h"
#include "engine/status.h"
#include "shell/host/url_reader.h"

namespace oxe {

// Closes the earlier mapping first, so a view handed out before is invalid even when this call
// fails. The members are set after mmap has succeeded; until then each failure path closes the
// local descriptor itself.
const void* MappedFile::Open(const std::string& path, bool readOnly, int64_t* size) {
  Close();
  const int fd = readOnly ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                          : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat info{};
  // A directory can be opened read only on Linux, so the file type is checked before the size is
  // used.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  int64_t bytes = info.st_size;
  // Growth only: a 100-byte file with *size 4096 becomes 4096 bytes, the new ones zero, while with
  // *size 50 it keeps its 100 and *size is set to 100. The file is extended before mapping because
  // touching pages beyond its end raises SIGBUS.
  if (!readOnly && size != nullptr && *size > bytes) {
    if (::ftruncate(fd, static_cast<off_t>(*size)) != 0) {
      ::close(fd);
      return nullptr;
    }
    bytes = *size;
  }
  // An empty file has nothing to map.
  void* view = bytes > 0 ? ::mmap(nullptr, static_cast<size_t>(bytes), readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                                  MAP_SHARED, fd, 0)
                         : MAP_FAILED;
  if (view == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  fd_ = fd;
  view_ = view;
  size_ = bytes;
  if (size != nullptr) *size = bytes;
  return view;
}

void MappedFile::Close() {
  if (view_ != nullptr) ::munmap(view_, static_cast<size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

namespace {

int ReadLocalFile(const char* name, char* buffer, int capacity, int* size) {
  MappedFile file;
  int64_t bytes = 0;
  const void* view = file.Open(name, true, &bytes);
  // An empty file yields no view and so answers kFileNotFound. The INT_MAX test has to come before
  // the narrowing cast below.
  if (view == nullptr || bytes > INT_MAX) return kFileNotFound;
  if (buffer == nullptr) {
    *size = 0;
    return kOk;
  }
  const int whole = static_cast<int>(bytes);
  // A 10-byte file read into a 4-byte buffer copies 4 bytes, sets *size to 10 and answers
  // kDataOverflow, so the caller can retry with enough room.
  std::memcpy(buffer, view, static_cast<size_t>(whole < capacity ? whole : capacity));
  *size = whole;
  return whole > capacity ? kDataOverflow : kOk;
}

}  // namespace

int ReadLibraryFileOrUrl(const char* name, uint8_t schemeFlag, char* buffer, int capacity, int* size) {
  if (name == nullptr || name[0] == '\0') return kFileNotFound;
  int read = 0;
  const int status = schemeFlag != 0 ? ReadUrl(name, buffer, buffer != nullptr ? capacity : 0, &read)
                                     : ReadLocalFile(name, buffer, capacity, &read);
  // On other statuses *size keeps the caller's value.
  if ((status == kOk || status == kDataOverflow) && size != nullptr) *size = buffer != nullptr ? read : 0;
  return status;
}

int64_t Utf8Length(const Utf16String& text) {
  int64_t bytes = 0;
  // For example 'A', U+00E9 and U+20AC count 1 + 2 + 3 = 6 bytes.
  for (const char16_t c : text) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  return bytes;
}

// The pointer belongs to utf8_: it holds until the next GetUtf8, an assignment to this object or
// its destruction.
const char* Utf8StringPair::GetUtf8() {
  utf8_ = WideToUtf8(wide_);
  return utf8_.c_str();
}

std::string ExecutableDirectory() {
  char path[4096];
  // readlink writes no terminator, hence the byte held back for it. For "/opt/oxe/app" the last
  // slash is at index 8, so 9 characters are kept: "/opt/oxe/".
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  path[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

namespace {

// A name that stays beside the executable: no separator, not "." or "..".
bool IsPlainFileName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

}  // namespace

int WriteFileNextToExe(const char* fileName, const void* data, int64_t length) {
  if (!IsPlainFileName(fileName) || length < 0) return 0;
  const std::string directory = ExecutableDirectory();
  if (directory.empty()) return 0;
  std::FILE* out = std::fopen((directory + fileName).c_str(), "wb");
  if (out == nullptr) return 0;
  const bool written = length == 0 || std::fwrite(data, 1, static_cast<size_t>(length), out) == size_t(length);
  // fclose stands first in the condition so that the file is closed even after a short write; it
  // also reports errors from flushing the buffered bytes.
  return std::fclose(out) == 0 && written ? 1 : 0;
}

int ReadFileNextToExe(const char* fileName, void* buffer, int64_t capacity, int64_t* length) {
  if (!IsPlainFileName(fileName)) return 0;
  const std::string directory = ExecutableDirectory();
  if (directory.empty()) return 0;
  std::FILE* in = std::fopen((directory + fileName).c_str(), "rb");
  if (in == nullptr) return 0;
  struct stat info{};
  if (::fstat(::fileno(in), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(in);
    return 0;
  }
  *length = info.st_size;
  const bool fits = info.st_size <= capacity;
  const bool read = fits && (info.st_size == 0 ||
                             std::fread(buffer, 1, static_cast<size_t>(info.st_size), in) == size_t(info.st_size));
  std::fclose(in);
  return read ? 1 : 0;
}

// Clears the path, then appends line by line. In "a\r\nb" the first line ends at index 1, CR and
// LF are both stepped over, and the next starts at 3. An empty line is passed on with length 0.
void SetLibraryPathFromLines(const Utf16String& text) {
  SetLibraryPath("", 0);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    const std::string line = WideToUtf8(text.substr(start, end - start));
    AppendLibraryPath(line.data(), static_cast<int>(line.size()));
    if (end < text.size() && text[end] == u'\r') ++end;
    if (end < text.size() && text[end] == u'\n') ++end;
    start = end;
  }
}

// The result points into the given string, which must be terminated; a path ending in a separator
// gives the empty string.
const char16_t* FileNamePart(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p != u'\0'; ++p)
    if (*p == u'/' || *p == u'\\') name = p + 1;
  return name;
}

}  // namespace oxe
