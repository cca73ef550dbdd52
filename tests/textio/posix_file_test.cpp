// The file layer under the file library: complete reads and writes over
// short transfers and interrupted calls, refusal of what is not a regular
// file, and a read-ahead that positions, lengths and writes never see.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_directory.h"
#include "textio/posix_file.h"

namespace oxe {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void CloseWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(ReadFully, ContinuesAfterShortReads) {
  Pipe pipe;
  std::thread writer([&] {
    for (char c : std::string("abcdefgh")) {
      ASSERT_EQ(::write(pipe.fds[1], &c, 1), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pipe.CloseWriter();
  });
  char buffer[16] = {};
  EXPECT_EQ(ReadFully(pipe.fds[0], buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  // The rest, and then the end of the data: the count of what there was.
  EXPECT_EQ(ReadFully(pipe.fds[0], buffer, 16), 2);
  EXPECT_EQ(std::string(buffer, 2), "gh");
  writer.join();
}

std::atomic<int> signalsSeen{0};
void CountSignal(int) { ++signalsSeen; }

TEST(ReadFully, RepeatsACallInterruptedByASignal) {
  // No SA_RESTART: a blocked read returns EINTR when the signal arrives.
  struct sigaction action = {}, previous = {};
  action.sa_handler = &CountSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  signalsSeen = 0;
  Pipe pipe;
  const pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(::write(pipe.fds[1], "xy", 2), 2);
  });
  char buffer[2] = {};
  EXPECT_EQ(ReadFully(pipe.fds[0], buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "xy");
  writer.join();
  EXPECT_EQ(signalsSeen.load(), 1);
  ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(WriteFully, WritesMoreThanAPipeTakesAtOnce) {
  Pipe pipe;
  const std::string data(256 * 1024, 'q');
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(pipe.fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  EXPECT_TRUE(WriteFully(pipe.fds[1], data.data(), data.size()));
  pipe.CloseWriter();
  reader.join();
  EXPECT_EQ(received, data);
}

TEST(PosixFile, OpensRegularFilesOnly) {
  test::TempDirectory dir;
  dir.Write("f.txt", "abc");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  PosixFile file;
  EXPECT_FALSE(file.Open(dir.path().c_str(), FileOpenMode::kRead));
  // Neither waits for a writer nor takes the pipe.
  EXPECT_FALSE(file.Open(dir.File("fifo").c_str(), FileOpenMode::kRead));
  EXPECT_FALSE(file.Open(dir.File("fifo").c_str(), FileOpenMode::kCreate));
  EXPECT_FALSE(file.Open(dir.File("missing").c_str(), FileOpenMode::kRead));
  EXPECT_FALSE(file.Open(dir.File("missing").c_str(), FileOpenMode::kReadWrite));
  EXPECT_TRUE(file.Open(dir.File("f.txt").c_str(), FileOpenMode::kRead));
  EXPECT_EQ(file.Length(), 3);
  EXPECT_FALSE(file.Write("x", 1));  // opened for reading only
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.Read("f.txt"), "abc");
}

TEST(PosixFile, ReadAheadIsInvisible) {
  test::TempDirectory dir;
  dir.Write("f.txt", "abcdef");
  PosixFile file;
  ASSERT_TRUE(file.Open(dir.File("f.txt").c_str(), FileOpenMode::kReadWrite));
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(file.Position(), 1);
  EXPECT_EQ(file.ByteBeforePosition(), 'a');
  // A write lands at the position, not after what was read ahead, and the
  // next read sees it.
  EXPECT_TRUE(file.Write("X", 1));
  EXPECT_EQ(file.Position(), 2);
  char rest[8] = {};
  EXPECT_EQ(file.Read(rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest, 4), "cdef");
  EXPECT_EQ(file.Read(rest, 1), 0);
  EXPECT_EQ(dir.Read("f.txt"), "aXcdef");
  // Seeks inside and outside what was read, from every origin.
  EXPECT_EQ(file.Seek(1, 0), 1);
  EXPECT_EQ(file.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'X');
  EXPECT_EQ(file.Seek(-2, 2), 4);
  EXPECT_EQ(file.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'e');
  EXPECT_EQ(file.Seek(-5, 1), 0);
  EXPECT_EQ(file.ByteBeforePosition(), -1);
  EXPECT_EQ(file.Seek(-1, 1), -1);  // before the start
  EXPECT_EQ(file.Position(), 0);
  // A write past the end extends the file, as the length then says.
  EXPECT_EQ(file.Seek(8, 0), 8);
  EXPECT_TRUE(file.Write("Z", 1));
  EXPECT_EQ(file.Length(), 9);
}

TEST(PosixFile, LargeReadsGoStraightThrough) {
  test::TempDirectory dir;
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  dir.Write("big", data);
  PosixFile file;
  ASSERT_TRUE(file.Open(dir.File("big").c_str(), FileOpenMode::kRead));
  std::string back(data.size(), '\0');
  EXPECT_EQ(file.Read(back.data(), 3), 3);
  EXPECT_EQ(file.Read(back.data() + 3, back.size() - 3), static_cast<int64_t>(back.size() - 3));
  EXPECT_EQ(back, data);
  EXPECT_EQ(file.Position(), static_cast<int64_t>(data.size()));
}

TEST(PosixFile, CreateEmptiesAnExistingFile) {
  test::TempDirectory dir;
  dir.Write("f.txt", "old text");
  PosixFile file;
  ASSERT_TRUE(file.Open(dir.File("f.txt").c_str(), FileOpenMode::kCreate));
  EXPECT_EQ(file.Length(), 0);
  EXPECT_TRUE(file.Write("new", 3));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.Read("f.txt"), "new");
}

}  // namespace
}  // namespace oxe
