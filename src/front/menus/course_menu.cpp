/*
 * Shows the current course and lets the player step to another, look for one on a changed disc, or
 * copy it to the hard drive. The current course is kept in the game header; the button and dialog
 * handlers change it there and then call ShowCourse to load its picture and present the screen. An
 * install goes from InstallCourse, which compares sizes and asks, to InstallConfirmed and
 * CopyCourseToInstall, after which the course list is rebuilt. The free functions reach the open
 * menu through gCourseMenu, which is null when there is none.
 */
#include "front/menus/course_menu.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "app/res/van.h"
#include "front/change_disc.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/util/cursor.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/str_util.h"
#include "course/load/course_list.h"
#include "front/course_dat.h"
#include "front/main_menu.h"
#include "os/files.h"
#include "app/res/menu_text.h"
#include "round/game/game_queries.h"

CourseMenu* gCourseMenu = nullptr;
char gCourseBeforeDisc[260] = {};

namespace {

constexpr Rect kTitleArea{110, 96, 690, 128};
constexpr const char* kCoursePicture = "picture.van";
// Where an install gathers the course before it is moved into place, and
// where a copy already in place waits while it is replaced; both below
// DATA, where the course list never looks.
constexpr const char* kStagingFolder = "CRSINST.TMP";
constexpr const char* kReplacedFolder = "CRSOLD.TMP";
// Files are copied through one buffer of this size, so memory use does not grow with the file.
constexpr uint32_t kCopyChunk = 64 * 1024;

// The pointer leads into the game header, so its text can change when another course is made
// current. Callers that need the old name afterwards copy it first.
const char* CourseKey() { return gGame ? CurrentGameHeader()->courseEntry.folder : ""; }

void DrawCourseTitle(const Rect& r) {
  if (!gGame) return;
  CourseListEntry entry{};
  if (const ErrorCode err = GetCourseEntry(CurrentGameHeader()->courseIndex, &entry); err != ERR_NONE) {
    ErrorBox(err, 0);
    return;
  }
  SlotFontMetrics f{};
  if (SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &f))
    DrawText((r.left + r.right) / 2, r.top, entry.name);
}

// The entry and the descriptor of the course made current, each failure
// shown and passed over.
void ReadCourseInfo() {
  if (!gGame) return;
  CourseListEntry entry{};
  if (const ErrorCode err = GetCourseEntry(CurrentGameHeader()->courseIndex, &entry); err != ERR_NONE) ErrorBox(err, 0);
  if (const ErrorCode err = LoadCourseDat(); err != ERR_NONE) ErrorBox(err, 0);
}

void OnNext(GolfButton*) { NextCourseClicked(); }
void OnDisc(GolfButton*) { CourseDiscClicked(); }
void OnInstall(GolfButton*) { InstallCourse(); }
void OnVideo(GolfButton*) { CourseVideoClicked(); }
// In the network's menu, mode 1, the back button does nothing here.
void OnBack(GolfButton*) {
  if (gCourseMenu && gCourseMenu->mode == 0) ReturnToMainMenu();
}

// Removes every file of the folder, then the folder; a folder that is not
// there is no error.
bool ClearFolder(FileSpec folder) {
  if (!FileSpec::FolderExists(&folder)) return true;
  char name[kPathSize];
  // Index 1 is asked for again on each pass because deleting a file moves the next one into first
  // place. A file that cannot be deleted ends the function at once; otherwise the loop would meet
  // it forever.
  while (FileSpec::GetNthFile(&folder, name, 1, sizeof name) == ERR_NONE && name[0])
    if (FileSpec::DeleteFile(&folder, name) != ERR_NONE) return false;
  return FileSpec::DeleteFolder(&folder) == ERR_NONE;
}

// Runs after the player agrees to the install. The error message waits until the wait cursor is
// off, and the buttons are refreshed only if the course menu is still the current screen.
void InstallConfirmed(int32_t) {
  BeginWaitCursor();
  const int ok = CopyCourseToInstall();
  if (ok && gGame) {
    // The list learns that the course is on the hard drive now, and the
    // course folder follows it there.
    char key[kCourseFieldSize];
    // The key is copied before the list is rebuilt, because SetCurrentCourse is handed the same
    // header that CourseKey points into. If the course is not found again under its key, the first
    // one in the list is taken.
    std::snprintf(key, sizeof key, "%s", CourseKey());
    BuildCourseList();
    if (!SetCurrentCourse(CurrentGameHeader(), key, 0)) SetCurrentCourseIndex(CurrentGameHeader(), 0);
  }
  SetWaitCursor(0);
  if (!ok) MenuMessage("Error installing!");
  if (gCourseMenu && gCurrentScreen == gCourseMenu) gCourseMenu->UpdateButtons(1);
}

}  // namespace

