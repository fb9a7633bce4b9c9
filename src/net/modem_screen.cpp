/*
 * Runs the modem screen: the phone book and its file, the status panel, dialling, and the dialog
 * that sets up a hosted game. The constructor loads the book into the list and the destructor
 * saves it, while the callbacks in between reach the controls through the globals below. A dial is
 * checked and prepared on the screen's thread, then placed and waited for on a thread of its own.
 * That thread touches no controls: its result goes back as a queue entry, and Idle runs the
 * start-up pump.
 */
#include "net/modem_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/log.h"
#include "app/util/registry.h"
#include "course/load/course_list.h"
#include "front/dialog_image_button.h"
#include "front/message_box.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/message_queue.h"
#include "net/modem_startup.h"
#include "net/modem_transport.h"
#include "net/net_connection.h"
#include "net/net_golfer.h"
#include "net/net_screen_parts.h"
#include "net/tapi_mgr.h"
#include "os/thread.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/golfer.h"

// Set by the screen's constructor and cleared by its destructor, as are the control pointers
// below. A control that could not be created leaves its pointer null even while the screen is up,
// so callbacks test both.
ModemScreen* gModemScreen = nullptr;
std::atomic<int32_t> gModemStatusIndex{0};
// Together with gModemConnectionActive this keeps a second dial from starting: OnDialModemGame
// takes both flags, and its early exits have to give them back.
std::atomic<int32_t> gModemButtonsUsable{1};
std::atomic<int32_t> gModemDialInProgress{0};
std::atomic<int32_t> gModemCancelLock{0};
std::atomic<int32_t> gModemWatchdogArmed{0};
std::atomic<int32_t> gModemConnectionActive{0};
ScrollList* gPhoneList = nullptr;
PhoneEditField* gPhoneNameField = nullptr;
PhoneEditField* gPhoneNumberField = nullptr;
ImageButton* gModemHostButton = nullptr;
ImageButton* gModemDialButton = nullptr;
ImageButton* gModemCancelButton = nullptr;

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr uint16_t kMainMenuId = 109;
constexpr size_t kDialBufferBytes = 50;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

// The area is clipped to the drawn buffer first, so callers may pass rectangles that hang over its
// edge; one wholly outside does nothing. The restored part is also invalidated, so callers need
// not do that.
void RestoreFromErase(const Rect& r) {
  Rect c = r;
  const Rect all = Drawn()->rect;
  c.left = std::max(c.left, all.left);
  c.top = std::max(c.top, all.top);
  c.right = std::min(c.right, all.right);
  c.bottom = std::min(c.bottom, all.bottom);
  if (c.left >= c.right || c.top >= c.bottom) return;
  CopyBufferRect(Drawn(), &c, EraseBuffer(), &c);
  InvalidateScreenRect(&c);
}

void Box(const char* text, const char* title = nullptr) { ShowMessageBox(text, 1, kBoxOk, title); }

// A box over the screen takes its pictures with it; they come back here.
void RedrawAfterBox() {
  // The box may have been answered after the screen changed, so the redraw happens only while this
  // one is still current.
  if (gModemScreen && gCurrentScreen == gModemScreen) {
    gModemScreen->Enter();
    InvalidateDrawnBuffer();
  }
}

// The size must be at least 1, as size - 1 would otherwise wrap. Clearing the whole buffer first
// gives the terminator and leaves no old bytes behind the text; a null text gives an empty one.
void CopyText(char* out, size_t size, const char* text) {
  std::memset(out, 0, size);
  if (text) std::memcpy(out, text, strnlen(text, size - 1));
}

// A dial under way: the number it dials (owned), the transport held for it
// and the queue its result goes to.
struct DialCall {
  // ModemDialThread frees the number, and the thread's wrapper frees the DialCall itself. If the
  // thread never starts, OnDialModemGame frees both.
  char* number;
  ModemTransport* transport;
  MessageQueue* queue;
};
// sDialEnded is set as the last step of the thread's work, so once it is true a join has next to
// nothing left to wait for.
os::Thread* sDialThread = nullptr;
std::atomic<bool> sDialEnded{false};

// ModemStatusText indexes this directly with the MODEM_STATUS_ values, so the order of the texts
// must follow them.
const char* const kStatusTexts[kModemStatusCount] = {
    "not set...",         "Waiting...",       "Dialing...",      "Connected.",
    "Talking to host.",   "Waiting for game to start...", "Game starting...", "Canceling Game...",
    "Waiting for call...", "Call answered.",  "Initializing modem...", "Lost connection...",
};

}  // namespace

// ---- the phone book file ----------------------------------------------

PhoneListState ParsePhoneList(const uint8_t* bytes, size_t size, PhoneEntry* entries, int32_t* count,
                              bool* fuller) {
  *count = 0;
  if (fuller) *fuller = false;
  // Without the tag the file belongs to something else and is reported as foreign. With the tag
  // but a header cut short it still counts as a phone book, an empty one.
  if (!bytes || size < 4 || getle32(bytes) != kPhoneListTag) return PHONE_LIST_FOREIGN;
  if (size < kPhoneHeaderBytes) return PHONE_LIST_READ;
  uint32_t n = getle32(bytes + 4);
  // A count past the buffer keeps the first 99; a file cut short keeps the
  // whole entries it holds.
  if (fuller) *fuller = n > uint32_t(kPhoneListMax);
  n = std::min<uint32_t>(n, uint32_t(kPhoneListMax));
  // The division drops a partial entry: with room for two and a half entries after the header, n
  // becomes 2. No entry is thus read past the end of bytes, whatever count the file claims.
  n = std::min<uint32_t>(n, uint32_t((size - kPhoneHeaderBytes) / kPhoneEntryBytes));
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = bytes + kPhoneHeaderBytes + i * kPhoneEntryBytes;
    PhoneEntry& out = entries[i];
    std::memcpy(out.name, e, kPhoneNameBytes);
    std::memcpy(out.number, e + kPhoneNameBytes, kPhoneNumberBytes);
    // The file may fill a field to its last byte, so the terminator is forced before anything
    // treats the field as a string.
    out.name[kPhoneNameBytes - 1] = 0;
    out.number[kPhoneNumberBytes - 1] = 0;
  }
  *count = int32_t(n);
  return PHONE_LIST_READ;
}

