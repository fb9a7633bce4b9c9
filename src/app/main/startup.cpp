#include "app/main/startup.h"

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/random.h"
#include "os/time.h"
#include "round/physics/surface.h"

int StartUpGame() {
  const uint32_t first = os::ticks();
  SeedRandom(first, os::ticks());
  InitPhysicsConstants();
  // The data folders, from the program folder; the menus folder holds the
  // cursor's art. Their checks come with the rest of the loader.
  if (FileSpec::SetProgramFolder(&gInstallDir) == ERR_NONE) {
    const struct {
      FileSpec* spec;
      const char* path;
    } folders[] = {{&gMenusDir, "DATA|MENUS"}, {&gFontsDir, "DATA|FONTS"}, {&gUiDir, "DATA|UI"}};
    for (const auto& f : folders) {
      *f.spec = gInstallDir;
      FileSpec::AppendPath(f.spec, f.path);
    }
  }
  return 0;
}

void ShutdownGame() {}

void ClearAppActive() { SetAppActive(false); }
