// The modem screen's share of a modem game's start-up: hosting (the Host
// button and the thread that waits for the call), the Cancel button, the
// button states, the screen's per-frame pump of the start-up queue and the
// ways out (a reset that keeps the modem screen, or back to the main menu).
//
// The modem screen itself (its controls, its status line, the phone book,
// dialling) and the module state both sides share are in net/modem_screen.h;
// the start-up messages' own steps are in net/net_startup.h. Everything here
// runs on the primary thread except ModemHostConnectThread.
//
// The time the watchdog reads is the start-up clock (gStartupClock), so a
// test can move it.
#pragma once
#include <cstdint>

#include "net/net_startup.h"

// The caller gives up its start-up this long after the host asked for its
// golfer, whatever the host is doing.
constexpr uint32_t kModemWatchdogMs = 90000;

// The modes of the Host Modem Game dialog, by its mode choice: the text the
// dialog shows and the game the host builds from it. A shoot-out's holes are
// chosen by the shoot-out when the game starts (holes and first hole 0).
struct ModemModeRow {
  const char* text;
  uint16_t gameType;
  int32_t holesPerRound;
  int32_t firstHole;
};
constexpr int kModemModeCount = 8;
extern const ModemModeRow MODEM_MODE_TABLE[kModemModeCount];

// What a line result (STARTUP_LINE_RESULT) does: its box (null for none),
// then nothing, a reset of the screen, or back to the main menu.
enum ModemLineThen { MODEM_LINE_NOTHING = 0, MODEM_LINE_RESET, MODEM_LINE_MAIN_MENU };
struct ModemLineResultRow {
  int32_t result;
  const char* box;
  ModemLineThen then;
};
// The row of a result; a result the table does not name gives a row with no
// box that does nothing.
ModemLineResultRow ModemLineResult(int32_t result);

// When the watchdog was armed (the start-up clock's time).
extern uint32_t gModemWatchdogStart;

// The Host button: the Host Modem Game dialog, the game it describes, the
// modem opened as the host and the wait for the call started.
void OnHostModemGame();
// The host's wait for the call, on its own thread (the parameter is not
// used): on READY, status 9 and STARTUP_HOST_HELLO with the screen's level to
// the caller; 0 then, 1 when the call did not come up.
int ModemHostConnectThread(void* unused);
// The Cancel button; nothing while the cancel lock is set.
void OnModemCancel();
// Host and Dial disabled, Cancel enabled, all three redrawn.
void ShowModemBusyButtons();
// Communications stopped and the screen made ready to host or dial again:
// Host and Dial enabled, Cancel disabled, the connection, cancel lock and
// watchdog cleared, buttons usable, status 1 queued.
void ResetModemScreen();
// The modem screen's idle step, once per frame: the menu's own idle, the
// watchdog, and one start-up queue entry. 1, or 0 on a frame that reset or
// left the screen.
int ModemStartupPump();
// Back to the main menu: input unblocked, communications stopped, the comm
// phase idle, the range ambience, ReturnToMainMenu.
void LeaveModemToMainMenu();

// Queues STARTUP_SHOW_STATUS with the status index on gCommQueue.
void QueueModemStatus(int32_t index);
// The status line drawn now, copied to the display at once when flush is
// set (a blocking wait follows, in which nothing else draws it); without a
// modem screen the index is only kept.
void ShowModemStatusNow(int32_t index, int32_t flush);
