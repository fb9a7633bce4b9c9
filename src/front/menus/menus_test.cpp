// The menus module on the built installation: each menu opened through its
// opener and driven with keys and the lists' choices. The remap tables, the
// amateur menu's new, refused and deleted golfers and its set-up options,
// the club set-up's limits and bag bits, the golfer menu's slots (filled,
// cleared and closed up) and its network form's player file, and the pros
// menu with the pro profile.
#include <algorithm>
#include <filesystem>
#include <random>

#include "app/res/brush_table.h"
#include "app/res/course_data.h"
#include "app/res/van.h"
#include "app/ui/edit_text.h"
#include "app/ui/graphic_button.h"
#include "app/ui/list_box.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/toggle_button.h"
#include "app/util/offscreen.h"
#include "front/golfers_testing.h"
#include "app/res/menu_text.h"
#include "front/menus/amateur_menu.h"
#include "front/menus/club_setup.h"
#include "front/menus/golfer_menu.h"
#include "front/menus/menu_base.h"
#include "front/menus/menu_images.h"
#include "front/menus/mode_menu.h"
#include "front/menus/name_box.h"
#include "front/menus/options_menu.h"
#include "round/files/preferences.h"
#include "front/menus/pro_profile_menu.h"
#include "front/menus/pros_menu.h"
#include "app/util/registry.h"
#include "net/net_golfer.h"
#include "os/display.h"
#include "os/settings.h"
#include "tests/support/paths.h"

namespace {

// Every colour, and palettes whose reserved colours match the scaled ones
// exactly: no remap lands in 152 to 255.
TEST(MenuRemaps, NeverNameAReservedColourAndTheFactorBrightens) {
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i)
      palette[i] = PaletteEntry{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 0};
    if (round == 1)  // the reserved colours are the very shades asked for
      for (int i = kReservedColoursFirst; i < 256; ++i) {
        const PaletteEntry& c = palette[i - kReservedColoursFirst];
        palette[i] = PaletteEntry{uint8_t(c.red * 3 / 4), uint8_t(c.green * 3 / 4), uint8_t(c.blue * 3 / 4), 0};
      }
    if (round == 2)  // everything white but the reserved colours
      for (int i = 0; i < 256; ++i)
        palette[i] = i < kReservedColoursFirst ? PaletteEntry{255, 255, 255, 0} : PaletteEntry{0, 0, 0, 0};
    for (int32_t factor : {0xC000, 0x14000, 0x18000, 0x40000}) {
      uint8_t table[256];
      BuildMenuRemap(palette, factor, table);
      for (int i = 0; i < 256; ++i) ASSERT_LT(table[i], kReservedColoursFirst) << i << " factor " << factor;
    }
  }
  // A grey ramp: 1.5 brightens further than 1.25, and past white is white.
  PaletteEntry grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = PaletteEntry{uint8_t(i * 151 / 255 * 255 / 151), 0, 0, 0};
  for (int i = 0; i < kReservedColoursFirst; ++i) grey[i] = PaletteEntry{uint8_t(i * 255 / 151), uint8_t(i * 255 / 151), uint8_t(i * 255 / 151), 0};
  uint8_t normal[256], bright[256];
  BuildMenuRemap(grey, 0x14000, normal);
  BuildMenuRemap(grey, 0x18000, bright);
  EXPECT_GT(bright[80], normal[80]);
  EXPECT_EQ(bright[151], 151);
  EXPECT_EQ(bright[140], 151) << "capped at 255, then the nearest is white";
}

