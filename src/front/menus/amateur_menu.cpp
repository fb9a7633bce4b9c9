/*
 * Puts a stored amateur into one roster slot, and lets the player create, delete or set up such
 * amateurs. The slot, list row, page and last loaded name are kept in globals, because the control
 * callbacks are plain functions that reach the menu through gAmateurMenu. Picking a row, entering
 * or abandoning a new name and deleting an amateur go through SelectAmateur, which loads the row's
 * golfer file into the slot or frees the slot. The setup panel then edits that slot's Player in
 * place, and leaving the page by the card or Back writes it to its file.
 */
#include "front/menus/amateur_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/res/van.h"
#include "app/res/ffn_font.h"
#include "app/ui/edit_text.h"
#include "app/ui/graphic_button.h"
#include "app/ui/list_box.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/ui/toggle_button.h"
#include "app/res/course_data.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/res/menu_text.h"
#include "front/menus/club_setup.h"
#include "front/menus/golfer_menu.h"
#include "front/menus/menu_images.h"
#include "os/time.h"
#include "round/files/golfer_file.h"
#include "round/game/game_queries.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"

AmateurMenu* gAmateurMenu = nullptr;
// 0 is the list, 1 the settings and 2 the clubs; ShowPage uses the number as an index into its
// array of pages.
int32_t gAmateurPage = 0;
int32_t gAmateurSlot = 0;
// -1 while no row is selected; DeleteClicked and DeleteConfirmed then do nothing.
int32_t gAmateurRow = -1;
// A failed load leaves this name alone, so NameEntered can put it back in the field after refusing
// an entry.
char gAmateurName[kPlayerNameLongest + 1] = {};

const char* const kInvalidNameText = "Invalid player name!";
const char* const kDuplicateNameText = "Duplicate name, please choose a unique name";
const char* const kInvalidAmateurText = "%s is an invalid amateur!";

