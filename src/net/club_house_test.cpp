// The club-house screens on a live display over the data set: the host's
// group editing from session events, the joiner's lists from the host's
// room records, and the chat input's length.
#include "net/club_house.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/ffn_font.h"
#include "main/app_main.h"
#include "app/ui/image_button.h"
#include "app/ui/live_screen_testing.h"
#include "net/net_screen_testing.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/util/app_globals.h"
#include "app/util/app_flags.h"
#include "app/util/file_spec.h"
#include "course/load/course_list.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/inet_records.h"
#include "net/internet_lobby_link.h"
#include "net/lobby_link.h"
#include "net/lobby_screen.h"
#include "net/net_golfer.h"
#include "net/net_startup.h"
#include "net/net_transport.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "tests/support/loopback_transport.h"
#include "tests/support/paths.h"

namespace {

class ClubHouse : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/MENUS/bgclubho.uv"));
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    ASSERT_TRUE(folders_.Take());
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    setenv("FAIRMOOR_ADDR", "127.0.0.1", 1);
    transport_ = new NetTransport(2, CONN_TCPIP_LAN);
    gComm = transport_;
    ASSERT_EQ(transport_->Open(), 1);
    transport_->SetPlayerName("Hostess");
    std::strcpy(gNetPlayerName, "Hostess");
  }
  void TearDown() override {
    if (gCurrentScreen) {
      Screen* s = gCurrentScreen;
      gCurrentScreen = nullptr;
      delete s;
    }
    gClubHouse = nullptr;
    gClubHouseLeaving = 0;
    transport_->Close();
    delete transport_;
    gComm = nullptr;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_ADDR");
    std::strcpy(gNetPlayerName, "GOLFER");
    folders_.GiveBack();
    gCommPhase = COMM_PHASE_IDLE;
    // The small font lives in this test's memory, which goes with it.
    if (gArial9Font) FreeFfnFont(&gArial9Font);
    gArial9Font = nullptr;
    LiveScreenTest::TearDown();
  }
  HostClubHouseScreen* Host() {
    uint8_t address[16];
    EXPECT_EQ(transport_->HostSession(address), 1);
    EnterHostClubHouse();
    return dynamic_cast<HostClubHouseScreen*>(gCurrentScreen);
  }
  void Idle(int n = 1) {
    for (int i = 0; i < n; ++i)
      if (gCurrentScreen) gCurrentScreen->Idle();
  }
  // The host's club-house with Ann and Bob in the session, both added to
  // the group: a group of three, ready to tee off.
  HostClubHouseScreen* HostAGroupOfThree() {
    HostClubHouseScreen* h = Host();
    if (!h) return nullptr;
    transport_->DeliverPeerEvent(SESSION_PEER_ADDED, 2, "Ann");
    transport_->DeliverPeerEvent(SESSION_PEER_ADDED, 3, "Bob");
    Idle(2);
    for (int i = 0; i < 2; ++i) {
      ScrollListItem::Select(h->proShopList->head);
      AddSelectedToGroup();
    }
    return h;
  }
  static bool Enabled(Control* c) { return c && c->Enabled(); }

  NetTransport* transport_ = nullptr;
  nettest::ScreenFolders folders_;
  std::vector<std::string> boxes;
};

