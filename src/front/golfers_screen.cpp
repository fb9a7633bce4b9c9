/*
 * Runs the screen on which the golfers of the next game are picked. Three lists hold player
 * golfers, professionals and the chosen roster, and the one selected item among them decides the
 * portrait shown and the buttons enabled. Adding a golfer copies name and portrait id to the
 * roster and disables the source item; removing reverses this. The game's own players are touched
 * only on leaving: Main menu writes the roster over them, while Cancel drops those no longer
 * listed. Drawing goes through three buffers: Aux keeps the bare background, the erase buffer adds
 * portrait and name, and Drawn is shown, so Aux must be filled before the first Enter.
 */
#include "front/golfers_screen.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "front/confirm_dialog.h"
#include "front/front_text.h"
#include "front/golfer_editor.h"
#include "front/golfer_text.h"
#include "front/main_menu.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "roundui/golfer_stats.h"

// Indexed by golfer id, which is also the value of a list item. The brush's loaded flag tells
// whether there is a picture to draw.
Brush gGolferPortraits[kMaxProfileGolfers] = {};
GolfersScreen* gGolfersScreen = nullptr;
ScrollList* gPlayersList = nullptr;
ScrollList* gOpponentsList = nullptr;
ScrollList* gRosterList = nullptr;
ImageButton *gAddGolferButton = nullptr, *gRemoveGolferButton = nullptr, *gNewGolferButton = nullptr,
            *gEditGolferButton = nullptr, *gProfileButton = nullptr, *gDeleteGolferButton = nullptr,
            *gProfileDoneButton = nullptr;
TextControl *gGolfersCancelButton = nullptr, *gGolfersMainMenuButton = nullptr;
// The item that Enter last drew. It is compared by address, so it is set to null before that item
// is removed from its list.
ScrollListItem* gShownGolferItem = nullptr;

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kPortraitX = 500, kPortraitY = 109;
// The name is right-aligned and grows left from x 503, so it has 503 - 222 = 281 pixels before it
// meets the lists.
constexpr int32_t kNameRight = 503, kNameY = 410;
// The shown name's room, from right of the lists (their panels end at x
// 214) to the picture.
constexpr int32_t kNameLeft = 222;
// The text rectangle below lies 15 pixels inside this panel on every side, and the statistics
// start at that same inner corner (200, 130).
constexpr Rect kProfilePanel{185, 115, 495, 515};
constexpr Rect kBiographyRect{200, 130, 480, 500};
constexpr int32_t kStatsX = 200, kStatsY = 130;
constexpr const char* kStatisticsFont = "qrfadv14.ffn";
constexpr int32_t kNoticeX = 300, kNoticeY = 225, kDeleteNoticeY = 360;
// Rows of the front-end texts.
constexpr int kRosterTitle = 85, kOpponentsTitle = 86, kPlayersTitle = 87;
constexpr int kTipProfile = 88, kTipAdd = 89, kTipRemove = 90, kTipEdit = 91, kTipNew = 92, kTipDelete = 94;
// GolfersRosterCheck returns the first three of these as its result, so none of them may become 0,
// which means that the check passed.
constexpr int kSkinsCheck = 98, kShootoutCheck = 99, kEmptyCheck = 100, kDeleteQuestion = 101, kCannotCancel = 102;

// Loaded by the screen's constructor and freed by its destructor; without it the profile is drawn
// with no panel behind it.
Brush gProfilePanelImage{};
// The names of golfers whose files did not load when Main menu wrote the
// roster, for the notice over the main menu.
std::string gLeftOutNames;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* Aux() { return &gOffscreens[gAuxOffscreen]; }

// Drawn's rectangle serves for both sides, so source and target must be at least as large as
// Drawn.
void CopyAll(OffscreenBuffer* to, OffscreenBuffer* from) {
  const Rect all = Drawn()->rect;
  CopyBufferRect(to, &all, from, &all);
}


// Gives null both when the memory runs out and when the screen does not take the list, so callers
// test the result before filling it.
ScrollList* MakeList(GolfersScreen* s, int32_t x, int32_t y, int32_t rows, int32_t width, uint32_t options,
                     FireCallback action) {
  auto* list = new (std::nothrow)
      KeyChoosingList(x, y, rows, s->font, s, LIST_FIXED_ROWS | options, 0, 0, CONTROL_KIND_CAPTURE, kShown, STYLE_OWN_COPIES);
  if (!list) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  list->SetWidth(width);
  list->fireCallback = action;
  return AddToScreen(s, list) ? list : nullptr;
}

