/*
 * Edits one golfer, either a local one or the player's identity for net play, on a full screen of
 * its own. Opening remembers the current screen, builds the editor around a Player record and
 * fills the controls from it. Level and preset changes act on the record at once, while the other
 * choices are read from the controls on saving. Saving checks the name, writes the golfer's file,
 * brings the golfers screen's lists or the net name up to date and leaves. Saving and cancelling
 * both end in LeaveGolferEditorAfter, which deletes the record and the screen and brings the
 * earlier screen back. The controls are reached through globals that may be null.
 */
#include "front/golfer_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/ui/adv_dialog.h"
#include "app/ui/edit_field.h"
#include "app/ui/image_button.h"
#include "app/ui/screen.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "front/clubs_screen.h"
#include "front/confirm_dialog.h"
#include "front/front_text.h"
#include "front/golfer_text.h"
#include "front/golfers_screen.h"
#include "net/net_golfer.h"
#include "round/files/golfer_file.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

// The record under edit. The editor's constructor makes it and LeaveGolferEditorAfter deletes it;
// the screen's destructor leaves it alone.
Player* gEditedGolfer = nullptr;
GolferEditorScreen* gGolferEditor = nullptr;
Screen* gGolferEditorPrevScreen = nullptr;
// Where the screen under the editor last saw the pointer: it is given back
// with that screen, which then lights what lies under the pointer now, also
// when the pointer has not moved since the editor closed.
Point gGolferEditorPrevSeenMouse{-1, -1};
// This and the control pointers below are null while no editor is open, and also when a control
// could not be made or added, so each use checks first.
EditField* gGolferNameField = nullptr;
OptionButton* gGolferOptionButtons[14] = {};
ScrollList* gFigureList = nullptr;
ScrollList* gCaddieList = nullptr;
SwitchButton *gAnimationSwitch = nullptr, *gCaddieSwitch = nullptr;
// Loaded by the editor's constructor and freed by its destructor. A picture is used only if its
// loaded mark is set.
Brush gCaddiePictures[kCaddiePictureCount] = {};
// The answer of CheckAmateurName, which can return nothing itself. It must be set to 0 before each
// run over the files.
int32_t gAmateurNameFound = 0;
// False when the named golfer's file could not be read. Saving then takes no old name from the
// record.
bool gEditedGolferLoaded = true;

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr Rect kPreviewBox{580, 406, 675, 555};
constexpr int32_t kNoticeX = 300, kNoticeY = 225;
// These numbers index GolferOptionRows and gGolferOptionButtons alike. Rows 0 to 6 form the left
// column and 7 to 13 the right, so a row moved across that border changes column.
constexpr int kRowLevel = 0, kRowShaft = 1, kRowTee = 2, kRowWind = 3, kRowFairway = 4, kRowGreens = 5,
              kRowRough = 6, kRowTapIns = 7, kRowRisk = 8, kRowShotCaddie = 9, kRowPowerGuide = 10,
              kRowPuttingLines = 11, kRowPuttingCaddie = 12, kRowMulligans = 13;
// Editor text rows of the notices.
constexpr int kNoName = 28, kProExists = 29, kAmateurExists = 30, kNetGolferName = 31, kOperator = 32,
              kOperatorSpaced = 33, kNoOperator = 34;
// Rows of gGolferEditorText, whereas the tips on the next line are rows of FrontEndTextTable.
constexpr int kEditorTipSave = 5, kEditorTipCancel = 6, kEditorTipSaveNet = 7, kEditorTipCancelNet = 8, kTextSave = 4;
constexpr int kTipName = 93, kTipCaddie = 95, kTipAnimation = 96, kTipClubs = 97;
constexpr const char* kUnreadableGolfer = "This golfer's file could not be read, so Save changes cannot write it.";

