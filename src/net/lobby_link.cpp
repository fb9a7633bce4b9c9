#include "net/lobby_link.h"

#include <cstring>

#include "lib/sys/byteorder.h"

LobbyLink* gLobbyLink = nullptr;
SessionRecord gCurrentSession;
SessionRecord gCurrentEvent;

namespace {

void PutText(uint8_t* out, const char* text, size_t size) {
  std::memset(out, 0, size);
  std::memcpy(out, text, strnlen(text, size - 1));
}

void GetText(const uint8_t* in, char* text, size_t size) {
  std::memcpy(text, in, size);
  text[size - 1] = 0;
}

}  // namespace

void WritePlayerEntry(const PlayerEntry& e, uint8_t* out) {
  putleint(out, e.playerId, 4);
  putleint(out + 4, e.flags, 4);
  PutText(out + 8, e.name, sizeof e.name);
}

void ReadPlayerEntry(const uint8_t* in, PlayerEntry* e) {
  e->playerId = getleint(in, 4);
  e->flags = getleint(in + 4, 4);
  GetText(in + 8, e->name, sizeof e->name);
}

void WritePlayerStatus(const PlayerStatus& s, uint8_t* out) {
  putleint(out, s.gameMode, 2);
  putleint(out + 2, s.level, 2);
  PutText(out + 4, s.course, sizeof s.course);
}

void WriteSessionRecord(const SessionRecord& r, uint8_t* out) {
  std::memset(out, 0, kSessionRecordBytes);
  putleint(out, r.sessionId, 4);
  putleint(out + 4, r.eventId, 4);
  PutText(out + 8, r.name, sizeof r.name);
  putleint(out + 44, r.gameMode, 2);
  putleint(out + 46, r.level, 2);
  PutText(out + 48, r.course, sizeof r.course);
  std::memcpy(out + 80, r.hostAddress, 16);
  for (int p = 0; p < 4; ++p) WritePlayerEntry(r.players[p], out + 96 + p * kPlayerEntryBytes);
}

void ReadSessionRecord(const uint8_t* in, SessionRecord* r) {
  r->sessionId = getleint(in, 4);
  r->eventId = getleint(in + 4, 4);
  GetText(in + 8, r->name, sizeof r->name);
  r->gameMode = uint16_t(getleint(in + 44, 2));
  r->level = uint16_t(getleint(in + 46, 2));
  GetText(in + 48, r->course, sizeof r->course);
  std::memcpy(r->hostAddress, in + 80, 16);
  for (int p = 0; p < 4; ++p) ReadPlayerEntry(in + 96 + p * kPlayerEntryBytes, &r->players[p]);
}

uint32_t SessionList::GetCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return count_;
}

void SessionList::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  count_ = 0;
}

void SessionList::Add(const SessionRecord& record) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (count_ < kMaxSessions) records_[count_++] = record;
}

void SessionList::Get(uint32_t index, SessionRecord* out) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (index < count_ && out) *out = records_[index];
}

int SessionList::FindById(uint32_t id, SessionRecord* out) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (uint32_t i = 0; i < count_; ++i)
    if (records_[i].sessionId == id) {
      if (out) *out = records_[i];
      return 1;
    }
  return 0;
}

int SessionList::FindGame(uint32_t eventId, SessionRecord* out) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (uint32_t i = 0; i < count_; ++i)
    if (records_[i].sessionId == 0 && records_[i].eventId == eventId) {
      if (out) *out = records_[i];
      return 1;
    }
  return 0;
}