uint64_t CourseFolderBytes(FileSpec* folder) {
  uint64_t total = 0;
  char name[kPathSize];
  // File numbers start at 1. The test i > 0 ends the loop should the 16-bit index wrap past 32767
  // to a negative number.
  for (int16_t i = 1; i > 0 && FileSpec::GetNthFile(folder, name, i, sizeof name) == ERR_NONE && name[0]; ++i) {
    FileHandle fh = kNoFile;
    // A file that cannot be opened or measured adds nothing to the total.
    if (FileSpec::OpenFile(folder, name, 1, &fh) != ERR_NONE) continue;
    uint32_t size = 0;
    if (GetFileLength(fh, &size) == ERR_NONE) total += size;
    CloseFile(fh);
  }
  return total;
}

uint64_t InstallFreeBytes() {
  FileSpec root = gInstallDir;
  uint64_t bytes = 0;
  // A failed query returns 0, which makes InstallCourse refuse, since any size needed is at least
  // 0.
  if (GetFreeSpace(&root, &bytes) != ERR_NONE) return 0;
  return bytes;
}

// Copies in pieces of up to 64 KB: a file of 150000 bytes goes as 65536, 65536 and 18928. A short
// read or write stops the loop, and an empty file passes through it without a turn. The name must
// be a plain one, so the copy cannot land outside the destination folder.
int CopyCourseFile(FileSpec* source, FileSpec* destination, const char* name) {
  if (!FileSpec::IsPlainName(name) || !FileSpec::ResolveVolume(source) || !FileSpec::ResolveVolume(destination))
    return 0;
  FileHandle in = kNoFile, out = kNoFile;
  if (FileSpec::OpenFile(source, name, 1, &in) != ERR_NONE) return 0;
  uint32_t size = 0;
  bool ok = GetFileLength(in, &size) == ERR_NONE;
  FileSpec::DeleteFile(destination, name);
  ok = ok && FileSpec::CreateFile(destination, name, "QVGF", "qvgf", 0, &out) == ERR_NONE;
  std::vector<uint8_t> chunk(kCopyChunk);
  for (uint32_t left = size; ok && left > 0;) {
    const uint32_t n = left < kCopyChunk ? left : kCopyChunk;
    ok = ReadFileBytes(in, chunk.data(), n) == n && WriteFileBytes(out, chunk.data(), n) == n;
    left -= n;
  }
  CloseFile(in);
  // Closing the output counts as part of the copy, since a write can still fail at that point. The
  // partial file is deleted only after it is closed.
  if (out != kNoFile && CloseFile(out) != ERR_NONE) ok = false;
  if (!ok && out != kNoFile) FileSpec::DeleteFile(destination, name);
  return ok ? 1 : 0;
}

// The files are gathered in the staging folder and reach the target by a folder rename, so the
// course list does not meet a half-filled folder. CreateFolder is also called for DATA and COURSES
// when they may already be there.
int CopyCourseToInstall() {
  const char* key = CourseKey();
  if (!FileSpec::IsPlainName(key)) return 0;
  FileSpec data = gInstallDir;
  if (FileSpec::CreateFolder(&data, "DATA") != ERR_NONE) return 0;
  FileSpec courses = data;
  if (FileSpec::CreateFolder(&courses, "COURSES") != ERR_NONE) return 0;
  FileSpec staging = data, replaced = data, target = courses;
  FileSpec::AppendPath(&staging, kStagingFolder);
  FileSpec::AppendPath(&replaced, kReplacedFolder);
  FileSpec::AppendPath(&target, key);
  // What an earlier install left when it was cut short.
  if (!ClearFolder(staging) || !ClearFolder(replaced)) return 0;
  FileSpec made = data;
  if (FileSpec::CreateFolder(&made, kStagingFolder) != ERR_NONE) return 0;

  FileSpec source = gCourseDir;
  bool ok = true;
  char name[kPathSize];
  for (int16_t i = 1; ok && i > 0; ++i) {
    if (FileSpec::GetNthFile(&source, name, i, sizeof name) != ERR_NONE || !name[0]) break;
    ok = CopyCourseFile(&source, &staging, name) == 1;
  }
  // Whole, it takes the place of whatever folder of that name there was.
  const bool hadOne = ok && FileSpec::FolderExists(&target);
  // The old copy is moved aside rather than deleted, so it can be renamed back if the new folder
  // cannot take its place. It is cleared only after the second rename has succeeded.
  if (hadOne) ok = FileSpec::RenameFolder(&target, &replaced) == ERR_NONE;
  if (ok && FileSpec::RenameFolder(&staging, &target) != ERR_NONE) {
    ok = false;
    if (hadOne) FileSpec::RenameFolder(&replaced, &target);
  }
  if (!ok) {
    ClearFolder(staging);
    return 0;
  }
  if (hadOne) ClearFolder(replaced);
  // Logged from the target after the move, so the uninstall log gets the final folder and not the
  // staging one.
  for (int16_t i = 1; i > 0 && FileSpec::GetNthFile(&target, name, i, sizeof name) == ERR_NONE && name[0]; ++i)
    AppendCourseUninstallLog(&target, name);
  return 1;
}

