#include "net/score_server.h"

#include <cstring>

#include "lib/sys/byteorder.h"

ScoreServerClient* MakeScoreServerClient() { return nullptr; }

int ReadLeaderBoardReply(const uint8_t* reply, size_t length, uint32_t myId, uint8_t (*entries)[kLeaderBoardEntryBytes],
                         uint32_t* count) {
  if (!reply || length < 4 || length > kMaxLeaderBoardReply || !entries || !count) return 0;
  const uint32_t rows = getle32(reply);
  if (rows > uint32_t(kMaxLeaderBoardRows) || 4 + size_t(rows) * kLeaderBoardRowBytes > length) return 0;
  for (uint32_t i = 0; i < rows; ++i) {
    const uint8_t* row = reply + 4 + size_t(i) * kLeaderBoardRowBytes;
    uint8_t* e = entries[i];
    std::memcpy(e, row + kLeaderBoardRowBytes - kLeaderBoardEntryBytes, kLeaderBoardEntryBytes);
    e[15] = 0;  // the name
    putle32(e + 16, getle32(row) == myId ? 1 : 0);
  }
  *count = rows;
  return 1;
}
