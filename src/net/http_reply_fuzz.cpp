// Response heads of any bytes, cut into lines as the HTTP layer reads them
// (at each line feed, at most 1024 bytes a line): the status and content
// length it keeps are numbers it can stand behind, never a negative or
// oversized length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/net_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NetHttpHandle session = NetHttpOpen("QRFADV", 0, nullptr, nullptr, 0);
  if (!session) __builtin_trap();
  // No connection is made; a request is parsed against a stand-in handle
  // only through the parse step, which is what reads the server's bytes.
  static NetHttpHandle request = NetHttpTestRequest(session);
  if (!request) __builtin_trap();
  NetHttpResetRequest(request);
  size_t at = 0;
  while (at < size) {
    std::string line;
    while (at < size && line.size() < kNetHttpLineBuffer) {
      const char c = char(data[at++]);
      line.push_back(c);
      if (c == '\n') break;
    }
    if (line.empty() || line.back() != '\n') break;  // the reader fails here
    if (line[0] == '\r') break;                       // the end of the head
    NetHttpParseHeaderLine(request, line.c_str());
  }
  int32_t status = 0, length = 0;
  uint32_t n = 4;
  const int haveStatus = NetHttpQueryInfo(request, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &status, &n, nullptr);
  n = 4;
  const int haveLength =
      NetHttpQueryInfo(request, kNetHttpQueryNumber | kNetHttpQueryContentLength, &length, &n, nullptr);
  if (haveStatus != haveLength) __builtin_trap();
  if (haveLength && (length < 0 || uint32_t(length) > kNetHttpMaxContentLength)) __builtin_trap();
  return 0;
}
