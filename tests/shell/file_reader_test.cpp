// The reader of library files and URLs, mapped files, files beside the
// executable, the library path from lines, and the text helpers; the host
// builtins' filters and URL checks that no program text can show. URLs are
// read from a server on the loopback address with a certificate of a test
// authority.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "compiler/library_path.h"
#include "engine/status.h"
#include "shell/host/file_reader.h"
#include "shell/host/host_builtins.h"
#include "shell/host/url_reader.h"

// Checks the file and URL reader, file mapping, files beside the executable, UTF-8 and path
// helpers, file filters and launchable URLs, partly with rows of input and expected answer. File
// cases work in a temporary folder that goes away with its object. URL cases start a real openssl
// server through HttpsServer, point the reader at an authority file with SetUrlReaderSettings, and
// then read. Those settings and the library path outlive the call that sets them, so the server's
// destructor and the library path case put them back to empty values.
extern char** environ;

namespace oxe {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one case, removed with all its contents when the object goes out of
// scope. Objects that use its files must be done with them by then.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in the string it is given, so the pattern has to be writable
    // memory and not a literal.
    std::string pattern = "/tmp/file_reader_XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  // The error_code overload reports failure without throwing a filesystem error, which must not
  // leave a destructor.
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // The stream is a temporary, so it is flushed and closed at the end of its statement and the
  // file is complete before its path is returned. Writing a name again replaces the old text.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }

 private:
  fs::path path_;
};

TEST(FileReader, LocalFiles) {
  TempDir dir;
  const std::string ten = dir.Write("ten.oxl", "0123456789");
  const std::string empty = dir.Write("empty.oxl", "");
  struct Row {
    std::string name;
    int capacity;
    int status;
    int size;
    const char* read;
  };
  // A file that exactly fills the capacity succeeds. With capacity 9 the ten-byte file gives
  // kDataOverflow, yet the first nine bytes are delivered and size says 10, so a caller can tell
  // how much room to provide. An empty file counts as not found, and on not found size keeps the
  // -1 it came with.
  const Row rows[] = {
      {ten, 10, kOk, 10, "0123456789"},
      {ten, 20, kOk, 10, "0123456789"},
      {ten, 9, kDataOverflow, 10, "012345678"},  // one byte over: the size of the whole file
      {empty, 10, kFileNotFound, -1, ""},
      {(dir.path() / "missing.oxl").string(), 10, kFileNotFound, -1, ""},
      {dir.path().string(), 10, kFileNotFound, -1, ""},  // a directory
      {"", 10, kFileNotFound, -1, ""},
  };
  for (const Row& row : rows) {
    // Zero-filled and larger than the biggest capacity in the rows, so the bytes read are followed
    // by a terminator and can be compared as a string.
    char buffer[32] = {};
    int size = -1;
    EXPECT_EQ(ReadLibraryFileOrUrl(row.name.c_str(), 0, buffer, row.capacity, &size), row.status) << row.name;
    EXPECT_EQ(size, row.size) << row.name;
    EXPECT_EQ(std::string(buffer), row.read) << row.name;
  }
  // Without a buffer: only whether it can be read.
  int size = -1;
  // The size changes from -1 to 0 here: without a buffer the answer is the status alone, not the
  // length of the file. An empty file is refused in this mode as well.
  EXPECT_EQ(ReadLibraryFileOrUrl(ten.c_str(), 0, nullptr, 0, &size), kOk);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ReadLibraryFileOrUrl(empty.c_str(), 0, nullptr, 0, &size), kFileNotFound);
}

// Only https is read: code comes this way.
TEST(FileReader, OtherSchemesAreRefused) {
  // The scheme is matched exactly, so a longer word beginning with https and the upper-case
  // spelling are refused too. The size left at -1 shows that nothing was delivered.
  for (const char* url : {"http://127.0.0.1:9/x.oxl", "ftp://127.0.0.1/x.oxl", "file:///etc/passwd",
                          "httpsx://127.0.0.1/x", "HTTPS://127.0.0.1:9/x"}) {
    char buffer[16];
    int size = -1;
    EXPECT_EQ(ReadLibraryFileOrUrl(url, 1, buffer, sizeof buffer, &size), kFileNotFound) << url;
    EXPECT_EQ(size, -1) << url;
  }
}