class Menus : public golferstest::GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    savedCourse_ = gCourseDir;
    gCourseDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gCourseDir), ERR_NONE);
    FileSpec::AppendPath(&gCourseDir, "DATA|COURSES|MARVEN");
    UseOwnMenuImageTable();
  }
  void TearDown() override {
    MenuImageTableDone();
    GolfersTest::TearDown();
    gCourseDir = savedCourse_;
  }
  // The golfers' art is the installation's (the fixture's own folder holds
  // the golfer files and the network player file).
  static void UseInstalledArt() {
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
  }
  static ::Player* Slot(int i) { return gGame->roster->GetPlayer(i); }
  static bool Key(int16_t k) { return gCurrentScreen && gCurrentScreen->KeyDown(k); }
  static void Type(const char* text) {
    for (const char* p = text; *p; ++p) Key(int16_t(*p));
  }
  static std::vector<std::string> Rows(ListBox* list) {
    std::vector<std::string> out;
    for (int32_t r = 0; list && r < list->Count(); ++r) {
      char text[kListTextBytes];
      list->GetItemText(r, text, sizeof text);
      out.push_back(text);
    }
    return out;
  }
  // The game's notices are modal: a key waits for the next one, and is gone
  // once a notice took it.
  static void AnswerNextBox() { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(13), 0); }
  static bool BoxAnswered() {
    os::Msg m;
    const bool waiting = os::peekmessage(&m, gMainWindow, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE);
    return !waiting;
  }
  bool Exists(const char* name) const { return std::filesystem::exists(PlayerFile(name)); }
  FileSpec savedCourse_{};
};

TEST_F(Menus, AmateurMenuCreatesOnlyValidNewNamesAndDeletesOnlyAfterYes) {
  MakeGolfer("Ann", 1);
  OpenAmateurMenu(0);
  ASSERT_EQ(gCurrentScreen, gAmateurMenu);
  EXPECT_EQ(Rows(gAmateurMenu->roster), std::vector<std::string>{"Ann"});

  // Names the game refuses, or one that is Ann's file again, save nothing.
  for (const char* typed : {"Jo3", "The Operator", "ANN"}) {
    ASSERT_TRUE(Key('n'));
    Type(typed);
    AnswerNextBox();
    Key(KEY_ENTER);
    EXPECT_TRUE(BoxAnswered()) << typed << ": the refusal is a notice";
    EXPECT_EQ(gCurrentScreen, gAmateurMenu);
  }
  EXPECT_EQ(Rows(gAmateurMenu->roster), std::vector<std::string>{"Ann"});

  // A new golfer: saved, listed, chosen for the slot.
  ASSERT_TRUE(Key('n'));
  Type("  Cal O'Dea ");
  Key(KEY_ENTER);
  EXPECT_TRUE(Exists("Cal O'Dea"));
  EXPECT_EQ(Rows(gAmateurMenu->roster), (std::vector<std::string>{"Ann", "Cal O'Dea"}));
  EXPECT_STREQ(Slot(0)->name, "Cal O'Dea");
  EXPECT_TRUE(Slot(0)->flags & GOLFER_ACTIVE);
  gCurrentScreen->Idle();
  WriteScreen(std::getenv("FM_AMATEUR_MENU_SHOT"));

  // Its set-up options reach the file through the card.
  ASSERT_TRUE(Key('s'));
  ASSERT_EQ(gAmateurPage, 1);
  AmateurSetupPanel* panel = gAmateurMenu->setup;
  ASSERT_NE(panel->edited, nullptr);
  panel->options[4]->SetCurrent(2);  // TEE: BLUE
  panel->OptionChanged(4);
  panel->options[2]->SetCurrent(1);  // TAP-INS: ON
  panel->OptionChanged(2);
  panel->PortraitChosen(3);
  CardClicked();
  EXPECT_EQ(gAmateurPage, 0);
  Golfer saved;
  ASSERT_EQ(LoadGolferFile(&saved, "Cal O'Dea"), ERR_NONE);
  EXPECT_EQ(saved.teeSet, 2);
  EXPECT_TRUE(saved.flags & GOLFER_TAP_INS);
  EXPECT_EQ(saved.golferId, 3);

  // DELETE asks; No keeps the file, Yes deletes it and lets the slot go.
  ASSERT_TRUE(Key('d'));
  ASSERT_TRUE(NoticeUp());
  ConfirmDialog::OnCancel(nullptr);
  EXPECT_EQ(gCurrentScreen, gAmateurMenu);
  EXPECT_TRUE(Exists("Cal O'Dea"));
  ASSERT_TRUE(Key('d'));
  ASSERT_TRUE(NoticeUp());
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(Exists("Cal O'Dea"));
  EXPECT_TRUE(Exists("Ann"));
  EXPECT_EQ(Rows(gAmateurMenu->roster), std::vector<std::string>{"Ann"});
  EXPECT_FALSE(Slot(0)->flags & GOLFER_ACTIVE);
}

