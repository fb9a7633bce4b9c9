/*
 * Runs the screen that puts a professional into the player slot gProsSlot. The choice lives in
 * globals that outlast the menu object, so the openers set or keep them and OpenMenu builds a menu
 * from what they hold. A pick in the list goes through OnProSelected to ChoosePro, which refills
 * the slot and redraws the card; switching the play mode does the same with the other value. The
 * set-up panel takes the list's place while gProSettingsShown is 1, and Back closes that panel
 * before it leaves the menu.
 */
#include "front/menus/pros_menu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "app/res/van.h"
#include "app/ui/graphic_button.h"
#include "app/ui/list_box.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "app/res/menu_text.h"
#include "front/menus/amateur_menu.h"
#include "front/menus/golfer_menu.h"
#include "front/menus/menu_images.h"
#include "front/menus/pro_profile_menu.h"
#include "round/game/game_queries.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"

ProsMenu* gProsMenu = nullptr;
int32_t gSelectedPro = -1;
int32_t gProsSlot = -1;
int32_t gPlayAs = 1;
int32_t gProSettingsShown = 0;

const char* const kGolferNotInstalledText = "Selected Golfer is not installed!";

namespace {

// The title font stands for the card's lettering.
constexpr int32_t kCardFontSlot = 6;

Player* Slot(int32_t i) { return CurrentRoster() ? CurrentRoster()->GetPlayer(i) : nullptr; }

// Takes null, because a menu whose origin is not 0 has no play or profile button.
void Enable(GolfButton* b, bool on) {
  if (b) b->Enable(on ? 1 : 0, 1);
}

// The slot's player becomes the selected pro, played as gPlayAs says.
void FillSlot() {
  // With no player in the slot, or no pro chosen (-1), the slot is left as it was.
  Player* p = Slot(gProsSlot);
  if (!p || gSelectedPro < kFirstProGolferId) return;
  Golfer g;
  g.InitDefaults(gSelectedPro, gPlayAs);
  p->InitFromGolfer(gSelectedPro, g);
  // Written after InitFromGolfer so that the record's name is the one that stays, cut to fit
  // p->name.
  if (const char* name = GetProRecordName(gSelectedPro)) std::snprintf(p->name, sizeof p->name, "%s", name);
}

// Both lines are centred on x 168, the middle of the 54 to 282 strip. Subtracting ascent and
// descent sets the name against the strip's bottom edge: with 20 and 5 it is drawn at 265 - 25 =
// 240.
int32_t DrawCard(GolfButton*, int32_t) {
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  SlotFontMetrics m{};
  if (gSelectedPro >= kFirstProGolferId) {
    const char* name = GetProRecordName(gSelectedPro);
    if (name && SelectSlotFont(kCardFontSlot, drawn, kAlignCentre, nullptr, &m))
      DrawTextUpper(168, 265 - m.ascent - m.descent, name);
    if (SelectSlotFont(kFontWhiteSlot, drawn, kAlignCentre, nullptr, &m))
      DrawText(168, 238 - m.ascent - m.descent, gModeText[gPlayAs == 1 ? 179 : 178]);
  }
  // The strip is marked for the screen even when no pro is chosen and no text was drawn.
  const Rect r{54, 210, 282, 265};
  InvalidateScreenRect(&r);
  return 0;
}

void RedrawCard() {
  if (!gProsMenu || !gProsMenu->proCard) return;
  gProsMenu->proCard->Erase(0);
  gProsMenu->proCard->Draw(1);
}

void OnProSelected(ListBox* list, int32_t row) {
  ChoosePro(row >= 0 ? int32_t(list->GetItemData(row)) : -1);
}

void OpenMenu(int32_t origin) {
  auto* menu = new (std::nothrow) ProsMenu(origin);
  if (!menu) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  const bool pro = gSelectedPro >= kFirstProGolferId;
  Enable(menu->settingsButton, pro && gPlayAs != 0);
  Enable(menu->playButton, pro && !(CurrentGameIsNetwork()));
  Enable(menu->profileButton, true);
  ShowMenu(menu);
  // The flag is cleared first because ProsOpenSettings returns at once while it is set; that call
  // then sets it again.
  if (gProSettingsShown) {
    gProSettingsShown = 0;
    ProsOpenSettings();
  }
}

}  // namespace