namespace {

// Kept by NewClicked so that NameAbandoned can select the same row again; -1 if there was none.
int32_t gRowBeforeNew = -1;

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr int32_t kOptionLabelX = 324, kOptionX = 445, kOptionTop = 103, kOptionRow = 36;

// The options: label row, first and last word rows of gModeText.
struct OptionRows {
  // Both ends count: rows 57 to 60 are four words, for the choices 0 to 3.
  int16_t label, first, last;
};
constexpr OptionRows kOptions[kAmateurOptions] = {
    {162, 57, 60}, {163, 61, 63}, {164, 135, 136}, {165, 135, 136}, {166, 64, 67}, {167, 135, 136},
};
// The order must match kOptions and the values listed in SetPlayer, since each number is also the
// id of its toggle.
enum { kLevel, kCaddie, kTapIns, kMulligans, kTee, kWaggle };

Player* Slot(int32_t i) { return CurrentRoster() ? CurrentRoster()->GetPlayer(i) : nullptr; }
bool IsPro(const Player* p) { return p && (p->flags & GOLFER_ACTIVE) && IsProfessional(p->golferId); }
// Ignores case. The loop stops at the end of the shorter name, and the last test then tells "Ann"
// from "Anna". The casts are needed because tolower is undefined for negative char values.
bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

void Enable(GolfButton* b, bool on) {
  if (b) b->Enable(on ? 1 : 0, 1);
}

// Passes 0 for select because the list itself reports the row and need not be scrolled or selected
// again.
void OnRosterSelect(ListBox*, int32_t row) {
  if (gAmateurMenu) gAmateurMenu->SelectAmateur(row, 0);
}

// NewClicked freed the slot, so selecting the earlier row also loads that amateur into it again;
// with -1 the slot stays free.
void NameAbandoned(EditText* field) {
  if (!gAmateurMenu) return;
  field->Enable(1, 1);
  gAmateurMenu->SelectAmateur(gRowBeforeNew, 1);
}

void OnOptionStep(GolfButton* b) {
  if (auto* panel = dynamic_cast<AmateurSetupPanel*>(ControlGroup::Of(b->owner))) panel->OptionChanged(b->id);
}

// The portrait controls have ids from 10 up, so id 12 is choice 2.
void OnPortrait(GolfButton* b) {
  if (auto* panel = dynamic_cast<AmateurSetupPanel*>(ControlGroup::Of(b->owner))) panel->PortraitChosen(b->id - 10);
}

// The card carries the name of the slot's amateur.
int32_t DrawAmateurCard(GolfButton*, int32_t) {
  SlotFontMetrics m{};
  const Player* p = Slot(gAmateurSlot);
  // The name's height is taken off the card's lower edge: an ascent of 18 and a descent of 4 put
  // it at y 243. A free slot or a professional leaves the card without a name.
  if (p && (p->flags & GOLFER_ACTIVE) && !IsProfessional(p->golferId) &&
      SelectSlotFont(6, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &m))
    DrawTextUpper(168, 265 - m.ascent - m.descent, p->name);
  const Rect r{54, 210, 282, 265};
  InvalidateScreenRect(&r);
  return 0;
}

void AddRosterRow(const char* name, void* context) {
  static_cast<ListBox*>(context)->AddItem(name, 0);
}

// Shows one of the three pages in the list's place.
void ShowPage(AmateurMenu* m, int32_t page) {
  // The order gives the page numbers. Pages being left are erased and hidden before the new one is
  // drawn, as they share the same place on the screen.
  Control* shown[3] = {m->roster, m->setup, m->clubs};
  for (int i = 0; i < 3; ++i)
    if (shown[i] && i != page && shown[i]->Visible()) {
      shown[i]->Erase(0);
      shown[i]->Show(0, 0);
      shown[i]->Enable(0, 0);  // a hidden page takes no keys
    }
  // Both panels edit whatever player they were last given, so they get the slot's current one
  // before they are drawn.
  if (page == 2 && m->clubs) m->clubs->SetGolfer(Slot(gAmateurSlot));
  if (page == 1 && m->setup) m->setup->SetPlayer(Slot(gAmateurSlot));
  if (shown[page]) {
    shown[page]->Enable(1, 0);
    shown[page]->Show(1, 0);
    shown[page]->Draw(1);
  }
  gAmateurPage = page;
  Enable(m->clubsButton, page == 0);
  Enable(m->settingsButton, page == 0);
}

void DeleteConfirmed(int32_t) {
  AmateurMenu* m = gAmateurMenu;
  if (!m || !m->roster || gAmateurRow < 0) return;
  char name[kListTextBytes] = {};
  m->roster->GetItemText(gAmateurRow, name, sizeof name);
  // Row and name are copied before SelectAmateur(-1, 1), which sets gAmateurRow to -1 and marks
  // the slot inactive for CompactSlots.
  const int32_t row = gAmateurRow;
  m->SelectAmateur(-1, 1);
  DeleteGolferFile(name);
  m->roster->RemoveItem(row, 0);
  // The slot was let go: the players after it close up, and the slot
  // being set up is the first free one again.
  CompactSlots();
  if (FirstFreeSlot() < gAmateurSlot) gAmateurSlot = FirstFreeSlot();
  Enable(m->deleteButton, false);
  Enable(m->clubsButton, false);
  Enable(m->settingsButton, false);
  if (m->nameField) m->nameField->SetText("");
  m->Redraw();
  os::sleepms(250);
  // Drops the keys and clicks that came in during the pause, so they don't act on the changed
  // list.
  FlushInput();
}

}  // namespace