TEST_F(ClubHouse, TheHostEditsTheGroupFromTheSessionsEvents) {
  HostClubHouseScreen* h = Host();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_HOST_CLUBHOUSE);
  // Its pictures and the small font come from the data set.
  EXPECT_NE(gArial9Font, nullptr);
  for (ShellAnimation* a : {h->clubAnimation, h->animation, h->teeButton ? h->teeButton->normalImage : nullptr,
                            h->teeButton ? h->teeButton->highlightImage : nullptr}) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->bank, nullptr);
    EXPECT_GT(a->bank->imageCount, 0u);
  }
  ASSERT_NE(h->teeList, nullptr);
  ASSERT_NE(h->proShopList, nullptr);
  // Alone on the tee: nothing to add, nothing to remove, its own row fixed.
  ASSERT_EQ(h->teeList->itemCount, 1);
  EXPECT_STREQ(h->teeList->head->text, "Hostess");
  EXPECT_FALSE(Enabled(h->addButton));
  EXPECT_FALSE(Enabled(h->removeButton));
  ScrollListItem::Select(h->teeList->head);
  RemoveSelectedFromGroup();
  EXPECT_EQ(h->teeList->itemCount, 1);

  const char* names[] = {"Ann", "Bob", "Cy", "Di"};
  for (uint32_t i = 0; i < 4; ++i) {
    transport_->DeliverPeerEvent(SESSION_PEER_ADDED, 2 + i, names[i]);
    Idle();
  }
  ASSERT_EQ(h->proShopList->itemCount, 4);
  EXPECT_TRUE(Enabled(h->addButton));
  // Three may join the host; the fourth stays in the Pro Shop.
  for (int i = 0; i < 4; ++i) {
    ScrollListItem::Select(h->proShopList->head);
    AddSelectedToGroup();
  }
  EXPECT_EQ(h->teeList->itemCount, 4);
  EXPECT_EQ(h->proShopList->itemCount, 1);
  EXPECT_FALSE(Enabled(h->addButton));
  EXPECT_TRUE(Enabled(h->removeButton));
  HostGroup g = h->Group();
  EXPECT_EQ(g.tee, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(g.proShop, (std::vector<uint32_t>{5}));

  // A member who leaves the session leaves the tee.
  transport_->DeliverPeerEvent(SESSION_PEER_REMOVED, 3, "Bob");
  Idle();
  EXPECT_EQ(h->teeList->itemCount, 3);
  EXPECT_EQ(h->teeList->FindByData(3), nullptr);
  EXPECT_TRUE(Enabled(h->addButton));
  EXPECT_TRUE(boxes.empty());
}

// By keyboard alone: Tab walks to a button and Enter presses it, as a
// click would; once the player types, Enter sends the typed chat line.
TEST_F(ClubHouse, EnterPressesTheButtonTabReachedAndSendsTheChatOnceTyped) {
  struct Case {
    const char* what;
    const char* typed;
    int32_t teeAfter, proShopAfter;
    bool chatLeft;
  } cases[] = {
      {"Add reached by Tab", "", 2, 0, false},
      {"Add reached by Tab, then a line typed", "hi", 1, 1, false},
  };
  for (const Case& c : cases) {
    HostClubHouseScreen* h = Host();
    ASSERT_NE(h, nullptr) << c.what;
    transport_->DeliverPeerEvent(SESSION_PEER_ADDED, 2, "Ann");
    Idle();
    ASSERT_EQ(h->proShopList->itemCount, 1) << c.what;
    ASSERT_TRUE(Enabled(h->addButton)) << c.what;
    for (int i = 0; i < 20 && h->focus != h->addButton; ++i) h->KeyDown(KEY_TAB);
    ASSERT_EQ(h->focus, h->addButton) << c.what;
    for (const char* t = c.typed; *t; ++t) h->KeyDown(int16_t(*t));
    EXPECT_TRUE(h->KeyDown(KEY_ENTER)) << c.what;
    // The press runs once its click sound has ended, from the queue.
    for (int i = 0; i < 200; ++i) {
      Idle();
      os::Msg m;
      bool any = false;
      while (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
        DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
        any = true;
      }
      if (any) break;
      os::sleepms(5);
    }
    EXPECT_EQ(h->teeList->itemCount, c.teeAfter) << c.what;
    EXPECT_EQ(h->proShopList->itemCount, c.proShopAfter) << c.what;
    EXPECT_EQ(h->chatInput->buffer[0] != 0, c.chatLeft) << c.what;
    Screen* s = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete s;
    gClubHouse = nullptr;
    transport_->Close();
    ASSERT_EQ(transport_->Open(), 1) << c.what;
    transport_->SetPlayerName("Hostess");
  }
  EXPECT_TRUE(boxes.empty());
}

