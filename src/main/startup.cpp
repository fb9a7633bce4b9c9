#include "main/startup.h"

#include <cstdlib>
#include <new>
#include <string>

#include "app/audio/game_audio.h"
#include "app/audio/sound_effects.h"
#include "main/app_main.h"
#include "app/res/brush.h"
#include "app/res/brush_table.h"
#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "app/ui/advmenu.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/log.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "course/view/blimp_cam.h"
#include "front/main_menu.h"
#include "front/menu_object.h"
#include "front/message_box.h"
#include "net/comm.h"
#include "os/files.h"
#include "os/time.h"
#include "round/files/preferences.h"
#include "round/files/saved_game.h"
#include "round/files/saved_shot.h"
#include "round/game/game.h"
#include "round/physics/surface.h"
#include "roundui/overhead_map.h"
#include "round/player/golfer_profiles.h"
#include "round/player/roster.h"

uint16_t gFpuControlSaved = 0;
uint16_t gFpuControlSingle = 0;

int32_t gShutDownDone = 0;

namespace {

// A few milliseconds a pass: the waits give the processor to the window
// thread and the sound instead of spinning on it.
constexpr uint32_t kWaitSliceMs = 5;

void Yield() { os::yield(); }

uint16_t ReadFpuControl() {
#if defined(__x86_64__) || defined(__i386__)
  uint16_t cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
#else
  return 0x037F;  // the x87's own default: extended precision, round to nearest
#endif
}

// Says on standard error and in the log why the program cannot start: what
// is missing, where it looked, and how the installation is named.
void ExplainMissing(const std::string& what, const std::string& where) {
  const char* home = std::getenv("FAIRMOOR_HOME");
  const std::string named = home && *home ? std::string("FAIRMOOR_HOME names it: ") + home
                                          : "FAIRMOOR_HOME is not set, so it is the program's own folder";
  NoteOnce(what, what + " is missing: looked for " + where + ". The installation folder holds DATA and " +
                     "the courses; " + named + ".");
}

// Builds a folder of the installation below the program folder.
FileSpec InstallFolder(const char* path) {
  FileSpec spec = gInstallDir;
  FileSpec::AppendPath(&spec, path);
  return spec;
}

}  // namespace

int SetUpDataFolders() {
  int code = FileSpec::SetProgramFolder(&gInstallDir);
  if (code != ERR_NONE) {
    ExplainMissing("the installation folder", os::installdir());
    return code;
  }
  LocateGameDisc();
  const struct {
    FileSpec* spec;
    const char* path;
  } required[] = {{&gMenusDir, "DATA|MENUS"}, {&gFontsDir, "DATA|FONTS"}, {&gUiDir, "DATA|UI"}};
  for (const auto& f : required) {
    *f.spec = InstallFolder(f.path);
    if (!FileSpec::FolderExists(f.spec)) {
      std::string name = f.path;
      for (char& c : name)
        if (c == '|') c = '/';
      ExplainMissing("the installation's folder " + name, FileSpec::HostPath(f.spec));
      return ERR_FILE_NOT_FOUND;
    }
  }
  gIntroDir = InstallFolder("DATA|INTRO");
  if (!FileSpec::FolderExists(&gIntroDir)) {
    gIntroDir = gDiscDir;
    FileSpec::AppendPath(&gIntroDir, "DATA|INTRO");
  }
  gPlayersDir = gInstallDir;
  const ErrorCode made = FileSpec::CreateFolder(&gPlayersDir, "Players");
  // Only an installation that cannot be found stops the start. A folder
  // that cannot be made (a full disk, a file of that name, an installation
  // the player may not write) leaves the game without golfer files, and the
  // cause is told here.
  if (made == ERR_VOLUME_NOT_FOUND) return made;
  if (made != ERR_NONE)
    NoteOnce("the Players folder", "the Players folder could not be made in " + FileSpec::HostPath(&gInstallDir) +
                                       ": " + ErrorMessage(made) + "; golfers cannot be kept.");
  return ERR_NONE;
}

void RemoveSaveLeftovers() {
  FileSpec::RemoveTemporaryFiles(&gInstallDir);
  FileSpec::RemoveTemporaryFiles(&gPlayersDir);
  for (const char* folder : {kSavedGameFolder, kSavedShotFolder}) {
    FileSpec spec = gInstallDir;
    FileSpec::AppendPath(&spec, folder);
    FileSpec::RemoveTemporaryFiles(&spec);
  }
}

Brush* DrawBackgroundBrush(Brush* brush, const char* name, int toDisplay) {
  if (!brush) return brush;
  Brush::Free(brush);
  *brush = Brush{};
  if (Brush::Load(brush, &gMenusDir, name, 0, 0, 0, 0) != ERR_NONE || !brush->loaded) return brush;
  OffscreenBuffer* target = toDisplay ? &gDisplay : &gOffscreens[gDrawnOffscreen];
  // Packed pictures are unpacked for the draw.
  Brush::DrawCached(brush, target, 0, 0);
  return brush;
}

int PlayIntroPicture(const char*) { return 1; }
void StubReturnUi() {}
int StubReturnZeroUi() { return 0; }

void ShowTitleScreen() {
  Brush* brush = new (std::nothrow) Brush{};
  if (!brush) return;
  DrawBackgroundBrush(brush, kTitlePicture, 0);
  FfnFont font = nullptr;
  if (LoadFfnFont(&font, &gFontsDir, kStampFont, 8) == ERR_NONE && font) {
    SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignRight, 0xFFFF, 0x0000, 0, 1);
    DrawText(gScreenWidth - 10, gScreenHeight - GetFontHeight(), kVersionStamp);
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    InvalidateScreenRect(&gScreenRect);
    FlushScreen();
    FreeFfnFont(&font);
  } else {
    // Without the font the picture shows all the same, without its stamp.
    InvalidateScreenRect(&gScreenRect);
    FlushScreen();
  }
  Brush::Free(brush);
  delete brush;
}

