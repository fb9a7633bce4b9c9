// The Internet lobby against the loopback game server, entered as a player
// does it: Net Connection, the Internet picture, the Connecting box over the
// lobby until the server's login reply. The accepted login closes the box
// and the lobby publishes its status; a refusal shows the server's text; the
// help comes once, after the box; a tournament and a group in one are made
// from the lobby; a server that never answers is left by Cancel, Esc or the
// time-out; and the New Game dialog refuses an empty name.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "main/app_main.h"
#include "app/res/ffn_font.h"
#include "app/ui/image_button.h"
#include "front/dialog_image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/registry.h"
#include "course/load/course_list.h"
#include "lib/sys/byteorder.h"
#include "front/golfers_testing.h"
#include "front/main_menu.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/connecting_box.h"
#include "net/inet_records.h"
#include "net/lobby_link.h"
#include "net/lobby_screen.h"
#include "net/net_screen_testing.h"
#include "net/net_connection.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "os/message.h"
#include "os/msgbox.h"
#include "os/settings.h"
#include "os/time.h"
#include "round/files/preferences.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"
#include "tests/servers/game_service.h"
#include "tests/servers/loopback.h"
#include "tests/support/paths.h"

namespace {

using fmserver::GameFault;
using fmserver::GameService;

constexpr uint32_t kHello = 0, kStatus = 1, kLogin = 2;

// The Connecting box's clock, moved by the test.
std::atomic<uint32_t> gFakeMs{0};
uint32_t FakeNow() { return gFakeMs.load(); }

// The program's window procedure, except that the test's window going
// away is not the player closing the game.
os::lresult TestWindowProc(os::hwnd w, uint32_t message, os::wparam wp, os::lparam lp) {
  if (message == os::WM_DESTROY || message == os::WM_CLOSE) return 0;
  return MainWindowProc(w, message, wp, lp);
}

class InternetLobby : public golferstest::GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    os::setsettingspath(tmp.path() + "/settings.reg");
    setenv("FAIRMOOR_ADDR", "127.0.0.1", 1);
    // An installation of the test's own over the data set, which the way
    // back to the main menu finds its courses in and writes its last game to.
    const std::filesystem::path home = tmp.path() + "/home";
    std::filesystem::create_directories(home / "Games");
    for (const auto& entry : std::filesystem::directory_iterator(fmtest::DataDir()))
      if (entry.path().filename() != "Games") std::filesystem::create_symlink(entry.path(), home / entry.path().filename());
    setenv("FAIRMOOR_HOME", home.c_str(), 1);
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    // The boxes go to the capture, which asks for no game: every box and
    // help is seen with its title, and whether the Connecting box was up.
    delete gGame;
    gGame = nullptr;
    os::setmessageboxcapture([this](const char* text, const char* title, unsigned) {
      boxes.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
      boxUnderConnecting.push_back(gConnectingBox != nullptr);
      if (onBox) onBox(boxes.back());
      return 1;
    });
    // Mouse and keys of a dialog's own loop reach it as in the program.
    os::destroywindow(gMainWindow);
    gMainWindow = os::createwindow("internet lobby test", TestWindowProc, 0, 0, 0, 0, 10, 10);
    ASSERT_NE(gMainWindow, 0u);
    // No click sounds: a control's action runs at once.
    savedOptions_ = gPrefs.options;
    gPrefs.options &= ~uint32_t(PREF_MENU_SOUNDS);
    gFakeMs = 1000;
    gConnectingClock = FakeNow;
    MakeGolfer("Ann", 1, GOLFER_NET_IDENTITY);
    gCurrentSession = SessionRecord{};
    gCurrentEvent = SessionRecord{};
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(SetGameServerHost(0, server.HostSetting().c_str()), 1);
  }
  void TearDown() override {
    DeleteScreens();
    StopComm();
    server.Stop();
    SetGameServerHost(1, nullptr);
    gConnectingClock = nullptr;
    gPrefs.options = savedOptions_;
    gClubHouse = nullptr;
    gClubHouseLeaving = 0;
    gCommPhase = COMM_PHASE_IDLE;
    unsetenv("FAIRMOOR_ADDR");
    unsetenv("FAIRMOOR_LOBBY_PORT");
    os::setsettingspath("");
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
    if (gArial9Font) FreeFfnFont(&gArial9Font);
    gArial9Font = nullptr;
    GolfersTest::TearDown();
  }

  // One turn of the main loop: the queued input, then the idle tick; a
  // condition given is looked at after every message, and when it holds
  // the turn ends there.
  static void Turn(const std::function<bool()>& stop = nullptr) {
    os::Msg m;
    while (gCurrentScreen && os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
      os::dispatchmessage(&m);
      if (stop && stop()) return;
    }
    TickActiveScreen();
  }
  // Turns until the condition holds; false after 20 seconds.
  static bool TurnUntil(const std::function<bool()>& condition) {
    return nettest::TurnUntil(condition, 20, [&] { Turn(condition); });
  }
  static void Press(int16_t key) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(uint16_t(key)), 0); }
  // A click in the middle of a control that has drawn, the pointer first
  // over it.
  static void Click(Control* c) { ASSERT_TRUE(nettest::ClickMiddle(c)); }
  static bool OnMainMenu() { return dynamic_cast<MainMenuScreen*>(gCurrentScreen) != nullptr; }
  static bool OnNetConnection() { return gNetConnectionScreen && gCurrentScreen == gNetConnectionScreen; }
  static bool NothingOpen() { return !gComm && !gNetTransport && !gLobbyLink; }
  // The main menu made a game: without one the boxes go to the capture.
  static void DropGame() {
    delete gGame;
    gGame = nullptr;
  }

  // Main menu, Net Connection, the Internet picture: the lobby under the
  // Connecting box.
  void ClickInternet(bool mayEndAtOnce = false) {
    EnterNetConnection();
    ASSERT_TRUE(OnNetConnection());
    Click(gNetConnectionScreen->internetButton);
    // The click's action makes the lobby and the box: looked at before the
    // box's first tick (on loopback the answer may be there by then).
    ASSERT_TRUE(TurnUntil([] { return gConnectingBox || gLobbyScreen || OnMainMenu(); }));
    if (mayEndAtOnce && OnMainMenu()) return;
    ASSERT_NE(gLobbyScreen, nullptr);
    ASSERT_NE(gConnectingBox, nullptr);
    EXPECT_EQ(gCurrentScreen, gConnectingBox);
    EXPECT_EQ(GetCommType(), CONN_INTERNET);
    EXPECT_STREQ(gNewSessionLabel, "New Game/Tournament...");
  }
  // The same, until the login is answered and the lobby lists its player.
  void EnterInternetLobby() {
    ClickInternet();
    ASSERT_TRUE(TurnUntil([] { return gConnectingBox == nullptr; }));
    ASSERT_EQ(gCurrentScreen, gLobbyScreen);
    ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList && gLobbyPlayerList->FindByText("Ann"); }));
  }
  static std::string LobbyCourse() {
    CourseListEntry e{};
    return GetCourseEntry(gLobbyCourseRow, &e) == ERR_NONE ? std::string(e.folder).substr(0, kCourseKeySize - 1) : "";
  }
  int Count(const std::string& box) const {
    int n = 0;
    for (const std::string& b : boxes) n += b == box;
    return n;
  }
  static std::vector<SessionRecord> Directory(GameService& s) {
    std::vector<SessionRecord> out;
    for (const auto& bytes : s.Sessions()) {
      SessionRecord r;
      ReadSessionRecord(bytes.data(), &r);
      out.push_back(r);
    }
    return out;
  }

  GameService server;
  std::vector<std::string> boxes;
  std::vector<bool> boxUnderConnecting;
  std::function<void(const std::string&)> onBox;
  uint32_t savedOptions_ = 0;
};

