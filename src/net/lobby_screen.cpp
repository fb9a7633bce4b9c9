/*
 * Builds the lobby screen, turns queued network events into changes of its lists, and sends the
 * player's status and chat through gLobbyLink. EnterLobby makes a playable course current, then
 * OpenLobbyScreen replaces the current screen and publishes the status, which empties the lists
 * for the answers to fill. Idle then takes at most one event per tick and passes it to
 * HandleEvent. The controls are shared through globals that the constructor sets and the
 * destructor clears, so the free functions test them for null. Opening the course pop-up pauses
 * the events; closing it or choosing a course resumes them.
 */
#include "net/lobby_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/audio/ambience.h"
#include "round/game/course_folders.h"
#include "app/res/ffn_font.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/registry.h"
#include "course/load/course_list.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/connecting_box.h"
#include "net/inet_records.h"
#include "net/net_connection.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/golfer.h"
#include "roundui/screen_root.h"

NetLobbyScreen* gLobbyScreen = nullptr;
CoursePopupList* gLobbyCourseList = nullptr;
CourseButton* gLobbyCourseButton = nullptr;
TextControl* gLobbyActionButton = nullptr;
ScrollList* gLobbyPlayerList = nullptr;
ScrollList* gLobbyGamesTree = nullptr;
ChatEntryField* gLobbyChatEntry = nullptr;
// Index of the course the lobby is on. Pop-up rows carry the course index as their data, so the
// two compare directly. It changes only after the new course's data was found, which makes it the
// row to go back to when a choice fails.
int32_t gLobbyCourseRow = 0;
int gLobbyEventsPaused = 0;
int gShowLobbyHelp = 0;
const char* gNewSessionLabel = "New Game...";

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr const char* kCoursePrefix = "Course: ";
// The most players a players record can hold: the link hands on only
// records whose count fits their length, within the largest record it
// takes. The block's length does not travel with the event, so a count
// past this is cut.
constexpr uint32_t kMostServerPlayers =
    uint32_t((kInetMaxServerRecord - kInetLobbyPlayersEntries) / kInetPlayerEntryBytes);

void Box(const char* text, const char* title = nullptr) { ShowMessageBox(text, 1, kBoxOk, title); }

// For event blocks allocated as byte arrays. A null param is harmless, since delete[] ignores it,
// so handlers may call this without a test.
void FreeBlock(intptr_t block) { delete[] reinterpret_cast<uint8_t*>(block); }

bool AddTo(Screen* s, Control* c) { return AddScreenControl(s, c); }

// Returns null when the allocation or the adding to the screen fails. The callers store the result
// as it is, and the code that uses the list has to allow for null.
ScrollList* MakeList(Screen* s, int32_t x, int32_t y, int32_t rows, int32_t width, FfnFont font, uint32_t options) {
  auto* l = new (std::nothrow)
      LobbyList(x, y, rows, font, s, options | LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (!l) return nullptr;
  l->SetWidth(width);
  return AddTo(s, l) ? l : nullptr;
}

// All buttons share the baseline y of 565 and differ in x, text and action. The Button parameter
// lets the course button, a subclass with its own drawing, be set up the same way.
template <class Button = TextControl>
Button* MakeButton(Screen* s, int32_t x, const char* text, FfnFont font, uint8_t align, const char* tip,
                   FireCallback fire, int16_t k1, int16_t k2, int16_t k3) {
  auto* t = new (std::nothrow) Button(x, 565, text, font, s, 0, align, 0, CONTROL_KIND_BUTTON, kShown, 0, "click1");
  if (!t) return nullptr;
  t->SetColors(0xFFFF, 0, 0, 0);
  t->hotKeys[0] = k1;
  t->hotKeys[1] = k2;
  t->hotKeys[2] = k3;
  t->hotKeys[3] = 0;
  t->tooltipText = tip;
  t->fireCallback = fire;
  return AddTo(s, t) ? t : nullptr;
}

void ResetPlayers() { EmptyLobbyList(gLobbyPlayerList); }

// The id is the row's data, so a player already listed is not added twice when records overlap.
void AddPlayerRow(const char* name, uint32_t id) {
  if (!gLobbyPlayerList || gLobbyPlayerList->FindByData(int32_t(id))) return;
  // Selecting the row brings it into view; clearing the selection right after leaves no player
  // chosen.
  ScrollListItem::Select(gLobbyPlayerList->AddItem(name, int32_t(id), nullptr));
  gLobbyPlayerList->selected = nullptr;
}

void MarkAllDirty() {
  const Rect all{0, 0, 800, 600};
  InvalidateScreenRect(&all);
}

bool CourseListOpen() { return gLobbyCourseList && gLobbyCourseList->Visible(); }

// The pop-up's row of that course selected (and scrolled into view).
void SelectCourseRow(int32_t row) {
  if (!gLobbyCourseList) return;
  if (ScrollListItem* item = gLobbyCourseList->FindByData(row)) ScrollListItem::Select(item);
}

// Takes the name from the pop-up's selected row, so the selection must be settled before the call.
// Without one the text becomes empty. The old text is erased before SetText replaces it, while the
// control still has its old text.
void SetCourseButtonText() {
  if (!gLobbyCourseButton || !gLobbyScreen) return;
  char* name = gLobbyScreen->courseName;
  name[0] = 0;
  if (const CourseListEntry* e = GetSelectedCourseEntry()) CourseDisplayName(*e, name, sizeof gLobbyScreen->courseName);
  gLobbyCourseButton->Erase(0);
  gLobbyCourseButton->SetText(name);
  gLobbyCourseButton->Draw(0);
}

}  // namespace

