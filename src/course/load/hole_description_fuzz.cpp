// Hole descriptions of any bytes, over a lie bank and an object image of
// the fuzz folder: the parser stays inside its lines and tables, refuses
// paths out of the folder, makes the collision pictures of the types it
// loads and leaves nothing behind when the hole goes.
#include <cstddef>
#include <cstdint>

#include "app/audio/game_audio.h"
#include "app/res/fuzz_testing.h"
#include "course/load/hole_data.h"
#include "course/load/hole_description.h"
#include "course/load/hole_loader.h"
#include "course/load/hole_objects.h"
#include "course/load/hole_loading_testing.h"
#include "round/files/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileSpec* folder = FuzzDataFolder();
  // No sound library runs here: ambient sounds stay unloaded.
  gPrefs.options &= ~PREF_SOUND_EFFECTS;
  gAudioInitFailed = true;
  static const holetest::Bytes bank = holetest::LieBank();
  static const holetest::Bytes image = holetest::ImageFile(12, 24, 6);
  fmtest::FuzzFolder& files = fmtest::FuzzFolder::get();
  files.put("lies.fsh", bank.data(), bank.size());
  files.put("tree.fsh", image.data(), image.size());
  files.put("H01.hnf", data, size);
  if (LoadHoleDescription(folder, folder, folder, "H01.hnf", 1) == ERR_NONE) BuildObjectPictures();
  UnloadHole();
  FreeHoleGrids();
  files.clear();
  return 0;
}
