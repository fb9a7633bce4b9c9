/*
 * Lets the player look through saved games by loading the chosen file into gGame and drawing its
 * card and description. OpenSavedGames first moves the menu's game aside, then builds the preview,
 * then the background screen whose constructor hangs the controls on that preview, then fills the
 * list. Each selection goes through ShowSavedGamePreview, which replaces gGame and presents the
 * preview, whose Hide redraws the description. The way out is either ResumeSavedGame, which keeps
 * gGame and frees the held game, or LeaveSavedGames, which does the reverse.
 */
#include "front/saved_games_screen.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/audio/ambience.h"
#include "app/res/ffn_font.h"
#include "round/game/course_folders.h"
#include "app/res/menu_text.h"
#include "app/res/vfile.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/shell_animation.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/load/course_list.h"
#include "front/confirm_dialog.h"
#include "front/front_text.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "front/save_date.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "roundui/scorecard_page.h"

// The menu's game while this screen is up. It must be settled exactly once on the way out:
// ResumeSavedGame deletes it, LeaveSavedGames hands it back to gGame.
Game* gSavedGamesHeldGame = nullptr;
FileSpec gSavedGamesFolder{};
SavedGamesScreen* gSavedGamesScreen = nullptr;
SavedGamePreviewDialog* gSavedGamePreview = nullptr;
// A plain pointer to a control held by the preview, so it is cleared wherever gSavedGamePreview is
// cleared.
ScrollList* gSavedGamesList = nullptr;

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr Rect kDescriptionPanel{300, 435, 595, 550};
constexpr int32_t kPanelFrame = 7;
constexpr int32_t kDescriptionX = 305, kDescriptionY = 465;
// Wide enough for the highest number's entry, Game #9999, in our face: it
// reaches left towards Delete, as the title bar of the description stands
// to its right.
constexpr int32_t kListX = 162, kListY = 440, kListRows = 4, kListWidth = 131;
constexpr int32_t kDeleteX = 50, kDeleteY = 455;
constexpr int32_t kResumeX = 615, kResumeY = 440;
constexpr int32_t kMainMenuX = 656, kMainMenuY = 565;
constexpr int32_t kLogoX = 34, kLogoY = 5;
constexpr int32_t kQuestionX = 300, kQuestionY = 225;

constexpr const char* kEntryWord = "Game";
// Indexed directly by a game's gameType, so the order must follow those values; a type past the
// end gets no description.
constexpr const char* kTypeNames[] = {"Stroke play", "Practice", "Tournament", "Skins game", "Shoot-out"};

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

// The drawn buffer's rectangle serves for both source and target, so the two buffers must both
// cover it.
void CopyAll(OffscreenBuffer* to, OffscreenBuffer* from) {
  const Rect all = Drawn()->rect;
  CopyBufferRect(to, &all, from, &all);
}

void InvalidateAll() {
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

// Clearing the pointer makes repeated calls harmless. It must not run while gGame is still the
// menu's game, which is why OpenSavedGames moves that one aside first.
void DeleteGame() {
  delete gGame;
  gGame = nullptr;
}

// The n-th file of the folder, from 1; false when there is none.
bool NthFile(int32_t n, char* name, size_t size) {
  // The number is passed on as an int16_t, so anything above 0x7FFF would wrap to a negative one.
  if (n <= 0 || n > 0x7FFF) return false;
  return FileSpec::GetNthFileMatching(&gSavedGamesFolder, name, int16_t(n), IsSavedGameFileName, size) == ERR_NONE &&
         name[0];
}

// The names of the files listed, by file number: an entry keeps to the file
// it was listed for, so that a file removed or added outside while the
// screen is up does not turn its neighbours' entries to other games (a
// Delete then took the game of the next entry).
std::vector<std::string> gListedNames;

// Prefers the name remembered when the list was filled; a number without one falls back to the
// folder's present order.
bool ListedName(int32_t n, char* name, size_t size) {
  if (n <= 0 || size_t(n) >= gListedNames.size() || gListedNames[size_t(n)].empty())
    return NthFile(n, name, size);
  // A name that does not fit fails instead of being cut, since a cut name could be that of another
  // file.
  if (gListedNames[size_t(n)].size() >= size) return false;
  std::snprintf(name, size, "%s", gListedNames[size_t(n)].c_str());
  return true;
}

// The game arrives in gGame. After a failure gGame may not be null, so the caller clears it.
bool LoadNth(int32_t n) {
  char name[kPathSize] = {};
  return ListedName(n, name, sizeof name) && LoadSavedGame(&gSavedGamesFolder, name) == 0 && gGame;
}

// Takes over the control: if the preview is gone or refuses it, it is deleted, so callers may
// store the pointer only after true. Null is accepted and reported as lack of memory, which lets a
// new expression be passed straight in.
bool Add(Control* control) {
  if (!control) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return false;
  }
  if (!gSavedGamePreview || gSavedGamePreview->AddControl(control) != ERR_NONE) {
    delete control;
    return false;
  }
  return true;
}

