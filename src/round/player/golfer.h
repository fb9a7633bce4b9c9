// The golfer record that every player begins with: who it is, its play
// level with the course conditions and aids that come with it, its view
// options, its bag, club and winnings, its score card for the current game
// and its lifetime statistics, its two swing figures and its ball.
#pragma once
#include <cstdint>

#include "app/res/sprite_bank.h"
#include "app/util/memory.h"
#include "round/physics/ball_state.h"

class BallAnimation;
class RecordBuffer;
class GolferAnimation;
struct Camera;

constexpr uint32_t GOLFER_ACTIVE = 0x1;
constexpr uint32_t GOLFER_COMPUTER = 0x10;
constexpr uint32_t GOLFER_HUMAN = 0x20;
constexpr uint32_t GOLFER_OUT = 0x40;
constexpr uint32_t GOLFER_LEFT = 0x80;
constexpr uint32_t GOLFER_NET_IDENTITY = 0x100;
constexpr uint32_t GOLFER_TAP_INS = 0x1000;
constexpr uint32_t GOLFER_PUTTING_CADDIE = 0x4000;
constexpr uint32_t GOLFER_PUTTING_LINES = 0x8000;
constexpr uint32_t GOLFER_RISK_METER = 0x10000;
// The flag bits a level preset replaces as a whole.
constexpr uint32_t GOLFER_LEVEL_FLAGS = 0x1F000;

// Golfer ids from this one on are the computer professionals (id - 4 is
// their row of the profile table).
constexpr int32_t kFirstProGolferId = 4;

// The bag of a new golfer: no 1 iron, 2 iron, 7 wood or lob wedge.
constexpr uint32_t kDefaultBag = 0x17F73;

enum GolferLevel : uint8_t { NOVICE = 0, AMATEUR = 1, PRO = 2, SIMULATION = 3, CUSTOM = 4 };

// View option bits.
constexpr uint32_t VIEW_WIDE_CAMERA = 0x4;
constexpr uint32_t VIEW_OVERHEAD_MAP = 0x8;
constexpr uint32_t VIEW_FAIRWAY_GRID = 0x10;
constexpr uint32_t TARGET_PIP_FORWARD = 0x20;
constexpr uint32_t TARGET_PIP_REVERSE = 0x40;
constexpr uint32_t TARGET_PIP_MASK = 0x60;
constexpr uint32_t GREEN_GRID_SQUARE = 0x100;
constexpr uint32_t GREEN_GRID_CIRCULAR = 0x200;
constexpr uint32_t GREEN_GRID_PUTTING_LINES = 0x400;
constexpr uint32_t GREEN_GRID_MASK = 0x700;
constexpr uint32_t PIP1_GALLERY = 0x1000;
constexpr uint32_t PIP1_BALL_CAM = 0x2000;
constexpr uint32_t PIP1_RANDOM = 0x3000;
constexpr uint32_t PIP1_TOWER_CAM = 0x4000;
constexpr uint32_t PIP1_BLIMP_CAM = 0x8000;
constexpr uint32_t PIP1_MASK = 0xF000;
constexpr uint32_t MAIN_VIEW_SNAP_TO_LIE = 0x10000;
constexpr uint32_t MAIN_VIEW_SNAP_TO_PIN = 0x20000;
constexpr uint32_t MAIN_VIEW_MASK = 0x30000;
constexpr uint32_t PIP2_TO_LIE = 0x40000;
constexpr uint32_t PIP2_TO_PIN = 0x80000;
constexpr uint32_t PIP2_AT_LANDING = 0x100000;
constexpr uint32_t PIP2_MASK = 0x1C0000;
// PIP 1 Random, green grid Square, overhead map on.
constexpr uint32_t DEFAULT_VIEW_OPTIONS = 0x3108;

constexpr float CAMERA_PLACEMENT_RANDOM = 1000000.0f;

// Score card: strokes[5][18] then putts[5][18], u32 each.
constexpr int kScoreRounds = 5;
constexpr int kScoreHoles = 18;
constexpr uint32_t kScoreCardBytes = 2 * kScoreRounds * kScoreHoles * 4;
constexpr uint32_t kGolferStatsBytes = 27 * 4;
// Set on the counts of a hole that was picked up (conceded).
constexpr uint32_t SCORE_PICKED_UP = 0x10000000;

struct ScoreCard {
  uint32_t strokes[kScoreRounds * kScoreHoles];
  uint32_t putts[kScoreRounds * kScoreHoles];
};
static_assert(sizeof(ScoreCard) == kScoreCardBytes);

struct GolferStats {
  uint32_t counters[27];
};
static_assert(sizeof(GolferStats) == kGolferStatsBytes);

// No swing kind loaded in a figure slot.
constexpr int32_t kNoSwingKind = 10;

struct Golfer {
  Golfer();
  ~Golfer();
  Golfer(const Golfer&) = delete;
  Golfer& operator=(const Golfer&) = delete;