ProsMenu::ProsMenu(int32_t origin_) : origin(origin_) {
  gProsMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  proCard = AddCard(&cardBrush, &cardLoaded, &cardFontLoaded);
  if (proCard) {
    proCard->queryCallback = DrawCard;
    proCard->fireCallback = ProsCloseSettings;
    proCard->hotKeys[0] = KEY_ESCAPE;
    proCard->hotKeys[1] = 0;
  }
  banner = AddBanner("proban.van", &bannerBrush);
  if (origin == 0) {
    playButton = AddButton(179, gPlayAs ? 179 : 178, 69, 283, 'p', ProsTogglePlayAs);
    settingsButton = AddButton(180, 180, 69, 325, 's', ProsOpenSettings);
    profileButton = AddButton(181, 181, 69, 367, 'r', ProsProfile);
  } else {
    // The only button of this column here, so it moves up to the top place; playButton and
    // profileButton stay null.
    settingsButton = AddButton(180, 180, 69, 283, 's', ProsOpenSettings);
  }

  proList = AddList(4, Rect{345, 103, 575, 391}, 20, OnProSelected, nullptr);
  if (proList) {
    for (int32_t id = kFirstProGolferId; id < GetProfileGolferCount(); ++id) {
      const char* name = GetProRecordName(id);
      proList->AddItem(name ? name : GetProfileChoiceName(id), uint32_t(id));
    }
    // Rows were added in id order from kFirstProGolferId, so the row is the difference: with 4 as
    // the first id, pro 6 is row 2.
    if (gSelectedPro >= kFirstProGolferId) proList->Select(gSelectedPro - kFirstProGolferId, 0);
  }

  // Starts hidden and disabled, since the list is what shows first; ProsOpenSettings swaps the
  // two.
  setup = Add(new AmateurSetupPanel(this, 0));
  if (setup) {
    setup->Show(0, 0);
    setup->Enable(0, 0);
  }

  backButton = AddBackButton(0, ProsBack);
  if (sparkle)
    for (Control* c : {static_cast<Control*>(proCard), static_cast<Control*>(banner),
                       static_cast<Control*>(playButton), static_cast<Control*>(settingsButton),
                       static_cast<Control*>(profileButton), static_cast<Control*>(proList)})
      if (c) sparkle->AddRegion(c->rect.left, c->rect.top, c->rect.right, c->rect.bottom);
}

ProsMenu::~ProsMenu() {
  if (gProsMenu == this) gProsMenu = nullptr;
  // The controls let go of their images before the brushes are freed.
  if (banner) banner->image = nullptr;
  if (proCard) proCard->image = nullptr;
  Brush::Free(&bannerBrush);
  Brush::Free(&cardBrush);
}

void ChoosePro(int32_t id) {
  ProsMenu* m = gProsMenu;
  if (!m) return;
  // Checked before gSelectedPro changes, so a pro whose art is missing leaves the earlier choice
  // and the slot untouched.
  if (id >= 0 && !Golfer::LocateArtFiles(id)) {
    MenuMessage(kGolferNotInstalledText);
    return;
  }
  // An empty choice (-1) also ends here and keeps the previous pro.
  if (id < kFirstProGolferId) return;
  gSelectedPro = id;
  FillSlot();
  RedrawCard();
  if (m->playButton && !(CurrentGameIsNetwork())) {
    m->playButton->Enable(1, 0);
    m->playButton->Draw(1);
  }
  // Settings are for a pro played by a person, so they stay off when gPlayAs is 0.
  Enable(m->settingsButton, gPlayAs != 0);
}

