#include <atomic>
#include <cctype>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/audio/game_audio.h"
#include "main/app_main.h"
#include "main/command_line.h"
#include "app/ui/credits.h"
#include "main/startup.h"
#include "app/res/brush.h"
#include "app/res/uv_movie.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/control.h"
#include "app/ui/edit_field.h"
#include "app/ui/screen.h"
#include "app/ui/text_control.h"
#include "app/ui/scroll_list.h"
#include "front/dialog_image_button.h"
#include "front/message_box.h"
#include "front/saved_games_screen.h"
#include "front/tee_off.h"
#include "lib/font/font.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/ddraw.h"
#include "lib/gfx/grfinit.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "lib/sys/input.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/net_connection.h"
#include "net/lobby_link.h"
#include "net/lobby_screen.h"
#include "net/modem_screen.h"
#include "round/files/record_buffer.h"
#include "round/files/saved_game.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "lib/sys/byteorder.h"
#include "os/close_signal.h"
#include "os/files.h"
#include "os/input.h"
#include "os/instance.h"
#include "os/msgbox.h"
#include "os/test_control.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "roundui/chat_window.h"
#include "roundui/club_panel.h"
#include "roundui/leader_board.h"
#include "roundui/match_results.h"
#include "roundui/mic_button.h"
#include "roundui/power_meter.h"
#include "app/util/input_poll.h"
#include "roundui/screen_root.h"
#include "roundui/tear_off_menu.h"

os::hwnd gLibWindow = 0;

namespace {
// The shutdown and the end of FairmoorMain both release these: whichever
// comes first does it.
bool gDisplayDisposed = false;
bool gCursorReleased = true;
// Set while RunMainLoop runs: the start-up is over and input reaches the
// screen on top.
std::atomic<bool> gMainLoopRunning{false};
}  // namespace

namespace {

// A text of the state in double quotes, its own quotes turned into single
// ones so that the value ends at the next quote.
std::string Quoted(const char* text) {
  std::string q = text ? text : "";
  for (char& c : q)
    if (c == '"') c = '\'';
  return "\"" + q + "\"";
}

// A point of the state that the control's "press NAME" clicks: the middle of
// the control, in the game's screen pixels.
std::string PressPoint(const char* name, const Control* c) {
  if (!c) return "";
  return std::string(" @") + name + "=" + std::to_string((c->rect.left + c->rect.right) / 2) + "," +
         std::to_string((c->rect.top + c->rect.bottom) / 2);
}

// Every choice button of a screen (a dialog's "Mode:", say) by its caption
// without the colon: its choice's index, its point, and the chosen name as
// NAME.text.
std::string OptionChoices(Screen* screen) {
  std::string s;
  const uint32_t n = screen->ControlCount();
  for (uint32_t i = 0; i < n; ++i) {
    auto* option = dynamic_cast<OptionButton*>(screen->ControlAt(i));
    if (!option || !option->caption) continue;
    std::string name;
    for (const char* c = option->caption; *c; ++c)
      if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    if (name.empty()) continue;
    s += " " + name + "=" + std::to_string(option->choiceIndex) + PressPoint(name.c_str(), option);
    if (option->choiceNames && option->choiceIndex < option->choiceCount)
      s += " " + name + ".text=" + Quoted(option->choiceNames[option->choiceIndex]);
  }
  return s;
}

// Every picture button of a dialog by its id (a dialog's OK is 1, its
// Cancel 0), as "@buttonID".
// Its text fields too, in their order: "editN" with the field's text, and
// "@editN".
std::string DialogButtons(Screen* screen) {
  std::string s;
  const uint32_t n = screen->ControlCount();
  int fields = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Control* c = screen->ControlAt(i);
    if (auto* b = dynamic_cast<DialogImageButton*>(c)) s += PressPoint(("button" + std::to_string(b->id)).c_str(), b);
    if (auto* field = dynamic_cast<EditField*>(c)) {
      const std::string name = "edit" + std::to_string(fields++);
      s += " " + name + "=" + Quoted(field->buffer) + PressPoint(name.c_str(), c);
    }
  }
  return s;
}