  uint32_t flags = 0;
  int32_t golferId = 0;
  char name[16] = {};
  char netName[16] = {};
  int32_t swingKind[2] = {};
  int32_t swingScale[2] = {};  // 16.16 screen pixels per frame pixel
  int32_t frameScale[2] = {};  // 16.16 frame pixels per yard of golfer height
  SpriteBank frameBanks[2] = {};
  Vec3 ballLiePoint{};  // where the ball lies and the golfer stands
  GolferAnimation* animations[2] = {};  // slot 0 main view, slot 1 second view
  BallState ball;
  BallAnimation* ballAnimation = nullptr;  // draws the ball; made with the record
  MemHandle stats = 0;      // GolferStats, or 0
  MemHandle scoreCard = 0;  // ScoreCard, or 0
  uint32_t bag = 0;         // bit c: club c is in the bag
  uint32_t money = 0;
  uint16_t skins = 0;
  uint8_t club = 0;  // in hand; 16 is the putter
  uint8_t caddie = 1;
  uint8_t shotCaddie = 1;  // 0 none, 1 Lie, 2 Distance
  uint8_t powerGuide = 0;
  uint8_t mulligans = 0;  // low nibble the rule; 0x10 front nine, 0x20 back nine left
  uint8_t teeSet = 0;     // 0 Red, 1 White, 2 Blue, 3 Black
  uint8_t level = 0;      // GolferLevel
  uint8_t wind = 0;       // 0 Calm, 1 Breezy, 2 Strong
  uint8_t fairway = 0;    // 0 Dry, 1 Normal, 2 Damp
  uint8_t green = 0;      // 0 Fast, 1 Normal, 2 Slow
  uint8_t rough = 0;      // 0 Light, 1 Heavy
  uint8_t shaft = 0;      // 0 Stiff, 1 Regular, 2 Flex
  uint32_t viewOptions = 0;
  float cameraSide = 0.0f;
  float cameraHeight = 0.0f;

  BallState* GetBallState() { return &ball; }
  const BallState* GetBallState() const { return &ball; }
  bool IsHuman() const { return (flags & GOLFER_HUMAN) != 0; }
  bool InPlay() const { return (flags & (GOLFER_ACTIVE | GOLFER_OUT)) == GOLFER_ACTIVE; }

  void Clear();
  void Reset() { Clear(); }
  void ReleaseArt();
  void FreeBlocks();
  void FreeScoreCard();
  void InitDefaults(int32_t id, int human);
  void CopyFrom(const Golfer& source);
  // The caddie, power guide, tee set, level and course conditions, view
  // options and camera placement.
  void CopySettings(const Golfer& source);

  void SetLevel(uint8_t newLevel);
  void SetSkill(uint8_t newShaft) { shaft = newShaft; }
  uint8_t GetMulliganRule() const { return mulligans & 0x0F; }
  void SetMulliganRule(uint8_t rule);
  void ArmMulligans();
  void UseMulligan(uint32_t hole);
  int MayTakeMulligan(uint32_t hole) const;

  // Score card: 0 done, 2 no block, 4 the block cannot be locked.
  ErrorCode GetHoleScore(uint32_t round, uint32_t hole, uint32_t* strokes, uint32_t* putts);
  ErrorCode SetHoleScore(uint32_t round, uint32_t hole, uint32_t strokes, uint32_t putts);
  ErrorCode AddHoleScore(uint32_t round, uint32_t hole, int putting, int16_t n);
  ErrorCode MarkPickedUp(uint32_t round, uint32_t hole, int16_t n, int putting);
  int IsHolePickedUp(uint32_t round, uint32_t hole);
  // Sums count a picked-up hole by its strokes, without the picked-up bit.
  ErrorCode ScoreToPar(uint32_t round, uint32_t fromHole, uint32_t toHole, int32_t* out);
  ErrorCode GetRoundStrokes(uint32_t round, uint32_t fromHole, uint32_t toHole, uint32_t* out);
  ErrorCode SumRoundStrokes(uint32_t round, uint32_t fromHole, uint32_t toHole, uint32_t* out);
  ErrorCode TotalStrokes(uint32_t round, uint32_t hole, uint32_t* out);
  // The statistics block, allocated when missing, locked; null when it
  // cannot be had. The caller unlocks the handle.
  GolferStats* LockStats();

  // The stored forms of the golfer (round/files/golfer_file.cpp). The player
  // record (930 bytes) at the buffer's cursor, as saved games and the
  // network player file hold it: missing statistics or score-card blocks
  // are written as zeros, and reading makes both blocks. RewriteSettings
  // writes only the settings tail of the record that starts at the cursor.
  // The stream form (924 bytes) is the record without money and skins;
  // reading it makes a missing statistics block but drops the score card of
  // a golfer that has none. Every string read is terminated. Always 0.
  int WriteRecord(RecordBuffer* file);
  int ReadRecord(RecordBuffer* file);
  int RewriteSettings(RecordBuffer* file);
  int WriteToStream(RecordBuffer* stream);
  int ReadFromStream(RecordBuffer* stream);

  // Swing figures.
  static ErrorCode LoadSwingFrames(Golfer* golfer, uint16_t slot, int32_t kind, Camera* camera, int32_t depthBias,
                                   int secondView, int single);
  static int LocateArtFiles(int32_t id);
  // The figure's scales from the screen rows of the feet and of the point
  // the golfer's height above them (at least 8 pixels apart): screen pixels
  // per frame pixel and frame pixels per yard, both 16.16.
  void SetFigureScale(uint16_t slot, float footY, float headY);
  // Scales a slot's figure for the camera and puts it at the foot point.
  static void PlaceAnimation(Golfer* golfer, Camera* camera, uint16_t slot, int32_t kind, const Vec3& foot);

 private:
  ScoreCard* LockCard(ErrorCode* error);
  void UnlockCard();
  // fn (hole, count without the picked-up bit) for each hole of the range.
  template <typename Fn>
  ErrorCode EachStroke(uint32_t round, uint32_t fromHole, uint32_t toHole, Fn fn);
};

// Stroke counts as the sums add them: the picked-up bit left out.
inline uint32_t StrokeCount(uint32_t stored) { return stored & ~SCORE_PICKED_UP; }
