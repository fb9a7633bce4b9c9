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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "app/ui/edit_field.h"
#include "app/ui/generic_control.h"
#include "app/ui/live_screen_testing.h"
#include "net/net_screen_testing.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/registry.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "round/game/game.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/lan_lobby_link.h"
#include "net/lan_peer_testing.h"
#include "net/net_connection.h"
#include "net/net_golfer.h"
#include "net/new_game_dialog.h"
#include "net/net_transport.h"
#include "os/msgbox.h"
#include "os/settings.h"
#include "tests/support/paths.h"
#include "tests/support/unless_done.h"

namespace {

class Lobby : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/MENUS/bgnetgam.uv"));
    if (const char* before = std::getenv("FAIRMOOR_HOME")) homeBefore_ = before;
    const std::string home = Home();
    ASSERT_FALSE(home.empty());
    setenv("FAIRMOOR_HOME", home.c_str(), 1);
    // A LAN of this process's own, which its peer shares: other tests run beside.
    setenv("FAIRMOOR_LOBBY_PORT", std::to_string(32000 + (getpid() % 15000) * 2).c_str(), 1);
    settings_ = std::filesystem::temp_directory_path() / ("fm_lobby_" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(settings_);
    os::setsettingspath(settings_.string());
    ASSERT_TRUE(folders_.Take());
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
    FreeScoreCard();  // a course chosen read its card into this test's memory
    gCommPhase = COMM_PHASE_IDLE;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_ADDR");
    std::strcpy(gNetPlayerName, "GOLFER");
    folders_.GiveBack();
    os::setsettingspath("");
    std::filesystem::remove(settings_);
    if (gArial9Font) FreeFfnFont(&gArial9Font);
    gArial9Font = nullptr;
    // The tooltips' font goes with the memory system too.
    if (FfnFont tips = GetTooltipFont()) FreeFfnFont(&tips);
    SetTooltipFont(nullptr);
    LiveScreenTest::TearDown();
  }

  // The installation the lobby runs in.
  virtual std::string Home() { return fmtest::DataDir(); }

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
    return nettest::TurnUntil(condition, 10, [this] { Turn(); });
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
  // A line typed into the club-house's chat: the club-house's own history
  // shows it (the local echo), wherever the club-house was entered from.
  bool ClubHouseChatShows(const char* text, const std::string& line) {
    if (!gClubHouse || !gClubHouse->chatInput) return false;
    gClubHouse->chatInput->SetText(text);
    SendChatLine(nullptr);
    return TurnUntil([&] {
      return gLobbyChatList && gLobbyChatList->owner == gClubHouse && gLobbyChatList->FindByText(line.c_str());
    });
  }
  // A word to the other player (it reads bare lines).
  static void Tell(const char* text) { ASSERT_TRUE(gLobbyLink && gLobbyLink->SendChat(text)); }
  static std::string SelectedText() {
    return gLobbyGamesTree && gLobbyGamesTree->selected ? gLobbyGamesTree->selected->text : "";
  }
  // The lobby entered by a player who has seen its help before, its own
  // name listed, and its picture on the display.
  void EnterShown() {
    {
      RegistryMgr network("Network", 1);
      network.SetDword("DoHelp", 0);
    }
    ASSERT_NE(Enter(), nullptr);
    ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
    Show();
    FlushScreen();
  }
  // How many pixels of a rectangle differ between two frames.
  // The games tree as the game server lists a tournament "Open" (event 77)
  // with one group (session 78), and a plain game (session 79).
  static void ListTournamentAndGame(const char* group, const char* game) {
    SessionRecord t;
    t.eventId = 77;
    CopyField(t.name, sizeof t.name, "Open");
    SessionRecord g;
    g.eventId = 77;
    g.sessionId = 78;
    CopyField(g.name, sizeof g.name, group);
    SessionRecord plain;
    plain.sessionId = 79;
    CopyField(plain.name, sizeof plain.name, game);
    gLobbyLink->sessions.Add(t);
    gLobbyLink->sessions.Add(g);
    gLobbyLink->sessions.Add(plain);
    RebuildGamesTree();
  }
  static int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += a[size_t(y) * kWidth + x] != b[size_t(y) * kWidth + x];
    return n;
  }

  std::string homeBefore_;
  pid_t child_ = -1;
  int readyFd_ = -1;
  std::filesystem::path settings_;
  nettest::ScreenFolders folders_;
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
  EXPECT_TRUE(ClubHouseChatShows("Ready?", "Hostess: Ready?"));
  ASSERT_NE(gGame, nullptr);
  EXPECT_TRUE(gGame->IsNetworkGame());
  EXPECT_EQ(gGame->header.holeCount, 18);
  EXPECT_EQ(gGame->header.firstHole, 0);
  EXPECT_TRUE(boxes.empty());
}