// The stored value of each choice, for the rows that store another order
// than their choices'.
constexpr uint8_t kShaftValues[] = {2, 1, 0};       // Flex, Regular, Stiff
// Shared by the fairway and greens rows: a stored 2 is choice 1, Damp or Slow.
constexpr uint8_t kSurfaceValues[] = {1, 2, 0};     // Normal, Damp/Slow, Dry/Fast
constexpr uint8_t kShotCaddieValues[] = {2, 1};     // Distance, Lie
constexpr uint8_t kPowerGuideValues[] = {1, 0};     // On, Off
constexpr uint8_t kMulliganValues[] = {1, 0, 2};    // Yes, No, 1 per 9
// The flag bit of each flag row, set for its first choice.
constexpr uint32_t FlagOf(int row) {
  // Covers just the rows that the two switches below leave to their default case. Other rows give
  // 0, a mask that sets and clears nothing.
  return row == kRowTapIns ? GOLFER_TAP_INS
         : row == kRowRisk ? GOLFER_RISK_METER
         : row == kRowPuttingLines ? GOLFER_PUTTING_LINES
         : row == kRowPuttingCaddie ? GOLFER_PUTTING_CADDIE
                                    : 0;
}

// Finds the choice for a stored value. A value missing from the table shows as choice 0, and
// saving then stores that choice's value: an unknown shaft byte shows as Flex and is saved as 2.
template <size_t N>
uint32_t ChoiceOf(const uint8_t (&values)[N], uint8_t value, uint32_t none = 0) {
  for (uint32_t i = 0; i < N; ++i)
    if (values[i] == value) return i;
  return none;
}
// The way back from ChoiceOf. A choice past the table's end stores the first choice's value, so
// the index stays in range.
template <size_t N>
uint8_t ValueOf(const uint8_t (&values)[N], uint32_t choice) {
  return values[choice < N ? choice : 0];
}

// The erase buffer holds the bare background with its titles and panels, and the drawn buffer
// holds that plus the controls. Copying from the first to the second wipes what was drawn.
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }


// Makes a button on the bottom line, y 565. Null means it was not added, and the error has then
// been reported. The last hot key slot is kept for the closing 0.
TextControl* AddText(GolferEditorScreen* s, int32_t x, const char* text, std::initializer_list<int16_t> keys,
                     const char* tip, FireCallback action) {
  auto* t = new (std::nothrow) TextControl(x, 565, text, s->font, s, 0, kAlignLeft, 0, CONTROL_KIND_BUTTON, kShown,
                                           0, "click1");
  if (!t) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  t->SetColors(0xFFFF, 0, 0, 0);
  int n = 0;
  for (int16_t k : keys)
    if (n < kHotKeyCount - 1) t->hotKeys[n++] = k;
  t->hotKeys[n] = 0;
  t->tooltipText = tip;
  t->fireCallback = action;
  return AddToScreen(s, t) ? t : nullptr;
}

// Both lists are made at the same place and size, so only one of them may be visible at a time;
// the two switches see to that.
ScrollList* AddList(GolferEditorScreen* s, uint32_t flags) {
  auto* list = new (std::nothrow)
      ScrollList(480, 162, 9, s->font, s, LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE, flags, STYLE_OWN_COPIES);
  if (!list) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return nullptr;
  }
  list->SetWidth(175);
  list->fireCallback = DrawLookPreview;
  return AddToScreen(s, list) ? list : nullptr;
}

// The callers return straight after a notice, so the editor stays open with the golfer unsaved.
void Notice(const char* text) {
  new ConfirmDialog(text, nullptr, nullptr, kNoticeX, kNoticeY, nullptr, gGolferEditor ? gGolferEditor->font : nullptr);
}

// A null text gives an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative values, which accented letters can have as plain char.
std::string Lower(const char* s) {
  std::string out;
  for (; s && *s; ++s) out += char(std::tolower(static_cast<unsigned char>(*s)));
  return out;
}

// One golfer's name in other letter case, accented letters too: the names
// of one golfer file, which a second golfer must not take over.
bool SameGolfer(const char* a, const char* b) { return SameGolferFile(a, b); }

ScrollListItem* FindSameGolfer(ScrollList* list, const char* name) {
  for (ScrollListItem* i = list ? list->head : nullptr; i; i = i->next)
    if (i->text && SameGolfer(i->text, name)) return i;
  return nullptr;
}

// Called for each stored golfer name. Once one is found the rest return at once, and only a file
// whose name matches is loaded. Golfers marked GOLFER_NET_IDENTITY do not count, so a net golfer
// can be saved again under its own name; a file that cannot be read does not count either.
void CheckAmateurName(const char* stored, void* context) {
  const char* sought = static_cast<const char*>(context);
  if (gAmateurNameFound || !SameGolfer(stored, sought)) return;
  Player golfer;
  if (LoadGolferFile(&golfer, stored) == ERR_NONE && !(golfer.flags & GOLFER_NET_IDENTITY)) gAmateurNameFound = 1;
}

