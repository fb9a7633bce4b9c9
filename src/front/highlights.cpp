#include "front/highlights.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "app/audio/ambience.h"
#include "round/game/course_folders.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/util/str_util.h"
#include "course/load/course_list.h"
#include "front/confirm_dialog.h"
#include "front/courses_screen.h"
#include "front/front_text.h"
#include "front/golfer_text.h"
#include "front/main_menu.h"
#include "app/res/menu_text.h"
#include "round/files/saved_shot.h"
#include "round/game/game.h"
#include "round/game/saved_shot_game.h"

HighlightsScreen* gHighlightsScreen = nullptr;
ScrollList* gHighlightList = nullptr;
Game* gHighlightsKeptGame = nullptr;

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kPanelFrame = 7;
constexpr int32_t kTitleX = 220, kTitleY = 408, kLinesX = 225, kLinesY = 440;
// What leaving and a new selection clear: the title bar and the lines, to
// the panel's right edge (a long line of the shot before must not stay).
constexpr Rect kInfoArea{180, 400, kHighlightsPanelRight + kPanelFrame, kHighlightsPanelBottom + kPanelFrame};
constexpr const char* kDeleteQuestion = "Delete the selected shot?";
constexpr int32_t kQuestionX = 300, kQuestionY = 225;
// Rows of the golfer editor's texts.
constexpr int kTextHole = 67, kTextShot = 68, kTextFile = 69, kTextAs = 70, kTextTo = 71, kTipPlay = 72,
              kTipDelete = 73;
constexpr int kTipReturnToMainMenu = 5;

// The folder entry of the shot the tee last took: the list built again after
// its replay (ended, or refused with a message) comes back to that row, so
// that Delete does not fall on another shot.
std::string gReturnShot;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

void ClearInfo() {
  CopyBufferRect(Drawn(), &kInfoArea, EraseBuffer(), &kInfoArea);
  InvalidateScreenRect(&kInfoArea);
}

// The buttons that need a selected shot follow the list.
void FollowSelection(HighlightsScreen* s) {
  const int on = gHighlightList && gHighlightList->selected ? 1 : 0;
  for (ImageButton* b : {s->deleteButton, s->playButton})
    if (b) b->Enable(on, 0);
}

// The selected shot's index in the headers and its folder entry.
bool SelectedShot(uint32_t* index, char* name, size_t size) {
  ScrollListItem* item = gHighlightList ? gHighlightList->selected : nullptr;
  if (!item || item->value < 0) return false;
  *index = uint32_t(item->value);
  return GetSavedShotEntryName(*index, name, size) && IsSavedShotFileName(name);
}

void DeleteConfirmed(int32_t) {
  DeleteSelectedShot();
  if (HighlightsScreen* s = gHighlightsScreen; s && gCurrentScreen == s) {
    s->Leave();
    s->Enter();
  }
}

// The screen drawn again after the question went without a deletion. The
// question gave back the pixels it covered, the list's shaded panel among
// them: erased first, so that the shading is not laid over itself.
void DeleteCancelled(int32_t) {
  if (HighlightsScreen* s = gHighlightsScreen; s && gCurrentScreen == s) {
    s->Leave();
    s->Enter();
  }
}

}  // namespace

void FormatShotInfo(const SavedShotRecord& r, const char* fileName, char* out, size_t size) {
  if (!out || !size) return;
  char course[kCourseFieldSize] = {};
  CourseListEntry entry{};
  const int32_t index = FindCourse(r.courseFolder);
  if (index >= 0 && GetCourseEntry(index, &entry) == ERR_NONE)
    CourseTitle(entry.name, course, sizeof course);
  else
    CourseTitle(r.courseFolder, course, sizeof course);
  const char* place = r.holed ? gModeText[kModeTextTheCup] : LieNameText(r.lieCode);
  char golfer[sizeof r.displayName + 8];
  if (r.professional)
    std::snprintf(golfer, sizeof golfer, "%s %s\n", gGolferEditorText[kTextAs], r.displayName);
  else
    std::snprintf(golfer, sizeof golfer, "%s\n", r.displayName);
  std::snprintf(out, size, "%s - %s #%u\n%s %s, %s %s %s\n%s%s: %s", course, gGolferEditorText[kTextHole],
                unsigned(r.hole) + 1, FormatOrdinal(int32_t(r.strokes) + 1), gGolferEditorText[kTextShot],
                ClubNameText(r.club), gGolferEditorText[kTextTo], place, golfer, gGolferEditorText[kTextFile],
                fileName ? fileName : "");
}

