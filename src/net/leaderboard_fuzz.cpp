// Leader-board replies of any bytes, as the score service may send them:
// a reply is taken whole or not at all, never more than 80 entries, each
// entry from within the reply, its name terminated; a refused reply, and
// one that counts more than 80 rows, keeps the board held before it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/score_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScoreServerClient* client = new ScoreServerClient;
  const uint32_t before = client->GetLeaderBoardCount();
  std::vector<uint8_t> bytes(data, data + size);
  const int taken = client->TakeLeaderBoardReply(bytes.data(), bytes.size());
  const uint32_t count = client->GetLeaderBoardCount();
  // A reply that counts more than 80 rows is answered 1 with the board kept.
  const uint32_t said = size >= kLeaderBoardHeaderBytes ? uint32_t(data[470]) | uint32_t(data[471]) << 8 |
                                                              uint32_t(data[472]) << 16 | uint32_t(data[473]) << 24
                                                        : 0;
  const bool overFull = said > uint32_t(kMaxLeaderBoardRows);
  if ((!taken || overFull) && count != before) __builtin_trap();
  if (taken && !overFull && (size < LeaderBoardReplyBytes(count) || size > kMaxLeaderBoardReply)) __builtin_trap();
  if (count > uint32_t(kMaxLeaderBoardRows)) __builtin_trap();
  for (uint32_t i = 0; i <= count; ++i) {
    uint8_t entry[kLeaderBoardEntryBytes];
    std::memset(entry, 0xAB, sizeof entry);
    client->GetLeaderBoardEntry(i, entry);
    if (i == count) {
      // Past the count the caller's entry is left alone.
      for (uint8_t b : entry)
        if (b != 0xAB) __builtin_trap();
      break;
    }
    if (strnlen(reinterpret_cast<const char*>(entry), 16) > 15) __builtin_trap();
    const uint32_t isMe = uint32_t(entry[16]) | uint32_t(entry[17]) << 8 | uint32_t(entry[18]) << 16 |
                          uint32_t(entry[19]) << 24;
    if (isMe > 1) __builtin_trap();
  }
  return 0;
}