TEST(MappedFile, ReadOnlyAndWritable) {
  TempDir dir;
  const std::string path = dir.Write("data", "abc");
  MappedFile file;
  // The size works in both directions: a read-only open stores the file's length in it, while a
  // writable open takes from it the length wanted.
  int64_t size = 0;
  const void* view = file.Open(path, true, &size);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(file.mapped());
  EXPECT_EQ(size, 3);
  EXPECT_EQ(std::string(static_cast<const char*>(view), 3), "abc");
  file.Close();
  EXPECT_FALSE(file.mapped());
  EXPECT_EQ(file.size(), 0);
  // Writable: created when missing, extended to the size asked for.
  const std::string fresh = (dir.path() / "fresh").string();
  int64_t wanted = 8;
  // Open returns a pointer to const for both modes, so the writable case has to cast the const
  // away before it stores through the view.
  auto* bytes = static_cast<char*>(const_cast<void*>(file.Open(fresh, false, &wanted)));
  ASSERT_NE(bytes, nullptr);
  std::memcpy(bytes, "12345678", 8);
  // The mapping is closed before the file is looked at through the file system, where both its
  // length and its bytes must have arrived.
  file.Close();
  EXPECT_EQ(fs::file_size(fresh), 8u);
  std::ifstream in(fresh);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "12345678");
  // What cannot be mapped leaves the file closed.
  EXPECT_EQ(file.Open((dir.path() / "missing").string(), true, &size), nullptr);
  // An empty file has no bytes to map, so it fails just as a missing one does.
  EXPECT_EQ(file.Open(dir.Write("empty", ""), true, &size), nullptr);
  EXPECT_FALSE(file.mapped());
}

TEST(FilesNextToTheExecutable, PlainNamesOnly) {
  // The process id keeps test programs running at the same time from sharing one file in the
  // executable's folder.
  const std::string name = "file_reader_test_" + std::to_string(::getpid());
  EXPECT_EQ(WriteFileNextToExe(name.c_str(), "hello", 5), 1);
  char buffer[8] = {};
  int64_t length = 0;
  EXPECT_EQ(ReadFileNextToExe(name.c_str(), buffer, sizeof buffer, &length), 1);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // Five bytes do not fit in four, so the call answers 0 but still reports the length needed.
  EXPECT_EQ(ReadFileNextToExe(name.c_str(), buffer, 4, &length), 0);  // too small
  EXPECT_EQ(length, 5);
  fs::remove(ExecutableDirectory() + name);
  // Anything that could lead out of the folder is refused for reading and writing alike: the empty
  // name, the dot names, and names holding a slash or a backslash.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/tmp/x", "a\\b"}) {
    EXPECT_EQ(WriteFileNextToExe(bad, "x", 1), 0) << bad;
    EXPECT_EQ(ReadFileNextToExe(bad, buffer, sizeof buffer, &length), 0) << bad;
  }
  EXPECT_EQ(ReadFileNextToExe("no_such_file_beside_it", buffer, sizeof buffer, &length), 0);
}

TEST(TextHelpers, Utf8Length) {
  EXPECT_EQ(Utf8Length(u"a"), 1);
  EXPECT_EQ(Utf8Length(u"\u00E9"), 2);
  EXPECT_EQ(Utf8Length(u"\u07FF"), 2);
  EXPECT_EQ(Utf8Length(u"\u0800"), 3);
  EXPECT_EQ(Utf8Length(u"\u20AC"), 3);
  // Each UTF-16 unit is measured by itself, so the two surrogates count 3 + 3 = 6, although proper
  // UTF-8 needs 4 bytes for this character. A buffer sized by this length is therefore larger than
  // such text needs.
  EXPECT_EQ(Utf8Length(u"\U0001F600"), 6);  // a surrogate pair, each unit alone
  EXPECT_EQ(Utf8Length(u""), 0);
  EXPECT_EQ(Utf8Length(u"a\u00E9\u20AC"), 6);
}

TEST(TextHelpers, Utf8StringPair) {
  Utf8StringPair pair(u"Caf\u00E9");
  EXPECT_STREQ(pair.GetUtf8(), "Caf\xC3\xA9");
  Utf8StringPair copy;
  // Assignment has to bring over both forms, the wide text and its UTF-8, into an object that was
  // built empty.
  copy = pair;
  EXPECT_EQ(copy.wide(), u"Caf\u00E9");
  EXPECT_STREQ(copy.GetUtf8(), "Caf\xC3\xA9");
}

TEST(TextHelpers, FileNamePart) {
  EXPECT_EQ(std::u16string(FileNamePart(u"/a/b/c.vz")), u"c.vz");
  EXPECT_EQ(std::u16string(FileNamePart(u"a\\b.vz")), u"b.vz");
  EXPECT_EQ(std::u16string(FileNamePart(u"plain")), u"plain");
  EXPECT_EQ(std::u16string(FileNamePart(u"dir/")), u"");
  EXPECT_EQ(std::u16string(FileNamePart(u"")), u"");
}