// The copy comes first, so the entry stays unchanged and the cut works on a terminated text:
// "Pines^North" becomes "Pines".
void CourseDisplayName(const CourseListEntry& e, char* out, size_t size) {
  CopyField(out, size, e.name);
  if (char* caret = std::strchr(out, '^')) *caret = 0;
}

// The key is the course's folder, not its display name, and is empty when no row is selected.
void LobbyCourseKey(char* out, size_t size) {
  out[0] = 0;
  if (const CourseListEntry* e = GetSelectedCourseEntry()) CopyField(out, size, e->folder);
}

// ---- the screen's controls ----

namespace {
constexpr int32_t kCourseRows = 20;
OffscreenBuffer* DrawnBuf() { return &gOffscreens[gDrawnOffscreen]; }
}  // namespace

// Created enabled but not visible, so the pop-up stays hidden until Show(1, ...) is called.
CoursePopupList::CoursePopupList(int32_t x, int32_t bottom, FfnFont font, Screen* owner)
    : ScrollList(x, bottom, kCourseRows, font, owner, LIST_ANCHOR_BOTTOM, 0, 0, CONTROL_KIND_CAPTURE, CONTROL_ENABLED,
                 STYLE_OWN_COPIES) {}

void CoursePopupList::Show(int on, int redraw) {
  // Read before the base class changes it: hiding a pop-up that was already hidden must not redraw
  // the controls below.
  const bool was = Visible();
  ScrollList::Show(on, redraw);
  if (on) {
    if (owner) owner->SetFocus(this);
    SetHighlight(1);
    return;
  }
  if (!was || !redraw) return;
  // What it covered comes back, each drawn afresh over the clean background
  // (their panels are shaded from what lies below them).
  for (Control* c : {static_cast<Control*>(gLobbyChatList), static_cast<Control*>(gLobbyGamesTree),
                     static_cast<Control*>(gLobbyChatEntry)})
    if (c) {
      c->Erase(0);
      c->Draw(0);
    }
}

// Restores the area from the erase buffer. The empty rectangle is skipped because there is nothing
// to copy back.
void CoursePopupList::Erase(int32_t) {
  if (rect == kEmptyRect) return;
  CopyBufferRect(DrawnBuf(), &rect, &gOffscreens[gEraseOffscreen], &rect);
  InvalidateScreenRect(&rect);
}

// The prefix is right-aligned on x, so it reaches left by its own width: with x 430 and a width of
// 50 the area runs from 378 to 431. The font is set first because the width is measured with the
// current font.
Rect CourseButton::PrefixRect() {
  SetFfnFont(font, DrawnBuf(), kAlignRight, 0xFFFF, 0x0000, 0, 1);
  const int32_t w = GetTextWidth(kCoursePrefix, 255);
  return Rect{x - w - 2, y, x + 1, y + GetFontHeight()};
}