// The New Game dialog wears its title bar, the games tree's first row
// ("New Game..." on a LAN), in white letters centred over its top.
TEST_F(Lobby, TheNewGameDialogIsTitled) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  ASSERT_NE(Enter(), nullptr);
  ASSERT_STREQ(gNewSessionLabel, "New Game...");
  auto* d = new NewGameDialog(LOBBY_MODE_STROKE_ALL18, 1);
  d->Present(0);
  // The strip between the dialog's top and its Mode row.
  int white = 0;
  for (int y = d->y + 10; y < d->y + 40; ++y)
    for (int x = d->x + d->width / 2 - 70; x < d->x + d->width / 2 + 70; ++x) white += Pixel(Drawn(), x, y) == 0xFFFF;
  EXPECT_GT(white, 40) << "the title's letters";
  delete d;
}

// A game's name is shown to the other players, never made a file name: the
// name field takes the characters that name-giving fields refuse.
TEST_F(Lobby, TheNewGameNameTakesEveryPrintableCharacter) {
  ASSERT_NE(Enter(), nullptr);
  auto* d = new NewGameDialog(LOBBY_MODE_STROKE_ALL18, 1);
  ASSERT_NE(d->nameField, nullptr);
  const std::string typed = "Fri: 9/18? <a|b>";
  for (char c : typed) EXPECT_TRUE(d->KeyDown(int16_t(c))) << c;
  EXPECT_EQ(std::string(d->nameField->buffer), typed);
  delete d;
}

// The New Game dialog opened from the lobby and cancelled with Esc: the
// lobby is back on the display as it was, without the dialog's picture
// (which, neither hidden on its end nor followed by a redraw of the lobby,
// stayed over the lists until the screen changed).
TEST_F(Lobby, ACancelledNewGameDialogLeavesTheLobbyAsItWas) {
  ASSERT_NO_FATAL_FAILURE(EnterShown());
  // The dialog's frame, centred, 6 pixels round its 320 x 220.
  const Rect frame{240 - 6, 190 - 6, 560 + 6, 410 + 6};
  const std::vector<uint16_t> before = Frame();
  {
    // The player looks at the dialog a moment, then gives up on it.
    Player player([] {
      os::sleepms(1000);
      Press(KEY_ESCAPE);
    });
    NewGameCommand();
  }
  EXPECT_EQ(gCurrentScreen, gLobbyScreen);
  EXPECT_EQ(gClubHouse, nullptr);
  FlushScreen();
  EXPECT_EQ(Differing(before, Frame(), frame), 0) << "pixels of the dialog's area not as the lobby showed them";
}

