// The modem screen: its phone book file "PHONE.LST" (read within its size,
// written whole), the phone book's actions driven by window messages on the
// live display, the Host Modem Game dialog, the number check, a refused dial
// and the number an answering line listens on.
#include "net/modem_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/res/ffn_font.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/generic_control.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/util/offscreen.h"
#include "app/util/registry.h"
#include "front/message_box.h"
#include "course/load/course_list.h"
#include "front/dialog_image_button.h"
#include "front/golfers_testing.h"
#include "front/main_menu.h"
#include "net/comm.h"
#include "net/message_queue.h"
#include "net/modem_startup.h"
#include "net/net_connection.h"
#include "net/net_golfer.h"
#include "net/net_screen_testing.h"
#include "net/tapi_mgr.h"
#include "os/files.h"
#include "os/message.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/window_internal.h"
#include "round/game/game.h"
#include "tests/support/held_to_permissions.h"
#include "tools/mkdata/writers/phone_list.h"

namespace {

using mkdata::PhoneListFacts;
using mkdata::PhoneListRow;

std::vector<PhoneListRow> Rows(int n) {
  std::vector<PhoneListRow> rows;
  for (int i = 0; i < n; ++i) {
    char name[16], number[16];
    std::snprintf(name, sizeof name, "Name %03d", i);
    std::snprintf(number, sizeof number, "555-%04d", i);
    rows.push_back({name, number});
  }
  return rows;
}

std::vector<PhoneListRow> Parsed(const std::vector<uint8_t>& bytes, PhoneListState* state) {
  PhoneEntry entries[kPhoneListMax];
  int32_t count = -1;
  *state = ParsePhoneList(bytes.data(), bytes.size(), entries, &count);
  std::vector<PhoneListRow> rows;
  for (int32_t i = 0; i < count; ++i) rows.push_back({entries[i].name, entries[i].number});
  return rows;
}

PhoneListFacts Book(std::vector<PhoneListRow> rows, uint32_t tag = 0x200) {
  PhoneListFacts f;
  f.tag = tag;
  f.rows = std::move(rows);
  return f;
}

PhoneListFacts Counted(std::vector<PhoneListRow> rows, uint32_t count) {
  PhoneListFacts f = Book(std::move(rows));
  f.count = count;
  return f;
}

bool operator==(const PhoneListRow& a, const PhoneListRow& b) { return a.name == b.name && a.number == b.number; }

TEST(PhoneListFile, ReadsOnlyWhatItsBytesHold) {
  const PhoneListFacts many = Counted(Rows(150), 150);
  const PhoneListFacts shortFile = Counted(Rows(5), 5);
  std::vector<uint8_t> cut = mkdata::phonelistbytes(shortFile);
  cut.resize(8 + 3 * 40 + 25);  // three whole entries and part of a fourth
  PhoneListFacts unterminated = Book({{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789012345678901234567"}});
  unterminated.fill = 'x';
  unterminated.unterminated = true;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    PhoneListState state;
    std::vector<PhoneListRow> rows;
  } cases[] = {
      {"round trip", mkdata::phonelistbytes(Book(Rows(3))), PHONE_LIST_READ, Rows(3)},
      {"an empty book", mkdata::phonelistbytes(Book({})), PHONE_LIST_READ, {}},
      {"count 150 keeps the first 99", mkdata::phonelistbytes(many), PHONE_LIST_READ, Rows(99)},
      {"a count past the bytes keeps the whole entries", cut, PHONE_LIST_READ, Rows(3)},
      {"a header only", {0x00, 0x02, 0, 0, 7, 0, 0, 0}, PHONE_LIST_READ, {}},
      {"a foreign tag", mkdata::phonelistbytes(Book(Rows(2), 0x201)), PHONE_LIST_FOREIGN, {}},
      {"too short for a tag", {0x00, 0x02}, PHONE_LIST_FOREIGN, {}},
      {"texts forced to end in their fields", mkdata::phonelistbytes(unterminated), PHONE_LIST_READ,
       {{"ABCDEFGHIJKLMNOPQ", "012345678901234567890"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhoneListState state;
    const std::vector<PhoneListRow> rows = Parsed(c.bytes, &state);
    EXPECT_EQ(state, c.state);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i] == c.rows[i]) << rows[i].name << " " << rows[i].number;
  }
}

TEST(PhoneListFile, TheGamesBytesAreTheFormatsBytes) {
  // By hand: tag 0x200, two entries, each text zero-filled to its field.
  std::vector<uint8_t> hand = {0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  auto field = [&](const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i) hand.push_back(i < std::strlen(text) ? uint8_t(text[i]) : 0);
  };
  field("Ann", 18);
  field("555 0101", 22);
  field("Bob (work)", 18);
  field("+1 (555) 010-2", 22);
  PhoneEntry entries[2] = {};
  std::snprintf(entries[0].name, sizeof entries[0].name, "Ann");
  std::snprintf(entries[0].number, sizeof entries[0].number, "555 0101");
  std::snprintf(entries[1].name, sizeof entries[1].name, "Bob (work)");
  std::snprintf(entries[1].number, sizeof entries[1].number, "+1 (555) 010-2");
  std::vector<uint8_t> ours;
  FormatPhoneList(entries, 2, &ours);
  EXPECT_EQ(ours, hand);
  EXPECT_EQ(mkdata::phonelistbytes(Book({{"Ann", "555 0101"}, {"Bob (work)", "+1 (555) 010-2"}})), hand);
  // Never more than the 99 a reader takes.
  std::vector<PhoneEntry> lots(120, entries[0]);
  FormatPhoneList(lots.data(), 120, &ours);
  EXPECT_EQ(ours.size(), 8u + 99 * 40);
}

TEST(PhoneListFile, OnlyATelephonesCharactersAreDialled) {
  struct Case {
    const char* number;
    bool ok;
  } cases[] = {
      {"5550100", true},          {"+44 (20) 7946-0018", true}, {"9,,5550100", true},
      {"", false},                {"   ", false},                {"-+,()", false},
      {"../../etc/passwd", false}, {"555/0100", false},          {"555\\0100", false},
      {"5550100; rm", false},     {"555.0100", false},           {"123456789012345678901", true},
      {"1234567890123456789012", false},  // past the 22-byte field
  };
  for (const Case& c : cases) EXPECT_EQ(IsDialableNumber(c.number), c.ok) << '"' << c.number << '"';
  EXPECT_FALSE(IsDialableNumber(nullptr));
}

// The screen on the live display over the data set, with its phone book,
// golfer files and settings in the test's own folder.
class ModemScreenTest : public golferstest::GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    // The tooltips (shown when the pointer rests on a button) load their
    // font afresh: one an earlier test loaded went with its display.
    SetTooltipFont(nullptr);
    os::setsettingspath(tmp.path() + "/settings.reg");
    setenv("FAIRMOOR_EXCHANGE", tmp.path().c_str(), 1);
    SetModemPauseScale(0);
    if (!gCommQueue) gCommQueue = ownQueue_ = new MessageQueue;
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "Ann");
    MakeGolfer("Ann", 1, GOLFER_NET_IDENTITY);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return answer;
    });
  }
  void TearDown() override {
    DeleteScreens();
    if (FfnFont tip = GetTooltipFont()) {
      FreeFfnFont(&tip);
      SetTooltipFont(nullptr);
    }
    StopComm();
    SetCommPhase(COMM_PHASE_IDLE);
    if (gCommQueue) DiscardStartupEntries(gCommQueue);
    if (ownQueue_) {
      delete ownQueue_;
      gCommQueue = ownQueue_ = nullptr;
    }
    SetModemPauseScale(1);
    unsetenv("FAIRMOOR_EXCHANGE");
    os::setsettingspath("");
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "GOLFER");
    GolfersTest::TearDown();
  }
  std::string BookPath() const { return tmp.path() + "/" + kPhoneListFile; }
  void PutBook(const PhoneListFacts& facts) const { ASSERT_TRUE(mkdata::writephonelist(BookPath(), facts)); }
  std::vector<PhoneListRow> BookOnDisc(PhoneListState* state) const {
    std::vector<uint8_t> bytes;
    if (!os::readwholefile(BookPath(), bytes)) {
      *state = PHONE_LIST_MISSING;
      return {};
    }
    return Parsed(bytes, state);
  }
  static std::vector<std::string> ListNames() {
    std::vector<std::string> v;
    for (ScrollListItem* i = gPhoneList ? gPhoneList->head : nullptr; i; i = i->next) v.push_back(i->text);
    return v;
  }
  static std::string Selected() { return gPhoneList && gPhoneList->selected ? gPhoneList->selected->text : ""; }
  // The screen as the Net Connection screen opens it. Its boxes then go to
  // the capture: without a game they are the system's (as in the Net
  // Connection tests), which a test answers.
  ModemScreen* Open(bool keepGame = false) {
    OpenModemScreen();
    EXPECT_NE(gModemScreen, nullptr);
    EXPECT_EQ(gCurrentScreen, gModemScreen);
    if (!keepGame) {
      delete gGame;
      gGame = nullptr;
    }
    return gModemScreen;
  }

  // Input as the window procedure hands it on, then the screen's idle
  // ticks until the deferred click of the control has run.
  void Turn() {
    os::Msg m;
    // The line's events come to its own window on this thread, as the
    // program's loop dispatches them.
    while (gCurrentScreen && os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
      if (m.window != gMainWindow) os::dispatchmessage(&m);
      else if (m.message == WM_DEFERRED_CLICK) DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
      else Route(*gCurrentScreen, m);
    }
    if (gCurrentScreen) gCurrentScreen->Idle();
  }
  bool TurnUntil(const std::function<bool()>& condition, int seconds = 10) {
    return nettest::TurnUntil(condition, seconds, [this] { Turn(); });
  }
  static void PostChar(int16_t c) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(uint16_t(c)), 0); }
  // Typed into the field: a click puts it in entry, then its characters.
  void Type(PhoneEditField* field, const std::string& text) {
    ASSERT_NE(field, nullptr);
    PhoneEditField* other = field == gPhoneNameField ? gPhoneNumberField : gPhoneNameField;
    if (other) other->SetHighlight(0);
    field->SetHighlight(1);
    gModemScreen->SetFocus(field);
    // Emptied first, as a person would with Backspace.
    for (size_t i = std::strlen(field->buffer); i > 0; --i) PostChar(KEY_BACKSPACE);
    for (char c : text) PostChar(int16_t(uint8_t(c)));
    Turn();
    EXPECT_STREQ(field->buffer, text.c_str());
  }
  // A click on a control (the pointer over it, pressed and let go) and
  // the action it posts, once its click sound is over.
  void Click(Control* c) {
    ASSERT_TRUE(nettest::ClickMiddle(c));
    ASSERT_TRUE(TurnUntil([&] {
      os::Msg m;
      if (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
        DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
        return true;
      }
      return false;
    })) << "the click's action ran";
  }
  Control* AddButton() const { return ButtonAt(450, 178); }
  Control* RemoveButton() const { return ButtonAt(450, 259); }
  static Control* ButtonAt(int32_t x, int32_t y) {
    if (!gModemScreen) return nullptr;
    struct Find {
      int32_t x, y;
      Control* found;
    } find{x, y, nullptr};
    gModemScreen->ForEachControlArg(
        [](Control* c, intptr_t arg) {
          auto* f = reinterpret_cast<Find*>(arg);
          if (auto* b = dynamic_cast<ImageButton*>(c))
            if (b->normalImage && b->normalImage->x == f->x && b->normalImage->y == f->y) f->found = b;
        },
        reinterpret_cast<intptr_t>(&find));
    return find.found;
  }

  int32_t answer = 1;
  MessageQueue* ownQueue_ = nullptr;
};