void OnListSelect(GenericControl*) {
  ShowSavedGamePreview(gSavedGamesList ? gSavedGamesList->selected : nullptr);
}

// The Cancel side of the delete question: nothing was changed yet, so there is nothing to undo.
void KeepScreen(int32_t) {}

void SetButtonsUsable(bool on) {
  for (ImageButton* b : {gSavedGamesScreen ? gSavedGamesScreen->deleteButton : nullptr,
                         gSavedGamesScreen ? gSavedGamesScreen->resumeButton : nullptr}) {
    if (!b) continue;
    if (!on) b->SetHighlight(0);
    b->Enable(on ? 1 : 0, 0);
  }
}

// Both objects go; the preview first, as it is the current screen.
void CloseScreen() {
  // The globals are cleared before the delete, so code that runs during destruction and tests them
  // finds no preview or list. gGame is left alone: ResumeSavedGame goes on to play it, and
  // LeaveSavedGames deletes it afterwards.
  SavedGamePreviewDialog* preview = gSavedGamePreview;
  if (preview) {
    preview->SetHideOnEnd(0);
    preview->SetRedrawOwnerOnClose(0);
    preview->EndModal(0);
    gSavedGamePreview = nullptr;
    gSavedGamesList = nullptr;
    delete preview;
  }
  gCurrentScreen = nullptr;
  delete gSavedGamesScreen;
  gSavedGamesScreen = nullptr;
  gListedNames.clear();
}

}  // namespace

// ---- the objects ---------------------------------------------------------

SavedGamePreviewDialog::SavedGamePreviewDialog()
    : ScoreCardDialog(1, 0, 0, SCORE_CARD_PREVIEW, kSavedGamePreviewBackground) {}

// Covers a preview deleted by some other route than CloseScreen. The comparison keeps an older
// preview from clearing the pointers of a newer one.
SavedGamePreviewDialog::~SavedGamePreviewDialog() {
  if (gSavedGamePreview == this) {
    gSavedGamePreview = nullptr;
    gSavedGamesList = nullptr;
  }
}

void SavedGamePreviewDialog::Hide(int32_t update) {
  // The erase buffer holds the background with the empty panel, so copying it whole wipes the
  // previous game's description before the new one is drawn over it.
  CopyAll(Drawn(), EraseBuffer());
  if (gSavedGamesList && gSavedGamesScreen) DescribeSavedGame(gSavedGamesScreen, gSavedGamesList->selected);
  InvalidateAll();
  if (update) FlushScreen();
}