// F1, taken by no control of the lobby, shows the lobby's help as its Help
// button does; the screen had no key handler, and F1 did nothing.
TEST_F(Lobby, F1ShowsTheHelp) {
  ASSERT_NO_FATAL_FAILURE(EnterShown());
  // The help's title bar, over the lobby's background.
  const Rect title{300, 60, 500, 84};
  const std::vector<uint16_t> before = Frame();
  const uint32_t presented = os::presentcount();
  std::atomic<bool> seen{false};
  {
    // The player reads the help, then closes it with Enter.
    Player player([&] {
      std::vector<uint16_t> px;
      int w = 0, h = 0;
      for (int i = 0; i < 3000 && !seen; ++i, os::sleepms(1)) {
        if (os::presentcount() == presented || !os::lastframe(&px, &w, &h) || w != kWidth || h != kHeight) continue;
        seen = Differing(px, before, title) > 500;
      }
      Press('\r');
    });
    Press(KEY_F1);
    Turn();
  }
  EXPECT_TRUE(seen) << "no help over the lobby after F1";
  EXPECT_EQ(gCurrentScreen, gLobbyScreen);
  Turn();
  EXPECT_EQ(gCurrentScreen, gLobbyScreen);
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
  ListTournamentAndGame("New Group", "New Group");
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

// By keyboard: Tab reaches the games tree, Up and Down choose its rows with
// the action button following, as a click on the row does, and Right and
// Left open and close a tournament, as a double click does.
TEST_F(Lobby, TheArrowsInTheGamesTreeChooseRowsAndOpenTournaments) {
  {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }
  NetLobbyScreen* s = Enter();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  ListTournamentAndGame("Morning", "Friday");  // the tournament closed
  for (int i = 0; i < 20 && s->focus != gLobbyGamesTree; ++i) s->KeyDown(KEY_TAB);
  ASSERT_EQ(s->focus, gLobbyGamesTree);
  ASSERT_STREQ(gLobbyActionButton->text, "Create");
  ScrollListItem* tournament = gLobbyGamesTree->FindByData(77);
  ASSERT_NE(tournament, nullptr);
  struct Step {
    int16_t key;
    LobbyRowKind kind;  // of the selected row
    int32_t value;
    bool open;  // the tournament's row
    const char* text;
    int16_t hotKey;
  } steps[] = {
      {KEY_DOWN, LOBBY_ROW_TOURNAMENT, 77, false, "", 0},
      {KEY_DOWN, LOBBY_ROW_GAME, 79, false, "Join", 'j'},
      {KEY_DOWN, LOBBY_ROW_GAME, 79, false, "Join", 'j'},
      {KEY_UP, LOBBY_ROW_TOURNAMENT, 77, false, "", 0},
      {KEY_LEFT, LOBBY_ROW_TOURNAMENT, 77, false, "", 0},  // closed already: the focus moves on
      {KEY_RIGHT, LOBBY_ROW_TOURNAMENT, 77, true, "", 0},
      {KEY_DOWN, LOBBY_ROW_NEW_GROUP, 77, true, "Add", 'a'},
      {KEY_DOWN, LOBBY_ROW_GAME, 78, true, "Join", 'j'},
      {KEY_DOWN, LOBBY_ROW_GAME, 79, true, "Join", 'j'},
      {KEY_UP, LOBBY_ROW_GAME, 78, true, "Join", 'j'},
      {KEY_UP, LOBBY_ROW_NEW_GROUP, 77, true, "Add", 'a'},
      {KEY_UP, LOBBY_ROW_TOURNAMENT, 77, true, "", 0},
      {KEY_LEFT, LOBBY_ROW_TOURNAMENT, 77, false, "", 0},
      {KEY_DOWN, LOBBY_ROW_GAME, 79, false, "Join", 'j'},
      {KEY_UP, LOBBY_ROW_TOURNAMENT, 77, false, "", 0},
      {KEY_UP, LOBBY_ROW_FIRST, gLobbyGamesTree->head->value, false, "Create", 'r'},
  };
  int n = 0;
  for (const Step& st : steps) {
    ++n;
    // Left on a closed row is the screen's: the focus goes back to the tree.
    const bool moves = st.key == KEY_LEFT && !(tournament->flags & ITEM_OPEN);
    EXPECT_TRUE(s->KeyDown(st.key)) << "step " << n;
    if (moves) {
      EXPECT_NE(s->focus, gLobbyGamesTree) << "step " << n;
      for (int i = 0; i < 20 && s->focus != gLobbyGamesTree; ++i) s->KeyDown(KEY_TAB);
      ASSERT_EQ(s->focus, gLobbyGamesTree);
    }
    ASSERT_NE(gLobbyGamesTree->selected, nullptr) << "step " << n;
    EXPECT_EQ(LobbyRowKindOf(gLobbyGamesTree->selected), st.kind) << "step " << n;
    EXPECT_EQ(gLobbyGamesTree->selected->value, st.value) << "step " << n;
    EXPECT_EQ((tournament->flags & ITEM_OPEN) != 0, st.open) << "step " << n;
    EXPECT_STREQ(gLobbyActionButton->text, st.text) << "step " << n;
    EXPECT_EQ(gLobbyActionButton->hotKeys[0], st.hotKey) << "step " << n;
  }
  gLobbyLink->sessions.Clear();
}

}  // namespace