void CourseButton::Draw(int32_t update) {
  if (!Visible()) return;
  TextControl::Draw(update);
  const Rect r = PrefixRect();
  SetFfnFont(font, DrawnBuf(), kAlignRight, 0xFFFF, 0x0000, 0, 1);
  DrawText(x, y, kCoursePrefix);
  InvalidateScreenRect(&r);
}

// The prefix lies outside the control's own area, so it is restored here and the base class
// restores the rest.
void CourseButton::Erase(int32_t update) {
  if (Visible()) {
    const Rect r = PrefixRect();
    CopyBufferRect(DrawnBuf(), &r, &gOffscreens[gEraseOffscreen], &r);
    InvalidateScreenRect(&r);
  }
  TextControl::Erase(update);
}

bool LobbyList::IsActive() { return !CourseListOpen() && ScrollList::IsActive(); }

bool LobbyList::HitTest(int32_t x, int32_t y, uint8_t buttons) {
  return !CourseListOpen() && ScrollList::HitTest(x, y, buttons);
}

bool LobbyList::Idle() { return CourseListOpen() ? true : ScrollList::Idle(); }

// The test on the open flag pairs each key with one state: a closed tournament takes Right, an
// open one takes Left. The other pairings fall through to the list's normal key handling.
bool LobbyList::KeyDown(int16_t key) {
  // Right opens the selected tournament and Left closes it, as a double
  // click does: from the keyboard there is no other way to its groups.
  if (this == gLobbyGamesTree && Highlighted() && (key == KEY_RIGHT || key == KEY_LEFT) &&
      LobbyRowKindOf(selected) == LOBBY_ROW_TOURNAMENT && selected->child &&
      ((selected->flags & ITEM_OPEN) != 0) == (key == KEY_LEFT)) {
    Erase(0);
    ScrollListItem::ToggleExpand(selected);
    Draw(0);
    return true;
  }
  // Kept to tell whether the key moved the selection, as the action button needs a new label only
  // then.
  const ScrollListItem* was = selected;
  const bool taken = ScrollList::KeyDown(key);
  if (taken && this == gLobbyGamesTree && selected != was) UpdateActionButton();
  return taken;
}

bool LobbyChatEntry::IsActive() { return !CourseListOpen() && ChatEntryField::IsActive(); }

bool LobbyChatEntry::KeyDown(int16_t key) {
  // HideCourseList rather than a plain Show(0, 1), because it also resumes the events and gives
  // the course button its opening action back.
  if (CourseListOpen()) HideCourseList();
  return ChatEntryField::KeyDown(key);
}

// ---- the screen ----