TEST_F(Menus, AmateurSetUpIsOnlyForTheSlotsAmateurAndBackLeadsToTheGolferMenu) {
  PutInGame(0, "Marsh", kFirstProGolferId, 0);
  OpenAmateurMenu(0);
  EXPECT_EQ(gAmateurMenu, nullptr) << "a professional's slot is not the amateur menu's";
  OpenAmateurMenu(1);
  ASSERT_NE(gAmateurMenu, nullptr);
  Key('c');  // nobody in the slot yet: CLUBS is off
  EXPECT_EQ(gAmateurPage, 0);
  Key(KEY_ESCAPE);
  EXPECT_EQ(gCurrentScreen, gGolferMenu);
}

TEST_F(Menus, TheBagStaysBetweenTwoAndFourteenAndEachToggleIsItsOwnBit) {
  MakeGolfer("Ann", 1);
  OpenAmateurMenu(0);
  gAmateurMenu->SelectAmateur(0, 1);
  ClubSetupPanel* clubs = gAmateurMenu->clubs;
  ASSERT_NE(clubs, nullptr);
  ::Player* p = Slot(0);

  // Thirteen of the sixteen and the putter: 14, and a fifteenth is refused.
  p->bag = 0xFFFF & ~(1u << 2 | 1u << 3 | 1u << 15);
  ASSERT_TRUE(Key('c'));
  ASSERT_EQ(gAmateurPage, 2);
  clubs->SetGolfer(p);
  EXPECT_EQ(gCarriedClubs, 14);
  AnswerNextBox();
  EXPECT_FALSE(clubs->Toggle(4));  // the 1 iron, bit 2
  EXPECT_TRUE(BoxAnswered());
  EXPECT_EQ(p->bag & (1u << 2), 0u);

  // The driver and the putter: the driver cannot be put down.
  p->bag = 1u;
  clubs->SetGolfer(p);
  EXPECT_EQ(gCarriedClubs, 2);
  AnswerNextBox();
  EXPECT_FALSE(clubs->Toggle(0));
  EXPECT_TRUE(BoxAnswered());
  EXPECT_EQ(p->bag, 1u);

  // Each toggle sets and clears its own bit alone; the putter changes
  // nothing.
  for (int k = 0; k < kClubToggles; ++k) {
    p->bag = 1u << 8 | 1u << 9;  // two irons
    clubs->SetGolfer(p);
    const uint32_t before = p->bag;
    const bool changed = clubs->Toggle(k);
    if (k == kPutterToggle) {
      EXPECT_FALSE(changed);
      EXPECT_EQ(p->bag, before);
      continue;
    }
    ASSERT_TRUE(changed) << k;
    EXPECT_EQ(p->bag ^ before, 1u << kToggleBagBit[k]) << k;
    EXPECT_EQ(gCarriedClubs, CountCarriedClubs(p->bag));
    EXPECT_TRUE(clubs->Toggle(k));
    EXPECT_EQ(p->bag, before) << k;
  }

  // A bag from a file past the limits is brought inside them.
  p->bag = 0xFFFF;
  clubs->SetGolfer(p);
  EXPECT_EQ(gCarriedClubs, kMostClubs);
  EXPECT_EQ(CountCarriedClubs(p->bag), kMostClubs);
  p->bag = 0;
  clubs->SetGolfer(p);
  EXPECT_EQ(CountCarriedClubs(p->bag), kFewestClubs);
}

