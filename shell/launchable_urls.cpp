#include "shell/launchable_urls.h"

#include <sys/stat.h>

namespace oxe {
namespace {

// Secure web addresses are the common case today: "https:" is taken as
// "http:" is.
constexpr const char* kLaunchablePrefixes[] = {"http:", "https:", "ftp:", "gopher:", "nntp:",
                                               "news:", "mailto:", "file:"};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path a "file:" URL names, its %XX escapes decoded.
std::string FileUrlPath(const std::string& url) {
  std::string rest = url.substr(5);
  if (rest.rfind("//", 0) == 0) {
    const size_t slash = rest.find('/', 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  std::string path;
  for (size_t k = 0; k < rest.size(); ++k) {
    if (rest[k] == '%' && k + 2 < rest.size() && HexValue(rest[k + 1]) >= 0 && HexValue(rest[k + 2]) >= 0) {
      path += static_cast<char>(16 * HexValue(rest[k + 1]) + HexValue(rest[k + 2]));
      k += 2;
    } else {
      path += rest[k];
    }
  }
  return path;
}

}  // namespace

bool IsLaunchableUrl(const std::string& url) {
  bool prefixed = false;
  for (const char* prefix : kLaunchablePrefixes) prefixed = prefixed || url.rfind(prefix, 0) == 0;
  if (!prefixed) return false;
  // The opener would run a program that a file URL names.
  if (url.rfind("file:", 0) == 0) {
    struct stat info{};
    const std::string path = FileUrlPath(url);
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
      return false;
  }
  return true;
}

}  // namespace oxe
