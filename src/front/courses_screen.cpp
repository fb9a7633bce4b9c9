/*
 * Lets the player change the course of gGame and brings everything that depends on it into step.
 * OpenCoursesScreen first makes sure that some course has its data, then puts a new CoursesScreen
 * in place of the current screen. The constructor fills the list and ends in SelectCourse, which
 * later list choices go through as well: it sets the index, then the paths, loads the data and
 * redraws. The callbacks are free functions and find the open screen through gCoursesScreen.
 */
#include "front/courses_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "app/audio/ambience.h"
#include "app/audio/sound_object.h"
#include "round/game/course_folders.h"
#include "app/res/ffn_font.h"
#include "app/res/uv_movie.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/load/course_list.h"
#include "front/front_text.h"
#include "front/main_menu.h"
#include "round/files/preferences.h"
#include "round/game/game_queries.h"

// Left, top, right, bottom: 240 pixels wide and 218 high.
const Rect kCourseDescriptionPanel{80, 314, 320, 532};
int16_t gCoursesOpenedWith = 0;

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kFilmX = 605, kFilmY = 430;
constexpr int32_t kListX = 534, kListY = 185, kListRows = 8;
// The right edge of the list's room on the picture's panel.
constexpr int32_t kListRight = 740;
// Set by the constructor and cleared by the destructor; SelectCourse does nothing while it is
// null.
CoursesScreen* gCoursesScreen = nullptr;
char gTourName[256];
// The titles the list shows, kept for the list's life.
std::vector<std::vector<char>> gTitles;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// Looks in the video folder of the current paths, so SetCourseDataPaths must have run for the
// course. The 4 extra bytes hold ".uv" and the closing null.
bool HasTour() {
  if (!gGame) return false;
  char name[kCourseFieldSize + 4];
  std::snprintf(name, sizeof name, "%s.uv", CurrentGameHeader()->courseEntry.folder);
  return FileSpec::FileExists(&gCourseVideoDir, name);
}

// The button does not follow the course by itself: call this again after each change of course,
// once the paths are set.
void ShowFilm(CoursesScreen* s) {
  if (s && s->film) s->film->Show(HasTour() ? 1 : 0, 0);
}

void OnListFire(GenericControl* c) {
  auto* list = static_cast<ScrollList*>(c);
  ScrollListItem* item = list->selected;
  // FillCourseList numbers the rows by course index, so the two compare directly. Firing the row
  // of the current course is ignored, which spares a reload and a restart of the theme.
  if (item && gGame && item->row != CurrentGameHeader()->courseIndex) SelectCourse(item);
}

// SelectCourse has already put the choice into the game, so only the saving is left to do.
void Keep(GenericControl*) {
  SaveLastGame();
  OpenMainMenu();
}

// Undoes what SelectCourse did, in the same order: the index, then the paths that depend on it,
// then the data read through them.
void Restore(GenericControl*) {
  if (gGame) SetCurrentCourseIndex(CurrentGameHeader(), gCoursesOpenedWith);
  SetCourseDataPaths();
  if (const ErrorCode err = LoadCourseDat(); err != ERR_NONE) ErrorBox(err, 0);
  OpenMainMenu();
}

// Root, folder and file as the film player opens them, cut to the buffer
// where longer.
void NameTour(const FileSpec& dir, const char* file) {
  const std::string whole = std::string(dir.root) + dir.path + "\\" + file;
  const size_t n = std::min(whole.size(), sizeof gTourName - 1);
  std::memcpy(gTourName, whole.data(), n);
  gTourName[n] = 0;
}

