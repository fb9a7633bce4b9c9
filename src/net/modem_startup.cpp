#include "net/modem_startup.h"

#include <cstring>

#include "app/audio/ambience.h"
#include "round/game/course_folders.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "app/ui/image_button.h"
#include "front/course_dat.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "net/comm.h"
#include "net/modem_screen.h"
#include "net/modem_transport.h"
#include "net/net_golfer.h"
#include "net/tapi_mgr.h"
#include "os/thread.h"
#include "os/time.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"
#include "round/player/player.h"
#include "round/player/roster.h"

const ModemModeRow MODEM_MODE_TABLE[kModemModeCount] = {
    {"Tournament", GAME_TYPE_TOURNAMENT, 18, 0},   {"Stroke front 9", GAME_TYPE_STROKE, 9, 0},
    {"Stroke back 9", GAME_TYPE_STROKE, 9, 9},     {"Stroke all 18", GAME_TYPE_STROKE, 18, 0},
    {"Skins front 9", GAME_TYPE_SKINS, 9, 0},      {"Skins back 9", GAME_TYPE_SKINS, 9, 9},
    {"Skins all 18", GAME_TYPE_SKINS, 18, 0},      {"Shoot-out", GAME_TYPE_SHOOTOUT, 0, 0},
};

uint32_t gModemWatchdogStart = 0;

namespace {

constexpr ModemLineResultRow kLineResults[] = {
    {3, "No dial tone detected.", MODEM_LINE_RESET},
    {MODEM_RESULT_DISCONNECTED, "We are unable to connect with the other computer.", MODEM_LINE_RESET},
    {MODEM_RESULT_BUSY, "Phone number busy. Try again later", MODEM_LINE_RESET},
    {MODEM_RESULT_NO_ANSWER, "No answer. Try again later.", MODEM_LINE_RESET},
    {MODEM_RESULT_REQUEST_FAILED, "Error initializing modem.", MODEM_LINE_MAIN_MENU},
    {MODEM_RESULT_DIAL_REFUSED, kModemDialRefusedText, MODEM_LINE_RESET},
    {MODEM_RESULT_READY, nullptr, MODEM_LINE_NOTHING},
};

void Box(const char* text) { ShowMessageBox(text, 1); }

// The host's wait for the call. What the thread uses is taken before it
// starts, so that it never reads the screen or gComm, which the primary
// thread may be replacing meanwhile.
struct ConnectWait {
  ModemTransport* transport = nullptr;
  MessageQueue* queue = nullptr;
  uint32_t level = 0;
};
ConnectWait sConnect;
os::Thread* sConnectThread = nullptr;

void ConnectThreadProc(void*) { ModemHostConnectThread(nullptr); }

// The connect thread ended (it has, once the caller's name came) and its
// record freed.
void JoinConnectThread() {
  if (!sConnectThread) return;
  os::jointhread(sConnectThread);
  sConnectThread = nullptr;
  sConnect = ConnectWait{};
}

// Communications stopped. A connect thread still waiting is ended first
// (closing the transport ends its wait) and joined, so that it never sends
// on a transport being deleted. The dial thread's last use of the transport
// is over once the transport has closed (it waits for the thread's hold);
// the thread is joined after.
void StopModemComm() {
  if (sConnectThread) {
    if (sConnect.transport) sConnect.transport->Close();
    JoinConnectThread();
  }
  StopComm();
  JoinModemDialThread();
}

void EnableButton(ImageButton* b, int on) {
  if (!b) return;
  if (!on) b->SetHighlight(0);
  b->Enable(on, 0);
  b->Redraw();
}

// The host's game from the screen's choices.
void BuildHostGame(const ModemScreen& s) {
  const int32_t mode = s.mode >= 0 && s.mode < kModemModeCount ? s.mode : 1;
  const ModemModeRow& row = MODEM_MODE_TABLE[mode];
  CreateGame(row.gameType);
  SetUpNetGolfer(s.level >= 0 && s.level <= 2 ? s.level : 1);
  if (!gGame) return;
  GameHeader& h = gGame->header;
  h.rounds = 1;
  // A shoot-out's holes are its own choice when the game starts.
  if (row.holesPerRound) {
    h.firstHole = uint16_t(row.firstHole);
    h.holeCount = uint16_t(row.holesPerRound);
  }
  h.currentRound = 0;
  h.currentHole = h.firstHole;
  SetCurrentCourseIndex(&h, s.course);
  if (const ErrorCode err = LoadCourseDat()) ErrorBox(int16_t(err), 0);
}

}  // namespace

void ShowModemStatusNow(int32_t index, int32_t flush) {
  if (gModemScreen)
    SetModemStatus(gModemScreen, index, flush);
  else
    gModemStatusIndex = index;
}

