/*
 * Holds the lobby's shared session state and turns its records into wire bytes and back. The
 * writers fill every byte of a record's fixed size, and the readers take the same offsets.
 * SessionList gives out copies under its lock, so a caller's record stays valid when another
 * thread changes the list.
 */
#include "net/lobby_link.h"

#include <cstring>

#include "lib/sys/byteorder.h"

LobbyLink* gLobbyLink = nullptr;
SessionRecord gCurrentSession;
SessionRecord gCurrentEvent;

void CloseLobbyLink() {
  if (LobbyLink* l = gLobbyLink) {
    // Cleared before Close, so that code running meanwhile finds no link and a second call does
    // nothing.
    gLobbyLink = nullptr;
    l->Close();
    delete l;
  }
}

namespace {

void ReadText(const uint8_t* in, char* field, size_t size) {
  std::memcpy(field, in, size);
  // A 16-byte name that arrives without a terminator keeps its first 15 characters.
  field[size - 1] = 0;
}

// Written up to the terminator and zero after it, so that nothing of the
// memory behind a short text goes onto the wire.
void WriteText(uint8_t* out, const char* field, size_t size) {
  size_t n = 0;
  while (n + 1 < size && field[n]) ++n;
  std::memcpy(out, field, n);
  std::memset(out + n, 0, size - n);
}

// Both ids are needed: tournaments share session id 0 and plain games share event id 0.
bool SameIdentity(const SessionRecord& a, const SessionRecord& b) {
  return a.sessionId == b.sessionId && a.eventId == b.eventId;
}

}  // namespace

void CopyField(char* field, size_t size, const char* text) {
  // The field is cleared before the text is read, so text must not point into it.
  std::memset(field, 0, size);
  if (!text) return;
  size_t n = 0;
  while (n + 1 < size && text[n]) ++n;
  std::memcpy(field, text, n);
}

void WritePlayerEntry(const PlayerEntry& e, uint8_t* out) {
  putle32(out, e.playerId);
  putle32(out + 4, e.flags);
  WriteText(out + 8, e.name, kEntryNameSize);
}

void ReadPlayerEntry(const uint8_t* in, PlayerEntry* out) {
  out->playerId = getle32(in);
  out->flags = getle32(in + 4);
  ReadText(in + 8, out->name, kEntryNameSize);
}

void WritePlayerStatus(const PlayerStatus& s, uint8_t* out) {
  putle16(out, s.gameMode);
  putle16(out + 2, s.level);
  WriteText(out + 4, s.course, kCourseKeySize);
}

void ReadPlayerStatus(const uint8_t* in, PlayerStatus* out) {
  out->gameMode = getle16(in);
  out->level = getle16(in + 2);
  ReadText(in + 4, out->course, kCourseKeySize);
}

void WriteSessionRecord(const SessionRecord& r, uint8_t* out) {
  putle32(out, r.sessionId);
  putle32(out + 4, r.eventId);
  WriteText(out + 8, r.name, kSessionNameSize);
  putle32(out + 40, 0);
  putle16(out + 44, r.gameMode);
  putle16(out + 46, r.level);
  WriteText(out + 48, r.course, kCourseKeySize);
  std::memcpy(out + 80, r.hostAddress, 16);
  // Four entries of 24 bytes from offset 96 end at 192, the record's size; the last starts at 168.
  for (int i = 0; i < kSessionPlayers; ++i) WritePlayerEntry(r.players[i], out + 96 + kPlayerEntrySize * size_t(i));
}

void ReadSessionRecord(const uint8_t* in, SessionRecord* out) {
  out->sessionId = getle32(in);
  out->eventId = getle32(in + 4);
  ReadText(in + 8, out->name, kSessionNameSize);
  // Mode and level are taken as sent, with no range check, so users of the record must check them
  // before indexing.
  out->gameMode = getle16(in + 44);
  out->level = getle16(in + 46);
  ReadText(in + 48, out->course, kCourseKeySize);
  std::memcpy(out->hostAddress, in + 80, 16);
  for (int i = 0; i < kSessionPlayers; ++i) ReadPlayerEntry(in + 96 + kPlayerEntrySize * size_t(i), &out->players[i]);
}

uint32_t SessionList::GetCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

void SessionList::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  count_ = 0;
}

int SessionList::Add(const SessionRecord& record) {
  std::lock_guard<std::mutex> hold(lock_);
  // Looked up before the full test, so a listed row can still be updated when all 300 are taken.
  for (uint32_t i = 0; i < count_; ++i)
    if (SameIdentity(records_[i], record)) {
      records_[i] = record;
      return 1;
    }
  if (count_ >= kMaxSessions) return 0;
  records_[count_++] = record;
  return 1;
}

int SessionList::Remove(uint32_t sessionId, uint32_t eventId) {
  std::lock_guard<std::mutex> hold(lock_);
  for (uint32_t i = 0; i < count_; ++i)
    if (records_[i].sessionId == sessionId && records_[i].eventId == eventId) {
      // Kept in arrival order: the rows after it move up.
      for (uint32_t j = i + 1; j < count_; ++j) records_[j - 1] = records_[j];
      --count_;
      return 1;
    }
  return 0;
}

int SessionList::Get(uint32_t index, SessionRecord* out) {
  std::lock_guard<std::mutex> hold(lock_);
  // Unlike the two finders, which accept a null out as a mere test, this needs somewhere to copy
  // to.
  if (index >= count_ || !out) return 0;
  *out = records_[index];
  return 1;
}

int SessionList::FindById(uint32_t id, SessionRecord* out) {
  std::lock_guard<std::mutex> hold(lock_);
  // Meant for a nonzero id: tournament rows hold session id 0, so 0 would match the first of them.
  for (uint32_t i = 0; i < count_; ++i)
    if (records_[i].sessionId == id) {
      if (out) *out = records_[i];
      return 1;
    }
  return 0;
}

int SessionList::FindGame(uint32_t id, SessionRecord* out) {
  std::lock_guard<std::mutex> hold(lock_);
  // Groups carry the tournament's event id too; the test for session id 0 keeps them out.
  for (uint32_t i = 0; i < count_; ++i)
    if (records_[i].sessionId == 0 && records_[i].eventId == id) {
      if (out) *out = records_[i];
      return 1;
    }
  return 0;
}