void DrawAllRows() {
  for (OptionButton* b : gGolferOptionButtons)
    if (b) b->Draw(0);
}

}  // namespace

// Turns a stored setting into the choice its row shows. Values out of range show as choice 0, so
// wind 7 shows like wind 0. The flag rows are turned round: a set bit is choice 0 and a clear one
// choice 1.
uint32_t GolferOptionChoice(const Golfer& g, int row) {
  switch (row) {
    case kRowLevel: return g.level <= CUSTOM ? g.level : 0;
    case kRowShaft: return ChoiceOf(kShaftValues, g.shaft);
    case kRowTee: return g.teeSet <= 3 ? g.teeSet : 0;
    case kRowWind: return g.wind <= 2 ? g.wind : 0;
    case kRowFairway: return ChoiceOf(kSurfaceValues, g.fairway);
    case kRowGreens: return ChoiceOf(kSurfaceValues, g.green);
    case kRowRough: return g.rough <= 1 ? g.rough : 0;
    case kRowShotCaddie: return ChoiceOf(kShotCaddieValues, g.shotCaddie);
    case kRowPowerGuide: return ChoiceOf(kPowerGuideValues, g.powerGuide);
    case kRowMulligans: return ChoiceOf(kMulliganValues, g.GetMulliganRule());
    default: return (g.flags & FlagOf(row)) ? 0 : 1;
  }
}

// The way back from GolferOptionChoice. Both need a matching case when a row is added, or the row
// falls through to the flags.
void StoreGolferOption(Golfer* g, int row, uint32_t choice) {
  switch (row) {
    case kRowLevel: break;  // set when the level changed
    case kRowShaft: g->SetSkill(ValueOf(kShaftValues, choice)); break;
    case kRowTee: g->teeSet = uint8_t(choice <= 3 ? choice : 0); break;
    case kRowWind: g->wind = uint8_t(choice <= 2 ? choice : 0); break;
    case kRowFairway: g->fairway = ValueOf(kSurfaceValues, choice); break;
    case kRowGreens: g->green = ValueOf(kSurfaceValues, choice); break;
    case kRowRough: g->rough = uint8_t(choice <= 1 ? choice : 0); break;
    case kRowShotCaddie: g->shotCaddie = ValueOf(kShotCaddieValues, choice); break;
    case kRowPowerGuide: g->powerGuide = ValueOf(kPowerGuideValues, choice); break;
    case kRowMulligans: g->SetMulliganRule(ValueOf(kMulliganValues, choice)); break;
    default:
      if (choice == 0)
        g->flags |= FlagOf(row);
      else
        g->flags &= ~FlagOf(row);
  }
}

// Choice 4, the custom level, has no case and gives NOVICE: the level row itself cannot pick
// CUSTOM, which is set by changing a preset row. Choice 3 gives SIMULATION for a local golfer but
// NOVICE in net mode.
uint8_t LevelForChoice(uint32_t choice, bool netMode, uint32_t* shown) {
  uint8_t level = NOVICE;
  switch (choice) {
    case 1: level = AMATEUR; break;
    case 2: level = PRO; break;
    case 3: level = netMode ? NOVICE : SIMULATION; break;
    default: level = NOVICE; break;
  }
  if (shown) *shown = level;
  return level;
}

// Returns 0 for a usable name, otherwise the gGolferEditorText row of the notice to show. A name
// of spaces and control characters alone counts as blank, as does a null one.
int CheckGolferName(const char* oldName, const char* newName, bool netMode) {
  bool blank = true;
  for (const char* p = newName; p && *p; ++p)
    if (static_cast<unsigned char>(*p) > 0x20) blank = false;
  if (blank) return kNoName;
  if (netMode) {
    // Only the typed name is put in lower case, so the two texts sought in it match only if they
    // are in lower case themselves.
    const std::string lower = Lower(newName);
    if (lower.find(gGolferEditorText[kOperator]) != std::string::npos ||
        lower.find(gGolferEditorText[kOperatorSpaced]) != std::string::npos)
      return kNoOperator;
    gAmateurNameFound = 0;
    // The cast only fits the name through the callback's void pointer; CheckAmateurName reads it
    // and writes nothing to it.
    EnumerateGolferFiles(CheckAmateurName, const_cast<char*>(newName));
    if (gAmateurNameFound) return kAmateurExists;
    return 0;
  }
  // A name that still means the same golfer skips the list checks, or a golfer would be refused as
  // its own double when saved unchanged or in other letter case.
  if (!SameGolfer(oldName, newName)) {
    if (FindSameGolfer(gPlayersList, newName)) return kAmateurExists;
    if (gOpponentsList && gOpponentsList->FindByTextNoCase(newName)) return kProExists;
    // Without the screen's lists, the professionals are still known.
    if (!gOpponentsList && ProfessionalIdOf(newName) >= 0) return kProExists;
  }
  if (IsNetGolfer(newName)) return kNetGolferName;
  return 0;
}