// A picture button of the two golfers banks' frame (or of a bank of its own).
ImageButton* MakeButton(GolfersScreen* s, int32_t x, int32_t y, const char* normal, int32_t normalFrame,
                        const char* lit, int32_t litFrame, int tip, FireCallback action, uint32_t flags = kShown) {
  // One bank and frame serve both the highlighted and the pressed look. A negative tip leaves the
  // button without a tooltip; row 0 would count as a tip.
  auto* b = new (std::nothrow) ImageButton(s, 0, 0, CONTROL_KIND_BUTTON, flags, 0, "button1");
  if (!b) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  b->SetNormalImage(normal, x, y, ANIM_END_LOOP, 0, normalFrame);
  b->SetHighlightImage(lit, x, y, ANIM_END_LOOP, 0, litFrame);
  b->pressedImage = ShellAnimation::FromUiArchive(lit, x, y, ANIM_END_LOOP, 0, litFrame, 0);
  if (tip >= 0) b->tooltipText = FrontEndTextTable[tip];
  b->fireCallback = action;
  return AddToScreen(s, b) ? b : nullptr;
}

// Finds the text button just added by walking the screen's controls to the first null and keeping
// the last text control met. It must therefore be called right after the button is added.
TextControl* LastTextControl(GolfersScreen* s) {
  TextControl* last = nullptr;
  for (uint32_t i = 0; Control* c = s->ControlAt(i); ++i)
    if (auto* t = dynamic_cast<TextControl*>(c)) last = t;
  return last;
}

// Both names must end together: "Tom" against "Tommy" leaves the loop after three letters with
// text remaining in one, which gives false. The casts matter because tolower is undefined for
// negative char values.
bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return !*a && !*b;
}

// The roster's item count.
int32_t RosterCount() { return gRosterList ? gRosterList->itemCount : 0; }

// The golfer controls other than Done.
Control* const* GolferControls(int* count) {
  // Static, so that the returned pointer stays valid after the call. It is filled anew each time
  // because the globals change with every screen; entries can be null.
  static Control* controls[11];
  Control* all[11] = {gPlayersList,     gOpponentsList,    gAddGolferButton,    gRemoveGolferButton,
                      gRosterList,      gNewGolferButton,  gEditGolferButton,   gProfileButton,
                      gDeleteGolferButton, gGolfersCancelButton, gGolfersMainMenuButton};
  std::memcpy(controls, all, sizeof all);
  *count = 11;
  return controls;
}

// Both answers of the dialog run the same action, so the notice ends the same way however it is
// closed.
void Notice(int row, ConfirmAction action, int32_t y = kNoticeY) {
  new ConfirmDialog(FrontEndTextTable[row], action, action, kNoticeX, y, nullptr,
                    gGolfersScreen ? gGolfersScreen->font : nullptr);
}

// Keeps the rule that at most one list has a selection, on which GetSelectedGolferItem relies.
// Only lists that lose a selection are redrawn.
void ClearOtherSelections(ScrollList* keep) {
  for (ScrollList* l : {gPlayersList, gOpponentsList, gRosterList})
    if (l && l != keep && l->selected) {
      l->selected = nullptr;
      l->Draw(0);
    }
}

void OnListClick(ScrollList* list, bool opponents, bool roster) {
  if (!list) return;
  ScrollListItem* item = list->selected;
  if (!item) return;
  // A click on the golfer already shown skips this part, so the spoken comment does not start
  // again and the other lists are left alone.
  if (item != gShownGolferItem) {
    if (opponents) PlayGolferComment(item->text);
    ClearOtherSelections(list);
    if (gGolfersScreen) gGolfersScreen->Enter();
  }
  if (list->lastButtons & 0x08) {
    // A double-click moves the golfer; the actions check for themselves.
    if (roster)
      OnRemoveGolfer(gRemoveGolferButton);
    else
      OnAddGolfer(gAddGolferButton);
    // The move changed which item is selected, so the picture is rebuilt. After an add that item
    // is the new roster row; after a removal it is the source item, if one was found.
    if (gGolfersScreen) gGolfersScreen->Enter();
  }
  UpdateGolferButtons();
}

}  // namespace