TEST(TextHelpers, LibraryPathFromLines) {
  struct Row {
    std::u16string text;
    const char* path;
  };
  // Each line is put behind a semicolon, so a path that is not empty begins with one. CR, LF and
  // CR LF each count as one break, and the break that ends "b\r" adds no empty entry.
  const Row rows[] = {
      {u"a\r\nb", ";a;b"}, {u"a\rb\r", ";a;b"}, {u"a\nb", ";a;b"}, {u"", ""}, {u"d\u00E9j\u00E0", ";d\xC3\xA9j\xC3\xA0"},
  };
  for (const Row& row : rows) {
    SetLibraryPathFromLines(row.text);
    char path[64] = {};
    const int n = GetLibraryPath(path, sizeof path);
    EXPECT_EQ(std::string(path, static_cast<size_t>(n)), row.path);
  }
  SetLibraryPath("", 0);
}

TEST(HostBuiltinHelpers, FileFilters) {
  struct Row {
    std::string lines;
    const char* filter;
  };
  // The names are joined with slashes and the patterns with semicolons, followed by the entry for
  // all files. Unknown types are skipped, and if none is known the whole filter is empty. The
  // control character \x01 parts two lines just as a line end does.
  const Row rows[] = {
      {"text/html\nimage/gif", "html/gif|*.html;*.gif|All files|*.*||"},
      {"image/jpeg", "jpeg|*.jpeg|All files|*.*||"},  // the first entry only
      {"text/plain", "txt|*.txt|All files|*.*||"},
      {"application/unknown", ""},
      {"", ""},
      {"nothing/here\r\napplication/pdf\x01" "text/css", "pdf/css|*.pdf;*.css|All files|*.*||"},
      {"Text/HTML", ""},  // the whole line, exactly
  };
  for (const Row& row : rows) EXPECT_EQ(BuildFileFilter(row.lines), row.filter) << row.lines;
  // Lines are taken while the list is shorter than 100 characters.
  std::string many;
  // Forty lines are more than the limit lets in. The length is tested before an entry is added, so
  // a list of 99 characters still takes one more and may end slightly above 100, hence the range
  // from 100 to 103.
  for (int k = 0; k < 40; ++k) many += "application/postscript\n";
  const std::string filter = BuildFileFilter(many);
  const std::string list = filter.substr(0, filter.find('|'));
  EXPECT_GE(list.size(), 100u);
  EXPECT_LT(list.size(), 104u);
}

TEST(HostBuiltinHelpers, LaunchableUrls) {
  TempDir dir;
  const std::string text = dir.Write("notes.txt", "x");
  const std::string program = dir.Write("run.sh", "#!/bin/sh\n");
  // The execute permission is what the program rows below need: the same folder's plain text file
  // may be launched, but this one may not.
  fs::permissions(program, fs::perms::owner_all);
  struct Row {
    std::string url;
    bool launchable;
  };
  // Schemes must be in lower case and have their colon. The program is refused in each spelling of
  // its file URL, with or without slashes, with a host name, and with the dot of run.sh written as
  // %2E.
  const Row rows[] = {
      {"http://example.org", true},    {"ftp://example.org", true},  {"gopher://x", true},
      {"nntp://x", true},              {"news:x", true},             {"mailto:a@b", true},
      {"file://" + text, true},        {"file:" + text, true},       {"https://example.org", true},
      {"HTTP://example.org", false},   {"HTTPS://example.org", false}, {"https//example.org", false},
      {"javascript:x", false},         {"", false},
      {"file://" + program, false},    {"file:" + program, false},   {"file://localhost" + program, false},
      {"file://" + dir.path().string() + "/run%2Esh", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsLaunchableUrl(row.url), row.launchable) << row.url;
}

// --- URLs ---------------------------------------------------------------------------

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A port nothing listens on now.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The port was left at zero for bind, which makes the system choose an unused one; getsockname
  // then tells which it was.
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// Tells whether something listens on the port by connecting and hanging up at once, without
// sending any data.
bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// A test authority, a server certificate it signed for 127.0.0.1, another
// authority that signed nothing, and a server of the directory's files.
class HttpsServer {
 public:
  HttpsServer() {
    const std::string d = dir_.path().string();
    ready_ = Run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
                 "-subj /CN=TestCA") &&
             Run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem "
                 "-days 2 -subj /CN=OtherCA") &&
             Run("cd " + d + " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr "
                 "-subj /CN=localhost") &&
             Run("cd " + d + " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > san.ext && "
                 "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 "
                 "-extfile san.ext");
    if (!ready_) return;
    port_ = FreePort();
    // The server hands out files from its working directory, hence the cd. With exec, openssl
    // takes the place of the shell and keeps its process id, so the signal sent to pid_ in the
    // destructor reaches the server itself.
    const std::string command = "cd " + d + " && exec openssl s_server -quiet -WWW -accept 127.0.0.1:" +
                                std::to_string(port_) + " -cert srv.pem -key srv.key >/dev/null 2>&1";
    char sh[] = "/bin/sh", c[] = "-c";
    std::string text = command;
    char* argv[] = {sh, c, text.data(), nullptr};
    ready_ = posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ) == 0;
    // Waits until the server answers, at most 250 times 20 ms, about five seconds of sleeping. The
    // loop can also end by running out of tries, so the port is tested once more below.
    for (int k = 0; ready_ && k < 250 && !Accepts(port_); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready_ = ready_ && Accepts(port_);
  }
  // The pid stays 0 when nothing was started, and kill with 0 would signal the test's own process
  // group. Waiting reaps the child and ensures it is gone before dir_, a member, removes the
  // folder it serves.
  ~HttpsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    SetUrlReaderSettings(UrlReaderSettings{});
  }
  bool ready() const { return ready_; }
  std::string Url(const std::string& file, const char* scheme = "https") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/" + file;
  }
  std::string Authority(const char* name) const { return (dir_.path() / name).string(); }
  void Write(const std::string& name, const std::string& text) const { dir_.Write(name, text); }

 private:
  TempDir dir_;
  bool ready_ = false;
  int port_ = 0;
  pid_t pid_ = 0;
};

