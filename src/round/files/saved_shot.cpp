/*
 * Keeps single golf shots on disk as fixed-size records and reads them back for a list and for a
 * replay. SaveShot gathers the game header, the current player, gShotBall and the main camera into
 * gSavedShotRecord, turns that into an image and writes the file. LoadSavedShotList goes the other
 * way for the headers: it fills gSavedShots and, index for index, gSavedShotEntries, and the list
 * getters answer from that pair. A successful SaveShot drops the list, so it must be loaded again
 * before the getters find anything. ReadSavedShotFile goes to the disk itself and needs no list.
 */
#include "round/files/saved_shot.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/handle_list.h"
#include "course/load/course_list.h"
#include "course/view/camera.h"
#include "round/files/golfer_file.h"
#include "round/files/record_buffer.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

// SaveShot clears and refills this on each save, and the name it returns points in here, so a
// caller must use or copy that name before the next save.
SavedShotRecord gSavedShotRecord;
MemHandle gSavedShots = 0;

namespace {

// The folder entries of the listed headers, by the same index.
std::vector<std::string> gSavedShotEntries;

constexpr uint32_t kListCapacity = 10;
// Placements run from 0 to 2; a record with 3 or more fails IsValidSavedShot.
constexpr uint32_t kPinPlacementCount = 3;

void PutVec(RecordBuffer* out, const Vec3& v) {
  out->PutF32(v.x);
  out->PutF32(v.y);
  out->PutF32(v.z);
}

// Takes the floats in the order PutVec puts them; the two must change together.
Vec3 ReadVec(RecordBuffer* in) {
  Vec3 v;
  v.x = in->F32();
  v.y = in->F32();
  v.z = in->F32();
  return v;
}

// Copies at most size - 1 characters and terminates.
void CopyText(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

}  // namespace

// The order of the calls is the file layout, and ReadSavedShotImage repeats it step by step, so a
// field moved here must move there too. The caller's buffer must hold kSavedShotBytes.
void WriteSavedShotImage(const SavedShotRecord& r, uint8_t* out) {
  RecordBuffer b;
  b.PutU8(r.marker);
  b.PutText(r.fileName, sizeof r.fileName);
  b.PutText(r.description, sizeof r.description);
  b.PutText(r.courseFolder, sizeof r.courseFolder);
  // The marker and the three texts end at 1 + 16 + 16 + 260 = 293; three zeros bring the hole to
  // offset 296.
  b.Zeros(3);
  for (uint32_t v : {r.hole, r.strokes, r.putts, r.club, r.holed, r.lieCode}) b.PutU32(v);
  b.PutU16(r.pinPlacement);
  b.PutText(r.displayName, sizeof r.displayName);
  b.PutU32(r.professional);
  b.PutF32(r.score);
  b.PutText(r.displayName2, sizeof r.displayName2);
  b.PutText(r.golferName, sizeof r.golferName);
  b.PutU32(r.golferFlags);
  PutVec(&b, r.liePoint);
  b.PutU32(r.bag);
  b.PutU16(r.golferId);
  for (uint8_t v : {r.level, r.wind, r.fairway, r.green, r.rough, r.shaft}) b.PutU8(v);
  b.PutU32(r.viewOptions);
  b.PutU8(r.mulligans);
  // Fills offset 485, between the mulligans at 484 and the shot caddie at 486.
  b.Zeros(1);
  b.PutU8(r.shotCaddie);
  b.PutU8(r.powerGuide);
  b.PutU8(r.teeSet);
  // The tee set is at 488, so these bytes bring the camera placement to 492 and 496 and the ball
  // to kSavedShotBallOffset, 500.
  b.Zeros(3);
  b.PutF32(r.cameraSide);
  b.PutF32(r.cameraHeight);
  uint8_t ball[kBallStateImageBytes];
  WriteBallStateImage(r.ball, ball);
  b.Write(ball, sizeof ball);
  b.PutU32(r.cameraHeading);
  b.PutF32(r.aimDistance);
  std::memcpy(out, b.Bytes().data(), kSavedShotBytes);
}

bool ReadSavedShotImage(SavedShotRecord* r, const uint8_t* in, size_t size) {
  // Checked before anything is stored, so a refused image leaves the caller's record as it was.
  if (!in || size < kSavedShotHeaderBytes || in[0] != SAVED_SHOT_MARKER) return false;
  // Only what was given is read: a header leaves the rest of the record as
  // zeros.
  RecordBuffer b(in, size < kSavedShotBytes ? size : kSavedShotBytes);
  r->marker = b.U8();
  b.Text(r->fileName, sizeof r->fileName);
  b.Text(r->description, sizeof r->description);
  b.Text(r->courseFolder, sizeof r->courseFolder);
  b.Skip(3);
  for (uint32_t* v : {&r->hole, &r->strokes, &r->putts, &r->club, &r->holed, &r->lieCode}) *v = b.U32();
  r->pinPlacement = b.U16();
  b.Text(r->displayName, sizeof r->displayName);
  r->professional = b.U32();
  r->score = b.F32();
  b.Text(r->displayName2, sizeof r->displayName2);
  b.Text(r->golferName, sizeof r->golferName);
  r->golferFlags = b.U32();
  r->liePoint = ReadVec(&b);
  r->bag = b.U32();
  r->golferId = b.U16();
  for (uint8_t* v : {&r->level, &r->wind, &r->fairway, &r->green, &r->rough, &r->shaft}) *v = b.U8();
  r->viewOptions = b.U32();
  r->mulligans = b.U8();
  b.Skip(1);
  r->shotCaddie = b.U8();
  r->powerGuide = b.U8();
  r->teeSet = b.U8();
  b.Skip(3);
  r->cameraSide = b.F32();
  r->cameraHeight = b.F32();
  uint8_t ball[kBallStateImageBytes];
  b.Read(ball, sizeof ball);
  ReadBallStateImage(&r->ball, ball);
  r->cameraHeading = b.U32();
  r->aimDistance = b.F32();
  return true;
}

// The lie code must be a class from 0 to 15 times 16: 0x70 passes, 0x15 fails on its low four bits
// and 0x100 on the upper bound.
bool IsValidSavedShot(const SavedShotRecord& r) {
  // The replayed golfer takes the record's settings, and plays from the
  // ball's spot: a level or shaft past its table, a camera placement or
  // a spot that is no number would leave the replay without its course.
  return r.courseFolder[0] != '\0' && r.hole < kCourseHoles && r.club < uint32_t(kClubCount) &&
         r.lieCode <= 0xF0 && (r.lieCode & 0x0F) == 0 && r.pinPlacement < kPinPlacementCount && r.level <= CUSTOM &&
         r.shaft < kShaftKinds && CameraPlacementInRange(r.cameraSide) && CameraPlacementInRange(r.cameraHeight) &&
         SpotInRange(r.liePoint) && SpotInRange(r.ball.position);
}

// The spec is first set to the program folder and then taken on to the subfolder, so the callers
// can use it directly with plain file names.
ErrorCode OpenSavedShotFolder(FileSpec* folder) {
  ErrorCode code = FileSpec::SetProgramFolder(folder);
  if (code == ERR_NONE) code = FileSpec::CreateFolder(folder, kSavedShotFolder);
  return code;
}

// Nothing reaches the disk until the whole record is filled, and each failure on the way returns
// null. The shared record has been reset by then, so after a failure it may be partly filled.
const char* SaveShot(const char* description, const char* fileName, float score) {
  const GameHeader* header = CurrentGameHeader();
  Player* p = gCurPlayer;
  if (!header || !p) return nullptr;
  SavedShotRecord& r = gSavedShotRecord;
  r = SavedShotRecord{};
  r.ball.Init();
  r.marker = SAVED_SHOT_MARKER;

  // The course is kept by its folder name, not by its place in the list. An index that has no
  // entry ends the save here.
  CourseListEntry entry{};
  if (GetCourseEntry(header->courseIndex, &entry) != ERR_NONE) return nullptr;
  CopyText(r.courseFolder, sizeof r.courseFolder, entry.folder);
  r.hole = header->currentHole;
  uint32_t strokes = 0, putts = 0;
  if (p->GetHoleScore(&strokes, &putts) != ERR_NONE) return nullptr;
  strokes = StrokeCount(strokes);
  putts = StrokeCount(putts);
  // The counts are unsigned, so a zero is left alone; taking one off would wrap it to 4294967295.
  // With 2 strokes and 2 putts, a named putt is kept as 1 and 1, while another club would keep the
  // 2 putts.
  if (fileName) {
    // A named record is kept after the shot has been counted.
    if (strokes) --strokes;
    if (p->club == CLUB_PUTTER && putts) --putts;
  }
  r.strokes = strokes;
  r.putts = putts;
  r.club = p->club;
  r.holed = (p->GetBallState()->flags & BALL_HOLED) ? 1 : 0;
  r.lieCode = p->GetBallState()->GetLieByte();
  r.pinPlacement = header->pinPlacement;
  const char* shown = p->name;
  // Only the two display names take the profile's short name; golferName keeps p->name. Without a
  // short name all three are the same.
  if (p->flags & GOLFER_COMPUTER) {
    r.professional = 1;
    if (const char* shortName = GetProfileChoiceName(p->golferId)) shown = shortName;
  }
  CopyText(r.displayName, sizeof r.displayName, shown);
  CopyText(r.displayName2, sizeof r.displayName2, shown);
  CopyText(r.golferName, sizeof r.golferName, p->name);
  r.golferFlags = p->flags;
  r.liePoint = p->ballLiePoint;
  r.golferId = uint16_t(p->golferId);
  CopyText(r.description, sizeof r.description, description);
  // The ball comes from gShotBall, while the holed flag and the lie code above come from the
  // player's own ball state.
  r.ball = gShotBall;
  r.cameraHeading = uint32_t(gMainCamera.heading);
  r.score = score;
  r.level = p->level;
  r.wind = p->wind;
  r.fairway = p->fairway;
  r.green = p->green;
  r.rough = p->rough;
  r.shaft = p->shaft;
  r.viewOptions = p->viewOptions;
  r.mulligans = p->mulligans;
  r.powerGuide = p->powerGuide;
  r.cameraSide = p->cameraSide;
  r.cameraHeight = p->cameraHeight;
  // The value kept in this field is gShotTimeScale.
  r.aimDistance = gShotTimeScale;
  // So that the replay golfer plays with his own clubs and caddie.
  r.bag = p->bag;
  r.shotCaddie = p->shotCaddie;
  r.teeSet = p->teeSet;

  FileSpec folder{};
  if (OpenSavedShotFolder(&folder) != ERR_NONE) return nullptr;
  char name[sizeof r.fileName] = {};
  if (fileName) {
    CopyText(name, sizeof name, fileName);
  } else {
    // A taken number empties the name again, which keeps the loop going; the first free one stays
    // in place and ends it. With 1 and 2 taken, it stops with "SHOT0003.DAT". If all numbers are
    // taken the name is still empty and nothing is saved.
    for (int n = 1; n <= kSavedShotNumbers && !name[0]; ++n) {
      std::snprintf(name, sizeof name, kSavedShotName, n);
      // A folder or a dead link at a number blocks it as a file does.
      if (FileSpec::NameTaken(&folder, name)) name[0] = '\0';
    }
    if (!name[0]) return nullptr;
  }
  CopyText(r.fileName, sizeof r.fileName, name);
  uint8_t image[kSavedShotBytes];
  WriteSavedShotImage(r, image);
  if (WriteFileAtomic(&folder, name, image, kSavedShotBytes) != ERR_NONE) return nullptr;
  // The list no longer matches the folder. Until the next LoadSavedShotList the count is 0.
  FreeSavedShotList();
  return r.fileName;
}

ErrorCode LoadSavedShotList() {
  // Starting from nothing keeps a second load from listing the same shots twice.
  FreeSavedShotList();
  gSavedShots = HandleListNew(kListCapacity, kSavedShotHeaderBytes, nullptr);
  if (!gSavedShots) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return ERR_MEMORY_FULL;
  }
  FileSpec folder{};
  ErrorCode code = OpenSavedShotFolder(&folder);
  bool damaged = false;
  std::vector<uint8_t> head;
  // The folder is read once: asking for the n-th file read it whole again
  // for every shot, and a few thousand highlights took many seconds to list.
  // As by the n-th file's 16-bit number, no more than 32767 are looked at.
  std::vector<std::string> files;
  if (code == ERR_NONE) FileSpec::ListFilesMatching(&folder, IsSavedShotFileName, &files);
  if (files.size() > 0x7FFF) files.resize(0x7FFF);
  for (const std::string& file : files) {
    const char* name = file.c_str();
    code = ReadFileHead(&folder, name, kSavedShotHeaderBytes, &head);
    if (code != ERR_NONE) break;
    // A damaged file does not hide the ones after it.
    if (head.size() < kSavedShotHeaderBytes) {
      damaged = true;
      continue;
    }
    // A full-length file with another first byte is passed over without a message, unlike a short
    // one.
    if (head[0] != SAVED_SHOT_MARKER) continue;
    code = HandleListAppend(gSavedShots, head.data(), 1);
    // Added only after the header went in, so that an index means the same file in both lists.
    if (code == ERR_NONE) gSavedShotEntries.emplace_back(name);
  }
  // At most one of these two boxes appears. Short files alone still return ERR_NONE, because the
  // others were listed.
  if (code == ERR_NONE && damaged) ErrorBox(ERR_READ, 0);
  if (code != ERR_NONE) ErrorBox(code, 0);
  return code;
}