void PlayTour(GenericControl*) {
  if (!gGame) return;
  const char* key = CurrentGameHeader()->courseEntry.folder;
  char file[kCourseFieldSize + 4];
  std::snprintf(file, sizeof file, "%s.uv", key);
  // The course's video folder, else the disc's course folder, else the
  // course's disc is asked for; Esc or Cancel gives up.
  for (;;) {
    // Done on every pass, so that the search starts afresh after the player has answered the disc
    // prompt.
    SetCourseDataPaths();
    if (FileSpec::FileExists(&gCourseVideoDir, file)) {
      NameTour(gCourseVideoDir, file);
      break;
    }
    FileSpec disc{};
    char label[kLabelSize + 4] = {};
    if (FindGameDisc(label) == ERR_NONE) {
      disc = gDiscDir;
      // Builds the folder DATA, COURSES, then the course's own below the disc's root, in a copy
      // that leaves gDiscDir as it is.
      FileSpec::AppendPath(&disc, "DATA");
      FileSpec::AppendPath(&disc, "COURSES");
      FileSpec::AppendPath(&disc, key);
      if (FileSpec::FileExists(&disc, file)) {
        NameTour(disc, file);
        break;
      }
    }
    // Zero goes round the loop to search again; anything else ends without a film.
    if (PromptInsertDisc(key, 1) != 0) return;
  }
  CoursesScreen* s = gCoursesScreen;
  SoundObject* theme = s ? s->theme : nullptr;
  const int32_t volume = theme ? theme->GetVolume() : 0;
  // The theme plays on softly under the film, at three eighths of its volume: 80 becomes 30.
  // Multiplying first matters, as 3 / 8 alone is 0 in integers.
  if (theme) theme->FadeTo(100, volume * 3 / 8);
  // Full screen: the 320 x 240 tour drawn two pixels wide and high.
  PlayUvMovie(-1, -1, 2, 640, 480, 1, 1, gTourName);
  if (theme) theme->FadeTo(100, volume);
  // The film covered the whole screen, so the background is loaded again and Enter paints the
  // panel and text over it, but only if this is still the current screen.
  if (s && gCurrentScreen == s) {
    AdvMenu::LoadBackground(&gCourseDir, "bgselect.uv");
    s->Enter();
  }
}

}  // namespace

// A null name gives an empty title, and a name that does not fit is cut to size - 1 characters.
// "Pines^North" comes out as "Pines".
void CourseTitle(const char* name, char* out, uint32_t size) {
  if (!out || !size) return;
  std::snprintf(out, size, "%s", name ? name : "");
  if (char* caret = std::strchr(out, '^')) *caret = 0;
}

CoursesScreen::CoursesScreen() : AdvMenu("bgselect.uv", "qrfsml.fsh", 34, 5, &gCourseDir) {
  // Must come before the SelectCourse call at the end, which returns at once without it.
  gCoursesScreen = this;
  // Taken before the list can change the index. If OpenCoursesScreen had to move to another course
  // first, this is that course, not the missing one.
  gCoursesOpenedWith = gGame ? int16_t(CurrentGameHeader()->courseIndex) : 0;
  AddFrontTextButton(this, kTextCancel, 25, 565, {'c', KEY_ESCAPE}, kTipCancel, Restore);
  AddFrontTextButton(this, kTextMainMenu, 656, 565, {'m'}, kTipMainMenu, Keep);
  if ((film = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "button1"))) {
    film->SetNormalImage("animfilm.fsh", kFilmX, kFilmY, ANIM_END_LOOP, 0, 1);
    film->SetHighlightImage("animfilm.fsh", kFilmX, kFilmY, ANIM_END_LOOP, 20, 0);
    film->tooltipText = FrontEndTextTable[67];
    film->fireCallback = PlayTour;
    // A button that was not added is freed here and its pointer cleared; ShowFilm accepts the
    // null.
    if (AddControl(film) != ERR_NONE) {
      delete film;
      film = nullptr;
    }
    ShowFilm(this);
  }
  if ((list = new (std::nothrow) ScrollList(kListX, kListY, kListRows, font, this, LIST_FIXED_ROWS, 0, 0,
                                           CONTROL_KIND_CAPTURE, kShown, 0))) {
    list->fireCallback = OnListFire;
    if (AddControl(list) != ERR_NONE) {
      delete list;
      list = nullptr;
    } else {
      FillCourseList(list);
      // The list grows with its widest title up to the panel's edge; a
      // longer title is cut on its row rather than run off the panel.
      if (list->list.right > kListRight) list->SetWidth(kListRight - kListX);
    }
  }
  // Runs last, since it uses the list and the film button. Without a list it gets null, which
  // keeps the course but still loads and draws it.
  SelectCourse(list && gGame ? list->FindByRow(CurrentGameHeader()->courseIndex) : nullptr);
}

CoursesScreen::~CoursesScreen() {
  delete theme;
  theme = nullptr;
  // Leaves the pointer alone if another screen has taken it over.
  if (gCoursesScreen == this) gCoursesScreen = nullptr;
}