TEST_F(ModemScreenTest, OpensOverTheBookWithItsControlsAndTheOneModemStored) {
  PutBook(Book({{"Alice", "555 0101"}, {"Carl", "555-0103"}}));
  ModemScreen* s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(boxes.empty());
  uint32_t device = 7;
  EXPECT_TRUE(RegistryMgr(kModemSubkey, 1).QueryDword(kLineDeviceValue, &device));
  EXPECT_EQ(device, 0u) << "the only modem becomes the choice";
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alice", "Carl"}));
  EXPECT_EQ(Selected(), "Alice");
  EXPECT_STREQ(gPhoneNameField->buffer, "Alice");
  EXPECT_STREQ(gPhoneNumberField->buffer, "555 0101");
  EXPECT_EQ(gPhoneNameField->entryMode, 1) << "the name field takes the first keys";
  EXPECT_EQ(gPhoneNumberField->entryMode, 0);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_MODEM_CALLER);
  EXPECT_EQ(gModemConnectionActive.load(), 0);
  // The controls stand where the screen puts them.
  ASSERT_NE(gModemHostButton, nullptr);
  ASSERT_NE(gModemDialButton, nullptr);
  ASSERT_NE(gModemCancelButton, nullptr);
  EXPECT_EQ(gModemHostButton->normalImage->x, 580);
  EXPECT_EQ(gModemDialButton->normalImage->y, 261);
  EXPECT_NE(AddButton(), nullptr);
  EXPECT_NE(RemoveButton(), nullptr);
  EXPECT_NEAR(gPhoneList->rect.left, 120, 8);
  EXPECT_EQ(gPhoneNameField->rect.left, 220);
  EXPECT_EQ(gPhoneNumberField->rect.top, 450);
  // The status line says it waits, once the screen has idled.
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  // A click on a row shows it in the fields.
  ScrollListItem::Select(gPhoneList->FindByRow(1));
  OnPhoneListSelect();
  EXPECT_STREQ(gPhoneNameField->buffer, "Carl");
  EXPECT_STREQ(gPhoneNumberField->buffer, "555-0103");
  // Enter in one field moves to the other.
  PostChar(KEY_ENTER);
  Turn();
  EXPECT_EQ(gPhoneNumberField->entryMode, 1);
  EXPECT_EQ(gPhoneNameField->entryMode, 0);
}

