// The sound preferences panel that the main menu's "Sounds" opens over the
// menu: "On" or "Off" for the sound effects, the menu sound (the front
// end's driving-range ambience) and the commentary, the low three bits of
// gPrefs. Effects and menu sound switch at once; the commentary bit is
// stored when the panel closes with OK, and the preferences file is written
// then, so that the choices outlast the program.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/screen.h"

class GenericControl;
class OptionButton;

constexpr int kSoundPrefsRows = 3;
// Each row: its label, "On" (choice 0), "Off" (choice 1), "".
extern const char* const SoundPrefsRows[kSoundPrefsRows][4];
// The gPrefs bit of each row, in the order of the rows.
extern const uint32_t kSoundPrefsBits[kSoundPrefsRows];

class SoundPrefsDialog : public Screen {
 public:
  // Becomes the current screen over the one that is current.
  SoundPrefsDialog();
  // Stores the commentary bit, puts back the screen under the panel and
  // makes it current again.
  ~SoundPrefsDialog() override;

  Screen* previousScreen = nullptr;
  Point previousSeenMouse{-1, -1};  // where previousScreen last saw the pointer
  Brush panel{};
  OptionButton* sounds = nullptr;
  OptionButton* menuSound = nullptr;
  OptionButton* commentary = nullptr;
  // The font loaded for the rows when the screen below has none.
  FfnFont ownFont = nullptr;
};

// The main menu's action.
void OpenSoundPrefs();
// The rows' actions and OK's.
void ApplySoundsChoice(GenericControl* control);
void ApplyMenuSoundChoice(GenericControl* control);
void CloseSoundPrefs(GenericControl* control);