// The rows of a list, "|" between them, as NAME="...", and its selected
// row's text as NAME.selected="..."; then the point of
// every row that shows, as "@NAME.N" for the N-th row of the text (from 0),
// and of a shown row's open/close box as "@NAME.N.plus" when it has children.
std::string ListRows(const char* name, const ScrollList* list) {
  std::string rows, points;
  int32_t index = 0;
  std::function<void(const ScrollListItem*)> walk = [&](const ScrollListItem* item) {
    for (; item; item = item->next) {
      const int32_t n = index++;
      if (n) rows += "|";
      rows += item->text ? item->text : "";
      const int32_t shown = item->row - list->scrollTop;
      if (item->row >= 0 && shown >= 0 && shown < list->visibleRows && list->rowHeight > 0)
        points += std::string(" @") + name + "." + std::to_string(n) + "=" +
                  std::to_string(list->list.left + (list->list.right - list->list.left) / 3) + "," +
                  std::to_string(list->list.top + shown * list->rowHeight + list->rowHeight / 2);
      // The box that opens or closes a row's children, left of its text.
      if (item->child && item->row >= 0 && shown >= 0 && shown < list->visibleRows && list->rowHeight > 0 &&
          item->textX > list->list.left)
        points += std::string(" @") + name + "." + std::to_string(n) + ".plus=" +
                  std::to_string((list->list.left + item->textX - 2) / 2) + "," +
                  std::to_string(list->list.top + shown * list->rowHeight + list->rowHeight / 2);
      walk(item->child);
    }
  };
  if (list) walk(list->head);
  std::string selected;
  if (list && list->selected) selected = std::string(" ") + name + ".selected=" + Quoted(list->selected->text);
  return std::string(" ") + name + "=" + Quoted(rows.c_str()) + selected + points;
}

// A button of the modem screen: its point, and NAME.on=1 while it takes a
// click.
std::string ModemButton(const char* name, const Control* c) {
  if (!c) return "";
  return PressPoint(name, c) + " " + name + ".on=" + (c->Enabled() ? "1" : "0");
}

// The modem screen: Host, Dial and Cancel, the phone book's rows, the name
// and number fields, and the status line's index and text.
std::string ModemScreenState() {
  std::string s = ModemButton("host", gModemHostButton) + ModemButton("dial", gModemDialButton) +
                  ModemButton("cancel", gModemCancelButton) + ListRows("phonebook", gPhoneList);
  if (gPhoneNameField) s += " phonename=" + Quoted(gPhoneNameField->buffer) + PressPoint("phonename", gPhoneNameField);
  if (gPhoneNumberField)
    s += " phonenumber=" + Quoted(gPhoneNumberField->buffer) + PressPoint("phonenumber", gPhoneNumberField);
  const int32_t status = gModemStatusIndex.load();
  return s + " modemstatus=" + std::to_string(status) + " modemstatustext=" + Quoted(ModemStatusText(status));
}