// A click on the other field moves the typing there: the fields are not lit
// by the pointer's hover, so the press itself puts its field in entry. Each
// case is the field clicked after typing into the other, and whether an
// idle pass saw the pointer there before the press.
TEST_F(ModemScreenTest, AClickOnAFieldTakesTheTypingThere) {
  ModemScreen* s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  const struct {
    const char* name;
    bool toNumber;
    bool jumped;
  } cases[] = {
      {"the number, the pointer seen there first", true, false},
      {"the number, the press with its move", true, true},
      {"the name, the press with its move", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneEditField* typed = c.toNumber ? gPhoneNameField : gPhoneNumberField;
    PhoneEditField* clicked = c.toNumber ? gPhoneNumberField : gPhoneNameField;
    Type(typed, "12");
    Type(clicked, "");
    Type(typed, "34");
    const int32_t x = (clicked->rect.left + clicked->rect.right) / 2;
    const int32_t y = (clicked->rect.top + clicked->rect.bottom) / 2;
    os::notepointer(x, y);
    if (!c.jumped) s->Idle();
    s->MouseDown(x, y, MOUSE_PRESS);
    s->MouseUp(x, y, 0);
    Turn();
    for (char ch : std::string("56")) PostChar(int16_t(uint8_t(ch)));
    Turn();
    EXPECT_STREQ(clicked->buffer, "56") << "the keys go to the clicked field";
    EXPECT_STREQ(typed->buffer, "34");
    EXPECT_EQ(clicked->entryMode, 1);
    EXPECT_EQ(typed->entryMode, 0);
  }
}

// Tab goes from the name to the number as in any form, and the typing goes
// with it; from the number it goes on to Add, and a key typed then still
// lands in the number, with Add gone dark again, so that only the control
// that takes the keys shows lit.
TEST_F(ModemScreenTest, TabTakesTheTypingFromTheNameToTheNumberAndOn) {
  ModemScreen* s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  Type(gPhoneNameField, "Ann");
  PostChar(KEY_TAB);
  for (char ch : std::string("5551")) PostChar(int16_t(uint8_t(ch)));
  Turn();
  EXPECT_STREQ(gPhoneNameField->buffer, "Ann") << "the name keeps what was typed before Tab";
  EXPECT_STREQ(gPhoneNumberField->buffer, "5551") << "the keys after Tab go to the number";
  EXPECT_EQ(gPhoneNumberField->entryMode, 1);
  EXPECT_EQ(gPhoneNameField->entryMode, 0);
  EXPECT_EQ(s->focus, gPhoneNumberField);

  PostChar(KEY_TAB);
  Turn();
  Control* add = AddButton();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(s->focus, add) << "the next stop after the number is Add";
  EXPECT_TRUE(add->Highlighted());
  PostChar('2');
  Turn();
  EXPECT_STREQ(gPhoneNumberField->buffer, "55512");
  EXPECT_FALSE(add->Highlighted()) << "Add shows lit no longer once the number takes a key";
  EXPECT_EQ(s->focus, gPhoneNumberField);
}

// A book written elsewhere may hold a name or number longer, or wider, than
// anything typed into the fields: shown there, it is cut to what the field
// holds, so that neither text nor caret runs past the field onto the screen,
// and the book itself keeps the entry whole.
TEST_F(ModemScreenTest, AnEntryLongerThanItsFieldIsShownCutToTheField) {
  const std::string wide(17, 'W');
  const std::string digits = "123456789012345678901";
  const std::string thin = "i i i i i i i i i";  // 17 narrow characters
  PutBook(Book({{wide, digits}, {thin, "5"}}));
  Open();
  ASSERT_EQ(ListNames(), (std::vector<std::string>{wide, thin}));
  auto fits = [](PhoneEditField* f, uint32_t most) {
    SetFfnFont(f->font, &gOffscreens[gDrawnOffscreen], 0, 0xFFFF, 0, 0, 0);
    const int32_t width = GetTextWidth(f->buffer, 255);
    EXPECT_LE(std::strlen(f->buffer), most) << f->buffer;
    EXPECT_LT(width, f->fieldWidth) << f->buffer;
    EXPECT_LT(f->caretX, f->x + f->fieldWidth) << "the caret stays in the field";
    EXPECT_GT(std::strlen(f->buffer), 0u);
  };
  for (int row : {0, 1}) {
    ScrollListItem::Select(gPhoneList->FindByRow(row));
    OnPhoneListSelect();
    fits(gPhoneNameField, kPhoneNameChars);
    fits(gPhoneNumberField, kPhoneNumberChars);
  }
  EXPECT_EQ(std::string(gPhoneNameField->buffer), thin.substr(0, kPhoneNameChars));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{wide, thin})) << "the list keeps the whole names";
  DeleteScreens();
  PhoneListState state;
  const std::vector<PhoneListRow> disc = BookOnDisc(&state);
  ASSERT_EQ(disc.size(), 2u);
  EXPECT_EQ(disc[0].name, wide);
  EXPECT_EQ(disc[0].number, digits);
}

