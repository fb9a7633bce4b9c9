/*
 * Checks records received from a game server, copies out the counted text that some carry, and
 * ends their fixed-width name fields. The first four bytes give a record's kind, which decides the
 * lengths and counts that must fit in the bytes received. CopyInetText and TerminateInetNames both
 * run that check first and rely on it for their bounds, so a refused record yields null or stays
 * unchanged.
 */
#include "net/inet_records.h"

#include <cstring>
#include <new>

#include "lib/sys/byteorder.h"

namespace {

// Where a record's counted text lies: its length word, then the text.
bool TextField(const uint8_t* body, uint32_t length, size_t* lengthAt, size_t* textAt) {
  if (length < 4) return false;
  switch (getleint(body, 4)) {
    case INET_LOGIN_REPLY:
      *lengthAt = 32;
      *textAt = kInetLoginReplyText;
      return true;
    case INET_CHAT:
    case INET_OPERATOR_MESSAGE:
      *lengthAt = 4;
      *textAt = kInetTextRecordText;
      return true;
    default:
      return false;
  }
}

// Overwrites the last byte, so a 32-byte field keeps at most 31 characters; size must not be 0.
void Terminate(uint8_t* field, size_t size) { field[size - 1] = 0; }

void TerminateSession(uint8_t* record) {
  Terminate(record + 8, 32);
  Terminate(record + 48, 32);
  // All four entries are ended, used or not; the first name spans bytes 104 to 119.
  for (int p = 0; p < 4; ++p) Terminate(record + 96 + p * kInetPlayerEntryBytes + 8, 16);
}

}  // namespace

int CheckInetServerRecord(const uint8_t* body, uint32_t length) {
  if (!body || length < 4) return 0;
  const uint32_t kind = getleint(body, 4);
  size_t lengthAt = 0, textAt = 0;
  if (TextField(body, length, &lengthAt, &textAt)) {
    // Must come before the subtraction, which is unsigned: a short record would wrap to a huge
    // remainder and let a false count through.
    if (length < textAt) return 0;
    return getleint(body + lengthAt, 4) <= length - textAt ? 1 : 0;
  }
  switch (kind) {
    case INET_LOBBY_PLAYERS:
      if (length < kInetLobbyPlayersEntries) return 0;
      // An empty list passes, and so do spare bytes after the last entry.
      return size_t(getleint(body + 46, 2)) * kInetPlayerEntryBytes <= length - kInetLobbyPlayersEntries ? 1 : 0;
    case INET_SESSION_LIST:
      if (length < kInetSessionListRecords) return 0;
      return size_t(getleint(body + 14, 2)) * kInetSessionRecordBytes <= length - kInetSessionListRecords ? 1 : 0;
    case INET_WELCOME:
      return length >= kInetWelcomeBytes ? 1 : 0;
    case INET_PLAYER_PRESENCE:
      return length >= kInetPresenceReadBytes ? 1 : 0;
    case INET_SESSION_UPDATE:
      return length >= kInetSessionUpdateBytes ? 1 : 0;
    default:
      return 0;  // kinds the client does not act on
  }
}

char* CopyInetText(const uint8_t* body, uint32_t length) {
  size_t lengthAt = 0, textAt = 0;
  if (!CheckInetServerRecord(body, length) || !TextField(body, length, &lengthAt, &textAt)) return nullptr;
  uint32_t n = getleint(body + lengthAt, 4);
  // Longer text is cut, not refused.
  if (n > kInetTextCap) n = kInetTextCap;
  char* copy = new (std::nothrow) char[n + 1];
  if (!copy) return nullptr;
  // Empty text still gives an allocated "", so null means only a refused record or failed
  // allocation.
  if (n) std::memcpy(copy, body + textAt, n);
  copy[n] = 0;
  return copy;
}

void TerminateInetNames(uint8_t* body, uint32_t length) {
  if (!CheckInetServerRecord(body, length)) return;
  switch (getleint(body, 4)) {
    case INET_LOBBY_PLAYERS: {
      const uint32_t count = getleint(body + 46, 2);
      for (uint32_t i = 0; i < count; ++i)
        Terminate(body + kInetLobbyPlayersEntries + i * kInetPlayerEntryBytes + 8, 16);
      break;
    }
    case INET_SESSION_LIST: {
      const uint32_t count = getleint(body + 14, 2);
      for (uint32_t i = 0; i < count; ++i) TerminateSession(body + kInetSessionListRecords + i * kInetSessionRecordBytes);
      break;
    }
    case INET_WELCOME:
      Terminate(body + 16, 32);
      Terminate(body + 48, 32);
      break;
    case INET_PLAYER_PRESENCE:
      Terminate(body + 24, 16);
      break;
    case INET_SESSION_UPDATE:
      TerminateSession(body + 12);
      break;
    // Text records pass the check but have no names to end here.
    default:
      break;
  }
}
