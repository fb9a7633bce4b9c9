// The built-in table of golfers that players choose or play against: four
// generic golfers, then the professionals, with their golfer records, names,
// swing figures and images, videos, spoken introductions, statistics and
// the tournament field. Two variants are built in; a course whose folder
// holds "course.bin" plays with the second.
#pragma once
#include <cstdint>

#include "app/util/file_spec.h"

constexpr int kGenericGolfers = 4;
constexpr int kMaxPros = 14;
constexpr int kMaxProfileGolfers = kGenericGolfers + kMaxPros;
constexpr int kSwingKinds = 5;
constexpr int kFieldSize = 68;
// A golfer record as the table stores it (the first 900 bytes of a player
// record): flags u32 at 0, golfer id u32 at 4, name char[16] at 24.
constexpr int kGolferRecordSize = 900;
constexpr int kGolferRecordIdOffset = 4;
constexpr int kGolferRecordNameOffset = 24;

// The letters of each swing group's art files: normal, wood, short swing,
// putt, holed putt; and the frames each group's banks hold.
inline constexpr const char* kSwingGroupLetters[kSwingKinds] = {"i", "d", "c", "bp", "gp"};
inline constexpr uint16_t kSwingGroupFrames[kSwingKinds] = {44, 46, 40, 36, 48};

struct SwingImageEntry {
  char file[50];
  uint16_t frames;
  uint16_t zero;
};

struct ProIntroduction {
  int8_t count;  // spoken introductions, 0 = none; one is stem + its number
  char stem[50];
};

// A professional's statistics row.
struct ProStats {
  int32_t drivingDistance;     // yards
  int32_t drivingAccuracy;     // fairways hit, per cent
  int32_t greensInRegulation;  // per cent
  int32_t sandSaves;           // per cent
  int32_t puttingAverage;      // putts per hole x 100
  int32_t shotShape;           // -2 .. 1
};
static_assert(sizeof(ProStats) == 24);

// Indexes: golfer index 0..3 the generic golfers, 4..P+3 the professionals;
// the per-professional arrays are indexed by golfer index - 4.
struct GolferProfileTable {
  int32_t header[3];  // 10, the number P of professionals, a variant word
  char golferFolder[50];
  char pipFolder[50];
  uint8_t proRecords[kMaxPros][kGolferRecordSize];
  char choiceNames[kMaxProfileGolfers][30];
  char countries[kMaxPros][6];
  // The swing entry: frame rates of the back and front views, their impact
  // frames, the frame height in pixels, the golfer's height (16.16 yards),
  // the reaction radii of holed putts and putts (16.16).
  int32_t figure[kMaxProfileGolfers][8];
  char videos[kMaxPros][50];
  ProStats stats[kMaxPros];
  ProIntroduction intros[kMaxPros];
  char comments[kMaxPros][50];
  // Per swing kind: back view, front view, back view under "single\".
  SwingImageEntry swings[kMaxProfileGolfers][kSwingKinds][3];
  char field[kFieldSize][30];  // ended by an empty name
  char pictures[kMaxProfileGolfers][16];
  // Per golfer the number of its recorded comments (the professionals'
  // are spoken on the golfers screen).
  int32_t spare[kMaxProfileGolfers];
};

// The program's, for its whole run.
extern GolferProfileTable gGolferProfiles;

void LoadDefaultGolferProfiles();
// The second variant itself (the builder writes the art of both).
const GolferProfileTable& AltGolferProfiles();
// 1 when "course.bin" is in the folder and the second variant was taken;
// 0 leaves the table as it was.
int LoadAltGolferProfiles(FileSpec* folder);
// When a course becomes current: its variant.
void ChooseGolferProfiles(FileSpec* courseFolder);
// The index among the first P + 4 choice names equal to name, else -1.
int32_t FindGolferProfile(const char* name);

int32_t GetProfileGolferCount();  // P + 4
// The row of the table whose figure a golfer id draws: its own, or the first
// golfer's for an id the table does not hold (a person who chose a
// professional's figure, on a course whose table has fewer professionals).
int32_t GetFigureRow(int32_t golfer);
inline bool IsProfessional(int32_t golfer) { return golfer >= kGenericGolfers; }
// Null for an index outside the table (or a generic golfer's record).
const uint8_t* GetProRecord(int32_t golfer);
const char* GetProfileChoiceName(int32_t golfer);
// The professional's statistics; null for an index outside the table (or a
// generic golfer).
const ProStats* GetProStats(int32_t golfer);
const char* GetProfilePicture(int32_t golfer);
// A professional's number of recorded comments; 0 for any other index.
int32_t GetProCommentCount(int32_t golfer);
// A professional's record name; null for any other index or a name
// without its end inside the record's 16 bytes.
const char* GetProRecordName(int32_t golfer);
