// The saved-shot reader on any bytes as "SHOT0001.DAT": the image, the
// whole-file read with its checks, the best-shot scores, and the replay
// game applying the record to its golfer (on a listed course, so that a
// record that passes the checks is applied all the way).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/util/file_spec.h"
#include "app/util/handle_list.h"
#include "course/load/course_list.h"
#include "round/files/files_testing.h"
#include "round/files/saved_shot.h"
#include "round/game/saved_shot_game.h"
#include "round/player/golfer_profiles.h"
#include "tests/support/fuzz_folder.h"

namespace {

std::string ShotFolder() { return fmtest::FuzzFolder::get().path() + "/" + kSavedShotFolder; }

void PutShot(const char* name, const uint8_t* data, size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(ShotFolder(), ec);
  if (FILE* f = std::fopen((ShotFolder() + "/" + name).c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  SavedShotRecord image;
  if (ReadSavedShotImage(&image, bytes.data(), bytes.size())) IsValidSavedShot(image);

  fmtest::FuzzFolder::get();
  PutShot("SHOT0001.DAT", data, size);
  PutShot(kBestShotFile, data, size);
  FileSpec spec{};
  if (FileSpec::SetProgramFolder(&spec) == ERR_NONE) {
    filestest::UseFolders(spec);
    static bool listed = [] {
      LoadDefaultGolferProfiles();
      CreateCourseList();
      CourseListEntry entry{};
      std::snprintf(entry.folder, sizeof entry.folder, "MARVEN");
      return HandleListAppend(gCourseList, &entry, 1) == ERR_NONE;
    }();
    (void)listed;
    SavedShotRecord record;
    ReadSavedShotFile("SHOT0001.DAT", &record);
    Game* game = filestest::MakeGame(GAME_TYPE_STROKE);
    if (game) game->LoadBestShots();
    {
      SavedShotGame replay("SHOT0001.DAT");
    }
    filestest::FreeGame();
  }
  std::error_code ec;
  std::filesystem::remove_all(ShotFolder(), ec);
  return 0;
}