CourseMenu::CourseMenu(int32_t mode_) : mode(mode_) {
  gCourseMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  // Saved before LoadPicture changes the background, so that LoadPicture can go back to this image
  // and rectangle when a course has no picture.
  if (background) {
    backdropImage = background->image;
    backdropRect = background->rect;
  }
  LoadPicture();
  title = Add(new MenuTextArea(40, kTitleArea, DrawCourseTitle, this));
  banner = AddBanner("courban.van", &bannerBrush);
  // The course picture's colours are the menu's, not the banner's.
  if (pictureBrush.loaded) {
    PaletteEntry colours[256] = {};
    Brush probe{};
    // The picture is read a second time just for its palette; the pixels in probe are thrown away.
    if (LoadVanImage(&probe, &gCourseDir, kCoursePicture, colours) == ERR_NONE) SetPalette(colours);
    Brush::Free(&probe);
  }
  nextButton = AddButton(41, 170, 74, 150, 'N', OnNext);
  discButton = AddButton(42, 171, 74, 197, 'C', OnDisc);
  if (mode == 0) {
    installButton = AddButton(43, 172, 74, 244, 'I', OnInstall);
    videoButton = AddButton(44, 173, 74, 291, 'V', OnVideo);
  }
  AddBackButton(KEY_ESCAPE, OnBack);
  if (sparkle && title) sparkle->AddRegion(title->rect.left, title->rect.top, title->rect.right, title->rect.bottom);
}

CourseMenu::~CourseMenu() {
  if (gCourseMenu == this) gCourseMenu = nullptr;
  // The background and the banner may point at brushes that belong to this menu. The pointers are
  // dropped before the brushes are freed, so the controls are not left pointing at freed images.
  if (background) background->image = nullptr;
  if (banner) banner->image = nullptr;
  Brush::Free(&pictureBrush);
  Brush::Free(&bannerBrush);
}

// Also used when the course changes, so the previous picture is freed first. The background then
// gets either the new brush or the saved backdrop, and does not keep showing a brush that failed
// to load.
void CourseMenu::LoadPicture() {
  Brush::Free(&pictureBrush);
  PaletteEntry colours[256] = {};
  if (LoadVanImage(&pictureBrush, &gCourseDir, kCoursePicture, colours) != ERR_NONE) {
    ErrorBox(ERR_MEMORY_FULL, 0);
  } else {
    SetPalette(colours);
  }
  if (!background) return;
  if (pictureBrush.loaded) {
    PlaceBrush(background, &pictureBrush, 0, 0);
  } else {
    // Without the picture the table's backdrop shows.
    background->image = backdropImage;
    background->SetRect(backdropRect);
  }
}

void CourseMenu::Redraw() {
  if (background) background->DrawToBackground();
  Draw(0);
}

void CourseMenu::UpdateButtons(int32_t toScreen) {
  if (installButton) {
    char courseLabel[kLabelSize] = {};
    FileSpec::GetVolumeLabel(&gCourseDir, courseLabel);
    // The course counts as read from the disc when its volume label equals the disc's. The first
    // test keeps two empty labels from passing as a match.
    installButton->Enable(gDiscDir.label[0] && std::strcmp(courseLabel, gDiscDir.label) == 0 ? 1 : 0, 0);
  }
  if (nextButton) nextButton->Enable(GetCourseCount() > 1 ? 1 : 0, 0);
  if (videoButton) videoButton->Enable(1, 0);
  Draw(toScreen);
}

namespace {
void Open(int32_t mode) {
  auto* menu = new (std::nothrow) CourseMenu(mode);
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  // The buttons get their state and are drawn off screen before the menu is shown.
  menu->UpdateButtons(0);
  ShowMenu(menu);
}
}  // namespace