// Each list stands inside its panel of the club-house picture: behind
// every row, the scroll bar's whole length included, is the panel's dark
// glass, never its light rim, the panelling or the carpet.
TEST_F(ClubHouse, TheListsStandInsideTheirPanels) {
  HostClubHouseScreen* h = Host();
  ASSERT_NE(h, nullptr);
  struct Case {
    const char* list;
    ScrollList* control;
  } cases[] = {{"Pro Shop", h->proShopList}, {"On The Tee", h->teeList}, {"chat", gLobbyChatList}};
  for (const Case& c : cases) {
    ASSERT_NE(c.control, nullptr) << c.list;
    const Rect r = *c.control->GetRectPtr();
    ASSERT_GT(r.bottom - r.top, 20) << c.list;
    // The list's frame, its outer 6 pixels, may lie on the rim.
    constexpr int kFrame = 6;
    int outside = 0, firstY = -1;
    for (int y = r.top + kFrame; y < r.bottom - kFrame; y += 2)
      for (int x = r.left + kFrame; x < r.right - kFrame; x += 4) {
        const uint16_t p = Pixel(EraseBuffer(), x, y);
        const bool glass = (p >> 11) < 10 && ((p >> 5) & 0x3F) < 16;
        if (!glass && firstY < 0) firstY = y;
        outside += !glass;
      }
    EXPECT_EQ(outside, 0) << c.list << " (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom
                          << "): off its panel from y " << firstY;
  }
}

TEST_F(ClubHouse, AllReadyTurnsTheMeshDeadlineOff) {
  HostClubHouseScreen* h = Host();
  ASSERT_NE(h, nullptr);
  h->waitingForPeers = 1;
  h->peerDeadline = StartupNow() + 60000;
  transport_->DeliverEvent(SESSION_ALL_READY, 0);
  Idle();  // the start (with no game here) does nothing; the deadline is off all the same
  EXPECT_EQ(h->waitingForPeers, 0);
}

// A start-up clock that moves only when the test moves it.
struct FixedStartupClock : StartupClock {
  uint32_t now = 1000;
  uint32_t Now() override { return now; }
};

TEST_F(ClubHouse, TheMeshDeadlineShowsItsBoxOnce) {
  FixedStartupClock fixed;
  gStartupClock = &fixed;
  HostClubHouseScreen* h = HostAGroupOfThree();
  ASSERT_NE(h, nullptr);
  OnTeeOff();
  EXPECT_EQ(h->waitingForPeers, 1);
  fixed.now += kPeerMeshMs - 1;
  Idle();
  EXPECT_TRUE(boxes.empty());
  // Leaving goes on to the lobby, which is not built here: the screen's
  // leave guard holds the way out back, the box is what is looked at.
  gClubHouseLeaving = 1;
  fixed.now += 1;
  Idle();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Timeout waiting for players to connect to each other.");
  // Once: a later tick shows no second box.
  fixed.now += kPeerMeshMs;
  Idle(3);
  gStartupClock = nullptr;
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(h->waitingForPeers, 0);
}

