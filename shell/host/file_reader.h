// Reading library files and URLs for the file library's "+readlib" hook,
// files mapped into memory, files next to the executable, and the shell's
// small text helpers over 16-bit strings.
#pragma once

#include <cstdint>
#include <string>

#include "shell/wide_strings.h"

namespace oxe {

// The reader of library candidates (the library search path's open
// callback): a URL (schemeFlag set) through ReadUrl, else a local file.
// 0 read, 3 larger than the buffer (*size then holds the whole size, the
// buffer its first `capacity` bytes), 300 cannot be read. Without a buffer
// only whether it can be read (*size 0).
int ReadLibraryFileOrUrl(const char* name, uint8_t schemeFlag, char* buffer, int capacity, int* size);

// A file mapped into memory; closed when destroyed.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Read only: an existing file, shared for reading. Otherwise the file is
  // created when missing and extended to *size when given and longer.
  // The view, or null (the file left closed); *size receives the size.
  const void* Open(const std::string& path, bool readOnly, int64_t* size);
  void Close();
  bool mapped() const { return view_ != nullptr; }
  void* view() const { return view_; }
  int64_t size() const { return size_; }

 private:
  int fd_ = -1;
  void* view_ = nullptr;
  int64_t size_ = 0;
};

// Bytes of the UTF-8 form of a 16-bit string, counting each unit alone:
// 1 below 0x80, 2 below 0x800, else 3 (a surrogate pair counts 6).
int64_t Utf8Length(const Utf16String& text);

// A 16-bit string with a UTF-8 copy made when asked for.
class Utf8StringPair {
 public:
  Utf8StringPair() = default;
  explicit Utf8StringPair(Utf16String text) : wide_(std::move(text)) {}
  Utf8StringPair& operator=(const Utf8StringPair& other) {
    wide_ = other.wide_;
    utf8_.clear();
    return *this;
  }
  const Utf16String& wide() const { return wide_; }
  // Makes the UTF-8 copy again from the 16-bit string.
  const char* GetUtf8();

 private:
  Utf16String wide_;
  std::string utf8_;
};

// The directory of the running executable, with its final '/'.
std::string ExecutableDirectory();
// A file beside the executable: only a plain file name (no directory part,
// not "." or ".."). 1 written or read, 0 failed; reading answers 0 when the
// file is longer than the capacity (*length then holds its length).
int WriteFileNextToExe(const char* fileName, const void* data, int64_t length);
int ReadFileNextToExe(const char* fileName, void* buffer, int64_t capacity, int64_t* length);

// Replaces the library search path by the lines of the text (lines end at
// CR, a LF right after it skipped, or at a lone LF).
void SetLibraryPathFromLines(const Utf16String& text);

// What follows the last '/' or '\' of a path (the path itself without one).
const char16_t* FileNamePart(const char16_t* path);

}  // namespace oxe
