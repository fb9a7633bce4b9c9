// A round whose screen cannot be built, in the built program: an
// installation whose interface pictures are all cut short. The build's box
// is shown, and the round ends there and the main menu opens, as when its
// hole cannot be loaded; the program is never left on a hole with no
// golfer, no toolbar and no turn, that only killing it would end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/util/error_box.h"
#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/saved_games.h"

namespace {

namespace fs = std::filesystem;

// The data set's interface folder copied, every shape bank cut to a third.
void CutInterfacePictures(const std::string& home) {
  const fs::path from = fs::path(fmtest::DataDir()) / "DATA" / "UI";
  const fs::path to = fs::path(home) / "DATA" / "UI";
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    const fs::path copy = to / e.path().filename();
    fs::copy_file(e.path(), copy);
    if (copy.extension() == ".fsh") fs::resize_file(copy, fs::file_size(copy) / 3);
  }
}

// How often the text stands in the output.
size_t Count(const std::string& out, const std::string& text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

}  // namespace

// The start-up's practice round, then a saved game resumed from the menu:
// each ends at its box and the main menu follows.
TEST(RoundWithoutItsScreen, EndsAtTheMainMenu) {
  fmtest::Installation home({"DATA/UI"});
  CutInterfacePictures(home.dir());
  fs::create_directories(home.dir() + "/Games");
  {
    const std::vector<uint8_t> bytes = mkdata::savedgamebytes(fmtest::StrokeOnMarven());
    std::ofstream(home.dir() + "/Games/game0001.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Without a display of its own the program's error box takes its OK at
  // once, as a person would.
  fmtest::E2eOptions options;
  options.xserver = false;
  options.home = home.dir();
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why();

  // The power meter's dial is among the pictures: the build stops there,
  // with the box the meter gives for it.
  const std::string box = ErrorMessage(ERR_MEMORY_FULL);
  ASSERT_NE(game.AwaitTrace("tee off: game type 1 on MARVEN, hole 9", 0, 60000), "") << game.Output();
  ASSERT_TRUE(game.Until([&] { return Count(game.Output(), box) > 0; }, 30000)) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen credits=0", 30000)) << game.State() << "\n" << game.Output();
  EXPECT_EQ(Count(game.Output(), box), 1u) << "the build's box, once\n" << game.Output();
  game.Advance(1500);

  EXPECT_TRUE(game.Click(kSavedGamesTextX + 12, kTextButtonsY + 8));
  ASSERT_TRUE(game.AwaitState("screen=SavedGamePreviewDialog", 10000)) << game.Output();
  game.Advance(1000);
  EXPECT_TRUE(game.Click(615 + 42, 440 + 60));
  ASSERT_NE(game.AwaitTrace("resume: game type 0 on MARVEN, hole 3", 0, 60000), "") << game.Output();
  ASSERT_TRUE(game.Until([&] { return Count(game.Output(), box) > 1; }, 30000)) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen credits=0", 60000)) << game.State() << "\n" << game.Output();
  EXPECT_EQ(Count(game.Output(), box), 2u) << "the resumed game's build told its own\n" << game.Output();
  // And it stays there: nothing of the round goes on behind the menu.
  game.Advance(5000);
  EXPECT_NE(game.State().find("screen=MainMenuScreen "), std::string::npos) << game.State();
  EXPECT_EQ(Count(game.Output(), box), 2u) << game.Output();

  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
