// The lobby's directory link: the list of players present, the tree of
// games, tournaments and groups being formed, and the lobby chat. The lobby
// screen never talks to the network itself; it calls the LobbyLink of the
// connection type (the game server, or broadcasts on a LAN), which reports
// what it learns as lobby events through the transport's event queue.
//
// The records are wire formats that travel unchanged inside the server's
// records and the LAN datagrams: they are read and written byte by byte
// (little-endian), never copied as structs, and every text read from the
// wire is NUL-forced within its field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr size_t kPlayerEntrySize = 24;
constexpr size_t kPlayerStatusSize = 36;
constexpr size_t kSessionRecordSize = 192;
constexpr uint32_t kMaxSessions = 300;
constexpr int kSessionPlayers = 4;
constexpr size_t kSessionNameSize = 32;
constexpr size_t kCourseKeySize = 32;
constexpr size_t kEntryNameSize = 16;

// Game modes of a session (the lobby shows their names).
constexpr uint16_t LOBBY_MODE_TOURNAMENT = 0;
constexpr uint16_t LOBBY_MODE_STROKE_FRONT9 = 1;
constexpr uint16_t LOBBY_MODE_STROKE_BACK9 = 2;
constexpr uint16_t LOBBY_MODE_STROKE_ALL18 = 3;
constexpr uint16_t LOBBY_MODE_SKINS_FRONT9 = 4;
constexpr uint16_t LOBBY_MODE_SKINS_BACK9 = 5;
constexpr uint16_t LOBBY_MODE_SKINS_ALL18 = 6;
constexpr uint16_t LOBBY_MODE_SHOOTOUT = 7;
constexpr uint32_t PLAYER_ENTRY_USED = 1;

// A player in a session or in the server's lobby list (24 bytes).
struct PlayerEntry {
  uint32_t playerId = 0;
  uint32_t flags = 0;  // bit 0: slot used
  char name[kEntryNameSize] = {};
};

// What a player tells the lobby about itself, and the lobby's filter
// (36 bytes): the LAN links take only players, sessions and chat of the
// same course.
struct PlayerStatus {
  uint16_t gameMode = 0;
  uint16_t level = 0;  // 0 Novice, 1 Amateur, 2 Pro
  char course[kCourseKeySize] = {};
};

// One row of the games tree (192 bytes): eventId 0 is a plain game;
// sessionId 0 with an eventId is a tournament; both set is a group of the
// tournament eventId.
struct SessionRecord {
  uint32_t sessionId = 0;
  uint32_t eventId = 0;
  char name[kSessionNameSize] = {};
  // offset 40: reserved, sent as zero, never read
  uint16_t gameMode = 0;
  uint16_t level = 0;
  char course[kCourseKeySize] = {};
  // The socket address the host accepts players on (family 2 or 6).
  uint8_t hostAddress[16] = {};
  PlayerEntry players[kSessionPlayers];
};

// Wire forms. The readers take at least the record's size and force every
// text field to end with a NUL within the field.
void WritePlayerEntry(const PlayerEntry& entry, uint8_t* out);
void ReadPlayerEntry(const uint8_t* in, PlayerEntry* out);
void WritePlayerStatus(const PlayerStatus& status, uint8_t* out);
void ReadPlayerStatus(const uint8_t* in, PlayerStatus* out);
void WriteSessionRecord(const SessionRecord& record, uint8_t* out);
void ReadSessionRecord(const uint8_t* in, SessionRecord* out);
// Copies a text into a field of `size` bytes: at most size - 1 characters,
// NUL-padded (null copies as empty).
void CopyField(char* field, size_t size, const char* text);

// The link's copy of the directory, at most 300 live records. A record
// whose identity (sessionId and eventId) is already listed replaces it in
// place, so the list holds the current copy of every row; a withdrawal
// removes it. Guarded by its own lock: the LAN links fill it on the socket
// notification thread while the screens read it on the primary thread.
class SessionList {
 public:
  uint32_t GetCount();
  void Clear();
  // 1 when the record was stored (appended, or replacing the row of the
  // same identity); 0 when the list is full and the record is dropped.
  int Add(const SessionRecord& record);
  // 1 when a row of that identity was removed.
  int Remove(uint32_t sessionId, uint32_t eventId);
  // Copies the record at the index; 0 (out untouched) past the count.
  int Get(uint32_t index, SessionRecord* out);
  // The record whose sessionId is id; 0 and out untouched when none is.
  int FindById(uint32_t id, SessionRecord* out);
  // The tournament's own record (sessionId 0, eventId id); 0 when none.
  int FindGame(uint32_t id, SessionRecord* out);

 private:
  std::mutex lock_;
  uint32_t count_ = 0;
  SessionRecord records_[kMaxSessions];
};

// The directory link of a connection type. Operations return 1 for success
// and 0 for failure.
class LobbyLink {
 public:
  LobbyLink() = default;
  virtual ~LobbyLink() = default;
  LobbyLink(const LobbyLink&) = delete;
  LobbyLink& operator=(const LobbyLink&) = delete;

  // Connects to the directory; 1 on success.
  virtual int Open() = 0;
  // Leaves the directory and releases the connection; 1.
  virtual int Close() = 0;
  // Announces the local player in the lobby list.
  virtual int SendPlayerStatus(const PlayerStatus& status) = 0;
  // Keeps the status as the current one and asks for the directory again
  // (the sessions of the same course).
  virtual int SetPlayerStatus(const PlayerStatus& status) = 0;
  // Publishes a session the local player hosts, then LeaveLobby. The link
  // may fill in the record's identity (sessionId, eventId).
  virtual int CreateSession(SessionRecord* record) = 0;
  // Withdraws the hosted session, or leaves the joined one.
  virtual int LeaveSession() = 0;
  // A player joined, or left, the hosted session.
  virtual int AddSessionPlayer(const PlayerEntry& entry) = 0;
  virtual int RemoveSessionPlayer(const PlayerEntry& entry) = 0;
  // A lobby chat line.
  virtual int SendChat(const char* text) = 0;
  // The local player no longer stands in the lobby list.
  virtual int LeaveLobby() = 0;

  SessionList sessions;
};

// The link StartComm made for the Internet and LAN connection types; null
// otherwise.
extern LobbyLink* gLobbyLink;
// Closes and deletes gLobbyLink, if there is one: communications stop, or
// the round starts and the game leaves the directory (a hosted game is
// withdrawn, and nobody's lobby events reach this machine any more).
void CloseLobbyLink();
// The game or group the local player created or joined, and the
// tournament that contains it (its name is the event name of the score
// service).
extern SessionRecord gCurrentSession;
extern SessionRecord gCurrentEvent;