TEST_F(ModemScreenTest, APracticeGameBecomesAnEighteenHoleStrokeGame) {
  ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
  Open(true);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  EXPECT_EQ(gGame->header.rounds, 1);
  EXPECT_EQ(gGame->header.holeCount, 18);
  EXPECT_EQ(gGame->header.firstHole, 0);
  EXPECT_TRUE(gGame->IsNetworkGame());
  EXPECT_EQ(gModemScreen->mode, 3) << "Stroke all 18";
}

TEST_F(ModemScreenTest, AddingKeepsTheBookInOrderAsksBeforeATwinAndStopsAt99) {
  PutBook(Book({{"alice", "555 0101"}, {"Carl", "555-0103"}}));
  Open();
  // B goes between a and C whatever the letter case; spaces round the name
  // and before the number go.
  Type(gPhoneNameField, "  bob  ");
  Type(gPhoneNumberField, " 555 0102 ");
  Click(AddButton());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"alice", "bob", "Carl"}));
  EXPECT_EQ(Selected(), "bob");
  EXPECT_STREQ(gPhoneNumberField->buffer, "555 0102 ") << "the number keeps its trailing spaces";
  EXPECT_EQ(gPhoneNameField->entryMode, 1) << "the name field is next";
  // Z goes last and is selected.
  Type(gPhoneNameField, "Zed");
  Type(gPhoneNumberField, "555 0126");
  Click(AddButton());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"alice", "bob", "Carl", "Zed"}));
  EXPECT_EQ(Selected(), "Zed");
  // A twin is asked about; No changes nothing, Yes adds it.
  Type(gPhoneNameField, "CARL");
  Type(gPhoneNumberField, "555 9999");
  boxes.clear();
  answer = 2;
  Click(AddButton());
  EXPECT_EQ(boxes, std::vector<std::string>{"\"CARL\" is already in the phone list.  Add it again?"});
  EXPECT_EQ(ListNames().size(), 4u);
  answer = 1;
  Click(AddButton());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"alice", "bob", "CARL", "Carl", "Zed"}));
  // Empty after the spaces: nothing.
  Type(gPhoneNameField, "   ");
  Type(gPhoneNumberField, "555");
  Click(AddButton());
  EXPECT_EQ(ListNames().size(), 5u);

  // Closing the screen writes the book as the list holds it.
  DeleteScreens();
  PhoneListState state;
  const std::vector<PhoneListRow> disc = BookOnDisc(&state);
  EXPECT_EQ(state, PHONE_LIST_READ);
  ASSERT_EQ(disc.size(), 5u);
  EXPECT_EQ(disc[1].name, "bob");
  EXPECT_EQ(disc[1].number, "555 0102 ");
  EXPECT_EQ(disc[4].name, "Zed");
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file is left";

  // A full book refuses the hundredth with the box.
  PutBook(Book(Rows(99)));
  Open();
  Type(gPhoneNameField, "One more");
  Type(gPhoneNumberField, "555 0199");
  boxes.clear();
  Click(AddButton());
  EXPECT_EQ(boxes, std::vector<std::string>{"To many phone numbers."});
  EXPECT_EQ(gPhoneList->itemCount, 99);
}