const char* const kHelp = "Internet Games Help|To create a new game/tournament:";

bool IsHelp(const std::string& box) { return box.rfind(kHelp, 0) == 0; }

TEST_F(InternetLobby, TheLoginReplyClosesTheBoxAndTheLobbyPublishesAgain) {
  ClickInternet();
  EXPECT_EQ(gShowLobbyHelp, 1) << "a first visit";
  ASSERT_TRUE(TurnUntil([] { return gConnectingBox == nullptr; }));
  EXPECT_EQ(gCurrentScreen, gLobbyScreen);
  // Once the server has accepted the login the lobby publishes again: a
  // status and a second login. (Whether the first status was lost on the
  // unconnected socket depends on how soon the connection was up.)
  ASSERT_TRUE(TurnUntil([&] {
    const auto kinds = server.KindsReceived();
    return std::count(kinds.begin(), kinds.end(), kLogin) == 2;
  }));
  const auto kinds = server.KindsReceived();
  EXPECT_EQ(kinds.front(), kHello);
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(std::vector<uint32_t>(kinds.end() - 2, kinds.end()), (std::vector<uint32_t>{kStatus, kLogin}));
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList && gLobbyPlayerList->FindByText("Ann"); }));
  const auto players = server.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].name, "Ann");
  EXPECT_EQ(players[0].course, LobbyCourse());
  EXPECT_TRUE(players[0].present);
  // The server's greeting, and the help once, after the box had gone.
  ASSERT_TRUE(TurnUntil([&] { return Count("Message from Server:|Welcome, Ann.") == 1; }));
  int helps = 0;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (IsHelp(boxes[i])) {
      ++helps;
      EXPECT_FALSE(boxUnderConnecting[i]) << "the help waits for the box to close";
    }
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(gShowLobbyHelp, 0);
  uint32_t v = 1;
  EXPECT_TRUE(RegistryMgr("Network", 0).QueryDword("DoHelp", &v));
  EXPECT_EQ(v, 0u);

  // Cancel goes to the main menu with nothing open; the next visit shows
  // no help.
  Press(KEY_ESCAPE);
  ASSERT_TRUE(TurnUntil(OnMainMenu));
  EXPECT_TRUE(NothingOpen());
  ASSERT_TRUE(TurnUntil([&] { return server.Connections() == 0; }));
  DropGame();
  boxes.clear();
  EnterInternetLobby();
  EXPECT_EQ(gShowLobbyHelp, 0);
  for (int i = 0; i < 20; ++i) Turn();
  for (const std::string& b : boxes) EXPECT_FALSE(IsHelp(b)) << b;
}

