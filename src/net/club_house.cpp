/*
 * Runs the room where the players of a network game gather, chat and are sorted into those waiting
 * and those on the tee before the round starts. The host's screen owns the grouping: it changes
 * its own lists and sends each change out, while a joiner's screen only mirrors what arrives as
 * events. Both take at most one transport event in each Idle pass, after the shared drawing work.
 * The free functions find the current screen through gClubHouse, which the constructors of both
 * screens set. Leaving goes through Exit, which drops the session and opens the lobby.
 */
#include "net/club_house.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/audio/ambience.h"
#include "app/res/ffn_font.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "roundui/screen_root.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/load/course_list.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/internet_lobby_link.h"
#include "net/lobby_games.h"
#include "net/lobby_link.h"
#include "net/lobby_screen.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "os/time.h"

// Shared with the lobby screen, which has a chat list of its own; whoever clears it must first
// check that the list is theirs.
ScrollList* gLobbyChatList = nullptr;
ClubHouseScreen* gClubHouse = nullptr;
// Keeps the host's Exit from running twice; EnterHostClubHouse clears it.
int gClubHouseLeaving = 0;

namespace {

constexpr int32_t kChatX = 340, kChatY = 333, kChatWidth = 395, kChatRows = 8;
constexpr int32_t kInputY = 514;
constexpr int32_t kProShopX = 120, kTeeX = 448, kListY = 175, kListWidth = 180;
constexpr int32_t kProShopRows = 18, kTeeRows = 5;
constexpr int32_t kFieldFrame = 6;
// The game's settings: a small panel on the wall above the lists, clear of
// the club-house animation on the right; two columns of two lines.
constexpr int32_t kSettingsX = 150, kSettingsY = 60, kSettingsColumn = 230, kSettingsLineGap = 4;
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;

// The index is looked up at each call, so a pointer from here should not be kept across a change
// of gDrawnOffscreen.
OffscreenBuffer* DrawnBuffer() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuf() { return &gOffscreens[gEraseOffscreen]; }

void MarkAllDirty() {
  const Rect all{0, 0, 800, 600};
  InvalidateScreenRect(&all);
}

// Without the small font the screen's own is used: the club-house works.
FfnFont ChatFont() { return LoadArial9Font(); }

void Box(const char* text, const char* title = nullptr) {
  ShowMessageBox(text, 1, kBoxOk, title);
}

bool AddTo(Screen* s, Control* c) { return AddScreenControl(s, c); }

// Returns null both when memory runs out and when the screen refuses the list, which is then
// already deleted. Rows are added from short-lived buffers, such as MoveRow's text, so the list
// must hold its own copies.
ScrollList* MakeList(Screen* s, int32_t x, int32_t rows, FfnFont font, uint32_t options) {
  auto* l = new (std::nothrow) ScrollList(x, kListY, rows, font, s, options | LIST_FIXED_ROWS, 0, 0,
                                          CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (!l) return nullptr;
  l->SetWidth(kListWidth);
  return AddTo(s, l) ? l : nullptr;
}

TextControl* MakeCancel(Screen* s, FfnFont font) {
  auto* t = new (std::nothrow) TextControl(25, 565, "Cancel", font, s, 0, kAlignLeft, 0, CONTROL_KIND_BUTTON, kShown, 0,
                                           "click1");
  if (!t) return nullptr;
  t->SetColors(0xFFFF, 0, 0, 0);
  t->hotKeys[0] = 'c';
  t->hotKeys[1] = 'C';
  t->hotKeys[2] = KEY_ESCAPE;
  t->hotKeys[3] = 0;
  t->tooltipText = "Return to the Net Games screen.";
  t->fireCallback = CancelClubHouse;
  return AddTo(s, t) ? t : nullptr;
}

// Player ids are unsigned but rows hold signed values. The casts keep the bits, so an id above
// 0x7FFFFFFF is still found, and it is cast back wherever it is sent. A missing list gives null,
// as an unknown id does.
ScrollListItem* FindRow(ScrollList* l, uint32_t id) { return l ? l->FindByData(int32_t(id)) : nullptr; }

void RedrawLists() {
  if (!gClubHouse) return;
  for (ScrollList* l : {gClubHouse->proShopList, gClubHouse->teeList})
    if (l) {
      l->Erase(0);
      l->Draw(0);
    }
}

// Moves a row from one list to the other, keeping its text and id.
void MoveRow(ScrollListItem* row, ScrollList* to) {
  // A null row is accepted, so callers can pass FindRow's result unchecked. A row already in the
  // target list stays where it is.
  if (!row || !to || !row->list || row->list == to) return;
  ScrollList* from = row->list;
  // Text and id are copied out first because the row may not outlive RemoveItem. The buffer holds
  // 15 characters and the terminator, the longest name the room records carry.
  char text[16] = {};
  std::snprintf(text, sizeof text, "%s", row->text ? row->text : "");
  const int32_t id = row->value;
  from->Erase(0);
  to->Erase(0);
  from->RemoveItem(row);
  if (from->selected == row) from->selected = nullptr;
  ScrollListItem::Select(to->AddItem(text, id, nullptr));
  from->Draw(0);
  to->Draw(0);
}

// Looks on the tee first, then in the Pro Shop; an id found in neither changes nothing.
void RemoveRowById(uint32_t id) {
  if (!gClubHouse) return;
  ScrollListItem* row = FindRow(gClubHouse->teeList, id);
  if (!row) row = FindRow(gClubHouse->proShopList, id);
  if (!row) return;
  ScrollList* l = row->list;
  l->Erase(0);
  if (l->selected == row) l->selected = nullptr;
  l->RemoveItem(row);
  l->Draw(0);
}

// The block must have been allocated as an array of bytes. Null is fine, since delete[] accepts
// it.
void FreeBlock(intptr_t block) { delete[] reinterpret_cast<uint8_t*>(block); }

// The box, then back to the main menu: the server closed the connection.
void ServerClosed(bool host) {
  // The box needs the player's answer, so the input block is lifted before it opens.
  gInputBlocked = 0;
  Box("Server closed connection.");
  // Only the host also leaves the session at the lobby, just as its Exit does; a joiner leaves the
  // transport alone.
  if (host && gLobbyLink) gLobbyLink->LeaveSession();
  if (gNetTransport) gNetTransport->LeaveSession();
  StopComm();
  SetCommPhase(COMM_PHASE_IDLE);
  StopAmbience();
  StartRangeAmbience();
  ReturnToMainMenu();
}

// Null on a joiner's screen as well as without a club-house, so the group functions below do
// nothing there.
HostClubHouseScreen* HostScreen() { return dynamic_cast<HostClubHouseScreen*>(gClubHouse); }

// What a start-up result asks of the club-house.
void AfterStartup(StartupResult r) {
  // A start that leaves takes the screen with it, so callers return straight after this. One that
  // stays has the tee button drawn again on the next Idle pass. Any other result needs nothing
  // here.
  if (r == STARTUP_LEAVES) CancelClubHouse();
  if (r == STARTUP_STAYS)
    if (HostClubHouseScreen* h = HostScreen()) h->redrawTeeButton = 1;
}

}  // namespace

// Takes over the control whatever happens: on success it belongs to the screen, on refusal it is
// deleted here. After false the caller must not touch the pointer, which is why members are set
// only when this succeeds.
bool AddScreenControl(Screen* s, Control* c) {
  if (!c) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return false;
  }
  if (s->AddControl(c) != ERR_NONE) {
    delete c;
    return false;
  }
  return true;
}