// The handle and the names go together, and the zeroed handle makes a repeated call harmless.
void FreeSavedShotList() {
  if (gSavedShots) HandleListDispose(gSavedShots, 0);
  gSavedShots = 0;
  gSavedShotEntries.clear();
}

bool GetSavedShotEntryName(uint32_t index, char* out, size_t size) {
  if (!out || !size || index >= gSavedShotEntries.size() || index >= GetSavedShotCount()) return false;
  // A name that does not fit is refused rather than cut, since a cut name would point at another
  // file or none. A 12-character name needs a size of at least 13.
  if (gSavedShotEntries[index].size() >= size) return false;
  CopyText(out, size, gSavedShotEntries[index].c_str());
  return true;
}

bool IsSavedShotFileName(const char* name) {
  if (!name) return false;
  const auto same = [](const char* a, const char* b) {
    // The loop stops at the end of the shorter text; the names match only if both end there.
    for (; *a && *b; ++a, ++b)
      if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return !*a && !*b;
  };
  if (same(name, kBestShotFile) || same(name, kBestPuttFile)) return true;
  // The length is tested first, so the reads at offsets 4 to 11 stay inside the name.
  if (std::strlen(name) != 12 || !same(std::string(name, 4).c_str(), "SHOT") || !same(name + 8, ".DAT")) return false;
  for (int i = 4; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The list is locked only while the count is read; no list, or a failed lock, counts as 0.
uint32_t GetSavedShotCount() {
  auto* h = gSavedShots ? static_cast<HandleListHeader*>(LockHandle(gSavedShots)) : nullptr;
  if (!h) return 0;
  const uint32_t count = h->count;
  UnlockHandle(gSavedShots);
  return count;
}

bool GetSavedShotHeader(uint32_t index, SavedShotRecord* out) {
  auto* h = gSavedShots ? static_cast<HandleListHeader*>(LockHandle(gSavedShots)) : nullptr;
  if (!h) return false;
  bool ok = false;
  // The output is cleared only for an index in range; past the end it stays untouched.
  if (index < h->count && h->itemSize == kSavedShotHeaderBytes) {
    *out = SavedShotRecord{};
    ok = ReadSavedShotImage(out, HandleListItem(h, index), kSavedShotHeaderBytes);
  }
  UnlockHandle(gSavedShots);
  return ok;
}

ErrorCode ReadSavedShotFile(const char* name, SavedShotRecord* out) {
  FileSpec folder{};
  if (!name || OpenSavedShotFolder(&folder) != ERR_NONE) return ERR_READ;
  std::vector<uint8_t> bytes;
  // One byte more than a record is asked for, so that a longer file shows itself: it gives 701
  // bytes and fails the size test below, where a limit of 700 would make it look whole.
  if (ReadFileHead(&folder, name, kSavedShotBytes + 1, &bytes) != ERR_NONE) return ERR_READ;
  // Exactly a record: a cut or longer file is not one of ours.
  if (bytes.size() != kSavedShotBytes || !ReadSavedShotImage(out, bytes.data(), bytes.size())) return ERR_READ;
  // The record is already filled when the range check fails, so a caller must go by the code and
  // not by the contents.
  return IsValidSavedShot(*out) ? ERR_NONE : ERR_UNKNOWN;
}