namespace {

// The lobby in an installation of two courses, "MARVEN" (Marven Bay, the
// data set's, current) and "ZEPHYR" (Zephyr Links, its course file only),
// whose course files the tests may take away once the course list is made.
class LobbyCourses : public Lobby {
 protected:
  std::string Home() override {
    namespace fs = std::filesystem;
    home_ = fs::temp_directory_path() / ("fm_lobby_home_" + std::to_string(getpid()));
    fs::remove_all(home_);
    const fs::path data(fmtest::DataDir());
    fs::create_directories(home_ / "DATA" / "COURSES" / "MARVEN");
    fs::create_directories(home_ / "DATA" / "COURSES" / "ZEPHYR");
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().filename() != "DATA" && e.path().filename() != "disc")
        fs::create_symlink(e.path(), home_ / e.path().filename());
    for (const auto& e : fs::directory_iterator(data / "DATA"))
      if (e.path().filename() != "COURSES") fs::create_symlink(e.path(), home_ / "DATA" / e.path().filename());
    for (const auto& e : fs::directory_iterator(data / "DATA" / "COURSES" / "MARVEN"))
      fs::create_symlink(e.path(), home_ / "DATA" / "COURSES" / "MARVEN" / e.path().filename());
    // Zephyr's course file: Marven's with its own name (the 22nd line).
    std::ifstream in(data / "DATA" / "COURSES" / "MARVEN" / "COURSE.DAT", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), out;
    int lines = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      std::string line = text.substr(at, end - at);
      if (line.find_first_not_of("\r\n") != std::string::npos && ++lines == 22) line = "Zephyr Links\r\n";
      out += line;
      at = end;
    }
    std::ofstream(home_ / "DATA" / "COURSES" / "ZEPHYR" / "COURSE.DAT", std::ios::binary) << out;
    // No game disc: a course is where the installation has it, or nowhere.
    setenv("FAIRMOOR_DISC", (home_ / "no-disc").c_str(), 1);
    return home_.string();
  }
  void TearDown() override {
    Lobby::TearDown();
    unsetenv("FAIRMOOR_DISC");
    std::filesystem::remove_all(home_);
  }
  void RemoveCourseFile(const char* course) {
    ASSERT_TRUE(std::filesystem::remove(home_ / "DATA" / "COURSES" / course / "COURSE.DAT"));
  }
  void SeenBefore() {
    RegistryMgr network("Network", 1);
    network.SetDword("DoHelp", 0);
  }

 public:
  // A press and release of the pointer at a point of the screen.
  // The pointer comes to rest there first, so that the screen has taken
  // the control under it, as a person's hand does.
  void ClickAt(int x, int y) {
    Move(x, y);
    ASSERT_TRUE(TurnUntil([x, y] {
      int16_t mx = 0, my = 0;
      GetMousePosition(&mx, &my);
      return mx == x && my == y;
    }));
    Turn();
    Button(true, x, y);
    Button(false, x, y);
  }
  // The middle of a row of the pop-up.
  static void RowPoint(const char* text, int* x, int* y) {
    ASSERT_NE(gLobbyCourseList, nullptr);
    ScrollListItem* row = gLobbyCourseList->FindByText(text);
    ASSERT_NE(row, nullptr) << text;
    *x = gLobbyCourseList->list.left + 10;
    *y = gLobbyCourseList->list.top + (row->row - gLobbyCourseList->scrollTop) * gLobbyCourseList->rowHeight +
         gLobbyCourseList->rowHeight / 2;
  }
  void OpenCourseList() {
    ASSERT_NE(gLobbyCourseButton, nullptr);
    const Rect r = gLobbyCourseButton->GetRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(TurnUntil([] { return gLobbyCourseList && gLobbyCourseList->Visible(); }));
  }
  static bool CourseListShown() { return gLobbyCourseList && gLobbyCourseList->Visible(); }
  // The game boxes' texts, as the game writes them out, while fn runs.
  static std::vector<std::string> BoxesDuring(const std::function<void()>& fn) {
    const std::string path = std::filesystem::temp_directory_path() / ("fm_lobby_err_" + std::to_string(getpid()));
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(file, 2);
    close(file);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("box: ", 0) == 0) texts.push_back(line.substr(5));
    std::filesystem::remove(path);
    return texts;
  }
  // Typed characters waiting for whatever reads the queue next.
  static void Queue(std::initializer_list<int> keys) {
    for (int k : keys) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(k), 0);
  }
  static int QueuedKeys() {
    int n = 0;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE)) ++n;
    return n;
  }
  std::filesystem::path home_;
};

