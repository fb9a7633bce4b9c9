// The sound preferences panel over a menu on the live screen, with a
// stand-in sound library: the rows as the preferences have them, each
// row's bit, what switches at once and what on OK, the picture under the
// panel afterwards, and the preferences file read again as a new start
// reads it.
#include "front/sound_prefs_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/advmenu.h"
#include "front/front_testing.h"
#include "os/files.h"
#include "round/files/preferences.h"
#include "tests/support/temp_dir.h"

namespace {

using fronttest::kH;
using fronttest::kW;

// A menu with its font, as the main menu is under the panel.
class Menu : public AdvMenu {
 public:
  Menu() : AdvMenu(nullptr, nullptr, 0, 0, nullptr) {}
  void Enter() override {
    ++entered;
    AdvMenu::Enter();
  }
  int entered = 0;
};

class SoundPrefs : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The preferences file goes to the test's own installation, on the
    // disc drive.
    savedInstall_ = gInstallDir;
    setenv("FAIRMOOR_DISC", tmp_.path().c_str(), 1);
    gInstallDir = FileSpec{};
    std::strcpy(gInstallDir.root, "D:\\");
    ASSERT_EQ(FileSpec::SetVolumeLabel(&gInstallDir, os::DISC_LABEL), ERR_NONE);
    ASSERT_TRUE(FileSpec::ResolveVolume(&gInstallDir));
    SetDefaultPreferences();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        SetPixel(Drawn(), x, y, uint16_t(x * 3 + y * 7));
        SetPixel(EraseBuffer(), x, y, uint16_t(x * 3 + y * 7));
      }
    menu_ = new Menu;
    gCurrentScreen = menu_;
    EnsureGameAudio();
  }
  void TearDown() override {
    if (gCurrentScreen != menu_) delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete menu_;
    audiotest::ResetAudio();
    SetDefaultPreferences();
    gInstallDir = savedInstall_;
    unsetenv("FAIRMOOR_DISC");
    DialogTest::TearDown();
  }
  static SoundPrefsDialog* Panel() { return dynamic_cast<SoundPrefsDialog*>(gCurrentScreen); }
  static std::vector<std::string> Shown() {
    SoundPrefsDialog* p = Panel();
    std::vector<std::string> v;
    if (!p) return v;
    for (OptionButton* b : {p->sounds, p->menuSound, p->commentary}) v.push_back(b && b->text ? b->text : "?");
    return v;
  }
  static void Ok() { CloseSoundPrefs(nullptr); }

  fmtest::TempDir tmp_{"fm-prefs"};
  FileSpec savedInstall_{};
  Menu* menu_ = nullptr;
};