TEST_F(ModemScreenTest, RemovingAsksAndShowsTheNextEntry) {
  PutBook(Book({{"Alice", "1"}, {"Bob", "2"}, {"Carl", "3"}}));
  Open();
  ScrollListItem::Select(gPhoneList->FindByRow(1));
  OnPhoneListSelect();
  answer = 2;
  boxes.clear();
  Click(RemoveButton());
  EXPECT_EQ(boxes, std::vector<std::string>{"Remove \"Bob\" from the phone list.  Are you sure?"});
  EXPECT_EQ(ListNames().size(), 3u);
  answer = 1;
  Click(RemoveButton());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alice", "Carl"}));
  EXPECT_EQ(Selected(), "Carl");
  EXPECT_STREQ(gPhoneNameField->buffer, "Carl");
  EXPECT_STREQ(gPhoneNumberField->buffer, "3");
  Click(RemoveButton());
  Click(RemoveButton());
  EXPECT_TRUE(ListNames().empty());
  EXPECT_STREQ(gPhoneNameField->buffer, "") << "the last one gone: the fields empty";
  EXPECT_STREQ(gPhoneNumberField->buffer, "");
  boxes.clear();
  Click(RemoveButton());
  EXPECT_TRUE(boxes.empty()) << "an empty book asks nothing";
  DeleteScreens();
  PhoneListState state;
  EXPECT_TRUE(BookOnDisc(&state).empty());
  EXPECT_EQ(state, PHONE_LIST_READ);
}