// Ends the test program when a modal box asks again and again, which would
// otherwise wait for keys for ever.
class Deadline : public fmtest::UnlessDone {
 public:
  explicit Deadline(int seconds)
      : UnlessDone(std::chrono::seconds(seconds), [] {
          std::fprintf(stdout, "deadline: a box kept asking\n");
          std::fflush(stdout);
          std::_Exit(1);
        }) {}
};

TEST_F(LobbyCourses, TheCourseButtonOpensThePopUpAndARowMakesItsCourseCurrent) {
  SeenBefore();
  ASSERT_NE(Enter(), nullptr);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  StartPeer();  // in the lobby of Marven Bay
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("PEER") != nullptr; }));
  EXPECT_STREQ(gLobbyCourseButton->text, "Marven Bay");
  EXPECT_FALSE(CourseListShown());
  // A chat line of Marven Bay's lobby, which the new course does not keep.
  Say("On Marven");
  ASSERT_TRUE(TurnUntil([] { return gLobbyChatList->FindByText("Hostess: On Marven") != nullptr; }));

  OpenCourseList();
  EXPECT_EQ(gLobbyEventsPaused, 1);
  EXPECT_EQ(gLobbyCourseButton->fireCallback, &HideCourseList);
  // One row per course, in course-list order, with the course shown selected;
  // it opens upward from above the button and stays on the screen.
  ASSERT_EQ(gLobbyCourseList->itemCount, 2);
  EXPECT_STREQ(gLobbyCourseList->head->text, "Marven Bay");
  EXPECT_STREQ(gLobbyCourseList->head->next->text, "Zephyr Links");
  EXPECT_EQ(gLobbyCourseList->selected, gLobbyCourseList->head);
  EXPECT_EQ(gLobbyCourseList->list.bottom, 550);
  EXPECT_GE(gLobbyCourseList->rect.top, 0);
  EXPECT_LE(gLobbyCourseList->rect.bottom, gLobbyCourseButton->GetRect().top);
  // While it is open the lobby's events wait.
  const size_t waiting = gNetTransport->EventCount();
  gNetTransport->DeliverEvent(LOBBY_DISCONNECTED, 7);  // a state the lobby ignores
  for (int i = 0; i < 50; ++i) {
    Turn();
    os::sleepms(2);
  }
  EXPECT_GE(gNetTransport->EventCount(), waiting + 1);
  EXPECT_FALSE(gLobbyPlayerList->IsActive());
  EXPECT_FALSE(gLobbyGamesTree->IsActive());

  int x = 0, y = 0;
  RowPoint("Zephyr Links", &x, &y);
  ClickAt(x, y);
  ASSERT_TRUE(TurnUntil([] { return !CourseListShown() && gLobbyCourseRow == 1; }));
  EXPECT_EQ(gLobbyEventsPaused, 0);
  EXPECT_EQ(gGame->header.courseIndex, 1);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "ZEPHYR");
  EXPECT_STREQ(gLobbyCourseButton->text, "Zephyr Links");
  EXPECT_EQ(gLobbyCourseButton->fireCallback, &ShowCourseList);
  EXPECT_EQ(gLobbyChatList->FindByText("Hostess: On Marven"), nullptr);
  // The status went out for the new course: the other player, on Marven
  // Bay, is no longer listed, the own name is again.
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  for (int i = 0; i < 200; ++i) {
    Turn();
    os::sleepms(5);
  }
  EXPECT_EQ(gLobbyPlayerList->FindByText("PEER"), nullptr);
  // The waiting events have been handled, one a tick.
  EXPECT_TRUE(TurnUntil([] { return gNetTransport->EventCount() == 0; }));

  // Choosing the course shown changes nothing and sends nothing.
  Say("On Zephyr");
  ASSERT_TRUE(TurnUntil([] { return gLobbyChatList->FindByText("Hostess: On Zephyr") != nullptr; }));
  OpenCourseList();
  EXPECT_EQ(gLobbyCourseList->selected, gLobbyCourseList->head->next);
  RowPoint("Zephyr Links", &x, &y);
  ClickAt(x, y);
  ASSERT_TRUE(TurnUntil([] { return !CourseListShown(); }));
  EXPECT_EQ(gLobbyCourseRow, 1);
  EXPECT_NE(gLobbyChatList->FindByText("Hostess: On Zephyr"), nullptr);

  // Back on Marven Bay the other player is seen again.
  OpenCourseList();
  RowPoint("Marven Bay", &x, &y);
  ClickAt(x, y);
  ASSERT_TRUE(TurnUntil([] { return !CourseListShown() && gLobbyCourseRow == 0; }));
  EXPECT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("PEER") != nullptr; }));
  Tell("bye");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LobbyCourses, ThePopUpClosesWithoutAChoice) {
  SeenBefore();
  ASSERT_NE(Enter(), nullptr);
  struct Case {
    const char* how;
    std::function<void(LobbyCourses*)> close;
  } cases[] = {
      {"the course button again",
       [](LobbyCourses* t) {
         const Rect r = gLobbyCourseButton->GetRect();
         t->ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
       }},
      {"a press outside it", [](LobbyCourses* t) { t->ClickAt(100, 300); }},
      {"Enter", [](LobbyCourses*) { Press(KEY_ENTER); }},
      {"a key typed into the chat", [](LobbyCourses*) { Press('x'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    OpenCourseList();
    c.close(this);
    ASSERT_TRUE(TurnUntil([] { return !CourseListShown(); }));
    EXPECT_EQ(gLobbyEventsPaused, 0);
    EXPECT_EQ(gLobbyCourseButton->fireCallback, &ShowCourseList);
    EXPECT_EQ(gLobbyCourseRow, 0);
    EXPECT_EQ(gGame->header.courseIndex, 0);
    EXPECT_TRUE(gLobbyGamesTree->IsActive());
  }
  // The typed key went on into the chat entry.
  EXPECT_STREQ(gLobbyChatEntry->buffer, "x");
  EXPECT_TRUE(boxes.empty());
}

// A course whose data is gone asks for its disc; given up, the course shown
// stays.
TEST_F(LobbyCourses, ACourseWhoseDiscIsNotGivenIsNotTaken) {
  SeenBefore();
  ASSERT_NE(Enter(), nullptr);
  RemoveCourseFile("ZEPHYR");
  OpenCourseList();
  int x = 0, y = 0;
  RowPoint("Zephyr Links", &x, &y);
  ClickAt(x, y);
  // Once the row's action waits in the queue, Esc for the disc prompt.
  ASSERT_TRUE(TurnUntil([] {
    os::Msg m;
    return os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_NOREMOVE) != 0;
  }));
  Queue({KEY_ESCAPE});
  std::vector<std::string> asked;
  {
    Deadline deadline(120);
    asked = BoxesDuring([&] { Turn(); });
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], kGameDiscPrompt);  // Zephyr has no prompt of its own
  EXPECT_FALSE(CourseListShown());
  EXPECT_EQ(gLobbyCourseRow, 0);
  EXPECT_EQ(gGame->header.courseIndex, 0);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "MARVEN");
  EXPECT_EQ(gLobbyCourseList->selected, gLobbyCourseList->head);
  EXPECT_STREQ(gLobbyCourseButton->text, "Marven Bay");
  EXPECT_EQ(gLobbyCourseButton->fireCallback, &ShowCourseList);
}