// On a slow link to the game server the host may tee off before the
// server's welcome gave the session its id: the start waits for the
// welcome (the lobby link that brings it closes once the round starts, and
// the card would be posted under no group), and goes on when it comes; a
// welcome that never comes ends in a box, the host still in the club-house.
TEST_F(ClubHouse, TeeOffWaitsForTheGameServersWelcome) {
  FixedStartupClock fixed;
  gStartupClock = &fixed;
  const SessionRecord keptSession = gCurrentSession, keptEvent = gCurrentEvent;
  LobbyLink* const keptLink = gLobbyLink;
  auto welcome = [](uint32_t session) {
    auto* b = new uint8_t[80]();
    putle32(b, INET_WELCOME);
    putle32(b + 8, session);
    putle32(b + 12, 7);
    std::strcpy(reinterpret_cast<char*>(b + 16), "Spring group 2");
    return b;
  };
  struct Case {
    const char* what;
    bool welcomed;
  };
  for (const Case& c : {Case{"the welcome comes", true}, Case{"the welcome never comes", false}}) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    LoopbackTransport events;
    InternetLobbyLink link(&events);
    gLobbyLink = &link;
    gCurrentSession = SessionRecord{};
    gCurrentSession.eventId = 7;
    link.CreateSession(&gCurrentSession);
    // A group of three: the tee-off's first step, the peers' mesh, shows
    // that the start went on.
    HostClubHouseScreen* h = HostAGroupOfThree();
    ASSERT_NE(h, nullptr);
    OnTeeOff();
    Idle(2);
    EXPECT_EQ(h->waitingForPeers, 0) << "the start went on before the session had its id";
    fixed.now += kWelcomeWaitMs - 1;
    Idle();
    EXPECT_EQ(h->waitingForPeers, 0);
    EXPECT_TRUE(boxes.empty());
    if (c.welcomed) {
      link.Received(FRAME_SERVER, welcome(42), 80);
      Idle();
      EXPECT_EQ(gCurrentSession.sessionId, 42u);
      EXPECT_EQ(h->waitingForPeers, 1) << "the tee-off went on once the id came";
      EXPECT_TRUE(boxes.empty());
    } else {
      fixed.now += 1;
      Idle();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], kNoWelcomeText);
      EXPECT_EQ(gCurrentScreen, h) << "the host stays in the club-house";
      fixed.now += kWelcomeWaitMs;
      Idle(3);
      EXPECT_EQ(boxes.size(), 1u) << "one box";
      EXPECT_EQ(h->waitingForPeers, 0);
    }
    EXPECT_EQ(h->waitingForWelcome, 0);
    Screen* s = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete s;
    gClubHouse = nullptr;
    transport_->LeaveSession();
    gLobbyLink = keptLink;
  }
  gStartupClock = nullptr;
  gCurrentSession = keptSession;
  gCurrentEvent = keptEvent;
}

TEST_F(ClubHouse, TheJoinerMirrorsTheRoomTheHostSends) {
  EnterJoinClubHouse();
  auto* j = dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_JOIN_CLUBHOUSE);
  gNetTransport = transport_;
  std::vector<RoomRow> rows(3);
  const char* names[] = {"Ann", "Hostess", "Bob"};
  for (int i = 0; i < 3; ++i) {
    rows[size_t(i)].id = uint32_t(i == 1 ? 1 : 2 + i);
    rows[size_t(i)].inGroup = i != 0;
    std::strcpy(rows[size_t(i)].name, names[i]);
  }
  for (int round = 0; round < 2; ++round) {
    std::vector<uint8_t> list = BuildRoomList(rows);
    auto* block = new uint8_t[list.size()];
    std::memcpy(block, list.data(), list.size());
    transport_->DeliverEvent(SESSION_ROOM_LIST, reinterpret_cast<os::lparam>(block));
    Idle();
    // A room list replaces what the lists showed.
    EXPECT_EQ(j->proShopList->itemCount, 1);
    EXPECT_EQ(j->teeList->itemCount, 2);
  }
  EXPECT_STREQ(j->proShopList->head->text, "Ann");
  transport_->DeliverEvent(SESSION_PLAYER_GROUPED, 2);
  Idle();
  EXPECT_EQ(j->teeList->itemCount, 3);
  EXPECT_EQ(j->proShopList->itemCount, 0);
  // Ungrouping somebody who is not on the tee changes nothing.
  transport_->DeliverEvent(SESSION_PLAYER_UNGROUPED, 9);
  Idle();
  EXPECT_EQ(j->teeList->itemCount, 3);
}

