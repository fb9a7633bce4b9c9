#include "net/lobby_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/audio/ambience.h"
#include "round/game/course_folders.h"
#include "app/res/ffn_font.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/edit_field.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/registry.h"
#include "course/load/course_list.h"
#include "front/course_dat.h"
#include "front/dialog_image_button.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/connecting_box.h"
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
int32_t gLobbyCourseRow = 0;
int gLobbyEventsPaused = 0;
int gShowLobbyHelp = 0;
const char* gNewSessionLabel = "New Game...";

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr const char* kNewGroup = "New Group";
constexpr const char* kCoursePrefix = "Course: ";
// A players record of the game server lists at most this many players; a
// count past it is cut (the block's length does not travel with the event).
constexpr uint32_t kMostServerPlayers = 64;

const char* const kModeNames[] = {"Tournament",   "Stroke front 9", "Stroke back 9", "Stroke all 18",
                                  "Skins front 9", "Skins back 9",   "Skins all 18",  "Shoot-out"};
const char* const kLevelNames[] = {"Novice", "Amateur", "Pro"};

void Box(const char* text, const char* title = nullptr) { ShowMessageBox(text, 1, kBoxOk, title); }

void FreeBlock(intptr_t block) { delete[] reinterpret_cast<uint8_t*>(block); }

bool AddTo(Screen* s, Control* c) { return AddScreenControl(s, c); }

