#include "net/comm_transport.h"

#include <cstring>
#include <new>

#include "app/util/log.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/comm_thread.h"
#include "os/time.h"

namespace {

thread_local CommThreadContext* tCommThread = nullptr;

// How long the comm thread waits when nothing is to be done: a dialog that
// closes meanwhile lets the deferred messages go within this time.
constexpr uint32_t kCommIdleWaitMs = 50;

std::atomic<bool> gFatalReported{false};

bool EventCarriesBlock(uint32_t code) {
  switch (code) {
    case LOBBY_SERVER_RECORD:
    case LOBBY_OPERATOR_MESSAGE:
    case LOBBY_SESSION_UPDATE:
    case LOBBY_CHAT:
    case LOBBY_SERVER_MESSAGE:
    case LOBBY_PLAYER_INFO:
    case SESSION_ROOM_LIST:
    case SESSION_PLAYER_ENTERED:
    case SESSION_PLAYER_LEFT:
    case SESSION_CHAT:
      return true;
    default:
      return false;
  }
}

// A thread message that reached the comm thread: data must name a sender,
// system messages must not.
void Deliver(const os::Msg& m, int putFront) {
  OwnedCommBlock b(m.lp);
  if (!b.valid()) return;
  const bool system = m.message == WM_COMM_SYSTEM;
  if ((b.sender() == 0) != system) return;
  HandleCommMessage(m.wp, b.Release(), putFront);
}

}  // namespace

CommThreadContext* CurrentCommThread() { return tCommThread; }

void FreeEventParam(uint32_t code, os::lparam param) {
  if (!param) return;
  if (code == SESSION_PEER_ADDED || code == SESSION_PEER_REMOVED)
    delete reinterpret_cast<PeerEvent*>(param);
  else if (EventCarriesBlock(code))
    delete[] reinterpret_cast<uint8_t*>(param);
}

CommTransport::CommTransport() = default;

CommTransport::~CommTransport() {
  // Only a transport that was never closed still has its thread here; the
  // thread is stopped before the queue it may use goes.
  if (commThread_) {
    os::requeststop(commThread_);
    os::jointhread(commThread_);
    commThread_ = nullptr;
  }
  os::Msg m;
  while (eventQueue_.Pop(&m)) FreeEventParam(uint32_t(m.wp), m.lp);
}

int CommTransport::Open() {
  DiscardStartupEntries(startupQueue ? startupQueue : gCommQueue);
  if (!commThread_) {
    threadReady_ = false;
    commThread_ = os::startthread(&CommTransport::CommThreadProc, this, 0);
    if (!commThread_) return 0;
    // Posts fail until the thread has its queue.
    while (!threadReady_.load()) os::yield();
    commThreadId_ = os::threadid(commThread_);
  }
  (phase ? *phase : gCommPhase) = COMM_PHASE_IDLE;
  gLocalPlayer = 0;
  return 1;
}

int CommTransport::Close() {
  if (closing_.exchange(true)) return 1;
  if (commThread_) {
    os::requeststop(commThread_);
    // No time limit: the thread may be inside a delivery that uses this
    // transport, and the transport is deleted once Close returns.
    os::jointhread(commThread_);
    commThread_ = nullptr;
    commThreadId_ = 0;
  }
  closing_ = false;
  (phase ? *phase : gCommPhase) = COMM_PHASE_IDLE;
  return 1;
}

void CommTransport::CommThreadProc(void* self) { static_cast<CommTransport*>(self)->RunCommThread(); }

