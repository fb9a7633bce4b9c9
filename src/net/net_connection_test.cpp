// The Net Connection and Configuration screens on the live display over the
// data set, with golfer files and the settings store in the test's own
// folder: the net golfer's search, the way in and out from the main menu,
// the LAN start by the stored protocol (and its failure), and what the
// Configuration screen reads and writes.
#include "net/net_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/util/registry.h"
#include "front/golfer_editor.h"
#include "front/golfers_screen.h"
#include "front/golfers_testing.h"
#include "front/main_menu.h"
#include "net/comm.h"
#include "net/modem_screen.h"
#include "net/net_screen_testing.h"
#include "net/net_startup.h"
#include "net/net_golfer.h"
#include "net/tapi_mgr.h"
#include "os/message.h"
#include "os/settings.h"
#include "os/time.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"


namespace {

class NetConnectionTest : public golferstest::GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    os::setsettingspath(tmp.path() + "/settings.reg");
    setenv("FAIRMOOR_ADDR", "127.0.0.1", 1);
    setenv("FAIRMOOR_EXCHANGE", tmp.path().c_str(), 1);
    SetModemPauseScale(0);
    // The boxes go to the capture, which asks for no game.
    delete gGame;
    gGame = nullptr;
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
  }
  void TearDown() override {
    StopComm();
    gStartCommFailStep = 0;
    SetModemPauseScale(1);
    unsetenv("FAIRMOOR_ADDR");
    unsetenv("FAIRMOOR_EXCHANGE");
    os::setsettingspath("");
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
    GolfersTest::TearDown();
  }
  static void MakeNetGolfer(const char* name) { MakeGolfer(name, 1, GOLFER_NET_IDENTITY); }
  static void Store(const char* subkey, const char* value, uint32_t v) {
    ASSERT_TRUE(RegistryMgr(subkey, 1).SetDword(value, v));
  }
  static bool Stored(const char* subkey, const char* value, uint32_t* v) { return RegistryMgr(subkey, 1).QueryDword(value, v); }
  static bool OnMainMenu() { return dynamic_cast<MainMenuScreen*>(gCurrentScreen) != nullptr; }
  static bool OnNetConnection() {
    return gNetConnectionScreen && gCurrentScreen == gNetConnectionScreen;
  }
  // A key as the player types it, then the action it started.
  static void Press(int16_t key) {
    ASSERT_NE(gCurrentScreen, nullptr);
    gCurrentScreen->KeyDown(key);
    gCurrentScreen->KeyUp(key);
    AwaitAction();
  }
  // A click in the middle of a control that has drawn.
  static void Click(Control* c) {
    ASSERT_TRUE(nettest::ClickMiddle(c));
    AwaitAction();
  }
  // The screen idles until the control's click sound has ended and its
  // action has run (bounded: a generous 10 s).
  static void AwaitAction() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (gCurrentScreen) gCurrentScreen->Idle();
      os::Msg m;
      if (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
        DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
        return;
      }
      os::sleepms(5);
    }
    ADD_FAILURE() << "no action ran";
  }
  static std::vector<std::string> Rows(const ScrollList* list) { return Texts(list); }
};

TEST_F(NetConnectionTest, TheNetGolferIsTheLastMarkedFileThatLoads) {
  MakeGolfer("Plain");
  MakeNetGolfer("ANN");
  MakeNetGolfer("Zed");
  PutRawFile(GolferFileName("Broken"), {1, 2, 3});
  // The walk's own order decides which of the two marked files is last.
  std::string last;
  EnumerateGolferFiles(
      [](const char* name, void* out) {
        if (std::string(name) == "ANN" || std::string(name) == "Zed") *static_cast<std::string*>(out) = name;
      },
      &last);
  ASSERT_FALSE(last.empty());
  char found[16] = "untouched";
  ASSERT_TRUE(FindNetGolfer(found, sizeof found));
  EXPECT_EQ(std::string(found), last);

  EXPECT_TRUE(IsNetGolfer("ann")) << "any letter case";
  EXPECT_TRUE(IsNetGolfer("ZED"));
  EXPECT_FALSE(IsNetGolfer("Plain")) << "a golfer without the mark";
  EXPECT_FALSE(IsNetGolfer("Broken"));
  EXPECT_FALSE(IsNetGolfer(""));

  EnterNetConnection();
  ASSERT_TRUE(OnNetConnection());
  EXPECT_EQ(std::string(gNetPlayerName), last);
  EXPECT_EQ(gNetSetupFromMenu, 0);
  // Its pictures come from the data set.
  NetConnectionScreen* s = gNetConnectionScreen;
  for (ShellAnimation* a : {s->shellAnimation, s->modemButton->normalImage, s->internetButton->normalImage,
                            s->lanButton->highlightImage, s->lanButton->disabledImage}) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->bank, nullptr);
    EXPECT_GE(a->bank->imageCount, 9u);
  }
  Press(KEY_ESCAPE);
  EXPECT_TRUE(OnMainMenu()) << "Cancel goes back to the main menu";
  EXPECT_EQ(gNetConnectionScreen, nullptr);
}