AmateurSetupPanel::AmateurSetupPanel(Screen* owner_, int withChooser)
    : ControlGroup(kShown, 0, 0, owner_), hasChooser(withChooser) {
  rect = Rect{kOptionLabelX, kOptionTop, 700, kOptionTop + 8 * kOptionRow};
  if (Screen::Open(16) != ERR_NONE) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  auto add = [this](Control* c) { return AddReported(this, c) != nullptr; };
  for (int i = 0; i < kAmateurOptions; ++i) {
    // Rows are 36 apart and 26 high: row 2 runs from y 175 to 201.
    const int32_t y = kOptionTop + i * kOptionRow;
    StaticTextRecord label{};
    label.rect = Rect{kOptionLabelX, y, kOptionX - 8, y + 26};
    label.style = kAlignLeft;
    label.fontIndex = kFontWhiteSlot;
    std::snprintf(label.text, sizeof label.text, "%s", gModeText[kOptions[i].label]);
    const Point at{kOptionX, y};
    const ToggleTemplate t{&at, uint16_t(kOptions[i].first), uint16_t(kOptions[i].last), gModeText, &label,
                           uint16_t(40 + i)};
    auto* b = new ToggleButton(kShown, uint16_t(i), 0, &t, 0, 0, 0, 0, this);
    if (b) {
      b->SetRect(Rect{kOptionX, y, kOptionX + 130, y + 26});
      b->SetClickHandler(OnOptionStep);
    }
    // A control that could not be added is stored as null, which is why SetPlayer and
    // OptionChanged test the pointer.
    options[i] = add(b) ? b : nullptr;
  }
  if (!hasChooser) return;
  for (int i = 0; i < 2 * kPortraitChoices; ++i) {
    char name[16];
    // The first half holds the plain pictures, the second half the "a" pictures of the same
    // golfers. With four choices, index 5 gives gener2a.van.
    std::snprintf(name, sizeof name, i < kPortraitChoices ? "gener%d.van" : "gener%da.van", i % kPortraitChoices + 1);
    LoadVanImage(&portraits[i], &gMenusDir, name, nullptr);
  }
  // The portraits stand right below the option rows: six rows from 103 end at y 319.
  const int32_t y = kOptionTop + kAmateurOptions * kOptionRow;
  for (int i = 0; i < kPortraitChoices; ++i) {
    const Rect r{kOptionX + i * (kPortraitSide + 6), y, kOptionX + i * (kPortraitSide + 6) + kPortraitSide,
                 y + kPortraitSide};
    auto* c = new StaticGraphic(kShown, uint16_t(10 + i), &r, -1, this, 1);
    if (c) {
      c->image = portraits[i].loaded ? &portraits[i] : nullptr;
      c->fireCallback = OnPortrait;
    }
    chooser[i] = add(c) ? c : nullptr;
  }
}

AmateurSetupPanel::~AmateurSetupPanel() {
  // The portrait controls go with the group's list after this body, and
  // never draw again; their brushes go now.
  for (StaticGraphic* c : chooser)
    if (c) c->image = nullptr;
  for (Brush& b : portraits) Brush::Free(&b);
}

// Null detaches the panel: OptionChanged and PortraitChosen then change nothing.
void AmateurSetupPanel::SetPlayer(Player* p) {
  edited = p;
  if (!p) return;
  // A value beyond the toggle's words is shown as choice 0; the player's own value is not touched.
  const uint32_t shown[kAmateurOptions] = {
      p->level < 4 ? p->level : 0u,
      p->caddie < 3 ? p->caddie : 0u,
      (p->flags & GOLFER_TAP_INS) ? 1u : 0u,
      p->GetMulliganRule() ? 1u : 0u,
      p->teeSet < 4 ? p->teeSet : 0u,
      (p->flags & kGolferWaggle) ? 1u : 0u,
  };
  for (int i = 0; i < kAmateurOptions; ++i)
    if (options[i]) options[i]->SetCurrent(shown[i]);
  for (int i = 0; i < kPortraitChoices; ++i)
    if (chooser[i]) {
      // The chosen golfer takes its picture from the second half: with golferId 2 and four
      // choices, control 2 shows portraits[6] and the others their plain ones.
      Brush& b = portraits[i + (p->golferId == i ? kPortraitChoices : 0)];
      chooser[i]->image = b.loaded ? &b : nullptr;
    }
}

// Writes straight into the slot's player; the file follows when CardClicked saves.
void AmateurSetupPanel::OptionChanged(int row) {
  if (!edited || row < 0 || row >= kAmateurOptions || !options[row]) return;
  const uint32_t v = options[row]->currentChoice;
  switch (row) {
    case kCaddie: edited->caddie = uint8_t(v); break;
    case kTapIns: edited->flags = v ? edited->flags | GOLFER_TAP_INS : edited->flags & ~GOLFER_TAP_INS; break;
    case kMulligans: edited->SetMulliganRule(uint8_t(v)); break;
    case kTee: edited->teeSet = uint8_t(v); break;
    case kWaggle: edited->flags = v ? edited->flags | kGolferWaggle : edited->flags & ~kGolferWaggle; break;
    default: break;  // the level is shown only
  }
}

