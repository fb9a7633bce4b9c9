// Leader-board replies of any bytes, as the score service may send them:
// never more than 80 entries, each from within the reply, names terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/score_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  uint8_t entries[kMaxLeaderBoardRows][kLeaderBoardEntryBytes];
  uint32_t count = 0;
  if (!ReadLeaderBoardReply(bytes.data(), bytes.size(), 7, entries, &count)) return 0;
  if (count > uint32_t(kMaxLeaderBoardRows) || size > kMaxLeaderBoardReply) __builtin_trap();
  for (uint32_t i = 0; i < count; ++i)
    if (strnlen(reinterpret_cast<const char*>(entries[i]), 16) > 15) __builtin_trap();
  return 0;
}