void CommTransport::RunCommThread() {
  os::makequeue();
  MessageQueue deferred;
  CommThreadContext context{this, &deferred};
  tCommThread = &context;
  threadReady_ = true;

  os::Msg m;
  while (!os::stoprequested()) {
    // System messages ahead of everything, deferred entries (once no dialog
    // is up) ahead of new data, one message a pass.
    if (os::peekmessage(&m, os::HWND_THREADONLY, WM_COMM_SYSTEM, WM_COMM_SYSTEM, os::PM_REMOVE)) {
      Deliver(m, 1);
      continue;
    }
    if (!gCommModalDialog.load() && !dialogUp.load() && deferred.Pop(&m)) {
      HandleCommMessage(m.wp, m.lp, 0);
      continue;
    }
    if (os::peekmessage(&m, os::HWND_THREADONLY, WM_COMM_DATA, WM_COMM_DATA, os::PM_REMOVE)) {
      Deliver(m, 0);
      continue;
    }
    if (os::peekmessage(&m, os::HWND_THREADONLY, os::WM_QUIT, os::WM_QUIT, os::PM_REMOVE)) break;
    if (os::waitmessageorstop(WM_COMM_DATA, WM_COMM_SYSTEM, kCommIdleWaitMs) == os::WaitResult::stop) break;
  }

  // What is left is nobody's now: the blocks are freed.
  tCommThread = nullptr;
  while (os::peekmessage(&m, os::HWND_THREADONLY, WM_COMM_DATA, WM_COMM_SYSTEM, os::PM_REMOVE)) {
    OwnedCommBlock gone(m.lp);
  }
  while (deferred.Pop(&m)) {
    OwnedCommBlock gone(m.lp);
  }
}

namespace {

// The lobby's chatter: of the events that carry a block, the lines and
// records that a later one replaces or that the player can miss; the
// club-house's own list changes, like the events that change the state of
// a session or a connection, are never the ones given up.
bool LobbyChatter(os::wparam code, os::lparam, uint32_t) {
  const uint32_t c = uint32_t(code);
  return EventCarriesBlock(c) && c != SESSION_ROOM_LIST && c != SESSION_PLAYER_ENTERED && c != SESSION_PLAYER_LEFT;
}

const MessageQueue::Bounds kEventBounds{kEventQueueBound, kEventQueueHardBound, LobbyChatter};

}  // namespace

void CommTransport::DeliverEvent(uint32_t code, os::lparam param) {
  if (!deliverToQueue_) {
    FreeEventParam(code, param);
    return;
  }
  // A peer or a server that sends faster than the screens read gives up
  // its oldest chatter, never a session's state.
  os::Msg dropped;
  bool tookOut = false;
  const int queued = eventQueue_.PushBounded(code, param, 0, false, kEventBounds, &dropped, &tookOut);
  if (tookOut) FreeEventParam(uint32_t(dropped.wp), dropped.lp);
  if (!queued) FreeEventParam(code, param);
  if ((tookOut || !queued) && !eventsDropped_.exchange(true))
    LogError("Lobby events came faster than they were read: the oldest were dropped");
}

void CommTransport::DeliverPeerEvent(uint32_t code, uint32_t id, const char* name) {
  auto* e = new (std::nothrow) PeerEvent{};
  if (!e) return;
  e->id = id;
  if (name) std::strncpy(e->name, name, kPlayerNameSize - 1);
  DeliverEvent(code, reinterpret_cast<os::lparam>(e));
}

int CommTransport::GetEvent(os::Msg* out) {
  os::Msg m;
  if (!out || !eventQueue_.Pop(&m)) return 0;
  // Logged once for each flood.
  if (eventsDropped_.load() && eventQueue_.Count() == 0) eventsDropped_ = false;
  out->wp = m.wp;
  out->lp = m.lp;
  return 1;
}

void CommTransport::Post(uint32_t message, uint32_t from, const void* data, uint32_t length) {
  if (length && !data) return;
  const uint64_t thread = commThreadId_.load();
  if (!thread) return;
  const intptr_t block = MakeCommBlock(from, data, length);
  if (!block) return;
  // A thread that has ended takes nothing: the block is not lost unfreed.
  if (!os::postthreadmessage(thread, message, 0, block)) OwnedCommBlock gone(block);
}

void CommTransport::PostReceived(uint32_t from, const void* data, uint32_t length) {
  if (from == 0) return;
  Post(WM_COMM_DATA, from, data, length);
}

void CommTransport::PostSystemMessage(const void* data, uint32_t length) { Post(WM_COMM_SYSTEM, 0, data, length); }

void FatalCommError(CommTransport* through) {
  if (gFatalReported.exchange(true)) return;
  if (CommTransport* t = through ? through : gCommTransport) {
    uint8_t payload[4];
    putleint(payload, COMM_SYS_FATAL, 4);
    t->PostSystemMessage(payload, sizeof payload);
  }
}

void ResetFatalCommError() { gFatalReported = false; }