TEST_F(ModemScreenTest, TheRemoveQuestionNamesTheEntryThatGoes) {
  // The name field need not show the selected entry: the keys move the
  // selection without filling the fields, and a name may have been typed.
  struct Case {
    const char* what;
    bool byKeys;
    const char* typed;  // into the name field after the selection, or null
  };
  const Case cases[] = {
      {"the selection moved down by a key", true, nullptr},
      {"a new name typed over the shown one", false, "Zed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBook(Book({{"Alice", "1"}, {"Bob", "2"}, {"Carl", "3"}}));
    Open();
    ScrollListItem::Select(gPhoneList->FindByRow(1));
    OnPhoneListSelect();
    if (c.byKeys) {
      gPhoneList->SetHighlight(1);
      ASSERT_TRUE(gPhoneList->KeyDown(KEY_DOWN));
      ASSERT_EQ(Selected(), "Carl");
      ASSERT_STREQ(gPhoneNameField->buffer, "Bob");
    }
    if (c.typed) Type(gPhoneNameField, c.typed);
    const std::string goes = Selected();
    answer = 1;
    boxes.clear();
    Click(RemoveButton());
    EXPECT_EQ(boxes, std::vector<std::string>{"Remove \"" + goes + "\" from the phone list.  Are you sure?"});
    const std::vector<std::string> left = ListNames();
    EXPECT_EQ(std::count(left.begin(), left.end(), goes), 0) << "the entry named is the one removed";
    EXPECT_EQ(left.size(), 2u);
    DeleteScreens();
  }
}

TEST_F(ModemScreenTest, AForeignBookIsEmptyHereAndStaysUntilTheBookChanges) {
  const PhoneListFacts foreign = Book(Rows(2), 0x1234);
  PutBook(foreign);
  std::vector<uint8_t> before;
  ASSERT_TRUE(os::readwholefile(BookPath(), before));
  Open();
  EXPECT_TRUE(ListNames().empty());
  DeleteScreens();
  std::vector<uint8_t> after;
  ASSERT_TRUE(os::readwholefile(BookPath(), after));
  EXPECT_EQ(after, before) << "not overwritten without a change";
  // A change here is saved over it.
  Open();
  Type(gPhoneNameField, "Dora");
  Type(gPhoneNumberField, "555 0104");
  Click(AddButton());
  DeleteScreens();
  PhoneListState state;
  const std::vector<PhoneListRow> disc = BookOnDisc(&state);
  EXPECT_EQ(state, PHONE_LIST_READ);
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_EQ(disc[0].name, "Dora");
}

// The screen keeps 99 entries of a book that holds more: looking at it
// (and dialling from it) leaves the file as it was; a change made here is
// saved as the screen's 99.
TEST_F(ModemScreenTest, ABookOfMoreThan99IsNotCutByOpeningIt) {
  PutBook(Book(Rows(300)));
  std::vector<uint8_t> before;
  ASSERT_TRUE(os::readwholefile(BookPath(), before));
  Open();
  EXPECT_EQ(ListNames().size(), 99u);
  DeleteScreens();
  std::vector<uint8_t> after;
  ASSERT_TRUE(os::readwholefile(BookPath(), after));
  EXPECT_EQ(after, before) << "all 300 entries stay on disc";
  Open();
  answer = 1;
  Click(RemoveButton());
  DeleteScreens();
  PhoneListState state;
  const std::vector<PhoneListRow> disc = BookOnDisc(&state);
  ASSERT_EQ(disc.size(), 98u);
  EXPECT_EQ(disc[0].name, "Name 001");
}

TEST_F(ModemScreenTest, AFailedSaveKeepsTheOldBook) {
  PutBook(Book({{"Alice", "1"}}));
  std::vector<uint8_t> before;
  ASSERT_TRUE(os::readwholefile(BookPath(), before));
  Open();
  Type(gPhoneNameField, "Bob");
  Type(gPhoneNumberField, "2");
  Click(AddButton());
  os::setrenamefault(true);
  DeleteScreens();
  os::setrenamefault(false);
  std::vector<uint8_t> after;
  ASSERT_TRUE(os::readwholefile(BookPath(), after));
  EXPECT_EQ(after, before);
}

// A book that is there but cannot be read (here: no read permission, root's
// right to read anything given up) shows empty and is never written over,
// changed or not.
TEST_F(ModemScreenTest, ABookThatCannotBeReadIsNeverWrittenOver) {
  PutBook(Book({{"Alice", "555 0101"}, {"Carl", "555-0103"}}));
  std::vector<uint8_t> before;
  ASSERT_TRUE(os::readwholefile(BookPath(), before));
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "a number added" : "looked at only");
    ASSERT_EQ(::chmod(BookPath().c_str(), 0), 0);
    {
      const fmtest::HeldToPermissions held;
      PhoneEntry entries[kPhoneListMax];
      int32_t count = 7;
      EXPECT_EQ(ReadPhoneList(entries, &count), PHONE_LIST_UNREADABLE);
      EXPECT_EQ(count, 0);
      Open();
      EXPECT_TRUE(ListNames().empty());
      if (change) {
        Type(gPhoneNameField, "Dora");
        Type(gPhoneNumberField, "555 0104");
        Click(AddButton());
      }
      DeleteScreens();
    }
    ASSERT_EQ(::chmod(BookPath().c_str(), 0644), 0);
    std::vector<uint8_t> after;
    ASSERT_TRUE(os::readwholefile(BookPath(), after));
    EXPECT_EQ(after, before) << "the book on disc was written over";
  }
}

TEST_F(ModemScreenTest, TheHostDialogStartsFromTheScreensChoicesAndMapsCoursesByPlace) {
  Open();
  ModemScreen* s = gModemScreen;
  s->mode = 5;
  s->level = 2;
  const int32_t courses = GetCourseCount();
  ASSERT_GT(courses, 0);
  s->course = courses - 1;
  {
    HostModemGameDialog d;
    ASSERT_NE(d.modeChoice, nullptr);
    ASSERT_NE(d.levelChoice, nullptr);
    ASSERT_NE(d.courseChoice, nullptr);
    EXPECT_EQ(d.modeChoice->GetChoice(), 5u);
    EXPECT_EQ(d.levelChoice->GetChoice(), 2u);
    EXPECT_EQ(d.GetSelectedCourse(), courses - 1);
    EXPECT_STREQ(d.courseNames.front(), "Course:");
    EXPECT_EQ(d.courseNames.back(), nullptr);
    EXPECT_EQ(int32_t(d.courseNames.size()), courses + 2);
    EXPECT_EQ(d.frame.right - d.frame.left >= 320, true);
    // The mode wraps past "Shoot-out" to "Tournament".
    d.modeChoice->SetChoice(7);
    d.modeChoice->Fire();
    EXPECT_EQ(d.modeChoice->GetChoice(), 0u);
  }
  // Escape: 0, nothing changed.
  PostChar(KEY_ESCAPE);
  EXPECT_EQ(RunHostModemGameDialog(), 0);
  EXPECT_EQ(s->mode, 5);
  EXPECT_EQ(s->level, 2);
  EXPECT_EQ(s->course, courses - 1);
  EXPECT_EQ(gCurrentScreen, s) << "the screen is back on top";
  // Enter presses OK, which has the focus and its light from the start.
  {
    HostModemGameDialog d;
    ASSERT_NE(d.okButton, nullptr);
    EXPECT_EQ(d.focus, d.okButton);
    EXPECT_TRUE(d.okButton->Highlighted());
    EXPECT_TRUE(d.KeyDown(KEY_ENTER));
    EXPECT_NE(d.okButton->style & STYLE_PENDING, 0u) << "OK pressed";
    EXPECT_EQ(d.cancelButton->style & STYLE_PENDING, 0u);
  }
}