// The count is clamped to 0..kPhoneListMax, so a negative one writes a header with no entries.
void FormatPhoneList(const PhoneEntry* entries, int32_t count, std::vector<uint8_t>* out) {
  const uint32_t n = uint32_t(std::clamp(count, 0, kPhoneListMax));
  // Sizes the output and zeroes it in one step; the copies below rely on this for their
  // terminators and padding.
  out->assign(kPhoneHeaderBytes + n * kPhoneEntryBytes, 0);
  putle32(out->data(), kPhoneListTag);
  putle32(out->data() + 4, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* e = out->data() + kPhoneHeaderBytes + i * kPhoneEntryBytes;
    // Written terminated, with zeros after the text.
    const size_t nameLength = strnlen(entries[i].name, kPhoneNameBytes - 1);
    const size_t numberLength = strnlen(entries[i].number, kPhoneNumberBytes - 1);
    std::memcpy(e, entries[i].name, nameLength);
    std::memcpy(e + kPhoneNameBytes, entries[i].number, numberLength);
  }
}

PhoneListState ReadPhoneList(PhoneEntry* entries, int32_t* count, bool* fuller) {
  *count = 0;
  if (fuller) *fuller = false;
  std::vector<uint8_t> bytes;
  // Reading stops after the header and 99 entries. A fuller file is still noticed, since
  // ParsePhoneList goes by the count in the header and not by the bytes read.
  const uint32_t limit = uint32_t(kPhoneHeaderBytes + kPhoneListMax * kPhoneEntryBytes);
  const ErrorCode read = ReadFileHead(&gInstallDir, kPhoneListFile, limit, &bytes);
  // Kept apart from a failed read because the screen treats them differently: a missing book is
  // created when the screen closes, an unreadable one is never overwritten.
  if (read == ERR_FILE_NOT_FOUND) return PHONE_LIST_MISSING;
  if (read != ERR_NONE) return PHONE_LIST_UNREADABLE;
  return ParsePhoneList(bytes.data(), bytes.size(), entries, count, fuller);
}

int WritePhoneList(const PhoneEntry* entries, int32_t count) {
  std::vector<uint8_t> bytes;
  FormatPhoneList(entries, count, &bytes);
  return WriteFileAtomic(&gInstallDir, kPhoneListFile, bytes.data(), uint32_t(bytes.size())) == ERR_NONE ? 1 : 0;
}

bool IsDialableNumber(const char* number) {
  if (!number) return false;
  // A text with no terminator within kPhoneNumberBytes gives that full length and is refused. The
  // length also stops before any zero byte, which strchr below would otherwise accept as a match.
  const size_t length = strnlen(number, kPhoneNumberBytes);
  if (length == 0 || length >= kPhoneNumberBytes) return false;
  bool digit = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = number[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (!std::strchr(" -+,()", c)) return false;
  }
  // Punctuation alone is no number: "+(-)" passes the loop but has no digit.
  return digit;
}

// ---- modes and status ---------------------------------------------------

int32_t ModemModeOfGame() {
  // The result is a row of MODEM_MODE_TABLE, in the order the dialog offers the modes. Nine holes
  // from the first give range 0, nine from any other hole 1, and every other length 2. A skins
  // game over nine holes with firstHole 9 is therefore 4 + 1 = 5. With no game, or a type not
  // listed, the answer is 1.
  if (!gGame) return 1;
  const GameHeader& h = gGame->header;
  const int32_t range = h.holeCount == 9 ? (h.firstHole == 0 ? 0 : 1) : 2;
  switch (gGame->gameType) {
    case GAME_TYPE_STROKE: return 1 + range;
    case GAME_TYPE_TOURNAMENT: return 0;
    case GAME_TYPE_SKINS: return 4 + range;
    case GAME_TYPE_SHOOTOUT: return 7;
    default: return 1;
  }
}

const char* ModemStatusText(int32_t index) {
  return index >= 0 && index < kModemStatusCount ? kStatusTexts[index] : "";
}