SavedGamesScreen::SavedGamesScreen() : AdvMenu(kSavedGamesBackground, nullptr, 0, 0, &gMenusDir) {
  // OpenSavedGames does not keep the pointer that new returns, so this global is how the screen is
  // reached and deleted later.
  gSavedGamesScreen = this;
  // Drawn into the erase buffer, not just the visible one, so that the panel comes back with each
  // later restore of the background.
  DrawShadedPanel(&kDescriptionPanel, kPanelFrame, EraseBuffer());
  CopyAll(Drawn(), EraseBuffer());
  // The controls below take the preview as their parent, so it has to exist before this
  // constructor runs.
  if (!gSavedGamePreview) return;

  auto* del = new (std::nothrow) ImageButton(gSavedGamePreview, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "button1");
  if (del) {
    del->SetNormalImage("butdelet.fsh", kDeleteX, kDeleteY, ANIM_END_LOOP, 0, 1);
    del->SetHighlightImage("butdelet.fsh", kDeleteX, kDeleteY, ANIM_END_LOOP, 0, 3);
    del->pressedImage = ShellAnimation::FromUiArchive("butdelet.fsh", kDeleteX, kDeleteY, ANIM_END_LOOP, 0, 3, 0);
    del->tooltipText = "Delete this saved game.";
    del->fireCallback = ConfirmDeleteSavedGame;
    // A refused control is already deleted by Add; the member then stays null, which the users of
    // these members check for.
    if (Add(del)) deleteButton = del;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }

  auto* list = new (std::nothrow) KeyChoosingList(kListX, kListY, kListRows, font, gSavedGamePreview, LIST_FIXED_ROWS, 0, 0,
                                             CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (list) {
    list->SetWidth(kListWidth);
    list->fireCallback = OnListSelect;
    if (Add(list)) gSavedGamesList = list;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }

  auto* resume = new (std::nothrow) ImageButton(gSavedGamePreview, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "teeoff");
  if (resume) {
    FileSpec* menus = &gMenusDir;
    resume->normalImage = ShellAnimation::FromArchive("buttee.fsh", menus, kResumeX, kResumeY, ANIM_END_LOOP, 15, 0, 0);
    resume->highlightImage =
        ShellAnimation::FromArchive("animtee.fsh", menus, kResumeX, kResumeY, ANIM_END_LOOP, 0, 1, 0);
    resume->pressedImage =
        ShellAnimation::FromArchive("animtee.fsh", menus, kResumeX, kResumeY, ANIM_END_HOLD_LAST, 35, 0, 0);
    resume->tooltipText = "Resume this saved game.";
    resume->fireCallback = ResumeSavedGame;
    if (Add(resume)) resumeButton = resume;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }

  auto* back = new (std::nothrow) TextControl(kMainMenuX, kMainMenuY, FrontEndTextTable[kTextMainMenu], font,
                                              gSavedGamePreview, 0, kAlignLeft, 0, CONTROL_KIND_BUTTON, kShown, 0,
                                              "click1");
  if (back) {
    back->SetColors(0xFFFF, 0, 0, 0);
    // The letter is listed in both cases, with Escape as a further way back.
    back->hotKeys[0] = 'M';
    back->hotKeys[1] = 'm';
    back->hotKeys[2] = KEY_ESCAPE;
    back->hotKeys[3] = 0;
    back->tooltipText = "Return to the main menu.";
    back->fireCallback = LeaveSavedGames;
    if (Add(back)) mainMenuButton = back;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }

  Add(new (std::nothrow) AnimatedControl("qrfsml.fsh", kLogoX, kLogoY));
}

SavedGamesScreen::~SavedGamesScreen() {
  if (gSavedGamesScreen == this) gSavedGamesScreen = nullptr;
}

// ---- what the screen does -----------------------------------------------

void OpenSavedGames() {
  // Must come before the list is filled: each file tried there starts with DeleteGame, which would
  // otherwise destroy the menu's game.
  gSavedGamesHeldGame = gGame;
  gGame = nullptr;
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  // The card archive is pushed just for the preview's constructor and popped even if the
  // allocation failed, but not if the push itself failed, so pushes and pops stay paired.
  const bool pushed = PushBigFile(&gUiDir, kScoreCardArchive) == ERR_NONE;
  auto* preview = new (std::nothrow) SavedGamePreviewDialog();
  if (pushed) PopBigFile();
  if (!preview) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    // Without a preview there is no screen to show, and the old one is already deleted, so the
    // held game goes back and the main menu is opened again.
    gGame = gSavedGamesHeldGame;
    gSavedGamesHeldGame = nullptr;
    OpenMainMenu();
    return;
  }
  gScorecardPutts = 0;
  gScorecardFrontNine = 1;
  gSavedGamePreview = preview;
  gCurrentScreen = preview;

  // An error is reported but does not stop the screen; with no games listed, Main menu still
  // works.
  if (const ErrorCode err = OpenSavedGameFolder(&gSavedGamesFolder); err != ERR_NONE) ErrorBox(err, 0);
  if (!new (std::nothrow) SavedGamesScreen()) ErrorBox(ERR_MEMORY_FULL, 0);
  FillSavedGamesList();
  StartRangeAmbience();
  // Filling the list leaves an entry selected but gGame null, so the selected game is loaded again
  // here for its card.
  ShowSavedGamePreview(gSavedGamesList ? gSavedGamesList->selected : nullptr);
  InvalidateAll();
}