HighlightsScreen::HighlightsScreen() : AdvMenu("bghighli.uv", "qrfsml.fsh", 34, 5, &gMenusDir) {
  gHighlightsScreen = this;
  // The game of the first visit is kept; the blank one of a visit before
  // (given back by the replay that ended) is replaced.
  if (!gHighlightsKeptGame)
    gHighlightsKeptGame = gGame;
  else
    delete gGame;
  gGame = nullptr;
  CreateGame(GAME_TYPE_STROKE);

  const Rect panel{kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight, kHighlightsPanelBottom};
  DrawShadedPanel(&panel, kPanelFrame, EraseBuffer());
  const Rect all = Drawn()->rect;
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);

  gHighlightList = new (std::nothrow) ScrollList(kHighlightsListX, kHighlightsListY, kHighlightsListRows, font, this,
                                                 LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (gHighlightList) {
    gHighlightList->SetWidth(kHighlightsListWidth);
    if (LoadSavedShotList() == ERR_NONE) {
      const uint32_t count = GetSavedShotCount();
      for (uint32_t i = 0; i < count; ++i) {
        SavedShotRecord header;
        if (GetSavedShotHeader(i, &header)) gHighlightList->AddItem(header.description, int32_t(i), nullptr);
      }
    }
    gHighlightList->fireCallback = OnSelect;
    ScrollListItem* first = gHighlightList->head;
    char name[kPathSize] = {};
    for (ScrollListItem* i = first; i && !gReturnShot.empty(); i = i->next)
      if (i->value >= 0 && GetSavedShotEntryName(uint32_t(i->value), name, sizeof name) && gReturnShot == name) {
        first = i;
        break;
      }
    gReturnShot.clear();
    if (first) ScrollListItem::Select(first);
    if (!AddToScreen(this, gHighlightList)) gHighlightList = nullptr;
  }

  if ((deleteButton = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "button1"))) {
    deleteButton->SetNormalImageFrom(&gMenusDir, "butdelet.fsh", kHighlightsDeleteX, kHighlightsDeleteY, ANIM_END_LOOP,
                                     0, 1);
    deleteButton->highlightImage = ShellAnimation::FromArchive("butdelet.fsh", &gMenusDir, kHighlightsDeleteX,
                                                               kHighlightsDeleteY, ANIM_END_LOOP, 0, 2, 0);
    deleteButton->pressedImage = ShellAnimation::FromArchive("butdelet.fsh", &gMenusDir, kHighlightsDeleteX,
                                                             kHighlightsDeleteY, ANIM_END_LOOP, 0, 3, 0);
    deleteButton->tooltipText = gGolferEditorText[kTipDelete];
    deleteButton->fireCallback = OnDelete;
    if (!AddToScreen(this, deleteButton)) deleteButton = nullptr;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }

  // The tee: it plays its swing to the end and only then fires.
  if ((playButton = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, STYLE_LATCHING, "teeoff"))) {
    playButton->SetNormalImageFrom(&gMenusDir, "buttee.fsh", kHighlightsPlayX, kHighlightsPlayY, ANIM_END_LOOP, 15, 0);
    playButton->highlightImage = ShellAnimation::FromArchive("animtee.fsh", &gMenusDir, kHighlightsPlayX,
                                                             kHighlightsPlayY, ANIM_END_LOOP, 0, 1, 0);
    playButton->pressedImage = ShellAnimation::FromArchive("animtee.fsh", &gMenusDir, kHighlightsPlayX,
                                                           kHighlightsPlayY, ANIM_END_HOLD_LAST, 35, 0, 0);
    playButton->tooltipText = gGolferEditorText[kTipPlay];
    playButton->fireCallback = OnPlay;
    if (!AddToScreen(this, playButton)) playButton = nullptr;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }
  FollowSelection(this);

  AddFrontTextButton(this, kTextMainMenu, kHighlightsMainMenuX, kHighlightsMainMenuY, {'M', 'm', KEY_ESCAPE},
                     kTipReturnToMainMenu, OnMainMenu);
}

HighlightsScreen::~HighlightsScreen() {
  // The controls go with the screen's list.
  if (gHighlightsScreen == this) {
    gHighlightsScreen = nullptr;
    gHighlightList = nullptr;
  }
}

void HighlightsScreen::Enter() {
  AdvMenu::Enter();
  if (gHighlightList && gHighlightList->selected) ShowShotInfo(gHighlightList->selected);
}

void HighlightsScreen::Leave() {
  AdvMenu::Leave();
  ClearInfo();
  shownItem = nullptr;
}

bool HighlightsScreen::Idle() {
  AdvMenu::Idle();
  // Idling a control may have closed this screen (the tee fires at the end
  // of its swing), so the open one is asked.
  const HighlightsScreen* s = gHighlightsScreen;
  if (s && gHighlightList && gHighlightList->selected != s->shownItem) OnSelect(gHighlightList);
  return true;
}

void HighlightsScreen::OnSelect(GenericControl*) {
  HighlightsScreen* s = gHighlightsScreen;
  if (!s) return;
  ClearInfo();
  s->ShowShotInfo(gHighlightList ? gHighlightList->selected : nullptr);
}