TEST_F(ModemScreenTest, CourseNamesAreCutAtTheCaretAndChosenByTheirPlace) {
  Open();
  // Two courses of one shown name, one with '^' in it: each choice gives
  // its own course.
  HostModemGameDialog d;
  d.courseTexts = {"Marven Bay", "Marven Bay"};
  d.courseIndexes = {4, 9};
  d.courseNames = {"Course:", d.courseTexts[0].c_str(), d.courseTexts[1].c_str(), nullptr};
  d.courseChoice->choiceNames = d.courseNames.data();
  d.courseChoice->choiceCount = 2;
  d.courseChoice->SetChoice(1);
  EXPECT_EQ(d.GetSelectedCourse(), 9) << "the second of two equal names";
  d.courseChoice->SetChoice(0);
  EXPECT_EQ(d.GetSelectedCourse(), 4);
  // The data set's own names never carry the '^' and what follows it.
  HostModemGameDialog fresh;
  for (const std::string& t : fresh.courseTexts) EXPECT_EQ(t.find('^'), std::string::npos) << t;
  for (int32_t i = 0; i < GetCourseCount(); ++i) {
    CourseListEntry e{};
    ASSERT_EQ(GetCourseEntry(i, &e), ERR_NONE);
    std::string full(e.name);
    EXPECT_EQ(fresh.courseTexts[size_t(i)], full.substr(0, full.find('^')));
  }
}

TEST_F(ModemScreenTest, ABadNumberIsNeverDialledAndARefusedDialGivesTheButtonsBack) {
  Open();
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  // A number nobody holds (a typing slip, a host not yet up): the call is
  // told as one that did not connect, and the person stays on the screen
  // to dial again; the modem itself is fine.
  Type(gPhoneNumberField, "555 0177");
  boxes.clear();
  Click(gModemDialButton);
  ASSERT_TRUE(TurnUntil([&] { return !boxes.empty(); }, 30)) << "the failed call is reported";
  ASSERT_EQ(boxes, std::vector<std::string>{"We are unable to connect with the other computer."});
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  EXPECT_EQ(gModemButtonsUsable.load(), 1);
  EXPECT_TRUE(gModemDialButton->Enabled()) << "Dial can be pressed again";
  EXPECT_EQ(gCurrentScreen, gModemScreen);
  // Nothing typed.
  Type(gPhoneNumberField, "");
  boxes.clear();
  Click(gModemDialButton);
  EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a phone number."});
  EXPECT_EQ(gComm, nullptr);
  EXPECT_EQ(gModemButtonsUsable.load(), 1);
  EXPECT_EQ(gModemConnectionActive.load(), 0);
  // A path for a number.
  Type(gPhoneNumberField, "call 555 now");
  boxes.clear();
  Click(gModemDialButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("digits"), std::string::npos) << boxes[0];
  EXPECT_EQ(gComm, nullptr) << "the line is not even opened";
  EXPECT_EQ(gModemButtonsUsable.load(), 1);

  // An exchange whose socket path cannot be made refuses every dial at once.
  const std::string deep = tmp.path() + "/" + std::string(120, 'x');
  std::filesystem::create_directories(deep);
  setenv("FAIRMOOR_EXCHANGE", deep.c_str(), 1);
  Type(gPhoneNumberField, "555 0199");
  boxes.clear();
  Click(gModemDialButton);
  ASSERT_NE(gComm, nullptr) << "the caller's line opened";
  ASSERT_TRUE(TurnUntil([&] { return !boxes.empty(); }, 30)) << "the refusal is reported";
  EXPECT_EQ(boxes, std::vector<std::string>{kModemDialRefusedText});
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  EXPECT_EQ(gModemDialInProgress.load(), 0);
  EXPECT_EQ(gModemButtonsUsable.load(), 1);
  EXPECT_EQ(gModemConnectionActive.load(), 0);
  EXPECT_TRUE(gModemDialButton->Enabled()) << "Dial can be pressed again";
  EXPECT_TRUE(gModemHostButton->Enabled());
  EXPECT_FALSE(gModemCancelButton->Enabled());
  EXPECT_EQ(gCurrentScreen, gModemScreen);
}