TEST_F(InternetLobby, ARefusedLoginShowsTheServersTextAndGoesBackToTheMainMenu) {
  server.SetFault(GameFault::RefuseLogin);
  server.SetRefusalText("The course is closed today.");
  ClickInternet();
  ASSERT_TRUE(TurnUntil(OnMainMenu));
  EXPECT_EQ(gConnectingBox, nullptr);
  EXPECT_EQ(gLobbyScreen, nullptr);
  EXPECT_TRUE(NothingOpen());
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IDLE);
  EXPECT_EQ(Count("Message from Server:|The course is closed today."), 1);
}

// The connection's other ends while the box is up: each has its box and
// goes back to the main menu.
TEST_F(InternetLobby, AConnectionThatFailsOrClosesWhileConnectingEndsAtTheMainMenu) {
  // A port with nobody listening.
  uint16_t closedPort = 0;
  const int probe = fmserver::ListenLoopback(0, &closedPort);
  ASSERT_GE(probe, 0);
  fmserver::CloseSocket(probe);
  struct Case {
    const char* what;
    GameFault fault;
    bool noServer;
    const char* box;
  } cases[] = {{"refused connection", GameFault::None, true, "Fairmoor Links|Could not connect to Server."},
               {"closed after hello", GameFault::CloseAfterHello, false, "Fairmoor Links|Server closed connection."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetFault(c.fault);
    const std::string host = c.noServer ? "127.0.0.1:" + std::to_string(closedPort) : server.HostSetting();
    ASSERT_EQ(SetGameServerHost(0, host.c_str()), 1);
    boxes.clear();
    ClickInternet(true);
    ASSERT_TRUE(TurnUntil(OnMainMenu));
    EXPECT_EQ(gConnectingBox, nullptr);
    EXPECT_TRUE(NothingOpen());
    EXPECT_EQ(Count(c.box), 1);
    DropGame();
  }
}

// A server that accepts the connection and never answers: Cancel, Esc and
// the time-out each end at Net Connection, with nothing left open.
TEST_F(InternetLobby, AStalledServerIsLeftByCancelEscOrTheTimeOut) {
  server.SetFault(GameFault::Stall);
  enum How { kCancelButton, kEscape, kTimeOut };
  for (How how : {kCancelButton, kEscape, kTimeOut}) {
    SCOPED_TRACE(how);
    boxes.clear();
    const size_t before = server.KindsReceived().size();
    ClickInternet();
    // Its hello and login have come, and nothing answers them.
    ASSERT_TRUE(TurnUntil([&] {
      const auto kinds = server.KindsReceived();
      return server.Connections() == 1 && kinds.size() >= before + 2 && kinds.back() == kLogin;
    }));
    // Just short of the time-out the box still waits.
    gFakeMs += kConnectTimeoutMs - 1;
    for (int i = 0; i < 20; ++i) {
      Turn();
      os::sleepms(1);
    }
    ASSERT_NE(gConnectingBox, nullptr);
    EXPECT_TRUE(boxes.empty());
    switch (how) {
      case kCancelButton: Click(gConnectingBox->cancelButton); break;
      case kEscape: Press(KEY_ESCAPE); break;
      case kTimeOut: gFakeMs += 1; break;
    }
    ASSERT_TRUE(TurnUntil(OnNetConnection));
    EXPECT_EQ(gConnectingBox, nullptr);
    EXPECT_EQ(gLobbyScreen, nullptr);
    EXPECT_TRUE(NothingOpen());
    EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IDLE);
    EXPECT_EQ(boxes, std::vector<std::string>{"Fairmoor Links|Could not connect to the Fairmoor Links server."});
    // The connection is closed, not left hanging on the server.
    EXPECT_TRUE(TurnUntil([&] { return server.Connections() == 0; }));
  }
}

