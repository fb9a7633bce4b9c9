// The game object: the round being played or prepared, one at a time in
// gGame. The front end fills its header and roster, the golf-message state
// machine (golf_message.cpp) runs the round through its virtual operations,
// and each mode of play is a subclass that overrides a few of them.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "round/game/game_header.h"
#include "round/game/golf_codes.h"
#include "round/game/round_state.h"
#include "round/physics/vector.h"


class Player;
class RecordBuffer;
class Roster;
class GameView;
class OwnedCommBlock;

// Where the honour of a hole stands (Game::honourDue).
enum : int32_t { kHonourNone = 0, kHonourBeforeSetUp = 1, kHonourSetUp = 2 };

class Game : public GameAllocated {
 public:
  Game();
  virtual ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Slot 1: the front end's shell object goes.
  virtual void CloseFrontEnd();
  // Slot 2: before the first turn of the game; the base goes straight on.
  virtual void ShowOpeningScreen();
  // Slots 3-5: the modes' result screens; the base shows none.
  virtual void ShowHoleResults() {}
  virtual void ShowFinalResults() {}
  virtual void OnAfterHoleScreens() {}
  // Slot 6: the round starts with GM_START_ROUND.
  virtual void StartRound();
  // Slot 7: a golf-message state with its data, or WM_TIMER with the timer.
  virtual void GolfMessage(uint32_t state, intptr_t data);
  // Slot 8: after each shot: the next player, the next hole or game over.
  virtual void AfterShot();
  // Slot 9: where play goes after a finished hole; 0 when nowhere.
  virtual int NextHole(uint16_t* round, uint16_t* hole) {
    (void)round;
    (void)hole;
    return 0;
  }
  // Slot 10: 1 when every player has holed; the winner's slot.
  virtual int IsHoleOver(uint16_t* winner, int32_t* flag);
  // Slot 11: a shot was accepted (Ok, Tap-in, Concede), its stroke counted
  // and the lie point still its start: the best-shot check, then the hole's
  // statistics of a human golfer (hole_stats.cpp). 0 or an error code.
  virtual int RecordHoleStats();
  // Slot 12: bestScores from "SHOTBEST.DAT" and "SHOTPUTT.DAT"; 0 or the
  // error of the last record.
  virtual int LoadBestShots();
  // Slot 13: a shot that beats the record is kept as the new record; 0, or
  // ERR_DISK_FULL when it cannot be written (the old record and score stay).
  virtual int CheckBestShot();
  // Slot 14: when the order of the hole is used up: the player farthest
  // from the pin; nonzero when one was found.
  virtual int FindNextToPlay(uint16_t* next);
  // Its choice without its side effects: the player in play farthest from
  // the pin, a ball on the green waiting unless allOnGreen.
  int FarthestToPlay(uint16_t* next, int allOnGreen);
  // Slot 15: takes the round down: the in-round screen, the hole and the
  // animations go; the game is over.
  virtual void EndRound();
  // Slot 16: 1 when no player in play has a stroke on the hole yet.
  virtual int NoneHoled(int32_t* out);
  // Slot 17: the final results, then the human golfers' files.
  virtual void OnGameOver();
  // Slot 18: the score card's shape cache for the round: the block the
  // golfer's packed frames are unpacked into for each draw, made once a
  // round and freed by EndRound. Overrides call this first.
  virtual void CreateScorecard();
  // Slot 19: a random professional when nobody is in play.
  virtual void AddRandomPro();
  // Reads again the golfer file of every active human player of this
  // machine; 0 when one could not be read (that golfer stays as it was).
  // A name that is no golfer name is never looked up on disc.
  int ReloadHumanGolfers();
  virtual void ChooseHoles() {}
  virtual int IsShootoutPlayoff() { return 0; }
  virtual void SetNetworkGame(int32_t flag) { networkGame = flag; }
  virtual int IsNetworkGame() { return networkGame; }
  // Slot 24: back to the first hole of the same game.
  virtual void Reset();
  // Saved games and the game stream (round/files/saved_game.cpp). The size
  // the free-space check asks for; the file's base body and the mode's own
  // fields; the stream a network host sends. 0 or an error code.
  virtual uint32_t GetSaveSize() { return 1232; }
  virtual int SaveToFile(RecordBuffer* file);
  virtual int LoadFromFile(RecordBuffer* file);
  virtual int SaveToStream(RecordBuffer* stream);
  virtual int LoadFromStream(RecordBuffer* stream);
  virtual int IsHost();
  virtual int32_t GetMinPlayers() { return minPlayers; }
  virtual void SetMinPlayers(int32_t n) { minPlayers = n; }

