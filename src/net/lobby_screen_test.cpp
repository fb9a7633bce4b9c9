// The lobby screen over a real TCP/IP LAN link on a live display: a second
// player (its own transport and LAN link on another loopback address, in
// this process) shows up in the players list and hosts a game that appears
// in the games tree; New Game, typed into its dialog, makes a session and
// enters the host's club-house; joining enters the joiner's; Cancel leaves
// nothing open.
#include "net/lobby_screen.h"

#include <gtest/gtest.h>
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
    setenv("FAIRMOOR_HOME", FM_DATA_DIR, 1);
    settings_ = std::filesystem::temp_directory_path() / ("fm_lobby_" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(settings_);
    os::setsettingspath(settings_.string());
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
    // The other player first: StartComm's transport is then the global one.
    setenv("FAIRMOOR_ADDR", "127.0.0.3", 1);
    peer_ = std::make_unique<NetTransport>(2, CONN_TCPIP_LAN);
    ASSERT_EQ(peer_->Open(), 1);
    peer_->SetPlayerName("Visitor");
    peerLink_ = std::make_unique<TcpLanLobbyLink>(peer_.get());
    ASSERT_EQ(peerLink_->Open(), 1);
    setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
    ASSERT_EQ(StartComm(CONN_TCPIP_LAN), 1);
    ASSERT_NE(gNetTransport, nullptr);
    ASSERT_NE(gNetTransport, peer_.get());
    gNetTransport->SetDeliverToQueue(1);
  }
  void TearDown() override {
    if (gCurrentScreen) {
      Screen* s = gCurrentScreen;
      gCurrentScreen = nullptr;
      delete s;
    }
    StopComm();
    if (peerLink_) peerLink_->Close();
    peerLink_.reset();
    if (peer_) peer_->Close();
    peer_.reset();
    gClubHouse = nullptr;
    gClubHouseLeaving = 0;
    gCommPhase = COMM_PHASE_IDLE;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_ADDR");
    std::strcpy(gNetPlayerName, "GOLFER");
    gMenusDir = saved_[0];
    gFontsDir = saved_[1];
    gUiDir = saved_[2];
    os::setsettingspath("");
    std::filesystem::remove(settings_);
    if (gArial9Font) FreeFfnFont(&gArial9Font);
    gArial9Font = nullptr;
    LiveScreenTest::TearDown();
  }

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
  void PeerArrives() {
    const PlayerStatus s = StatusOf(LobbyCourse().c_str());
    peerLink_->SetPlayerStatus(s);
    peerLink_->SendPlayerStatus(s);
  }
  static std::string SelectedText() {
    return gLobbyGamesTree && gLobbyGamesTree->selected ? gLobbyGamesTree->selected->text : "";
  }

  std::unique_ptr<NetTransport> peer_;
  std::unique_ptr<TcpLanLobbyLink> peerLink_;
  std::filesystem::path settings_;
  FileSpec saved_[3]{};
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
  Turn();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "LAN Games Help");
  {
    RegistryMgr network("Network", 0);
    uint32_t v = 1;
    EXPECT_TRUE(network.QueryDword("DoHelp", &v));
    EXPECT_EQ(v, 0u);
  }
  // Its own name comes first; the other player once it announces itself.
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList && gLobbyPlayerList->FindByText("Hostess"); }));
  PeerArrives();
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList && gLobbyPlayerList->FindByText("Visitor"); }));
  PeerArrives();  // announced twice, listed once
  for (int i = 0; i < 50; ++i) Turn();
  int visitors = 0;
  for (ScrollListItem* r = gLobbyPlayerList->head; r; r = r->next) visitors += std::strcmp(r->text, "Visitor") == 0;
  EXPECT_EQ(visitors, 1);

  // The other player hosts "Friday" (Pro, Stroke all 18) on the same course.
  EXPECT_EQ(SelectedText(), "New Game...");
  EXPECT_STREQ(gLobbyActionButton->text, "Create");
  SessionRecord r;
  CopyField(r.name, sizeof r.name, "Friday");
  CopyField(r.course, sizeof r.course, LobbyCourse().c_str());
  r.gameMode = LOBBY_MODE_STROKE_ALL18;
  r.level = 2;
  ASSERT_EQ(peer_->HostSession(r.hostAddress), 1);
  ASSERT_EQ(peerLink_->CreateSession(&r), 1);
  ASSERT_TRUE(TurnUntil([] { return gLobbyGamesTree->FindByText("Friday <Pro-Stroke all 18>") != nullptr; }));
  ScrollListItem* row = gLobbyGamesTree->FindByText("Friday <Pro-Stroke all 18>");
  EXPECT_EQ(LobbyRowKindOf(row), LOBBY_ROW_GAME);
  // A new row is selected; the action button then offers to join it.
  EXPECT_EQ(gLobbyGamesTree->selected, row);
  EXPECT_STREQ(gLobbyActionButton->text, "Join");
  // Withdrawn, the row goes, and with it the selection.
  ASSERT_EQ(peerLink_->LeaveSession(), 1);
  ASSERT_TRUE(TurnUntil([] { return gLobbyGamesTree->FindByText("Friday <Pro-Stroke all 18>") == nullptr; }));
  EXPECT_EQ(gLobbyGamesTree->selected, nullptr);
  EXPECT_STREQ(gLobbyActionButton->text, "");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Lobby, NewGameTypedIntoItsDialogHostsTheGameAndTheOtherSeesIt) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);  // seen before: no help
  }
  NetLobbyScreen* s = Enter();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(gShowLobbyHelp, 0);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  PeerArrives();
  // The Create hot key opens the dialog; the player names the game and
  // picks the level with its hot key, then Enter in the name field accepts.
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
    Key(true, 'r');
    Key(false, 'r');
    ASSERT_TRUE(TurnUntil([] { return gClubHouse != nullptr; }));
  }
  EXPECT_EQ(gLobbyScreen, nullptr);
  EXPECT_NE(dynamic_cast<HostClubHouseScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_HOST_CLUBHOUSE);
  EXPECT_STREQ(gCurrentSession.name, "Friday");
  EXPECT_EQ(gCurrentSession.eventId, 0u);
  EXPECT_STREQ(gCurrentSession.players[0].name, "Hostess");
  EXPECT_EQ(gCurrentSession.players[0].flags, PLAYER_ENTRY_USED);
  ASSERT_NE(gGame, nullptr);
  EXPECT_TRUE(gGame->IsNetworkGame());
  // The other player, in the lobby of the same course, is told of it.
  bool seen = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen && std::chrono::steady_clock::now() < until) {
    os::Msg m;
    while (peer_->GetEvent(&m)) {
      if (uint32_t(m.wp) == LOBBY_SESSION_UPDATE && m.lp) {
        SessionRecord got;
        ReadSessionRecord(reinterpret_cast<const uint8_t*>(m.lp) + 12, &got);
        seen = seen || std::strcmp(got.name, "Friday") == 0;
      }
      FreeEventParam(uint32_t(m.wp), m.lp);
    }
    os::sleepms(5);
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Lobby, JoiningEntersTheJoinersClubHouseAndCancelLeavesNothingOpen) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  ASSERT_NE(Enter(), nullptr);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  SessionRecord r;
  CopyField(r.name, sizeof r.name, "Saturday");
  CopyField(r.course, sizeof r.course, LobbyCourse().c_str());
  r.gameMode = LOBBY_MODE_SKINS_FRONT9;
  r.level = 1;
  ASSERT_EQ(peer_->HostSession(r.hostAddress), 1);
  ASSERT_EQ(peerLink_->CreateSession(&r), 1);
  ASSERT_TRUE(TurnUntil([] { return gLobbyGamesTree->FindByText("Saturday <Amateur-Skins front 9>") != nullptr; }));
  ScrollListItem::Select(gLobbyGamesTree->FindByText("Saturday <Amateur-Skins front 9>"));
  UpdateActionButton();
  ASSERT_STREQ(gLobbyActionButton->text, "Join");
  Key(true, 'j');
  Key(false, 'j');
  ASSERT_TRUE(TurnUntil([] { return gClubHouse != nullptr; }));
  EXPECT_NE(dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_JOIN_CLUBHOUSE);
  EXPECT_STREQ(gCurrentSession.name, "Saturday");
  // The host's side sees the joiner arrive.
  bool arrived = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!arrived && std::chrono::steady_clock::now() < until) {
    os::Msg m;
    while (peer_->GetEvent(&m)) {
      arrived = arrived || uint32_t(m.wp) == SESSION_PEER_ADDED;
      FreeEventParam(uint32_t(m.wp), m.lp);
    }
    Turn();
    os::sleepms(5);
  }
  EXPECT_TRUE(arrived);
}

TEST_F(Lobby, CancelStopsCommunicationsAndGoesBackToTheMainMenu) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  ASSERT_NE(Enter(), nullptr);
  Key(true, 'c');
  Key(false, 'c');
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