// A tournament named in the New Game dialog: the server lists it with the
// creator's group, and the creator waits in the host's club-house.
TEST_F(InternetLobby, ATournamentIsCreatedFromTheLobby) {
  EnterInternetLobby();
  // The dialog starts from the lobby's mode: the player chose Tournament.
  gLobbyScreen->gameMode = LOBBY_MODE_TOURNAMENT;
  gLobbyScreen->level = 2;
  {
    Player player([] {
      os::sleepms(300);
      for (char c : std::string("Spring")) {
        Key(true, c);
        Key(false, c);
      }
      Key(true, '\r');
      Key(false, '\r');
    });
    ASSERT_STREQ(gLobbyActionButton->text, "Create");
    Press(int16_t('r' | KEY_ALT));
    ASSERT_TRUE(TurnUntil([] { return gClubHouse != nullptr; }));
  }
  EXPECT_NE(dynamic_cast<HostClubHouseScreen*>(gCurrentScreen), nullptr);
  EXPECT_STREQ(gCurrentEvent.name, "Spring");
  EXPECT_EQ(gCurrentEvent.gameMode, LOBBY_MODE_TOURNAMENT);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_NET_TOURNAMENT);
  EXPECT_EQ(gGame->header.holeCount, 18);
  // The server holds the tournament under its name and the creator's group.
  ASSERT_TRUE(TurnUntil([&] { return Directory(server).size() == 2; }));
  const auto dir = Directory(server);
  const SessionRecord& event = dir[0];
  const SessionRecord& group = dir[1];
  EXPECT_EQ(event.sessionId, 0u);
  EXPECT_NE(event.eventId, 0u);
  EXPECT_STREQ(event.name, "Spring");
  EXPECT_EQ(event.level, 2);
  EXPECT_EQ(std::string(event.course), LobbyCourse());
  EXPECT_NE(group.sessionId, 0u);
  EXPECT_EQ(group.eventId, event.eventId);
  EXPECT_STREQ(group.players[0].name, "Ann");
  EXPECT_EQ(group.players[0].flags, PLAYER_ENTRY_USED);
}