// The game being played: its type, course (folder) and holes, its hole,
// whose turn, the round's state, how many match boards have shown, every
// active player's strokes on it, and
// a hash (FNV-1a, 64 bits) of the game's stream with this machine's own
// player index cleared, which machines of one network game share.
std::string GameState() {
  if (!gGame || !gGame->roster) return "";
  std::string s = " gametype=" + std::to_string(gGame->gameType) + " course=" +
                  Quoted(gGame->header.courseEntry.folder) + " firsthole=" + std::to_string(gGame->header.firstHole) +
                  " holecount=" + std::to_string(gGame->header.holeCount) +
                  " hole=" + std::to_string(gGame->header.currentHole) +
                  " local=" + std::to_string(gGame->GetLocalPlayer()) +
                  " turn=" + std::to_string(gGame->IsLocalTurn()) + " golfstate=" + std::to_string(gGolfState) +
                  " boards=" + std::to_string(gMatchPanels.panels) +
                  " swing=" + std::to_string(gPowerMeter && gPowerMeter->TakesSwing()) +
                  " club=" + std::to_string(gCurPlayer ? int(gCurPlayer->club) : -1) +
                  " clublabel=" + Quoted(gClubLabel) + " scores=";
  const int32_t n = gGame->roster->CountActive();
  for (int32_t i = 0; i < n; ++i) {
    uint32_t strokes = 0, putts = 0;
    Player* p = gGame->roster->GetPlayer(i);
    if (p) p->GetHoleScore(&strokes, &putts);
    s += (i ? "," : "") + std::to_string(strokes);
  }
  // An Internet tournament: the event and group the lobby chose, and the
  // leader board while it is on the screen (place, name, holes, strokes,
  // to par for each row).
  if (gGame->gameType == GAME_TYPE_NET_TOURNAMENT)
    s += " event=" + std::to_string(gCurrentEvent.eventId) + " group=" + std::to_string(gCurrentSession.sessionId);
  if (gInternetBoard.active) {
    std::string rows;
    for (int32_t k = 0; k < gInternetBoard.count; ++k) {
      const InternetBoardRow& r = gInternetBoard.rows[k];
      char toPar[12];
      FormatToPar(r.toPar, toPar);
      rows += (k ? "|" : "") + std::string(r.tied ? "T" : "") + std::to_string(r.place) + " " + r.name + " " +
              std::to_string(r.thru ? r.thru : 1) + " " + std::to_string(r.score) + " " + toPar;
    }
    s += " leaderboard=" + Quoted(rows.c_str());
  }
  // A tournament's own stream draws the field anew (as the host does for
  // its joiners): asked at every frame, it would give each machine a field
  // of its own and use up random numbers. Its stream is taken with the
  // field as it stands.
  RecordBuffer stream;
  auto* tour = dynamic_cast<TournamentGame*>(gGame);
  const int saved = tour ? tour->SaveToStreamAsItStands(&stream) : gGame->SaveToStream(&stream);
  if (saved == ERR_NONE && stream.Size() >= kGameStreamLocalPlayerOffset + 4) {
    std::vector<uint8_t> bytes = stream.Bytes();
    putle32(&bytes[kGameStreamLocalPlayerOffset], 0);
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    s += std::string(" hash=") + hex;
  }
  return s;
}

}  // namespace

