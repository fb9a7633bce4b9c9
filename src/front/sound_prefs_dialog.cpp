/*
 * Runs a small panel of On/Off rows over the current screen. The constructor keeps a copy of the
 * erase buffer in the auxiliary buffer, draws the panel, makes that picture the new background and
 * then adds the controls; the destructor puts the copy back and makes the earlier screen current
 * again. The auxiliary buffer must therefore stay untouched while the panel is up. The first two
 * rows change gPrefs and the audio when they fire, but the third is read from its button in the
 * destructor, so the preferences are saved after the delete.
 */
#include "front/sound_prefs_dialog.h"

#include <algorithm>
#include <new>

#include "app/audio/ambience.h"
#include "app/audio/game_audio.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/dialog_image_button.h"
#include "round/files/preferences.h"

const char* const SoundPrefsRows[kSoundPrefsRows][4] = {
    {"Sounds: ", "On", "Off", ""},
    {"Menu sound: ", "On", "Off", ""},
    {"Commentary: ", "On", "Off", ""},
};
// One index picks the label, the bit, the button and the action, so the order here must match
// SoundPrefsRows and the two arrays in the constructor.
const uint32_t kSoundPrefsBits[kSoundPrefsRows] = {PREF_SOUND_EFFECTS, PREF_MENU_SOUNDS, PREF_COMMENTARY};

namespace {

constexpr int32_t kPanelX = 480, kPanelY = 380;
constexpr int32_t kLabelX = 500, kChoiceRight = 660, kFirstRowY = 400, kRowStep = 25;
constexpr int32_t kOkX = 625, kOkY = 500;
constexpr int32_t kEdgeMargin = 20;  // kept between a moved panel and the screen's edge
constexpr uint32_t kChoiceOn = 0;
constexpr const char* kPanelPicture = "confirm.fsh";

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Aux() { return &gOffscreens[gAuxOffscreen]; }

void CopyAll(OffscreenBuffer* to, OffscreenBuffer* from) {
  const Rect all = Drawn()->rect;
  CopyBufferRect(to, &all, from, &all);
}

// A null screen, or one of neither kind, gives null, and the constructor then loads a font itself.
FfnFont ScreenFont(Screen* screen) {
  if (auto* m = dynamic_cast<AdvMenu*>(screen)) return m->font;
  if (auto* d = dynamic_cast<AdvDialog*>(screen)) return d->font;
  return nullptr;
}

// A null control, or one that is no OptionButton, counts as Off.
bool IsOn(GenericControl* control) {
  auto* b = dynamic_cast<OptionButton*>(control);
  return b && b->GetChoice() == kChoiceOn;
}

}  // namespace

SoundPrefsDialog::SoundPrefsDialog() : previousScreen(gCurrentScreen), previousSeenMouse(SeenMousePosition()) {
  gCurrentScreen = this;
  // The clean picture, for the close.
  CopyAll(Aux(), EraseBuffer());
  // The panel, its rows and its OK keep their places on the picture; a
  // picture wider or taller than the room left of the screen's edge moves
  // them all in, so that nothing is cut off.
  int32_t dx = 0, dy = 0;
  if (Brush::Load(&panel, &gMenusDir, kPanelPicture, 0, 0, 0, 0) == ERR_NONE && panel.loaded) {
    const Rect screen = Drawn()->rect;
    // The inner min shifts the panel left only as far as needed, and the outer max stops it at the
    // screen's left edge. On a screen 800 wide, a picture 400 wide gives 800 - 20 - 880 = -100, so
    // everything moves 100 to the left; one 300 wide gives 0 and stays.
    dx = std::max(screen.left - kPanelX, std::min(0, screen.right - kEdgeMargin - (kPanelX + panel.width)));
    dy = std::max(screen.top - kPanelY, std::min(0, screen.bottom - kEdgeMargin - (kPanelY + panel.height)));
    Brush::Draw(&panel, Drawn(), kPanelX + dx, kPanelY + dy);
    const Rect r{kPanelX + dx, kPanelY + dy, kPanelX + dx + panel.width, kPanelY + dy + panel.height};
    InvalidateScreenRect(&r);
  }
  // The panel is the background of the controls.
  CopyAll(EraseBuffer(), Drawn());

  auto* ok = new (std::nothrow)
      DialogImageButton(this, 'o', 0, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, "button1");
  if (ok) {
    ok->SetDialogImages(&gUiDir, "btnok.fsh", kOkX + dx, kOkY + dy);
    ok->hotKeys[0] = 'o';
    ok->hotKeys[1] = 'O';
    ok->hotKeys[2] = 15;  // Ctrl+O
    ok->hotKeys[3] = 0;
    ok->fireCallback = CloseSoundPrefs;
    // A control that could not be added still belongs to this code and is deleted here.
    if (AddControl(ok) != ERR_NONE) {
      delete ok;
    } else {
      ok->ShowEnable(1, 0);
      ok->Draw(0);
    }
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }

  // The font of the screen below is only borrowed. A font loaded here goes into ownFont, the one
  // the destructor frees.
  FfnFont font = ScreenFont(previousScreen);
  if (!font && LoadFfnFont(&ownFont, &gFontsDir, "qrfadv.ffn", 8) == ERR_NONE) font = ownFont;
  OptionButton** rows[kSoundPrefsRows] = {&sounds, &menuSound, &commentary};
  const FireCallback actions[kSoundPrefsRows] = {ApplySoundsChoice, ApplyMenuSoundChoice, nullptr};
  for (int i = 0; i < kSoundPrefsRows; ++i) {
    const int32_t y = kFirstRowY + dy + kRowStep * i;
    auto* b = new (std::nothrow) OptionButton(kLabelX + dx, y, kChoiceRight + dx, y, SoundPrefsRows[i], font, this, 0,
                                              uint16_t(1 + i), CONTROL_ENABLED | CONTROL_VISIBLE);
    if (!b) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    // Choice 0 is "On", so only a cleared bit needs a change: options of 0x05 set just the middle
    // row to "Off".
    if (!(gPrefs.options & kSoundPrefsBits[i])) b->SetChoice(1);
    b->fireCallback = actions[i];
    if (AddControl(b) != ERR_NONE) {
      delete b;
      continue;
    }
    b->Draw(0);
    *rows[i] = b;
  }
}

