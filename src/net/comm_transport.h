// The transport base: the link between the players of one network game that
// the round reaches through gComm. The concrete transports (sockets, modem)
// implement the operations from SendTo on; the base runs the comm thread,
// wraps received bytes in message blocks for it, and keeps the event queue
// of lobby and session events that the network screens poll.
//
// Block ownership:
// - PostReceived and PostSystemMessage copy the caller's bytes into a new
//   block (MakeCommBlock); from then on the comm thread owns it, and hands
//   it on to exactly one of: the game (posted with the golf message), the
//   start-up queue's popper, the deferred queue, or the bin.
// - An event whose parameter is a block (FreeEventParam names them) gives
//   the block to whoever takes the event with GetEvent; events still queued
//   when the transport goes are freed by its destructor.
#pragma once
#include <atomic>
#include <cstdint>

#include "net/message_queue.h"
#include "os/thread.h"
#include "os/window.h"

// Thread messages to the comm thread; the second parameter is the block.
constexpr uint32_t WM_COMM_DATA = 0x1400;
constexpr uint32_t WM_COMM_SYSTEM = 0x1401;

// System messages (sender 0), posted only by the transport itself.
constexpr uint32_t COMM_SYS_FATAL = 0x31;
constexpr uint32_t COMM_SYS_PLAYER_LEFT = 0x140c;

// Events of the event queue.
constexpr uint32_t LOBBY_SESSION_LIST = 0x2400;
constexpr uint32_t LOBBY_LOGGED_IN = 0x2401;
constexpr uint32_t LOBBY_SERVER_RECORD = 0x2402;
constexpr uint32_t LOBBY_OPERATOR_MESSAGE = 0x2403;
constexpr uint32_t LOBBY_SESSION_UPDATE = 0x2405;
constexpr uint32_t LOBBY_CHAT = 0x2406;
constexpr uint32_t LOBBY_DISCONNECTED = 0x2407;
constexpr uint32_t LOBBY_SERVER_MESSAGE = 0x2408;
constexpr uint32_t LOBBY_PLAYER_INFO = 0x2409;
constexpr uint32_t SESSION_PEER_ADDED = 0x2500;
constexpr uint32_t SESSION_PEER_REMOVED = 0x2501;
constexpr uint32_t SESSION_ALL_READY = 0x2502;
constexpr uint32_t SESSION_HOST_LOST = 0x2503;
constexpr uint32_t SESSION_ROOM_LIST = 0x2504;
constexpr uint32_t SESSION_PLAYER_ENTERED = 0x2505;
constexpr uint32_t SESSION_PLAYER_LEFT = 0x2506;
constexpr uint32_t SESSION_PLAYER_GROUPED = 0x2507;
constexpr uint32_t SESSION_PLAYER_UNGROUPED = 0x2508;
constexpr uint32_t SESSION_CHAT = 0x2509;
constexpr uint32_t COMM_NETWORK_ERROR = 0x2710;

constexpr size_t kEventQueueBound = 256;
constexpr size_t kEventQueueHardBound = 1024;

// The host of every session; joiners count up from 2.
constexpr uint32_t kHostPlayerId = 1;
constexpr size_t kPlayerNameSize = 52;

// One entry of a transport's player list.
struct PlayerInfo {
  uint32_t id;
  char name[kPlayerNameSize];  // zero-terminated
};

// The parameter of SESSION_PEER_ADDED and SESSION_PEER_REMOVED: a copy of
// the peer's id and name, made with new; the taker of the event deletes it
// (FreeEventParam), so it outlives the peer's connection.
struct PeerEvent {
  uint32_t id;
  char name[kPlayerNameSize];
};

// The 8-byte payload of SendCodeTo and BroadcastCode, little-endian.
struct CodeMessage {
  uint32_t code;
  uint32_t param;
};

// Frees the block an event carries, if its code carries one: a PeerEvent
// for the peer events, else a uint8_t block made with new[].
void FreeEventParam(uint32_t code, os::lparam param);

class CommTransport {
 public:
  CommTransport();
  // Close must have run (StopComm does it): the comm thread calls the
  // derived operations, which are gone by the time this runs. Events still
  // queued are freed with their blocks.
  virtual ~CommTransport();
  CommTransport(const CommTransport&) = delete;
  CommTransport& operator=(const CommTransport&) = delete;