ModemLineResultRow ModemLineResult(int32_t result) {
  for (const ModemLineResultRow& row : kLineResults)
    if (row.result == result) return row;
  return ModemLineResultRow{result, nullptr, MODEM_LINE_NOTHING};
}

void QueueModemStatus(int32_t index) {
  if (gCommQueue) gCommQueue->Push(STARTUP_SHOW_STATUS, index, 0);
}

void ShowModemBusyButtons() {
  EnableButton(gModemHostButton, 0);
  EnableButton(gModemDialButton, 0);
  EnableButton(gModemCancelButton, 1);
}

void ResetModemScreen() {
  StopModemComm();
  EnableButton(gModemHostButton, 1);
  EnableButton(gModemDialButton, 1);
  EnableButton(gModemCancelButton, 0);
  gModemConnectionActive = 0;
  gModemCancelLock = 0;
  gModemWatchdogArmed = 0;
  gModemButtonsUsable = 1;
  QueueModemStatus(MODEM_STATUS_WAITING);
}

void LeaveModemToMainMenu() {
  gInputBlocked = 0;
  StopModemComm();
  SetCommPhase(COMM_PHASE_IDLE);
  // Only the modem screen on top leaves for the main menu.
  if (!gModemScreen || gCurrentScreen != gModemScreen) return;
  StopAmbience();
  StartRangeAmbience();
  ReturnToMainMenu();
}

int ModemHostConnectThread(void*) {
  const ConnectWait w = sConnect;
  if (!w.transport) return 1;
  // The transport was held for this thread when it started; given back at
  // its last use, so that any stop (even one that is not the screen's)
  // waits for it.
  const ModemTransport::HoldRelease release(w.transport);
  if (w.transport->WaitForConnection() != MODEM_RESULT_READY) return 1;
  if (w.queue) w.queue->Push(STARTUP_SHOW_STATUS, MODEM_STATUS_ANSWERED, 0);
  // The caller: the other entry of the player list.
  uint32_t caller = 2;
  const uint32_t own = w.transport->GetPlayerId();
  if (const PlayerInfo* e = w.transport->GetPlayerInfo(1))
    if (e->id != own && e->id != 0) caller = e->id;
  // The hello, on the held transport (gComm is the primary thread's).
  w.transport->SendCodeTo(caller, STARTUP_HOST_HELLO, w.level);
  return 0;
}

void OnHostModemGame() {
  ModemScreen* s = gModemScreen;
  if (gModemConnectionActive || !s) return;
  const int32_t kept = s->course;
  if (RunHostModemGameDialog() != 1) return;
  if (!gGame) CreateGame(GAME_TYPE_STROKE);
  if (!gGame || !SetCurrentCourseIndex(&gGame->header, s->course)) {
    Box("Unable to set selected course!");
    s->course = kept;
    return;
  }
  if (!EnsureCourseData(1)) {
    s->course = kept;
    SetCurrentCourseIndex(&gGame->header, kept);
    return;
  }
  ShowModemStatusNow(MODEM_STATUS_INITIALIZING, 1);
  gModemConnectionActive = 1;
  gModemStartRunning = 0;
  gModemStarted = 0;
  if (!StartComm(CONN_MODEM_HOST)) {
    Box("Unable to start modem communications.");
    LeaveModemToMainMenu();
    return;
  }
  BuildHostGame(*s);
  SetCommPhase(COMM_PHASE_MODEM_HOST);
  Player* p = gGame && gGame->roster ? gGame->roster->GetPlayer(0) : nullptr;
  if (!p || !(p->flags & GOLFER_ACTIVE)) return;
  QueueModemStatus(MODEM_STATUS_WAITING_CALL);
  JoinConnectThread();
  auto* modem = dynamic_cast<ModemTransport*>(gComm);
  sConnect.transport = modem && modem->Hold() ? modem : nullptr;
  sConnect.queue = gCommQueue;
  sConnect.level = uint32_t(s->level);
  sConnectThread = os::startthread(ConnectThreadProc, nullptr, 0);
  if (!sConnectThread && sConnect.transport) {
    sConnect.transport->Release();
    sConnect = ConnectWait{};
  }
  ShowModemBusyButtons();
}

void OnModemCancel() {
  if (gModemCancelLock) return;
  gModemCancelLock = 1;
  ShowModemStatusNow(MODEM_STATUS_CANCELING, 1);
  BeginWaitCursor();
  if (gModemDialInProgress)
    for (int i = 0; i < 5; ++i) os::sleepms(100);
  if (gModemCancelButton) {
    gModemCancelButton->Erase(1);
    gModemCancelButton->SetHighlight(0);
    gModemCancelButton->Draw(1);
  }
  ResetModemScreen();
  SetWaitCursor(0);
}

