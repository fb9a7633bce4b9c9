// The lobby's directory link and the records its links and screens share.
// Only the least of it is here yet (the interface, the records with their
// wire forms, the session list and the current session and event), as the
// Internet link needs it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

struct PlayerEntry {
  uint32_t playerId = 0;
  uint32_t flags = 0;  // bit 0: slot used
  char name[16] = {};
};

struct PlayerStatus {
  uint16_t gameMode = 0;
  uint16_t level = 0;
  char course[32] = {};
};

struct SessionRecord {
  uint32_t sessionId = 0;
  uint32_t eventId = 0;
  char name[32] = {};
  uint16_t gameMode = 0;
  uint16_t level = 0;
  char course[32] = {};
  uint8_t hostAddress[16] = {};
  PlayerEntry players[4];
};

constexpr size_t kPlayerEntryBytes = 24;
constexpr size_t kPlayerStatusBytes = 36;
constexpr size_t kSessionRecordBytes = 192;
constexpr uint32_t kMaxSessions = 300;

// The wire forms, little-endian and byte-exact; texts read are terminated.
void WritePlayerEntry(const PlayerEntry& e, uint8_t* out);
void ReadPlayerEntry(const uint8_t* in, PlayerEntry* e);
void WritePlayerStatus(const PlayerStatus& s, uint8_t* out);
void WriteSessionRecord(const SessionRecord& r, uint8_t* out);
void ReadSessionRecord(const uint8_t* in, SessionRecord* r);

// The link's copy of the directory. Links append on the socket thread and
// screens read on the primary one, so every call takes the list's lock.
class SessionList {
 public:
  uint32_t GetCount();
  void Clear();
  // Dropped without notice once 300 are held.
  void Add(const SessionRecord& record);
  void Get(uint32_t index, SessionRecord* out);
  int FindById(uint32_t id, SessionRecord* out);
  int FindGame(uint32_t eventId, SessionRecord* out);

 private:
  std::mutex mutex_;
  uint32_t count_ = 0;
  SessionRecord records_[kMaxSessions];
};

class LobbyLink {
 public:
  virtual ~LobbyLink() = default;
  virtual int Open() = 0;
  virtual int Close() = 0;
  virtual void SendPlayerStatus(const PlayerStatus* status) = 0;
  virtual void SetPlayerStatus(const PlayerStatus* status) = 0;
  virtual void CreateSession(const SessionRecord* record) = 0;
  virtual void LeaveSession() = 0;
  virtual void AddSessionPlayer(const PlayerEntry* entry) = 0;
  virtual void RemoveSessionPlayer(const PlayerEntry* entry) = 0;
  virtual void SendChat(const char* text) = 0;
  virtual void LeaveLobby() = 0;

  SessionList sessions;
};

extern LobbyLink* gLobbyLink;
extern SessionRecord gCurrentSession;
extern SessionRecord gCurrentEvent;
