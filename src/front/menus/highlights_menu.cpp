/*
 * Shows the saved shots in a list with four lines about the chosen one, and deletes a shot's file
 * once the player has said yes. SelectShot fills details and shotName, which DrawDetails and the
 * deletion read later, so a row has to be chosen before one can be deleted. The controls'
 * callbacks are plain functions and reach the menu through gHighlightsMenu. A deletion goes from
 * DeleteClicked through the question to DeleteChosen, and Finish then redraws the menu or destroys
 * it.
 */
#include "front/menus/highlights_menu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/main_menu.h"
#include "app/res/menu_text.h"
#include "round/files/saved_shot.h"

HighlightsMenu* gHighlightsMenu = nullptr;

namespace {

constexpr Rect kShotRows{450, 110, 690, 390};
constexpr Rect kDetailArea{103, 307, 430, 395};
constexpr int16_t kRowHeight = 24;

void OnSelect(ListBox*, int32_t row) {
  if (gHighlightsMenu) gHighlightsMenu->SelectShot(row);
}
void OnDelete(GolfButton*) {
  if (gHighlightsMenu) gHighlightsMenu->DeleteClicked();
}
void OnBack(GolfButton*) { ReturnToMainMenu(); }
void OnYes(int32_t) {
  if (gHighlightsMenu) gHighlightsMenu->DeleteChosen();
}

void DrawDetails(const Rect& r) {
  HighlightsMenu* m = gHighlightsMenu;
  SlotFontMetrics f{};
  if (!m || !SelectSlotFont(kFontWhiteSlot, &gOffscreens[gDrawnOffscreen], kAlignLeft, nullptr, &f)) return;
  for (int i = 0; i < kHighlightDetailLines; ++i) DrawText(r.left + 19, r.top + 8 + i * f.spacing, m->details[i]);
}

void FillShots(ListBox* list) {
  list->Clear();
  LoadSavedShotList();
  for (uint32_t i = 0; i < GetSavedShotCount(); ++i) {
    SavedShotRecord shot;
    // The item data is the shot's place in the saved-shot list, not its row. A shot whose header
    // can't be read gets no row, so if shot 1 is skipped, row 1 stands for shot 2.
    if (GetSavedShotHeader(i, &shot)) list->AddItem(shot.description[0] ? shot.description : shot.fileName, i);
  }
}

}  // namespace

HighlightsMenu::HighlightsMenu() {
  gHighlightsMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  banner = AddBanner("highban.van", &bannerBrush);
  shots = AddList(1003, kShotRows, kRowHeight, OnSelect, nullptr);
  detailArea = Add(new MenuTextArea(1120, kDetailArea, DrawDetails, this));
  deleteButton = AddButton(1008, 195, 103, 404, 'd', OnDelete);
  CaptionButton* back = AddBackButton(KEY_ESCAPE, OnBack);
  // Leaving here keeps built at 0, which makes OpenHighlightsMenu report the failure and delete
  // the menu.
  if (!background || !sparkle || !banner || !shots || !detailArea || !deleteButton || !back) return;
  sparkle->AddRegion(shots->rect.left, shots->rect.top, shots->rect.right, shots->rect.bottom);
  sparkle->AddRegion(kDetailArea.left, kDetailArea.top, kDetailArea.right, kDetailArea.bottom);
  if (shots->Count() == 0) FillShots(shots);
  // Nothing is drawn yet, because gCurrentScreen becomes this menu only in ShowMenu.
  if (shots->Count() > 0) SelectShot(0);
  deleteButton->Enable(shots->Count() > 0 ? 1 : 0, 0);
  built = 1;
}

HighlightsMenu::~HighlightsMenu() {
  if (gHighlightsMenu == this) gHighlightsMenu = nullptr;
  // The brush is a member and is gone before the base class is destroyed, so the banner must let
  // go of it first.
  if (banner) banner->image = nullptr;
  Brush::Free(&bannerBrush);
  // The live screens list the shots again without the deleted ones.
  if (changed) LoadSavedShotList();
}

void HighlightsMenu::SelectShot(int32_t row) {
  if (!shots || row < 0 || row >= shots->Count()) return;
  shots->Select(row, 0);
  const uint32_t index = shots->GetItemData(row);
  SavedShotRecord shot;
  std::memset(details, 0, sizeof details);
  // Emptied before the header is read: if the reading fails, the name stays empty and
  // DeleteClicked asks nothing.
  shotName[0] = 0;
  if (GetSavedShotHeader(index, &shot)) {
    std::snprintf(details[0], sizeof details[0], "%s", shot.description);
    // Holes are stored from 0, so a stored 4 is shown as 5.
    std::snprintf(details[1], sizeof details[1], "%.40s %s %u", shot.courseFolder, gModeText[199], shot.hole + 1);
    std::snprintf(details[2], sizeof details[2], "%s", shot.displayName);
    const char* lie = LieNameText(shot.lieCode);
    std::snprintf(details[3], sizeof details[3], "%s%s%s", ClubNameText(shot.club), lie && *lie ? ", " : "",
                  lie ? lie : "");
    // The entry the listing found, never the name written in the file.
    if (!GetSavedShotEntryName(index, shotName, sizeof shotName)) shotName[0] = 0;
  }
  if (detailArea && gCurrentScreen == this) detailArea->Draw(0);
  if (deleteButton && gCurrentScreen == this) deleteButton->Draw(0);
}

void HighlightsMenu::DeleteClicked() {
  if (!shots || shots->current < 0 || !shotName[0]) return;
  char name[sizeof shotName];
  std::snprintf(name, sizeof name, "%s", shotName);
  MenuMessageLines(gModeText[12], gModeText[13], name, gModeText[11], OnYes);
}

void HighlightsMenu::DeleteChosen() {
  if (!shots || shots->current < 0) return;
  FileSpec folder{};
  if (OpenSavedShotFolder(&folder) != ERR_NONE) return;
  // Only a name the folder keeps shots under is removed.
  if (!IsSavedShotFileName(shotName) || FileSpec::DeleteFile(&folder, shotName) != ERR_NONE) {
    Finish();
    MenuMessage(gModeText[16]);
    return;
  }
  changed = 1;
  int32_t row = shots->current;
  if (shots->Count() > 1) {
    // The rows are listed again, so that each row's data is still its
    // shot's place in the list.
    FillShots(shots);
  } else {
    close = 1;
  }
  if (!close) {
    // The row after the deleted one moves up into its place. When the last row went, the new last
    // one is chosen: row 2 of three becomes row 1 of two.
    if (row >= shots->Count()) row = shots->Count() - 1;
    SelectShot(row);
  }
  Finish();
}

// May delete this menu, so a caller must not touch a member afterwards.
void HighlightsMenu::Finish() {
  if (close) {
    gCurrentScreen = nullptr;
    delete this;
    ReturnToMainMenu();
    return;
  }
  Redraw();
}

void OpenHighlightsMenu() {
  auto* menu = new (std::nothrow) HighlightsMenu;
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  // The screen shown before is still in place here, since only ShowMenu replaces it.
  if (!menu->built) {
    ErrorBox(ERR_UNKNOWN, 0);
    delete menu;
    return;
  }
  ShowMenu(menu);
}