namespace {

// The screen after a start-up step: reset (after a lost line with its
// status), back to the main menu, or on. True when the step ended the
// screen's start-up. A caller's failure that keeps the screen resets it;
// the host's stays as it is (its golfer request went unanswered).
bool EndStartupStep(StartupResult r, bool caller) {
  switch (r) {
    case STARTUP_STAYS:
      if (!caller) return false;
      [[fallthrough]];
    case STARTUP_RESET:
      ResetModemScreen();
      return true;
    case STARTUP_LOST:
      ResetModemScreen();
      QueueModemStatus(MODEM_STATUS_LOST);
      return true;
    case STARTUP_MAIN_MENU:
    case STARTUP_LEAVES:
      LeaveModemToMainMenu();
      return true;
    default:
      return false;
  }
}

}  // namespace

int ModemStartupPump() {
  if (gModemScreen) gModemScreen->AdvMenu::Idle();

  // The caller's whole start-up has its time.
  if (gModemWatchdogArmed && StartupNow() - gModemWatchdogStart > kModemWatchdogMs) {
    Box("We were unable to startup your game.");
    LeaveModemToMainMenu();
    gModemWatchdogArmed = 0;
    return 0;
  }

  bool cancelled = false;
  os::Msg m;
  if (gCommQueue && gCommQueue->Pop(&m)) {
    // Once the communications have stopped (Cancel, a reset after a failed
    // call), what the call sent and told of, still queued, is the past: it
    // goes unread. Before, a host's hello that came as the caller pressed
    // Cancel put "Connected." over the reset screen's "Waiting...", and a
    // golfer request blocked its input. The screen's own status and the
    // dial's result stay.
    const uint32_t code = StartupEntryCode(m);
    const bool stale = !gComm && code != STARTUP_SHOW_STATUS && code != STARTUP_LINE_RESULT;
    switch (stale ? 0 : code) {
      case GM_CONNECTION_LOST:
        gInputBlocked = 0;
        Box("Communications Lost! Please try again.");
        ResetModemScreen();
        return 0;
      case GM_PLAYER_LEFT:
        gInputBlocked = 0;
        if (uint32_t(m.lp) == 1) {
          Box("The game host canceled the game!");
          LeaveModemToMainMenu();
          return 0;
        }
        break;
      case GAME_SETUP:
        ShowModemStatusNow(MODEM_STATUS_STARTING, 0);
        if (EndStartupStep(ModemCallerGameSetup(m.lp), true)) return 0;
        break;
      case PLAYER_INFO_REQUEST:
        gModemCancelLock = 1;
        gInputBlocked = 1;
        gModemWatchdogStart = StartupNow();
        gModemWatchdogArmed = 1;
        ModemCallerPlayerInfo(uint32_t(m.lp));
        break;
      case STARTUP_HOST_HELLO:
        ModemCallerHello(uint32_t(m.lp));
        QueueModemStatus(MODEM_STATUS_CONNECTED);
        break;
      case STARTUP_CALLER_NAME:
        // The hello went out before the name could come: the connect
        // thread has ended.
        JoinConnectThread();
        if (EndStartupStep(StartModemGame(m.lp), false)) return 0;
        break;
      case STARTUP_CANCEL:
        gInputBlocked = 0;
        cancelled = true;
        break;
      case STARTUP_LINE_RESULT: {
        gModemDialInProgress = 0;
        const ModemLineResultRow row = ModemLineResult(int32_t(m.lp));
        if (row.box) {
          gInputBlocked = 0;
          Box(row.box);
          if (gModemScreen) FlushScreen();
          if (row.then == MODEM_LINE_MAIN_MENU) {
            LeaveModemToMainMenu();
            return 0;
          }
          if (row.then == MODEM_LINE_RESET) {
            ResetModemScreen();
            gModemButtonsUsable = 1;
          }
        }
        if (row.result != MODEM_RESULT_READY) QueueModemStatus(MODEM_STATUS_WAITING);
        if (row.box) return 0;
        break;
      }
      case STARTUP_SHOW_STATUS:
        ShowModemStatusNow(int32_t(m.lp), 0);
        break;
      case STARTUP_SYSTEM_NOTICE:
        Box("Buh! This shouldn't happen.");
        break;
      default:
        FreeStartupEntry(m);
        break;
    }
  }

  os::sleepms(1);
  if (cancelled) {
    gInputBlocked = 0;
    LeaveModemToMainMenu();
    return 0;
  }
  return 1;
}