TEST_F(Menus, GolferMenuFillsClearsAndClosesUpTheSlots) {
  MakeGolfer("Ann", 1);
  MakeGolfer("Bob", 2);
  UseInstalledArt();
  OpenGolferMenu();
  ASSERT_EQ(gCurrentScreen, gGolferMenu);
  EXPECT_EQ(Rows(gGolferMenu->slotList), (std::vector<std::string>{"-  ", "-  ", "-  ", "-  "}));
  EXPECT_EQ(gGolferMenu->slotList->current, 0);

  // AMATEURS for the first empty row, then a pro for the next.
  ASSERT_TRUE(Key('a'));
  ASSERT_EQ(gCurrentScreen, gAmateurMenu);
  EXPECT_EQ(gAmateurSlot, 0);
  gAmateurMenu->roster->Select(0, 0);
  gAmateurMenu->SelectAmateur(0, 0);
  Key(KEY_ESCAPE);
  ASSERT_EQ(gCurrentScreen, gGolferMenu);
  EXPECT_EQ(gGolferMenu->slotList->current, 1);
  ASSERT_TRUE(Key('p'));
  ASSERT_EQ(gCurrentScreen, gProsMenu);
  EXPECT_EQ(gProsSlot, 1);
  ChoosePro(kFirstProGolferId + 1);
  ProsBack();
  ASSERT_EQ(gCurrentScreen, gGolferMenu);
  ASSERT_TRUE(Key('a'));
  gAmateurMenu->SelectAmateur(1, 1);
  Key(KEY_ESCAPE);
  const std::string pro = GetProRecordName(kFirstProGolferId + 1);
  EXPECT_EQ(Rows(gGolferMenu->slotList), (std::vector<std::string>{"-  Ann", "-  As " + pro, "-  Bob", "-  "}));
  EXPECT_EQ(gGolferMenu->slotList->current, 3);

  // A pro's row: AMATEURS is off; an amateur's: PROS is off.
  gGolferMenu->slotList->Select(1, 0);
  gGolferMenu->slotList->selectCallback(gGolferMenu->slotList, 1);
  EXPECT_FALSE(gGolferMenu->amateursButton->Enabled());
  EXPECT_TRUE(gGolferMenu->prosButton->Enabled());
  gGolferMenu->slotList->Select(0, 0);
  gGolferMenu->slotList->selectCallback(gGolferMenu->slotList, 0);
  EXPECT_TRUE(gGolferMenu->amateursButton->Enabled());
  EXPECT_FALSE(gGolferMenu->prosButton->Enabled());

  // Clearing the middle player closes up the roster: no hole is left.
  gGolferMenu->slotList->Select(1, 0);
  ASSERT_TRUE(Key('c'));
  EXPECT_EQ(Rows(gGolferMenu->slotList), (std::vector<std::string>{"-  Ann", "-  Bob", "-  ", "-  "}));
  EXPECT_STREQ(Slot(1)->name, "Bob");
  EXPECT_TRUE(Slot(1)->flags & GOLFER_ACTIVE);
  EXPECT_FALSE(Slot(2)->flags & GOLFER_ACTIVE);
  EXPECT_EQ(gGame->roster->CountActive(), 2);
  // Each slot in turn: cleared, the rest stay in order.
  gGolferMenu->slotList->Select(0, 0);
  Key('c');
  EXPECT_EQ(Rows(gGolferMenu->slotList), (std::vector<std::string>{"-  Bob", "-  ", "-  ", "-  "}));
  gGolferMenu->slotList->Select(0, 0);
  Key('c');
  EXPECT_EQ(gGame->roster->CountActive(), 0);
  EXPECT_FALSE(gGolferMenu->clearButton->Enabled());
}

TEST_F(Menus, TheNetworkFormKeepsTheLocalPlayerInItsFile) {
  PutInGame(0, "Netta", 2, 1);
  OpenGolferMenuNet(1);
  ASSERT_EQ(gCurrentScreen, gGolferMenu);
  EXPECT_EQ(gGolferMenu->mode, 1);
  EXPECT_EQ(gGolferMenu->slotList, nullptr);
  EXPECT_EQ(gGolferMenu->clearButton, nullptr);
  const std::string file = tmp.path() + "/" + kNetPlayerFile;
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), kNetPlayerFileBytes);
  EXPECT_EQ(kNetPlayerFileBytes, 932u);
  // An empty slot 0 takes the player back from the file.
  Slot(0)->FreeBlocks();
  Slot(0)->Clear();
  OpenGolferMenuNet(0);
  EXPECT_EQ(gGolferMenu->mode, 2);
  EXPECT_STREQ(Slot(0)->name, "Netta");
  EXPECT_EQ(Slot(0)->golferId, 2);
  EXPECT_TRUE(Slot(0)->flags & GOLFER_ACTIVE);
  // So does a name the net golfer's editor took with accents and signs,
  // and the file keeps it.
  for (const char* name : {"J\xF6rg@\xDC'x", "Zo\xEB [NL]", "\xD1" "and\xFA"}) {
    SCOPED_TRACE(name);
    std::snprintf(Slot(0)->name, sizeof Slot(0)->name, "%s", name);
    SaveNetPlayers(Slot(0));
    Slot(0)->FreeBlocks();
    Slot(0)->Clear();
    OpenGolferMenuNet(0);
    EXPECT_STREQ(Slot(0)->name, name);
    EXPECT_EQ(Slot(0)->golferId, 2);
    ::Player again;
    ASSERT_EQ(LoadNetPlayers(&again), ERR_NONE);
    EXPECT_STREQ(again.name, name);
  }
  // A damaged file is refused and changes nothing.
  PutRawFile(kNetPlayerFile, {4, 0, 1, 2, 3});
  ::Player p;
  EXPECT_EQ(LoadNetPlayers(&p), kGolferFileRefused);
  EXPECT_STREQ(p.name, "");
}