NetLobbyScreen::NetLobbyScreen() : AdvMenu(kLobbyBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
  // Set before the controls are made, since SetCourseButtonText and GetSelectedCourseEntry, called
  // further down, reach this object through the global.
  gLobbyScreen = this;
  FfnFont small = LoadArial9Font();
  if (!small) small = font;
  netAnimation = ShellAnimation::FromArchive("animnet.fsh", &gMenusDir, 614, 28, ANIM_END_LOOP, 15, 0, 0);
  MakeButton(this, 25, "Cancel", font, kAlignLeft, "Return to the main menu.", LeaveLobby, 'c', KEY_ESCAPE, 0);
  MakeButton(this, 220, "Help", font, kAlignLeft, "Click here for help using this screen", ShowLobbyHelp, 'h', 'H',
             0);
  gLobbyActionButton =
      MakeButton(this, 720, "Create", font, kAlignLeft, "Create a New Game or Tournament", OnActionButton, 'R', 'r', 0);
  gLobbyCourseButton = MakeButton<CourseButton>(this, 430, "", font, kAlignLeft, "Display games on the selected course",
                                                ShowCourseList, 0, 0, 0);
  gLobbyGamesTree = MakeList(this, 330, 175, 9, 395, small, 0);
  if (gLobbyGamesTree)
    gLobbyGamesTree->fireCallback = [](GenericControl* c) {
      auto* l = static_cast<ScrollList*>(c);
      ScrollListItem* row = l->selected;
      // A single click chooses a row and relabels the action button. A double click opens or
      // closes a tournament, and on other rows does what the action button does.
      if (!(l->lastButtons & MOUSE_DOUBLE_CLICK)) {
        UpdateActionButton();
        return;
      }
      if (LobbyRowKindOf(row) == LOBBY_ROW_TOURNAMENT) {
        l->Erase(0);
        ScrollListItem::ToggleExpand(row);
        l->Draw(0);
      } else {
        OnActionButton();
      }
    };
  gLobbyPlayerList = MakeList(this, 20, 175, 18, 180, small, 0);
  auto* chat = MakeList(this, 330, 375, 6, 395, small, 0);
  gLobbyChatList = chat;
  const size_t nameLength = std::strlen(gNetPlayerName);
  // Name and text share 78 characters: a name of 10 leaves 68 for typing. The test keeps the
  // unsigned result from wrapping round for a name of 78 or more, which leaves 0.
  const uint32_t most = nameLength < 78 ? uint32_t(78 - nameLength) : 0;
  auto* input = new (std::nothrow) LobbyChatEntry(330, 516, 395, small, this, most);
  if (input) {
    input->fireCallback = SendLobbyChat;
    if (AddTo(this, input)) gLobbyChatEntry = input;
  }
  // The course pop-up, last, so that it is drawn over what it covers.
  courseCount = GetCourseCount();
  if (courseCount > 0) courseEntries = new (std::nothrow) CourseListEntry[size_t(courseCount)];
  // Without the array the count must be 0 too, as the loop below and GetSelectedCourseEntry index
  // the array by it.
  if (!courseEntries) courseCount = 0;
  auto* popup = new (std::nothrow) CoursePopupList(430, 550, small, this);
  if (popup && AddTo(this, popup)) {
    gLobbyCourseList = popup;
    SetFfnFont(small, DrawnBuf(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    int32_t widest = 0;
    char name[kCourseFieldSize];
    for (int32_t i = 0; i < courseCount; ++i) {
      // A failed read is reported but the row is added all the same, so that row i stays course i.
      const ErrorCode err = GetCourseEntry(i, &courseEntries[i]);
      if (err != ERR_NONE) ErrorBox(err, 1);
      CourseDisplayName(courseEntries[i], name, sizeof name);
      popup->AddItem(name, i, nullptr);
      // Set again in each pass, because the width is measured with the current font and the calls
      // above may have changed it.
      SetFfnFont(small, DrawnBuf(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
      widest = std::max(widest, GetTextWidth(name, 255));
    }
    popup->SetWidth(widest + 20);
    popup->fireCallback = OnCourseSelected;
    // Relies on gLobbyCourseRow, which EnterLobby sets before it opens the screen.
    SelectCourseRow(gLobbyCourseRow);
  }
  // The first mode and level from the current game and the net golfer.
  if (gGame) {
    const GameHeader& h = gGame->header;
    // 0 for the front nine, 1 for the back nine, 2 for any other hole count. Skins on the back
    // nine thus gives 4 + 1 = 5, and stroke play over 18 holes gives 1 + 2 = 3.
    const uint32_t range = h.holeCount == 9 ? (h.firstHole == 0 ? 0 : 1) : 2;
    switch (gGame->gameType) {
      case GAME_TYPE_STROKE: gameMode = 1 + range; break;
      case GAME_TYPE_SKINS: gameMode = 4 + range; break;
      case GAME_TYPE_TOURNAMENT:
      case GAME_TYPE_NET_TOURNAMENT: gameMode = 0; break;
      case GAME_TYPE_SHOOTOUT: gameMode = 7; break;
      default: gameMode = 1; break;
    }
  }
  Golfer golfer;
  // A golfer file that can't be loaded leaves the level at 0, and a level of 3 or more falls back
  // to 0 as well.
  if (LoadGolferFile(&golfer, gNetPlayerName) == ERR_NONE) level = golfer.level < 3 ? golfer.level : 0;
  SetCourseButtonText();
}

// Clears the globals along with what the screen owns, so that functions called after this find
// null and not a dead control.
NetLobbyScreen::~NetLobbyScreen() {
  delete netAnimation;
  netAnimation = nullptr;
  delete[] courseEntries;
  courseEntries = nullptr;
  courseCount = 0;
  gLobbyCourseList = nullptr;
  gLobbyEventsPaused = 0;
  if (gLobbyScreen == this) gLobbyScreen = nullptr;
  gLobbyCourseButton = nullptr;
  gLobbyActionButton = nullptr;
  gLobbyPlayerList = nullptr;
  gLobbyGamesTree = nullptr;
  gLobbyChatEntry = nullptr;
  // The club-house is built before the lobby goes, and its chat list is
  // not ours to forget.
  if (gLobbyChatList && gLobbyChatList->owner == this) gLobbyChatList = nullptr;
}

bool NetLobbyScreen::KeyDown(int16_t key) {
  // Taken before the controls see it, so Enter sends the chat line wherever the focus is. With the
  // pop-up open it closes it without choosing the highlighted course.
  if (key == KEY_ENTER) {
    HideCourseList();
    SendLobbyChat();
    return true;
  }
  return Screen::KeyDown(key);
}

bool NetLobbyScreen::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (CourseListOpen()) {
    const Point p{x, y};
    const bool onList = PointInRect(gLobbyCourseList->GetRectPtr(), p);
    const bool onButton = gLobbyCourseButton && PointInRect(gLobbyCourseButton->GetRectPtr(), p);
    // A click on the course button is left to the button, whose action is HideCourseList while the
    // pop-up is open. Hiding it here would first restore ShowCourseList, and the same click would
    // open the pop-up again.
    if (!onList && !onButton) HideCourseList();
  }
  return Screen::MouseDown(x, y, buttons);
}

bool NetLobbyScreen::Idle() {
  // Requested by EnterLobby. The tick ends here, so no event is read until a later one.
  if (gShowLobbyHelp) {
    ShowLobbyHelp();
    gShowLobbyHelp = 0;
    return true;
  }
  AdvMenu::Idle();
  if (netAnimation) netAnimation->Update();
  // While paused, events wait in the transport's queue. Handling them could redraw the games tree
  // or the chat over the open pop-up.
  if (gLobbyEventsPaused || !gNetTransport) return true;
  os::Msg e;
  if (gNetTransport->GetEvent(&e)) HandleEvent(uint32_t(e.wp), intptr_t(e.lp));
  return true;
}

// The param is a block or a plain number, depending on the code. Blocks are released here once
// they are read, except for session updates and chat lines, whose param is handed on and not
// touched again.
void NetLobbyScreen::HandleEvent(uint32_t code, intptr_t param) {
  auto* block = reinterpret_cast<const uint8_t*>(param);
  switch (code) {
    case LOBBY_SESSION_LIST:
      RebuildGamesTree();
      return;
    case LOBBY_LOGGED_IN:
      return;
    case LOBBY_SERVER_RECORD:
      if (block && gLobbyPlayerList) {
        gLobbyPlayerList->Erase(0);
        // Bit 0 of the word at offset 4 starts the list afresh. Without it the entries add to the
        // rows already there, so a list may come in several records.
        if (getle32(block + 4) & 1) ResetPlayers();
        uint32_t count = getleint(block + 46, 2);
        if (count > kMostServerPlayers) count = kMostServerPlayers;
        for (uint32_t i = 0; i < count; ++i) {
          PlayerEntry p;
          ReadPlayerEntry(block + 48 + kPlayerEntrySize * i, &p);
          AddPlayerRow(p.name, p.playerId);
        }
        gLobbyPlayerList->Draw(0);
      }
      FreeBlock(param);
      return;
    case LOBBY_OPERATOR_MESSAGE:
      if (block) Box(reinterpret_cast<const char*>(block), "Message from Server Operator:");
      FreeBlock(param);
      return;
    case LOBBY_SESSION_UPDATE:
      OnSessionUpdate(param);
      return;
    case LOBBY_CHAT:
      AddChatLine(param);
      return;
    case LOBBY_DISCONNECTED:
      // The param is a reason, not a block. Reason 0 stays in the lobby and publishes the status
      // again, 1 and 3 tell the player before leaving, 5 leaves without a word, and others are
      // ignored.
      switch (uint32_t(param)) {
        case 0: PublishPlayerStatus(); return;
        case 1: Box("Could not connect to Server."); LeaveLobby(); return;
        case 3: Box("Server closed connection."); LeaveLobby(); return;
        case 5: LeaveLobby(); return;
        default: return;
      }
    case LOBBY_SERVER_MESSAGE:
      if (block) Box(reinterpret_cast<const char*>(block), "Message from Server:");
      FreeBlock(param);
      return;
    case LOBBY_PLAYER_INFO:
      if (block && gLobbyPlayerList) {
        const uint32_t id = getle32(block + 16);
        gLobbyPlayerList->Erase(0);
        // A nonzero word at offset 8 means the player is present, zero that the player is gone.
        if (getle32(block + 8)) {
          // The zeroed buffer and the copy of one byte less keep the name terminated, even when
          // the block fills the whole field.
          char name[kEntryNameSize] = {};
          std::memcpy(name, block + 24, kEntryNameSize - 1);
          AddPlayerRow(name, id);
        } else {
          RemoveLobbyRow(gLobbyPlayerList, gLobbyPlayerList->FindByData(int32_t(id)));
        }
        gLobbyPlayerList->Draw(0);
      }
      FreeBlock(param);
      return;
    case COMM_NETWORK_ERROR:
      if (block) Box(reinterpret_cast<const char*>(block));
      // Released after the box, which shows its text, and before LeaveLobby, after which this
      // screen may no longer exist.
      FreeEventParam(code, param);
      LeaveLobby();
      return;
    default:
      FreeEventParam(code, param);
      return;
  }
}

void NetLobbyScreen::Draw(int32_t update) {
  Screen::Draw(update);
  if (font) SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  DrawTitleBar(187, 135, "Players", nullptr);
  DrawTitleBar(498, 135, "Games", nullptr);
  const uint8_t type = GetCommType();
  // Any type other than Internet and IPX is shown as TCP/IP.
  DrawTitleBar(425, 65, type == CONN_INTERNET ? "Internet" : type == CONN_IPX_LAN ? "IPX/SPX over LAN" : "TCP/IP over LAN",
               nullptr);
}

void NetLobbyScreen::Enter() {
  AdvMenu::Enter();
  if (netAnimation) netAnimation->Update();
}

void NetLobbyScreen::Leave() {
  AdvMenu::Leave();
  if (netAnimation) netAnimation->Erase();
}

// Starts the lobby over for the selected course: empties the players and games, then sends mode,
// level and course key. The key comes from the pop-up's selection, so a course change must be
// settled before the call.
void PublishPlayerStatus() {
  if (!gLobbyScreen) return;
  if (gLobbyScreen->netAnimation) gLobbyScreen->netAnimation->Start();
  ResetPlayers();
  ResetGamesTree();
  RedrawLobbyList(gLobbyPlayerList);
  RedrawLobbyList(gLobbyGamesTree);
  // The reset of the tree may have changed the selected row, which decides the button's label.
  UpdateActionButton();
  PlayerStatus s;
  s.gameMode = uint16_t(gLobbyScreen->gameMode);
  s.level = uint16_t(gLobbyScreen->level);
  LobbyCourseKey(s.course, sizeof s.course);
  if (gLobbyLink) {
    gLobbyLink->SendPlayerStatus(s);
    gLobbyLink->SetPlayerStatus(s);
  }
}

void UpdateActionButton() {
  TextControl* b = gLobbyActionButton;
  if (!b || !gLobbyGamesTree) return;
  // A tournament row or no row keeps this empty text and the key 0, so the button shows nothing
  // and has no hot key.
  const char* text = "";
  int16_t key = 0;
  switch (LobbyRowKindOf(gLobbyGamesTree->selected)) {
    case LOBBY_ROW_FIRST:
      text = "Create";
      b->tooltipText = "Create a New Game or Tournament";
      key = 'r';
      break;
    case LOBBY_ROW_NEW_GROUP:
      text = "Add";
      b->tooltipText = "Create a New Group in an existing tournament";
      key = 'a';
      break;
    case LOBBY_ROW_GAME:
      text = "Join";
      b->tooltipText = "Join a Game or Group being formed";
      key = 'j';
      break;
    case LOBBY_ROW_TOURNAMENT:
      b->tooltipText = nullptr;
      break;
    case LOBBY_ROW_NONE:
      break;
  }
  b->hotKeys[0] = key;
  // The upper-case twin: 'j' gives 'J'. Key 0 is kept apart, since the sum would make it -32 and
  // not "no key".
  b->hotKeys[1] = key ? int16_t(key - 'a' + 'A') : 0;
  b->hotKeys[2] = 0;
  b->Erase(0);
  b->SetText(text);
  b->Draw(0);
}


void SendLobbyChat(GenericControl*) {
  ChatEntryField* input = gLobbyChatEntry;
  if (!input) return;
  char line[128];
  // At most 15 + 2 + 78 = 95 characters, so the buffer of 128 holds the whole line before it is
  // cut to kChatLineMax.
  std::snprintf(line, sizeof line, "%.15s: %.78s", gNetPlayerName, input->buffer);
  line[kChatLineMax] = 0;
  // An empty entry sends nothing, but the field is cleared and redrawn in both cases.
  if (gLobbyLink && input->buffer[0]) gLobbyLink->SendChat(line);
  input->Erase(0);
  input->SetText("");
  input->Draw(0);
}

// ---- the course choice ----

const CourseListEntry* GetSelectedCourseEntry() {
  const NetLobbyScreen* s = gLobbyScreen;
  if (!s || !gLobbyCourseList || !gLobbyCourseList->selected) return nullptr;
  // The row's data indexes the screen's own array, so the returned pointer is good only as long as
  // this lobby screen lives.
  const int32_t row = gLobbyCourseList->selected->value;
  return row >= 0 && row < s->courseCount ? &s->courseEntries[row] : nullptr;
}

void ShowCourseList(GenericControl*) {
  if (!gLobbyCourseList) return;
  gLobbyEventsPaused = 1;
  // Opens on the course in force, whichever row was left selected when the pop-up last closed.
  SelectCourseRow(gLobbyCourseRow);
  gLobbyCourseList->Show(1, 1);
  // The button works as a switch: its next click closes the pop-up, and each way of closing sets
  // it back.
  if (gLobbyCourseButton) gLobbyCourseButton->fireCallback = HideCourseList;
}

void HideCourseList(GenericControl*) {
  gLobbyEventsPaused = 0;
  if (CourseListOpen()) gLobbyCourseList->Show(0, 1);
  if (gLobbyCourseButton) gLobbyCourseButton->fireCallback = ShowCourseList;
}

void OnCourseSelected(GenericControl*) {
  gLobbyEventsPaused = 0;
  // Hidden before anything else is shown, so that the message boxes and the redrawn lists don't
  // meet an open pop-up.
  if (CourseListOpen()) gLobbyCourseList->Show(0, 1);
  const int32_t row = gLobbyCourseList && gLobbyCourseList->selected ? gLobbyCourseList->selected->value : -1;
  if (!gGame || !SetCurrentCourseIndex(&gGame->header, row)) {
    Box("Unable to set selected course!");
    // The choice failed, so the selection goes back to the course in force. The button's text and
    // the course key are both read from that selection.
    SelectCourseRow(gLobbyCourseRow);
  } else if (!EnsureCourseData(1)) {
    // The player gave up on the course's disc: the course shown stays.
    SetCurrentCourseIndex(&gGame->header, gLobbyCourseRow);
    SelectCourseRow(gLobbyCourseRow);
  } else {
    SetCourseButtonText();
    // Choosing the current course again leaves the lists alone and publishes nothing.
    if (row != gLobbyCourseRow) {
      // Only the players, games and chat of the new course are shown.
      gLobbyCourseRow = row;
      EmptyLobbyList(gLobbyGamesTree);
      EmptyLobbyList(gLobbyChatList);
      RedrawLobbyList(gLobbyChatList);
      PublishPlayerStatus();
    }
  }
  if (gLobbyCourseButton) gLobbyCourseButton->fireCallback = ShowCourseList;
}


// ---- entry and exit ----

namespace {

// A course with its data made current: the game's own, else (once the
// player declined its disc) the first installed course that has its data;
// with none, the game disc is asked for and the courses are tried again.
// The player may decline the game disc too: false, the game's course as it
// was.
bool MakeCourseWithDataCurrent() {
  if (!gGame || EnsureCourseData(1)) return true;
  const int32_t original = gGame->header.courseIndex;
  for (;;) {
    // Counted anew in each round, as the disc put in meanwhile may change what is there.
    const int32_t count = GetCourseCount();
    for (int32_t i = 0; i < count; ++i)
      if (SetCurrentCourseIndex(&gGame->header, i) && EnsureCourseData(0)) return true;
    if (PromptInsertDisc(nullptr, 1) == PROMPT_CANCELLED) break;
  }
  // The search above moved the index through the courses, so the game's own is put back.
  SetCurrentCourseIndex(&gGame->header, original);
  return false;
}

}  // namespace

void EnterLobby() {
  if (!MakeCourseWithDataCurrent()) {
    // No lobby without a course to play: back where the player chose it.
    Box("No courses found, please insert CD!");
    StopComm();
    SetCommPhase(COMM_PHASE_IDLE);
    // A connection screen that is still current is entered again; otherwise a new one is opened.
    if (gNetConnectionScreen && gCurrentScreen == gNetConnectionScreen)
      gNetConnectionScreen->Enter();
    else
      OpenNetConnectionScreen();
    return;
  }
  {
    RegistryMgr network("Network", 1);
    uint32_t v = 1;
    // The help opens by itself when the value is missing or not 0. Writing 0 at once keeps it from
    // doing so on the next entry.
    if (!network.QueryDword("DoHelp", &v) || v != 0) {
      network.SetDword("DoHelp", 0);
      gShowLobbyHelp = 1;
    } else {
      gShowLobbyHelp = 0;
    }
  }
  if (gComm) gComm->SetPlayerName(gNetPlayerName);
  // Must come before OpenLobbyScreen, whose new screen selects this row in the pop-up.
  gLobbyCourseRow = gGame ? gGame->header.courseIndex : 0;
  OpenLobbyScreen();
  // Over the Internet the box covers the lobby until the server answers.
  if (GetCommType() == CONN_INTERNET && gLobbyScreen) ShowConnectingBox();
}

void OpenLobbyScreen() {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    // The global is cleared first, so code run by the destructor doesn't reach a half-destroyed
    // screen. The old screen goes before the new one is built: an old lobby's destructor would
    // otherwise clear the control globals the new one had just set.
    gCurrentScreen = nullptr;
    delete old;
  }
  gLobbyEventsPaused = 0;
  gInputBlocked = 0;
  gNewSessionLabel = GetCommType() == CONN_INTERNET ? "New Game/Tournament..." : "New Game...";
  auto* s = new (std::nothrow) NetLobbyScreen();
  gCurrentScreen = s;
  // If the allocation failed there is no current screen, and PublishPlayerStatus below returns at
  // once, having no lobby to work on.
  if (s) {
    s->SetKeyHandler(LobbyHelpKey);
    s->Enter();
    s->Draw(0);
  }
  MarkAllDirty();
  PublishPlayerStatus();
  if (gGame) gGame->SetNetworkGame(1);
}

// F1, which no control of the lobby takes: its help, as the Help button.
bool LobbyHelpKey(Screen*, Control*, int16_t) {
  ShowLobbyHelp();
  return true;
}

// The common way out, for the Cancel button as for lost connections. The connection is stopped and
// its phase reset before the main menu comes back.
void LeaveLobby(GenericControl*) {
  StopComm();
  SetCommPhase(COMM_PHASE_IDLE);
  StopAmbience();
  StartRangeAmbience();
  ReturnToMainMenu();
}

void ShowLobbyHelp(GenericControl*) {
  // The tournament steps are shown for Internet play alone; other connection types get the shorter
  // text about games.
  if (GetCommType() == CONN_INTERNET)
    ShowHelpText(
        "To create a new game/tournament:\n"
        "   1. Select \"New Game/Tournament\" from the \"Games\" list.\n"
        "   2. Click \"Create\" at the bottom of the screen.\n"
        "\n"
        "To add a new group to a tournament:\n"
        "   1. Expand a tournament from the \"Games\" list by clicking on \"+\".\n"
        "   2. Select \"New Group\".\n"
        "   3. Click \"Add\" at the bottom of the screen.\n"
        "\n"
        "To join a group in a tournament:\n"
        "   1. Expand a tournament from the \"Games\" list by clicking on \"+\".\n"
        "   2. Select the group you wish to join.\n"
        "   3. Click \"Join\" at the bottom of the screen.\n"
        "\n"
        "To join an existing game:\n"
        "   1. Select a game from the \"Games\" list.\n"
        "   2. Click \"Join\" at the bottom of the screen.\n"
        "\n"
        "Note: You can also double-click on items to perform an action.",
        "Internet Games Help");
  else
    ShowHelpText(
        "To create a new game:\n"
        "   1. Select \"New Game\" from the \"Games\" list.\n"
        "   2. Click \"Create\" at the bottom of the screen.\n"
        "\n"
        "To join an existing game:\n"
        "   1. Select a game from the \"Games\" list.\n"
        "   2. Click \"Join\" at the bottom of the screen.\n"
        "\n"
        "Note: You can also double-click on items to perform an action.",
        "LAN Games Help");
}