TEST(UrlReader, ReadsFromAVerifiedServer) {
  HttpsServer server;
  if (!server.ready()) GTEST_SKIP() << "no openssl to serve https";
  server.Write("lib.oxl", "function r = f\n  r = 1;\n");
  UrlReaderSettings settings;
  // Without this file the reader has no reason to accept a certificate signed by the test's own
  // authority.
  settings.caFile = server.Authority("ca.pem");
  SetUrlReaderSettings(settings);
  char buffer[64] = {};
  int size = -1;
  ASSERT_EQ(ReadLibraryFileOrUrl(server.Url("lib.oxl").c_str(), 1, buffer, sizeof buffer, &size), kOk);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "function r = f\n  r = 1;\n");
  // Longer than the buffer: 3 with the whole size, as a file answers.
  char small[8] = {};
  EXPECT_EQ(ReadLibraryFileOrUrl(server.Url("lib.oxl").c_str(), 1, small, sizeof small, &size), kDataOverflow);
  // The text has 24 bytes: 14 and a line end, then 8 and a line end. The size is that of the whole
  // text though only 8 bytes were stored.
  EXPECT_EQ(size, 24);
  // All eight places hold text and no terminator follows, so the length must be given.
  EXPECT_EQ(std::string(small, sizeof small), "function");
  // The same server over http is not asked.
  EXPECT_EQ(ReadLibraryFileOrUrl(server.Url("lib.oxl", "http").c_str(), 1, buffer, sizeof buffer, &size),
            kFileNotFound);
}

TEST(UrlReader, RefusesAnUntrustedCertificate) {
  HttpsServer server;
  if (!server.ready()) GTEST_SKIP() << "no openssl to serve https";
  server.Write("lib.oxl", "x");
  char buffer[16];
  int size = -1;
  // Two ways to lack the right authority: a file naming one that did not sign the server's
  // certificate, and no file at all, which leaves the default settings.
  for (const char* authority : {"other.pem", ""}) {
    UrlReaderSettings settings;
    if (authority[0] != '\0') settings.caFile = server.Authority(authority);
    SetUrlReaderSettings(settings);
    EXPECT_EQ(ReadLibraryFileOrUrl(server.Url("lib.oxl").c_str(), 1, buffer, sizeof buffer, &size), kFileNotFound)
        << authority;
    EXPECT_EQ(size, -1);
  }
}

TEST(UrlReader, TheBreakPollStopsTheTransfer) {
  HttpsServer server;
  if (!server.ready()) GTEST_SKIP() << "no openssl to serve https";
  server.Write("lib.oxl", "x");
  UrlReaderSettings settings;
  settings.caFile = server.Authority("ca.pem");
  // The server and its authority are both good here, so the failure expected below can come only
  // from the poll, which asks to stop whenever it is called.
  settings.cancel = [](void*) { return true; };
  SetUrlReaderSettings(settings);
  char buffer[16];
  int size = -1;
  EXPECT_EQ(ReadLibraryFileOrUrl(server.Url("lib.oxl").c_str(), 1, buffer, sizeof buffer, &size), kFileNotFound);
}

}  // namespace
}  // namespace oxe