void ProsTogglePlayAs(GolfButton*) {
  ProsMenu* m = gProsMenu;
  if (!m || gSelectedPro < kFirstProGolferId) return;
  gPlayAs = gPlayAs ? 0 : 1;
  // The slot is built again from the golfer's defaults with the new mode, so the player does not
  // keep what was set up before the switch.
  FillSlot();
  if (m->playButton) {
    m->playButton->caption = gModeText[gPlayAs ? 179 : 178];
    m->playButton->Erase(0);
    m->playButton->Draw(1);
  }
  RedrawCard();
  Enable(m->settingsButton, gPlayAs != 0);
}

void ProsOpenSettings(GolfButton*) {
  ProsMenu* m = gProsMenu;
  Player* p = Slot(gProsSlot);
  // The panel edits the slot's player directly, so the slot must hold an active one.
  if (!m || !p || !(p->flags & GOLFER_ACTIVE) || gProSettingsShown) return;
  // A switch of play mode would refill the very player the panel is editing.
  if (m->origin == 0) Enable(m->playButton, false);
  Enable(m->settingsButton, false);
  if (m->proList) {
    m->proList->Erase(0);
    m->proList->Show(0, 0);
    m->proList->Enable(0, 0);
  }
  if (m->setup) {
    m->setup->SetPlayer(p);
    m->setup->Enable(1, 0);
    m->setup->Show(1, 0);
    m->setup->Draw(1);
  }
  gProSettingsShown = 1;
}

void ProsCloseSettings(GolfButton*) {
  ProsMenu* m = gProsMenu;
  if (!m || !gProSettingsShown) return;
  if (m->setup) {
    m->setup->Erase(0);
    m->setup->Show(0, 0);
    m->setup->Enable(0, 0);
  }
  if (m->proList) {
    m->proList->Enable(1, 0);
    m->proList->Show(1, 0);
    m->proList->Draw(1);
  }
  if (m->origin == 0) Enable(m->playButton, true);
  Enable(m->settingsButton, true);
  gProSettingsShown = 0;
}

void ProsProfile(GolfButton*) {
  // Forgets an open panel, so that coming back with slot -1 shows the list.
  gProSettingsShown = 0;
  OpenProProfileMenu(gSelectedPro >= kFirstProGolferId ? gSelectedPro : 0);
}

void ProsBack(GolfButton*) {
  ProsMenu* m = gProsMenu;
  if (!m) return;
  // With the panel open, Back only closes it; a second Back leaves the menu.
  if (gProSettingsShown) return ProsCloseSettings();
  if (m->origin == 0)
    OpenGolferMenu();
  else
    OpenGolferMenuNet(m->origin == 1 ? 1 : 0);
}

void OpenProsMenu(int32_t slot) {
  // A negative slot skips all this and reopens with the remembered slot, pro and mode.
  if (slot >= 0) {
    const Player* p = Slot(slot);
    if (!p) return;
    // An amateur's slot is the amateur menu's.
    if ((p->flags & GOLFER_ACTIVE) && !IsProfessional(p->golferId)) return;
    gProsSlot = slot;
    gProSettingsShown = 0;
    if ((p->flags & GOLFER_ACTIVE) && IsProfessional(p->golferId)) {
      gSelectedPro = p->golferId;
      // The mode is read back from the player, so reopening a filled slot shows how it was set up.
      gPlayAs = (p->flags & GOLFER_HUMAN) ? 1 : 0;
    } else {
      gSelectedPro = -1;
      gPlayAs = 1;
    }
  }
  OpenMenu(0);
}

void OpenProsMenuFirst(int32_t mode) {
  gProsSlot = 0;
  const Player* p = Slot(0);
  gSelectedPro = p && (p->flags & GOLFER_ACTIVE) && IsProfessional(p->golferId) ? p->golferId : -1;
  gPlayAs = 1;
  gProSettingsShown = 0;
  // Origin 1 or 2 selects the short layout, and ProsBack turns it back into the 1 or 0 that
  // OpenGolferMenuNet takes.
  OpenMenu(mode ? 1 : 2);
}
