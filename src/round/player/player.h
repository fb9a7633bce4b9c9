// The player in play: a golfer record followed by the state of play of its
// current hole, driven through its virtual operations by the round: take
// the turn, plan the shot, play the shot. A computer player plans with the
// computer opponents' shot choice and plays after four seconds.
#pragma once
#include <cstdint>

#include "course/view/camera.h"
#include "round/game/round_state.h"
#include "round/game/shot_results.h"
#include "round/player/golfer.h"

struct CrowdShot;
class GameView;

// Swing kinds; the second view's figure plays the kind + 1.
constexpr int32_t SWING_NORMAL = 0;
constexpr int32_t SWING_WOOD = 2;
constexpr int32_t SWING_SHORT = 4;
constexpr int32_t SWING_PUTT = 6;
constexpr int32_t SWING_HOLED_PUTT = 8;

constexpr uint16_t PLAYER_KIND_HUMAN = 0;
constexpr uint16_t PLAYER_KIND_COMPUTER = 2;

// The caddie tends the pin from this far (yards, in three dimensions).
constexpr float kFlagAttendantDistance = 4.0f;

class Player : public Golfer, public GameAllocated {
 public:
  Player();
  virtual ~Player() = default;
  virtual void TakeTurn();
  // Plays the launched ball out: simulated and recorded at once, then the
  // swing and the flight as animations, then the after-shot options
  // (play_shot.cpp).
  virtual void PlayShot();
  virtual void Idle() {}
  virtual void Assign(const Player& other);
  virtual void PlanShot();

  // 0 done, 2 no memory for the statistics, 4 a block cannot be locked; the
  // player is then inactive and without blocks.
  int16_t InitFromGolfer(int32_t id, const Golfer& golfer);

  // 0 calm, 1 light, 2 strong.
  int GetWindSetting() const { return wind; }
  // What the crowd reacts to after this player's shot, read while the
  // recorded shot is played back (its strokes not yet counted) or at a
  // tap-in; false while there is no recorded shot to react to.
  bool GetCrowdShot(CrowdShot* shot);
  // 1 when the shot caddie chooses the club: the caddie is on and the game
  // is no saved-shot replay.
  int CaddieSelectsClub() const;
  // 1 when the ground under the ball lie point is Green or Fringe.
  int IsOnGreen() const;
  int IsOnTee() const;

  // On the tee of its tee set, or of the hole's highest (gMaxTeeSet).
  void PlaceOnTee();
  void PlaceBall(float distance, Vec3 target);
  void StopBall();
  // At the start of each shot: the club is the caddie's again, and the
  // target arc (made when there is none) is aimed at the point with both
  // spins cleared.
  void CreateTargetArc(const Vec3& aim);

  // The game's current round and hole.
  ErrorCode GetHoleScore(uint32_t* strokes, uint32_t* putts);
  ErrorCode AddStrokes(int16_t n, int asPutt);
  ErrorCode MarkPickedUp();
  int IsPickedUpThisHole();

  int32_t GetSwingType() const;
  // The caddie at the pin when the ball is on the green and far enough.
  int WantsFlagAttendant() const;
  // Then it stands there in the view, listed held, and the flags are
  // hidden.
  void ShowFlagAttendant(Camera* view);