// The player a network game left in "NetPlayr.dat" is found again as the
// net golfer when no golfer file carries the mark: marked there, with a
// golfer file that loads, whatever letters the editor gave its name. A
// marked golfer file comes first.
TEST_F(NetConnectionTest, ThePlayerOfTheNetPlayerFileIsFoundAgainWithoutAMarkedFile) {
  MakeGolfer("Plain");
  MakeGolfer("Joe");
  MakeGolfer("J\xF6rg@\xDC'x");
  MakeGolfer("Zo\xEB [NL]");
  MakeGolfer("\xD1" "and\xFA");
  auto record = [](const char* name, uint32_t flags) {
    ::Player p;
    p.InitDefaults(0, 1);
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.flags |= flags;
    SaveNetPlayers(&p);
  };
  struct Case {
    const char* what;
    const char* recorded;
    uint32_t flags;
    const char* found;  // null: none
    const char* asked = "JOE";  // the name in other letter case
  } cases[] = {{"marked, its file loads", "Joe", GOLFER_NET_IDENTITY, "Joe"},
               {"not marked", "Joe", 0, nullptr},
               {"marked, without a golfer file", "Nobody", GOLFER_NET_IDENTITY, nullptr},
               {"accents, @ and an apostrophe", "J\xF6rg@\xDC'x", GOLFER_NET_IDENTITY, "J\xF6rg@\xDC'x",
                "J\xD6RG@\xFC'X"},
               {"brackets", "Zo\xEB [NL]", GOLFER_NET_IDENTITY, "Zo\xEB [NL]", "ZO\xCB [nl]"},
               {"a tilde and an acute", "\xD1" "and\xFA", GOLFER_NET_IDENTITY, "\xD1" "and\xFA", "\xF1" "AND\xDA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record(c.recorded, c.flags);
    char found[16] = "untouched";
    EXPECT_EQ(FindNetGolfer(found, sizeof found), c.found != nullptr);
    EXPECT_STREQ(found, c.found ? c.found : "untouched");
    EXPECT_EQ(IsNetGolfer(c.asked), c.found != nullptr);
    EXPECT_FALSE(IsNetGolfer("Plain"));
  }
  record("Joe", GOLFER_NET_IDENTITY);
  MakeNetGolfer("Ann");
  char found[16] = {};
  ASSERT_TRUE(FindNetGolfer(found, sizeof found));
  EXPECT_STREQ(found, "Ann") << "the marked golfer file comes first";
  EnterNetConnection();
  EXPECT_TRUE(OnNetConnection());
}

// The net golfer's file with a figure no game has (a changed byte): the
// network game's golfer is made as for a missing file, under the net
// golfer's name, so that no machine looks for art that is not there. A good
// file keeps its figure and settings.
TEST_F(NetConnectionTest, ANetGolferFileOutOfRangeGivesADefaultGolferOfThatName) {
  ASSERT_GT(GetProfileGolferCount(), 2);
  struct Case {
    const char* what;
    int32_t id;
    int32_t expectedId;
  } cases[] = {{"a figure past the last", 5000, 0}, {"a negative figure", -7, 0}, {"a good figure", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeGolfer("Alice", c.id, GOLFER_NET_IDENTITY);
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "Alice");
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    SetUpNetGolfer(1);
    ::Player* p = gGame->roster->GetPlayer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flags & GOLFER_ACTIVE);
    EXPECT_STREQ(p->name, "Alice");
    EXPECT_EQ(p->golferId, c.expectedId);
    EXPECT_TRUE(GolferRecordInRange(*p));
    EXPECT_EQ(p->level, 1);
    // What the start-up sends of it, read from the file again.
    std::vector<uint8_t> stream;
    PrepareLocalGolfer(gGame, &stream);
    EXPECT_EQ(p->golferId, c.expectedId) << "as sent";
    EXPECT_TRUE(GolferRecordInRange(*p));
    EXPECT_STREQ(p->name, "Alice");
    delete gGame;
    gGame = nullptr;
  }
}