// What the test control answers to "state": the screen on top by its class,
// whether the credits run, whether the main loop takes input yet (during
// the start-up's waits a key goes to the wait), the comm phase, whether the
// window has the focus and the game has taken it up (input sent before
// then may be flushed by the return to the front); a message
// box's text and its buttons' points; a dialog's choices and picture
// buttons; the lobby's players, games and chat; the club-house's lists,
// chat and the game's settings it shows; the saved games' list; the modem
// screen's buttons, phone book and status line; the round's chat lines and push-to-talk
// button; and the game's
// kind, hole, scores and hash (an Internet tournament's event, group and
// shown leader board too).
// Asked on the primary thread at each frame.
std::string TestControlState() {
  std::string screen = "none";
  if (gCurrentScreen) {
    const char* mangled = typeid(*gCurrentScreen).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    screen = status == 0 && name ? name : mangled;
    std::free(name);
  }
  std::string s = "screen=" + screen + " credits=" + (CreditsShowing() ? "1" : "0") +
                  " loop=" + (gMainLoopRunning.load() ? "1" : "0") + " comm=" + std::to_string(gCommPhase.load()) +
                  " active=" + (IsAppActive() && !RestorePending() ? "1" : "0") +
                  " pointer=" + std::to_string(gMouseX) + "," + std::to_string(gMouseY);
  if (auto* box = dynamic_cast<MessageDialog*>(gCurrentScreen)) {
    s += " box=1 boxtext=" + Quoted(box->text);
    s += PressPoint("ok", box->okButton) + PressPoint("no", box->noButton) + PressPoint("cancel", box->cancelButton);
  }
  if (auto* help = dynamic_cast<HelpTextDialog*>(gCurrentScreen))
    s += " box=1 boxtext=" + Quoted(help->text) + PressPoint("ok", help->okButton);
  if (gCurrentScreen) s += OptionChoices(gCurrentScreen) + DialogButtons(gCurrentScreen);
  if (gLobbyScreen) {
    s += ListRows("lobbyplayers", gLobbyPlayerList) + ListRows("games", gLobbyGamesTree);
    if (gLobbyChatList) s += ListRows("chat", gLobbyChatList);
    if (gLobbyActionButton) s += " action=" + Quoted(gLobbyActionButton->text) + PressPoint("action", gLobbyActionButton);
  }
  if (gNetConnectionScreen && gCurrentScreen == gNetConnectionScreen)
    s += PressPoint("modem", gNetConnectionScreen->modemButton) +
         PressPoint("internet", gNetConnectionScreen->internetButton) +
         PressPoint("lan", gNetConnectionScreen->lanButton);
  if (gConfigurationScreen && gCurrentScreen == gConfigurationScreen)
    s += ListRows("protocols", gConfigProtocolList) + ListRows("modems", gConfigModemList);
  if (gModemScreen) s += ModemScreenState();
  // The saved games' list while its card is up.
  if (gSavedGamesList && gSavedGamePreview && gCurrentScreen == gSavedGamePreview)
    s += ListRows("savedgames", gSavedGamesList);
  // The Clubs list while it is open, its rows by the items' order.
  if (TearOffMenu* clubs = ClubsTearOff(); clubs && clubs->ListOpen()) s += ListRows("clubs", clubs->list);
  if (gClubHouse) {
    s += ListRows("proshop", gClubHouse->proShopList) + ListRows("tee", gClubHouse->teeList);
    if (gLobbyChatList) s += ListRows("chat", gLobbyChatList);
    // The game's settings as the screen drew them, line by line.
    std::string settings;
    for (const std::string& line : gClubHouse->settingsShown) settings += (settings.empty() ? "" : "|") + line;
    s += " clubsettings=" + Quoted(settings.c_str());
    if (auto* host = dynamic_cast<HostClubHouseScreen*>(gClubHouse))
      s += PressPoint("teeoff", host->teeButton) + PressPoint("add", host->addButton) +
           PressPoint("remove", host->removeButton);
  }
  // The round's chat window, its lines oldest first.
  if (gChatWindow) {
    std::string lines;
    for (int i = 0; i < gChatWindow->lineCount; ++i) lines += (i ? "|" : "") + std::string(gChatWindow->Line(i));
    s += " roundchat=" + Quoted(lines.c_str());
  }
  // The round's push-to-talk button, where a network round has one: its
  // point and the picture it shows (2 and on while it records).
  if (MicButton* mic = gMicButton.load(); mic && mic->Visible())
    s += PressPoint("mic", mic) + " mic=" + std::to_string(mic->frame.load());
  return s + GameState();
}

void StartTestControl() {
  if (os::starttestcontrol()) os::settestcontrolstate(TestControlState);
}

void NoteGameCursorReady() { gCursorReleased = false; }

void ReleaseGameCursorOnce() {
  if (gCursorReleased) return;
  gCursorReleased = true;
  ReleaseGameCursor();
}

void DisposeDisplayOnce() {
  if (gDisplayDisposed) return;
  gDisplayDisposed = true;
  DisposeDisplay();
}