// ---- ChatEntryField ----

ChatEntryField::ChatEntryField(int32_t x, int32_t y, int32_t width, FfnFont font, Screen* owner, uint32_t maxLength)
    : EditField(x, y, width, font, owner, "", maxLength, 0, kAlignLeft, 0, CONTROL_KIND_TEXT_ENTRY, kShown),
      ownerScreen(owner) {
  allowReservedChars = 1;
}

// Goes past EditField to the general control handling, so a click does not run the edit field's
// own mouse code.
bool ChatEntryField::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  return GenericControl::MouseDown(x, y, buttons);
}

// The room a chat row has, measured from this field's left edge, which is the same kChatX as the
// list's.
int32_t ChatEntryField::LineWidth() const {
  return gLobbyChatList ? gLobbyChatList->ItemRight() - x : kChatWidth;
}

// Accepts a character only if the finished chat line, name included, still fits one row of the
// chat list. The first key also gives the field highlight and focus, so typing works wherever the
// focus was.
bool ChatEntryField::KeyDown(int16_t key) {
  if (!Highlighted()) {
    SetHighlight(1);
    if (ownerScreen) ownerScreen->SetFocus(this);
  }
  // Editing keys skip the width test; otherwise a full line could neither be shortened nor sent.
  switch (key) {
    case KEY_BACKSPACE:
    case KEY_TAB:
    case KEY_ENTER:
    case KEY_ESCAPE:
    case KEY_END:
    case KEY_HOME:
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_DELETE:
      return EditField::KeyDown(key);
    default:
      break;
  }
  char line[kChatLineMax * 2];
  // The same name prefix that SendChatLine puts in front, so that the measured line is the one the
  // others will see.
  std::snprintf(line, sizeof line, "%.15s: %.140s", gNetPlayerName, buffer);
  // The measuring calls take no font of their own, so the field's font has to be set before them.
  if (font) SetFfnFont(font, DrawnBuffer(), kAlignLeft, 0xFFFF, 0, 0, 0);
  const int32_t wide = GetTextWidth(line, int32_t(std::strlen(line))) + GetCharWidth(key & 0xFF);
  // Reaching the width exactly is refused too. With 395 to fill and a line of 390, a character 4
  // wide is accepted (394) and one 5 wide is not (395). The key still counts as handled.
  if (wide >= LineWidth()) return true;
  return EditField::KeyDown(key);
}

// The panel darkens what lies under it, so drawing twice without an Erase between would darken it
// further. The text goes on last.
void ChatEntryField::Draw(int32_t update) {
  const int32_t h = fontHeight ? fontHeight : 12;
  const Rect panel{x - kFieldFrame, y - kFieldFrame, x + fieldWidth + kFieldFrame, y + h + kFieldFrame};
  DrawShadedPanel(&panel, kFieldFrame, DrawnBuffer());
  InvalidateScreenRect(&panel);
  EditField::Draw(update);
}