void SetModemStatus(ModemScreen* screen, int32_t index, int32_t flush) {
  // Remembered even when nothing can be painted, since Draw shows the status again from this
  // value.
  gModemStatusIndex = index;
  if (index == MODEM_STATUS_NOT_SET || !screen) return;
  // The panel is drawn with a 10-pixel border, so the area restored is 10 pixels larger on each
  // side: 450 - 10 = 440, 750 + 10 = 760. Restoring it first removes the previous text.
  RestoreFromErase(Rect{440, 390, 760, 460});
  const Rect panel{450, 400, 750, 450};
  DrawShadedPanel(&panel, 10, Drawn());
  if (screen->font) {
    SetFfnFont(screen->font, Drawn(), kAlignCentre, 0xFFFF, 0x0000, 0, 1);
    DrawText(600, 412, ModemStatusText(index));
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  const Rect area{440, 390, 760, 460};
  InvalidateScreenRect(&area);
  // A caller about to do slow work on this same thread passes 1, as OnDialModemGame does before
  // StartComm, so that the text is shown before that work begins.
  if (flush) FlushScreen();
}

// ---- the phone book's fields --------------------------------------------

PhoneEditField::PhoneEditField(int32_t x_, int32_t y_, int32_t width, FfnFont font_, Screen* owner_,
                               uint32_t maxLength_)
    : EditField(x_, y_, width, font_, owner_, "", maxLength_, 0, kAlignLeft, 0, CONTROL_KIND_TEXT_ENTRY, kShown) {
  // The caret belongs to entry mode, and a new field is not in it; SetEntryMode shows the caret
  // later.
  HideCaret();
}

PhoneEditField::~PhoneEditField() {
  // The callbacks and the other field's methods go through these globals, so they must not keep
  // pointing at a deleted field.
  if (gPhoneNameField == this) gPhoneNameField = nullptr;
  if (gPhoneNumberField == this) gPhoneNumberField = nullptr;
}

// The argument t must not point into original, which CopyText clears before it reads the text.
void PhoneEditField::SetText(const char* t) {
  // The field keeps what it was given (Escape restores it), but no more than
  // typing could put in it: a book entry from a file may be longer or wider,
  // and its text and caret would then run past the field onto the screen.
  CopyText(original, sizeof original, t);
  // The text is limited by count first and then by width, characters being taken off the end until
  // it is narrower than fieldWidth. The font has to be selected before GetTextWidth measures with
  // it.
  size_t length = strnlen(original, std::min<size_t>(maxLength, sizeof original - 1));
  SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 0);
  while (length > 0 && GetTextWidth(original, int32_t(length)) >= fieldWidth) --length;
  original[length] = 0;
  EditField::SetText(original);
}

bool PhoneEditField::KeyDown(int16_t key) {
  // There are three cases: a lit field takes the key, a field in entry that lost its light takes
  // both light and focus back first, and any other field declines with false.
  if (Highlighted()) return EditField::KeyDown(key);
  if (entryMode) {
    // The key comes back to the field while Tab or the pointer lit another
    // control: that one goes dark, or two controls would show lit and Enter
    // would go to the one the typing is not in.
    if (owner && owner->focus && owner->focus != this) owner->focus->SetHighlight(0);
    SetHighlight(1);
    if (owner) owner->SetFocus(this);
    return EditField::KeyDown(key);
  }
  return false;
}

// Tab and the arrows stop at the fields, so that a person goes from the name
// to the number as in any form; the step lights the field, which puts it in
// entry. Without it Tab went from the name to Add while the typing stayed in
// the name.
uint32_t PhoneEditField::AcceptsFocus() { return 1; }

// The fields are text-entry controls, which the hover never lights: without
// this a click on the other field left the typing where it was (the number
// went into the name). The field lit before, whichever it is, goes dark, as
// a lit field takes every key first.
bool PhoneEditField::MouseDown(int32_t x_, int32_t y_, uint8_t buttons) {
  // A click the base class does not accept changes neither light nor focus.
  if (!EditField::MouseDown(x_, y_, buttons)) return false;
  if (owner && owner->focus && owner->focus != this) owner->focus->SetHighlight(0);
  // The focus need not be on the field that is lit, so both fields are looked at directly as well.
  for (PhoneEditField* other : {gPhoneNameField, gPhoneNumberField})
    if (other && other != this && other->Highlighted()) other->SetHighlight(0);
  if (!Highlighted()) SetHighlight(1);
  if (owner) owner->SetFocus(this);
  return true;
}

void PhoneEditField::Draw(int32_t update) {
  if (!Visible()) return;
  const Rect r{x, y, x + fieldWidth, y + fontHeight};
  // The panel goes down before the text, as it would cover it otherwise.
  DrawShadedPanel(&r, 6, Drawn());
  EditField::Draw(update);
}

void PhoneEditField::Erase(int32_t update) {
  // Draw's panel reaches 6 pixels beyond the field, so the background is restored over that margin
  // too.
  RestoreFromErase(Rect{rect.left - 6, rect.top - 6, rect.right + 6, rect.bottom + 6});
  EditField::Erase(update);
}

// Lighting one field takes the other out of entry, so at most one shows a caret. Putting the light
// out leaves entryMode as it is, which is how a field can be in entry without being lit, the case
// KeyDown handles.
void PhoneEditField::SetHighlight(int on) {
  if (on) {
    if (gPhoneNameField && gPhoneNameField != this) gPhoneNameField->SetEntryMode(0);
    if (gPhoneNumberField && gPhoneNumberField != this) gPhoneNumberField->SetEntryMode(0);
    SetEntryMode(1);
  }
  EditField::SetHighlight(on);
}

// The new value is compared as a number, so callers must pass 0 or 1. A change erases and redraws
// the field so that the caret's new state shows.
void PhoneEditField::SetEntryMode(int32_t on) {
  if (entryMode == on) return;
  entryMode = on;
  Erase(0);
  if (on) ShowCaret();
  else HideCaret();
  Draw(0);
}

// ---- the screen ---------------------------------------------------------