void AmateurSetupPanel::PortraitChosen(int choice) {
  if (!edited || choice < 0 || choice >= kPortraitChoices || IsProfessional(edited->golferId)) return;
  // The four portraits are the four generic golfers: the choice is the
  // golfer's figure.
  edited->golferId = choice;
  // Choosing one portrait also unmarks the former one, so all pictures are set anew and every
  // control is redrawn.
  SetPlayer(edited);
  for (StaticGraphic* c : chooser)
    if (c) {
      c->Erase(0);
      c->Draw(1);
    }
}

AmateurMenu::AmateurMenu(int32_t origin_) : origin(origin_) {
  gAmateurMenu = this;
  highlightFactor = 0x18000;
  SparkleControl* sparkle = AddBackdrop();
  banner = AddBanner("amatban.van", &bannerBrush);
  card = AddCard(&cardBrush, &cardLoaded, &cardFontLoaded);
  if (card) {
    card->fireCallback = CardClicked;
    card->queryCallback = DrawAmateurCard;
  }

  StaticTextRecord field{};
  field.rect = Rect{60, 290, 290, 314};
  field.style = kAlignLeft;
  field.fontIndex = kFontWhiteSlot;
  std::snprintf(field.text, sizeof field.text, "%s", gAmateurName);
  nameField = Add(new EditText(kShown, 3, 0, &field, kPlayerNameLongest, this));
  if (nameField) {
    nameField->keepCase = 1;
    nameField->allowAny = 1;  // the apostrophe too; the name check decides
    nameField->SetHandlers(NameEntered, NameAbandoned);
  }

  clubs = Add(new ClubSetupPanel(this));
  setup = Add(new AmateurSetupPanel(this, 1));
  // The menu starts on the list, so both panels wait hidden and without keys until ShowPage brings
  // them up.
  for (Control* page : {static_cast<Control*>(clubs), static_cast<Control*>(setup)})
    if (page) {
      page->Show(0, 0);
      page->Enable(0, 0);
    }

  roster = AddList(4, Rect{345, 103, 575, 355}, 24, OnRosterSelect, nullptr);
  FillRosterList();
  newButton = AddButton(194, 194, 345, 362, 'n', NewClicked);
  deleteButton = AddButton(195, 195, 462, 362, 'd', DeleteClicked);
  clubsButton = AddButton(192, 192, 69, 325, 'c', ClubsClicked);
  settingsButton = AddButton(193, 193, 69, 367, 's', SettingsClicked);
  backButton = AddBackButton(KEY_ESCAPE, BackClicked);
  // Deleting and setting up need a selected amateur, so only the new button starts enabled.
  for (GolfButton* b : {newButton, deleteButton, clubsButton, settingsButton}) Enable(b, b == newButton);
  if (sparkle)
    for (Control* c : {static_cast<Control*>(card), static_cast<Control*>(roster), static_cast<Control*>(newButton),
                       static_cast<Control*>(deleteButton), static_cast<Control*>(clubsButton),
                       static_cast<Control*>(settingsButton)})
      if (c) sparkle->AddRegion(c->rect.left, c->rect.top, c->rect.right, c->rect.bottom);
}

AmateurMenu::~AmateurMenu() {
  // A newer menu may already have stored itself here, and its pointer must survive.
  if (gAmateurMenu == this) gAmateurMenu = nullptr;
  // The controls must not keep pointing at brushes that are freed below.
  if (banner) banner->image = nullptr;
  if (card) card->image = nullptr;
  Brush::Free(&bannerBrush);
  Brush::Free(&cardBrush);
}

void AmateurMenu::FillRosterList() {
  if (!roster) return;
  roster->Clear();
  EnumerateGolferFiles(AddRosterRow, roster);
  // A golfer already in another slot cannot be taken twice.
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    const Player* p = Slot(i);
    // The menu's own slot is passed over, so its amateur can still be picked from the list.
    if (i == gAmateurSlot || !p || !(p->flags & GOLFER_ACTIVE) || IsPro(p)) continue;
    for (int32_t r = 0; r < roster->Count(); ++r) {
      char text[kListTextBytes];
      roster->GetItemText(r, text, sizeof text);
      if (SameName(text, p->name)) roster->SetItemState(r, LIST_ROW_UNAVAILABLE);
    }
  }
}

