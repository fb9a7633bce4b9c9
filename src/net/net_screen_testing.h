// What the network screens' live tests set up alike: no sound (so a click's
// action runs at once), a headless run, and the menus', fonts' and interface
// folders of the built data set; all of it given back at the end.
#pragma once
#include <cstdint>

#include "app/audio/game_audio.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"

namespace nettest {

class ScreenFolders {
 public:
  // False when a folder cannot be named.
  bool Take() {
    audioFailed_ = gAudioInitFailed;
    headless_ = gHeadlessRun;
    FileSpec* dirs[] = {&gMenusDir, &gFontsDir, &gUiDir};
    for (int i = 0; i < 3; ++i) saved_[i] = *dirs[i];
    taken_ = true;
    gAudioInitFailed = true;
    gHeadlessRun = 1;
    const char* names[] = {"DATA|MENUS", "DATA|FONTS", "DATA|UI"};
    for (int i = 0; i < 3; ++i) {
      *dirs[i] = FileSpec{};
      if (FileSpec::SetProgramFolder(dirs[i]) != ERR_NONE) return false;
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    return true;
  }
  void GiveBack() {
    if (!taken_) return;
    taken_ = false;
    gAudioInitFailed = audioFailed_;
    gHeadlessRun = headless_;
    gMenusDir = saved_[0];
    gFontsDir = saved_[1];
    gUiDir = saved_[2];
  }

 private:
  FileSpec saved_[3]{};
  bool audioFailed_ = false;
  int32_t headless_ = 0;
  bool taken_ = false;
};

}  // namespace nettest