namespace {

ImageButton* Picture(ModemScreen* s, int32_t frame, int32_t x, int32_t y, const char* tip, FireCallback fire) {
  return AddNetChoiceButton(s, frame, x, y, tip, fire);
}

// Gives null when the field could not be made or added to the screen, and the result goes straight
// into a global; that is why users of gPhoneNameField and gPhoneNumberField test them first.
PhoneEditField* Field(ModemScreen* s, int32_t x, int32_t y, uint32_t most, const char* tip, FireCallback fire) {
  auto* f = new (std::nothrow) PhoneEditField(x, y, 175, s->font, s, most);
  if (!f) {
    AddNetScreenControl(s, f);
    return nullptr;
  }
  f->tooltipText = tip;
  f->fireCallback = fire;
  return AddNetScreenControl(s, f) ? f : nullptr;
}

// The book's texts, both cut to their fields.
PhoneEntry MakeEntry(const char* name, const char* number) {
  PhoneEntry e;
  CopyText(e.name, sizeof e.name, name);
  CopyText(e.number, sizeof e.number, number);
  return e;
}

// The size must be at least 1; longer text is cut to size - 1 characters. The cast to uint8_t
// matters because toupper is undefined for negative char values other than EOF.
void Upper(const char* in, char* out, size_t size) {
  size_t i = 0;
  for (; in[i] && i + 1 < size; ++i) out[i] = char(std::toupper(uint8_t(in[i])));
  out[i] = 0;
}

}  // namespace

