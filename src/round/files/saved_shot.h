// Saved shots: one shot kept on disk, 700 bytes, everything needed to stand
// the golfer on the same spot of the same hole with the settings of the
// moment and to fly the ball again exactly as it was launched. They live in
// the folder "SAVESHOT" of the installation: highlights as "SHOT%04d.DAT"
// (the first free number from 1 to 9999), the machine's best shot and best
// putt as "SHOTBEST.DAT" and "SHOTPUTT.DAT". The highlights list reads the
// first 376 bytes of each file (the header). Primary thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "round/physics/ball_state.h"
#include "round/physics/vector.h"

struct FileSpec;

constexpr uint8_t SAVED_SHOT_MARKER = 0xF9;
constexpr uint32_t kSavedShotBytes = 700;
constexpr uint32_t kSavedShotHeaderBytes = 376;
constexpr const char* kSavedShotFolder = "SAVESHOT";
constexpr const char* kSavedShotName = "SHOT%04d.DAT";
constexpr const char* kBestShotFile = "SHOTBEST.DAT";
constexpr const char* kBestPuttFile = "SHOTPUTT.DAT";
constexpr int kSavedShotNumbers = 9999;
// Offsets of the record's parts.
constexpr uint32_t kSavedShotBallOffset = 500;
constexpr uint32_t kSavedShotScoreOffset = 376;

// The record in memory; its file image is written and read field by field.
struct SavedShotRecord {
  uint8_t marker = SAVED_SHOT_MARKER;
  char fileName[16] = {};
  char description[16] = {};
  char courseFolder[260] = {};
  uint32_t hole = 0;  // from 0
  uint32_t strokes = 0;
  uint32_t putts = 0;
  uint32_t club = 0;
  uint32_t holed = 0;
  uint32_t lieCode = 0;  // lie class x 16
  uint16_t pinPlacement = 0;
  char displayName[50] = {};
  uint32_t professional = 0;
  float score = 0.0f;  // end of the header
  char displayName2[48] = {};
  char golferName[24] = {};
  uint32_t golferFlags = 0;
  Vec3 liePoint{};
  uint32_t bag = 0;  // 0 in records that carry no bag: the replay gives every club
  uint16_t golferId = 0;
  uint8_t level = 0, wind = 0, fairway = 0, green = 0, rough = 0, shaft = 0;
  uint32_t viewOptions = 0;
  uint8_t mulligans = 0;
  uint8_t shotCaddie = 0;
  uint8_t powerGuide = 0;
  uint8_t teeSet = 0;
  float cameraSide = 0.0f, cameraHeight = 0.0f;
  BallState ball;
  uint32_t cameraHeading = 0;
  float aimDistance = 0.0f;
};

// The 700-byte image; unnamed bytes and string tails zero.
void WriteSavedShotImage(const SavedShotRecord& record, uint8_t* out);
// Every field of the image's first `size` bytes (a header of 376 bytes
// fills the header's fields only); strings are terminated. False when fewer
// than 376 bytes are given or the marker is wrong.
bool ReadSavedShotImage(SavedShotRecord* record, const uint8_t* in, size_t size);
// The numbers a replay relies on: a course folder, a hole of the course, a
// club of the table, a lie code of a lie class, a pin placement.
bool IsValidSavedShot(const SavedShotRecord& record);

// The record SaveShot fills, and the list of headers (a HandleList of
// 376-byte items, 0 when none).
extern SavedShotRecord gSavedShotRecord;
extern MemHandle gSavedShots;

// The installation's "SAVESHOT" folder, made when missing.
ErrorCode OpenSavedShotFolder(FileSpec* folder);
// Keeps the shot just played (gShotBall of gCurPlayer in gGame): under the
// name given (the shot has been counted on the card already, so the record
// carries one stroke less, and one putt less for the putter), or under the
// first free numbered name. The file is replaced whole through a temporary
// name, so a failed write leaves the old one. The record's name field, or
// null when nothing was saved.
const char* SaveShot(const char* description, const char* fileName, float score);
// Rebuilds gSavedShots from the folder's files that begin with the marker,
// in name order. Files shorter than a header are left out with one message
// for all of them; the rest are still listed. 0, or the error that stopped
// the listing (shown in the error box).
ErrorCode LoadSavedShotList();
void FreeSavedShotList();
// The listed headers.
uint32_t GetSavedShotCount();
bool GetSavedShotHeader(uint32_t index, SavedShotRecord* out);
// The folder entry the listing found for the header at index: the name to
// replay or delete it by (never the name written inside the record, which
// a copied or crafted file could point anywhere). False past the list.
bool GetSavedShotEntryName(uint32_t index, char* out, size_t size);
// A name the saved-shot folder keeps shots under: "SHOT%04d.DAT" (any
// case), or the best shot's or best putt's file.
bool IsSavedShotFileName(const char* name);
// A record read whole from "SAVESHOT": 0; ERR_READ for a missing, short or
// damaged file; ERR_UNKNOWN for a record whose numbers are out of range.
ErrorCode ReadSavedShotFile(const char* name, SavedShotRecord* out);