// The name alone decides: there is no flag on the item. The search starts at kGenericGolfers, so
// names of the lower ids do not count as professionals.
int32_t ProfessionalIdOf(const char* name) {
  if (!name) return -1;
  const int32_t count = GetProfileGolferCount();
  for (int32_t id = kGenericGolfers; id < count && id < kMaxProfileGolfers; ++id) {
    const char* pro = GetProRecordName(id);
    if (pro && SameNoCase(pro, name)) return id;
  }
  return -1;
}

void LoadGolferPortraits() {
  // Frees first, so that a repeated call does not load over brushes that are still held.
  FreeGolferPortraits();
  const int32_t count = GetProfileGolferCount();
  for (int32_t id = 0; id < count && id < kMaxProfileGolfers; ++id) {
    const char* bank = GetProfilePicture(id);
    if (bank && *bank) Brush::Load(&gGolferPortraits[id], &gMenusDir, bank, 0, 0, 0, 0);
  }
}

void FreeGolferPortraits() {
  for (Brush& b : gGolferPortraits)
    if (b.loaded) Brush::Free(&b);
}

Brush* PortraitOf(const ScrollListItem* item) {
  // The range test also catches kNoPortrait, which is -1, before the value is used as an index.
  if (!item || item->value < 0 || item->value >= kMaxProfileGolfers) return nullptr;
  Brush* b = &gGolferPortraits[item->value];
  return b->loaded ? b : nullptr;
}

void AddGolferFileToList(const char* name, void* context) {
  auto* list = static_cast<ScrollList*>(context);
  if (!list || !name) return;
  Player golfer;
  // The file is loaded only to test it and to read its golfer id. The item's text remains the name
  // passed in, since editing, deleting and roster writing all use that text to find the file
  // again.
  if (LoadGolferFile(&golfer, name) != ERR_NONE || (golfer.flags & GOLFER_NET_IDENTITY)) return;
  const int32_t id = golfer.golferId;
  // An id outside the profile table or the portrait array becomes kNoPortrait; with 18 profiles,
  // for example, id 20 would get no picture.
  const int32_t portrait = id >= 0 && id < GetProfileGolferCount() && id < kMaxProfileGolfers ? id : kNoPortrait;
  // Each golfer goes in at the top, so the list shows the files in the reverse of the order in
  // which they are enumerated.
  list->AddItemFirst(name, portrait);
}