// Finds out which files are games by loading each one in turn. It appends to the list without
// emptying it, so a refill needs Clear first. On return gGame is null and the caller has to load
// the selected entry.
void FillSavedGamesList() {
  int32_t listed = 0;
  ScrollListItem* last = nullptr;
  char name[kPathSize] = {};
  // File numbers start at 1, so slot 0 is filled with an empty name.
  gListedNames.assign(1, std::string());
  // The folder is read once: taking the n-th file for each n read it again
  // for every saved game, and a long list took seconds to open.
  std::vector<std::string> files;
  FileSpec::ListFilesMatching(&gSavedGamesFolder, IsSavedGameFileName, &files);
  for (int32_t n = 1; n <= 0x7FFF && size_t(n) <= files.size(); ++n) {
    std::snprintf(name, sizeof name, "%s", files[size_t(n) - 1].c_str());
    // Stored even if the file then fails to load, to keep the index equal to the file number. With
    // three files of which the second is damaged, the entries read Game #1 and Game #2 but carry
    // the values 1 and 3.
    gListedNames.emplace_back(name);
    DeleteGame();
    if (LoadSavedGame(&gSavedGamesFolder, name) != 0) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%s #%d", kEntryWord, int(++listed));
    if (gSavedGamesList) last = gSavedGamesList->AddItem(text, n, nullptr);
  }
  DeleteGame();
  if (last) {
    ScrollListItem::Select(last);
    SetButtonsUsable(true);
  } else {
    SetButtonsUsable(false);
    if (gSavedGamePreview) gSavedGamePreview->SetFocus(nullptr);
  }
}

void ShowSavedGamePreview(ScrollListItem* entry) {
  DeleteGame();
  // A failed load may leave something in gGame; dropping it gives an empty card instead of a
  // partly read game.
  if (entry && !LoadNth(entry->value)) DeleteGame();
  if (!gSavedGamePreview) return;
  // Chosen by the hole the round began on, not the one it was saved at: firstHole 0 with
  // currentHole 11 still opens on the front nine, firstHole 9 on the back nine.
  gSavedGamePreview->SelectNine(!gGame || gGame->header.firstHole < 9 ? 1 : 0);
  gSavedGamePreview->Present(0);
}

void DescribeSavedGameText(char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  Game* game = gGame;
  if (!game || game->gameType >= sizeof kTypeNames / sizeof kTypeNames[0]) return;
  // One byte longer than the stored field and zeroed, so the copy is terminated even when the name
  // fills the field.
  char course[sizeof game->header.courseEntry.name + 1] = {};
  std::memcpy(course, game->header.courseEntry.name, sizeof game->header.courseEntry.name);
  // The part from the caret on is dropped: "Nowhere Links^The Old Course" becomes "Nowhere Links".
  if (char* caret = std::strchr(course, '^')) *caret = 0;
  size_t used = 0;
  const auto append = [&](const char* fmt, auto... args) {
    if (used >= size) return;
    const int n = std::snprintf(out + used, size - used, fmt, args...);
    // snprintf returns the length the text would have had, so a cut-off append must not advance
    // past the terminator. With size 10, used 4 and a 20-character text, used becomes 9, not 24,
    // and later appends add nothing.
    if (n > 0) used = std::min(size - 1, used + size_t(n));
  };
  append("%s %s %s\n", kTypeNames[game->gameType], "at", course);
  if (game->gameType == GAME_TYPE_TOURNAMENT)
    append("%s %d of %d, ", "Round", int(game->header.currentRound) + 1, int(game->header.rounds));
  // Holes and rounds are stored from 0, so a currentHole of 9 is shown as Hole 10.
  append("%s %d, ", "Hole", int(game->header.currentHole) + 1);
  char date[32];
  if (FormatSaveDate(game->savedTime, date, sizeof date)) append("%s", date);
}