// A joiner's window behind the host's (the program inactive): its
// club-house still takes the host's room, unseen, so that both list every
// player; a program without communications stays idle while inactive.
TEST_F(ClubHouse, TheJoinersClubHouseTakesTheRoomWhileItsWindowIsInactive) {
  EnterJoinClubHouse();
  auto* j = dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen);
  ASSERT_NE(j, nullptr);
  gNetTransport = transport_;
  std::vector<RoomRow> rows(2);
  rows[0].id = 1;
  rows[0].inGroup = true;
  std::strcpy(rows[0].name, "Hostess");
  rows[1].id = 2;
  std::strcpy(rows[1].name, "Ann");
  const std::vector<uint8_t> list = BuildRoomList(rows);
  for (bool communicating : {false, true}) {
    SCOPED_TRACE(communicating ? "communicating" : "no communications");
    auto* block = new uint8_t[list.size()];
    std::memcpy(block, list.data(), list.size());
    transport_->DeliverEvent(SESSION_ROOM_LIST, reinterpret_cast<os::lparam>(block));
    gComm = communicating ? transport_ : nullptr;
    SetAppActive(false);
    EXPECT_EQ(IdleStep(), 1) << "nothing is shown: the caller may wait";
    SetAppActive(true);
    gComm = transport_;
    EXPECT_EQ(j->teeList->itemCount, communicating ? 1 : 0);
    EXPECT_EQ(j->proShopList->itemCount, communicating ? 1 : 0);
  }
}

// A joiner who leaves the club-house goes back to the lobby with the
// session's connections closed: the host sees it go. The lobby server never
// had the joiner in the session (the host alone lists the game there), so
// there is no session for the joiner to leave on the server.
TEST_F(ClubHouse, AJoinerWhoLeavesTheClubHouseIsNoLongerConnectedToTheHost) {
  auto sawPeer = [](NetTransport& t, uint32_t code) {
    for (int k = 0; k < 1500; ++k) {
      os::Msg m;
      while (t.GetEvent(&m)) {
        FreeEventParam(uint32_t(m.wp), m.lp);
        if (uint32_t(m.wp) == code) return true;
      }
      os::sleepms(2);
    }
    return false;
  };
  setenv("FAIRMOOR_ADDR", "127.0.0.3", 1);
  NetTransport host;
  ASSERT_EQ(host.Open(), 1);
  host.SetPlayerName("Hostess");
  uint8_t address[16];
  ASSERT_EQ(host.HostSession(address), 1);
  transport_->SetPlayerName("Ann");
  ASSERT_EQ(transport_->JoinSession(address), 1);
  ASSERT_TRUE(sawPeer(host, SESSION_PEER_ADDED));
  gNetTransport = transport_;
  EnterJoinClubHouse();
  ASSERT_NE(dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen), nullptr);
  CancelClubHouse();
  EXPECT_NE(gLobbyScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gLobbyScreen) << "back in the lobby";
  EXPECT_TRUE(sawPeer(host, SESSION_PEER_REMOVED)) << "the joiner is still connected to the host";
  gNetTransport = nullptr;
  host.Close();
}

TEST_F(ClubHouse, TheChatInputTakesAtMost78CharactersLessTheName) {
  std::strcpy(gNetPlayerName, "TenLetters");
  EnterJoinClubHouse();
  auto* j = dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen);
  ASSERT_NE(j, nullptr);
  ASSERT_NE(j->chatInput, nullptr);
  EXPECT_EQ(j->chatInput->maxLength, 68u);
  for (int i = 0; i < 100; ++i) j->chatInput->KeyDown('i');
  const size_t typed = std::strlen(j->chatInput->buffer);
  EXPECT_GT(typed, 0u);
  EXPECT_LE(typed, 68u);
  // Left and Right always reach the field.
  EXPECT_TRUE(j->chatInput->KeyDown(KEY_LEFT));
  EXPECT_TRUE(j->chatInput->KeyDown(KEY_RIGHT));
}