void HighlightsScreen::ShowShotInfo(ScrollListItem* item) {
  shownItem = item;
  if (!item || item->value < 0) return;
  SavedShotRecord header;
  char name[kPathSize] = {};
  if (!GetSavedShotHeader(uint32_t(item->value), &header)) return;
  GetSavedShotEntryName(uint32_t(item->value), name, sizeof name);
  char lines[512];
  FormatShotInfo(header, name, lines, sizeof lines);
  if (font) {
    SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawTitleBar(kTitleX, kTitleY, header.description, Drawn());
    const int32_t h = GetFontHeight();
    int32_t y = kLinesY;
    for (char* line = lines; line && *line; y += h) {
      char* end = std::strchr(line, '\n');
      if (end) *end = 0;
      DrawText(kLinesX, y, line);
      line = end ? end + 1 : nullptr;
    }
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  const Rect panel{kHighlightsPanelLeft, kHighlightsPanelTop, kHighlightsPanelRight, kHighlightsPanelBottom};
  InvalidateScreenRect(&panel);
  // The shot shown, for a person and the tests.
  std::fprintf(stderr, "highlight: %s \"%s\" hole %u club %u\n", name, header.description, unsigned(header.hole) + 1,
               unsigned(header.club));
}

void HighlightsScreen::OnPlay(GenericControl* button) {
  HighlightsScreen* s = gHighlightsScreen;
  uint32_t index = 0;
  char name[kPathSize] = {};
  if (!s || !SelectedShot(&index, name, sizeof name)) return;
  SavedShotRecord header;
  if (!GetSavedShotHeader(index, &header)) return;
  StopAmbience();
  if (gGame) SetCurrentCourse(&gGame->header, header.courseFolder, 0);
  if (!EnsureCourseData(1)) {
    StartRangeAmbience();
    if (button) button->Draw(0);
    return;
  }
  gCurrentScreen = nullptr;
  delete s;
  gReturnShot = name;
  std::fprintf(stderr, "highlight replay: %s\n", name);
  ErrorCode code = StartSavedShotReplay(name);
  // A replay that did not start comes back here with its reason (one whose
  // round failed has said so and come back already). A record that could
  // not be read because its file has gone from the folder since the list
  // was read is a file not found, which a person can understand.
  if (code == ERR_UNKNOWN && !gCurrentScreen) {
    FileSpec folder{};
    if (OpenSavedShotFolder(&folder) == ERR_NONE && !FileSpec::FileExists(&folder, name)) code = ERR_FILE_NOT_FOUND;
  }
  if (code != ERR_NONE && !gCurrentScreen) {
    ErrorBox(code, 0);
    OpenHighlightsScreen();
  }
}

void HighlightsScreen::OnDelete(GenericControl*) {
  HighlightsScreen* s = gHighlightsScreen;
  if (!s || !gHighlightList || !gHighlightList->selected) return;
  new ConfirmDialog(kDeleteQuestion, DeleteConfirmed, DeleteCancelled, kQuestionX, kQuestionY, nullptr, s->font);
}

bool DeleteSelectedShot() {
  HighlightsScreen* s = gHighlightsScreen;
  uint32_t index = 0;
  char name[kPathSize] = {};
  if (!s || !gHighlightList || !SelectedShot(&index, name, sizeof name)) return false;
  ScrollListItem* item = gHighlightList->selected;
  gHighlightList->Erase(1);
  FileSpec folder{};
  if (OpenSavedShotFolder(&folder) != ERR_NONE || FileSpec::DeleteFile(&folder, name) != ERR_NONE) {
    gHighlightList->Draw(1);
    return false;
  }
  LoadSavedShotList();
  gHighlightList->RemoveItem(item);
  if (s->shownItem == item) s->shownItem = nullptr;
  // The rows after the deleted one move up with the headers.
  for (ScrollListItem* i = gHighlightList->head; i; i = i->next)
    if (i->value > int32_t(index)) --i->value;
  FollowSelection(s);
  return true;
}

void HighlightsScreen::OnMainMenu(GenericControl*) {
  delete gGame;
  gGame = gHighlightsKeptGame;
  gHighlightsKeptGame = nullptr;
  // The menu always has a game to show.
  if (!gGame) CreateGame(GAME_TYPE_PRACTICE);
  if (gGame) SetCurrentCourseIndex(&gGame->header, gGame->header.courseIndex);
  OpenMainMenu();
}

void OpenHighlightsScreen() {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  auto* screen = new (std::nothrow) HighlightsScreen;
  if (!screen) return ErrorBox(ERR_MEMORY_FULL, 0);
  gCurrentScreen = screen;
  StartRangeAmbience();
  screen->Enter();
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}