void CoursesScreen::Enter() {
  AdvMenu::Enter();
  DrawShadedPanel(&kCourseDescriptionPanel, 7, Drawn());
  if (font) {
    SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawTextWrapped(0, gCourseDescription, &kCourseDescriptionPanel, GetFontHeight());
    // Detaches the font from the Drawn buffer again once the description is written.
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  // The panel and 7 pixels around it, the same 7 given to DrawShadedPanel: from 73, 307 to 327,
  // 539.
  const Rect frame{kCourseDescriptionPanel.left - 7, kCourseDescriptionPanel.top - 7,
                   kCourseDescriptionPanel.right + 7, kCourseDescriptionPanel.bottom + 7};
  InvalidateScreenRect(&frame);
}

// Puts the Erase buffer's pixels back over the whole Drawn buffer, which wipes the panels and
// texts. SelectCourse relies on this before it draws the next course.
void CoursesScreen::Leave() {
  const Rect all = Drawn()->rect;
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);
  InvalidateScreenRect(&all);
}

void FillCourseList(ScrollList* list) {
  // Frees the titles of an earlier list, so fill a new list only when the earlier one is no longer
  // shown.
  gTitles.clear();
  const int32_t count = GetCourseCount();
  // A negative count would turn into a huge size_t, hence the test.
  gTitles.reserve(size_t(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    CourseListEntry entry{};
    // The row is added even after an error, so that row numbers stay equal to course indices.
    if (const ErrorCode err = GetCourseEntry(i, &entry); err != ERR_NONE) ErrorBox(err, 0);
    std::vector<char> title(kCourseFieldSize);
    CourseTitle(entry.name, title.data(), uint32_t(title.size()));
    // Moving a vector hands over its heap buffer, so the text given to AddItem keeps its address
    // even if gTitles grows.
    gTitles.push_back(std::move(title));
    list->AddItem(gTitles.back().data(), i, nullptr);
  }
}

void SelectCourse(ScrollListItem* item) {
  CoursesScreen* s = gCoursesScreen;
  if (!gGame || !s) return;
  if (s->theme) s->theme->Stop();
  const uint16_t before = CurrentGameHeader()->courseIndex;
  // A null item leaves the index alone and reloads the current course.
  if (item) SetCurrentCourseIndex(CurrentGameHeader(), item->row);
  SetCourseDataPaths();
  // Without the data the choice is taken back: from course 4 to a missing 7, the index and paths
  // return to 4 and row 4 is selected again. Nothing of the old course has been unloaded or wiped
  // by then.
  if (!EnsureCourseData(1)) {
    SetCurrentCourseIndex(CurrentGameHeader(), before);
    SetCourseDataPaths();
    if (s->list) {
      ScrollListItem::Select(s->list->FindByRow(before));
      s->list->Draw(0);
    }
    return;
  }
  if (s->list) ScrollListItem::Select(s->list->FindByRow(CurrentGameHeader()->courseIndex));
  if (const ErrorCode err = LoadCourseDat(); err != ERR_NONE) ErrorBox(err, 0);
  // A course without a picture of its own keeps the one shown, clean: the
  // panels and texts are drawn again on it, not over themselves.
  s->Leave();
  AdvMenu::LoadBackground(&gCourseDir, "bgselect.uv");
  ShowFilm(s);
  // Both options must be on; comparing with the full mask rejects either one alone.
  if ((gPrefs.options & (PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS)) == (PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS)) {
    delete s->theme;
    char folder[3 * kCourseFieldSize];
    // The folder parts are joined by '|': a course folder "abc" gives "DATA|COURSES|abc".
    std::snprintf(folder, sizeof folder, "%s|%s|%s", "DATA", "COURSES", CurrentGameHeader()->courseEntry.folder);
    s->theme = new (std::nothrow) SoundObject("theme", 0, folder);
    if (s->theme) s->theme->Play();
  }
  s->Enter();
}

void OpenCoursesScreen() {
  StopAmbience();
  if (!gGame) return;
  SetCourseDataPaths();
  if (!EnsureCourseData(1)) {
    bool found = false;
    // The game's own course has no data, so the first course in list order that has it becomes the
    // game's.
    for (int32_t i = 0; i < GetCourseCount() && !found; ++i) {
      if (!SetCurrentCourseIndex(CurrentGameHeader(), i)) continue;
      SetCourseDataPaths();
      found = EnsureCourseData(0) != 0;
    }
    if (!found) {
      StartRangeAmbience();
      return;
    }
  }
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    // Cleared before the delete, so that nothing run by the destructor finds the dying screen
    // here.
    gCurrentScreen = nullptr;
    delete old;
  }
  auto* screen = new (std::nothrow) CoursesScreen;
  if (!screen) return ErrorBox(ERR_MEMORY_FULL, 0);
  gCurrentScreen = screen;
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}