// From the text's left edge to the inside of the panel's frame: 595 - 7 - 305 = 283.
int32_t SavedGameDescriptionWidth() { return kDescriptionPanel.right - kPanelFrame - kDescriptionX; }

// Widths come from the font currently selected, so the caller must have called SetFfnFont before.
std::vector<std::string> SavedGameDescriptionLines(const char* text) {
  std::vector<std::string> lines;
  const int32_t width = SavedGameDescriptionWidth();
  const auto wide = [](const std::string& s) { return GetTextWidth(s.c_str(), int32_t(s.size())); };
  for (const char* at = text; at && *at;) {
    const char* end = std::strchr(at, '\n');
    std::string line(at, end ? size_t(end - at) : std::strlen(at));
    at = end ? end + 1 : nullptr;
    while (wide(line) > width) {
      size_t cut = std::string::npos;
      // Each later comma that still fits replaces the earlier one. In "Round 4 of 4, Hole 18,
      // 12/20/2001" the commas stand at 12 and 21; when the text up to 21 fits, cut is 21, the
      // line keeps 22 characters and "12/20/2001" is left after erasing 23.
      for (size_t comma = line.find(", "); comma != std::string::npos; comma = line.find(", ", comma + 1))
        if (wide(line.substr(0, comma + 1)) <= width) cut = comma;
      if (cut == std::string::npos) break;  // nothing to break at: as it is
      lines.push_back(line.substr(0, cut + 1));
      line.erase(0, cut + 2);
    }
    lines.push_back(line);
  }
  return lines;
}