  // The swing's impact: a divot is taken from the fairway, rough or tee
  // with a swing result of 1, or with a 7 iron or shorter to an aim over
  // 60 yards; sand splashes. The effect of the shown view's figure, or of
  // the other view's; IMPACT_NONE.
  int TakesDivot() const;
  int32_t ImpactEffect(int otherView) const;
  // When the swing starts: every listed animation rewound, the impact
  // effect started on the figure of the view shown full screen (the main
  // figure while that is the main camera) and, once the second view is
  // drawn, on the other; then both figures and the caddies play, the hole
  // map shows the ball and the Blimp Cam learns the ball moves. 0.
  int StartSwingEffects();
  // The hole map with its markers at the ball, and the ball in both views.
  void RedrawBall();
  // Both figures and both caddies stop (the turn passes, a replay begins).
  int StopGolferAnimations();
  // The shot's figures: slot 0 (the main view's) and slot 1 (the second
  // view's) loaded for the swing kind, placed at the ball lie point and
  // listed held with their ball; the first error code.
  ErrorCode StartGolferAnimation(Camera* camera, int32_t kind, int secondView);
  // The second figure; one that a shot camera following the shot keeps off
  // the main view is hidden before it is listed.
  ErrorCode StartGolferAnimation2(Camera* camera, int32_t kind, int secondView, bool shotCameraHides = false);
  // The shot's figures: the main one in the main view and, when the inset
  // shows the shot or a shot camera follows it, the second; retried once
  // by the shot after compacting memory.
  ErrorCode StartShotFigures(int32_t kind);
  // The reverse angle with the views exchanged: the main camera's figure in
  // the inset, the second figure full screen, and that one strikes the ball.
  ErrorCode StartSwappedFigures(int32_t kind);
  // Lists a loaded figure (the main one with its ball, held).
  ErrorCode AttachSwingAnimation(Camera* camera, int main, int secondView);
  // One update at time 0, so that the figure stands at its first frame.
  void PrimeSwingAnimation(GolferAnimation* figure);
  // A slot's figure for the shot: placed at the ball lie point and given
  // its frames and depth; the load's code.
  ErrorCode LoadShotFigure(uint16_t slot, Camera* camera, int32_t kind, int secondView);

  uint16_t kind = PLAYER_KIND_HUMAN;
  uint32_t shotType = 0;  // SHOT_TYPE_*, from the shot menu
  uint32_t reachedGreen = 0;
  Vec3 lastPlayablePoint{};
  uint32_t networkId = 0;
  uint32_t ackState = 0;
  uint32_t retryCount = 0;
  uint32_t clubByHand = 0;
  BallState plannedShot;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

class ComputerPlayer : public Player {
 public:
  ComputerPlayer();
  void TakeTurn() override;
  void PlanShot() override;
  // The time-out's callback: plays the current player's shot.
  static void AutoPlay();
};

// The computer player's pause before it plays, seconds.
constexpr int32_t kComputerTurnDelay = 4;

// Lie codes (class x 16).
int IsSandLie(uint8_t code);
int IsWaterLie(uint8_t code);
int IsLostBallLie(uint8_t code);

// The shot's play, its steps that the tests read alone (the replay
// interval of a frame is ShotFrameInterval, shot_flight.h): the views
// after the shot from the options (main view, second view), the
// putt, the rest lie code and the carry; whether another player's ball at
// other is drawn beside the shooter's ball.
void ChooseShotViews(uint32_t mainViewOption, uint32_t pip2Option, int putt, uint8_t restLie, float carry,
                     int32_t* snapMain, int32_t* secondView);
int OtherBallShown(const Vec3& other, const Vec3& shooter);
// The view a played shot flies through (the ball's collision test reads
// it): in a network game the shot frame of the main camera, which every
// machine builds alike from the focus and heading the shot message
// carries; else the main camera as it stands.
Camera ShotFlightView(int networkGame, const Camera& main);
// Drives the listed animations, the screen and the sounds until none is
// busy (the shot and its replays); 1 when the window is closing instead.
int PlayOutShotAnimations();
// The screen as a shot starts: the view without the panels composed over it
// (the address figure, the club display, the wind, the chat and the
// microphone put back what they covered), the bar's status texts and the
// shot information drawn again over their strips.
void ShowViewForShot();

// What the shot leaves for the animations, shot cameras, replay and
// commentary besides its results (shot_results.h): the replay's length and
// the shot cameras' random index. Of the shot's lifetime.
extern uint32_t gReplayLengthMs;
extern uint8_t gShotCameraRandomIndex;

// The player in play, null outside a round (the round's, round_state.h).
inline Player*& gCurPlayer = gRound.curPlayer;
// 1 when the current player's ball has started down: the sounds that wait
// for the ball (the comment on a ball in flight) play then.
int CurrentBallDescending();
// Nonzero while the demonstration round plays: input is not flushed. The
// program's: the front end sets it for the round it starts.
extern int32_t gDemoMode;