GolfersScreen::GolfersScreen() : AdvMenu("bggolfer.uv", "qrfsml.fsh", 34, 5, &gMenusDir) {
  gGolfersScreen = this;
  if (font) {
    // The titles go into the erase buffer, not straight to Drawn, so that they become part of the
    // background that OpenGolfersScreen later saves in Aux.
    SetFfnFont(font, EraseBuffer(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawTitleBar(70, 140, FrontEndTextTable[kPlayersTitle], EraseBuffer());
    DrawTitleBar(70, 320, FrontEndTextTable[kOpponentsTitle], EraseBuffer());
    DrawTitleBar(340, 230, FrontEndTextTable[kRosterTitle], EraseBuffer());
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  CopyAll(Drawn(), EraseBuffer());
  if (LoadFfnFont(&nameFont, &gFontsDir, "qrfadv26.ffn", 8) != ERR_NONE) ErrorBox(ErrorCode(7), 0);
  Brush::Load(&gProfilePanelImage, &gMenusDir, "bkprofil.fsh", 0, 0, 0, 0);

  if ((gPlayersList = MakeList(this, 10, 170, 5, 198, 0, OnPlayersListClick)))
    EnumerateGolferFiles(AddGolferFileToList, gPlayersList);
  if ((gOpponentsList = MakeList(this, 10, 350, 5, 198, 0, OnOpponentsListClick))) {
    LoadGolferPortraits();
    const int32_t count = GetProfileGolferCount();
    for (int32_t id = kGenericGolfers; id < count && id < kMaxProfileGolfers; ++id)
      if (const char* name = GetProRecordName(id)) gOpponentsList->AddItem(name, id, nullptr);
  }
  gAddGolferButton = MakeButton(this, 215, 240, "golfrs-c.fsh", 1, "golfrs-e.fsh", 1, kTipAdd, OnAddGolfer);
  gRemoveGolferButton = MakeButton(this, 215, 315, "golfrs-c.fsh", 2, "golfrs-e.fsh", 2, kTipRemove, OnRemoveGolfer);
  // The roster is filled after the two source lists because each of its rows looks there for its
  // portrait and for the item to disable.
  if ((gRosterList = MakeList(this, 310, 260, 4, 175, LIST_NO_SCROLL_BAR, OnRosterListClick)) && gGame &&
      gGame->roster) {
    for (int32_t i = 0; i < kRosterSlots; ++i) {
      const Player* p = gGame->roster->GetPlayer(i);
      if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
      // The extra byte keeps the copy terminated even when the name fills the player's whole
      // array.
      char name[sizeof p->name + 1] = {};
      std::memcpy(name, p->name, sizeof p->name);
      ScrollListItem* found = gOpponentsList ? gOpponentsList->FindByText(name) : nullptr;
      if (!found && gPlayersList) found = gPlayersList->FindByText(name);
      // A golfer already on the roster is disabled in the source list, the same state that
      // OnAddGolfer leaves behind.
      if (found) ScrollListItem::SetEnabled(found, 0);
      gRosterList->AddItem(name, found ? found->value : kNoPortrait, nullptr);
    }
    ScrollListItem::Select(gRosterList->FindByRow(0));
  }
  gNewGolferButton = MakeButton(this, 25, 485, "golfrs-c.fsh", 5, "golfrs-e.fsh", 5, kTipNew, OnNewGolfer);
  gEditGolferButton = MakeButton(this, 140, 485, "golfrs-c.fsh", 4, "golfrs-e.fsh", 4, kTipEdit, OnEditGolfer);
  gProfileButton = MakeButton(this, 255, 485, "golfrs-c.fsh", 3, "golfrs-e.fsh", 3, kTipProfile, OnShowProfile);
  gDeleteGolferButton = MakeButton(this, 370, 485, "butdelet.fsh", 1, "butdelet.fsh", 3, kTipDelete, OnDeleteGolfer);
  AddFrontTextButton(this, kTextCancel, 25, 565, {'c', KEY_ESCAPE}, kTipCancel, OnGolfersCancel);
  gGolfersCancelButton = LastTextControl(this);
  AddFrontTextButton(this, kTextMainMenu, 656, 565, {'m'}, kTipMainMenu, OnGolfersMainMenu);
  gGolfersMainMenuButton = LastTextControl(this);
  // If the second button was not added, the search finds Cancel again. The pointer is cleared so
  // that one control does not stand under two names.
  if (gGolfersMainMenuButton == gGolfersCancelButton) gGolfersMainMenuButton = nullptr;
  // Created with no flags, so it starts neither visible nor enabled; OnShowProfile brings it up
  // and OnProfileDone puts it away.
  gProfileDoneButton = MakeButton(this, 410, 438, "butdone.fsh", 1, "butdone.fsh", 2, -1, OnProfileDone, 0);
}

GolfersScreen::~GolfersScreen() {
  FreeFfnFont(&nameFont);
  if (gProfilePanelImage.loaded) Brush::Free(&gProfilePanelImage);
  FreeGolferPortraits();
  // The globals are reset only while they belong to this screen, so a screen built in the meantime
  // would keep its own.
  if (gGolfersScreen == this) {
    gGolfersScreen = nullptr;
    gPlayersList = gOpponentsList = gRosterList = nullptr;
    gAddGolferButton = gRemoveGolferButton = gNewGolferButton = gEditGolferButton = gProfileButton =
        gDeleteGolferButton = gProfileDoneButton = nullptr;
    gGolfersCancelButton = gGolfersMainMenuButton = nullptr;
    gShownGolferItem = nullptr;
  }
}

void GolfersScreen::Enter() {
  ScrollListItem* item = GetSelectedGolferItem();
  gShownGolferItem = item;
  // Starts again from the bare background, or the portrait and name of the golfer shown before
  // would remain under the new ones.
  CopyAll(EraseBuffer(), Aux());
  if (item) {
    if (Brush* portrait = PortraitOf(item)) Brush::Draw(portrait, EraseBuffer(), kPortraitX, kPortraitY);
    if (nameFont && item->text) {
      SetFfnFont(nameFont, EraseBuffer(), kAlignRight, 0xFFFF, 0x0000, 0, 1);
      // A long name of wide letters is too wide for the large face's room
      // (fifteen W's ran under the lists): it is drawn in the screen's own
      // face then, on the large face's line, and cut only where even that
      // is too wide.
      const int32_t room = kNameRight - kNameLeft;
      int32_t y = kNameY;
      if (GetTextWidth(item->text, 255) > room && font) {
        const int32_t large = GetFontHeight();
        SetFfnFont(font, EraseBuffer(), kAlignRight, 0xFFFF, 0x0000, 0, 1);
        // Centres the smaller face on the large one's line: with heights of 30 and 14, y moves
        // from 410 to 418.
        y += (large - GetFontHeight()) / 2;
      }
      char shown[64];
      FitTextToWidth(item->text, shown, sizeof shown, room);
      DrawText(kNameRight, y, shown);
      // The lists draw with the alignment left selected.
      SetFfnFont(nullptr, nullptr, kAlignLeft, 0, 0, 0, 0);
    }
  }
  // Called for its copy of the erase buffer to Drawn. The base class's Enter has to follow,
  // because that copy overwrites the whole of Drawn.
  Leave();
  AdvMenu::Enter();
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

void GolfersScreen::Leave() {
  CopyAll(Drawn(), EraseBuffer());
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}

void OpenGolfersScreen() {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    // Cleared before the delete, so that nothing run by the old screen's destructor finds it as
    // the current screen.
    gCurrentScreen = nullptr;
    delete old;
  }
  auto* screen = new (std::nothrow) GolfersScreen;
  if (!screen) return ErrorBox(ERR_MEMORY_FULL, 0);
  gCurrentScreen = screen;
  // Has to come between construction, which draws the list titles, and the first Enter, which
  // restores the background from Aux.
  CopyAll(Aux(), EraseBuffer());
  UpdateGolferButtons();
  screen->Enter();
}

ScrollListItem* GetSelectedGolferItem() {
  // The roster is asked first, so it wins if more than one list should have a selection.
  for (ScrollList* l : {gRosterList, gPlayersList, gOpponentsList})
    if (l && l->selected) return l->selected;
  return nullptr;
}

bool IsPlayerGolferItem(const ScrollListItem* item) {
  return item && item->text && ProfessionalIdOf(item->text) < 0;
}

// Turns all five buttons off and then enables those that suit the selection. Add and Remove
// exclude each other, and Edit and Delete need a player golfer. With a full roster, selecting a
// professional outside it leaves only Profile enabled.
void UpdateGolferButtons() {
  ScrollListItem* item = GetSelectedGolferItem();
  const bool inRoster = item && gRosterList && item->list == gRosterList;
  ImageButton* buttons[5] = {gRemoveGolferButton, gAddGolferButton, gEditGolferButton, gProfileButton,
                             gDeleteGolferButton};
  for (ImageButton* b : buttons)
    if (b) {
      if (b->Visible()) b->Erase(0);
      b->Enable(0, 0);
    }
  if (item && !inRoster && RosterCount() < kRosterSlots) {
    if (gAddGolferButton) gAddGolferButton->Enable(1, 0);
  } else if (inRoster && RosterCount() >= 1) {
    if (gRemoveGolferButton) gRemoveGolferButton->Enable(1, 0);
  }
  if (item) {
    if (gProfileButton) gProfileButton->Enable(1, 0);
    if (IsPlayerGolferItem(item)) {
      if (gEditGolferButton) gEditGolferButton->Enable(1, 0);
      if (gDeleteGolferButton) gDeleteGolferButton->Enable(1, 0);
    }
  }
  for (ImageButton* b : buttons)
    if (b && b->Visible()) b->Draw(0);
}

void ShowGolferControls() {
  int n = 0;
  Control* const* controls = GolferControls(&n);
  for (int i = 0; i < n; ++i)
    if (controls[i]) controls[i]->ShowEnable(1, 0);
  // The loop has enabled every control, so the buttons that do not suit the selection must be
  // turned off again.
  UpdateGolferButtons();
}

// Done is not among these controls, so the profile panel can hide the rest and still show its own
// button.
void HideGolferControls() {
  int n = 0;
  Control* const* controls = GolferControls(&n);
  for (int i = 0; i < n; ++i)
    if (controls[i]) controls[i]->ShowEnable(0, 0);
}

void RedrawGolfersScreen() {
  if (gGolfersScreen) gGolfersScreen->Enter();
}

// The unused number gives this the form of a dialog action, so notices can call it directly when
// they close.
void RefreshGolfersScreen(int32_t) {
  UpdateGolferButtons();
  if (gGolfersScreen) gGolfersScreen->Enter();
}

void OnPlayersListClick(GenericControl*) { OnListClick(gPlayersList, false, false); }
void OnOpponentsListClick(GenericControl*) { OnListClick(gOpponentsList, true, false); }
void OnRosterListClick(GenericControl*) { OnListClick(gRosterList, false, true); }

void OnAddGolfer(GenericControl*) {
  ScrollListItem* item = GetSelectedGolferItem();
  if (!item || !item->text || !gRosterList || item->list == gRosterList) return;
  // A name can be on the roster once, and the limit is checked here too because a double-click
  // gets here without regard to the Add button's state.
  if (gRosterList->FindByText(item->text) || RosterCount() >= kRosterSlots) return;
  ScrollList* source = item->list;
  // The roster copies the text: the source item's stays its own.
  const std::string name = item->text;
  const int32_t portrait = item->value;
  // Both lists are erased before they change and drawn afterwards, so the erasing still works on
  // the old contents.
  source->Erase(0);
  ScrollListItem::SetEnabled(item, 0);
  // The selection passes from the source to the new roster row. The portrait on the screen needs
  // no redraw, as it is the same golfer.
  source->selected = nullptr;
  source->Draw(0);
  gRosterList->Erase(0);
  ScrollListItem::Select(gRosterList->AddItem(name.c_str(), portrait, nullptr));
  gRosterList->Draw(0);
  UpdateGolferButtons();
}

void OnRemoveGolfer(GenericControl*) {
  if (!gRosterList) return;
  ScrollListItem* item = gRosterList->selected;
  if (!item || !item->text) return;
  // The roster row keeps no link to where it came from, so the source is found by name, among the
  // players first. With no match the row is simply removed.
  ScrollListItem* source = gPlayersList ? gPlayersList->FindByText(item->text) : nullptr;
  if (!source && gOpponentsList) source = gOpponentsList->FindByText(item->text);
  if (source) {
    source->list->Erase(0);
    ScrollListItem::SetEnabled(source, 1);
    ScrollListItem::Select(source);
    source->list->Draw(0);
  }
  gRosterList->Erase(0);
  if (gShownGolferItem == item) gShownGolferItem = nullptr;
  gRosterList->RemoveItem(item);
  gRosterList->selected = nullptr;
  gRosterList->Draw(0);
  UpdateGolferButtons();
}

void OnNewGolfer(GenericControl*) {
  HideGolferControls();
  // A null name asks the editor for a new golfer, where OnEditGolfer passes an existing one. The
  // controls stay hidden until the editor closes and calls for them.
  OpenLocalGolferEditor(nullptr);
}

void OnEditGolfer(GenericControl*) {
  ScrollListItem* item = GetSelectedGolferItem();
  if (!IsPlayerGolferItem(item)) return;
  StopGolferComment();
  HideGolferControls();
  const std::string name = item->text;
  OpenLocalGolferEditor(name.c_str());
}

void OnDeleteGolfer(GenericControl*) {
  ScrollListItem* item = GetSelectedGolferItem();
  if (!IsPlayerGolferItem(item)) return;
  char text[256];
  std::snprintf(text, sizeof text, FrontEndTextTable[kDeleteQuestion], item->text);
  // Nothing is deleted yet: the confirmed action looks up the selection again instead of receiving
  // the item.
  new ConfirmDialog(text, DeleteGolferConfirmed, RefreshGolfersScreen, kNoticeX, kDeleteNoticeY, nullptr,
                    gGolfersScreen ? gGolfersScreen->font : nullptr);
}

void DeleteGolferConfirmed(int32_t) {
  ScrollListItem* item = GetSelectedGolferItem();
  if (item && item->text) {
    // Copied because the name is needed for the second list after the item it came from may
    // already have been removed from the first.
    const std::string name = item->text;
    DeleteGolferFile(name.c_str());
    // A player golfer can stand in both the roster and the players list. The game's players are
    // not changed here; Cancel clears those whose name has gone, and Main menu rewrites them all.
    for (ScrollList* l : {gRosterList, gPlayersList})
      if (l)
        if (ScrollListItem* found = l->FindByText(name.c_str())) {
          if (gShownGolferItem == found) gShownGolferItem = nullptr;
          if (l->selected == found) l->selected = nullptr;
          l->RemoveItem(found);
        }
  }
  RefreshGolfersScreen();
}

void OnShowProfile(GenericControl*) {
  ScrollListItem* item = GetSelectedGolferItem();
  if (!item || !item->text) return;
  if (gProfileButton) gProfileButton->SetHighlight(0);
  HideGolferControls();
  if (gProfilePanelImage.loaded) Brush::Draw(&gProfilePanelImage, Drawn(), kProfilePanel.left, kProfilePanel.top);
  InvalidateScreenRect(&kProfilePanel);
  if (gGolfersScreen && gGolfersScreen->font) {
    SetFfnFont(gGolfersScreen->font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    const int32_t pro = ProfessionalIdOf(item->text);
    if (pro >= 0) {
      // Keeps the row inside the table: professional 17 reads row 49 + 17 = 66, and the last id
      // that would fit is 65, at row 114.
      if (kEditorBiographyRow + pro < kGolferEditorTextRows)
        DrawTextInRect(0, gGolferEditorText[kEditorBiographyRow + pro], &kBiographyRect);
    } else {
      Player golfer;
      if (LoadGolferFile(&golfer, item->text) == ERR_NONE) {
        // The page in the screen's face runs past the panel with long figures
        // ("164 yards", earnings in the millions): the next smaller face of
        // the same family fits its seventeen lines inside.
        FfnFont page = nullptr;
        // If the smaller face does not load, the page is drawn in the screen's face, which is
        // still selected.
        const bool smaller = LoadFfnFont(&page, &gFontsDir, kStatisticsFont, 8) == ERR_NONE && page;
        if (smaller) SetFfnFont(page, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
        DrawGolferStatistics(&golfer, kStatsX, kStatsY);
        if (smaller) {
          // The face is deselected before it is freed, so the text drawing does not keep a font
          // that is gone.
          SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
          FreeFfnFont(&page);
        }
      }
    }
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  // The finished panel also goes into the erase buffer, so that a control erasing itself, such as
  // Done, uncovers the panel and not the portrait screen.
  CopyBufferRect(EraseBuffer(), &kProfilePanel, Drawn(), &kProfilePanel);
  if (gProfileDoneButton) gProfileDoneButton->ShowEnable(1, 1);
}

void OnProfileDone(GenericControl*) {
  ShowGolferControls();
  if (gProfileDoneButton) gProfileDoneButton->ShowEnable(0, 0);
  if (gGolfersScreen) {
    gGolfersScreen->Leave();
    // This is what removes the panel: Enter rebuilds the erase buffer from Aux, which the profile
    // never drew on. The controls were restored first so that they are ready when the screen is
    // drawn.
    gGolfersScreen->Enter();
  }
}

// Keeps the game's earlier players, but clears each active one whose name is in neither list any
// more, as after its file was deleted here. The screen is left only if at least one remains;
// otherwise a notice appears.
void OnGolfersCancel(GenericControl*) {
  bool survivor = false;
  if (gGame && gGame->roster)
    for (int32_t i = 0; i < kRosterSlots; ++i) {
      Player* p = gGame->roster->GetPlayer(i);
      if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
      char name[sizeof p->name + 1] = {};
      std::memcpy(name, p->name, sizeof p->name);
      if ((gPlayersList && gPlayersList->FindByTextNoCase(name)) ||
          (gOpponentsList && gOpponentsList->FindByTextNoCase(name))) {
        survivor = true;
        continue;
      }
      p->Clear();
    }
  if (!survivor) return Notice(kCannotCancel, RefreshGolfersScreen);
  SaveLastGame();
  OpenMainMenu();
}

// The game type's minimum is tested before the empty roster, so a shootout with 0 or 3 golfers
// gives row 99, and row 100 is left for the other types.
int GolfersRosterCheck(uint16_t gameType, int32_t count) {
  if (gameType == GAME_TYPE_SKINS && count < 2) return kSkinsCheck;
  if (gameType == GAME_TYPE_SHOOTOUT && count < 4) return kShootoutCheck;
  if (count == 0) return kEmptyCheck;
  return 0;
}

int32_t WriteRosterIntoGame(int32_t* failedCount) {
  gLeftOutNames.clear();
  if (failedCount) *failedCount = 0;
  if (!gGame || !gGame->roster || !gRosterList) return 0;
  Roster* roster = gGame->roster;
  // All slots are emptied first, so a shorter roster leaves no player of the previous game behind.
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (Player* p = roster->GetPlayer(i)) p->Clear();
  roster->ResetOrder();
  // Slot and row advance separately. If the second of three golfers fails to load, the first and
  // third fill slots 0 and 1, the result is 2, and failedCount is 1.
  int32_t slot = 0;
  for (int32_t row = 0; row < kRosterSlots; ++row) {
    ScrollListItem* item = gRosterList->FindByRow(row);
    if (!item || !item->text) continue;
    Player* p = roster->GetPlayer(slot);
    if (!p) break;
    const int32_t pro = ProfessionalIdOf(item->text);
    if (pro >= 0) {
      Golfer golfer;
      golfer.InitDefaults(pro, 0);
      // The first argument differs by kind: a professional passes the golfer id, a player golfer
      // passes the slot number.
      p->InitFromGolfer(pro, golfer);
    } else {
      // A fresh golfer for every row: a file that does not load must not
      // leave the golfer of an earlier row in its slot.
      Player golfer;
      if (LoadGolferFile(&golfer, item->text) != ERR_NONE) {
        if (!gLeftOutNames.empty()) gLeftOutNames += ", ";
        gLeftOutNames += item->text;
        if (failedCount) ++*failedCount;
        continue;
      }
      p->InitFromGolfer(slot, golfer);
    }
    ++slot;
  }
  // Done after the loop, when all the players it may depend on are in place.
  gGame->RefreshComputerPro();
  return slot;
}

void OnGolfersMainMenu(GenericControl*) {
  if (!gGame) return;
  if (const int row = GolfersRosterCheck(gGame->gameType, RosterCount())) return Notice(row, RefreshGolfersScreen);
  // The golfers whose files no longer load are found before the game's
  // players are touched: when too few are left to play, the screen stays.
  int32_t loadable = 0;
  std::string missing;
  for (int32_t row = 0; row < kRosterSlots; ++row) {
    ScrollListItem* item = gRosterList ? gRosterList->FindByRow(row) : nullptr;
    if (!item || !item->text) continue;
    Player golfer;
    // A trial load into a golfer that is then dropped; professionals count at once because they
    // need no file.
    if (ProfessionalIdOf(item->text) >= 0 || LoadGolferFile(&golfer, item->text) == ERR_NONE) {
      ++loadable;
      continue;
    }
    if (!missing.empty()) missing += ", ";
    missing += item->text;
  }
  static char text[320];
  // Missing files stop the step only if the rest are too few. In a skins game with three golfers,
  // one missing leaves 2 and play goes on; two missing leave 1, so the notice appears and the
  // game's players stay as they were.
  if (!missing.empty() && GolfersRosterCheck(gGame->gameType, loadable)) {
    std::snprintf(text, sizeof text, "The golfer file of %s could not be read.", missing.c_str());
    new ConfirmDialog(text, RefreshGolfersScreen, RefreshGolfersScreen, kNoticeX, kNoticeY, nullptr,
                      gGolfersScreen ? gGolfersScreen->font : nullptr);
    return;
  }
  int32_t failed = 0;
  WriteRosterIntoGame(&failed);
  SaveLastGame();
  OpenMainMenu();
  // The notice waits until the main menu is open so that it appears over that screen, and it takes
  // its font from there. If the current screen is no AdvMenu, the font passed is null.
  if (failed) {
    std::snprintf(text, sizeof text, "The golfer file of %s could not be read; the game goes on without it.",
                  gLeftOutNames.c_str());
    auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen);
    new ConfirmDialog(text, nullptr, nullptr, kNoticeX, kNoticeY, nullptr, menu ? menu->font : nullptr);
  }
}