ScrollList* MakeList(Screen* s, int32_t x, int32_t y, int32_t rows, int32_t width, FfnFont font, uint32_t options) {
  auto* l = new (std::nothrow)
      LobbyList(x, y, rows, font, s, options | LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (!l) return nullptr;
  l->SetWidth(width);
  return AddTo(s, l) ? l : nullptr;
}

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

void Redraw(ScrollList* l) {
  if (!l) return;
  l->Erase(0);
  l->Draw(0);
}

// The first child of a top-level row (a tournament's "New Group").
bool IsFirstChildOfTop(const ScrollListItem* row) {
  if (!row || !row->list) return false;
  for (ScrollListItem* top = row->list->head; top; top = top->next)
    if (top->child == row) return true;
  return false;
}

bool IsTopLevel(const ScrollListItem* row) {
  if (!row || !row->list) return false;
  for (ScrollListItem* top = row->list->head; top; top = top->next)
    if (top == row) return true;
  return false;
}

bool IsTournamentId(uint32_t id) {
  SessionRecord r;
  return id && gLobbyLink && gLobbyLink->sessions.FindGame(id, &r);
}

// The row of a tree with that data at top level only.
ScrollListItem* FindTop(ScrollList* l, int32_t data) {
  if (!l) return nullptr;
  for (ScrollListItem* top = l->head; top; top = top->next)
    if (top->value == data && top != l->head) return top;
  return nullptr;
}

// The child row with that data under any top-level row, "New Group" rows
// left out (they carry the tournament's id).
ScrollListItem* FindGroupRow(ScrollList* l, int32_t data) {
  if (!l) return nullptr;
  for (ScrollListItem* top = l->head; top; top = top->next)
    for (ScrollListItem* c = top->child; c; c = c->next)
      if (c != top->child && c->value == data) return c;
  return nullptr;
}

void RemoveRow(ScrollList* l, ScrollListItem* row) {
  if (!l || !row) return;
  if (l->selected == row) l->selected = nullptr;
  if (l->hover == row) l->hover = nullptr;
  l->RemoveItem(row);
}

// A tournament row and its "New Group" child.
ScrollListItem* AddTournamentRow(ScrollList* l, const SessionRecord& r) {
  char label[96];
  FormatSessionLabel(r, label, sizeof label);
  ScrollListItem* row = l->AddItem(label, int32_t(r.eventId), nullptr);
  if (row) l->AddChildItem(row, kNewGroup, int32_t(r.eventId));
  return row;
}

ScrollListItem* AddGameRow(ScrollList* l, const SessionRecord& r) {
  char label[96];
  FormatSessionLabel(r, label, sizeof label);
  return l->AddItem(label, int32_t(r.sessionId), nullptr);
}

// Erased and emptied, nothing selected or hovered.
void EmptyList(ScrollList* l) {
  if (!l) return;
  l->Erase(0);
  l->Clear();
  l->selected = nullptr;
  l->hover = nullptr;
}

void ResetTree() {
  if (!gLobbyGamesTree) return;
  EmptyList(gLobbyGamesTree);
  ScrollListItem::Select(gLobbyGamesTree->AddItem(gNewSessionLabel, 0, nullptr));
}

void ResetPlayers() { EmptyList(gLobbyPlayerList); }

void AddPlayerRow(const char* name, uint32_t id) {
  if (!gLobbyPlayerList || gLobbyPlayerList->FindByData(int32_t(id))) return;
  ScrollListItem::Select(gLobbyPlayerList->AddItem(name, int32_t(id), nullptr));
  gLobbyPlayerList->selected = nullptr;
}

void MarkAllDirty() {
  const Rect all{0, 0, 800, 600};
  InvalidateScreenRect(&all);
}

// The key of the course the lobby shows: the pop-up's selected row.
void CourseKey(char* out, size_t size) {
  out[0] = 0;
  if (const CourseListEntry* e = GetSelectedCourseEntry()) CopyField(out, size, e->folder);
}

bool CourseListOpen() { return gLobbyCourseList && gLobbyCourseList->Visible(); }

// The course's display name: its first line up to the first "^".
void DisplayName(const CourseListEntry& e, char* out, size_t size) {
  CopyField(out, size, e.name);
  if (char* caret = std::strchr(out, '^')) *caret = 0;
}

// The pop-up's row of that course selected (and scrolled into view).
void SelectCourseRow(int32_t row) {
  if (!gLobbyCourseList) return;
  if (ScrollListItem* item = gLobbyCourseList->FindByData(row)) ScrollListItem::Select(item);
}

void SetCourseButtonText() {
  if (!gLobbyCourseButton || !gLobbyScreen) return;
  char* name = gLobbyScreen->courseName;
  name[0] = 0;
  if (const CourseListEntry* e = GetSelectedCourseEntry()) DisplayName(*e, name, sizeof gLobbyScreen->courseName);
  gLobbyCourseButton->Erase(0);
  gLobbyCourseButton->SetText(name);
  gLobbyCourseButton->Draw(0);
}

// The record every creating action starts from.
SessionRecord HostedRecord(const char* name, uint32_t mode, uint32_t level, uint32_t eventId) {
  SessionRecord r;
  CopyField(r.name, sizeof r.name, name);
  if (gNetTransport) gNetTransport->HostSession(r.hostAddress);
  CourseKey(r.course, sizeof r.course);
  r.gameMode = uint16_t(mode);
  r.level = uint16_t(level);
  r.eventId = eventId;
  r.players[0].playerId = gComm ? gComm->GetPlayerId() : 0;
  r.players[0].flags = PLAYER_ENTRY_USED;
  CopyField(r.players[0].name, sizeof r.players[0].name, gNetPlayerName);
  return r;
}

// ---- the New Game dialog ----

const char* const kModeChoices[] = {"Mode:",        "Tournament",   "Stroke front 9", "Stroke back 9",
                                    "Stroke all 18", "Skins front 9", "Skins back 9",   "Skins all 18",
                                    "Shoot-out",     nullptr};
const char* const kLevelChoices[] = {"Level:", "Novice", "Amateur", "Pro", nullptr};

class NewGameDialog : public AdvDialog {
 public:
  NewGameDialog(uint32_t mode, uint32_t level)
      : AdvDialog(nullptr, nullptr, (gScreenWidth - (gScreenWidth / 2 - 80)) / 2,
                  (gScreenHeight - (gScreenHeight / 2 - 80)) / 2, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2 - 80,
                  gScreenHeight / 2 - 80) {
    title = gNewSessionLabel;
    hideOnEnd = 0;
    redrawOwnerOnClose = 0;
    const int32_t buttonY = gScreenHeight / 2 - 120;
    const int32_t cancelX = (gScreenWidth / 2 - 80) - (gScreenWidth / 2 - 80) / 3;
    AddDialogImageButton(this, 0, KEY_ESCAPE, "btncance.fsh", x + cancelX, y + buttonY, OnButton);
    ok = AddDialogImageButton(this, 1, 0, "btnok.fsh", x + 109, y + buttonY, OnButton);
    modeButton = new (std::nothrow) OptionButton(x + 80, y + 60, x + 240, y + 60, kModeChoices, font, this, 'm', 2, kShown);
    if (modeButton && AddTo(this, modeButton)) modeButton->SetChoice(mode);
    else modeButton = nullptr;
    levelButton =
        new (std::nothrow) OptionButton(x + 80, y + 85, x + 240, y + 85, kLevelChoices, font, this, 'l', 3, kShown);
    if (levelButton && AddTo(this, levelButton)) levelButton->SetChoice(level);
    else levelButton = nullptr;
    nameField = new (std::nothrow) EditField(x + 80, y + 110, gScreenWidth / 2 - 180, font, this, "", 31, 0,
                                             kAlignLeft, 4, CONTROL_KIND_TEXT_ENTRY, kShown);
    if (nameField && AddTo(this, nameField)) {
      nameField->fireCallback = [](GenericControl* c) {
        if (auto* d = static_cast<NewGameDialog*>(OwnerDialog(c))) d->EndModal(1);
      };
      nameField->SetHighlight(1);
      SetFocus(nameField);
    } else {
      nameField = nullptr;
    }
  }
  void Present(int32_t update) override {
    AdvDialog::Present(update);
    if (font) {
      SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0, 0, 1);
      DrawFfnText(x + 20, y + 110, "Name:", 5);
    }
  }
  static void OnButton(GenericControl* c) {
    auto* d = static_cast<NewGameDialog*>(OwnerDialog(c));
    if (!d) return;
    if (c->id == 1 && (!d->nameField || !d->nameField->buffer[0])) {
      Box(GetCommType() == CONN_INTERNET ? "Please enter a name for the Game/Tournament."
                                         : "Please enter a name for the Game.",
          "No name specified");
      return;
    }
    d->EndModal(c->id);
  }
  DialogImageButton* ok = nullptr;
  OptionButton* modeButton = nullptr;
  OptionButton* levelButton = nullptr;
  EditField* nameField = nullptr;
};

}  // namespace