  // 1 when this machine plays the current player: always outside network
  // games; in one, when the player at the ball is this machine's.
  int IsLocalTurn() { return !IsNetworkGame() || header.currentPlayer == localPlayer ? 1 : 0; }
  // Every change of the player in play goes through it (gCurPlayer).
  static void SetCurrentPlayer(GameHeader* header, uint16_t index);
  // Selects the game's course by its key, else the first course that loads;
  // no course at all is fatal.
  virtual void ChooseCourse();
  // Rebuilds the computer professionals whose profile no longer matches.
  void RefreshComputerPro();
  // Makes sure every player's golfer data can be found, asking for the disc
  // (Escape gives up); 1 when found.
  int CheckGolferData();
  // The cup of the pin placement in play, on the ground; the origin while
  // no hole is published.
  Vec3* GetPinPosition(Vec3* out) const;
  // Lets the previous hole go and loads the header's current hole of its
  // course, then publishes it for play; the first non-zero code.
  ErrorCode LoadHoleData();
  // Every player on the tee, the graphics of the hole, the first plan.
  void SetupHole();
  ErrorCode PrepareHoleGraphics();
  // The hole's overhead picture built and the Blimp Cam's map painted with
  // the Blimp Cam on the main view, so that no shot waits for them.
  void PaintHoleMaps();
  // Shows the hole afresh from the main camera; the shot is over.
  void RefreshHoleDisplay();
  // Gives the turn to a player: the wind shifts and the shot is planned.
  void NextTurn(uint16_t index);
  // After a shot, once the mode has said whether the hole is over: a hole
  // that is over starts the order of play afresh for the next one; else the
  // hole's next player takes the turn, unless mark is the finished mark
  // (kHoleFinishedMark). 1 when a turn was given, 0 when the hole is done
  // with.
  int NextTurnOfHole(int holeOver, uint16_t mark = 0);
  int32_t PrepareTurn(int plan);
  // The hole is finished: the mode's next position, its results, then the
  // next hole; continues is 0 when the game is over.
  ErrorCode AdvanceHole(int* continues);
  void PostAfterHoleState();
  // The end of a full round in the golfers' statistics: 0, or 1 when a
  // player's statistics could not be had.
  int RoundFinished();
  // Resumes a game read from a saved game where it stood.
  int32_t RestartHole();
  uint16_t GetCurrentHole() const { return header.currentHole; }
  uint16_t GetCurrentRound() const { return header.currentRound; }
  uint16_t GetLocalPlayer() const { return localPlayer; }
  void SetShotInProgress(int32_t flag) { shotInProgress = flag; }
  // Posts a golf message to the queue window.
  static void Post(uint32_t state, intptr_t data = 0);

  // The network round (net_round.cpp). A barrier of this machine for the
  // state; the answers to a request and the acknowledgements it gathers;
  // the ticks of the retry and keep-alive timers.
  void StartBarrier(uint32_t state);
  // A waiting machine come to the GM_CONTINUE barrier tells the owner so
  // itself.
  void ReachBarrier(uint32_t state);
  void AnswerAckRequest(const OwnedCommBlock& block);
  void ReceiveAck(const OwnedCommBlock& block);
  void AckTimerTick();
  void KillAckTimer();
  void ResetRetryCounts();
  void StartKeepAlive();
  void StopKeepAlive();
  // The waiting machines watch the playing one from here on / no longer.
  void ArmKeepAlive();
  void DisarmKeepAlive();
  void ResetKeepAliveCount();
  void KeepAliveTick();
  // The shot of the player at the ball, played here as it was there.
  void ReceiveRemoteShot(const OwnedCommBlock& block);
  // The shooter's ball after the shot: sent by it, compared and taken by
  // the others.
  void SendBallPosition();
  void ReceiveBallPosition(const OwnedCommBlock& block);
  // The wind direction of the turn: set here in a single game; drawn and
  // sent by the turn's machine in a network game, and taken from it.
  void SendWind(int32_t direction);
  void ReceiveWind(const OwnedCommBlock& block);
  // A turn's wind that came before this machine gave that turn, taken as
  // the turn passes here when it is the new turn's machine's; dropped else.
  void TakeEarlyWind();
  // The round cannot go on here (its hole could not be loaded, its screen
  // could not be built; a box has told why): a single game's round ends; a
  // network machine tells the others, which drop it, and ends its own game.
  void AbandonRound();
  // A player left or was lost in a network game.
  void NetPlayerLeft(uint32_t id);
  // The machine whose turn it is, or is now, tells every other machine in
  // the game that the golfer of that id has gone.
  void TellOthersOfDeparture(uint32_t id);
  // The golfer with the honour left before the hole's first turn: the
  // next golfer of the order has it, with the barrier at the boards' end.
  void PassHonour(uint32_t leaver);
  // The golfer the turn or the honour passes to when the golfer in play
  // leaves, as NetPlayerLeft finds him; nothing is taken or changed.
  uint16_t TurnPassesTo();

