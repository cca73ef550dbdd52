// Reading a URL whole into a buffer: https only, the server's certificate
// verified, redirects followed to https only, with connect and total
// timeouts and the host's break poll asked while it waits. Synchronous.
#pragma once

#include <string>

#include "framework/framework_context.h"

namespace oxe {

struct UrlReaderSettings {
  std::string caFile;           // "": the system's certificate authorities
  long connectTimeoutSeconds = 10;
  long totalTimeoutSeconds = 60;
  CancelPollFn cancel = nullptr;  // true stops the transfer
  void* cancelData = nullptr;
};

// Process-wide, as the reader is a plain callback of the library search path.
void SetUrlReaderSettings(const UrlReaderSettings& settings);

// 0 read (*size bytes), 3 when the body is longer than the capacity (*size
// its whole size, the buffer its first bytes), 300 for any other scheme, a
// failed transfer, an HTTP status other than 2xx, or a break.
int ReadUrl(const char* url, char* buffer, int capacity, int* size);

}  // namespace oxe