ModemScreen::ModemScreen() : AdvMenu(kModemBackground, "qrfsml.fsh", 34, 5, &gMenusDir) {
  gModemScreen = this;
  // The flags are globals and outlive the screen, so whatever the last visit left in them is reset
  // here.
  gModemStatusIndex = 0;
  gModemButtonsUsable = 1;
  gModemDialInProgress = 0;
  gModemCancelLock = 0;
  gModemWatchdogArmed = 0;
  // Entries left from an earlier connection are dropped before Idle starts pumping; otherwise an
  // old result could be taken for one of this visit.
  if (gCommQueue) DiscardStartupEntries(gCommQueue);
  netAnimation = StartNetShellAnimation();

  AddNetTextButton(this, 25, kMainMenuId, "Main menu", "Return to the main menu.", KEY_ESCAPE, LeaveModemScreen);
  gModemHostButton = Picture(this, 1, 580, 181, "Host a modem game", [](GenericControl*) { OnHostModemGame(); });
  gModemDialButton = Picture(this, 2, 580, 261, "Dial a game host", OnDialModemGame);
  auto* list = new (std::nothrow)
      ScrollList(120, 175, 6, font, this, LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (list) {
    list->SetWidth(250);
    list->fireCallback = OnPhoneListSelect;
  }
  gPhoneList = AddNetScreenControl(this, list) ? list : nullptr;
  gPhoneNameField = Field(this, 220, 375, kPhoneNameChars, "Enter a name here.", OnPhoneNameEnter);
  gPhoneNumberField = Field(this, 220, 450, kPhoneNumberChars, "Enter the phone number here", OnPhoneNumberEnter);
  Picture(this, 7, 450, 178, "Click here to add a number to the phone book", OnPhoneAdd);
  Picture(this, 8, 450, 259, "Click here to remove a number from the phone book", OnPhoneRemove);
  gModemCancelButton = Picture(this, 3, 515, 470, "Cancel the connection.", [](GenericControl*) { OnModemCancel(); });
  // Nothing to cancel yet.
  if (gModemCancelButton) gModemCancelButton->Enable(0, 0);

  PhoneEntry entries[kPhoneListMax];
  int32_t count = 0;
  // The three flags set from this read decide in the destructor whether the file may be written
  // back.
  const PhoneListState book = ReadPhoneList(entries, &count, &fullerBook);
  foreignBook = book == PHONE_LIST_FOREIGN;
  unreadableBook = book == PHONE_LIST_UNREADABLE;
  if (unreadableBook) LogError("PHONE.LST could not be read; the phone book is shown empty and is not saved");
  FillPhoneList(std::vector<PhoneEntry>(entries, entries + count));
  // Only selects the first entry. OpenModemScreen calls OnPhoneListSelect afterwards to copy it
  // into the fields.
  if (gPhoneList && gPhoneList->head) ScrollListItem::Select(gPhoneList->head);

  Golfer golfer;
  // The dialog offers the levels 0 to 2, so a higher one in the golfer file falls back to 0. If
  // the file cannot be loaded, level keeps its initial value.
  if (LoadGolferFile(&golfer, gNetPlayerName) == ERR_NONE) level = golfer.level < 3 ? golfer.level : 0;
  mode = ModemModeOfGame();
  course = gGame ? gGame->header.courseIndex : 0;
  QueueModemStatus(MODEM_STATUS_WAITING);
}

ModemScreen::~ModemScreen() {
  // A dial still under way is safe without the screen: the transport's stop
  // waits for it.
  JoinModemDialThread(0);
  delete netAnimation;
  netAnimation = nullptr;
  // A foreign book, or one fuller than the 99 entries kept here, is left
  // alone unless this one was changed: written back unchanged, the entries
  // past the 99th would be lost.
  if (!unreadableBook && ((!foreignBook && !fullerBook) || bookChanged)) {
    // Taken from the list and the numbers map, so it has to happen before both are let go below. A
    // missing book comes this way too and is created, even if empty.
    const std::vector<PhoneEntry> book = PhoneBook();
    if (!WritePhoneList(book.data(), int32_t(book.size()))) LogError("PHONE.LST could not be written");
  }
  numbers.clear();
  if (gModemScreen == this) gModemScreen = nullptr;
  gPhoneList = nullptr;
  gPhoneNameField = nullptr;
  gPhoneNumberField = nullptr;
  gModemHostButton = nullptr;
  gModemDialButton = nullptr;
  gModemCancelButton = nullptr;
}

bool ModemScreen::Idle() {
  ModemStartupPump();
  // The pump may have left the screen (and deleted it).
  if (gModemScreen == this && netAnimation) netAnimation->Update();
  return true;
}

void ModemScreen::Draw(int32_t update) {
  Screen::Draw(update);
  DrawNetTitle(this, 215, 135, "Phone Book");
  DrawNetTitle(this, 120, 375, "Name:");
  DrawNetTitle(this, 120, 450, "Number:");
  DrawNetTitle(this, 570, 360, "Status");
  // The status panel is not a control, so it is painted again from the remembered index on each
  // full draw, without a flush.
  SetModemStatus(this, gModemStatusIndex, 0);
}

void ModemScreen::Enter() {
  AdvMenu::Enter();
  Draw(0);
  if (netAnimation) netAnimation->Update();
}

void ModemScreen::Leave() {
  AdvMenu::Leave();
  if (netAnimation) netAnimation->Erase();
}

// Joins each row's name with the number its value points to. The result is in list order, and that
// is also the order saved to the file.
std::vector<PhoneEntry> ModemScreen::PhoneBook() const {
  std::vector<PhoneEntry> book;
  if (!gPhoneList) return book;
  for (ScrollListItem* i = gPhoneList->head; i; i = i->next) book.push_back(MakeEntry(i->text, NumberOf(i->value)));
  return book;
}

// Replaces the whole list. The book holds its own copies of the texts, so it may come from
// PhoneBook() even though the numbers are cleared first.
void ModemScreen::FillPhoneList(const std::vector<PhoneEntry>& book) {
  numbers.clear();
  if (!gPhoneList) return;
  gPhoneList->Clear();
  for (const PhoneEntry& e : book) {
    // Each row gets a fresh key, never one used before on this screen, so two rows with the same
    // name still lead to their own numbers.
    const int32_t key = nextNumberKey++;
    numbers[key] = e.number;
    gPhoneList->AddItem(e.name, key, nullptr);
  }
}

// The pointer refers into the numbers map and holds only until that entry is erased or the list is
// refilled. An unknown key gives an empty text.
const char* ModemScreen::NumberOf(int32_t itemValue) const {
  auto it = numbers.find(itemValue);
  return it == numbers.end() ? "" : it->second.c_str();
}

// ---- opening and leaving ------------------------------------------------

int CheckModemSetup() {
  TapiMgr tapi;
  const int32_t init = tapi.Init(0);
  if (init == MODEM_RESULT_INIT_FAILED || init == MODEM_RESULT_NO_DEVICES || tapi.EnumerateDevices() <= 0) {
    Box("No modem detected.");
    return 0;
  }
  // A single modem leaves nothing to choose, so it is stored as the setting, and a missing setting
  // is not an error here. That test must therefore stay below this one; it matters only with two
  // or more devices.
  if (tapi.deviceListCount == 1) {
    RegistryMgr(kModemSubkey, 1).SetDword(kLineDeviceValue, tapi.GetDevice(0)->id);
    return 1;
  }
  if (init == MODEM_RESULT_NO_LINE_SETTING) {
    Box("No modem selected.  Go to the Configuration screen and select a modem to use.");
    return 0;
  }
  return 1;
}

void OpenModemScreen() {
  if (!CheckModemSetup()) {
    // The box took the Net Connection screen's pictures with it.
    if (auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen)) menu->Enter();
    InvalidateDrawnBuffer();
    return;
  }
  if (!ReplaceNetScreen(&gModemScreen)) return;
  // The constructor has selected the first entry, and this shows it in the fields; with an empty
  // book it does nothing.
  OnPhoneListSelect();
  if (gPhoneNameField) {
    gPhoneNameField->SetHighlight(1);
    gModemScreen->SetFocus(gPhoneNameField);
  }
  SetCommPhase(COMM_PHASE_MODEM_CALLER);
  gModemConnectionActive = 0;
  if (gGame) {
    const uint16_t type = gGame->gameType;
    // These two types are not played over the link, so a stroke game of one round over the full
    // course from the first hole takes their place. A tournament is only cut to one round, and
    // other types stay as they are.
    if (type == GAME_TYPE_PRACTICE || type == GAME_TYPE_SAVED_SHOT) {
      if (CreateGame(GAME_TYPE_STROKE) && gGame) {
        gGame->header.rounds = 1;
        gGame->header.holeCount = kCourseHoles;
        gGame->header.firstHole = 0;
        gGame->header.currentHole = 0;
      }
    } else if (type == GAME_TYPE_TOURNAMENT) {
      gGame->header.rounds = 1;
    }
    // Tested again because CreateGame above may have replaced the game or failed.
    if (gGame) gGame->SetNetworkGame(1);
  }
  // The constructor worked out the mode before the game could be replaced above, so it is worked
  // out again.
  if (gModemScreen) gModemScreen->mode = ModemModeOfGame();
}

void LeaveModemScreen(GenericControl*) {
  gModemConnectionActive = 0;
  LeaveModemToMainMenu();
}

// ---- dialling -----------------------------------------------------------

