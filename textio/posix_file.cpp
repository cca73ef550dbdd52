/*
 * Reads and writes regular files on POSIX calls, keeping its own position and a read-ahead buffer.
 * Reads are served from that buffer first and then from the system, while writes bypass it and
 * discard it. Every transfer of an open file names its offset, so position_ alone decides where
 * bytes go. The buffer holds the file's bytes from position_ - next_ on, and reading, seeking and
 * looking one byte back all rely on that.
 */
#include "textio/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace oxe {

int64_t ReadFully(int fd, void* buffer, size_t size, int64_t offset) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // Both the target and the offset advance by done, so a short read resumes where it stopped:
    // 100 bytes wanted at 500 with 30 delivered continues with 70 at 530.
    const ssize_t n = offset >= 0 ? ::pread(fd, out + done, size - done,
                                            static_cast<off_t>(offset + static_cast<int64_t>(done)))
                                  : ::read(fd, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // the end of the data
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool WriteFully(int fd, const void* bytes, size_t size, int64_t offset) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = offset >= 0 ? ::pwrite(fd, in + done, size - done,
                                             static_cast<off_t>(offset + static_cast<int64_t>(done)))
                                  : ::write(fd, in + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // no progress: the device takes nothing more
    done += static_cast<size_t>(n);
  }
  return true;
}

PosixFile::~PosixFile() { Close(); }

// An already open file is closed first, and the members are set only after every step has
// succeeded, so a failed open leaves the object closed.
bool PosixFile::Open(const char* path, FileOpenMode mode) {
  Close();
  // O_NOCTTY keeps a terminal from becoming the controlling one before the file type check refuses
  // it.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a pipe must not hold the open
  switch (mode) {
    case FileOpenMode::kRead: flags |= O_RDONLY; break;
    case FileOpenMode::kReadWrite: flags |= O_RDWR; break;
    case FileOpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
  }
  int fd = -1;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // Emptied only once it is known to be a regular file.
  if (mode == FileOpenMode::kCreate && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  buffer_ = new (std::nothrow) unsigned char[kBufferSize];
  if (buffer_ == nullptr) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  writable_ = mode != FileOpenMode::kRead;
  position_ = 0;
  next_ = filled_ = 0;
  return true;
}

bool PosixFile::Close() {
  // Closing twice is harmless, which lets the destructor and Open call this unconditionally.
  if (fd_ < 0) return true;
  // A close interrupted by a signal has closed the descriptor all the same
  // on Linux: it is never repeated.
  const bool closed = ::close(fd_) == 0 || errno == EINTR;
  fd_ = -1;
  delete[] buffer_;
  buffer_ = nullptr;
  next_ = filled_ = 0;
  return closed;
}

void PosixFile::DropReadAhead() { next_ = filled_ = 0; }

int64_t PosixFile::Read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  // What was read ahead first.
  if (next_ < filled_) {
    const size_t take = size < filled_ - next_ ? size : filled_ - next_;
    std::memcpy(out, buffer_ + next_, take);
    next_ += take;
    done = take;
    position_ += static_cast<int64_t>(take);
  }
  if (done == size) return static_cast<int64_t>(done);
  // The buffer is used up here. Resetting it matters for the direct read below, which moves
  // position_ without touching next_; a stale next_ would misplace the window for Seek and
  // ByteBeforePosition.
  DropReadAhead();
  // A large request goes straight into the caller's buffer.
  if (size - done >= kBufferSize) {
    const int64_t n = ReadFully(fd_, out + done, size - done, position_);
    if (n < 0) return -1;
    position_ += n;
    return static_cast<int64_t>(done) + n;
  }
  // Fills the whole buffer however little was asked: a 1-byte read at 0 of a large file leaves
  // next_ at 1 and 65535 bytes ready.
  const int64_t n = ReadFully(fd_, buffer_, kBufferSize, position_);
  if (n < 0) return -1;
  filled_ = static_cast<size_t>(n);
  const size_t take = size - done < filled_ ? size - done : filled_;
  std::memcpy(out + done, buffer_, take);
  next_ = take;
  position_ += static_cast<int64_t>(take);
  return static_cast<int64_t>(done + take);
}

bool PosixFile::Write(const void* bytes, size_t size) {
  if (fd_ < 0 || !writable_) return false;
  // The buffered bytes may be the ones overwritten, and position_ is about to move without next_.
  DropReadAhead();
  if (!WriteFully(fd_, bytes, size, position_)) return false;
  position_ += static_cast<int64_t>(size);
  return true;
}

int64_t PosixFile::Length() const {
  if (fd_ < 0) return -1;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

int64_t PosixFile::Seek(int64_t offset, int origin) {
  if (fd_ < 0) return -1;
  int64_t base = 0;
  if (origin == 1) {
    base = position_;
  } else if (origin == 2) {
    base = Length();
    if (base < 0) return -1;
  } else if (origin != 0) {
    return -1;
  }
  // Tested before adding, so the sum can't overflow; from base 10, an offset of -11 is refused. A
  // target past the end is accepted.
  if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset)) return -1;
  const int64_t target = base + offset;
  // Inside what was read ahead the bytes stay usable.
  const int64_t aheadStart = position_ - static_cast<int64_t>(next_);
  if (target >= aheadStart && target <= position_ + static_cast<int64_t>(filled_ - next_)) {
    next_ = static_cast<size_t>(target - aheadStart);
  } else {
    DropReadAhead();
  }
  position_ = target;
  return position_;
}

bool PosixFile::Flush() { return fd_ >= 0; }

int PosixFile::ByteBeforePosition() {
  if (fd_ < 0 || position_ == 0) return -1;
  // Consumed bytes stay in the buffer, so the previous one is usually at hand; otherwise one byte
  // is read at its offset, leaving position and buffer alone.
  if (next_ > 0) return buffer_[next_ - 1];
  unsigned char byte = 0;
  return ReadFully(fd_, &byte, 1, position_ - 1) == 1 ? byte : -1;
}

}  // namespace oxe