// The golfer must already carry its new name, with oldName the one it was opened under. An empty
// or null oldName means there is no earlier file to replace.
ErrorCode WriteRenamedGolfer(Golfer* golfer, const char* oldName) {
  if (!oldName || !*oldName) return SaveGolferFile(golfer, 1);
  // The golfer was opened from its file; one removed meanwhile (by hand, or
  // with the Players folder) is written again rather than the edits lost.
  if (std::strcmp(oldName, golfer->name) == 0) return SaveGolferFile(golfer, 1);
  // The new file first: the old one goes only once the golfer is safe
  // under its new name. A change of letter case alone names the same file.
  if (const ErrorCode err = SaveGolferFile(golfer, 1); err != ERR_NONE) return err;
  // When both names lead to one file, deleting the old one would remove what was just saved.
  if (GolferFileName(oldName) != GolferFileName(golfer->name)) DeleteGolferFile(oldName);
  return ERR_NONE;
}

// A null name starts a new golfer from the defaults; any other is loaded from its file. The
// background is painted first, then the controls are made, and the record's values are put into
// them last.
GolferEditorScreen::GolferEditorScreen(const char* name, uint32_t mode)
    : AdvMenu("bgcreate.uv", "qrfsml.fsh", 34, 5, &gMenusDir), netMode(mode) {
  gGolferEditor = this;
  gEditedGolfer = new Player;
  gEditedGolferLoaded = true;
  if (gEditedGolfer) {
    if (!name) {
      Golfer fresh;
      fresh.InitDefaults(0, 1);
      gEditedGolfer->CopyFrom(fresh);
    } else if (LoadGolferFile(gEditedGolfer, name) != ERR_NONE) {
      gEditedGolferLoaded = false;
    }
  }
  if (font) {
    // Text goes into the erase buffer until the call with null arguments below ends it, so the
    // font height is asked for in between.
    SetFfnFont(font, EraseBuffer(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawTitleBar(140, 135, gGolferEditorText[0], EraseBuffer());
    DrawTitleBar(80, 215, gGolferEditorText[1], EraseBuffer());
    DrawTitleBar(520, 135, gGolferEditorText[2], EraseBuffer());
    const int32_t h = GetFontHeight();
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    const Rect namePanel{230, 138, 405, 138 + h};
    DrawShadedPanel(&namePanel, 12, EraseBuffer());
  }
  // Each column's choices end where its widest row, measured in the
  // screen's font, leaves a gap after its label; never left of the places
  // the screen gives, and the panel behind the rows widens with them.
  constexpr int32_t kLabelGap = 14, kColumnGap = 16;
  int32_t needed[2] = {0, 0};
  for (int r = 0; r < kGolferOptionRows; ++r)
    needed[r < 7 ? 0 : 1] = std::max(needed[r < 7 ? 0 : 1], OptionRowWidth(GolferOptionRows[r], font, kLabelGap));
  // With a widest left row of 190, the left column ends at 48 + 190 = 238 and the right one starts
  // at 238 + 16 - 8 = 246. A widest right row of 150 would end at 404, so the minimum of 246 + 170
  // = 416 holds and the panel reaches 426. With narrow rows the figures are 210, 220, 390 and 400.
  const int32_t leftEnd = std::max(40 + 170, 40 + 8 + needed[0]);
  const int32_t rightX = std::max(220, leftEnd + kColumnGap - 8);
  const int32_t rightEnd = std::max(rightX + 170, rightX + 8 + needed[1]);
  const Rect rowsPanel{40, 240, std::max(400, rightEnd + 10), 438};
  DrawShadedPanel(&rowsPanel, 7, EraseBuffer());
  // Puts the finished background into the drawn buffer, so both are equal before any control is
  // drawn.
  const Rect all = Drawn()->rect;
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);

  const char* initial = gEditedGolfer && name ? gEditedGolfer->name : "";
  gGolferNameField = new (std::nothrow)
      EditField(230, 138, 175, font, this, initial, 15, 0, kAlignLeft, 0, CONTROL_KIND_TEXT_ENTRY, kShown);
  if (gGolferNameField) {
    gGolferNameField->tooltipText = FrontEndTextTable[kTipName];
    gGolferNameField->fireCallback = OnNameEntered;
    // A refused field has already been deleted by AddToScreen, so the global must not keep it.
    if (!AddToScreen(this, gGolferNameField)) gGolferNameField = nullptr;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }
  AddText(this, 25, FrontEndTextTable[kTextCancel], {'c', KEY_ESCAPE},
          gGolferEditorText[netMode ? kEditorTipCancelNet : kEditorTipCancel], LeaveGolferEditor);
  AddText(this, 656, gGolferEditorText[kTextSave], {'s'}, gGolferEditorText[netMode ? kEditorTipSaveNet : kEditorTipSave],
          SaveEditedGolfer);
  for (int r = 0; r < kGolferOptionRows; ++r) {
    // Row 9 is the third of the right column: y = 248 + 26 * 2 = 300.
    const int32_t x = r < 7 ? 40 : rightX, y = 248 + 26 * (r % 7);
    // In net mode only the level row can be changed; the others are shown without being enabled.
    const uint32_t flags = netMode && r > 0 ? CONTROL_VISIBLE : kShown;
    auto* b = new (std::nothrow)
        OptionButton(x + 8, y, r < 7 ? leftEnd : rightEnd, y, GolferOptionRows[r], font, this, 0, 0, flags);
    gGolferOptionButtons[r] = nullptr;
    if (!b) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    // Changing most rows turns the level to custom. The tap-ins row has its own handler, which
    // leaves the level alone.
    b->fireCallback = r == kRowLevel ? OnLevelChanged : r == kRowTapIns ? OnTapInsChanged : OnPresetOptionChanged;
    if (AddToScreen(this, b)) gGolferOptionButtons[r] = b;
  }
  const struct {
    int32_t y;
    int frame, tip;
    FireCallback action;
    SwitchButton** slot;
  } switches[2] = {{405, 1, kTipAnimation, OnAnimationSwitch, &gAnimationSwitch},
                   {480, 2, kTipCaddie, OnCaddieSwitch, &gCaddieSwitch}};
  // Handed to the next switch to link the two. It moves on only after a switch was added, so it
  // cannot point at a deleted one.
  SwitchButton* previous = nullptr;
  for (const auto& d : switches) {
    *d.slot = nullptr;
    auto* s = new (std::nothrow) SwitchButton(this, previous, 0, 0, CONTROL_KIND_BUTTON, kShown, "switch1");
    if (!s) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    s->SetNormalImage("edit-b.fsh", 460, d.y, ANIM_END_LOOP, 0, d.frame);
    s->SetHighlightImage("edit-c.fsh", 460, d.y, ANIM_END_LOOP, 0, d.frame);
    s->pressedImage = ShellAnimation::FromUiArchive("edit-c.fsh", 460, d.y, ANIM_END_LOOP, 0, d.frame, 0);
    s->SetOnImage("edit-e.fsh", 460, d.y, ANIM_END_LOOP, 0, d.frame);
    s->tooltipText = FrontEndTextTable[d.tip];
    s->fireCallback = d.action;
    if (!AddToScreen(this, s)) continue;
    *d.slot = s;
    previous = s;
  }
  if (auto* clubs = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "button1")) {
    clubs->SetNormalImage("edit-b.fsh", 50, 475, ANIM_END_LOOP, 0, 3);
    clubs->SetHighlightImage("edit-c.fsh", 50, 475, ANIM_END_LOOP, 0, 3);
    clubs->pressedImage = ShellAnimation::FromUiArchive("edit-e.fsh", 50, 475, ANIM_END_LOOP, 0, 3, 0);
    clubs->tooltipText = FrontEndTextTable[kTipClubs];
    clubs->fireCallback = [](GenericControl*) { OpenClubsScreen(); };
    AddToScreen(this, clubs);
  }
  // The figure list starts visible and the caddie list hidden, and the animation switch is set on
  // to agree with that.
  gFigureList = AddList(this, kShown);
  gCaddieList = AddList(this, 0);
  if (gAnimationSwitch) gAnimationSwitch->SetOn(0);

  if (gFigureList) {
    const int32_t count = GetProfileGolferCount();
    // The profile id is also the item's row, which lets golferId be found by row here and read
    // back by row on saving.
    for (int32_t id = 0; id < count && id < kMaxProfileGolfers; ++id)
      gFigureList->AddItem(GetProfileChoiceName(id), id, nullptr);
    if (gEditedGolfer) ScrollListItem::Select(gFigureList->FindByRow(gEditedGolfer->golferId));
  }
  // Picture i and list row i belong together. Nothing checks the load here, as the drawing tests
  // the loaded mark.
  for (int i = 0; i < kCaddiePictureCount; ++i) {
    char bank[16];
    std::snprintf(bank, sizeof bank, "caddie%02d.fsh", i);
    Brush::Load(&gCaddiePictures[i], &gMenusDir, bank, 0, 0, 0, 0);
    if (gCaddieList) gCaddieList->AddItem(gGolferEditorText[kEditorCaddieRow + i], i, nullptr);
  }
  LoadEditorControls();
}

