// The game object. Only the least of it is here yet: what the application's
// window procedure hands it (golf messages and timers) and what the
// activation asks of it; round play fills it in.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "course/load/course_list.h"
#include "round/physics/vector.h"

constexpr uint32_t WM_GOLF_MESSAGE = 0x0700;
// The golf-message state that quits the game.
constexpr uint32_t GM_QUIT = 0x070E;
// The round waits for the current player's swing.
constexpr uint32_t GM_TAKE_TURN = 0x070D;
// The after-shot commands of the toolbar, and the settings menu's skip.
constexpr uint32_t GM_TAP_IN = 0x0711;
constexpr uint32_t GM_MULLIGAN = 0x071D;
constexpr uint32_t GM_REHIT = 0x071E;
constexpr uint32_t GM_DROP = 0x071F;
constexpr uint32_t GM_OK = 0x0720;
constexpr uint32_t GM_SKIP_HOLE = 0x072A;
constexpr uint32_t GM_CONCEDE = 0x072F;

enum GameType : uint16_t {
  GAME_TYPE_STROKE = 0,
  GAME_TYPE_PRACTICE = 1,
  GAME_TYPE_TOURNAMENT = 2,
  GAME_TYPE_SKINS = 3,
  GAME_TYPE_SHOOTOUT = 4,
  GAME_TYPE_SAVED_SHOT = 5,
  GAME_TYPE_NET_TOURNAMENT = 6,
};

class RecordBuffer;

// The game's settings block. Only the course's part is here yet.
struct GameHeader {
  uint16_t courseIndex = 0;  // in the course list
  uint16_t pinPlacement = 0;
  uint16_t currentHole = 0;  // from 0
  // The course's strings; its folder is the course's key.
  CourseListEntry courseEntry{};

  uint16_t currentRound = 0;   // from 0
  uint16_t currentPlayer = 0;  // roster slot of the player at the ball

  uint16_t rounds = 1;     // rounds of the game
  uint16_t firstHole = 0;  // first hole of a round, from 0
  uint16_t holeCount = 1;  // holes of a round

  // The stored header of saved games and game streams (saved_game.cpp):
  // seven numbers, then the course's first three strings. Reading looks
  // the course up again by its folder; the file form selects it (1 when
  // that fails), the stream form only keeps its index.
  int WriteToFile(RecordBuffer* file) const;
  int ReadFromFile(RecordBuffer* file);
  int WriteToStream(RecordBuffer* stream) const;
  int ReadFromStream(RecordBuffer* stream);
};

class Player;
class Roster;

class Game {
 public:
  virtual ~Game() = default;
  // A golf-message state with its data, or WM_TIMER with the timer's id.
  virtual void GolfMessage(uint32_t state, intptr_t data) {
    (void)state;
    (void)data;
  }
  virtual int IsNetworkGame() { return networkGame; }
  virtual void SetNetworkGame(int32_t flag) { networkGame = flag; }
  // 1 when this machine plays the current player: always outside network
  // games; in one, when the player at the ball is this machine's.
  int IsLocalTurn() { return !IsNetworkGame() || header.currentPlayer == localPlayer ? 1 : 0; }
  // Selects the game's course by its key, else the first course that loads.
  virtual void ChooseCourse();
  virtual void EndRound() { roundRunning = 0; }
  // The cup of the pin placement in play, on the ground; the origin while
  // no hole is published.
  Vec3* GetPinPosition(Vec3* out) const;
  // Shows the hole afresh from the main camera; the shot is over.
  void RefreshHoleDisplay();
  // Lets the previous hole go and loads the header's current hole of its
  // course, then publishes it for play; the first non-zero code.
  ErrorCode LoadHoleData();
  // Set while a modal message box is up over a network round.
  int32_t dialogOpen = 0;
  // 1 while a modal dialog's loop runs.
  uint32_t modalDialogUp = 0;
  GameHeader header;
  uint16_t gameType = GAME_TYPE_STROKE;
  // Non-zero while a round is being played; 0 outside a round.
  int32_t roundRunning = 0;
  int32_t shotInProgress = 0;

  // The players of the game and who plays next (game_players.cpp).
  // When the order of the hole is used up: the player farthest from the
  // pin; nonzero when one was found.
  virtual int FindNextToPlay(uint16_t* next);
  Roster* roster = nullptr;
  // The player whose view options the views follow: this machine's player
  // in a network game, else the one at the ball (game_options.cpp).
  Player* GetOptionsGolfer();
  int GetWideCamera();
  void SetWideCamera(int on);
  int GetOverheadMap();
  void SetOverheadMap(int on);
  int GetFairwayGrid();
  void SetFairwayGrid(int on);
  uint32_t GetGreenGrid();
  void SetGreenGrid(uint32_t value);
  uint32_t GetTargetPip();
  void SetTargetPip(uint32_t value);
  uint32_t GetPip1Camera();
  void SetPip1Camera(uint32_t value);
  uint32_t GetMainView();
  void SetMainView(uint32_t value);
  uint32_t GetPip2Mode();
  void SetPip2Mode(uint32_t value);
  int IsBlimpCam();
  void SetBlimpCam(int on);
  int IsBallCam();
  void SetBallCam(int on);
  int IsGalleryCam();
  int IsTowerCam();
  int IsRandomCam();
  float GetCameraPosX();
  void SetCameraPosX(float side);
  float GetCameraPosY();
  void SetCameraPosY(float height);
  uint16_t localPlayer = 0;  // this machine's player in a network game
  int32_t holeRestarted = 0;  // resumed from a saved game on its hole

  // Saved games and the game stream (round/files/saved_game.cpp). The size
  // the free-space check asks for; the file's base body and the mode's own
  // fields; the stream a network host sends. 0 or an error code.
  virtual uint32_t GetSaveSize() { return 1232; }
  virtual int SaveToFile(RecordBuffer* file);
  virtual int LoadFromFile(RecordBuffer* file);
  virtual int SaveToStream(RecordBuffer* stream);
  virtual int LoadFromStream(RecordBuffer* stream);
  uint16_t version = 24;  // of the saved-game format
  int32_t extraHolePending = 0;
  int32_t playoff = 0;
  int32_t mulligansAllowed = 1;
  int32_t tapInsAllowed = 0;
  int32_t spareOption = 0;  // stored in saved games only
  int32_t networkGame = 0;
  char description[32] = {};  // the file the game was last saved to
  uint32_t savedTime = 0;     // seconds since 1970 at that save
};

// The current game, null while there is none.
extern Game* gGame;
// The golf-message state being handled last (GM_*).
extern uint32_t gGolfState;

// Replaces gGame with a new game of the type, carrying the settings of the
// one before; nonzero on success.
int CreateGame(uint16_t type);

// Copies the list's course at index into the header and points the course
// folders at it; 0 when there is no such course.
int SetCurrentCourseIndex(GameHeader* header, int32_t index);