const char* LobbyModeName(uint32_t mode) { return mode < 8 ? kModeNames[mode] : ""; }
const char* LobbyLevelName(uint32_t level) { return level < 3 ? kLevelNames[level] : ""; }

void FormatSessionLabel(const SessionRecord& r, char* out, size_t size) {
  std::snprintf(out, size, "%s <%s-%s>", r.name, LobbyLevelName(r.level), LobbyModeName(r.gameMode));
}

LobbyRowKind LobbyRowKindOf(const ScrollListItem* row) {
  if (!row || !row->list) return LOBBY_ROW_NONE;
  if (row == row->list->head) return LOBBY_ROW_FIRST;
  if (IsFirstChildOfTop(row) && IsTournamentId(uint32_t(row->value))) return LOBBY_ROW_NEW_GROUP;
  if (IsTopLevel(row) && IsTournamentId(uint32_t(row->value))) return LOBBY_ROW_TOURNAMENT;
  return LOBBY_ROW_GAME;
}

// ---- the screen's controls ----

namespace {
constexpr int32_t kCourseRows = 20;
OffscreenBuffer* DrawnBuf() { return &gOffscreens[gDrawnOffscreen]; }
}  // namespace

CoursePopupList::CoursePopupList(int32_t x, int32_t bottom, FfnFont font, Screen* owner)
    : ScrollList(x, bottom, kCourseRows, font, owner, LIST_ANCHOR_BOTTOM, 0, 0, CONTROL_KIND_CAPTURE, CONTROL_ENABLED,
                 STYLE_OWN_COPIES) {}