// The lobby's entry wants a course with its data: the game's own, else the
// first that has it.
TEST_F(LobbyCourses, EntryWithoutTheGamesCourseTakesTheFirstCourseThatHasItsData) {
  SeenBefore();
  RemoveCourseFile("MARVEN");
  Queue({KEY_ESCAPE});  // Marven Bay's disc is not given
  std::vector<std::string> asked;
  {
    Deadline deadline(120);
    asked = BoxesDuring([] { EnterLobby(); });
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], DiscPromptText("MARVEN"));
  ASSERT_NE(gLobbyScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gLobbyScreen);
  EXPECT_EQ(gGame->header.courseIndex, 1);
  EXPECT_EQ(gLobbyCourseRow, 1);
  EXPECT_STREQ(gLobbyCourseButton->text, "Zephyr Links");
  EXPECT_EQ(QueuedKeys(), 0);
}

// With no course's data anywhere the entry asks for the game disc; when the
// player gives that up too, it ends with a box and the Net Connection
// screen, communications stopped, instead of asking for ever.
TEST_F(LobbyCourses, EntryWithNoCourseDataEndsWhenTheGameDiscIsNotGiven) {
  SeenBefore();
  RemoveCourseFile("MARVEN");
  RemoveCourseFile("ZEPHYR");
  Queue({KEY_ESCAPE, KEY_ESCAPE, KEY_ENTER});
  std::vector<std::string> asked;
  {
    Deadline deadline(120);
    asked = BoxesDuring([] { EnterLobby(); });
  }
  const std::vector<std::string> expected{DiscPromptText("MARVEN"), kGameDiscPrompt,
                                          "No courses found, please insert CD!"};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(QueuedKeys(), 0) << "each box took one key";
  EXPECT_EQ(gLobbyScreen, nullptr);
  ASSERT_NE(gNetConnectionScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gNetConnectionScreen);
  EXPECT_EQ(gComm, nullptr);
  EXPECT_EQ(gLobbyLink, nullptr);
  EXPECT_EQ(gNetTransport, nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IDLE);
  // The game's course is the one it had.
  EXPECT_EQ(gGame->header.courseIndex, 0);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "MARVEN");
}

