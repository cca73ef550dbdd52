/*
 * Fetches an https URL into a caller's buffer through libcurl, whose functions are looked up at
 * run time. ReadUrl checks the scheme, takes the function table from LoadCurl, sets up a handle of
 * its own for the call and blocks until the transfer ends. Meanwhile libcurl hands the body piece
 * by piece to Receive, which fills the Transfer on ReadUrl's stack, and calls Progress, which asks
 * the host whether to stop. Failures of every kind come back as the one code kFileNotFound.
 */
#include "shell/host/url_reader.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "engine/status.h"

namespace oxe {
namespace {

// Read while a handle is set up and by Progress during the transfer, so cancelData must stay valid
// as long as a read may run.
UrlReaderSettings settings;

// The size counts the whole body received, and can therefore exceed the capacity; the bytes stored
// are the smaller of the two.
struct Transfer {
  char* buffer;
  int64_t capacity;
  int64_t size = 0;
};

// libcurl takes a return value other than the bytes offered as a write error and ends the
// transfer.
size_t Receive(char* bytes, size_t one, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = one * count;
  // A body past what an int counts is refused.
  if (transfer->size + static_cast<int64_t>(n) > INT_MAX) return 0;
  if (transfer->buffer != nullptr && transfer->size < transfer->capacity) {
    const int64_t room = transfer->capacity - transfer->size;
    // With a capacity of 10 and 8 bytes held, a piece of 5 has 2 bytes copied, and the size still
    // becomes 13.
    std::memcpy(transfer->buffer + transfer->size, bytes, static_cast<size_t>(room < int64_t(n) ? room : int64_t(n)));
  }
  transfer->size += static_cast<int64_t>(n);
  return n;
}

// A non-zero result makes libcurl abort, which ReadUrl then reports like a failed transfer.
int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return settings.cancel != nullptr && settings.cancel(settings.cancelData) ? 1 : 0;
}

// The transfer library is loaded when the first URL is read, not with the
// program: it and the libraries it needs cost every start a third of its
// time in the dynamic loader, and few programs read a URL.
struct CurlFunctions {
  CURLcode (*globalInit)(long flags) = nullptr;
  CURL* (*easyInit)() = nullptr;
  // Must stay variadic like the real function, since the arguments are passed by that calling
  // convention.
  CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...) = nullptr;
  CURLcode (*easyPerform)(CURL* curl) = nullptr;
  void (*easyCleanup)(CURL* curl) = nullptr;
};

// Null when the library or one of its functions is not there.
const CurlFunctions* LoadCurl() {
  static CurlFunctions functions;
  static bool loaded = false;
  static std::once_flag once;
  // Runs once even when threads race here; a failed load is remembered and not tried again. The
  // library is not closed after a successful load, so the pointers stay good.
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    functions.globalInit = reinterpret_cast<decltype(functions.globalInit)>(dlsym(library, "curl_global_init"));
    functions.easyInit = reinterpret_cast<decltype(functions.easyInit)>(dlsym(library, "curl_easy_init"));
    functions.easySetopt = reinterpret_cast<decltype(functions.easySetopt)>(dlsym(library, "curl_easy_setopt"));
    functions.easyPerform = reinterpret_cast<decltype(functions.easyPerform)>(dlsym(library, "curl_easy_perform"));
    functions.easyCleanup = reinterpret_cast<decltype(functions.easyCleanup)>(dlsym(library, "curl_easy_cleanup"));
    loaded = functions.globalInit && functions.easyInit && functions.easySetopt && functions.easyPerform &&
             functions.easyCleanup;
    if (loaded) functions.globalInit(CURL_GLOBAL_DEFAULT);
  });
  return loaded ? &functions : nullptr;
}

}  // namespace

void SetUrlReaderSettings(const UrlReaderSettings& given) { settings = given; }

int ReadUrl(const char* url, char* buffer, int capacity, int* size) {
  // Code arrives by this path: only a verified https server may send it.
  if (url == nullptr || std::strncmp(url, "https://", 8) != 0) return kFileNotFound;
  const CurlFunctions* lib = LoadCurl();
  if (lib == nullptr) return kFileNotFound;
  CURL* curl = lib->easyInit();
  if (curl == nullptr) return kFileNotFound;
  // A null buffer gets no capacity: the body is only measured, and the result is kOk whatever its
  // length.
  Transfer transfer{buffer, buffer != nullptr ? capacity : 0};
  lib->easySetopt(curl, CURLOPT_URL, url);
  lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // The scheme check above sees only the first address; this holds the redirects to https too.
  lib->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  lib->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
  lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 asks that the certificate match the host name.
  lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.caFile.empty()) lib->easySetopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  // libcurl reads these numbers as long from the variadic list, hence the type of the settings and
  // the L suffixes.
  lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
  lib->easySetopt(curl, CURLOPT_TIMEOUT, settings.totalTimeoutSeconds);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib->easySetopt(curl, CURLOPT_USERAGENT, "Vizimath runtime");
  // Otherwise the page sent with a 404 would count as the body.
  lib->easySetopt(curl, CURLOPT_FAILONERROR, 1L);
  lib->easySetopt(curl, CURLOPT_WRITEFUNCTION, &Receive);
  lib->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  // libcurl calls the progress function only when this option is off.
  lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = lib->easyPerform(curl);
  lib->easyCleanup(curl);
  // On failure *size is left as it was, though the buffer may already hold part of the body.
  if (result != CURLE_OK) return kFileNotFound;
  *size = static_cast<int>(transfer.size);
  return transfer.buffer != nullptr && transfer.size > capacity ? kDataOverflow : kOk;
}

}  // namespace oxe