// The globals are cleared only if they still belong to this screen, so that deleting an older
// editor cannot cut off a newer one.
GolferEditorScreen::~GolferEditorScreen() {
  for (Brush& b : gCaddiePictures)
    if (b.loaded) Brush::Free(&b);
  if (gGolferEditor == this) {
    gGolferEditor = nullptr;
    gGolferNameField = nullptr;
    for (OptionButton*& b : gGolferOptionButtons) b = nullptr;
    gFigureList = gCaddieList = nullptr;
    gAnimationSwitch = gCaddieSwitch = nullptr;
  }
}

// The preview is not a control of the screen, so it is drawn separately after the base class has
// entered.
void GolferEditorScreen::Enter() {
  AdvMenu::Enter();
  DrawLookPreview();
}

void GolferEditorScreen::Leave() {
  const Rect all = Drawn()->rect;
  CopyBufferRect(Drawn(), &all, EraseBuffer(), &all);
  InvalidateScreenRect(&all);
}

namespace {
void OpenEditor(const char* name, uint32_t netMode) {
  // Both are noted before the editor is built and takes over. The earlier screen is kept, not
  // deleted, and if no editor can be made it simply stays current.
  gGolferEditorPrevScreen = gCurrentScreen;
  gGolferEditorPrevSeenMouse = SeenMousePosition();
  auto* editor = new (std::nothrow) GolferEditorScreen(name, netMode);
  if (!editor) return ErrorBox(ERR_MEMORY_FULL, 0);
  gCurrentScreen = editor;
  editor->Enter();
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
}
}  // namespace

