// The club table, the golfer's bag, and the rules that turn a club, a lie,
// a shot type and the shaft into distances and a launch speed; the shot
// caddie's choice of club and the default aim at the pin. Distances in
// yards, the table's angles in degrees. Unless an operation takes a golfer,
// it works on the current player.
#pragma once
#include <cstdint>

#include "round/physics/ball_state.h"

struct Golfer;
class GameView;
struct Camera;

struct ClubRecord {
  int32_t normalDistance;  // a full swing with a stiff shaft
  int32_t maxDistance;     // the most it reaches
  int32_t loft;            // degrees
  float launchSpeed;       // yd/s off the face at full power
  float spin;              // spin term of the launch
  // Scale the surface's roll, bounce and friction when the ball meets the
  // ground; the first two act in full on a full-power shot.
  float rollFactor;
  float bounceFactor;
  float frictionFactor;
};

constexpr int kClubCount = 17;
// Club numbers, which are also the clubs' bits in the bag.
constexpr uint32_t CLUB_DRIVER = 0;
constexpr uint32_t CLUB_3_WOOD = 1;
constexpr uint32_t CLUB_1_IRON = 2;
constexpr uint32_t CLUB_2_IRON = 3;
constexpr uint32_t CLUB_5_WOOD = 4;
constexpr uint32_t CLUB_3_IRON = 5;
constexpr uint32_t CLUB_4_IRON = 6;
constexpr uint32_t CLUB_7_WOOD = 7;
constexpr uint32_t CLUB_5_IRON = 8;
constexpr uint32_t CLUB_6_IRON = 9;
constexpr uint32_t CLUB_7_IRON = 10;
constexpr uint32_t CLUB_8_IRON = 11;
constexpr uint32_t CLUB_9_IRON = 12;
constexpr uint32_t CLUB_PITCHING_WEDGE = 13;
constexpr uint32_t CLUB_SAND_WEDGE = 14;
constexpr uint32_t CLUB_LOB_WEDGE = 15;
constexpr uint32_t CLUB_PUTTER = 16;
// Bit 16 alone: a bag of nothing but the putter.
constexpr uint32_t kPutterOnlyBag = 1u << CLUB_PUTTER;
// The bits of the clubs that exist.
constexpr uint32_t kAllClubsBag = (1u << kClubCount) - 1;

extern const ClubRecord gClubTable[kClubCount];

enum ShotType : uint8_t {
  SHOT_TYPE_AUTO = 0,
  SHOT_TYPE_STRAIGHT = 1,
  SHOT_TYPE_DRAW = 2,
  SHOT_TYPE_FADE = 3,
  SHOT_TYPE_PITCH = 4,
  SHOT_TYPE_CHIP = 5,
  SHOT_TYPE_PUNCH = 6,
  SHOT_TYPE_PUTT = 7,
};
constexpr int kShotTypeCount = 8;
extern const float gShotTypeFactors[kShotTypeCount];

// The putter's launch speed by aim distance: up to gDistanceBands[k] feet
// it is gPuttLaunchSpeeds[k] yd/s; the last band also beyond it.
constexpr int kPuttBands = 5;
extern const int32_t gDistanceBands[kPuttBands];
extern const float gPuttLaunchSpeeds[kPuttBands];

// The driving distance against which a professional's is scaled.
constexpr float kReferenceDrive = 275.0f;

inline bool IsWood(uint32_t club) { return club == 0 || club == 1 || club == 4 || club == 7; }
// The back-spin setting as a club takes it: none for the woods and the
// putter.
inline float ClubBackSpin(float setting, uint32_t club) { return IsWood(club) || club >= CLUB_PUTTER ? 0.0f : setting; }
inline bool IsWedge(uint32_t club) { return club >= 13 && club <= 15; }
inline bool IsClubInBag(uint32_t bag, uint32_t club) { return club < kClubCount && ((bag >> club) & 1u); }
// "driver" .. "putter", as lists of saved shots show them.
const char* GetClubLongName(uint32_t club);

// The table's figures. A club number above 16 reads the putter's row and
// a shot type above 7 the factor 1.
float GetClubSpin(uint32_t club);
float GetClubRollFactor(uint32_t club);
float GetClubBounceFactor(uint32_t club);
float GetClubFrictionFactor(uint32_t club);
float GetShotTypeFactor(uint32_t shotType);

// The current player's normal distance: a computer professional's driver
// by its driving distance; the shaft's 90 or 80 per cent off the green.
int32_t GetClubDistance(uint32_t club, const BallState* ball, uint32_t shaft);
// The reach the club panel shows: a professional's driver reaches its
// driving distance; the shaft's share of the rest, the putter aside.
int32_t GetClubMaxDistance(uint32_t club, uint32_t shaft);
// Pitch, chip and punch take their share of the table's distance alone;
// other shot types give the two above.
int32_t GetClubDistanceForShot(uint32_t club, const BallState* ball, uint32_t shaft, uint32_t shotType);
int32_t GetClubMaxReach(uint32_t club, uint32_t shaft, uint32_t shotType);

// yd/s: the putter's by the aim distance's band; on the green the table's;
// else with the shaft, a professional's drive and the meter's back spin.
// backSpin is the back-spin setting as the club takes it (ClubBackSpin).
float GetClubLaunchSpeed(uint32_t club, const BallState* ball, uint32_t shaft, float backSpin);
// loft x (1 + back spin / 50).
float GetClubEffectiveLoft(uint32_t club, float backSpin);

// The shortest club in the bag whose reach (maximum distance when
// useMaximum, else normal distance) is at least the distance less 0.05
// yards, else the longest club in the bag. On the green (lie code 0x70) or
// with a bag of only the putter: the putter. The putter is a candidate
// only on the green and the fringe. An empty bag gives the putter.
uint32_t AutoSelectClub(const Golfer* golfer, uint8_t lieCode, float distance, int useMaximum);
// The current player's choice for its lie and the distance.
uint32_t AutoSelectClubForAim(float distance);
// Steps the current player's club through the bag: toward the shorter
// clubs when direction is nonzero (the putter only from the fringe), else
// toward the longer ones. 1 when the club changed; a failed step keeps it.
// On the green any step takes the putter.
int ChangeClub(int direction);

// Short swings: a third of the current club's normal distance (whole yards)
// reaches the aim distance.
int IsShortShotNonWedge(uint32_t club);
int IsShortWedgeShot(uint32_t club);

// The default launch toward a target: the golfer's club at the share of its
// launch speed that the distance calls for, at 0.8 of its effective loft,
// without spin; backSpin is the back-spin setting the club takes.
void AimBallAt(BallState* ball, Vec3 target, const Golfer* golfer, float backSpin);
// The default aim of a ball away from the tee: the club for the pin (when
// the shot caddie chooses, or the putter on the green), the ball settled
// and launched toward the pin. The camera and the target arc follow the aim
// where they exist.
void AimAtPin(GameView* view, Camera* camera);
// The wait cursor and the hole shown afresh.
void RefreshHoleView();