void OpenCourseMenu() { Open(0); }
void OpenCourseMenuNet() { Open(1); }

void ShowCourse() {
  CourseMenu* m = gCourseMenu;
  if (!m) return;
  m->LoadPicture();
  m->UpdateButtons(0);
  if (m->background) m->background->DrawToBackground();
  m->Present();
}

void NextCourseClicked() {
  const int32_t count = GetCourseCount();
  if (count <= 1 || !gGame) return;
  // Steps round the list: with 3 courses the index goes 0, 1, 2 and back to 0.
  const int32_t next = CurrentGameHeader()->courseIndex + 1 < count ? CurrentGameHeader()->courseIndex + 1 : 0;
  if (!SetCurrentCourseIndex(CurrentGameHeader(), next)) ErrorBox(ERR_INVALID_HANDLE, 0);
  ReadCourseInfo();
  ShowCourse();
}

void CourseDiscClicked() {
  if (!gGame || !gCourseMenu) return;
  // Both dialog callbacks fall back on this key, so it has to be stored before the dialog opens.
  std::snprintf(gCourseBeforeDisc, sizeof gCourseBeforeDisc, "%s", CourseKey());
  gCourseMenu->Redraw();
  ShowChangeDiscDialog(DiscNotChanged, DiscChanged, CurrentGameHeader()->courseEntry.name, 1);
}

// Tries in turn the first listed course that is on the disc, the first course folder found on the
// disc itself, the course from before the change, and index 0. Each step runs only if the ones
// before it failed.
void DiscChanged(int32_t) {
  if (!gGame) return;
  BeginWaitCursor();
  bool found = false;
  for (int32_t i = 0; i < GetCourseCount() && !found; ++i)
    if (IsCourseOnDisc(i)) found = SetCurrentCourseIndex(CurrentGameHeader(), i) == 1;
  if (!found) {
    LocateGameDisc();
    FileSpec courses = gDiscDir;
    FileSpec::AppendPath(&courses, "DATA|COURSES");
    char name[kPathSize] = {};
    // The folder name comes from the disc, so it is checked to be a plain name before it is used
    // as a course key.
    if (FileSpec::GetNthFolder(&courses, name, 1, sizeof name) == ERR_NONE && FileSpec::IsPlainName(name)) {
      StrToUpper(name);
      found = SetCurrentCourse(CurrentGameHeader(), name, 0) == 1;
    }
  }
  // A disc without a course of its own: the course before the change.
  if (!found) found = SetCurrentCourse(CurrentGameHeader(), gCourseBeforeDisc, 0) == 1;
  if (!found) SetCurrentCourseIndex(CurrentGameHeader(), 0);
  ReadCourseInfo();
  ShowCourse();
  SetWaitCursor(0);
}

void DiscNotChanged(int32_t) {
  if (gGame && !SetCurrentCourse(CurrentGameHeader(), gCourseBeforeDisc, 0)) SetCurrentCourseIndex(CurrentGameHeader(), 0);
  ShowCourse();
  SetWaitCursor(0);
}

void InstallCourse() {
  if (!gGame) return;
  const uint64_t freeBytes = InstallFreeBytes();
  FileSpec folder = gCourseDir;
  const uint64_t needed = CourseFolderBytes(&folder);
  // An exact fit is refused too, so some space is left over after the copy.
  if (needed >= freeBytes) {
    SetWaitCursor(0);
    MenuMessage("Not enough hard drive space.");
    return;
  }
  const std::string question = InstallSpaceQuestion(needed, freeBytes);
  MenuMessageLines(question.c_str(), nullptr, nullptr, nullptr, InstallConfirmed);
}

// A megabyte is 1048576 bytes here: 5242880 needed and 104857600 free read as 5.0MB and 100.0MB.
std::string InstallSpaceQuestion(uint64_t needed, uint64_t freeBytes) {
  char question[160];
  if (freeBytes == os::FREESPACE_UNKNOWN)
    std::snprintf(question, sizeof question, "You need %1.1fMB, do you want to continue?", double(needed) / 1048576.0);
  else
    std::snprintf(question, sizeof question, "You need %1.1fMB and have %1.1fMB free, do you want to continue?",
                  double(needed) / 1048576.0, double(freeBytes) / 1048576.0);
  return question;
}

void CourseVideoClicked() {
  // The course video is not played; the screen is put back as it was.
  if (!gCourseMenu) return;
  FlushInput();
  gCourseMenu->Present();
}