// Cancel pressed the moment Dial has started its thread, before the
// thread has dialled or even run: the stop waits for the thread's last use
// of the line, so the dial's one line result is queued by the time Cancel
// returns and nothing of that dial comes after (the line and its manager
// are gone by then).
TEST_F(ModemScreenTest, ACancelRightAfterDialWaitsForTheDialThread) {
  Open();
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  Type(gPhoneNumberField, "555 0199");
  const auto lineResults = [] {
    int n = 0;
    os::Msg m;
    while (gCommQueue->Pop(&m)) {
      if (StartupEntryCode(m) == STARTUP_LINE_RESULT) ++n;
      FreeStartupEntry(m);
    }
    return n;
  };
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    boxes.clear();
    lineResults();
    OnDialModemGame();
    ASSERT_NE(gComm, nullptr) << "the caller's line opened";
    OnModemCancel();
    EXPECT_EQ(gComm, nullptr);
    EXPECT_EQ(lineResults(), 1) << "the dial's result came before the stop ended";
    os::sleepms(30);
    EXPECT_EQ(lineResults(), 0) << "and nothing of it after";
    // The screen as before: Dial can be pressed again.
    EXPECT_EQ(gModemButtonsUsable.load(), 1);
    EXPECT_EQ(gModemConnectionActive.load(), 0);
    EXPECT_TRUE(gModemDialButton->Enabled());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
}

// What the host sent or the line told of while the caller pressed Cancel,
// still queued when the cancel has stopped the call, is not acted on: the
// screen stays as the cancel left it, "Waiting..." with Dial usable, taking
// input, without a box.
TEST_F(ModemScreenTest, WhatACancelledCallLeftQueuedIsNotActedOn) {
  struct Case {
    const char* what;
    uint32_t code;
    os::lparam param;
  };
  const Case cases[] = {
      {"the host's hello", STARTUP_HOST_HELLO, 2},         {"the host's golfer request", PLAYER_INFO_REQUEST, 1},
      {"the host's cancel", STARTUP_CANCEL, 0},            {"the host leaving", GM_PLAYER_LEFT, 1},
      {"the line lost", GM_CONNECTION_LOST, 0},
  };
  Open();
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex.load() == MODEM_STATUS_WAITING; }));
  Type(gPhoneNumberField, "555 0199");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    OnDialModemGame();
    ASSERT_NE(gComm, nullptr) << "the caller's line opened";
    OnModemCancel();
    // The queue as the cancel left it, less the dial's own result (nobody
    // holds the number, which may have been told before the cancel), and
    // the case's entry among it.
    std::vector<os::Msg> left;
    for (os::Msg m; gCommQueue->Pop(&m);)
      if (StartupEntryCode(m) != STARTUP_LINE_RESULT) left.push_back(m);
    gCommQueue->Push(c.code, c.param, 0);
    for (const os::Msg& m : left) gCommQueue->Push(m.wp, m.lp, m.message);
    ASSERT_TRUE(TurnUntil([] { return gCommQueue->Count() == 0; }));
    Turn();
    // Each case from the screen as the cancel should leave it.
    ASSERT_EQ(gCurrentScreen, gModemScreen);
    ASSERT_EQ(gModemStatusIndex.load(), MODEM_STATUS_WAITING);
    ASSERT_EQ(gInputBlocked, 0);
    ASSERT_EQ(gModemWatchdogArmed.load(), 0);
    ASSERT_EQ(gModemCancelLock.load(), 0);
    ASSERT_TRUE(gModemDialButton->Enabled());
    ASSERT_TRUE(boxes.empty()) << boxes.front();
  }
}

TEST_F(ModemScreenTest, TheAnsweringLineListensOnThisInstallationsOwnNumber) {
  struct Case {
    const char* stored;  // null: nothing in the settings
    const char* env;     // null: no $FAIRMOOR_PHONE
    const char* socket;
  } cases[] = {
      {"555-0177", "5550102", "5550177"},
      {nullptr, "555 0102", "5550102"},
      {nullptr, nullptr, "5550100"},
      {"", "5550103", "5550103"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.stored ? c.stored : "(none)") << " / " << (c.env ? c.env : "(none)"));
    os::setsettingspath(tmp.path() + "/own-" + std::to_string(&c - cases) + ".reg");
    if (c.stored) {
      ASSERT_TRUE(RegistryMgr(kModemSubkey, 1).SetString(kPhoneNumberValue, c.stored));
    }
    if (c.env) setenv("FAIRMOOR_PHONE", c.env, 1);
    else unsetenv("FAIRMOOR_PHONE");
    {
      TapiMgr tapi;
      tapi.Init(1);
      tapi.device = os::kVirtualLineDevice;
      ASSERT_EQ(tapi.OpenLine(), 1);
      EXPECT_TRUE(std::filesystem::exists(tmp.path() + "/" + c.socket));
    }
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/" + c.socket)) << "closed with the line";
  }
  unsetenv("FAIRMOOR_PHONE");
}

}  // namespace