void OnDialModemGame(GenericControl*) {
  // Both flags are checked and taken before any box is shown, so a second press while one is open
  // does not start another dial.
  if (gModemConnectionActive || !gModemButtonsUsable) return;
  gModemButtonsUsable = 0;
  gModemConnectionActive = 1;
  // For refusals before StartComm, when there is only the screen's state to restore. Failures
  // after it go through ResetModemScreen or leave the screen.
  auto giveBack = [] {
    gModemButtonsUsable = 1;
    gModemConnectionActive = 0;
    RedrawAfterBox();
  };
  const char* typed = gPhoneNumberField ? gPhoneNumberField->buffer : "";
  if (!typed[0]) {
    Box("Please enter a phone number.", "Empty Phone Book");
    giveBack();
    return;
  }
  // Only what a telephone dials; nothing else reaches the line.
  if (!IsDialableNumber(typed)) {
    Box("Please enter a phone number of digits, spaces and - + , ( ) only.", "Phone Number");
    giveBack();
    return;
  }
  SetModemStatus(gModemScreen, MODEM_STATUS_INITIALIZING, 1);
  if (!StartComm(CONN_MODEM_CALLER)) {
    Box("Unable to startup modem communications.");
    gModemConnectionActive = 0;
    LeaveModemToMainMenu();
    return;
  }
  SetCommPhase(COMM_PHASE_MODEM_CALLER);
  // The thread gets its own copy, as the field's buffer may change or vanish while the call is
  // being placed.
  char* number = new (std::nothrow) char[kDialBufferBytes];
  if (!number) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    ResetModemScreen();
    return;
  }
  CopyText(number, kDialBufferBytes, typed);
  // What the thread uses is taken here, and the transport held for it: a
  // stop (Cancel, a reset, leaving) then waits for the thread's last use
  // before the transport goes, and nothing of this dial is queued after.
  auto* modem = dynamic_cast<ModemTransport*>(gComm);
  auto* call = new (std::nothrow) DialCall{number, modem, gCommQueue};
  // Hold comes last in the test, so it is taken only when everything else is there, and none of
  // the failures handled here needs a Release.
  if (!call || !modem || !modem->Hold()) {
    delete call;
    delete[] number;
    ResetModemScreen();
    return;
  }
  // Lets go of the thread of an earlier dial before sDialThread is overwritten with the new one.
  JoinModemDialThread();
  QueueModemStatus(MODEM_STATUS_DIALING);
  // Cleared after the earlier thread was dealt with and before the new one starts, so that an old
  // true is not taken for the end of this dial.
  sDialEnded = false;
  sDialThread = os::startthread(
      [](void* p) {
        std::unique_ptr<DialCall> c(static_cast<DialCall*>(p));
        ModemDialThread(c->number, c->transport, c->queue);
        sDialEnded = true;
      },
      call, 0);
  // No thread ran, so the hold, the call and the number are still this function's to undo. After a
  // successful start all three belong to the thread, and none may be touched here.
  if (!sDialThread) {
    modem->Release();
    delete call;
    delete[] number;
    ResetModemScreen();
    return;
  }
  ShowModemBusyButtons();
}

// Runs on the dial thread and takes over the number and one hold on the transport, giving both up
// on every path. It returns 0 when the call was placed, whether or not it connected; the outcome
// itself is in the queued entry.
int32_t ModemDialThread(char* number, ModemTransport* transport, MessageQueue* queue) {
  gModemDialInProgress = 1;
  const int placed = transport && IsDialableNumber(number) ? transport->Dial(number) : 0;
  delete[] number;
  // A call not placed is reported too, so that the screen leaves its
  // dialling state.
  const int32_t result = placed ? transport->WaitForConnection() : MODEM_RESULT_DIAL_REFUSED;
  if (queue) queue->Push(STARTUP_LINE_RESULT, result, 0);
  // The last use: from here the transport may go.
  if (transport) transport->Release();
  return placed ? 0 : -1;
}

void JoinModemDialThread(int wait) {
  if (!sDialThread) return;
  // Without wait, a thread still dialling is detached and finishes by itself. One that has ended
  // is joined either way, as that hardly blocks.
  if (wait || sDialEnded) os::jointhread(sDialThread);
  else os::detachthread(sDialThread);
  sDialThread = nullptr;
}

// ---- the phone book's actions -------------------------------------------

void OnPhoneListSelect(GenericControl*) {
  if (!gModemScreen || !gPhoneList || !gPhoneList->selected) return;
  ScrollListItem* item = gPhoneList->selected;
  for (PhoneEditField* f : {gPhoneNameField, gPhoneNumberField})
    if (f) f->Erase(0);
  if (gPhoneNameField) gPhoneNameField->SetText(item->text);
  // The number is found through the row's key and not its name, so rows with the same name show
  // their own numbers.
  if (gPhoneNumberField) gPhoneNumberField->SetText(gModemScreen->NumberOf(item->value));
  for (PhoneEditField* f : {gPhoneNameField, gPhoneNumberField})
    if (f) f->Draw(0);
}

namespace {
// The old field goes dark before the new one is lit and given the focus. Either may be null, and
// then its half is skipped.
void MoveEntry(PhoneEditField* from, PhoneEditField* to) {
  if (from) from->SetHighlight(0);
  if (to) {
    to->SetHighlight(1);
    if (gModemScreen) gModemScreen->SetFocus(to);
  }
}
}  // namespace