TEST_F(SoundPrefs, TheRowsOpenAsThePreferencesBitsAre) {
  const struct {
    uint32_t options;
    std::vector<std::string> shown;
  } cases[] = {
      {0x07, {"On", "On", "On"}},  {0x05, {"On", "Off", "On"}}, {0x02, {"Off", "On", "Off"}},
      {0x18, {"Off", "Off", "Off"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    gPrefs.options = c.options;
    OpenSoundPrefs();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->previousScreen, menu_);
    EXPECT_EQ(Shown(), c.shown);
    Ok();
    EXPECT_EQ(gCurrentScreen, menu_);
    // Nothing changed, nothing but the bits given.
    EXPECT_EQ(gPrefs.options, c.options);
  }
}

TEST_F(SoundPrefs, SoundsAndMenuSoundSwitchAtOnceCommentaryOnOk) {
  gPrefs.options = PREF_DEFAULT_OPTIONS;
  StartRangeAmbience();
  ASSERT_TRUE(gRangeAmbienceOn);
  OpenSoundPrefs();
  SoundPrefsDialog* p = Panel();
  ASSERT_NE(p, nullptr);

  // Sounds off: the ambience stops and the audio is shut down now.
  p->sounds->Fire();
  EXPECT_EQ(gPrefs.options & PREF_SOUND_EFFECTS, 0u);
  EXPECT_FALSE(gRangeAmbienceOn);
  EXPECT_FALSE(gAudioRunning);
  // On again: the audio, the effects and the ambience come back.
  p->sounds->Fire();
  EXPECT_NE(gPrefs.options & PREF_SOUND_EFFECTS, 0u);
  EXPECT_TRUE(gAudioRunning);
  EXPECT_TRUE(gRangeAmbienceOn);

  // The menu sound alone.
  p->menuSound->Fire();
  EXPECT_EQ(gPrefs.options & PREF_MENU_SOUNDS, 0u);
  EXPECT_FALSE(gRangeAmbienceOn);
  EXPECT_TRUE(gAudioRunning);
  p->menuSound->Fire();
  EXPECT_NE(gPrefs.options & PREF_MENU_SOUNDS, 0u);
  EXPECT_TRUE(gRangeAmbienceOn);

  // Commentary changes nothing until OK.
  p->commentary->Fire();
  EXPECT_EQ(Shown()[2], "Off");
  EXPECT_NE(gPrefs.options & PREF_COMMENTARY, 0u);
  Ok();
  EXPECT_EQ(gPrefs.options, PREF_DEFAULT_OPTIONS & ~PREF_COMMENTARY);
  EXPECT_EQ(gCurrentScreen, menu_);
}

TEST_F(SoundPrefs, OkByItsKeysLeavesThePictureAsItWasAndTheMenuDrawn) {
  const std::vector<uint16_t> drawn = Pixels(Drawn()), erase = Pixels(EraseBuffer());
  for (int16_t key : {int16_t('o'), int16_t('O'), int16_t(15)}) {
    SCOPED_TRACE(key);
    OpenSoundPrefs();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_NE(Pixels(Drawn()), drawn) << "the panel is drawn";
    const int before = menu_->entered;
    gCurrentScreen->KeyDown(key);
    // The OK's click arrives as the main loop would run it.
    os::Msg m;
    for (int i = 0; i < 200 && Panel(); ++i) {
      gCurrentScreen->Idle();
      while (os::peekmessage(&m, 0, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE))
        DispatchDeferredClick(m.wp, m.lp);
      os::sleepms(1);
    }
    ASSERT_EQ(gCurrentScreen, menu_);
    EXPECT_EQ(menu_->entered, before + 1) << "the menu drew its controls again";
    EXPECT_EQ(Pixels(Drawn()), drawn);
    EXPECT_EQ(Pixels(EraseBuffer()), erase);
  }
}

// The data set's panel holds what is drawn on it: the rows and OK lie on
// the picture, none below or beside it over the menu.
TEST_F(SoundPrefs, TheRowsAndOkLieOnThePanel) {
  OpenSoundPrefs();
  SoundPrefsDialog* p = Panel();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->panel.loaded);
  // The panel went into the background: where the erase buffer is no
  // longer the menu's pattern.
  Rect box{kW, kH, 0, 0};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (Pixel(EraseBuffer(), x, y) != uint16_t(x * 3 + y * 7))
        box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  ASSERT_EQ(box.right - box.left, p->panel.width);
  ASSERT_EQ(box.bottom - box.top, p->panel.height);
  ASSERT_EQ(p->ControlCount(), 4u);
  for (uint32_t i = 0; Control* c = p->ControlAt(i); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(c->rect.left, box.left);
    EXPECT_GE(c->rect.top, box.top);
    EXPECT_LE(c->rect.right, box.right);
    EXPECT_LE(c->rect.bottom, box.bottom);
  }
  Ok();
}

// OK writes the preferences file; a new start reads the choices from it.
TEST_F(SoundPrefs, TheChoicesOutlastARestart) {
  gPrefs.options = PREF_DEFAULT_OPTIONS;
  OpenSoundPrefs();
  Panel()->menuSound->Fire();
  Panel()->commentary->Fire();
  Ok();
  const uint32_t chosen = PREF_DEFAULT_OPTIONS & ~(PREF_MENU_SOUNDS | PREF_COMMENTARY);
  ASSERT_EQ(gPrefs.options, chosen);
  EXPECT_EQ(std::filesystem::file_size(tmp_.path() + "/qrfpro.dat"), kPrefsFileBytes);
  SetDefaultPreferences();
  LoadPreferences();
  EXPECT_EQ(gPrefs.options, chosen);
  OpenSoundPrefs();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"On", "Off", "Off"}));
  Ok();
}

}  // namespace