  // Empties the start-up queue, starts the comm thread, sets the phase to
  // idle and gLocalPlayer to 0; 0 when the thread could not start.
  virtual int Open();
  // Stops the comm thread and waits for it without a time limit, so that
  // the transport is never freed under it; a Close during a Close returns
  // 1 at once. Sets the phase to idle.
  virtual int Close();
  virtual void SendTo(uint32_t destination, const void* data, uint32_t length) = 0;
  virtual void Broadcast(uint32_t origin, const void* data, uint32_t length) = 0;
  virtual void SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) = 0;
  virtual void BroadcastCode(uint32_t origin, uint32_t code, uint32_t param) = 0;
  virtual int SetPlayerName(const char* name) = 0;
  virtual uint32_t GetPlayerId() = 0;
  // The players in the game, this machine's own only when includeSelf is set.
  virtual void BuildPlayerList(int includeSelf) = 0;
  virtual int32_t GetPlayerCount() = 0;  // at most 4
  // Null past the end.
  virtual const PlayerInfo* GetPlayerInfo(int32_t index) = 0;
  virtual void DropPlayer(uint32_t id) = 0;
  virtual void CloseLobby() = 0;

  // 1: lobby and session events go to the event queue; 0: they are
  // dropped (with their blocks).
  void SetDeliverToQueue(int toQueue) { deliverToQueue_ = toQueue != 0; }
  // Queues (code, param); any thread. A block parameter belongs to the queue
  // from here on. The queue is bounded (kEventQueueBound): past it the
  // oldest lobby chatter (chat lines, server records and messages, session
  // updates) makes room, and with none left more chatter is refused; the
  // events of a session's or a connection's state are always kept, up to
  // kEventQueueHardBound. Dropping is logged once for each flood.
  void DeliverEvent(uint32_t code, os::lparam param);
  // Queues a peer event with a copy of the id and name (null: empty name).
  void DeliverPeerEvent(uint32_t code, uint32_t id, const char* name);
  // The oldest event: out's wp is its code, lp its parameter; 0 when none
  // waits (out untouched).
  int GetEvent(os::Msg* out);
  size_t EventCount() { return eventQueue_.Count(); }

  // Received bytes from player `from` to the comm thread. A sender id of 0
  // belongs to a connection that has no id yet: its bytes are dropped, so
  // that nobody on the network can pose as the transport's own system
  // messages.
  void PostReceived(uint32_t from, const void* data, uint32_t length);
  // A system message (sender 0) of the transport itself to the comm thread.
  void PostSystemMessage(const void* data, uint32_t length);

  // The session host's player id, whom the host-only codes must come from.
  uint32_t HostId() const { return hostId_; }
  void SetHostId(uint32_t id) { hostId_ = id; }
  uint64_t CommThreadId() const { return commThreadId_.load(); }

  int isHost = 0;
  int lobbyClosed = 0;
  // The window the comm thread posts this transport's golf messages to; 0
  // is gMainWindow. Several machines in one process (tests) each have
  // their own.
  os::hwnd gameWindow = 0;
  // This machine's dialog flag, when it is not the process's
  // (gCommModalDialog): the probes are answered busy while either is set.
  std::atomic<int> dialogUp{0};
  // This machine's start-up queue and comm phase, when they are not the
  // process's (gCommQueue, gCommPhase): several machines in one process
  // (tests) each route by their own. SetCommPhase writes both.
  MessageQueue* startupQueue = nullptr;
  std::atomic<int>* phase = nullptr;

 private:
  static void CommThreadProc(void* self);
  void RunCommThread();
  void Post(uint32_t message, uint32_t from, const void* data, uint32_t length);

  std::atomic<uint64_t> commThreadId_{0};
  // Set by the screens, read by whichever thread delivers an event.
  std::atomic<bool> deliverToQueue_{true};
  uint32_t hostId_ = kHostPlayerId;
  MessageQueue eventQueue_;
  os::Thread* commThread_ = nullptr;
  std::atomic<bool> threadReady_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> eventsDropped_{false};
};

// Owning pointer to the transport that StartComm built; gComm is the same
// object as the game sees it. Null when none is open.
extern CommTransport* gCommTransport;

// Posts COMM_SYS_FATAL through the failing transport (null: gCommTransport)
// once, whatever the number of threads or calls that hit the failure, until
// ResetFatalCommError (a new modem transport) allows it again.
void FatalCommError(CommTransport* through = nullptr);
void ResetFatalCommError();