void OnPhoneNameEnter(GenericControl*) { MoveEntry(gPhoneNameField, gPhoneNumberField); }
void OnPhoneNumberEnter(GenericControl*) { MoveEntry(gPhoneNumberField, gPhoneNameField); }

void OnPhoneAdd(GenericControl*) {
  if (!gModemScreen || !gPhoneList || !gPhoneNameField || !gPhoneNumberField) return;
  MoveEntry(gPhoneNumberField, gPhoneNameField);
  // Copied out because SetText below rewrites these buffers.
  std::string name = gPhoneNameField->buffer;
  std::string number = gPhoneNumberField->buffer;
  if (name.empty() || number.empty()) return;
  // Leading blanks go from both texts: "  Ann" becomes "Ann", and a text of blanks only becomes
  // empty. The trimmed texts are shown in the fields before the test for empty ends the action.
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  number.erase(0, number.find_first_not_of(' ') == std::string::npos ? number.size() : number.find_first_not_of(' '));
  for (PhoneEditField* f : {gPhoneNameField, gPhoneNumberField}) f->Erase(0);
  gPhoneNameField->SetText(name.c_str());
  gPhoneNumberField->SetText(number.c_str());
  for (PhoneEditField* f : {gPhoneNameField, gPhoneNumberField}) f->Draw(0);
  if (name.empty() || number.empty()) return;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::vector<PhoneEntry> book = gModemScreen->PhoneBook();
  // Checked before the question about a duplicate, so the player is not asked about an entry that
  // could not be added anyway.
  if (int32_t(book.size()) >= kPhoneListMax) {
    Box("To many phone numbers.");
    RedrawAfterBox();
    return;
  }
  // A name already listed is allowed once confirmed, so names are not unique in the book.
  if (gPhoneList->FindByTextNoCase(name.c_str())) {
    char text[96];
    std::snprintf(text, sizeof text, "\"%.20s\" is already in the phone list.  Add it again?", name.c_str());
    const int32_t answer = ShowMessageBox(text, 2);
    RedrawAfterBox();
    if (answer != kBoxOk) return;
  }
  const PhoneEntry entry = MakeEntry(name.c_str(), number.c_str());
  // The comparison uses the name as cut by MakeEntry, the form in which it is stored.
  char mine[kPhoneNameBytes];
  Upper(entry.name, mine, sizeof mine);
  size_t at = 0;
  // Finds the first row whose name is not smaller, ignoring case, so a sorted book stays sorted.
  // Adding "bob" to Ann and Carl stops at Carl and gives row 1; a repeated name goes in front of
  // its equal.
  for (; at < book.size(); ++at) {
    char theirs[kPhoneNameBytes];
    Upper(book[at].name, theirs, sizeof theirs);
    if (std::strcmp(theirs, mine) >= 0) break;
  }
  book.insert(book.begin() + ptrdiff_t(at), entry);
  gPhoneList->Erase(0);
  gModemScreen->FillPhoneList(book);
  // From now on the destructor saves the book even if the file was foreign or held more than 99
  // entries.
  gModemScreen->bookChanged = true;
  // The refill made new rows, so the selection is set again by position, and the call below fills
  // the fields from it.
  ScrollListItem::Select(gPhoneList->FindByRow(int32_t(at)));
  OnPhoneListSelect();
  gPhoneList->Draw(0);
}

void OnPhoneRemove(GenericControl*) {
  if (!gModemScreen || !gPhoneList || !gPhoneList->head || !gPhoneList->selected) return;
  // The question names the entry that goes: the selected one. The name
  // field may show another (the keys move the selection without filling
  // the fields, and the player may have typed a new name there).
  const char* name = gPhoneList->selected->text ? gPhoneList->selected->text : "";
  char text[96];
  std::snprintf(text, sizeof text, "Remove \"%.20s\" from the phone list.  Are you sure?", name);
  const int32_t answer = ShowMessageBox(text, 2);
  RedrawAfterBox();
  if (answer != kBoxOk) return;
  gPhoneList->Erase(0);
  ScrollListItem* gone = gPhoneList->selected;
  // The key is read from the row, so the number has to go before RemoveItem takes the row away.
  gModemScreen->numbers.erase(gone->value);
  gPhoneList->RemoveItem(gone);
  gModemScreen->bookChanged = true;
  // If the list still has a selection after the removal, the fields follow it. Otherwise they are
  // emptied, so that they do not go on showing the removed entry.
  if (gPhoneList->selected) {
    OnPhoneListSelect();
  } else {
    for (PhoneEditField* f : {gPhoneNameField, gPhoneNumberField}) {
      if (!f) continue;
      f->Erase(0);
      f->SetText("");
      f->Draw(0);
    }
  }
  gPhoneList->Draw(0);
}

// ---- the Host Modem Game dialog -----------------------------------------

namespace {
// The first text is the caption and the null ends the table. Choices are counted from the entry
// after the caption, so Novice is 0.
const char* const kLevelChoices[] = {"Level:", "Novice", "Amateur", "Pro", nullptr};

// Rows are taken in table order, so a choice's number equals its row in MODEM_MODE_TABLE and can
// be stored in the screen's mode as it is.
std::vector<const char*> ModeChoices() {
  std::vector<const char*> v{"Mode:"};
  for (const ModemModeRow& r : MODEM_MODE_TABLE) v.push_back(r.text);
  v.push_back(nullptr);
  return v;
}

// The button's id becomes the dialog's result: 0 for Cancel and 1 for OK, which
// RunHostModemGameDialog tests for.
void EndWith(GenericControl* c) {
  if (auto* d = OwnerDialog(c)) d->EndModal(c->id);
}

// Kept outside the dialog because OptionButton is handed a pointer to its data. It is filled once
// and not changed afterwards, so that pointer stays good for later dialogs too.
std::vector<const char*> gModeChoiceTable;
}  // namespace