void OpenLocalGolferEditor(const char* name) { OpenEditor(name, 0); }
void OpenGolferEditor(const char* name) { OpenEditor(name, 1); }

// Caddies are stored from 1 but listed from 0: caddie 3 selects row 2. The name and the figure are
// not set here, as the constructor does that.
void LoadEditorControls() {
  if (!gEditedGolfer) return;
  if (gCaddieList) ScrollListItem::Select(gCaddieList->FindByRow(int32_t(gEditedGolfer->caddie) - 1));
  for (int r = 0; r < kGolferOptionRows; ++r)
    if (OptionButton* b = gGolferOptionButtons[r]) b->SetChoice(GolferOptionChoice(*gEditedGolfer, r));
}

// Shows the selected item of whichever list is visible. The background is copied back first, so
// the previous picture goes even when there is no new one to draw.
void DrawLookPreview(GenericControl*) {
  Brush* picture = nullptr;
  if (gFigureList && gFigureList->Visible()) {
    if (ScrollListItem* item = gFigureList->selected) picture = PortraitOf(item);
  } else if (gCaddieList) {
    const int32_t row = gCaddieList->GetSelectedRow();
    if (row >= 0 && row < kCaddiePictureCount && gCaddiePictures[row].loaded) picture = &gCaddiePictures[row];
  }
  CopyBufferRect(Drawn(), &kPreviewBox, EraseBuffer(), &kPreviewBox);
  InvalidateScreenRect(&kPreviewBox);
  if (!picture) return;
  const int32_t w = kPreviewBox.right - kPreviewBox.left, h = kPreviewBox.bottom - kPreviewBox.top;
  // The picture is stretched to the 95 x 149 box, so its hot spot is scaled too: at a width of
  // 190, a hotX of 40 becomes 20. The test for zero avoids a division by zero.
  const int32_t hx = picture->width ? picture->hotX * w / picture->width : 0;
  const int32_t hy = picture->height ? picture->hotY * h / picture->height : 0;
  Rect drawn = kEmptyRect;
  Brush::DrawScaled(picture, Drawn(), &drawn, w, h, kPreviewBox.left + hx, kPreviewBox.top + hy, nullptr);
  if (!(drawn == kEmptyRect)) InvalidateScreenRect(&drawn);
}