// A game still listed whose host has gone (its withdrawal was lost): the
// joiner hears of it as of any host that could not be reached, and is back
// in the lobby.
TEST_F(LobbyCourses, JoiningAGameWhoseHostIsGoneSaysSoAndGoesBackToTheLobby) {
  SeenBefore();
  ASSERT_NE(Enter(), nullptr);
  ASSERT_TRUE(TurnUntil([] { return gLobbyPlayerList->FindByText("Hostess") != nullptr; }));
  // The lobby's own events taken, so that none rebuilds the tree under the
  // row chosen.
  ASSERT_TRUE(TurnUntil([] { return gNetTransport && gNetTransport->EventCount() == 0; }));
  SessionRecord gone;
  gone.sessionId = 0x7F000009;
  CopyField(gone.name, sizeof gone.name, "Ghost");
  CopyField(gone.course, sizeof gone.course, LobbyCourse().c_str());
  os::makesockaddr(gone.hostAddress, 0x7F000009, 1);  // nobody listens there
  gLobbyLink->sessions.Add(gone);
  RebuildGamesTree();
  ScrollListItem* row = gLobbyGamesTree->FindByData(int32_t(gone.sessionId));
  ASSERT_NE(row, nullptr);
  ScrollListItem::Select(row);
  UpdateActionButton();
  ASSERT_STREQ(gLobbyActionButton->text, "Join");
  gCurrentSession = SessionRecord{};
  Press(int16_t('j' | KEY_ALT));
  std::vector<std::string> told;
  {
    Deadline deadline(120);
    // The player answers the box once it is up.
    Player player([] {
      for (int i = 0; i < 20000 && !gCommModalDialog.load(); ++i) os::sleepms(1);
      Press('\r');
    });
    told = BoxesDuring([&] {
      ASSERT_TRUE(TurnUntil([] {
        return std::strcmp(gCurrentSession.name, "Ghost") == 0 && !gClubHouse && gLobbyScreen &&
               gCurrentScreen == gLobbyScreen;
      }));
    });
  }
  const std::vector<std::string> expected{"Could not connect to game host."};
  EXPECT_EQ(told, expected);
  ASSERT_NE(gNetTransport, nullptr);
  EXPECT_EQ(gNetTransport->InSession(), 0);
  EXPECT_EQ(QueuedKeys(), 0);
}

}  // namespace