// Half the screen less 80 pixels each way, centred. At 800 by 600 that is 320 by 220, placed at
// 240, 190.
HostModemGameDialog::HostModemGameDialog()
    : AdvDialog(nullptr, nullptr, (gScreenWidth - (gScreenWidth / 2 - 80)) / 2,
                (gScreenHeight - (gScreenHeight / 2 - 80)) / 2, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2 - 80,
                gScreenHeight / 2 - 80) {
  title = "Host Modem Game";
  hideOnEnd = 0;
  redrawOwnerOnClose = 0;
  // Covers the frame around the dialog as well, and is saved before anything is drawn over it, so
  // that the destructor can put back all of it.
  savedRect = Rect{x - kDialogFrameWidth, y - kDialogFrameWidth, x + width + kDialogFrameWidth,
                   y + height + kDialogFrameWidth};
  SaveDrawnArea(savedRect, &savedBackground);
  cancelButton = AddDialogImageButton(this, 0, KEY_ESCAPE, "btncance.fsh", x + 214, y + 180, EndWith);
  okButton = AddDialogImageButton(this, 1, 0, "btnok.fsh", x + 109, y + 180, EndWith);
  if (gModeChoiceTable.empty()) gModeChoiceTable = ModeChoices();
  modeChoice = new (std::nothrow)
      OptionButton(x + 40, y + 60, x + 40 + 240, y + 60, gModeChoiceTable.data(), font, this, 'm', 2, kShown);
  if (!AddNetScreenControl(this, modeChoice)) modeChoice = nullptr;
  levelChoice =
      new (std::nothrow) OptionButton(x + 40, y + 85, x + 40 + 240, y + 85, kLevelChoices, font, this, 'l', 3, kShown);
  if (!AddNetScreenControl(this, levelChoice)) levelChoice = nullptr;

  const int32_t screenCourse = gModemScreen ? gModemScreen->course : 0;
  int32_t position = 0;
  const int32_t count = GetCourseCount();
  courseTexts.reserve(size_t(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    CourseListEntry e{};
    // A course that cannot be read is left out, so rows and course numbers can drift apart;
    // courseIndexes maps one to the other. If course 1 of 0 to 2 fails, it holds {0, 2}, and a
    // screen course of 2 gives position 1.
    if (const ErrorCode err = GetCourseEntry(i, &e); err != ERR_NONE) {
      ErrorBox(err, 0);
      continue;
    }
    std::string name(e.name, strnlen(e.name, sizeof e.name));
    if (const size_t cut = name.find('^'); cut != std::string::npos) name.resize(cut);
    if (i == screenCourse) position = int32_t(courseIndexes.size());
    courseTexts.push_back(name);
    courseIndexes.push_back(i);
  }
  courseNames.push_back("Course:");
  // The pointers are taken only once courseTexts is complete, since growing it could move the
  // strings. It must not change while the option button uses them.
  for (const std::string& t : courseTexts) courseNames.push_back(t.c_str());
  courseNames.push_back(nullptr);
  courseChoice = new (std::nothrow)
      OptionButton(x + 40, y + 110, x + 40 + 240, y + 110, courseNames.data(), font, this, 'c', 4, kShown);
  if (AddNetScreenControl(this, courseChoice)) courseChoice->SetChoice(uint32_t(position));
  else courseChoice = nullptr;
  if (modeChoice) modeChoice->SetChoice(uint32_t(gModemScreen ? gModemScreen->mode : 1));
  if (levelChoice) levelChoice->SetChoice(uint32_t(gModemScreen ? gModemScreen->level : 0));
  // OK starts lit and with the focus, so that Enter hosts with the choices
  // shown, as Escape cancels.
  if (okButton) {
    okButton->SetHighlight(1);
    SetFocus(okButton);
  }
}

HostModemGameDialog::~HostModemGameDialog() {
  RestoreDrawnArea(savedRect, savedBackground);
  InvalidateScreenRect(&savedRect);
}

void HostModemGameDialog::Present(int32_t update) {
  AdvDialog::Draw(update);
  DrawTitle();
  InvalidateScreenRect(&frame);
}

int32_t HostModemGameDialog::GetSelectedCourse() {
  // By place: two courses of one shown name, or a name cut at '^', still
  // give the course that was chosen.
  if (!courseChoice) return 0;
  // The choice is a row number and not a course number. One outside the table gives course 0.
  const uint32_t at = courseChoice->GetChoice();
  return at < courseIndexes.size() ? courseIndexes[at] : 0;
}

int32_t RunHostModemGameDialog() {
  auto* d = new (std::nothrow) HostModemGameDialog();
  if (!d) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return 0;
  }
  const int32_t result = d->RunModal();
  // The choices are copied to the screen only after OK and before the dialog is deleted; Cancel
  // leaves the screen's values as they were. A control that could not be created leaves its mode
  // or level unchanged.
  if (result == 1 && gModemScreen) {
    if (d->modeChoice) gModemScreen->mode = int32_t(d->modeChoice->GetChoice());
    if (d->levelChoice) gModemScreen->level = int32_t(d->levelChoice->GetChoice());
    gModemScreen->course = d->GetSelectedCourse();
  }
  delete d;
  return result;
}