TEST_F(NetConnectionTest, WithoutANetGolferTheEditorOpensAndItsCancelReturnsToWhereItCameFrom) {
  MakeGolfer("Plain");
  char found[16] = "untouched";
  EXPECT_FALSE(FindNetGolfer(found, sizeof found));
  EXPECT_STREQ(found, "untouched");

  // From the main menu: cancelling the editor goes back there.
  OpenMainMenu();
  EnterNetConnection();
  ASSERT_NE(gGolferEditor, nullptr);
  EXPECT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_EQ(gGolferEditor->netMode, 1u);
  EXPECT_EQ(gNetSetupFromMenu, 1);
  LeaveGolferEditorAfter(1);
  EXPECT_TRUE(OnMainMenu());

  // From the screen's Golfer Setup: cancelling comes back to the screen.
  OpenNetConnectionScreen();
  ASSERT_TRUE(OnNetConnection());
  OpenNetGolferSetup(0);
  ASSERT_NE(gGolferEditor, nullptr);
  LeaveGolferEditorAfter(1);
  EXPECT_TRUE(OnNetConnection());
  // And a saved set-up from the main menu opens the screen too.
  EnterNetConnection();
  LeaveGolferEditorAfter(0);
  EXPECT_TRUE(OnNetConnection());
}

// The net golfer's editor shows the chosen figure's portrait in its picture
// box, on the way in from the main menu and from Golfer Setup alike, and the
// portraits are let go when it closes.
TEST_F(NetConnectionTest, TheNetGolfersEditorShowsTheFiguresPortrait) {
  const Rect box{580, 406, 675, 555};
  const auto pictured = [&] {
    const std::vector<uint16_t> drawn = Pixels(Drawn()), erase = Pixels(EraseBuffer());
    int differ = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) differ += drawn[size_t(y) * fronttest::kW + x] != erase[size_t(y) * fronttest::kW + x];
    return differ;
  };
  struct Case {
    const char* way;
    bool fromMenu;
  } cases[] = {{"main menu", true}, {"Golfer Setup", false}};
  for (const Case& c : cases) {
    if (c.fromMenu) {
      OpenMainMenu();
      EnterNetConnection();
    } else {
      OpenNetConnectionScreen();
      OpenNetGolferSetup(0);
    }
    ASSERT_NE(gGolferEditor, nullptr) << c.way;
    EXPECT_NE(gGolferPortraits[0].image, MemHandle{0}) << c.way;
    EXPECT_GT(pictured(), (box.right - box.left) * (box.bottom - box.top) / 4) << c.way << ": the first figure's portrait";
    LeaveGolferEditorAfter(1);
    for (const Brush& b : gGolferPortraits) EXPECT_EQ(b.image, MemHandle{0}) << c.way;
  }
}

// Golfer Setup edits the net golfer there is: the editor shows its name,
// and a new name replaces it, so that the lobby then goes by the new name
// (the old file would otherwise stay the net golfer, being the later one
// in name order).
TEST_F(NetConnectionTest, GolferSetupRenamesTheNetGolfer) {
  MakeGolfer("Plain");
  MakeNetGolfer("Tamsin");
  OpenNetConnectionScreen();
  ASSERT_TRUE(OnNetConnection());
  OpenNetGolferSetup(0);
  ASSERT_NE(gGolferEditor, nullptr);
  ASSERT_NE(gGolferNameField, nullptr);
  EXPECT_STREQ(gGolferNameField->buffer, "Tamsin");
  gGolferNameField->SetText("Alys");
  SaveEditedGolfer();
  EXPECT_TRUE(OnNetConnection());
  EXPECT_STREQ(gNetPlayerName, "Alys");
  char found[16] = {};
  ASSERT_TRUE(FindNetGolfer(found, sizeof found));
  EXPECT_STREQ(found, "Alys");
  EXPECT_FALSE(IsNetGolfer("Tamsin")) << "the old name's file is gone";
  EXPECT_TRUE(IsNetGolfer("Alys"));
  // Without a net golfer it still makes a new one.
  DeleteGolferFile("Alys");
  OpenNetGolferSetup(0);
  ASSERT_NE(gGolferNameField, nullptr);
  EXPECT_STREQ(gGolferNameField->buffer, "");
  LeaveGolferEditorAfter(1);
}

