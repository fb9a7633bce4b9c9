// The modem screen, where two players meet by telephone: one presses Host
// and waits for the call, the other picks a number from the phone book (or
// types one) and presses Dial. Here: the screen, its controls and status
// line, the phone book and its file "PHONE.LST", the Dial action and the
// thread that dials, the Host Modem Game dialog, and the screen's module
// state. The Host and Cancel actions, the busy and reset states of the
// buttons and the idle handler that runs the start-up are the modem game
// start-up's (net/modem_startup.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/ui/adv_dialog.h"
#include "app/ui/advmenu.h"
#include "app/ui/edit_field.h"

class ScrollList;
class ImageButton;
class ShellAnimation;
class OptionButton;
class DialogImageButton;
class GenericControl;
class MessageQueue;
class ModemTransport;

constexpr const char* kModemBackground = "bgmodem.uv";

// ---- the phone book file ----------------------------------------------

constexpr const char* kPhoneListFile = "PHONE.LST";
constexpr uint32_t kPhoneListTag = 0x200;
constexpr int32_t kPhoneListMax = 99;
constexpr size_t kPhoneNameBytes = 18;
constexpr size_t kPhoneNumberBytes = 22;
constexpr size_t kPhoneEntryBytes = kPhoneNameBytes + kPhoneNumberBytes;  // 40
constexpr size_t kPhoneHeaderBytes = 8;
// What the two fields let a person type.
constexpr uint32_t kPhoneNameChars = 16;
constexpr uint32_t kPhoneNumberChars = 20;

// One entry of the book: both texts always terminated.
struct PhoneEntry {
  char name[kPhoneNameBytes];
  char number[kPhoneNumberBytes];
};

// How a book file was found.
enum PhoneListState {
  PHONE_LIST_MISSING = 0,  // no file: an empty book
  PHONE_LIST_READ,         // the tag was ours
  PHONE_LIST_FOREIGN,      // another tag (or too short for one): an empty book
  PHONE_LIST_UNREADABLE,   // there, but it could not be read: an empty book
};

// The book in the bytes of a file: the first 99 entries of a longer count,
// only the whole entries of a file cut short, every text terminated.
// entries has room for kPhoneListMax. fuller (when given) tells whether the
// file states more entries than were kept.
PhoneListState ParsePhoneList(const uint8_t* bytes, size_t size, PhoneEntry* entries, int32_t* count,
                              bool* fuller = nullptr);
// The file's bytes for count entries (at most 99 are written).
void FormatPhoneList(const PhoneEntry* entries, int32_t count, std::vector<uint8_t>* out);
// "PHONE.LST" of the installation folder into entries (room for 99); the
// state tells a missing file from a foreign one.
PhoneListState ReadPhoneList(PhoneEntry* entries, int32_t* count, bool* fuller = nullptr);
// Writes "PHONE.LST" (a temporary file renamed over the old one); 1 or 0.
int WritePhoneList(const PhoneEntry* entries, int32_t count);

// A number that may be dialled: digits, spaces and "-+,()" only, at least
// one digit, within the number field (21 characters and its terminator).
bool IsDialableNumber(const char* number);

// The screen's mode (a MODEM_MODE_TABLE index, net/modem_startup.h) for
// the current game: its type, holes and first hole.
int32_t ModemModeOfGame();

// ---- the status line ----------------------------------------------------

constexpr int32_t MODEM_STATUS_NOT_SET = 0;
constexpr int32_t MODEM_STATUS_WAITING = 1;
constexpr int32_t MODEM_STATUS_DIALING = 2;
constexpr int32_t MODEM_STATUS_CONNECTED = 3;
constexpr int32_t MODEM_STATUS_TALKING = 4;
constexpr int32_t MODEM_STATUS_WAITING_START = 5;
constexpr int32_t MODEM_STATUS_STARTING = 6;
constexpr int32_t MODEM_STATUS_CANCELING = 7;
constexpr int32_t MODEM_STATUS_WAITING_CALL = 8;
constexpr int32_t MODEM_STATUS_ANSWERED = 9;
constexpr int32_t MODEM_STATUS_INITIALIZING = 10;
constexpr int32_t MODEM_STATUS_LOST = 11;
constexpr int32_t kModemStatusCount = 12;
// The text of a status index ("" outside the table).
const char* ModemStatusText(int32_t index);

// The line result that the dial thread queues (STARTUP_LINE_RESULT) when
// the call could not even be placed: the start-up's table shows
// kModemDialRefusedText and resets the screen.
constexpr int32_t MODEM_RESULT_DIAL_REFUSED = 0x70;
constexpr const char* kModemDialRefusedText = "Unable to dial.";

// ---- the screen ---------------------------------------------------------

// The phone book's name and number fields: an edit field with an entry
// mode, in which it shows its caret and takes keys even before it is
// highlighted.
class PhoneEditField : public EditField {
 public:
  PhoneEditField(int32_t x, int32_t y, int32_t width, FfnFont font, Screen* owner, uint32_t maxLength);
  ~PhoneEditField() override;
  bool KeyDown(int16_t key) override;
  // A press on the field puts it in entry and gives it the focus.
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  uint32_t AcceptsFocus() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  void SetHighlight(int on) override;
  // Keeps its own copy of the text (Escape goes back to it).
  void SetText(const char* text) override;