SoundPrefsDialog::~SoundPrefsDialog() {
  // Null when the row could not be made or added; the stored bit then stays as it was.
  if (commentary) {
    if (commentary->GetChoice() == kChoiceOn)
      gPrefs.options |= PREF_COMMENTARY;
    else
      gPrefs.options &= ~PREF_COMMENTARY;
  }
  // The constructor put the panel into the background too, so both buffers need the old picture
  // back.
  CopyAll(EraseBuffer(), Aux());
  CopyAll(Drawn(), Aux());
  const Rect all = Drawn()->rect;
  InvalidateScreenRect(&all);
  if (panel.loaded) Brush::Free(&panel);
  FreeFfnFont(&ownFont);
  if (gCurrentScreen == this) gCurrentScreen = previousScreen;
  // A pointer moved while the panel was up is a move for the screen below.
  if (previousScreen) SetSeenMousePosition(previousSeenMouse);
  // The picture put back is the erase buffer's, so the menu is entered again to draw its controls
  // over it.
  if (auto* menu = dynamic_cast<AdvMenu*>(previousScreen)) menu->Enter();
}

// The pointer is not kept here: the constructor stores it in gCurrentScreen, and CloseSoundPrefs
// deletes the panel through that.
void OpenSoundPrefs() {
  if (!new (std::nothrow) SoundPrefsDialog()) ErrorBox(ERR_MEMORY_FULL, 0);
}

void ApplySoundsChoice(GenericControl* control) {
  if (IsOn(control)) {
    gPrefs.options |= PREF_SOUND_EFFECTS;
    EnsureGameAudio();
    MarkAllSoundsUnloaded();
    CreateSoundEffects();
    StartRangeAmbience();
  } else {
    // The ambience is stopped while the audio is still up, before the shutdown.
    StopAmbience();
    ShutdownGameAudio();
    gPrefs.options &= ~PREF_SOUND_EFFECTS;
  }
}

// Switches the ambience alone; the audio and the effects stay as they are.
void ApplyMenuSoundChoice(GenericControl* control) {
  if (IsOn(control)) {
    gPrefs.options |= PREF_MENU_SOUNDS;
    StartRangeAmbience();
  } else {
    StopAmbience();
    gPrefs.options &= ~PREF_MENU_SOUNDS;
  }
}

void CloseSoundPrefs(GenericControl*) {
  // The current screen decides, not the argument, so a call while no panel is current does
  // nothing.
  auto* panel = dynamic_cast<SoundPrefsDialog*>(gCurrentScreen);
  if (!panel) return;
  delete panel;
  // Written now, not only when a game ends, so that the choices outlast a
  // program that is closed from the menu.
  SavePreferences();
}
