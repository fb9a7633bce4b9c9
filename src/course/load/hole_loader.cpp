#include "course/load/hole_loader.h"

#include <cstdio>

#include "app/audio/game_audio.h"
#include "round/game/course_folders.h"
#include "app/res/ffn_font.h"
#include "app/res/sprite_bank.h"
#include "app/res/vfile.h"
#include "app/util/cursor.h"
#include "app/util/memory.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/impact_effects.h"
#include "course/load/course_list.h"
#include "course/load/hole_data.h"
#include "course/load/hole_description.h"
#include "course/load/hole_objects.h"
#include "course/load/object_cell_lists.h"
#include "course/load/scorecard.h"
#include "course/terrain/hole_render.h"
#include "course/view/blimp_cam.h"
#include "roundui/overhead_map.h"

namespace {

constexpr int16_t kContextHole = 4;
constexpr int16_t kContextHorizon = 5;
constexpr int16_t kContextArchive = 0x12;
constexpr uint32_t kPageStep = 4096;

// The last LoadHole failed with an error its own box has shown.
bool gHoleLoadErrorTold = false;

// Puts the previous load step back when the scope ends.
struct ErrorContext {
  int16_t saved;
  explicit ErrorContext(int16_t id) : saved(gErrorContext) { gErrorContext = id; }
  ~ErrorContext() { gErrorContext = saved; }
};

bool FileReadable(FileSpec* folder, const char* name, ErrorCode* err) {
  FileHandle f = kNoFile;
  *err = FileSpec::OpenFile(folder, name, 1, &f);
  if (*err != ERR_NONE) return false;
  uint32_t size = 0;
  GetFileLength(f, &size);
  CloseFile(f);
  return true;
}

bool HoldsImage(const Brush& b) { return b.image != 0 || b.packedImage != 0; }

void FreeBrush(Brush* b) {
  if (HoldsImage(*b) || b->colourTableHandle) Brush::Free(b);
  *b = Brush{};
}

// Where the hole was found: the root, its course folder and its interface
// folder, and whether an archive of it was made current.
struct HoleLocation {
  FileSpec root, folder, ui;
  bool pushed = false;
};

ErrorCode LocateHole(const CourseListEntry& entry, int32_t hole, HoleLocation* at, char* description, size_t size) {
  char courseArchive[kCourseFieldSize + 8], holeArchive[16];
  std::snprintf(courseArchive, sizeof courseArchive, "%s.viv", entry.folder);
  std::snprintf(holeArchive, sizeof holeArchive, "H%.2d.viv", hole);
  for (int attempt = 0;; ++attempt) {
    std::snprintf(description, size, "H%.2d.hnf", hole);
    if (attempt == 0) {
      at->root = gInstallDir;
    } else if (attempt == 1) {
      LocateGameDisc();
      at->root = gDiscDir;
    } else {
      SetWaitCursor(0);
      const int answer = PromptInsertDisc(courseArchive, 1);
      BeginWaitCursor();
      if (answer == PROMPT_CANCELLED) {
        ErrorBoxText(kHoleNeedsDiscText, 0);
        return ERR_USER_ABORT;
      }
      at->root = gDiscDir;
    }
    at->folder = at->root;
    FileSpec::AppendPath(&at->folder, "DATA");
    FileSpec::AppendPath(&at->folder, "COURSES");
    FileSpec::AppendPath(&at->folder, entry.folder);
    at->ui = at->root;
    FileSpec::AppendPath(&at->ui, "DATA");
    FileSpec::AppendPath(&at->ui, "UI");

    const bool hasHole = FileSpec::FileExists(&at->folder, holeArchive);
    if (hasHole || FileSpec::FileExists(&at->folder, courseArchive)) {
      const char* name = hasHole ? holeArchive : courseArchive;
      ErrorCode err;
      if (!FileReadable(&at->folder, name, &err)) return err;
      const ErrorCode pushed = PushBigFile(&at->folder, name);
      if (pushed == ERR_NONE) {
        at->pushed = true;
        return ERR_NONE;
      }
      if (pushed != ERR_UNKNOWN) PopBigFile();
    } else if (attempt == 0) {
      // Loose descriptions only from the installation.
      if (FileSpec::FileExists(&at->folder, description)) return ERR_NONE;
      if (FileSpec::FileExists(&at->folder, "course.hnf")) {
        std::snprintf(description, size, "course.hnf");
        return ERR_NONE;
      }
    }
  }
}

}  // namespace