TEST_F(Menus, ProsMenuSetsTheSlotAsPlayedOrOpposedAndTheProfileSteps) {
  PutInGame(0, "Ann", 1, 1);
  UseInstalledArt();
  OpenProsMenu(0);
  EXPECT_EQ(gProsMenu, nullptr) << "an amateur's slot is not the pros menu's";
  OpenProsMenu(1);
  ASSERT_EQ(gCurrentScreen, gProsMenu);
  EXPECT_EQ(gSelectedPro, -1);
  EXPECT_FALSE(gProsMenu->settingsButton->Enabled());
  EXPECT_FALSE(gProsMenu->playButton->Enabled());
  const int32_t last = GetProfileGolferCount() - 1;
  EXPECT_EQ(Rows(gProsMenu->proList).size(), size_t(last - kFirstProGolferId + 1));

  // The list's choice: played by the person; then PLAY AGAINST.
  gProsMenu->proList->Select(2, 0);
  gProsMenu->proList->selectCallback(gProsMenu->proList, 2);
  EXPECT_EQ(gSelectedPro, kFirstProGolferId + 2);
  EXPECT_EQ(Slot(1)->golferId, kFirstProGolferId + 2);
  EXPECT_TRUE(Slot(1)->flags & GOLFER_HUMAN);
  EXPECT_STREQ(Slot(1)->name, GetProRecordName(kFirstProGolferId + 2));
  EXPECT_TRUE(gProsMenu->settingsButton->Enabled());
  gCurrentScreen->Idle();  // the banner slides in
  WriteScreen(std::getenv("FM_PROS_MENU_SHOT"));
  ASSERT_TRUE(Key('p'));
  EXPECT_EQ(gPlayAs, 0);
  EXPECT_FALSE(Slot(1)->flags & GOLFER_HUMAN);
  EXPECT_TRUE(Slot(1)->flags & GOLFER_COMPUTER);
  EXPECT_FALSE(gProsMenu->settingsButton->Enabled());
  EXPECT_STREQ(gProsMenu->playButton->caption, gModeText[178]);
  ASSERT_TRUE(Key('p'));
  EXPECT_EQ(gPlayAs, 1);
  EXPECT_TRUE(Slot(1)->flags & GOLFER_HUMAN);

  // The profile steps round the professionals and comes back to the pro.
  ASSERT_TRUE(Key('r'));
  ASSERT_EQ(gCurrentScreen, gProProfileMenu);
  EXPECT_EQ(gProfileGolferId, kFirstProGolferId + 2);
  EXPECT_EQ(PriorProId(kFirstProGolferId), last);
  EXPECT_EQ(NextProId(last), kFirstProGolferId);
  EXPECT_EQ(NextProId(0), kFirstProGolferId);
  EXPECT_EQ(PriorProId(1), last);
  ProfileNext();
  EXPECT_EQ(gProfileGolferId, kFirstProGolferId + 3);
  ProfilePrior();
  ProfilePrior();
  EXPECT_EQ(gProfileGolferId, kFirstProGolferId + 1);
  Key(KEY_ESCAPE);
  ASSERT_EQ(gCurrentScreen, gProsMenu);
  EXPECT_EQ(gSelectedPro, kFirstProGolferId + 2) << "the pro chosen before";
  EXPECT_EQ(gPlayAs, 1);
  EXPECT_EQ(gProsMenu->proList->current, 2);
}