// The new level goes into the record first and the rows are then read back from it, the level row
// included. A pick that LevelForChoice replaced therefore shows the level really set.
void OnLevelChanged(GenericControl*) {
  OptionButton* row = gGolferOptionButtons[kRowLevel];
  if (!row || !gEditedGolfer) return;
  uint32_t shown = 0;
  const uint8_t level = LevelForChoice(row->GetChoice(), gGolferEditor && gGolferEditor->netMode, &shown);
  gEditedGolfer->SetLevel(level);
  for (OptionButton* b : gGolferOptionButtons)
    if (b) RepaintInOwner(b);
  LoadEditorControls();
  DrawAllRows();
}

// The changed row itself is not stored yet; SaveEditedGolfer reads it from its button. Only the
// level row needs drawing here.
void OnPresetOptionChanged(GenericControl*) {
  if (!gEditedGolfer) return;
  gEditedGolfer->SetLevel(CUSTOM);
  if (OptionButton* row = gGolferOptionButtons[kRowLevel]) {
    row->SetChoice(CUSTOM);
    row->Draw(0);
  }
}

void OnTapInsChanged(GenericControl*) {}

void OnCaddieSwitch(GenericControl*) {
  // The visible list is hidden before the other is shown, since they share one place. If the
  // caddie list is already up, only the preview is drawn again.
  if (gCaddieList && !gCaddieList->Visible()) {
    if (gFigureList) gFigureList->ShowEnable(0, 1);
    gCaddieList->ShowEnable(1, 1);
  }
  DrawLookPreview();
}

void OnAnimationSwitch(GenericControl*) {
  if (gFigureList && !gFigureList->Visible()) {
    if (gCaddieList) gCaddieList->ShowEnable(0, 1);
    gFigureList->ShowEnable(1, 1);
  }
  DrawLookPreview();
}

// The text is not taken over here: saving reads the field's buffer, whether or not Enter was
// pressed.
void OnNameEntered(GenericControl*) {
  if (gGolferNameField) gGolferNameField->HideCaret();
}