const char kHoleNeedsDiscText[] = "The hole cannot be loaded without the course disc.";

void ShowHoleLoadError(ErrorCode err) {
  if (err != ERR_USER_ABORT && !gHoleLoadErrorTold) ErrorBox(err, 0);
}

ErrorCode LoadHole(int32_t courseIndex, int32_t hole) {
  gHoleLoadErrorTold = false;
  ErrorCode err;
  HoleLocation at;
  {
    ErrorContext context(kContextHole);
    CourseListEntry entry{};
    err = GetCourseEntry(courseIndex, &entry);
    BlimpCam::FreeMap();
    OverheadMapImage::FreeBitmap();
    if (err != ERR_NONE) return err;
    char description[32];
    err = LocateHole(entry, hole, &at, description, sizeof description);
    if (err != ERR_NONE) return err;
    gCourseDir = at.folder;
    // The hole's own description, in the current archive or loose, before
    // the course's shared one.
    if (const VFile f = VFileOpen(&at.folder, description)) {
      VFileClose(f);
    } else {
      std::snprintf(description, sizeof description, "course.hnf");
    }
    // A bad line of the description or a missing card is told and the hole
    // is played without what it would have given. The card is read after a
    // failed description too: the round is still scored.
    const ErrorCode described = LoadHoleDescription(&at.root, &at.folder, &at.ui, description, hole);
    if (at.pushed) PopBigFile();
    // Without its lie textures the hole has no ground to draw (a
    // description cut short, or unreadable): the hole is refused with the
    // description's own error, shown once by the caller, rather than
    // played over whatever the screen last held.
    if (!HoleGroundDescribed()) {
      gHoleLoadErrorTold = HoleDescriptionErrorShown();
      return described != ERR_NONE ? described : ERR_READ;
    }
    // An object image that failed has named itself in its own box.
    if (!HoleDescriptionErrorShown()) ErrorBox(described, 0);
    // The objects' collision pictures from what the description loaded.
    BuildObjectPictures();
    if (!HeldScoreCard()) ErrorBox(LoadScoreCard(&at.folder), 0);
  }

  char archive[16];
  std::snprintf(archive, sizeof archive, "H%02d.HBF", hole);
  err = LoadHoleDataFiles(&at.folder, archive);
  if (err != ERR_NONE) return err;

  char horizon[kHorizonNameSize + 8];
  std::snprintf(horizon, sizeof horizon, "%s.viv", gHorizonName);
  // A missing horizon archive leaves the pieces to be found as loose files.
  const ErrorCode pushed = PushBigFile(&gCourseDir, horizon);
  for (int k = 0; k < kHorizonPieces && err == ERR_NONE; ++k) err = LoadHorizonPiece(k);
  if (pushed != ERR_UNKNOWN) PopBigFile();
  if (err != ERR_NONE) {
    gHoleLoadErrorTold = true;  // the piece's box
    return err;
  }
  return PrepareHorizon();
}

ErrorCode LoadHorizonPiece(int k) {
  if (k < 0 || k >= kHorizonPieces) return ERR_UNKNOWN;
  ErrorContext context(kContextHorizon);
  char name[kHorizonNameSize + 8];
  std::snprintf(name, sizeof name, "%s%02d.fsh", gHorizonName, k + 1);
  FreeBrush(&gHorizonPieces[k]);
  const ErrorCode err = Brush::Load(&gHorizonPieces[k], &gCourseDir, name, BRUSH_UNPACK_ON_LOAD, 0, 0, 0);
  if (err != ERR_NONE) ErrorBox(err, 0);
  return err;
}

ErrorCode UnloadHole() {
  // The published pointers must not outlive the blocks.
  UnlockHoleGrids();
  FreeHeldHandle(&gHoleInfoHandle);
  DeleteCourseSounds();
  for (HoleObject& o : gHoleObjectTable) ReleaseHoleObject(&o);
  FreeBrush(&gPinFlagBrush);
  for (Brush& b : gHorizonPieces) FreeBrush(&b);
  FreeLieTextureBank();
  FreeScoreCard();
  CloseImpactEffects();
  return ERR_NONE;
}