// Makes the row the current one and the slot its golfer. A non-zero select also moves the list's
// own selection; a row of -1, or one past the end, clears the field and frees the slot.
void AmateurMenu::SelectAmateur(int32_t row, int select) {
  if (!roster) return;
  if (row >= roster->Count()) row = -1;
  gAmateurRow = row;
  if (select) {
    if (row >= 0)
      roster->ScrollTo(row, 0);
    else
      roster->Select(-1, 0);
  }
  if (row < 0) roster->current = -1;
  Player* slot = Slot(gAmateurSlot);
  char name[kListTextBytes] = {};
  if (row >= 0) roster->GetItemText(row, name, sizeof name);
  if (nameField) {
    nameField->SetText(name);
    nameField->Erase(0);
    nameField->Draw(0);
  }
  Enable(deleteButton, row >= 0);
  Enable(clubsButton, row >= 0);
  Enable(settingsButton, row >= 0);
  // The list's redraw covers the buttons inside it; the card shows the
  // slot's golfer.
  struct Redraw {
    // Done in a destructor so that every return below redraws, and only after the slot has its
    // final state.
    AmateurMenu* m;
    ~Redraw() {
      for (GolfButton* b : {m->newButton, m->deleteButton})
        if (b) b->Draw(0);
      if (m->card) {
        m->card->Erase(0);
        m->card->Draw(0);
      }
    }
  } redraw{this};
  if (!slot) return;
  if (row < 0) {
    slot->flags &= ~GOLFER_ACTIVE;
    return;
  }
  slot->ReleaseArt();
  // The file is read into a separate player, so a failed load marks the slot inactive without
  // leaving half-read data in it.
  Player* loaded = new Player;
  if (!loaded) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  if (IsValidPlayerName(name) && LoadGolferFile(loaded, name) == ERR_NONE) {
    slot->InitFromGolfer(loaded->golferId, *loaded);
    std::snprintf(slot->name, sizeof slot->name, "%s", loaded->name);
    // The slot may have held a computer player before, so that flag is cleared as the human one is
    // set.
    slot->flags = (slot->flags | GOLFER_ACTIVE | GOLFER_HUMAN) & ~GOLFER_COMPUTER;
    std::snprintf(gAmateurName, sizeof gAmateurName, "%s", loaded->name);
  } else {
    slot->flags &= ~GOLFER_ACTIVE;
    char text[96];
    std::snprintf(text, sizeof text, kInvalidAmateurText, name);
    MenuMessage(text);
  }
  delete loaded;
}

void NewClicked(GolfButton*) {
  AmateurMenu* m = gAmateurMenu;
  if (!m || !m->nameField) return;
  // Must come before SelectAmateur, which sets gAmateurRow to -1.
  gRowBeforeNew = gAmateurRow;
  m->SelectAmateur(-1, 1);
  m->nameField->SetText("");
  m->nameField->Erase(0);
  m->nameField->Draw(1);
  // The capture lasts until NameEntered accepts a name; a refused one returns before the release,
  // and typing goes on.
  m->SetCapture(1);
  m->SetFocus(m->nameField);
  m->nameField->SetHighlight(1);
  Enable(m->clubsButton, false);
  Enable(m->settingsButton, false);
  Enable(m->deleteButton, false);
}

void NameEntered(GolfButton*) {
  AmateurMenu* m = gAmateurMenu;
  if (!m || !m->nameField || !m->roster) return;
  char text[kEditTextBuffer] = {};
  m->nameField->GetText(text, sizeof text);
  auto refuse = [m](const char* notice) {
    MenuMessage(notice);
    m->nameField->SetText(gAmateurName);
    m->nameField->Erase(0);
    m->nameField->Draw(1);
  };
  if (!IsValidPlayerName(text)) return refuse(kInvalidNameText);
  // Golfer files are named in lower case: "ann" would be Ann's file.
  for (int32_t r = 0; r < m->roster->Count(); ++r) {
    char row[kListTextBytes];
    m->roster->GetItemText(r, row, sizeof row);
    if (SameName(row, text)) return refuse(kDuplicateNameText);
  }
  // The professionals are not in the list, so their names are checked apart.
  if (FindGolferProfile(text) >= 0) return refuse(kDuplicateNameText);
  m->ReleaseCapture();
  m->nameField->Enable(1, 1);
  Player fresh;
  fresh.InitDefaults(0, 1);
  std::snprintf(fresh.name, sizeof fresh.name, "%s", text);
  fresh.flags |= GOLFER_ACTIVE;
  if (const ErrorCode err = SaveGolferFile(&fresh, 1); err != ERR_NONE) {
    ErrorBox(err, 0);
    return;
  }
  // The new golfer reaches the slot through its file: the list is filled again, the name's row is
  // found, and SelectAmateur loads it.
  m->FillRosterList();
  m->roster->Draw(1);
  m->SelectAmateur(m->roster->FindText(text), 1);
}

