// HandleCommMessage: where each received block goes. While a modal dialog
// is up everything waits in the comm thread's deferred queue, except the two
// probes that must be answered at once; otherwise the phase picks the game
// (as WM_GOLF_MESSAGE on gMainWindow), the start-up queue, or the bin. The
// deferred and start-up queues are bounded: a flood of chat (and voice)
// gives way oldest first; the round's and the start-up's own messages are
// kept.
//
// What comes from the network is checked here before anything reads it:
// unknown codes are dropped, host-only codes are taken from the host alone,
// and a block too short for the words its code carries is dropped.
#include <cstdarg>
#include <cstdio>
#include <new>

#include "app/util/app_globals.h"
#include "app/util/log.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/comm_thread.h"
#include "round/game/golf_codes.h"

namespace {

// How a code travels once its phase is known.
enum class To : uint8_t {
  none,        // not taken in this phase
  postZero,    // post (code, 0)
  postBlock,   // post (code, block), the block passed on
  postSender,  // post (code, sender)
  postWord1,   // post (code, word 1)
  postAs,      // post (alias, sender)
  queueBlock,  // queue (code, block, 0), the block passed on
  queueSender, // queue (code, sender, 0)
  queueWord1,  // queue (code, word 1, 0)
  queueZero,   // queue (code, 0, 0)
  queueReady,  // queue (0, code, sender)
  voice,       // the voice processor, at any phase
};

struct Route {
  uint32_t code;
  To inGame;
  To startUp;
  uint32_t minLength;  // payload bytes the code needs, its own word included
  bool hostOnly;       // only the session's host sends it
  uint32_t alias;      // the code posted for To::postAs
};

// Codes whose bodies carry a CodeMessage (code, value) need 8 bytes; the
// bodies passed on whole are read by their takers within their length.
constexpr Route kRoutes[] = {
    {GM_CHAT, To::postBlock, To::queueBlock, 4, false, 0},
    {GAME_SETUP, To::queueBlock, To::queueBlock, 4, true, 0},
    {GM_START_ROUND, To::postZero, To::none, 4, true, 0},
    // The states a machine enters by itself go with their sender, so that
    // the round can tell them from its own and refuse them.
    {GM_LOAD_HOLE, To::postSender, To::none, 4, false, 0},
    // The machine that could not load the hole drops out: the others see it
    // leave, by its id.
    {GM_LOAD_FAILED, To::postAs, To::none, 4, false, GM_PLAYER_LEFT},
    {GM_TAKE_TURN, To::postSender, To::none, 4, false, 0},
    {GM_REMOTE_SHOT, To::postBlock, To::none, 4, false, 0},
    {GM_TAP_IN, To::postSender, To::none, 4, false, 0},
    {GM_SHOT_DONE, To::postSender, To::none, 4, false, 0},
    {GM_ACK, To::postBlock, To::none, 8, false, 0},
    {GM_ACK_REQUEST, To::postBlock, To::none, 8, false, 0},
    {GM_BALL_POSITION, To::postBlock, To::none, 4, false, 0},
    {GM_VOICE_MESSAGE, To::voice, To::voice, 4, false, 0},
    {PLAYER_INFO_REQUEST, To::queueSender, To::queueSender, 4, true, 0},
    {PLAYER_INFO, To::queueBlock, To::queueBlock, 4, false, 0},
    {GM_MULLIGAN, To::postSender, To::none, 4, false, 0},
    {GM_REHIT, To::postSender, To::none, 4, false, 0},
    {GM_DROP, To::postSender, To::none, 4, false, 0},
    {GM_OK, To::postSender, To::none, 4, false, 0},
    {GM_AFTER_HOLE, To::postSender, To::none, 4, false, 0},
    {GM_PLAYOFF_START, To::postSender, To::none, 4, false, 0},
    {GM_PLAYOFF_SETUP, To::postBlock, To::none, 4, true, 0},
    // The round checks that the wind comes from the turn's machine.
    {GM_SET_WIND, To::postBlock, To::none, 8, false, 0},
    // The round checks who may declare a player lost.
    {GM_PLAYER_LOST, To::postBlock, To::none, 8, false, 0},
    {GM_PING, To::postSender, To::none, 4, false, 0},
    {GM_PING_REPLY, To::postSender, To::none, 4, false, 0},
    {GM_CONCEDE, To::postSender, To::none, 4, false, 0},
    {STARTUP_HOST_HELLO, To::queueWord1, To::queueWord1, 8, true, 0},
    {STARTUP_CALLER_NAME, To::queueBlock, To::queueBlock, 4, false, 0},
    {STARTUP_CANCEL, To::queueZero, To::queueZero, 4, true, 0},
    {STARTUP_READY_QUERY, To::queueReady, To::queueReady, 4, true, 0},
    {STARTUP_READY, To::queueReady, To::queueReady, 4, false, 0},
    {STARTUP_NO_COURSE, To::queueReady, To::queueReady, 4, false, 0},
};

// What a peer may flood while the screens or a dialog keep the queues
// from draining: chat lines and voice messages, which may go; the round's
// and the start-up's own messages are never given up (up to the hard bound,
// far past what a game sends while a dialog is up).
bool ChatOrVoiceBlock(os::wparam, os::lparam block, uint32_t) {
  const auto* p = reinterpret_cast<const uint8_t*>(block);
  if (!p || getle32(p) == 0 || getle32(p + 4) < 4) return false;
  const uint32_t code = getle32(p + 8);
  return code == GM_CHAT || code == GM_VOICE_MESSAGE;
}
bool ChatEntry(os::wparam code, os::lparam, uint32_t) { return code == GM_CHAT; }

const MessageQueue::Bounds kDeferredBounds{256, 1024, ChatOrVoiceBlock};
const MessageQueue::Bounds kStartupBounds{256, 1024, ChatEntry};

const Route* FindRoute(uint32_t code) {
  for (const Route& r : kRoutes)
    if (r.code == code) return &r;
  return nullptr;
}

__attribute__((format(printf, 1, 2))) void Trace(const char* format, ...) {
  char line[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CommTrace(line, __FILE__, __LINE__);
}

void FreeBlock(intptr_t block) { OwnedCommBlock gone(block); }

// The game window of the transport whose comm thread this is.
os::hwnd GameWindow() {
  CommThreadContext* here = CurrentCommThread();
  return here && here->transport->gameWindow ? here->transport->gameWindow : gMainWindow;
}

// Posting or queueing hands the block on; when that fails it is freed here.
void Post(uint32_t code, os::lparam value, intptr_t block) {
  if (!os::postmessage(GameWindow(), WM_GOLF_MESSAGE, code, value) && block) FreeBlock(block);
}
// The start-up queue and phase of the transport whose comm thread this is.
MessageQueue* StartupQueue() {
  CommThreadContext* here = CurrentCommThread();
  return here && here->transport->startupQueue ? here->transport->startupQueue : gCommQueue;
}
int Phase() {
  CommThreadContext* here = CurrentCommThread();
  return here && here->transport->phase ? here->transport->phase->load() : gCommPhase.load();
}
void Queue(os::wparam a, os::lparam b, uint32_t m, intptr_t block) {
  MessageQueue* q = StartupQueue();
  os::Msg dropped;
  bool tookOut = false;
  if ((!q || !q->PushBounded(a, b, m, false, kStartupBounds, &dropped, &tookOut)) && block) FreeBlock(block);
  if (tookOut) FreeBlock(dropped.lp);
}

void RouteSystem(const OwnedCommBlock& b, uint32_t code, bool inGame) {
  switch (code) {
    case COMM_SYS_FATAL:
      if (inGame)
        Post(GM_CONNECTION_LOST, 0, 0);
      else
        Queue(GM_CONNECTION_LOST, 0, 0, 0);
      return;
    case COMM_SYS_PLAYER_LEFT:
      if (b.length() < 8) return;
      if (inGame)
        Post(GM_PLAYER_LEFT, b.Word(4), 0);
      else
        Queue(GM_PLAYER_LEFT, b.Word(4), 0, 0);
      return;
    case COMM_SYS_NOTICE:
      if (b.length() < 12) return;
      Queue(STARTUP_SYSTEM_NOTICE, b.Word(8), 0, 0);
      return;
    default:
      Trace("Unexpected system message: %d", code);
      return;
  }
}

}  // namespace

void HandleCommMessage(uintptr_t wParam, intptr_t block, int pushFront) {
  if (!block) return;
  OwnedCommBlock b(block);
  if (b.length() < 4) return;
  const uint32_t code = b.Word(0);
  const uint32_t sender = b.sender();
  CommThreadContext* here = CurrentCommThread();

  // 1. A dialog is up: the probes are answered now, the rest waits. Only on
  // the comm thread, which alone has a deferred queue.
  if (here && (gCommModalDialog.load() || here->transport->dialogUp.load())) {
    if (code == GM_ACK_REQUEST) {
      if (sender) here->transport->SendCodeTo(sender, GM_ACK, GM_STATE_BUSY);
      return;
    }
    if (code == GM_PING) {
      if (sender) here->transport->SendCodeTo(sender, GM_PING_REPLY, 0);
      return;
    }
    os::Msg dropped;
    bool tookOut = false;
    const int kept = here->deferred->PushBounded(wParam, block, 0, pushFront != 0, kDeferredBounds, &dropped, &tookOut);
    if (tookOut) FreeBlock(dropped.lp);
    if (kept) b.Release();
    if (tookOut || !kept) Trace("Deferred queue full: a chat or voice message dropped (%d)", code);
    return;
  }

  // Voice messages go to the voice processor whatever the phase.
  if (code == GM_VOICE_MESSAGE) {
    if (sender == 0) return;
    if (VoiceProcessor* v = gVoiceProcessor) v->ReceiveMessage(gVoiceMessageCount.fetch_add(1), block);
    return;
  }

  // 2. The phase.
  const int phase = Phase();
  const bool inGame = phase == COMM_PHASE_IN_GAME;
  const bool startUp = phase >= COMM_PHASE_HOST_CLUBHOUSE && phase <= COMM_PHASE_MODEM_CALLER;
  if (!inGame && !startUp) return;

  // 3. System messages: only the transport posts sender 0.
  if (sender == 0) {
    RouteSystem(b, code, inGame);
    return;
  }

  // 4. Everything else by its code.
  const Route* r = FindRoute(code);
  if (!r) {
    Trace("Unexpected user message: %d", code);
    return;
  }
  if (b.length() < r->minLength) return;
  if (r->hostOnly) {
    const uint32_t host = here ? here->transport->HostId() : kHostPlayerId;
    if (sender != host) return;
  }
  switch (inGame ? r->inGame : r->startUp) {
    case To::none: return;
    case To::postZero: Post(code, 0, 0); return;
    case To::postBlock: Post(code, b.Release(), block); return;
    case To::postSender: Post(code, sender, 0); return;
    case To::postWord1: Post(code, b.Word(4), 0); return;
    case To::postAs: Post(r->alias, sender, 0); return;
    case To::queueBlock: Queue(code, b.Release(), 0, block); return;
    case To::queueSender: Queue(code, sender, 0, 0); return;
    case To::queueWord1: Queue(code, b.Word(4), 0, 0); return;
    case To::queueZero: Queue(code, 0, 0, 0); return;
    case To::queueReady: Queue(0, code, sender, 0); return;
    case To::voice: return;  // taken above, at any phase
  }
}

void DiscardStartupEntries(MessageQueue* queue) {
  if (!queue) return;
  os::Msg m;
  while (queue->Pop(&m)) {
    // The entries that carry a block hold it in the second parameter.
    switch (m.wp) {
      case GM_CHAT:
      case GAME_SETUP:
      case PLAYER_INFO:
      case STARTUP_CALLER_NAME:
        FreeBlock(m.lp);
        break;
      default:
        break;
    }
  }
}