// The settings lines come from the session record each side holds: the
// course by the name the course list gives it, holes by the mode, a group
// by its tournament; fields from the network are read within their size,
// and values outside the known ones get no line.
TEST_F(ClubHouse, TheGamesSettingsAreReadFromTheSessionRecord) {
  const bool built = GetCourseCount() == 0;
  if (built) {
    ASSERT_EQ(BuildCourseList(), ERR_NONE);
  }
  ASSERT_GE(FindCourse("MARVEN"), 0);
  struct Case {
    uint16_t mode, level;
    const char *name, *course, *event;
    uint32_t eventId;
    std::vector<std::string> lines;
  };
  const std::string longName(32, 'N'), longCourse(32, 'K');
  const Case cases[] = {
      {4, 2, "Friday", "MARVEN", "", 0,
       {"Game: Friday", "Skins front 9, holes 1-9", "Course: Marven Bay", "Level: Pro"}},
      {2, 0, "Dawn", "MARVEN", "", 0, {"Game: Dawn", "Stroke back 9, holes 10-18", "Course: Marven Bay", "Level: Novice"}},
      {7, 1, "Duel", "NOWHERE", "", 0, {"Game: Duel", "Shoot-out", "Course: NOWHERE", "Level: Amateur"}},
      {0, 2, "", "MARVEN", "Spring Cup", 9,
       {"Tournament: Spring Cup", "Tournament, holes 1-18", "Course: Marven Bay", "Level: Pro"}},
      // Every text field full, without its terminator; mode and level unknown.
      {9, 7, longName.c_str(), longCourse.c_str(), "", 0, {"Game: " + longName, "Course: " + longCourse}},
  };
  for (const Case& c : cases) {
    SessionRecord session, event;
    session.gameMode = c.mode;
    session.level = c.level;
    session.eventId = c.eventId;
    std::memcpy(session.name, c.name, std::min(std::strlen(c.name), sizeof session.name));
    std::memcpy(session.course, c.course, std::min(std::strlen(c.course), sizeof session.course));
    std::strcpy(event.name, c.event);
    event.eventId = c.eventId;
    EXPECT_EQ(GameSettingsLines(session, event), c.lines) << c.name;
  }
  if (built) FreeCourseList();
}

// The joiner's screen draws the settings of the session it joined, as the
// host's draws those of the session it created.
TEST_F(ClubHouse, TheJoinersScreenShowsTheSessionItJoined) {
  const SessionRecord kept = gCurrentSession;
  SessionRecord joined;
  std::strcpy(joined.name, "Friday");
  joined.gameMode = 6;
  joined.level = 1;
  std::strcpy(joined.course, "NOWHERE");
  gCurrentSession = joined;
  EnterJoinClubHouse();
  auto* j = dynamic_cast<JoinClubHouseScreen*>(gCurrentScreen);
  ASSERT_NE(j, nullptr);
  j->Draw(0);
  EXPECT_EQ(j->settingsShown, (std::vector<std::string>{"Game: Friday", "Skins all 18, holes 1-18", "Course: NOWHERE",
                                                        "Level: Amateur"}));
  gCurrentSession = kept;
}