void ChatEntryField::Erase(int32_t update) {
  // Twice the frame width is cleared on each side. For x 340, y 514, a width of 395 and a height
  // of 12 that is 328 to 747 across and 502 to 538 down.
  const int32_t h = fontHeight ? fontHeight : 12;
  // The panel with the frame drawn around it.
  const Rect r{x - 2 * kFieldFrame, y - 2 * kFieldFrame, x + fieldWidth + 2 * kFieldFrame, y + h + 2 * kFieldFrame};
  // The background comes back from the erase buffer; this is skipped while either buffer has no
  // window.
  if (DrawnBuffer()->window && EraseBuf()->window) {
    CopyBufferRect(DrawnBuffer(), &r, EraseBuf(), &r);
    InvalidateScreenRect(&r);
  }
  GenericControl::Erase(update);
}

// ---- ClubHouseScreen ----

ClubHouseScreen::ClubHouseScreen() : AdvMenu(kClubHouseBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
  FfnFont small = ChatFont();
  if (!small) small = font;
  clubAnimation = ShellAnimation::FromArchive(kClubHouseAnimation, &gMenusDir, 614, 28, ANIM_END_LOOP, 15, 0, 0);
  if (clubAnimation) clubAnimation->Start();
  auto* chat = new (std::nothrow) ScrollList(kChatX, kChatY, kChatRows, small, this, LIST_FIXED_ROWS, 0, 0,
                                             CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (chat) {
    chat->SetWidth(kChatWidth);
    // Set only once the screen has taken the list; a refused one is already deleted.
    if (AddTo(this, chat)) gLobbyChatList = chat;
  }
  // Name, colon, space and text must stay within 80 characters. "Ann" leaves 78 - 3 = 75 for the
  // text, and 3 + 2 + 75 is 80. A name of 78 or more gives 0 instead of wrapping round.
  const size_t nameLength = std::strlen(gNetPlayerName);
  const uint32_t most = nameLength < 78 ? uint32_t(78 - nameLength) : 0;
  auto* input = new (std::nothrow) ChatEntryField(kChatX, kInputY, kChatWidth, small, this, most);
  if (input) {
    input->fireCallback = SendChatLine;
    if (AddTo(this, input)) chatInput = input;
  }
}

ClubHouseScreen::~ClubHouseScreen() {
  // The animation is not among the screen's controls, so it has to be deleted here.
  delete clubAnimation;
  clubAnimation = nullptr;
  // A new club-house registers itself in its constructor, before the old one is deleted; clearing
  // without this test would wipe out the new one's entry.
  if (gClubHouse == this) gClubHouse = nullptr;
  // The next screen (the lobby) is built before this one goes, and its
  // chat list is not ours to forget.
  if (gLobbyChatList && gLobbyChatList->owner == this) gLobbyChatList = nullptr;
}

bool ClubHouseScreen::KeyDown(int16_t key) {
  if (key == KEY_ENTER && chatInput) {
    // A button the player has walked to with Tab takes Enter as a click:
    // Add, Remove and the tee have no hot key, and Enter would otherwise
    // only ever send the chat line. Typing moves the focus to the chat
    // input, so a typed line is still sent by Enter.
    if (focus && focus != chatInput && focus->kind == CONTROL_KIND_BUTTON && focus->IsActive() &&
        focus->Highlighted()) {
      focus->Activate(key);
      return true;
    }
    // Activate leads to SendChatLine through the field's callback, even when the focus lies
    // elsewhere.
    chatInput->Activate(key);
    return true;
  }
  return Screen::KeyDown(key);
}

// The derived screens call this first and handle their network events afterwards.
bool ClubHouseScreen::Idle() {
  AdvMenu::Idle();
  if (clubAnimation) clubAnimation->Update();
  RedrawChangedSettings();
  return true;
}

void ClubHouseScreen::Draw(int32_t update) {
  Screen::Draw(update);
  if (font) SetFfnFont(font, DrawnBuffer(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  DrawTitleBar(498, 135, "On The Tee", nullptr);
  DrawTitleBar(183, 135, "Pro Shop", nullptr);
  DrawSettings();
}

// Makes up to four lines: the tournament's name or else the game's, the mode, the course and the
// level. Empty parts are left out, so a line's place is not fixed. It depends only on the records
// and the course list, which lets RedrawChangedSettings compare two results.
std::vector<std::string> GameSettingsLines(const SessionRecord& session, const SessionRecord& event) {
  std::vector<std::string> lines;
  // Texts of the record are bounded by their fields, terminated or not.
  const auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
  const std::string eventName = text(event.name, sizeof event.name);
  const std::string name = text(session.name, sizeof session.name);
  if (session.eventId != 0 && !eventName.empty()) lines.push_back("Tournament: " + eventName);
  else if (!name.empty()) lines.push_back("Game: " + name);
  const char* mode = LobbyModeName(session.gameMode);
  if (*mode) {
    std::string line = mode;
    // The holes the mode plays; the shoot-out plays its own.
    uint16_t first = 0, count = 0;
    // The first hole counts from zero: first 9 and count 9 give "holes 10-18".
    if (LobbyModeHoles(session.gameMode, &first, &count))
      line += ", holes " + std::to_string(first + 1) + "-" + std::to_string(first + count);
    lines.push_back(line);
  }
  const std::string key = text(session.course, sizeof session.course);
  if (!key.empty()) {
    // By the name the course list gives it; a course this machine lacks by
    // its key.
    std::string course = key;
    CourseListEntry entry;
    const int32_t index = FindCourse(key.c_str());
    if (index >= 0 && GetCourseEntry(index, &entry) == ERR_NONE) {
      char shown[kCourseFieldSize];
      CourseDisplayName(entry, shown, sizeof shown);
      if (shown[0]) course = shown;
    }
    lines.push_back("Course: " + course);
  }
  const char* level = LobbyLevelName(session.level);
  if (*level) lines.push_back(std::string("Level: ") + level);
  return lines;
}

void ClubHouseScreen::DrawSettings() {
  settingsShown = GameSettingsLines(gCurrentSession, gCurrentEvent);
  // The uncut lines are kept beside the shown ones. Comparing against lines cut to their column
  // would make a long name look changed on every Idle pass and redraw the panel each time.
  settingsDrawnFrom = settingsShown;
  FfnFont small = ChatFont();
  if (!small) small = font;
  if (!small) return;
  SetFfnFont(small, DrawnBuffer(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  const int32_t step = GetFontHeight() + kSettingsLineGap;
  // Two lines share a row and an odd one gets its own: three lines take (3 + 1) / 2 = 2 rows.
  const int32_t rows = (int32_t(settingsShown.size()) + 1) / 2;
  if (rows == 0) return;
  // The gap after the last row is taken off again: two rows with a step of 16 end at 60 + 32 - 4 +
  // 6 = 94.
  const Rect panel{kSettingsX - 2 * kFieldFrame, kSettingsY - kFieldFrame, kSettingsX + 2 * kSettingsColumn,
                   kSettingsY + rows * step - kSettingsLineGap + kFieldFrame};
  DrawShadedPanel(&panel, kFieldFrame, DrawnBuffer());
  // With the frame the panel draws around itself.
  settingsPanel = Rect{panel.left - kFieldFrame, panel.top - kFieldFrame, panel.right + kFieldFrame,
                       panel.bottom + kFieldFrame};
  for (size_t k = 0; k < settingsShown.size(); ++k) {
    // A line too long for its column (a name from the network) is cut, and
    // kept as it shows.
    std::string& line = settingsShown[k];
    // Characters are dropped from the end until the line fits 230 - 12 = 218 pixels.
    size_t n = line.size();
    while (n > 0 && GetTextWidth(line.c_str(), int32_t(n)) > kSettingsColumn - 2 * kFieldFrame) --n;
    line.resize(n);
    // Lines run across, then down: 0 and 1 fill the first row, and 2 starts the second at x 150
    // with 3 beside it at x 380.
    DrawText(kSettingsX + int32_t(k % 2) * kSettingsColumn, kSettingsY + int32_t(k / 2) * step, line.c_str());
  }
  InvalidateScreenRect(&panel);
}

// Called on every Idle pass, so it rebuilds the lines but draws only when they differ from those
// last drawn.
void ClubHouseScreen::RedrawChangedSettings() {
  if (settingsPanel.right <= settingsPanel.left) return;  // not drawn yet
  if (GameSettingsLines(gCurrentSession, gCurrentEvent) == settingsDrawnFrom) return;
  // The panel darkens what is under it: the wall comes back first.
  const Rect old = settingsPanel;
  if (DrawnBuffer()->window && EraseBuf()->window) CopyBufferRect(DrawnBuffer(), &old, EraseBuf(), &old);
  InvalidateScreenRect(&old);
  DrawSettings();
}

void ClubHouseScreen::Enter() {
  AdvMenu::Enter();
  if (clubAnimation) clubAnimation->Update();
}

void ClubHouseScreen::Leave() {
  AdvMenu::Leave();
  if (clubAnimation) clubAnimation->Erase();
}

// ---- entry and the shared operations ----

namespace {
// The new screen is already built when this runs, and the old one is deleted only now.
// gCurrentScreen is emptied first, so nothing called from the old destructor can reach a
// half-deleted screen. next is null when memory ran out, hence the tests.
void Replace(ClubHouseScreen* next, int phase) {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  gClubHouse = next;
  gCurrentScreen = next;
  if (next) {
    next->Enter();
    next->Draw(0);
  }
  MarkAllDirty();
  SetCommPhase(phase);
}
}  // namespace

void EnterHostClubHouse() {
  // Cleared before the screen is built, so that nothing is left from an earlier visit. With
  // gClubHouseLeaving still set, Exit would return without leaving.
  gHostStartRunning = 0;
  gHostStarted = 0;
  gClubHouseLeaving = 0;
  Replace(new (std::nothrow) HostClubHouseScreen(), COMM_PHASE_HOST_CLUBHOUSE);
}

void EnterJoinClubHouse() {
  // gClubHouseLeaving is not needed here, because the joiner's Exit does not look at it.
  gJoinStarted = 0;
  gJoinStartupBegun = 0;
  Replace(new (std::nothrow) JoinClubHouseScreen(), COMM_PHASE_JOIN_CLUBHOUSE);
}

// Serves the Cancel button and the Idle methods alike. Exit opens the lobby in place of this
// screen, so the Idle methods return at once after calling it and touch no member.
void CancelClubHouse(GenericControl*) {
  gInputBlocked = 0;
  if (gClubHouse) gClubHouse->Exit();
}

void MoveToTee(ScrollListItem* row) {
  if (gClubHouse) MoveRow(row, gClubHouse->teeList);
}

void MoveToWaitingList(ScrollListItem* row) {
  if (gClubHouse) MoveRow(row, gClubHouse->proShopList);
}

// Takes over the text, which must come from new char[], and frees it even when there is no list to
// show it.
void AddChatLine(intptr_t textBlock) {
  auto* text = reinterpret_cast<char*>(textBlock);
  if (gLobbyChatList && text) {
    gLobbyChatList->Erase(0);
    ScrollListItem::Select(gLobbyChatList->AddItem(text, 0, nullptr));
    // The selection is dropped again so that no chat line stays chosen.
    gLobbyChatList->selected = nullptr;
    gLobbyChatList->Draw(0);
  }
  delete[] text;
}

void SendChatLine(GenericControl*) {
  ChatEntryField* input = gClubHouse ? gClubHouse->chatInput : nullptr;
  if (!input) return;
  // The field's most length keeps the line within 80 characters; the cut
  // is a second guard.
  char line[128];
  std::snprintf(line, sizeof line, "%.15s: %.78s", gNetPlayerName, input->buffer);
  line[kChatLineMax] = 0;
  // An empty field sends nothing, though it is still cleared and redrawn.
  if (gNetTransport && input->buffer[0]) gNetTransport->SendChat(line);
  input->Erase(0);
  input->SetText("");
  input->Draw(0);
}

// Reads a code of four bytes, a count of four, then the entries: id at 0, flags at 4, name from 8.
// Returns 0 with out left empty when the block is missing, too short or claims too many entries.
int ReadRoomList(const uint8_t* block, uint32_t length, std::vector<RoomRow>* out) {
  out->clear();
  if (!block || length < 8) return 0;
  const uint32_t count = getle32(block + 4);
  // The count is bounded before it is multiplied; a huge one could otherwise wrap round to a small
  // length and pass.
  if (count > kMaxRoomEntries || length < 8 + kRoomEntrySize * count) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block + 8 + kRoomEntrySize * i;
    RoomRow r;
    r.id = getle32(e);
    r.inGroup = (e[4] & kRoomInGroup) != 0;
    // The sender need not have terminated the name: 15 bytes are taken and the sixteenth is set to
    // zero.
    std::memcpy(r.name, e + 8, 15);
    r.name[15] = 0;
    out->push_back(r);
  }
  return 1;
}

// Writes the layout ReadRoomList takes. Rows beyond kMaxRoomEntries are dropped, because the
// reader refuses a larger count outright, and bytes not written stay zero.
std::vector<uint8_t> BuildRoomList(const std::vector<RoomRow>& rows) {
  const uint32_t count = uint32_t(rows.size() > kMaxRoomEntries ? kMaxRoomEntries : rows.size());
  std::vector<uint8_t> b(8 + kRoomEntrySize * count, 0);
  putleint(b.data(), SC_ROOM_LIST, 4);
  putleint(b.data() + 4, count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = b.data() + 8 + kRoomEntrySize * i;
    putleint(e, rows[i].id, 4);
    e[4] = rows[i].inGroup ? kRoomInGroup : 0;
    std::memcpy(e + 8, rows[i].name, 15);
  }
  return b;
}

// ---- the host ----

HostClubHouseScreen::HostClubHouseScreen() {
  cancelButton = MakeCancel(this, font);
  proShopList = MakeList(this, kProShopX, kProShopRows, font, 0);
  // The group stops at four golfers, so five rows hold it without a scroll bar.
  teeList = MakeList(this, kTeeX, kTeeRows, font, LIST_NO_SCROLL_BAR);
  if (proShopList)
    proShopList->fireCallback = [](GenericControl* c) {
      auto* l = static_cast<ScrollList*>(c);
      if (l->lastButtons & MOUSE_DOUBLE_CLICK) AddSelectedToGroup();
      else UpdateGroupButtons();
    };
  if (teeList) {
    teeList->fireCallback = [](GenericControl* c) {
      auto* l = static_cast<ScrollList*>(c);
      if (l->lastButtons & MOUSE_DOUBLE_CLICK) RemoveSelectedFromGroup();
      else UpdateGroupButtons();
    };
    // The host is on the tee from the start, so itemCount includes the host. The row is disabled,
    // and RemoveSelectedFromGroup refuses it as well.
    const uint32_t own = gComm ? gComm->GetPlayerId() : 0;
    if (ScrollListItem* me = teeList->AddItem(gNetPlayerName, int32_t(own), nullptr))
      ScrollListItem::SetEnabled(me, 0);
  }
  auto* tee = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "teeoff");
  if (tee) {
    tee->normalImage = ShellAnimation::FromArchive("buttee.fsh", &gMenusDir, 670, 182, ANIM_END_LOOP, 15, 0, 0);
    tee->highlightImage = ShellAnimation::FromArchive("animtee.fsh", &gMenusDir, 670, 182, ANIM_END_LOOP, 0, 1, 0);
    tee->pressedImage = ShellAnimation::FromArchive("animtee.fsh", &gMenusDir, 670, 182, ANIM_END_HOLD_LAST, 35, 0, 0);
    tee->tooltipText = "Start the game!";
    tee->fireCallback = OnTeeOff;
    if (AddTo(this, tee)) teeButton = tee;
  }
  auto* add = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "click1");
  if (add) {
    add->SetNormalImage("golfrs-c.fsh", 335, 165, ANIM_END_LOOP, 0, 1);
    add->SetHighlightImage("golfrs-e.fsh", 335, 165, ANIM_END_LOOP, 0, 1);
    add->tooltipText = "Add the selected golfer to the group.";
    add->fireCallback = AddSelectedToGroup;
    if (AddTo(this, add)) addButton = add;
  }
  auto* rem = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "click1");
  if (rem) {
    rem->SetNormalImage("golfrs-c.fsh", 335, 240, ANIM_END_LOOP, 0, 2);
    rem->SetHighlightImage("golfrs-e.fsh", 335, 240, ANIM_END_LOOP, 0, 2);
    rem->tooltipText = "Remove the selected golfer from the group.";
    rem->fireCallback = RemoveSelectedFromGroup;
    if (AddTo(this, rem)) removeButton = rem;
  }
  // Set already here, before Replace does it, because UpdateGroupButtons finds the screen through
  // gClubHouse.
  gClubHouse = this;
  UpdateGroupButtons();
}

HostClubHouseScreen::~HostClubHouseScreen() = default;

// Read from the lists at each call, so a start takes the group as it stands at that moment. A
// missing list gives an empty half.
HostGroup HostClubHouseScreen::Group() const {
  HostGroup g;
  for (ScrollListItem* i = teeList ? teeList->head : nullptr; i; i = i->next) g.tee.push_back(uint32_t(i->value));
  for (ScrollListItem* i = proShopList ? proShopList->head : nullptr; i; i = i->next)
    g.proShop.push_back(uint32_t(i->value));
  return g;
}

// Add needs someone waiting and a group below four; Remove needs someone on the tee besides the
// host. With the host alone and nobody waiting both are off. It has to be called after each change
// to either list.
void UpdateGroupButtons() {
  HostClubHouseScreen* h = HostScreen();
  if (!h) return;
  const int32_t group = h->teeList ? h->teeList->itemCount : 0;
  const int32_t waiting = h->proShopList ? h->proShopList->itemCount : 0;
  if (h->addButton) {
    h->addButton->Erase(0);
    h->addButton->Enable(waiting > 0 && group < 4 ? 1 : 0, 0);
    h->addButton->Draw(0);
  }
  if (h->removeButton) {
    h->removeButton->Erase(0);
    h->removeButton->Enable(group > 1 ? 1 : 0, 0);
    h->removeButton->Draw(0);
  }
}

void AddSelectedToGroup(GenericControl*) {
  HostClubHouseScreen* h = HostScreen();
  if (!h || !h->proShopList || !h->teeList) return;
  ScrollListItem* row = h->proShopList->selected;
  // The limit is tested again because a double click in the list gets here without going through
  // the button.
  if (!row || h->teeList->itemCount >= 4) return;
  // Sent before the move: MoveToTee removes this row from its list, and its value must be read
  // while it still exists.
  if (gNetTransport) gNetTransport->SendAddToGroup(uint32_t(row->value));
  MoveToTee(row);
  UpdateGroupButtons();
}

void RemoveSelectedFromGroup(GenericControl*) {
  HostClubHouseScreen* h = HostScreen();
  if (!h || !h->teeList) return;
  ScrollListItem* row = h->teeList->selected;
  const uint32_t own = gComm ? gComm->GetPlayerId() : 0;
  // The host cannot leave its own group.
  if (!row || uint32_t(row->value) == own) return;
  if (gNetTransport) gNetTransport->SendRemoveFromGroup(uint32_t(row->value));
  MoveToWaitingList(row);
  UpdateGroupButtons();
}

const char* const kNoWelcomeText = "The game server has not confirmed this game yet. Please try again.";

namespace {

// The Internet session this machine created has no id from the game server
// yet: its score card would be posted under no group, and once the round
// starts the link that brings the id is closed.
bool SessionAwaitsWelcome() {
  // The wait applies only while the Internet link is the lobby link in use; with another link the
  // tee-off goes straight on.
  return gInternetLobbyLink && static_cast<LobbyLink*>(gInternetLobbyLink) == gLobbyLink &&
         gInternetLobbyLink->AwaitsWelcome();
}

}  // namespace

void OnTeeOff(GenericControl*) {
  HostClubHouseScreen* h = HostScreen();
  if (!h || !h->teeList) return;
  // Nothing starts yet: Idle calls this function again once the id has come, or gives up at the
  // deadline.
  if (SessionAwaitsWelcome()) {
    h->waitingForWelcome = 1;
    h->welcomeDeadline = StartupNow() + kWelcomeWaitMs;
    return;
  }
  h->waitingForWelcome = 0;
  // With two golfers the only connection needed is the one between host and joiner, which exists
  // already, so the game starts at once.
  if (h->teeList->itemCount <= 2) {
    AfterStartup(StartHostedGame(h->Group()));
    return;
  }
  // With three or more, the joiners must also connect to each other. They get the peer lists, and
  // the start follows in Idle on SESSION_ALL_READY, or the wait ends at the deadline.
  h->waitingForPeers = 1;
  h->peerDeadline = StartupNow() + kPeerMeshMs;
  if (gNetTransport) gNetTransport->SendPeerLists();
}

// The others are told first, then the row is added here. As the room list is built after that, the
// newcomer finds its own name in it too.
void OnPlayerArrived(uint32_t id, const char* name) {
  HostClubHouseScreen* h = HostScreen();
  if (!h || !h->proShopList) return;
  uint8_t entry[kRoomEntrySize] = {};
  putleint(entry, id, 4);
  std::strncpy(reinterpret_cast<char*>(entry + 8), name ? name : "", 15);
  if (gNetTransport) gNetTransport->SendPlayerEntered(entry);
  h->proShopList->Erase(0);
  ScrollListItem::Select(h->proShopList->AddItem(reinterpret_cast<char*>(entry + 8), int32_t(id), nullptr));
  h->proShopList->Draw(0);
  UpdateGroupButtons();
  // The newcomer gets the whole room: the Pro Shop first, then the group.
  std::vector<RoomRow> rows;
  for (int pass = 0; pass < 2; ++pass)
    for (ScrollListItem* i = (pass ? h->teeList : h->proShopList)->head; i; i = i->next) {
      RoomRow r;
      r.id = uint32_t(i->value);
      r.inGroup = pass == 1;
      std::snprintf(r.name, sizeof r.name, "%s", i->text ? i->text : "");
      rows.push_back(r);
    }
  const std::vector<uint8_t> list = BuildRoomList(rows);
  if (gNetTransport) gNetTransport->SendRoomList(id, list.data());
}

// Tells the rest of the room, then takes the row out of whichever list holds it. A place freed in
// a full group can switch the Add button on again.
void OnPlayerDeparted(uint32_t id, const char* name) {
  uint8_t entry[kRoomEntrySize] = {};
  putleint(entry, id, 4);
  std::strncpy(reinterpret_cast<char*>(entry + 8), name ? name : "", 15);
  if (gNetTransport) gNetTransport->SendPlayerLeft(entry);
  RemoveRowById(id);
  UpdateGroupButtons();
}

bool HostClubHouseScreen::Idle() {
  ClubHouseScreen::Idle();
  // The signed difference stays right when the clock wraps. With a deadline of 0x10, a time of
  // 0xFFFFFFF0 gives -32 and the wait goes on; a time of 0x20 gives 16 and it is over.
  if (waitingForPeers && int32_t(StartupNow() - peerDeadline) >= 0) {
    // Once: a start that failed and kept the screen would otherwise throw
    // the host out again and again.
    waitingForPeers = 0;
    Box("Timeout waiting for players to connect to each other.");
    CancelClubHouse();
    return true;
  }
  if (waitingForWelcome) {
    if (!SessionAwaitsWelcome()) {
      // The id came: the tee-off goes on as pressed.
      waitingForWelcome = 0;
      // The whole tee-off is run again, so the group's size is judged as it is now, not as it was
      // when the button was pressed.
      OnTeeOff(teeButton);
      return true;
    }
    if (int32_t(StartupNow() - welcomeDeadline) >= 0) {
      waitingForWelcome = 0;
      Box(kNoWelcomeText);
      return true;
    }
  }
  if (redrawTeeButton && teeButton) {
    teeButton->Erase(0);
    teeButton->Draw(0);
    redrawTeeButton = 0;
  }
  if (!gNetTransport) return true;
  os::Msg e;
  // One event a pass; the rest wait in the transport for the next passes.
  if (!gNetTransport->GetEvent(&e)) return true;
  const uint32_t code = uint32_t(e.wp);
  switch (code) {
    case LOBBY_OPERATOR_MESSAGE:
      gInputBlocked = 0;
      Box(reinterpret_cast<const char*>(e.lp), "Message from Server Operator:");
      break;
    case LOBBY_DISCONNECTED:
      // The parameter is a reason number, not a block, so there is nothing to free. The screen may
      // have been left by now, hence the return.
      OnLobbyDisconnected(uint32_t(e.lp));
      return true;
    case SESSION_PEER_ADDED:
    case SESSION_PEER_REMOVED: {
      auto* p = reinterpret_cast<PeerEvent*>(e.lp);
      if (p) {
        char name[16] = {};
        std::snprintf(name, sizeof name, "%.15s", p->name);
        if (code == SESSION_PEER_ADDED) OnPlayerArrived(p->id, name);
        else OnPlayerDeparted(p->id, name);
      }
      break;
    }
    case SESSION_ALL_READY:
      // The group has meshed: the mesh deadline is off, whatever the start
      // then does.
      waitingForPeers = 0;
      AfterStartup(StartHostedGame(Group()));
      return true;
    case SESSION_HOST_LOST:
      gInputBlocked = 0;
      break;
    case SESSION_CHAT:
      AddChatLine(e.lp);
      // AddChatLine has freed the text already, so this must not go on to FreeEventParam.
      return true;
    case COMM_NETWORK_ERROR:
      if (e.lp) Box(reinterpret_cast<const char*>(e.lp));
      break;
    default:
      break;
  }
  // Cases that break out of the switch leave their parameter to be released here, after the last
  // use of its text or peer record.
  FreeEventParam(code, e.lp);
  return true;
}

void HostClubHouseScreen::OnLobbyDisconnected(uint32_t reason) {
  // Other reasons leave the club-house open.
  if (reason == 3) ServerClosed(true);
}

void HostClubHouseScreen::Exit() {
  // Leaving can be asked for by the button, a timeout or a failed start; only the first request
  // closes the session and opens the lobby.
  if (gClubHouseLeaving) return;
  gClubHouseLeaving = 1;
  // The lobby no longer lists the game, and every peer connection closes.
  if (gLobbyLink) gLobbyLink->LeaveSession();
  if (gNetTransport) gNetTransport->LeaveSession();
  OpenLobbyScreen();
}

// ---- the joiner ----

JoinClubHouseScreen::JoinClubHouseScreen() {
  // The lists get no callbacks and there are no group buttons: a joiner cannot change the group.
  // Its own row arrives with the host's room list.
  cancelButton = MakeCancel(this, font);
  proShopList = MakeList(this, kProShopX, kProShopRows, font, 0);
  teeList = MakeList(this, kTeeX, kTeeRows, font, LIST_NO_SCROLL_BAR);
  gClubHouse = this;
}

JoinClubHouseScreen::~JoinClubHouseScreen() = default;

bool JoinClubHouseScreen::Idle() {
  ClubHouseScreen::Idle();
  os::Msg e;
  if (gNetTransport && gNetTransport->GetEvent(&e)) {
    const uint32_t code = uint32_t(e.wp);
    switch (code) {
      case LOBBY_OPERATOR_MESSAGE:
        Box(reinterpret_cast<const char*>(e.lp), "Message from Server Operator:");
        break;
      case LOBBY_DISCONNECTED:
        OnLobbyDisconnected(uint32_t(e.lp));
        return true;
      case SESSION_HOST_LOST:
        gInputBlocked = 0;
        Box(e.lp ? "Game host canceled the game." : "Could not connect to game host.");
        CancelClubHouse();
        return true;
      case SESSION_ROOM_LIST: {
        auto* b = reinterpret_cast<const uint8_t*>(e.lp);
        std::vector<RoomRow> rows;
        // The transport took the record at its exact length for its count.
        const uint32_t count = b ? getle32(b + 4) : 0;
        // The event brings no length, so it is worked out from the count, which is bounded first.
        // A list that fails the check leaves the rows on screen as they were.
        if (b && count <= kMaxRoomEntries && ReadRoomList(b, 8 + kRoomEntrySize * count, &rows)) {
          for (ScrollList* l : {proShopList, teeList})
            if (l) {
              l->Erase(0);
              l->Clear();
            }
          for (const RoomRow& r : rows)
            if (ScrollList* l = r.inGroup ? teeList : proShopList) l->AddItem(r.name, int32_t(r.id), nullptr);
          RedrawLists();
        }
        FreeBlock(e.lp);
        return true;
      }
      case SESSION_PLAYER_ENTERED:
      case SESSION_PLAYER_LEFT: {
        auto* b = reinterpret_cast<const uint8_t*>(e.lp);
        if (b) {
          // Four bytes stand before the entry, so the id is at offset 4 and the name at 4 + 8 =
          // 12.
          const uint32_t id = getle32(b + 4);
          char name[16] = {};
          std::memcpy(name, b + 4 + 8, 15);
          if (code == SESSION_PLAYER_ENTERED) {
            if (proShopList) {
              proShopList->Erase(0);
              proShopList->AddItem(name, int32_t(id), nullptr);
              proShopList->Draw(0);
            }
          } else {
            RemoveRowById(id);
          }
        }
        FreeBlock(e.lp);
        return true;
      }
      case SESSION_PLAYER_GROUPED:
        // The parameter is the player's id itself, with nothing to free. An id that is not in the
        // list gives a null row, which MoveRow ignores.
        MoveToTee(FindRow(proShopList, uint32_t(e.lp)));
        return true;
      case SESSION_PLAYER_UNGROUPED:
        MoveToWaitingList(FindRow(teeList, uint32_t(e.lp)));
        return true;
      case SESSION_CHAT:
        AddChatLine(e.lp);
        return true;
      case COMM_NETWORK_ERROR:
        if (e.lp) Box(reinterpret_cast<const char*>(e.lp));
        // Freed here because this case returns without reaching the common release below.
        FreeEventParam(code, e.lp);
        CancelClubHouse();
        return true;
      default:
        break;
    }
    FreeEventParam(code, e.lp);
    return true;
  }
  // Reached only in a pass that brought no event, so waiting events are handled before the
  // joiner's start moves on.
  AfterStartup(JoinerStartupEntry());
  return true;
}

void JoinClubHouseScreen::OnLobbyDisconnected(uint32_t reason) {
  if (reason == 3) ServerClosed(false);
}

void JoinClubHouseScreen::Exit() {
  if (gNetTransport) gNetTransport->LeaveSession();
  // EnterJoinClubHouse clears gJoinStarted, so the ambience is started again only if a start set
  // it during this visit.
  if (gJoinStarted) StartClubhouseAmbience();
  OpenLobbyScreen();
}
