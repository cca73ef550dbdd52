#include "shell/host/url_reader.h"

#include <curl/curl.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "engine/status.h"

namespace oxe {
namespace {

UrlReaderSettings settings;

struct Transfer {
  char* buffer;
  int64_t capacity;
  int64_t size = 0;
};

size_t Receive(char* bytes, size_t one, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = one * count;
  // A body past what an int counts is refused.
  if (transfer->size + static_cast<int64_t>(n) > INT_MAX) return 0;
  if (transfer->buffer != nullptr && transfer->size < transfer->capacity) {
    const int64_t room = transfer->capacity - transfer->size;
    std::memcpy(transfer->buffer + transfer->size, bytes, static_cast<size_t>(room < int64_t(n) ? room : int64_t(n)));
  }
  transfer->size += static_cast<int64_t>(n);
  return n;
}

int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return settings.cancel != nullptr && settings.cancel(settings.cancelData) ? 1 : 0;
}

}  // namespace

void SetUrlReaderSettings(const UrlReaderSettings& given) { settings = given; }

int ReadUrl(const char* url, char* buffer, int capacity, int* size) {
  // Code arrives by this path: only a verified https server may send it.
  if (url == nullptr || std::strncmp(url, "https://", 8) != 0) return kFileNotFound;
  static std::once_flag started;
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return kFileNotFound;
  Transfer transfer{buffer, buffer != nullptr ? capacity : 0};
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, settings.totalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vizimath runtime");
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) return kFileNotFound;
  *size = static_cast<int>(transfer.size);
  return transfer.buffer != nullptr && transfer.size > capacity ? kDataOverflow : kOk;
}

}  // namespace oxe
