// The lobby screen over a real TCP/IP LAN link on a live display: a second
// player (its own transport and LAN link on another loopback address, in
// this process) shows up in the players list and hosts a game that appears
// in the games tree; New Game, typed into its dialog, makes a session and
// enters the host's club-house; joining enters the joiner's; Cancel leaves
// nothing open.
#include "net/lobby_screen.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/ffn_font.h"
#include "app/ui/generic_control.h"
#include "app/ui/live_screen_testing.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/registry.h"
#include "course/load/course_list.h"
#include "round/game/game.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/lan_lobby_link.h"
#include "net/lan_peer_testing.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "os/msgbox.h"
#include "os/settings.h"

namespace {

class Lobby : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(FM_DATA_DIR) + "/DATA/MENUS/bgnetgam.uv"));
    if (const char* before = std::getenv("FAIRMOOR_HOME")) homeBefore_ = before;
    const std::string home = Home();
    ASSERT_FALSE(home.empty());
    setenv("FAIRMOOR_HOME", home.c_str(), 1);
    // A LAN of this process's own, which its peer shares: other tests run beside.
    setenv("FAIRMOOR_LOBBY_PORT", std::to_string(32000 + (getpid() % 15000) * 2).c_str(), 1);
    settings_ = std::filesystem::temp_directory_path() / ("fm_lobby_" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(settings_);
    os::setsettingspath(settings_.string());
    audioFailed_ = gAudioInitFailed;
    headless_ = gHeadlessRun;
    gAudioInitFailed = true;
    gHeadlessRun = 1;
    saved_[0] = gMenusDir;
    saved_[1] = gFontsDir;
    saved_[2] = gUiDir;
    FileSpec* dirs[] = {&gMenusDir, &gFontsDir, &gUiDir};
    const char* names[] = {"DATA|MENUS", "DATA|FONTS", "DATA|UI"};
    for (int i = 0; i < 3; ++i) {
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    os::setmessageboxcapture([this](const char* text, const char* title, unsigned) {
      boxes.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
      return 1;
    });
    std::strcpy(gNetPlayerName, "Hostess");
    // The courses of the data set, the first one current.
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_GT(GetCourseCount(), 0);
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    ASSERT_EQ(SetCurrentCourseIndex(&gGame->header, 0), 1);
    setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
    ASSERT_EQ(StartComm(CONN_TCPIP_LAN), 1);
    ASSERT_NE(gNetTransport, nullptr);
    gNetTransport->SetDeliverToQueue(1);
  }
  void TearDown() override {
    unsetenv("FAIRMOOR_LOBBY_PORT");
    if (homeBefore_.empty()) unsetenv("FAIRMOOR_HOME");
    else setenv("FAIRMOOR_HOME", homeBefore_.c_str(), 1);
    if (gCurrentScreen) {
      Screen* s = gCurrentScreen;
      gCurrentScreen = nullptr;
      delete s;
    }
    StopComm();
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (readyFd_ >= 0) close(readyFd_);
    gClubHouse = nullptr;
    gClubHouseLeaving = 0;
    delete gGame;
    gGame = nullptr;
    FreeCourseList();
    gCommPhase = COMM_PHASE_IDLE;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_ADDR");
    std::strcpy(gNetPlayerName, "GOLFER");
    gAudioInitFailed = audioFailed_;
    gHeadlessRun = headless_;
    gMenusDir = saved_[0];
    gFontsDir = saved_[1];
    gUiDir = saved_[2];
    os::setsettingspath("");
    std::filesystem::remove(settings_);
    if (gArial9Font) FreeFfnFont(&gArial9Font);
    gArial9Font = nullptr;
    LiveScreenTest::TearDown();
  }

  // The installation the lobby runs in.
  virtual std::string Home() { return FM_DATA_DIR; }

  // One turn of the main loop: input and deferred clicks to the current
  // screen, then its idle tick.
  void Turn() {
    os::Msg m;
    while (gCurrentScreen && os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
      if (m.message == WM_DEFERRED_CLICK) DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
      else Route(*gCurrentScreen, m);
    }
    if (gCurrentScreen) gCurrentScreen->Idle();
  }
  // A key as the window procedure hands it on (text buttons take their
  // letters with Alt).
  static void Press(int16_t key) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(uint16_t(key)), 0); }
  // Turns until the condition holds; false after ten seconds.
  bool TurnUntil(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Turn();
      os::sleepms(2);
    }
    return true;
  }
  // The lobby, entered as the Net Connection screen does it, its first
  // help answered.
  NetLobbyScreen* Enter() {
    EnterLobby();
    auto* s = dynamic_cast<NetLobbyScreen*>(gCurrentScreen);
    EXPECT_EQ(s, gLobbyScreen);
    return s;
  }
  static PlayerStatus StatusOf(const char* course) {
    PlayerStatus s;
    s.gameMode = LOBBY_MODE_STROKE_ALL18;
    CopyField(s.course, sizeof s.course, course);
    return s;
  }
  // The course key the lobby publishes.
  static std::string LobbyCourse() {
    CourseListEntry e{};
    return GetCourseEntry(gLobbyCourseRow, &e) == ERR_NONE ? std::string(e.folder).substr(0, kCourseKeySize - 1) : "";
  }
  // The other player: this program again, as the LAN link tests start it,
  // on 127.0.0.3 in the lobby of the same course ("PEER"). It hosts
  // "PeerGame" (Novice, Skins all 18) when told "host" in the chat and
  // withdraws it on "withdraw".
  void StartPeer() { lanpeer::Start("tcp", LobbyCourse(), nullptr, &child_, &readyFd_); }
  // A chat line from the lobby's own entry, as the player types it.
  void Say(const char* text) {
    ASSERT_NE(gLobbyChatEntry, nullptr);
    gLobbyChatEntry->SetText(text);
    SendLobbyChat();
  }
  // A word to the other player (it reads bare lines).
  static void Tell(const char* text) { ASSERT_TRUE(gLobbyLink && gLobbyLink->SendChat(text)); }
  static std::string SelectedText() {
    return gLobbyGamesTree && gLobbyGamesTree->selected ? gLobbyGamesTree->selected->text : "";
  }

  std::string homeBefore_;
  pid_t child_ = -1;
  int readyFd_ = -1;
  std::filesystem::path settings_;
  FileSpec saved_[3]{};
  bool audioFailed_ = false;
  int32_t headless_ = 0;
  std::vector<std::string> boxes;
};