  int32_t entryMode = 0;
  char original[kEditBufferSize] = {};

 private:
  void SetEntryMode(int32_t on);
};

class ModemScreen : public AdvMenu {
 public:
  ModemScreen();
  ~ModemScreen() override;
  // The start-up's pump (ModemStartupPump), once a frame.
  bool Idle() override;
  void Draw(int32_t update) override;
  void Enter() override;
  void Leave() override;

  // The Host Modem Game choices.
  int32_t mode = 1;   // MODEM_MODE_TABLE index (net/modem_startup.h)
  int32_t level = 0;  // 0 Novice, 1 Amateur, 2 Pro
  int32_t course = 0;  // index in the course list
  ShellAnimation* netAnimation = nullptr;  // owned

  // The numbers of the list's items, by item value (each item's own copy).
  std::map<int32_t, std::string> numbers;
  int32_t nextNumberKey = 1;
  // Whether the book on disc was another program's: it is written back only
  // once the book here was changed.
  bool foreignBook = false;
  // The file is there but could not be read (no permission, a read error):
  // whatever it holds is not known here, so it is never written over.
  bool unreadableBook = false;
  // The file holds more entries than the screen keeps.
  bool fullerBook = false;
  bool bookChanged = false;

  // The book as the list holds it, in list order.
  std::vector<PhoneEntry> PhoneBook() const;
  // Empties the list and adds the entries in their order.
  void FillPhoneList(const std::vector<PhoneEntry>& book);
  const char* NumberOf(int32_t itemValue) const;
};

// The module state, shared with the modem game start-up. Flags touched by
// the dial and connect threads are atomic.
extern ModemScreen* gModemScreen;
extern std::atomic<int32_t> gModemStatusIndex;
extern std::atomic<int32_t> gModemButtonsUsable;    // 1 at construction
extern std::atomic<int32_t> gModemDialInProgress;   // set by the dial thread
extern std::atomic<int32_t> gModemCancelLock;
extern std::atomic<int32_t> gModemWatchdogArmed;
extern std::atomic<int32_t> gModemConnectionActive;  // 0 when the screen opens
extern ScrollList* gPhoneList;
extern PhoneEditField* gPhoneNameField;
extern PhoneEditField* gPhoneNumberField;
extern ImageButton* gModemHostButton;
extern ImageButton* gModemDialButton;
extern ImageButton* gModemCancelButton;

// 1 when a modem is chosen (the only one is stored as the choice); else a
// box and 0.
int CheckModemSetup();
// The set-up check, then the screen over the current one (the Net
// Connection screen stays when the check fails).
void OpenModemScreen();
// Shows status text index; flush copies it to the display at once.
void SetModemStatus(ModemScreen* screen, int32_t index, int32_t flush);

// The Dial button.
void OnDialModemGame(GenericControl* control = nullptr);
// Thread procedure: dials the number (an owned text made with new[], freed
// here) on the transport, which the starter held for it (ModemTransport::
// Hold; released here after the thread's last use), and queues the line
// result on the queue. 0, or -1 when the call was not placed.
int32_t ModemDialThread(char* number, ModemTransport* transport, MessageQueue* queue);
// The dial thread's handle, once communications are stopped (the stop
// waited for the thread's last use): joined. With wait 0 (the screen going
// while a dial may still be under way) a thread still running is let go.
void JoinModemDialThread(int wait = 1);
// "Main menu".
void LeaveModemScreen(GenericControl* control = nullptr);

// The phone book's actions.
void OnPhoneListSelect(GenericControl* control = nullptr);
void OnPhoneNameEnter(GenericControl* control = nullptr);
void OnPhoneNumberEnter(GenericControl* control = nullptr);
void OnPhoneAdd(GenericControl* control = nullptr);
void OnPhoneRemove(GenericControl* control = nullptr);

// ---- the Host Modem Game dialog -----------------------------------------

class HostModemGameDialog : public AdvDialog {
 public:
  // From the modem screen's mode, level and course.
  HostModemGameDialog();
  ~HostModemGameDialog() override;
  void Present(int32_t update) override;
  // The course index of the chosen course name: by its place in the list.
  int32_t GetSelectedCourse();

  DialogImageButton* cancelButton = nullptr;
  DialogImageButton* okButton = nullptr;
  OptionButton* modeChoice = nullptr;
  OptionButton* levelChoice = nullptr;
  OptionButton* courseChoice = nullptr;
  // "Course:", one name per course (cut at '^'), then null.
  std::vector<const char*> courseNames;
  std::vector<std::string> courseTexts;
  // The course index behind each name.
  std::vector<int32_t> courseIndexes;
  // The screen under the dialog, grown by 6 pixels on every side.
  std::vector<uint16_t> savedBackground;
  Rect savedRect = kEmptyRect;
};

// Runs the dialog; on OK stores mode, level and course into the modem
// screen. The dialog's result.
int32_t RunHostModemGameDialog();
