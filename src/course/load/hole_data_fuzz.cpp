// Hole data members of any bytes: the first byte picks the member (header,
// heights, any of the four cell arrays, any lie map) that the rest
// replaces in an otherwise sound 8 x 8 hole. A load either fails or leaves
// a hole that the grid lock publishes and the queries answer inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/res/fuzz_testing.h"
#include "course/load/hole_data.h"
#include "course/load/hole_loader.h"
#include "course/load/hole_loading_testing.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FileSpec* folder = FuzzDataFolder();
  fmtest::FuzzFolder& files = fmtest::FuzzFolder::get();
  auto members = holetest::HoleMembers("H07", holetest::HoleHeader{});
  holetest::Bytes& member = members[data[0] % members.size()].second;
  const bool unchanged = member == holetest::Bytes(data + 1, data + size);
  member.assign(data + 1, data + size);
  for (const auto& m : members) files.put(m.first, m.second.data(), m.second.size());
  // Loose members of the DATA folder, found below the program folder.
  const bool loaded = LoadHoleDataFiles(folder, "DATA\\H07.HBF") == ERR_NONE && LockHoleGrids() == ERR_NONE;
  if (unchanged && !loaded) std::abort();  // the sound hole itself must load
  if (loaded) {
    for (float x = -gGridCentreX - 1.0f; x <= gGridCentreX + 1.0f; x += 0.37f)
      for (float y = -gGridCentreY - 1.0f; y <= gGridCentreY + 1.0f; y += 0.41f) {
        GetLieAt(x, y);
        GetTerrainHeight(x, y);
      }
    FindObjectCell(gHoleInfo->pinCells[0]);
    UnlockHoleGrids();
  }
  FreeHoleGrids();
  files.clear();
  return 0;
}