TEST_F(NetConnectionTest, LanStartsTheStoredProtocolAndAnythingElseIsTcp) {
  MakeNetGolfer("Ann");
  struct Case {
    bool stored;
    uint32_t value;
    uint8_t type;
  } cases[] = {{false, 0, CONN_TCPIP_LAN}, {true, 0, CONN_TCPIP_LAN}, {true, 1, CONN_TCPIP_LAN},
               {true, 2, CONN_IPX_LAN},    {true, 3, CONN_TCPIP_LAN}, {true, 0xFFFFFFFFu, CONN_TCPIP_LAN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored << " value " << c.value);
    os::setsettingspath(tmp.path() + "/settings-" + std::to_string(&c - cases) + ".reg");
    if (c.stored) Store(kNetworkSubkey, kProtocolValue, c.value);
    EXPECT_EQ(StoredLanProtocol(), c.type);
    // A start that fails at opening the transport: its box, and the
    // screen stays for another choice.
    EnterNetConnection();
    ASSERT_TRUE(OnNetConnection());
    gStartCommFailStep = START_COMM_OPEN_TRANSPORT;
    boxes.clear();
    Click(gNetConnectionScreen->lanButton);
    EXPECT_EQ(gConnType, c.type);
    EXPECT_EQ(boxes, std::vector<std::string>{"Failed to initialize network."});
    EXPECT_TRUE(OnNetConnection());
    EXPECT_EQ(gComm, nullptr) << "a failed start leaves nothing open";
    gStartCommFailStep = 0;
    Press(KEY_ESCAPE);
    EXPECT_TRUE(OnMainMenu());
  }
}

TEST_F(NetConnectionTest, TheModemChoiceMarksAModemGame) {
  MakeNetGolfer("Ann");
  EnterNetConnection();
  gModemLink = 0;
  boxes.clear();
  Click(gNetConnectionScreen->modemButton);
  EXPECT_EQ(gModemLink, 1);
  EXPECT_TRUE(boxes.empty()) << "the one modem is chosen by itself";
  ASSERT_NE(gModemScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gModemScreen);
  EXPECT_EQ(gNetConnectionScreen, nullptr);
  EXPECT_EQ(gComm, nullptr) << "nothing is opened before Host or Dial";
  uint32_t device = 99;
  EXPECT_TRUE(Stored(kModemSubkey, kLineDeviceValue, &device));
  EXPECT_EQ(device, 0u);
}

TEST_F(NetConnectionTest, ConfigurationSelectsTheStoredChoices) {
  // Nothing stored: TCP/IP, and the one modem unselected.
  OpenConfigurationScreen();
  ASSERT_EQ(gCurrentScreen, gConfigurationScreen);
  ASSERT_NE(gConfigProtocolList, nullptr);
  ASSERT_NE(gConfigModemList, nullptr);
  EXPECT_EQ(Rows(gConfigProtocolList), (std::vector<std::string>{"TCP/IP", "IPX/SPX"}));
  ASSERT_NE(gConfigProtocolList->selected, nullptr);
  EXPECT_EQ(gConfigProtocolList->selected->value, CONN_TCPIP_LAN);
  ASSERT_EQ(gConfigModemList->itemCount, 1);
  EXPECT_NE(gConfigModemList->FindByRow(0)->value, NO_MODEM_ITEM);
  EXPECT_EQ(gConfigModemList->selected, nullptr);

  // Stored IPX and the modem's device: both selected.
  const int32_t device = gConfigModemList->FindByRow(0)->value;
  Store(kNetworkSubkey, kProtocolValue, 2);
  Store(kModemSubkey, kLineDeviceValue, uint32_t(device));
  OpenConfigurationScreen();
  EXPECT_EQ(gConfigProtocolList->selected->value, CONN_IPX_LAN);
  ASSERT_NE(gConfigModemList->selected, nullptr);
  EXPECT_EQ(gConfigModemList->selected->value, device);

  // A device that is gone, and a protocol out of range.
  Store(kNetworkSubkey, kProtocolValue, 7);
  Store(kModemSubkey, kLineDeviceValue, uint32_t(device + 5));
  OpenConfigurationScreen();
  EXPECT_EQ(gConfigProtocolList->selected->value, CONN_TCPIP_LAN);
  EXPECT_EQ(gConfigModemList->selected, nullptr);
}