void DeleteClicked(GolfButton*) {
  AmateurMenu* m = gAmateurMenu;
  if (!m || !m->roster || gAmateurRow < 0) return;
  char name[kListTextBytes] = {};
  m->roster->GetItemText(gAmateurRow, name, sizeof name);
  const std::string line = std::string("\"") + name + "\".";
  MenuMessageLines(gModeText[12], gModeText[14], line.c_str(), gModeText[11], DeleteConfirmed);
}

namespace {
// A page opens only for an active amateur in the slot, and not when it is already showing.
bool MaySetUp(int32_t page) {
  const Player* p = Slot(gAmateurSlot);
  return gAmateurMenu && p && (p->flags & GOLFER_ACTIVE) && !IsProfessional(p->golferId) && gAmateurPage != page;
}
}  // namespace

void ClubsClicked(GolfButton*) {
  if (MaySetUp(2)) ShowPage(gAmateurMenu, 2);
}

void SettingsClicked(GolfButton*) {
  if (MaySetUp(1)) ShowPage(gAmateurMenu, 1);
}

// Returns to the list and saves the slot's amateur, which is how changes from the settings page
// reach the file.
void CardClicked(GolfButton*) {
  if (!gAmateurMenu) return;
  if (gAmateurPage != 0) ShowPage(gAmateurMenu, 0);
  if (Player* p = Slot(gAmateurSlot); p && (p->flags & GOLFER_ACTIVE) && !IsProfessional(p->golferId))
    SaveGolferFile(p, 0);
}

void BackClicked(GolfButton*) {
  if (!gAmateurMenu) return;
  // From a page, Back goes only as far as the list, saving on the way; a second Back leaves the
  // menu.
  if (gAmateurPage != 0) return CardClicked();
  if (gAmateurMenu->origin == 0)
    OpenGolferMenu();
  else
    OpenGolferMenuNet(gAmateurMenu->origin == 1 ? 1 : 0);
}

namespace {
void OpenFor(int32_t slot, int32_t origin) {
  // These must be set before the menu is built: its constructor puts gAmateurName in the field and
  // uses gAmateurSlot when marking rows as taken.
  gAmateurPage = 0;
  gAmateurSlot = slot;
  gAmateurRow = -1;
  const Player* p = Slot(slot);
  const bool takeName = p && (p->flags & GOLFER_ACTIVE) && !IsProfessional(p->golferId);
  std::snprintf(gAmateurName, sizeof gAmateurName, "%s", takeName ? p->name : "");
  auto* menu = new (std::nothrow) AmateurMenu(origin);
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  // The amateur already in the slot is only marked in the list. SelectAmateur is not called, as it
  // would load the file over the player in the slot.
  const int32_t row = menu->roster && *gAmateurName ? menu->roster->FindText(gAmateurName) : -1;
  if (row >= 0 && menu->roster) {
    menu->roster->ScrollTo(row, 0);
    gAmateurRow = row;
    for (GolfButton* b : {menu->deleteButton, menu->clubsButton, menu->settingsButton}) Enable(b, true);
  }
  ShowMenu(menu);
}
}  // namespace

void OpenAmateurMenu(int32_t slot) {
  // A slot held by a professional is not opened, because picking here would replace him.
  if (slot < 0 || slot >= kRosterSlots || IsPro(Slot(slot))) return;
  OpenFor(slot, 0);
}

// The origin carries the mode back: non-zero becomes 1 and zero becomes 2, from which BackClicked
// passes 1 or 0 to OpenGolferMenuNet. Origin 0 is left to OpenAmateurMenu.
void OpenAmateurMenuFirst(int32_t mode) { OpenFor(0, mode ? 1 : 2); }