void CoursePopupList::Show(int on, int redraw) {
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

void CoursePopupList::Erase(int32_t) {
  if (rect == kEmptyRect) return;
  CopyBufferRect(DrawnBuf(), &rect, &gOffscreens[gEraseOffscreen], &rect);
  InvalidateScreenRect(&rect);
}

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

bool LobbyChatEntry::IsActive() { return !CourseListOpen() && ChatEntryField::IsActive(); }

bool LobbyChatEntry::KeyDown(int16_t key) {
  if (CourseListOpen()) HideCourseList();
  return ChatEntryField::KeyDown(key);
}

// ---- the screen ----

NetLobbyScreen::NetLobbyScreen() : AdvMenu(kLobbyBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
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
  const uint32_t most = nameLength < 78 ? uint32_t(78 - nameLength) : 0;
  auto* input = new (std::nothrow) LobbyChatEntry(330, 516, 395, small, this, most);
  if (input) {
    input->fireCallback = SendLobbyChat;
    if (AddTo(this, input)) gLobbyChatEntry = input;
  }
  // The course pop-up, last, so that it is drawn over what it covers.
  courseCount = GetCourseCount();
  if (courseCount > 0) courseEntries = new (std::nothrow) CourseListEntry[size_t(courseCount)];
  if (!courseEntries) courseCount = 0;
  auto* popup = new (std::nothrow) CoursePopupList(430, 550, small, this);
  if (popup && AddTo(this, popup)) {
    gLobbyCourseList = popup;
    SetFfnFont(small, DrawnBuf(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    int32_t widest = 0;
    char name[kCourseFieldSize];
    for (int32_t i = 0; i < courseCount; ++i) {
      const ErrorCode err = GetCourseEntry(i, &courseEntries[i]);
      if (err != ERR_NONE) ErrorBox(err, 1);
      DisplayName(courseEntries[i], name, sizeof name);
      popup->AddItem(name, i, nullptr);
      SetFfnFont(small, DrawnBuf(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
      widest = std::max(widest, GetTextWidth(name, 255));
    }
    popup->SetWidth(widest + 20);
    popup->fireCallback = OnCourseSelected;
    SelectCourseRow(gLobbyCourseRow);
  }
  // The first mode and level from the current game and the net golfer.
  if (gGame) {
    const GameHeader& h = gGame->header;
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
  if (LoadGolferFile(&golfer, gNetPlayerName) == ERR_NONE) level = golfer.level < 3 ? golfer.level : 0;
  SetCourseButtonText();
}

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
  gLobbyChatList = nullptr;
}

bool NetLobbyScreen::KeyDown(int16_t key) {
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
    if (!onList && !onButton) HideCourseList();
  }
  return Screen::MouseDown(x, y, buttons);
}

bool NetLobbyScreen::Idle() {
  if (gShowLobbyHelp) {
    ShowLobbyHelp();
    gShowLobbyHelp = 0;
    return true;
  }
  AdvMenu::Idle();
  if (netAnimation) netAnimation->Update();
  if (gLobbyEventsPaused || !gNetTransport) return true;
  os::Msg e;
  if (gNetTransport->GetEvent(&e)) HandleEvent(uint32_t(e.wp), intptr_t(e.lp));
  return true;
}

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
        if (getle32(block + 8)) {
          char name[kEntryNameSize] = {};
          std::memcpy(name, block + 24, kEntryNameSize - 1);
          AddPlayerRow(name, id);
        } else {
          RemoveRow(gLobbyPlayerList, gLobbyPlayerList->FindByData(int32_t(id)));
        }
        gLobbyPlayerList->Draw(0);
      }
      FreeBlock(param);
      return;
    case COMM_NETWORK_ERROR:
      if (block) Box(reinterpret_cast<const char*>(block));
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

void PublishPlayerStatus() {
  if (!gLobbyScreen) return;
  if (gLobbyScreen->netAnimation) gLobbyScreen->netAnimation->Start();
  ResetPlayers();
  ResetTree();
  Redraw(gLobbyPlayerList);
  Redraw(gLobbyGamesTree);
  UpdateActionButton();
  PlayerStatus s;
  s.gameMode = uint16_t(gLobbyScreen->gameMode);
  s.level = uint16_t(gLobbyScreen->level);
  CourseKey(s.course, sizeof s.course);
  if (gLobbyLink) {
    gLobbyLink->SendPlayerStatus(s);
    gLobbyLink->SetPlayerStatus(s);
  }
}

void UpdateActionButton() {
  TextControl* b = gLobbyActionButton;
  if (!b || !gLobbyGamesTree) return;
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
  b->hotKeys[1] = key ? int16_t(key - 'a' + 'A') : 0;
  b->hotKeys[2] = 0;
  b->Erase(0);
  b->SetText(text);
  b->Draw(0);
}

void RebuildGamesTree() {
  if (!gLobbyGamesTree || !gLobbyLink) return;
  if (gLobbyScreen && gLobbyScreen->netAnimation) gLobbyScreen->netAnimation->Pause();
  ResetTree();
  SessionList& list = gLobbyLink->sessions;
  const uint32_t n = list.GetCount();
  SessionRecord r, g;
  for (uint32_t i = 0; i < n; ++i) {
    if (!list.Get(i, &r)) continue;
    if (r.eventId == 0) {
      AddGameRow(gLobbyGamesTree, r);
    } else if (r.sessionId == 0) {
      ScrollListItem* t = AddTournamentRow(gLobbyGamesTree, r);
      for (uint32_t j = 0; t && j < n; ++j)
        if (list.Get(j, &g) && g.sessionId != 0 && g.eventId == r.eventId)
          gLobbyGamesTree->AddChildItem(t, g.name, int32_t(g.sessionId));
    }
  }
  ScrollListItem::Select(gLobbyGamesTree->head);
  UpdateActionButton();
  gLobbyGamesTree->Draw(0);
}

void OnSessionUpdate(intptr_t param) {
  auto* block = reinterpret_cast<const uint8_t*>(param);
  ScrollList* tree = gLobbyGamesTree;
  if (!block || !tree) {
    FreeBlock(param);
    return;
  }
  const bool active = getle32(block + 8) != 0;
  SessionRecord r;
  ReadSessionRecord(block + 12, &r);
  ScrollListItem* remembered = tree->selected;
  tree->Erase(0);
  ScrollListItem* added = nullptr;
  auto drop = [&](ScrollListItem* row) {
    if (!row) return;
    if (row == remembered) remembered = nullptr;
    RemoveRow(tree, row);
  };
  if (r.eventId == 0) {
    drop(FindTop(tree, int32_t(r.sessionId)));
    if (active) added = AddGameRow(tree, r);
  } else if (r.sessionId == 0) {
    if (active) added = AddTournamentRow(tree, r);
    else drop(FindTop(tree, int32_t(r.eventId)));
  } else {
    drop(FindGroupRow(tree, int32_t(r.sessionId)));
    ScrollListItem* t = active ? FindTop(tree, int32_t(r.eventId)) : nullptr;
    if (t) tree->AddChildItem(t, r.name, int32_t(r.sessionId));
  }
  if (added) {
    ScrollListItem::SetEnabled(added, 1);
    ScrollListItem::Select(added);
  }
  if (remembered) {
    ScrollListItem::Select(remembered);
  } else {
    tree->selected = nullptr;
  }
  UpdateActionButton();
  tree->Draw(0);
  FreeBlock(param);
}

void SendLobbyChat(GenericControl*) {
  ChatEntryField* input = gLobbyChatEntry;
  if (!input) return;
  char line[128];
  std::snprintf(line, sizeof line, "%.15s: %.78s", gNetPlayerName, input->buffer);
  line[kChatLineMax] = 0;
  if (gLobbyLink && input->buffer[0]) gLobbyLink->SendChat(line);
  input->Erase(0);
  input->SetText("");
  input->Draw(0);
}

// ---- the course choice ----

const CourseListEntry* GetSelectedCourseEntry() {
  const NetLobbyScreen* s = gLobbyScreen;
  if (!s || !gLobbyCourseList || !gLobbyCourseList->selected) return nullptr;
  const int32_t row = gLobbyCourseList->selected->value;
  return row >= 0 && row < s->courseCount ? &s->courseEntries[row] : nullptr;
}

void ShowCourseList(GenericControl*) {
  if (!gLobbyCourseList) return;
  gLobbyEventsPaused = 1;
  SelectCourseRow(gLobbyCourseRow);
  gLobbyCourseList->Show(1, 1);
  if (gLobbyCourseButton) gLobbyCourseButton->fireCallback = HideCourseList;
}

void HideCourseList(GenericControl*) {
  gLobbyEventsPaused = 0;
  if (CourseListOpen()) gLobbyCourseList->Show(0, 1);
  if (gLobbyCourseButton) gLobbyCourseButton->fireCallback = ShowCourseList;
}

void OnCourseSelected(GenericControl*) {
  gLobbyEventsPaused = 0;
  if (CourseListOpen()) gLobbyCourseList->Show(0, 1);
  const int32_t row = gLobbyCourseList && gLobbyCourseList->selected ? gLobbyCourseList->selected->value : -1;
  if (!gGame || !SetCurrentCourseIndex(&gGame->header, row)) {
    Box("Unable to set selected course!");
    SelectCourseRow(gLobbyCourseRow);
  } else if (!EnsureCourseData(1)) {
    // The player gave up on the course's disc: the course shown stays.
    SetCurrentCourseIndex(&gGame->header, gLobbyCourseRow);
    SelectCourseRow(gLobbyCourseRow);
  } else {
    SetCourseButtonText();
    if (row != gLobbyCourseRow) {
      // Only the players, games and chat of the new course are shown.
      gLobbyCourseRow = row;
      EmptyList(gLobbyGamesTree);
      EmptyList(gLobbyChatList);
      Redraw(gLobbyChatList);
      PublishPlayerStatus();
    }
  }
  if (gLobbyCourseButton) gLobbyCourseButton->fireCallback = ShowCourseList;
}

// ---- the actions ----

void OnActionButton(GenericControl*) {
  if (!gLobbyGamesTree) return;
  ScrollListItem* row = gLobbyGamesTree->selected;
  switch (LobbyRowKindOf(row)) {
    case LOBBY_ROW_NONE:
    case LOBBY_ROW_FIRST:
    case LOBBY_ROW_TOURNAMENT: NewGameCommand(); return;
    case LOBBY_ROW_NEW_GROUP: AddTournamentGroup(uint32_t(row->value)); return;
    case LOBBY_ROW_GAME: JoinLobbySession(uint32_t(row->value)); return;
  }
}

void NewGameCommand() {
  if (!gLobbyScreen) return;
  auto* d = new (std::nothrow) NewGameDialog(gLobbyScreen->gameMode, gLobbyScreen->level);
  if (!d) return;
  const int32_t result = d->RunModal();
  char name[32] = {};
  if (d->nameField) CopyField(name, sizeof name, d->nameField->buffer);
  const uint32_t mode = d->modeButton ? d->modeButton->GetChoice() : gLobbyScreen->gameMode;
  const uint32_t level = d->levelButton ? d->levelButton->GetChoice() : gLobbyScreen->level;
  delete d;
  if (result == 1) AcceptNewGame(name, mode, level);
}

void AcceptNewGame(const char* name, uint32_t mode, uint32_t level) {
  if (!gLobbyScreen) return;
  CopyField(gLobbyScreen->gameName, sizeof gLobbyScreen->gameName, name);
  gLobbyScreen->gameMode = mode < 8 ? mode : LOBBY_MODE_STROKE_ALL18;
  gLobbyScreen->level = level < 3 ? level : 0;
  if (gLobbyScreen->gameMode == LOBBY_MODE_TOURNAMENT && GetCommType() == CONN_INTERNET) CreateTournament();
  else CreateLobbyGame();
}

void SetUpGameFromLobby() {
  if (!gLobbyScreen) return;
  const uint32_t mode = gLobbyScreen->gameMode;
  uint16_t type = GAME_TYPE_STROKE, first = 0, count = 18;
  if (mode == 0) {
    type = GetCommType() == CONN_INTERNET ? GAME_TYPE_NET_TOURNAMENT : GAME_TYPE_TOURNAMENT;
  } else if (mode <= 6) {
    type = mode <= 3 ? GAME_TYPE_STROKE : GAME_TYPE_SKINS;
    const uint32_t range = (mode - 1) % 3;
    count = range == 2 ? 18 : 9;
    first = range == 1 ? 9 : 0;
  } else {
    type = GAME_TYPE_SHOOTOUT;
  }
  if (!CreateGame(type) || !gGame) return;
  SetUpNetGolfer(int32_t(gLobbyScreen->level));
  GameHeader& h = gGame->header;
  h.rounds = 1;
  h.currentRound = 0;
  if (mode <= 6) {
    h.firstHole = first;
    h.currentHole = first;
    h.holeCount = count;
  }
  gGame->SetNetworkGame(1);
  SetCurrentCourseIndex(&gGame->header, gLobbyCourseRow);
  const ErrorCode err = LoadCourseDat();
  if (err != ERR_NONE) ErrorBox(err, 0);
}

void CreateLobbyGame() {
  if (!gLobbyScreen || !gLobbyLink) return;
  SetUpGameFromLobby();
  SessionRecord r = HostedRecord(gLobbyScreen->gameName, gLobbyScreen->gameMode, gLobbyScreen->level, 0);
  gCurrentSession = r;
  gLobbyLink->CreateSession(&gCurrentSession);
  EnterHostClubHouse();
}

void CreateTournament() {
  if (!gLobbyScreen || !gLobbyLink) return;
  SetUpGameFromLobby();
  SessionRecord r = HostedRecord(gLobbyScreen->gameName, 0, gLobbyScreen->level, 0);
  gCurrentEvent = r;
  gCurrentSession = r;
  gCurrentSession.name[0] = 0;
  // The server learns the tournament's name from this record; it answers
  // with the creator's group (INET_WELCOME).
  gLobbyLink->CreateSession(&gCurrentEvent);
  EnterHostClubHouse();
}

void AddTournamentGroup(uint32_t eventId) {
  if (!gLobbyScreen || !gLobbyLink) return;
  SessionRecord t;
  if (!gLobbyLink->sessions.FindGame(eventId, &t)) return;
  gCurrentEvent = t;
  gLobbyScreen->gameMode = t.gameMode < 8 ? t.gameMode : 0;
  gLobbyScreen->level = t.level < 3 ? t.level : 0;
  SetUpGameFromLobby();
  SessionRecord r = HostedRecord("", t.gameMode, t.level, eventId);
  std::memcpy(r.course, t.course, sizeof r.course);
  gCurrentSession = r;
  gLobbyLink->CreateSession(&gCurrentSession);
  EnterHostClubHouse();
}

void JoinLobbySession(uint32_t sessionId) {
  if (!gLobbyLink) return;
  SessionRecord r;
  if (!gLobbyLink->sessions.FindById(sessionId, &r)) return;
  if (gNetTransport) gNetTransport->JoinSession(r.hostAddress);
  gLobbyLink->LeaveLobby();
  gCurrentSession = r;
  if (r.eventId) gLobbyLink->sessions.FindGame(r.eventId, &gCurrentEvent);
  SetUpNetGolfer(int32_t(r.level < 3 ? r.level : 0));
  EnterJoinClubHouse();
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
    const int32_t count = GetCourseCount();
    for (int32_t i = 0; i < count; ++i)
      if (SetCurrentCourseIndex(&gGame->header, i) && EnsureCourseData(0)) return true;
    if (PromptInsertDisc(nullptr, 1) == PROMPT_CANCELLED) break;
  }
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
    if (gNetConnectionScreen && gCurrentScreen == gNetConnectionScreen)
      gNetConnectionScreen->Enter();
    else
      OpenNetConnectionScreen();
    return;
  }
  {
    RegistryMgr network("Network", 1);
    uint32_t v = 1;
    if (!network.QueryDword("DoHelp", &v) || v != 0) {
      network.SetDword("DoHelp", 0);
      gShowLobbyHelp = 1;
    } else {
      gShowLobbyHelp = 0;
    }
  }
  if (gComm) gComm->SetPlayerName(gNetPlayerName);
  gLobbyCourseRow = gGame ? gGame->header.courseIndex : 0;
  OpenLobbyScreen();
  // Over the Internet the box covers the lobby until the server answers.
  if (GetCommType() == CONN_INTERNET && gLobbyScreen) ShowConnectingBox();
}

void OpenLobbyScreen() {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  gLobbyEventsPaused = 0;
  gInputBlocked = 0;
  gNewSessionLabel = GetCommType() == CONN_INTERNET ? "New Game/Tournament..." : "New Game...";
  auto* s = new (std::nothrow) NetLobbyScreen();
  gCurrentScreen = s;
  if (s) {
    s->Enter();
    s->Draw(0);
  }
  MarkAllDirty();
  PublishPlayerStatus();
  if (gGame) gGame->SetNetworkGame(1);
}

void LeaveLobby(GenericControl*) {
  StopComm();
  SetCommPhase(COMM_PHASE_IDLE);
  StopAmbience();
  StartRangeAmbience();
  ReturnToMainMenu();
}

void ShowLobbyHelp(GenericControl*) {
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