TEST_F(Lobby, TheOtherPlayerIsListedAndItsGameAppearsInTheTree) {
  NetLobbyScreen* s = Enter();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(gLobbyPlayerList, nullptr);
  ASSERT_NE(gLobbyGamesTree, nullptr);
  EXPECT_STREQ(gNewSessionLabel, "New Game...");
  // The help of a first visit shows on the first tick, and once.
  EXPECT_EQ(gShowLobbyHelp, 1);
  {
    // The help box waits for its OK (Enter).
    Player player([] {
      os::sleepms(300);
      Key(true, '\r');
      Key(false, '\r');
    });
    Turn();
  }
  EXPECT_EQ(gShowLobbyHelp, 0);
  {
    RegistryMgr network("Network", 0);
    uint32_t v = 1;
    EXPECT_TRUE(network.QueryDword("DoHelp", &v));
    EXPECT_EQ(v, 0u);
  }
  // Its own name comes first; the other player once it announces itself,
  // once however often it does.
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList && gLobbyPlayerList->FindByText("Hostess"); }));
  StartPeer();
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList && gLobbyPlayerList->FindByText("PEER"); }));
  for (int i = 0; i < 100; ++i) {
    Turn();
    os::sleepms(5);
  }
  int peers = 0;
  for (ScrollListItem* r = gLobbyPlayerList->head; r; r = r->next) peers += std::strcmp(r->text, "PEER") == 0;
  EXPECT_EQ(peers, 1);

  // The other player hosts its game on the same course.
  EXPECT_EQ(SelectedText(), "New Game...");
  EXPECT_STREQ(gLobbyActionButton->text, "Create");
  Say("Hello");
  Tell("host");
  const char* kLabel = "PeerGame <Novice-Skins all 18>";
  ASSERT_TRUE(TurnUntil([&] { return gLobbyGamesTree->FindByText(kLabel) != nullptr; }));
  ScrollListItem* row = gLobbyGamesTree->FindByText(kLabel);
  EXPECT_EQ(LobbyRowKindOf(row), LOBBY_ROW_GAME);
  // The selection the player had stays where it was.
  EXPECT_EQ(gLobbyGamesTree->selected, gLobbyGamesTree->head);
  EXPECT_STREQ(gLobbyActionButton->text, "Create");
  ScrollListItem::Select(row);
  UpdateActionButton();
  EXPECT_STREQ(gLobbyActionButton->text, "Join");
  // Withdrawn while selected, the row goes, and with it the selection.
  Tell("withdraw");
  ASSERT_TRUE(TurnUntil([&] { return gLobbyGamesTree->FindByText(kLabel) == nullptr; }));
  EXPECT_EQ(gLobbyGamesTree->selected, nullptr);
  EXPECT_STREQ(gLobbyActionButton->text, "");
  // The chat shows the own lines and the other's answers.
  ASSERT_NE(gLobbyChatList, nullptr);
  EXPECT_NE(gLobbyChatList->FindByText("Hostess: Hello"), nullptr);
  EXPECT_TRUE(TurnUntil([] { return gLobbyChatList->FindByText("hosting") != nullptr; }));
  Tell("bye");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Lobby, NewGameTypedIntoItsDialogHostsTheGameAndEntersTheClubHouse) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);  // seen before: no help
  }
  NetLobbyScreen* s = Enter();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(gShowLobbyHelp, 0);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  // The Create hot key opens the dialog; the player names the game and
  // Enter in the name field accepts it.
  {
    Player player([] {
      os::sleepms(300);
      for (char c : std::string("Friday")) {
        Key(true, c);
        Key(false, c);
      }
      Key(true, '\r');
      Key(false, '\r');
    });
    Press(int16_t('r' | KEY_ALT));
    ASSERT_TRUE(TurnUntil([] { return gClubHouse != nullptr; }));
  }
  EXPECT_EQ(gLobbyScreen, nullptr);
  EXPECT_NE(dynamic_cast<HostClubHouseScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_HOST_CLUBHOUSE);
  EXPECT_STREQ(gCurrentSession.name, "Friday");
  EXPECT_EQ(gCurrentSession.eventId, 0u);
  EXPECT_EQ(gCurrentSession.gameMode, s == nullptr ? 0 : LOBBY_MODE_STROKE_ALL18);
  EXPECT_STREQ(gCurrentSession.players[0].name, "Hostess");
  EXPECT_EQ(gCurrentSession.players[0].flags, PLAYER_ENTRY_USED);
  // The host listens where the record says.
  EXPECT_NE(gCurrentSession.hostAddress[2] | gCurrentSession.hostAddress[3], 0);
  ASSERT_NE(gGame, nullptr);
  EXPECT_TRUE(gGame->IsNetworkGame());
  EXPECT_EQ(gGame->header.holeCount, 18);
  EXPECT_EQ(gGame->header.firstHole, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Lobby, JoiningAListedGameEntersTheJoinersClubHouse) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  ASSERT_NE(Enter(), nullptr);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  StartPeer();
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("PEER") != nullptr; }));
  Tell("host");
  const char* kLabel = "PeerGame <Novice-Skins all 18>";
  ASSERT_TRUE(TurnUntil([&] { return gLobbyGamesTree->FindByText(kLabel) != nullptr; }));
  ScrollListItem::Select(gLobbyGamesTree->FindByText(kLabel));
  UpdateActionButton();
  ASSERT_STREQ(gLobbyActionButton->text, "Join");
  Press(int16_t('j' | KEY_ALT));
  ASSERT_TRUE(TurnUntil([] { return gClubHouse != nullptr; }));
  EXPECT_NE(dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_JOIN_CLUBHOUSE);
  EXPECT_STREQ(gCurrentSession.name, "PeerGame");
  EXPECT_EQ(gCurrentSession.gameMode, LOBBY_MODE_SKINS_ALL18);
  // The address is the host's own, as the link saw it.
  EXPECT_EQ(gCurrentSession.hostAddress[4], 127);
  EXPECT_EQ(gCurrentSession.hostAddress[7], 3);
}