// A tournament the server lists: its "New Group" row adds a group of the
// tournament's mode, level and course, whatever the lobby had chosen.
TEST_F(InternetLobby, ANewGroupIsAddedToAListedTournament) {
  SessionRecord t;
  t.eventId = 7000;
  CopyField(t.name, sizeof t.name, "Open");
  t.gameMode = LOBBY_MODE_TOURNAMENT;
  t.level = 1;
  EnterInternetLobby();
  CopyField(t.course, sizeof t.course, LobbyCourse().c_str());
  std::vector<uint8_t> bytes(kSessionRecordSize);
  WriteSessionRecord(t, bytes.data());
  server.AddSession(bytes);
  // The next login's list brings it: the lobby publishes again, as a change
  // of course would make it.
  gLobbyScreen->gameMode = LOBBY_MODE_SKINS_FRONT9;
  gLobbyScreen->level = 2;
  PublishPlayerStatus();
  ASSERT_TRUE(TurnUntil([] { return gLobbyGamesTree && gLobbyGamesTree->FindByData(7000); }));
  ScrollListItem* row = gLobbyGamesTree->FindByData(7000);
  EXPECT_STREQ(row->text, "Open <Amateur-Tournament>");
  EXPECT_EQ(LobbyRowKindOf(row), LOBBY_ROW_TOURNAMENT);
  ASSERT_NE(row->child, nullptr);
  ASSERT_EQ(LobbyRowKindOf(row->child), LOBBY_ROW_NEW_GROUP);
  ScrollListItem::Select(row->child);
  UpdateActionButton();
  ASSERT_STREQ(gLobbyActionButton->text, "Add");
  Press(int16_t('a' | KEY_ALT));
  ASSERT_TRUE(TurnUntil([] { return gClubHouse != nullptr; }));
  EXPECT_NE(dynamic_cast<HostClubHouseScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gCurrentEvent.eventId, 7000u);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_NET_TOURNAMENT);
  ASSERT_TRUE(TurnUntil([&] { return Directory(server).size() == 2; }));
  const SessionRecord group = Directory(server)[1];
  EXPECT_NE(group.sessionId, 0u);
  EXPECT_EQ(group.eventId, 7000u);
  // Sent without a name; the server numbers it after the event's groups.
  EXPECT_STREQ(group.name, "Open group 1");
  bool sentUnnamed = false;
  for (const std::vector<uint8_t>& r : server.RecordsReceived())
    if (r.size() >= 4 + kSessionRecordSize && getle32(r.data()) == INET_CREATE_SESSION)
      sentUnnamed = r[4 + 8] == 0;
  EXPECT_TRUE(sentUnnamed) << "the lobby named the group itself";
  EXPECT_EQ(group.gameMode, LOBBY_MODE_TOURNAMENT);
  EXPECT_EQ(group.level, 1);
  EXPECT_EQ(std::string(group.course), LobbyCourse());
  EXPECT_STREQ(group.players[0].name, "Ann");
}

