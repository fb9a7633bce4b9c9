// The shot cameras: while a shot flies, a small window in the upper right
// of the screen follows it from a second camera, chosen by the golfer's
// "PIP 1:" option. Four of them, static objects made at start-up: the Blimp
// Cam's overhead map, the Ball Cam riding below the ball, the Gallery
// standing beside the landing area and the Tower Cam behind it. A shot
// camera is an animation listed last (ANIM_SHOT_CAMERA), so it is drawn on
// top of everything at every pass and never keeps the list busy.
//
// Per shot: ChooseShotCamera(5), Begin (decides live), gShotCamRandIndex and
// gShotDuration set, Show, AddAnimation(ANIM_SHOT_CAMERA, ...), End when the
// ball has stopped. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
#include "course/anim/animation.h"
#include "course/view/camera.h"
#include "round/physics/vector.h"

// The camera's window and the window with its outline and shadow.
constexpr Rect kShotWindow{562, 20, 782, 185};
constexpr Rect kShotFrameRect{561, 19, 793, 196};
constexpr int32_t kShotWindowWidth = 220, kShotWindowHeight = 165;
// A shot must carry more than this for a camera to follow it.
constexpr float kShotCameraMinCarry = 30.0f;
// The figure flags of the cameras' views: the golfer (0x2), the ball and its
// shadow (0x8), the shot camera's impact effects (0x20).
constexpr uint8_t kShotCameraFigures = 0x2A;

// An impact effect registered for drawing in the shot camera's view.
struct ShotTarget {
  Animation* target;  // 0: the slot is empty
  Vec3 point;
  int32_t kind;
};
constexpr int kShotTargets = 2;

struct ShotLine;

class ShotCamera : public Animation {
 public:
  ShotCamera();
  int IsFinished() override { return 1; }
  void Stop() override {}
  // Always done: the list never waits for the camera. Draws while live,
  // when RedrawDue.
  ErrorCode Update(int* done, uint32_t now) override;
  // Whether the window is drawn again at now: the first time after Begin,
  // then no sooner than the shortest interval between the flight's frames
  // and, while the flight plays, only for a frame not yet drawn.
  int RedrawDue(uint32_t now) const;

  virtual void Begin();
  virtual void End();
  virtual int IsGolferCamera() { return 0; }
  virtual int IsBallCamera() { return 0; }
  // The shot carried more than 30 yards, came to rest in play and was not
  // played from the green or fringe.
  virtual int IsAvailable();
  // Sets the camera up for the shot from the shot's data.
  virtual void Place() {}
  // Moves it for the ball's position now.
  virtual void Follow(uint32_t now) { (void)now; }
  virtual void Show();
  virtual void Draw(uint32_t now, int drawFrame);
  // The window's frame rectangle. 1.
  int GetFrameRect(Rect* out);
  // Puts the Erase page's pixels back under the frame, on the display at
  // once when toDisplay is set, else at the next flush.
  void EraseFrame(int toDisplay);
  // Puts the current golfer's second figure (the one this camera shows)
  // outside every view, when flag is set and the camera is live; the view
  // draws it from its frames and the lie point still.
  void HideGolfer(int flag);

  // Kinds 3 and above are ignored, and so is a third target.
  static void AddTarget(Animation* target, const Vec3& point, int32_t kind);
  // 0 for an empty slot or an animation that has no view.
  static Animation* GetTarget(int i);
  static Vec3 GetTargetPoint(int i);
  static int32_t GetTargetKind(int i);
  static void ClearTargets();

  void DrawShotWindowFrame();
  // Puts the eye at the point, looking toward the target.
  void EyeAtFacing(const Vec3& eye, const Vec3& target);
  // The current golfer's ball through this camera, in window pixels.
  void ProjectBall(int32_t* x, int32_t* y);
  // Moves the centre row (and everything in the window with it) by delta.
  void MoveCentreRow(int32_t delta);
  // The embedded camera as a copy of the main one fitted to the window
  // (viewport mode 1 normal, 2 wide), and the shot's line.
  void StartFromMainCamera(int viewportMode, ShotLine* line);

  Camera camera{};
  uint8_t live = 0;
  // The last redraw by Update: its time and the flight's frame it showed.
  uint32_t drawnAt = 0;
  uint32_t drawnFrame = 0;
  uint8_t drawnYet = 0;
};

// Where the shot was played from and where it came to rest, the distance
// between in x and y, its carry and the heading looking from start to end.
struct ShotLine {
  Vec3 start, end;
  float dx, dy;
  float carry;
  int32_t heading;
  float sine, cosine;  // of the heading, from the fixed-point table
};
void GetShotLine(ShotLine* out);
// The heading of a camera at a looking toward b.
int32_t HeadingFromTo(const Vec3& a, const Vec3& b);

class BallCam : public ShotCamera {
 public:
  void Begin() override;
  void End() override;
  int IsBallCamera() override { return live; }
  void Place() override;
  void Follow(uint32_t now) override;
  void Show() override;
  void Draw(uint32_t now, int drawFrame) override;

  Vec3 startBall{};
  Vec3 lastPoint{};
  int32_t ballFrame = 9;  // ball bank entry, 2..8; 9 before the first frame
  MemHandle ballBank = 0;
  MemHandle roughBank = 0;
  float dropHeight = 3.0f;  // yards the camera rides below the ball
  // What the last Follow framed: the focus height and the pull-back.
  float focusHeight = 0.0f;
  float pullBack = 0.0f;
};

class GalleryCam : public ShotCamera {
 public:
  int IsGolferCamera() override { return live; }
  void Place() override;
  void Follow(uint32_t now) override;
  void Draw(uint32_t now, int drawFrame) override;

  Vec3 standPoint{};
  Vec3 startPoint{};
  int32_t rowOffset = 0;
  int32_t landingCentre = 0;
  uint8_t moving = 0;
  uint8_t rising = 0;
  uint8_t horizonCaptured = 0;
};

class TowerCam : public ShotCamera {
 public:
  int IsGolferCamera() override { return live; }
  void Place() override;
  void Follow(uint32_t now) override;
  void Draw(uint32_t now, int drawFrame) override;

  Vec3 standPoint{};
  Vec3 startPoint{};
  int32_t ballScreen[2] = {};
  float lastBallZ = 0.0f;
  uint8_t moving = 0;
  uint8_t rising = 0;
  float zoom = 0.0f;
  float zoomRate = 0.0f;  // per millisecond
  float minFocal = 0.0f;
  uint8_t randIndex = 0;
};

class BlimpCam;

extern BlimpCam gBlimpCam;
extern BallCam gBallCam;
extern TowerCam gTowerCam;
extern GalleryCam gGalleryCam;
// The camera table, in the replay screen's order.
constexpr int kShotCameraCount = 4;
extern ShotCamera* const gShotCameras[kShotCameraCount];

// The camera of the current shot, or null.
extern ShotCamera* gShotCamera;
// The shared random index the shot saved for its cameras, and the shot's
// playback time in milliseconds.
extern uint8_t gShotCamRandIndex;
extern uint32_t gShotDuration;

// Mode 5: by the options golfer's "PIP 1:" option; 0 to 3: the table row.
void ChooseShotCamera(int32_t mode);