ErrorCode FreeHoleGrids() {
  UnlockHoleGrids();
  FreeHeldHandle(&gHoleInfoHandle);
  FreeHeldHandle(&gHoleData.heights);
  for (MemHandle& m : gHoleData.cells) FreeHeldHandle(&m);
  FreeHeldHandle(&gHoleData.masks);
  FreeHeldHandle(&gHoleData.detail);
  FreeHeldHandle(&gHoleData.coarseDetail);
  FreeHeldHandle(&gHoleData.patterns);
  FreeObjectCellLists();
  gObjectIdLimit = 0;
  ReleaseHoleGrid();
  return ERR_NONE;
}

void PageLockHoleData() {
  auto touch = [](const Brush& b) {
    const MemHandle h = b.image ? b.image : b.packedImage;
    if (b.lockedShape && h) TouchPages(b.lockedShape, GetHandleSize(h), kPageStep);
  };
  for (const HoleObject& o : gHoleObjectTable) {
    if (o.alias != 0) continue;
    if (o.insetImage.lockedShape)
      touch(o.insetImage);
    else
      touch(o.image);
  }
  touch(gPinFlagBrush);
  if (gLieTextures.bankData) TouchPages(gLieTextures.bankData, GetHandleSize(gLieTextures.bank), kPageStep);
  for (const Brush& b : gHorizonPieces) touch(b);
  TouchHandle(gHoleData.heights);
  for (MemHandle m : gHoleData.cells) TouchHandle(m);
  TouchHandle(gHoleData.masks);
  TouchHandle(gHoleData.detail);
  TouchHandle(gHoleData.coarseDetail);
  TouchHandle(gHoleData.patterns);
  for (MemHandle m : gObjectCellLists) TouchHandle(m);
}

int OpenVivArchive(const char* name, FileSpec* folder) {
  ErrorContext context(kContextArchive);
  int current = 0;
  if (!FileSpec::FileExists(folder, name)) {
    ErrorBox(ERR_FILE_NOT_FOUND, 0);
  } else {
    ErrorCode err;
    // Never a drawing buffer's memory: the archive outlives the frame.
    if (FileReadable(folder, name, &err) && PushBigFile(folder, name) == ERR_NONE) current = 1;
  }
  if (!current) ErrorBox(ERR_MEMORY_FULL, 0);
  return current;
}

ErrorCode LoadCommonShapes(FileSpec* folder) {
  for (SpriteBank& b : gImpactBanks) SpriteBank::Free(&b);
  for (SpriteBank& b : gWindFlagBanks) SpriteBank::Free(&b);
  ErrorCode err = BlimpCam::LoadSpinIcons();
  static const char* const kImpact[kImpactBanks] = {"divot.fsh", "sand.fsh", "splash.fsh"};
  static const char* const kFlags[kWindFlagBanks] = {"flagsoft.fsh", "flaghn.fsh",  "flaghe.fsh", "flaghs.fsh",
                                                      "flaghw.fsh",   "flaghne.fsh", "flaghnw.fsh"};
  for (int k = 0; k < kImpactBanks && err == ERR_NONE; ++k) err = SpriteBank::Load(&gImpactBanks[k], folder, kImpact[k], 0);
  if (err == ERR_NONE) MeasureImpactEffectFrames();
  for (int k = 0; k < kWindFlagBanks && err == ERR_NONE; ++k)
    err = SpriteBank::Load(&gWindFlagBanks[k], folder, kFlags[k], 0);
  if (err != ERR_NONE) ErrorBox(err, 0);
  return err;
}

void FreeCommonShapes() {
  // Nothing may draw from the banks once they are gone.
  for (FlagAnimation* flag : {&gMainFlag, &gInsetFlag}) {
    flag->Hide();
    flag->Close();
  }
  CloseImpactEffects();
  BlimpCam::FreeSpinIcons();
  OverheadMapImage::Release();
  for (SpriteBank& b : gImpactBanks) SpriteBank::Free(&b);
  for (SpriteBank& b : gWindFlagBanks) SpriteBank::Free(&b);
}

ErrorCode LoadGlobalResources() {
  FileSpec program{};
  const ErrorCode err = FileSpec::SetProgramFolder(&program);
  if (err == ERR_NONE) {
    LoadMainFont(&program);
    LoadCommonShapes(&program);
  }
  return err;
}