void WaitUntilTime(uint32_t when) {
  // Signed difference: the clock may wrap meanwhile.
  while (static_cast<int32_t>(os::ticks() - when) < 0) os::sleepms(kWaitSliceMs);
}

uint32_t WaitLegalNotice(uint32_t t1) {
  WaitUntilTime(t1 + 2000);
  while (static_cast<int32_t>(os::ticks() - (t1 + 4000)) < 0 && !WaitAnyKeyToggle()) os::sleepms(kWaitSliceMs);
  return os::ticks();
}

void SeedGameRandom() {
  // The machine's clock, not the program's: that one starts near 0 on every
  // start, and every start would play the same wind and the same errors.
  const uint32_t first = os::machineticks();
  SeedRandom(first, os::machineticks());
  std::srand(os::machineticks());
}

int StartUpGame() {
  gShutDownDone = 0;
  // 1, 2: the golfer profiles, the processor's precision modes.
  LoadDefaultGolferProfiles();
  gFpuControlSaved = ReadFpuControl();
  gFpuControlSingle = static_cast<uint16_t>(gFpuControlSaved & ~0x0300);
  // 3: random seeds.
  SeedGameRandom();
  InitPhysicsConstants();
  // 4: no archive scratch is taken from a z-buffer: every render writes its
  // depth there, so a hole archive read into it would be overwritten.

  // 5: the data folders.
  if (SetUpDataFolders() != ERR_NONE) ErrorBoxText("Files missing, please reinstall!", 1);
  RemoveSaveLeftovers();

  // 6: the course list.
  int result = CreateCourseList();
  if (result == ERR_NONE) {
    result = BuildCourseList();
    if (GetCourseCount() == 0) {
      ExplainMissing("a course", FileSpec::HostPath(&gInstallDir) + " and the game disc " + os::discdir() +
                                     " (each course a folder with its holes)");
      ErrorBoxText("No courses found, please insert CD!", 1);
    }
  }

  // 7, 8: preferences before the audio; the opening pictures show nothing.
  LoadPreferences();
  InitGameAudio();
  CreateSoundEffects();
  if (PlayIntroPicture("qvslogo.uv")) PlayIntroPicture("intro.uv");

  // 9 is done: the display was made in the game's mode. 10, 11: the title.
  WaitAnyKeyToggle();
  ShowTitleScreen();

  // 12-14: the opening game, the last game's set-up, its course.
  const uint32_t t0 = os::ticks();
  Yield();
  Yield();
  CreateGame(GAME_TYPE_PRACTICE);
  Yield();
  FreeBitmapFonts();
  Yield();
  const int saved = LoadSavedGame(&gInstallDir, kLastGameFile);
  if (saved != 0) {
    delete gGame;
    gGame = nullptr;
    Yield();
    CreateGame(GAME_TYPE_PRACTICE);
  }
  Yield();
  if (gGame) gGame->ChooseCourse();
  Yield();

  // 15, 16: the title stays two seconds at least; then the legal notice.
  WaitUntilTime(t0 + 2000);
  {
    Brush* brush = new (std::nothrow) Brush{};
    DrawBackgroundBrush(brush, kLegalPicture, 1);
    if (brush) {
      Brush::Free(brush);
      delete brush;
    }
  }
  const uint32_t t1 = os::ticks();

  // 17: the main menu, built behind the notice, and the game's cursor.
  if (result == 0) EnterMainMenuAtStartup();
  StubReturnUi();
  Yield();
  if (result == 0) {
    result = InitGameCursor();
    NoteGameCursorReady();
  }

  // 18, 19: the notice's time; then the last game's complaint over the menu.
  WaitLegalNotice(t1);
  if (saved == kSavedGameOtherVersion) {
    ShowMessageBox("Cannot open saved game, file format changed.", 1);
    if (auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen)) menu->Enter();
  }
  // 20, 21.
  ErrorBox(static_cast<int16_t>(result), 1);
  ResetCursorFlag();
  return result;
}

void ShutdownGame() {
  if (gShutDownDone) return;
  // 1: preferences, unless a replay or a network game set them.
  if (gGame && gGame->gameType != GAME_TYPE_SAVED_SHOT && !gGame->IsNetworkGame()) SavePreferences();
  // 2: a round in play ends first; the human golfers' files and the last
  // game's set-up then take their latest totals and settings.
  if (gGame && gGame->roundRunning) {
    gGame->EndRound();
    if (gGame->roster) {
      gGame->roster->ResetHumanTotals();
      gGame->roster->UpdateLastGameFile(&gInstallDir, kLastGameFile);
    }
  }
  // 3: the front end's menu object and its images.
  DeleteMenuObject();
  // 4-6.
  FreeMainFont();
  FreeBitmapFonts();
  if (gScorecardData) {
    FreeHandle(gScorecardData);
    gScorecardData = 0;
  }
  FreeSavedShotList();
  FreeCourseList();
  // The hole's map pictures, while the window space they live in is up.
  BlimpCam::FreeMap();
  OverheadMapImage::FreeBitmap();
  StopComm();
  ReleaseGameCursorOnce();
  DisposeDisplayOnce();
  // 7, 8.
  if (gGame) {
    if (gGame->roster) gGame->roster->ReleaseArt();
    delete gGame;
    gGame = nullptr;
  }
  if (gCurrentScreen) {
    Screen* screen = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete screen;
  }
  gShutDownDone = 1;
}

void ClearAppActive() { SetAppActive(false); }