// The checks come before any change to the record, so a refused name leaves it as it was. On
// success the file is written first, and the lists follow only then.
void SaveEditedGolfer(GenericControl*) {
  if (!gGolferEditor || !gEditedGolfer || !gGolferNameField) return;
  const bool net = gGolferEditor->netMode != 0;
  // One byte longer than the record's name, so the copy ends in a zero even if the name fills its
  // field. An empty old name stands for a golfer without an earlier one.
  char oldName[sizeof gEditedGolfer->name + 1] = {};
  if (gEditedGolferLoaded) std::memcpy(oldName, gEditedGolfer->name, sizeof gEditedGolfer->name);
  char newName[sizeof gEditedGolfer->name] = {};
  // The field holds at most 15 characters; the copy keeps to the record's.
  const size_t typed = std::strlen(gGolferNameField->buffer);
  // The last byte is never written and stays zero, so the name is always ended.
  std::memcpy(newName, gGolferNameField->buffer, typed < sizeof newName - 1 ? typed : sizeof newName - 1);
  if (const int row = CheckGolferName(oldName, newName, net)) return Notice(gGolferEditorText[row]);
  if (!(gEditedGolfer->flags & GOLFER_HUMAN)) return Notice(kUnreadableGolfer);

  Player* g = gEditedGolfer;
  std::memcpy(g->name, newName, sizeof g->name);
  g->flags |= GOLFER_ACTIVE;
  if (net) g->flags |= GOLFER_NET_IDENTITY;
  // List rows count from 0 and caddies from 1, so row 2 is stored as 3. With no selection the
  // record keeps its caddie, and likewise its figure on the next line.
  if (gCaddieList && gCaddieList->GetSelectedRow() >= 0) g->caddie = uint8_t(gCaddieList->GetSelectedRow() + 1);
  if (gFigureList && gFigureList->GetSelectedRow() >= 0) g->golferId = gFigureList->GetSelectedRow();
  for (int r = 0; r < kGolferOptionRows; ++r)
    if (OptionButton* b = gGolferOptionButtons[r]) StoreGolferOption(g, r, b->GetChoice());

  // On an error the old name goes back into the record, so that another Save still knows which
  // file the golfer came from. The editor stays open.
  if (const ErrorCode err = WriteRenamedGolfer(g, oldName); err != ERR_NONE) {
    // Nothing was lost: the golfer's file is as it was before.
    std::memcpy(g->name, oldName, sizeof g->name);
    ErrorBox(err, 0);
    return;
  }
  // Exact spelling counts here: a change of letter case keeps the same file, but the lists still
  // have to show the new spelling.
  const bool renamed = oldName[0] && std::strcmp(oldName, newName) != 0;
  if (!net) {
    if (renamed) {
      if (gPlayersList)
        if (ScrollListItem* old = gPlayersList->FindByText(oldName)) {
          // Cleared before the item is removed, so that it does not go on pointing at an item no
          // longer in the list.
          if (gShownGolferItem == old) gShownGolferItem = nullptr;
          gPlayersList->RemoveItem(old);
          AddGolferFileToList(newName, gPlayersList);
          ScrollListItem::Select(gPlayersList->FindByText(newName));
        }
      if (gRosterList)
        if (ScrollListItem* old = gRosterList->FindByText(oldName)) {
          if (gPlayersList) gPlayersList->selected = nullptr;
          if (gShownGolferItem == old) gShownGolferItem = nullptr;
          gRosterList->RemoveItem(old);
          AddGolferFileToList(newName, gRosterList);
          ScrollListItem::Select(gRosterList->FindByText(newName));
          // A golfer on the roster stays out of reach in the players list
          // under its new name as it was under the old one.
          if (gPlayersList) ScrollListItem::SetEnabled(gPlayersList->FindByText(newName), 0);
        }
    } else if (!oldName[0] && gPlayersList) {
      AddGolferFileToList(newName, gPlayersList);
      ScrollListItem::Select(gPlayersList->FindByText(newName));
      if (gRosterList) gRosterList->selected = nullptr;
      if (gOpponentsList) gOpponentsList->selected = nullptr;
    }
    // Brings the chosen figure into the golfer's item in both lists, also when the name has not
    // changed; -1 means no figure is selected.
    const int32_t figure = gFigureList ? gFigureList->GetSelectedRow() : -1;
    for (ScrollList* l : {gPlayersList, gRosterList})
      if (l)
        if (ScrollListItem* item = l->FindByText(newName)) item->value = figure;
  } else {
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", newName);
  }
  LeaveGolferEditorAfter(0);
}

// As a button's action it gets the button itself, so a click on Cancel counts as cancelled; a null
// argument means a normal leave.
void LeaveGolferEditor(GenericControl* cancelled) { LeaveGolferEditorAfter(cancelled ? 1 : 0); }

void LeaveGolferEditorAfter(int cancelled) {
  // Read before the editor is deleted, because its destructor clears gGolferEditor.
  const uint32_t net = gGolferEditor ? gGolferEditor->netMode : 0;
  delete gEditedGolfer;
  gEditedGolfer = nullptr;
  if (gCurrentScreen) {
    Screen* editor = gCurrentScreen;
    // Set to null before the delete, so nothing run by the destructor finds a half-destroyed
    // screen as the current one.
    gCurrentScreen = nullptr;
    delete editor;
  }
  gCurrentScreen = gGolferEditorPrevScreen;
  gGolferEditorPrevScreen = nullptr;
  if (gCurrentScreen) SetSeenMousePosition(gGolferEditorPrevSeenMouse);
  // Net golfers go back to the net set-up, which is told whether the edit was cancelled. Local
  // ones return to the golfers screen, whose controls are shown again before it is redrawn.
  if (net) {
    ReturnFromNetGolferSetup(cancelled);
    return;
  }
  ShowGolferControls();
  RedrawGolfersScreen();
}