void DescribeSavedGame(SavedGamesScreen* screen, ScrollListItem* entry) {
  if (!screen || !screen->font || !entry || !entry->text) return;
  SetFfnFont(screen->font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  screen->DrawTitleBar(kDescriptionPanel.left, kDescriptionPanel.top, entry->text, Drawn());
  // sizeof does not evaluate its operand, so a null gGame is no problem on this line.
  char text[sizeof gGame->header.courseEntry.name + 96];
  DescribeSavedGameText(text, sizeof text);
  if (text[0]) {
    // Selected again after the title bar, so that the measuring and drawing below do not depend on
    // the font state DrawTitleBar leaves.
    SetFfnFont(screen->font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    const int32_t line = GetFontHeight();
    int32_t y = kDescriptionY;
    for (const std::string& l : SavedGameDescriptionLines(text)) {
      DrawText(kDescriptionX, y, l.c_str());
      y += line;
    }
  }
  // Leaves no font selected; anyone measuring text afterwards has to choose one again.
  SetFfnFont(nullptr, nullptr, kAlignLeft, 0, 0, 0, 0);
}

namespace {
// A saved game keeps the course it was played on, found by its key: one
// whose course is not in the list (its disc out, or the course removed)
// holds the index of another and must not be played there. Its disc is
// asked for, and the list built again, until the course is found or the
// player gives up.
bool FindSavedGameCourse() {
  const char* key = gGame->header.courseEntry.folder;
  for (;;) {
    if (const int32_t index = FindCourse(key); index >= 0) {
      // The stored index belongs to the list as it was when the game was saved, so it is replaced
      // by the course's place in the present list.
      gGame->header.courseIndex = uint16_t(index);
      return true;
    }
    if (PromptInsertDisc(key, 1) == PROMPT_CANCELLED) return false;
    if (const ErrorCode err = BuildCourseList(); err != ERR_NONE) ErrorBox(err, 0);
  }
}
}  // namespace

// Everything that can fail is tried before CloseScreen, so each early return leaves the screen and
// the previewed game in place, with the ambience restarted and the button redrawn from its pressed
// picture.
void ResumeSavedGame(GenericControl* control) {
  if (!gGame) {
    if (control) control->Draw(0);
    return;
  }
  StopAmbience();
  if (!FindSavedGameCourse()) {
    StartRangeAmbience();
    if (control) control->Draw(0);
    return;
  }
  SetCurrentCourseIndex(&gGame->header, gGame->header.courseIndex);
  if (!EnsureCourseData(1)) {
    StartRangeAmbience();
    if (control) control->Draw(0);
    return;
  }
  // Every golfer's swing art must be at hand before the round starts: a
  // figure missing in play would ask for the disc again at every turn.
  if (!gGame->CheckGolferData()) {
    ShowMessageBox(gModeText[169], 1);
    StartRangeAmbience();
    if (control) control->Draw(0);
    return;
  }
  // The preview holds the button that fired this call, so control must not be used from here on.
  CloseScreen();
  // The menu's game is not used again.
  delete gSavedGamesHeldGame;
  gSavedGamesHeldGame = nullptr;
  std::fprintf(stderr, "resume: game type %u on %s, hole %u\n", unsigned(gGame->gameType),
               gGame->header.courseEntry.folder, unsigned(gGame->header.currentHole) + 1);
  gGame->RestartHole();
}

void ConfirmDeleteSavedGame(GenericControl*) {
  if (!gSavedGamesList || !gSavedGamesList->selected || !gSavedGamesList->selected->text) return;
  char question[64];
  std::snprintf(question, sizeof question, "%s %s?", "Delete", gSavedGamesList->selected->text);
  // The file is not touched yet: OK runs DeleteSelectedSavedGame, which looks up the selection
  // itself, and Cancel runs KeepScreen.
  new ConfirmDialog(question, DeleteSelectedSavedGame, KeepScreen, kQuestionX, kQuestionY, nullptr,
                    gSavedGamesScreen ? gSavedGamesScreen->font : nullptr);
}

void DeleteSelectedSavedGame(int32_t) {
  DeleteGame();
  if (!gSavedGamesList || !gSavedGamesList->selected) return;
  // Read before Clear, as the refill selects the last entry and the old position would be lost.
  int32_t row = gSavedGamesList->GetSelectedRow();
  char name[kPathSize] = {};
  // A file already gone outside only leaves the list.
  if (ListedName(gSavedGamesList->selected->value, name, sizeof name) &&
      FileSpec::FileExists(&gSavedGamesFolder, name)) {
    if (const ErrorCode err = FileSpec::DeleteFile(&gSavedGamesFolder, name); err != ERR_NONE) ErrorBox(err, 0);
  }
  gSavedGamesList->Clear();
  FillSavedGamesList();
  // Keeps the selection at the same place. Of three rows, deleting row 1 shows the former row 2,
  // now at 1; deleting row 2 falls back to 1; deleting a sole row gives -1, so nothing is selected
  // and the card is empty.
  if (row >= gSavedGamesList->itemCount) row = gSavedGamesList->itemCount - 1;
  if (row >= 0) ScrollListItem::Select(gSavedGamesList->FindByRow(row));
  ShowSavedGamePreview(gSavedGamesList->selected);
}

void LeaveSavedGames(GenericControl*) {
  CloseScreen();
  // Must precede the assignment: the other way round it would delete the held game and leak the
  // previewed one.
  DeleteGame();
  gGame = gSavedGamesHeldGame;
  gSavedGamesHeldGame = nullptr;
  // A resume attempt that was given up may have made the saved game's course current, so the held
  // game's course is set again before the menu opens.
  if (gGame) SetCurrentCourseIndex(&gGame->header, gGame->header.courseIndex);
  OpenMainMenu();
}