TEST_F(Lobby, CancelStopsCommunicationsAndGoesBackToTheMainMenu) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  ASSERT_NE(Enter(), nullptr);
  Press(KEY_ESCAPE);
  ASSERT_TRUE(TurnUntil([] { return gLobbyScreen == nullptr; }));
  EXPECT_EQ(gLobbyLink, nullptr);
  EXPECT_EQ(gComm, nullptr);
  EXPECT_EQ(gNetTransport, nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IDLE);
}

// Rows are told apart by their place and data: a game named like the
// first row or "New Group" is an ordinary game.
TEST_F(Lobby, RowsAreToldApartByTheirData) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  ASSERT_NE(Enter(), nullptr);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  SessionRecord t;  // a tournament, as the game server lists it
  t.eventId = 77;
  CopyField(t.name, sizeof t.name, "Open");
  SessionRecord g;  // its group
  g.eventId = 77;
  g.sessionId = 78;
  CopyField(g.name, sizeof g.name, "New Group");
  SessionRecord plain;
  plain.sessionId = 79;
  CopyField(plain.name, sizeof plain.name, "New Group");
  gLobbyLink->sessions.Add(t);
  gLobbyLink->sessions.Add(g);
  gLobbyLink->sessions.Add(plain);
  RebuildGamesTree();
  ScrollListItem* first = gLobbyGamesTree->head;
  EXPECT_EQ(LobbyRowKindOf(first), LOBBY_ROW_FIRST);
  ScrollListItem* tournament = gLobbyGamesTree->FindByData(77);
  ASSERT_NE(tournament, nullptr);
  EXPECT_EQ(LobbyRowKindOf(tournament), LOBBY_ROW_TOURNAMENT);
  ASSERT_NE(tournament->child, nullptr);
  EXPECT_EQ(LobbyRowKindOf(tournament->child), LOBBY_ROW_NEW_GROUP);
  ASSERT_NE(tournament->child->next, nullptr);
  EXPECT_EQ(tournament->child->next->value, 78);
  EXPECT_EQ(LobbyRowKindOf(tournament->child->next), LOBBY_ROW_GAME);
  ScrollListItem* game = gLobbyGamesTree->FindByData(79);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(LobbyRowKindOf(game), LOBBY_ROW_GAME);
  struct Case {
    ScrollListItem* row;
    const char* text;
  } cases[] = {{first, "Create"}, {tournament->child, "Add"}, {game, "Join"}, {tournament, ""}};
  for (const Case& c : cases) {
    ScrollListItem::Select(c.row);
    UpdateActionButton();
    EXPECT_STREQ(gLobbyActionButton->text, c.text);
  }
  gLobbyLink->sessions.Clear();
}

}  // namespace