TEST_F(Menus, TheProfileShowsThePortraitOrTheEmptyFrameNeverTheOneBefore) {
  // The installation is the fixture's folder, with one portrait of the data
  // set's in it.
  const int32_t id = kFirstProGolferId + 1;
  char name[16];
  ProPortraitName(id, name);
  EXPECT_STREQ(name, "Probak06.van");
  std::filesystem::copy_file(std::filesystem::path(fmtest::DataDir()) / name, std::filesystem::path(tmp.path()) / name);
  Brush portrait{}, frame{};
  ASSERT_EQ(LoadVanImage(&portrait, &gInstallDir, name, nullptr), ERR_NONE);
  ASSERT_EQ(LoadVanImage(&frame, &gCourseDir, "card.van", nullptr), ERR_NONE);
  auto shownAt = [](int x, int y) {
    gCurrentScreen->Idle();  // the picture slides in
    FlushScreen();
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(os::lastframe(&px, &w, &h));
    return w > x && h > y ? px[size_t(y) * w + x] : uint16_t(0xDEAD);
  };
  auto pixel = [](Brush& b, int x, int y) {
    const auto* shape = static_cast<const uint8_t*>(LockHandle(b.image));
    const uint16_t v = uint16_t(shape[16 + 2 * (y * b.width + x)] | shape[17 + 2 * (y * b.width + x)] << 8);
    UnlockHandle(b.image);
    return v;
  };
  OpenProProfileMenu(id);
  ASSERT_EQ(gCurrentScreen, gProProfileMenu);
  EXPECT_EQ(gProProfileMenu->emptyFrame, 0);
  const int x = 300, y = 40;  // where the picture comes to rest
  EXPECT_EQ(shownAt(x + 124, y + 60), pixel(portrait, 124, 60));
  // The next professional's portrait is not there: the card's empty frame.
  ProfileNext();
  EXPECT_EQ(gProfileGolferId, id + 1);
  EXPECT_EQ(gProProfileMenu->emptyFrame, 1);
  EXPECT_EQ(shownAt(x + 2, y + 2), pixel(frame, 2, 2));
  EXPECT_NE(shownAt(x + 124, y + 60), pixel(portrait, 124, 60));
  Brush::Free(&portrait);
  Brush::Free(&frame);
}

// The name box over a menu: what it keeps in the settings' "netName", and
// what it never keeps.
TEST_F(Menus, TheNameBoxKeepsOnlyAValidNameOfTheFieldsLength) {
  os::setsettingspath(tmp.path() + "/settings.reg");
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
  OpenGolferMenu();
  Screen* menu = gCurrentScreen;
  static int accepted, cancelled;
  accepted = cancelled = 0;
  auto open = [] { OpenNameBox([](intptr_t c) { accepted += int(c); }, [](intptr_t c) { cancelled += int(c); }, 1); };
  auto stored = [] {
    char name[64] = {};
    return RegistryMgr("Network", 0).QueryString("netName", name, sizeof name) ? std::string(name) : std::string("-");
  };
  auto fieldText = [] {
    char text[64] = {};
    gNameBox->field->GetText(text, sizeof text);
    return std::string(text);
  };

  // No value yet: the field starts with "GOLFER". Empty: closed, nothing kept.
  open();
  ASSERT_EQ(gCurrentScreen, gNameBox);
  EXPECT_EQ(fieldText(), "GOLFER");
  Key(KEY_BACKSPACE);  // the first one empties the field
  Key(KEY_ENTER);
  EXPECT_EQ(gNameBox, nullptr);
  EXPECT_EQ(gCurrentScreen, menu);
  EXPECT_EQ(stored(), "-");
  EXPECT_EQ(accepted + cancelled, 0);

  // Refused names leave the box up and keep nothing; Esc cancels.
  open();
  for (const char* typed : {"Big Operator", "R2D2"}) {
    Key(KEY_BACKSPACE);
    Type(typed);
    AnswerNextBox();
    Key(KEY_ENTER);
    EXPECT_TRUE(BoxAnswered()) << typed;
    ASSERT_EQ(gCurrentScreen, gNameBox) << typed;
  }
  Key(KEY_ESCAPE);
  EXPECT_EQ(gCurrentScreen, menu);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(stored(), "-");

  // Typing past the field's 15 characters keeps 15; a click on the box
  // accepts as Enter does.
  open();
  Key(KEY_BACKSPACE);
  Type("Abcdefghijklmnopqrst");
  EXPECT_EQ(fieldText(), "Abcdefghijklmno");
  const Rect r = gNameBox->picture->rect;
  gCurrentScreen->MouseDown(r.left + 5, r.top + 5, MOUSE_PRESS);
  EXPECT_EQ(gCurrentScreen, menu);
  EXPECT_EQ(accepted, 1);
  EXPECT_STREQ(gNetPlayerName, "Abcdefghijklmno");

  // After a restart the settings still hold it, and the box shows it; a
  // stored value too long or not a name is not taken.
  os::setsettingspath(tmp.path() + "/settings.reg");
  EXPECT_EQ(stored(), "Abcdefghijklmno");
  open();
  EXPECT_EQ(fieldText(), "Abcdefghijklmno");
  Key(KEY_ESCAPE);
  RegistryMgr("Network", 1).SetString("netName", "../../etc/passwd");
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
  char name[16] = "GOLFER";
  ReadNetName(name, sizeof name);
  EXPECT_STREQ(name, "GOLFER");
  RegistryMgr("Network", 1).SetString("netName", "Longer Than Fifteen Letters");
  ReadNetName(name, sizeof name);
  EXPECT_STREQ(name, "Longer Than Fif");
  os::setsettingspath("");
  std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
}