// A tournament's creator opens its club-house before the server's welcome
// gives the group its event: once the welcome has come, the settings name
// the tournament, drawn over the wall as a club-house opened with them
// draws them (the old panel's frame and lines gone, not shaded twice).
TEST_F(ClubHouse, TheCreatorsSettingsNameTheTournamentOnceTheWelcomeComes) {
  const bool built = GetCourseCount() == 0;
  if (built) {
    ASSERT_EQ(BuildCourseList(), ERR_NONE);
  }
  const SessionRecord keptSession = gCurrentSession, keptEvent = gCurrentEvent;
  LobbyLink* const keptLink = gLobbyLink;
  LoopbackTransport events;
  InternetLobbyLink link(&events);
  gLobbyLink = &link;
  // As the lobby's Create leaves them: the event named, the group not yet.
  gCurrentEvent = SessionRecord{};
  std::strcpy(gCurrentEvent.name, "Spring");
  std::strcpy(gCurrentEvent.course, "MARVEN");
  gCurrentEvent.level = 2;
  gCurrentSession = gCurrentEvent;
  gCurrentSession.name[0] = 0;
  link.CreateSession(&gCurrentEvent);
  HostClubHouseScreen* h = Host();
  ASSERT_NE(h, nullptr);
  Idle();
  EXPECT_EQ(h->settingsShown, (std::vector<std::string>{"Tournament, holes 1-18", "Course: Marven Bay", "Level: Pro"}));

  auto* welcome = new uint8_t[80]();
  putle32(welcome, INET_WELCOME);
  putle32(welcome + 8, 42);
  putle32(welcome + 12, 7);
  std::strcpy(reinterpret_cast<char*>(welcome + 16), "Spring group 1");
  std::strcpy(reinterpret_cast<char*>(welcome + 48), "Spring");
  link.Received(FRAME_SERVER, welcome, 80);
  Idle();
  const std::vector<std::string> named{"Tournament: Spring", "Tournament, holes 1-18", "Course: Marven Bay",
                                       "Level: Pro"};
  EXPECT_EQ(h->settingsShown, named);
  const Rect panel = h->settingsPanel;
  ASSERT_GT(panel.right - panel.left, 0);
  // Left of the club-house animation, which runs on its own time.
  const int32_t right = std::min<int32_t>(panel.right, 600);
  std::vector<uint16_t> redrawn;
  for (int32_t y = panel.top; y < panel.bottom; ++y)
    for (int32_t x = panel.left; x < right; ++x) redrawn.push_back(Pixel(Drawn(), x, y));

  Screen* s = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete s;
  gClubHouse = nullptr;
  transport_->LeaveSession();
  HostClubHouseScreen* fresh = Host();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->settingsShown, named);
  size_t differ = 0, k = 0;
  for (int32_t y = panel.top; y < panel.bottom; ++y)
    for (int32_t x = panel.left; x < right; ++x) differ += Pixel(Drawn(), x, y) != redrawn[k++];
  EXPECT_EQ(differ, 0u) << "pixels of the redrawn panel unlike a fresh one's";

  gLobbyLink = keptLink;
  gCurrentSession = keptSession;
  gCurrentEvent = keptEvent;
  if (built) FreeCourseList();
}

// A room list carries everybody in the club-house, the host and a player
// of each of its 32 peer slots: 33 rows, and a count past its body or past
// that is refused.
TEST(RoomLists, CarryEveryPlayerOfTheSessionAndAreReadWithinTheirBody) {
  std::vector<RoomRow> rows(40);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = uint32_t(10 + i);
    rows[i].inGroup = i % 5 == 0;
    std::memset(rows[i].name, 'A' + int(i % 26), 15);
  }
  std::vector<uint8_t> b = BuildRoomList(rows);
  ASSERT_EQ(b.size(), 8u + 24 * 33) << "a session holds no more than 33";
  std::vector<RoomRow> got;
  ASSERT_EQ(ReadRoomList(b.data(), uint32_t(b.size()), &got), 1);
  ASSERT_EQ(got.size(), 33u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].id, rows[i].id);
    EXPECT_EQ(got[i].inGroup, rows[i].inGroup);
  }
  EXPECT_EQ(std::strlen(got[32].name), 15u);
  EXPECT_EQ(ReadRoomList(b.data(), uint32_t(b.size()) - 1, &got), 0);
  putleint(b.data() + 4, 34, 4);
  b.resize(8 + 24 * 34);
  EXPECT_EQ(ReadRoomList(b.data(), uint32_t(b.size()), &got), 0);
  putleint(b.data() + 4, 0xFFFFFFFF, 4);
  EXPECT_EQ(ReadRoomList(b.data(), uint32_t(b.size()), &got), 0);
}

}  // namespace
