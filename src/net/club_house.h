// The club-house of a LAN or Internet game: where the host and the players
// who joined its session wait before the game. Two lists, "Pro Shop" (in the
// club-house) and "On The Tee" (the group that will play), the game's
// settings, a chat history and a one-line chat input. The host's screen
// edits the group and tees off; a joiner's only mirrors the host's lists
// and answers the start-up (net/net_startup.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/advmenu.h"
#include "app/ui/edit_field.h"
#include "net/lobby_link.h"
#include "net/net_startup.h"

class Control;
class ImageButton;
class Screen;
class ScrollList;
class ScrollListItem;
class TextControl;

constexpr const char* kClubHouseBackground = "bgclubho.uv";
constexpr const char* kClubHouseAnimation = "animnet.fsh";
constexpr int32_t kChatLineMax = 80;

// The chat input: typed characters are taken while the line to be sent
// (name, colon, blank, text) stays narrower than the chat history.
class ChatEntryField : public EditField {
 public:
  ChatEntryField(int32_t x, int32_t y, int32_t width, FfnFont font, Screen* owner, uint32_t maxLength);
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // The pixel width the history gives a line.
  int32_t LineWidth() const;
  Screen* ownerScreen;
};

class ClubHouseScreen : public AdvMenu {
 public:
  ClubHouseScreen();
  ~ClubHouseScreen() override;
  bool KeyDown(int16_t key) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Enter() override;
  void Leave() override;
  // Leave the club-house for the lobby.
  virtual void Exit() = 0;
  // The game's settings, on the wall above the lists.
  void DrawSettings();
  // Draws them again, over the wall as it was, when the session's records
  // have changed since they were drawn (a tournament's creator learns the
  // event's id and name from the server's welcome after the screen opened).
  void RedrawChangedSettings();

  ShellAnimation* clubAnimation = nullptr;  // owned
  // The game's settings as last drawn, one line each.
  std::vector<std::string> settingsShown;
  // The lines they were drawn from, whole, and the panel they took (empty
  // before the first drawing).
  std::vector<std::string> settingsDrawnFrom;
  Rect settingsPanel{};
  ScrollList* proShopList = nullptr;
  ScrollList* teeList = nullptr;
  ChatEntryField* chatInput = nullptr;
  TextControl* cancelButton = nullptr;
};

class HostClubHouseScreen : public ClubHouseScreen {
 public:
  HostClubHouseScreen();
  ~HostClubHouseScreen() override;
  bool Idle() override;
  void Exit() override;
  void OnLobbyDisconnected(uint32_t reason);
  // The lists as the start-up reads them.
  HostGroup Group() const;

  int waitingForPeers = 0;
  uint32_t peerDeadline = 0;
  // A tee-off pressed before the game server's welcome gave the session its
  // id (a slow link): the start waits for it until welcomeDeadline.
  int waitingForWelcome = 0;
  uint32_t welcomeDeadline = 0;
  int redrawTeeButton = 0;
  ImageButton* teeButton = nullptr;
  ImageButton* addButton = nullptr;
  ImageButton* removeButton = nullptr;
};

class JoinClubHouseScreen : public ClubHouseScreen {
 public:
  JoinClubHouseScreen();
  ~JoinClubHouseScreen() override;
  bool Idle() override;
  void Exit() override;
  void OnLobbyDisconnected(uint32_t reason);
};

// Shared with the lobby and the round's chat.
extern ScrollList* gLobbyChatList;
extern ClubHouseScreen* gClubHouse;
extern int gClubHouseLeaving;

// Adds a control made with new to a screen of these menus; one that is
// null (out of memory, reported) or cannot be added (deleted) gives false.
bool AddScreenControl(Screen* screen, Control* control);

void EnterHostClubHouse();
void EnterJoinClubHouse();
void CancelClubHouse(GenericControl* control = nullptr);
void MoveToTee(ScrollListItem* row);
void MoveToWaitingList(ScrollListItem* row);
// Takes a text block made with new[].
void AddChatLine(intptr_t textBlock);
void SendChatLine(GenericControl* control);

// The host's buttons and list actions.
void UpdateGroupButtons();
void AddSelectedToGroup(GenericControl* control = nullptr);
void RemoveSelectedFromGroup(GenericControl* control = nullptr);
void OnTeeOff(GenericControl* control = nullptr);
// Shown when the game server's welcome has not come by the deadline.
extern const char* const kNoWelcomeText;
void OnPlayerArrived(uint32_t id, const char* name);
void OnPlayerDeparted(uint32_t id, const char* name);

// The game's settings that both club-houses show, one line each, from the
// session record that side holds (and its tournament's, for a group): the
// game's name, its mode and holes, the course and the golfers' level.
// Fields from the network are read within their size; a mode or level
// outside the known ones gets no line.
std::vector<std::string> GameSettingsLines(const SessionRecord& session, const SessionRecord& event);

// One row of a room record: {u32 id; u8 flags (bit 1: in the group); ...;
// name at offset 8, 16 bytes}.
struct RoomRow {
  uint32_t id = 0;
  bool inGroup = false;
  char name[16] = {};
};
constexpr uint8_t kRoomInGroup = 0x02;
// The rows of a room list {u32 kind; u32 count; count entries of 24 bytes},
// read within length; 0 for a count over kMaxRoomEntries (everybody a
// session holds) or a block too short for it.
int ReadRoomList(const uint8_t* block, uint32_t length, std::vector<RoomRow>* out);
// The host's room snapshot for a newcomer: Pro Shop rows, then the group.
std::vector<uint8_t> BuildRoomList(const std::vector<RoomRow>& rows);