// A busy lobby: the server's players record lists everyone on the course,
// and every one of them is a row, the player's own name among them.
TEST_F(InternetLobby, EveryPlayerOfABusyLobbyIsListed) {
  constexpr int kOthers = 90;
  std::vector<int> others;
  for (int i = 0; i < kOthers; ++i) {
    const int fd = fmserver::ConnectLoopback(server.Port());
    ASSERT_GE(fd, 0);
    others.push_back(fd);
    uint8_t hello[kInetHelloBytes] = {}, login[kInetLoginBytes] = {}, status[kInetPlayerStatusBytes] = {};
    putle32(hello + 4, 2);
    std::snprintf(reinterpret_cast<char*>(hello + 16), 16, "Guest%02d", i);
    putle32(login, kLogin);
    putle32(login + 4, 1);
    std::strcpy(reinterpret_cast<char*>(login + 14), "MARVEN");
    putle32(status, kStatus);
    std::strcpy(reinterpret_cast<char*>(status + 36), "MARVEN");
    for (const auto& [record, size] : {std::pair<const uint8_t*, size_t>{hello, sizeof hello}, {login, sizeof login},
                                       {status, sizeof status}}) {
      uint8_t head[8] = {};
      putle32(head, uint32_t(size));
      ASSERT_TRUE(fmserver::WriteAll(fd, head, sizeof head));
      ASSERT_TRUE(fmserver::WriteAll(fd, record, size));
    }
  }
  ASSERT_TRUE(TurnUntil([&] {
    int present = 0;
    for (const fmserver::GamePlayer& p : server.Players()) present += p.present;
    return present == kOthers;
  }));
  EnterInternetLobby();
  ASSERT_EQ(LobbyCourse(), "MARVEN") << "the guests wait on another course";
  for (int i = 0; i < kOthers; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Guest%02d", i);
    EXPECT_NE(gLobbyPlayerList->FindByText(name), nullptr) << name;
  }
  for (int fd : others) fmserver::CloseSocket(fd);
}

// OK with an empty name, clicked as the player clicks it: the box of the
// connection's kind, and the dialog stays until Esc.
TEST_F(InternetLobby, TheNewGameDialogRefusesAnEmptyName) {
  struct Case {
    uint8_t type;
    const char* box;
  } cases[] = {{CONN_INTERNET, "No name specified|Please enter a name for the Game/Tournament."},
               {CONN_TCPIP_LAN, "No name specified|Please enter a name for the Game."}};
  // A LAN of this process's own: other tests run beside.
  setenv("FAIRMOOR_LOBBY_PORT", std::to_string(33000 + (getpid() % 15000) * 2).c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    if (c.type == CONN_INTERNET) {
      EnterInternetLobby();
    } else {
      ASSERT_EQ(StartComm(c.type), 1);
      gComm->SetDeliverToQueue(1);
      ::EnterLobby();
      ASSERT_EQ(gCurrentScreen, gLobbyScreen);
    }
    boxes.clear();
    std::atomic<bool> asked{false};
    onBox = [&](const std::string& b) {
      if (b.rfind("No name specified|", 0) != 0) return;
      asked = true;
      Press(KEY_ESCAPE);  // the player gives up on the dialog
    };
    {
      // The dialog is centred (320 x 220); its OK picture (80 x 28) is
      // centred on (109, 180) in it. The player clicks it until the box
      // answers.
      constexpr int kOkX = 240 + 109, kOkY = 190 + 180;
      Player player([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!asked && std::chrono::steady_clock::now() < until) {
          // From elsewhere onto the picture, so that the dialog sees the
          // pointer come over it.
          Move(20, 20);
          os::sleepms(100);
          Move(kOkX, kOkY);
          os::sleepms(200);
          if (asked) break;
          Button(true, kOkX, kOkY);
          Button(false, kOkX, kOkY);
          os::sleepms(300);
        }
        // Never a dialog left waiting for nobody.
        if (!asked) Press(KEY_ESCAPE);
      });
      NewGameCommand();
    }
    onBox = nullptr;
    EXPECT_TRUE(asked);
    EXPECT_GE(Count(c.box), 1);
    for (const std::string& b : boxes) EXPECT_EQ(b, c.box);
    // Nothing was made.
    EXPECT_EQ(gCurrentScreen, gLobbyScreen);
    EXPECT_EQ(gClubHouse, nullptr);
    EXPECT_EQ(gCurrentSession.name[0], 0);
    DeleteScreens();
    StopComm();
  }
}

}  // namespace