// WM_CLOSE is forwarded too (after the game's list): the library on its own
// would end only its window thread when the player closes the display
// window, and the game would run on without a window.
const uint32_t kForwardedMessages[] = {
    os::WM_ACTIVATE,      os::WM_DEVICECHANGE, os::WM_NCACTIVATE,     os::WM_PAINT,      os::WM_MOUSEMOVE,
    os::WM_LBUTTONDBLCLK, os::WM_LBUTTONDOWN,  os::WM_RBUTTONDOWN,    os::WM_RBUTTONDBLCLK, os::WM_LBUTTONUP,
    os::WM_RBUTTONUP,     os::WM_SYSKEYUP,     os::WM_SYSKEYDOWN,     os::WM_KEYUP,      os::WM_KEYDOWN,
    os::WM_SYSCOMMAND,    os::WM_CHAR,         WM_GOLF_MESSAGE,       os::WM_TIMER,      WM_COMM_DATA,
    WM_APP_PRIVATE,       os::WM_CLOSE,
};
const int kForwardedMessageCount = static_cast<int>(sizeof kForwardedMessages / sizeof kForwardedMessages[0]);

int ForwardWindowMessage(WinDisplay*, os::hwnd, uint32_t message, os::wparam wp, os::lparam lp,
                         os::lresult* result) {
  (void)result;  // left at 0
  int handled = (message == os::WM_SYSKEYDOWN || message == os::WM_SYSKEYUP) && wp == os::VK_F4 ? 1 : 0;
  if (message == os::WM_CLOSE) handled = 1;
  os::postmessage(gMainWindow, message, wp, lp);
  return handled;
}

void SetSystemKeyHook(int remove) {
  if (remove)
    removekeyhook();
  else
    setkeyhook(1, nullptr);
}

bool InitApplication() {
  windowstyle.store(os::WS_VISIBLE);
  SetSystemKeyHook(0);
  InitMemorySystem();

  // One game per installation folder; refused before any display is made
  // (the box shows on the screen all the same), and not a normal end.
  if (os::claiminstance() == os::InstanceClaim::held) {
    os::messagebox("Only one Fairmoor Links game can run at a time.", "SORRY", os::MB_OK | os::MB_ICONHAND);
    exitprogram(kSecondInstanceExitStatus);
  }

  initmainthread();
  inittimer(120);
  detectcpu();
  getcpuspeed();
  if (!(cpupentium.load() || cpupentiumpro.load() || cpummx.load() || cpucyrix.load() || cpuamd.load())) {
    os::showcursor(true);
    os::messagebox("This application requires a Pentium or better.", "Fairmoor Links", os::MB_OK);
    exitprogram();
  }

  gCommQueue = new (std::nothrow) MessageQueue;

  gMainWindow = os::createwindow("Fairmoor Links", MainWindowProc, 0, 0, 10000, 10000, 10, 10);
  if (!gMainWindow) {
    ShowDebugMessage("Could not create window for Queue Window!");
    return false;
  }
  os::showwindow(gMainWindow, os::SW_HIDE);
  os::setwindowtext(gMainWindow, "QRFQW");

  gScreenWidth = 800;
  gScreenHeight = 600;
  gScreenDepth = 16;
  gScreenRect = Rect{0, 0, 800, 600};

  displayflags.store(displayflags.load() | 1);
  setgraphicsmode(800, 600, 16);

  initfonts();
  setfont(defaultfont);
  textcolour(argbtopixel(0xFFFFFFFFu), argbtopixel(0xFF000000u));

  if (!mouseready.load()) initmouse();
  numlockoff();
  initkeytable();
  initjapankeyboard();
  setkeyfunc(getkeyfiltered);
  initdebugkeys();
  restorekeytable();

  gLibWindow = getwinhandle();
  if (gLibWindow) os::setwindowtext(gLibWindow, "Fairmoor Links");

  for (int i = 0; i < kForwardedMessageCount; ++i) setmsghandler(kForwardedMessages[i], ForwardWindowMessage);
  // The mouse wheel, which the game's list has no place for, goes the same
  // way to the lists under the pointer.
  setmsghandler(os::WM_MOUSEWHEEL, ForwardWindowMessage);

  SetAppActive(true);

  if (!CreateDisplay(&gScreenRect, 16)) {
    os::showcursor(true);
    os::messagebox("Could not load DirectX drivers", "QRF TOUR error", os::MB_OK);
    exitprogram();
  }
  gDisplayDisposed = false;

  // The start-up makes the game cursor too; its code ends the process.
  if (StartUpGame() != 0) exitprogram();

  InvalidateScreenRect(&gScreenRect);
  CreateScratchWindow();
  SetSystemKeyHook(1);
  return true;
}