  // The view options of the options golfer (game_options.cpp).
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

  uint16_t version = kGameVersion;
  GameHeader header;
  Roster* roster = nullptr;  // owned
  GameView* view = nullptr;  // owned; its first field is the wind direction
  uint16_t gameType = GAME_TYPE_STROKE;
  int32_t extraHolePending = 0;
  int32_t playoff = 0;
  int32_t skinsFlag = 0;
  // Skins: the skins at stake on the current hole (1 at the start, 0 once
  // won, one more for every hole carried). The skins mode keeps it.
  uint16_t skinsAtStake = 1;
  // Non-zero while a round is being played; every golf message is ignored
  // while it is 0.
  int32_t roundRunning = 0;
  int32_t gameOver = 0;
  int32_t mulligansAllowed = 1;
  int32_t tapInsAllowed = 0;
  int32_t spareOption = 0;  // stored in saved games only
  int32_t holeRestarted = 0;  // resumed from a saved game on its hole
  // Set while a modal message box or dialog is up over the round: timers
  // are ignored and the communication pump holds messages back.
  int32_t dialogOpen = 0;
  // 1 while a modal dialog's loop runs. Set through SetModalDialogUp, so
  // that the comm thread's copy (which holds received messages back while
  // it is set) follows it.
  uint32_t modalDialogUp = 0;
  void SetModalDialogUp(uint32_t up);
  int32_t networkGame = 0;
  uint16_t localPlayer = 0;  // this machine's player in a network game
  int32_t shotInProgress = 0;
  char description[32] = {};  // the file the game was last saved to
  uint32_t savedTime = 0;     // seconds since 1970 at that save
  // 1: a finished hole goes on to the next by itself; 0: a results panel
  // decides.
  int32_t autoNextHole = 1;
  float bestScores[2] = {};
  int32_t lastOutcome = OUTCOME_ACCEPTED;
  int32_t minPlayers = 1;
  // The current player holds the honour of a hole whose first turn has not
  // been shown: from the round's start or the end of a hole to the turn
  // (kHonourBeforeSetUp until the hole is set up, kHonourSetUp after).
  int32_t honourDue = kHonourNone;
};

// Stroke play: the lowest total wins; rounds from the first hole for the
// holes of a round, never past the 18th.
class StrokeGame : public Game {
 public:
  StrokeGame();
  void ShowHoleResults() override;
  void ShowFinalResults() override;
  int NextHole(uint16_t* round, uint16_t* hole) override;
  int IsHoleOver(uint16_t* winner, int32_t* flag) override;
  void SetNetworkGame(int32_t flag) override;
};

// Practice: the holes of the mask in increasing order, no result screens,
// no golfer files written.
class PracticeGame : public Game {
 public:
  PracticeGame();
  int NextHole(uint16_t* round, uint16_t* hole) override;
  void OnGameOver() override;
  // The hole mask follows the base body of a saved game.
  int SaveToFile(RecordBuffer* file) override;
  int LoadFromFile(RecordBuffer* file) override;
  // Bit h: hole h (0 to 17) is played.
  uint32_t holeMask = 1;
};

// Replaces gGame with a new game of the type, carrying the settings and the
// players of the one before; 1 when there is a game afterwards.
int CreateGame(uint16_t type);

