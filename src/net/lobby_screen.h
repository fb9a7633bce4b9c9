// The lobby: where the players of an Internet or LAN connection meet before
// a game. A list of the players present, a tree of the games (and, from the
// game server, tournaments and their groups), a chat, the course choice and
// one action button that creates, adds to or joins the selected row. The
// screen reads the lobby events gLobbyLink raises, one per idle tick, and
// hands the player to a club-house screen (net/club_house.h).
#pragma once
#include <cstdint>

#include "app/ui/advmenu.h"
#include "net/lobby_link.h"

class ScrollList;
class ScrollListItem;
class TextControl;
class ChatEntryField;
class ShellAnimation;
class GenericControl;

constexpr const char* kLobbyBackground = "bgnetgam.uv";

class NetLobbyScreen : public AdvMenu {
 public:
  NetLobbyScreen();
  ~NetLobbyScreen() override;
  bool KeyDown(int16_t key) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Enter() override;
  void Leave() override;

  // Handles one event of the transport's queue (the idle tick's step).
  void HandleEvent(uint32_t code, intptr_t param);

  char gameName[32] = {};
  uint32_t gameMode = LOBBY_MODE_STROKE_ALL18;
  uint32_t level = 0;
  ShellAnimation* netAnimation = nullptr;  // owned
  int32_t courseCount = 0;
};

// Row kinds of the games tree, told apart by their place and data, never
// by their text.
enum LobbyRowKind { LOBBY_ROW_NONE, LOBBY_ROW_FIRST, LOBBY_ROW_TOURNAMENT, LOBBY_ROW_NEW_GROUP, LOBBY_ROW_GAME };

extern NetLobbyScreen* gLobbyScreen;
extern TextControl* gLobbyCourseButton;
extern TextControl* gLobbyActionButton;
extern ScrollList* gLobbyPlayerList;
extern ScrollList* gLobbyGamesTree;
extern ChatEntryField* gLobbyChatEntry;
extern int32_t gLobbyCourseRow;
extern int gLobbyEventsPaused;
extern int gShowLobbyHelp;
extern const char* gNewSessionLabel;

// Entry and exit.
void EnterLobby();
void OpenLobbyScreen();
void LeaveLobby(GenericControl* control = nullptr);
void ShowLobbyHelp(GenericControl* control = nullptr);

// The screen's operations.
void PublishPlayerStatus();
void UpdateActionButton();
// "Friday <Pro-Stroke all 18>".
void FormatSessionLabel(const SessionRecord& record, char* out, size_t size);
void RebuildGamesTree();
// block: {u32 code; u32 length; u32 active; SessionRecord}, made with new[].
void OnSessionUpdate(intptr_t block);
void SendLobbyChat(GenericControl* control = nullptr);
LobbyRowKind LobbyRowKindOf(const ScrollListItem* row);

// The actions.
void OnActionButton(GenericControl* control = nullptr);
void NewGameCommand();
// What OK of the New Game dialog goes on with.
void AcceptNewGame(const char* name, uint32_t mode, uint32_t level);
void CreateLobbyGame();
void CreateTournament();
void AddTournamentGroup(uint32_t eventId);
void JoinLobbySession(uint32_t sessionId);
void SetUpGameFromLobby();

// Mode and level names.
const char* LobbyModeName(uint32_t mode);
const char* LobbyLevelName(uint32_t level);