// The game-mode menu: each mode and length gives its game.
TEST_F(Menus, TheModeMenuMakesTheGameOfTheModeTheHolesAndTheRounds) {
  struct Case {
    int16_t key;     // the mode button
    int option;      // the option button's choice, -1 for none
    uint16_t type, rounds, firstHole, holes;
  } const cases[] = {
      {'s', 0, GAME_TYPE_STROKE, 1, 0, 18},      {'s', 1, GAME_TYPE_STROKE, 1, 9, 9},
      {'s', 2, GAME_TYPE_STROKE, 1, 0, 9},       {'t', 0, GAME_TYPE_TOURNAMENT, 1, 0, 18},
      {'t', 1, GAME_TYPE_TOURNAMENT, 2, 0, 18},  {'t', 2, GAME_TYPE_TOURNAMENT, 4, 0, 18},
      {'k', 1, GAME_TYPE_SKINS, 1, 9, 9},        {'k', 2, GAME_TYPE_SKINS, 1, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.key)) + " option " + std::to_string(c.option));
    OpenModeMenu();
    ASSERT_EQ(gCurrentScreen, gModeMenu);
    ASSERT_TRUE(Key(c.key));
    ToggleButton* option = gModeMenu->optionButtons[c.type];
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->Visible());
    for (int m = 0; m < kModeButtons; ++m) {
      if (m != c.type && gModeMenu->optionButtons[m]) {
        EXPECT_FALSE(gModeMenu->optionButtons[m]->Visible()) << m;
      }
    }
    option->SetCurrent(uint32_t(c.option));
    option->fireCallback(option);
    gModeMenu->Apply(0);
    EXPECT_EQ(gGame->gameType, c.type);
    EXPECT_EQ(gGame->header.rounds, c.rounds);
    EXPECT_EQ(gGame->header.firstHole, c.firstHole);
    EXPECT_EQ(gGame->header.currentHole, c.firstHole);
    EXPECT_EQ(gGame->header.holeCount, c.holes);
  }
  // Opening again shows the game's length: Back 9 is the holes option 1.
  gGame->header.firstHole = 9;
  gGame->header.holeCount = 9;
  OpenModeMenu();
  EXPECT_EQ(gModeMenu->optionButtons[GAME_TYPE_SKINS]->currentChoice, 1u);
  gCurrentScreen->Idle();
  WriteScreen(std::getenv("FM_MODE_MENU_SHOT"));
  // A shoot-out is always three holes from a hole index of 0 to 14.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Key('h'));
    gModeMenu->Apply(0);
    EXPECT_EQ(gGame->gameType, GAME_TYPE_SHOOTOUT);
    EXPECT_EQ(gGame->header.holeCount, 3);
    EXPECT_LE(gGame->header.firstHole, 14);
  }
  // Practice chooses nothing; the network form has no practice and keeps
  // the tournament's rounds; its finishing button stays in the menu.
  OpenModeMenuNet();
  EXPECT_EQ(gModeMenu->modeButtons[GAME_TYPE_PRACTICE], nullptr);
  gMenuRounds = 2;
  ASSERT_TRUE(Key('t'));
  EXPECT_EQ(gMenuRounds, 2);
  Key(KEY_ESCAPE);
  EXPECT_EQ(gCurrentScreen, gModeMenu);
  EXPECT_TRUE(gGame->IsNetworkGame());
  EXPECT_EQ(gGame->header.rounds, 2);
}