// The player picks the rows with the pointer; a click only selects.
TEST_F(NetConnectionTest, AClickOnAConfigurationRowSelectsIt) {
  OpenConfigurationScreen();
  ASSERT_EQ(gCurrentScreen, gConfigurationScreen);
  gCurrentScreen->Draw(0);
  for (ScrollList* list : {gConfigProtocolList, gConfigModemList}) {
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsActive()) << "its rows are in play";
    ScrollListItem* last = list->FindByRow(list->itemCount - 1);
    ASSERT_NE(last, nullptr);
    const int32_t x = list->list.left + 10, y = list->list.top + last->row * list->rowHeight + list->rowHeight / 2;
    gCurrentScreen->TrackHover(x, y, 0);
    gCurrentScreen->MouseDown(x, y, MOUSE_PRESS);
    gCurrentScreen->MouseUp(x, y, 0);
    AwaitAction();
    EXPECT_EQ(list->selected, last);
  }
  EXPECT_EQ(gCurrentScreen, gConfigurationScreen);
  EXPECT_EQ(gConfigProtocolList->selected->value, CONN_IPX_LAN);
}

TEST_F(NetConnectionTest, SaveWritesTheChoicesAndCancelWritesNothing) {
  OpenConfigurationScreen();
  ScrollListItem::Select(gConfigProtocolList->FindByData(CONN_IPX_LAN));
  // No modem chosen: the protocol is written, the box asks, the screen stays.
  boxes.clear();
  SaveConfiguration();
  uint32_t v = 0;
  ASSERT_TRUE(Stored(kNetworkSubkey, kProtocolValue, &v));
  EXPECT_EQ(v, 2u);
  EXPECT_FALSE(Stored(kModemSubkey, kLineDeviceValue, &v));
  EXPECT_EQ(boxes, std::vector<std::string>{"Select a modem to use."});
  EXPECT_EQ(gCurrentScreen, gConfigurationScreen);

  ScrollListItem* modem = gConfigModemList->FindByRow(0);
  ScrollListItem::Select(modem);
  const int32_t device = modem->value;
  ScrollListItem::Select(gConfigProtocolList->FindByData(CONN_TCPIP_LAN));
  SaveConfiguration();
  ASSERT_TRUE(Stored(kNetworkSubkey, kProtocolValue, &v));
  EXPECT_EQ(v, 1u);
  ASSERT_TRUE(Stored(kModemSubkey, kLineDeviceValue, &v));
  EXPECT_EQ(int32_t(v), device);
  EXPECT_TRUE(OnNetConnection()) << "saved, back to Net Connection";

  // Cancel (Esc) leaves the store as it was.
  OpenConfigurationScreen();
  ScrollListItem::Select(gConfigProtocolList->FindByData(CONN_IPX_LAN));
  Press(KEY_ESCAPE);
  EXPECT_TRUE(OnNetConnection());
  ASSERT_TRUE(Stored(kNetworkSubkey, kProtocolValue, &v));
  EXPECT_EQ(v, 1u);
}

TEST_F(NetConnectionTest, ThePlaceholderModemWritesNoDevice) {
  OpenConfigurationScreen();
  // A machine without a data modem lists only the placeholder.
  gConfigModemList->Clear();
  ScrollListItem::Select(gConfigModemList->AddItem("<no modem detected>", NO_MODEM_ITEM, nullptr));
  SaveConfiguration();
  uint32_t v = 0;
  EXPECT_TRUE(Stored(kNetworkSubkey, kProtocolValue, &v));
  EXPECT_FALSE(Stored(kModemSubkey, kLineDeviceValue, &v));
  EXPECT_TRUE(OnNetConnection());
}

}  // namespace