void ExitCleanup() {
  if (gExitCleanupDone) return;
  gExitCleanupDone = 1;
  StopComm();
  ShutdownGame();
  delete gCommQueue;
  gCommQueue = nullptr;
  if (gMainWindow && os::iswindow(gMainWindow)) os::destroywindow(gMainWindow);
}

namespace {

// An inactive game has nothing to draw: the caller waits for the next
// message (a bounded wait) rather than spin. A network game still ticks
// its screen, unseen: the other machines wait on this one's club-house,
// start-up and round, whose window may lie behind another program's.
int InactiveIdleStep() {
  if (gComm) TickActiveScreen();
  return 1;
}

}  // namespace

int IdleStep() {
  if (!IsAppActive()) return InactiveIdleStep();
  if (gQuitRequested) {
    ExitCleanup();
    return 0;
  }
  return ModalIdleStep();
}

int ModalIdleStep() {
  if (!IsAppActive()) return InactiveIdleStep();
  SampleDiskRate();
  CheckSoundDevice();
  TickActiveScreen();
  FlushScreen();
  return 0;
}

int RunMainLoop() {
  os::Msg msg{};
  // The program's exit status: WM_QUIT's code, else 0. The last message's
  // wParam would make a quit by a key (its key code) look like a failure.
  int code = 0;
  gMainLoopRunning = true;
  while (!gMainWindowDestroyed) {
    if (gQuitRequested) break;
    gTickNow = os::ticks();
    if (os::peekmessage(&msg, 0, 0, 0, os::PM_REMOVE)) {
      if (msg.message == os::WM_QUIT) {
        code = static_cast<int>(msg.wp);
        break;
      }
      if (msg.window == 0) msg.window = gMainWindow;
      if (msg.message == os::WM_KEYDOWN && msg.wp >= os::VK_NUMPAD0 && msg.wp <= os::VK_NUMPAD0 + 9)
        os::translatemessage(&msg);
      os::dispatchmessage(&msg);
    } else {
      // Through the queue window, as the modal loops take theirs.
      PacedIdleStep(1);
    }
  }
  gMainLoopRunning = false;
  return code;
}

int FairmoorMain(int argc, char** argv) {
  // Before anything is opened: a launcher may have closed our standard
  // streams, and the first pipe or file would take their numbers.
  os::openstandardstreams();
  // Nor may a launcher that stops reading our output end the game.
  os::ignorebrokenpipes();
  // SIGTERM, SIGINT and SIGHUP close the game as its close box does.
  os::installclosesignals();
  if (argc > 0 && argv) setprogramname(argv[0]);
  ParseCommandLine(argc, argv);
  // First of all: on the test clock nothing moves until the control's test
  // advances time, and the start-up already waits on it.
  StartTestControl();
  if (!InitApplication()) return 0;
  StartDefaultGame();
  debugmsg(&debugwindchannel, 1, "StartTime = %ld\r\n", static_cast<long>(os::ticks()));
  gLastInputTime = os::ticks();
  const int result = RunMainLoop();

  // Every way out of the loop ends here, and the game objects are cleaned
  // up once whichever it was.
  ExitCleanup();
  removekeyhook();
  FreeScratchWindow();
  ReleaseGameCursorOnce();
  DisposeDisplayOnce();
  os::stoptestcontrol();
  return result;
}