// The options menu: every page's buttons against what they set, and the
// preferences file written only by the finishing button.
TEST_F(Menus, TheOptionsMenuSetsThePreferencesAndSavesThemOnlyWhenLeft) {
  SetDefaultPreferences();
  gPrefs.setting = 9;  // out of range, as a file might hold it
  OpenOptionsMenuNet();
  ASSERT_EQ(gCurrentScreen, gOptionsMenu);
  EXPECT_EQ(gPrefs.setting, 2) << "brought inside its range before it is shown";
  const std::string file = tmp.path() + "/" + kPrefsFile;
  EXPECT_FALSE(std::filesystem::exists(file));
  auto step = [](int page, int row, uint32_t to) {
    ToggleButton* b = gOptionsMenu->options[page][row];
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Visible()) << page << " " << row;
    b->SetCurrent(to);
    b->fireCallback(b);
  };
  // Conditions change only their words.
  const PrefsRecord before = gPrefs;
  step(0, 0, 2);
  step(0, 1, 1);
  EXPECT_EQ(std::memcmp(&before, &gPrefs, sizeof gPrefs), 0);
  // Sounds: one bit each.
  ASSERT_TRUE(Key('s'));
  EXPECT_EQ(gOptionsMenu->page, 1);
  EXPECT_FALSE(gOptionsMenu->options[0][0]->Visible());
  const struct {
    int row;
    uint32_t bit;
  } bits[] = {{0, 0x2}, {1, 0x1}, {2, 0x4}};
  for (const auto& b : bits) {
    step(1, b.row, 0);
    EXPECT_EQ(gPrefs.options & b.bit, 0u) << b.row;
    step(1, b.row, 1);
    EXPECT_EQ(gPrefs.options & b.bit, b.bit) << b.row;
  }
  // Display: flyby's bit and the detail byte.
  ASSERT_TRUE(Key('d'));
  step(2, 1, 0);
  EXPECT_EQ(gPrefs.options & 0x10, 0u);
  for (uint32_t d : {0u, 1u, 2u}) {
    step(2, 2, d);
    EXPECT_EQ(gPrefs.setting, d);
  }
  // The game's rules, in stroke play only.
  ASSERT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  ASSERT_TRUE(Key('t'));
  EXPECT_EQ(gOptionsMenu->page, 3);
  step(3, 0, 1);
  EXPECT_EQ(gGame->tapInsAllowed, 1);
  step(3, 1, 0);
  EXPECT_EQ(gGame->mulligansAllowed, 0);
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the menu is left";
  Key(KEY_ESCAPE);
  EXPECT_EQ(gCurrentScreen, gOptionsMenu) << "the network form stays";
  ASSERT_TRUE(std::filesystem::exists(file));
  // After a restart the file gives the same choices.
  const PrefsRecord chosen = gPrefs;
  SetDefaultPreferences();
  LoadPreferences();
  EXPECT_EQ(gPrefs.options, chosen.options);
  EXPECT_EQ(gPrefs.setting, 2);

  // Not stroke play: no SETTINGS page.
  ASSERT_EQ(CreateGame(GAME_TYPE_SKINS), 1);
  OpenOptionsMenuNet();
  gOptionsMenu->ShowPage(3);
  EXPECT_NE(gOptionsMenu->page, 3);
  EXPECT_FALSE(gOptionsMenu->pageButtons[3]->Enabled());
  // The front end's form has three pages.
  OpenOptionsMenu();
  EXPECT_EQ(gOptionsMenu->pageButtons[3], nullptr);
  SetDefaultPreferences();
}

}  // namespace
