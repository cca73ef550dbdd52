// The file layer under the file library: regular files opened by a path,
// read through a buffer of the layer's own and written straight through, on
// POSIX calls. Reading ahead is invisible: the position, the length and the
// end-of-file test answer as if every byte were read from the system one at a
// time, so that a line reader asking for one byte per call stays cheap.
//
// Every call is complete or failed: a short read or write from the system is
// continued, and a call interrupted by a signal is repeated, so the caller
// never sees either.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oxe {

// Reads until `size` bytes arrived or the data ended: the count read, or -1
// on an error of the system. With an offset of 0 or more the bytes are read
// from there and the descriptor's own offset stays; with -1 they are read
// from that offset (pipes and terminals).
int64_t ReadFully(int fd, void* buffer, size_t size, int64_t offset = -1);
// Writes all `size` bytes (at `offset` as above); false on an error.
bool WriteFully(int fd, const void* bytes, size_t size, int64_t offset = -1);

enum class FileOpenMode {
  kRead,       // read only; the file must exist
  kReadWrite,  // read and write; the file must exist
  kCreate,     // read and write; created, or emptied when it exists
};

class PosixFile {
 public:
  PosixFile() = default;
  ~PosixFile();
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Opens a regular file by its path (UTF-8 bytes, NUL-terminated; never
  // interpreted further). Directories, devices and pipes are refused, and
  // opening never waits for another process. False when it cannot be opened.
  bool Open(const char* path, FileOpenMode mode);
  // Closes the file; false when the system reported an error on closing.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Up to `size` bytes from the position: the count (0 at the end of the
  // data), or -1 on an error.
  int64_t Read(void* buffer, size_t size);
  // All `size` bytes at the position; false on an error (a file opened for
  // reading only refuses every write).
  bool Write(const void* bytes, size_t size);
  // Moves the position to `offset` from the start (origin 0), the position
  // (1) or the end (2); a position before the start is refused. The new
  // position, or -1.
  int64_t Seek(int64_t offset, int origin);
  int64_t Position() const { return position_; }
  // The length of the file, or -1 on an error.
  int64_t Length() const;
  // Hands what was written to the system; nothing is held back by this
  // layer, so this only reports whether the file is still usable.
  bool Flush();
  // The byte just before the position, or -1 at the start or on an error.
  int ByteBeforePosition();

 private:
  void DropReadAhead();

  static constexpr size_t kBufferSize = 64 * 1024;
  int fd_ = -1;
  bool writable_ = false;
  int64_t position_ = 0;  // where the next byte is read or written
  // Bytes read ahead: buffer_[next_ .. filled_) are the file's bytes from
  // position_ on. Every call names its offset, so the descriptor's own
  // offset is never used.
  unsigned char* buffer_ = nullptr;
  size_t next_ = 0, filled_ = 0;
};

}  // namespace oxe
