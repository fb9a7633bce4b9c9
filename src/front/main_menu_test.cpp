#include "front/main_menu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "app/res/brush_table.h"
#include "app/ui/main_loop_testing.h"
#include "app/ui/sparkle.h"
#include "app/ui/ui_testing.h"
#include "app/util/random.h"

namespace {

SparkleControl* FindSparkle(Screen& screen) {
  for (uint32_t i = 0; Control* c = screen.ControlAt(i); ++i)
    if (auto* s = dynamic_cast<SparkleControl*>(c)) return s;
  return nullptr;
}

// The least main menu of the data set, opened as the start-up opens it.
class MainMenuSparkle : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    // As the start-up opens it: over the menus' image table.
    gMenuScreen = new BrushTable(kMenuImageTable, &gMenusDir);
    SetCurrentBrushTable(gMenuScreen);
    menu = std::make_unique<MainMenu>();
    menu->Enter();
    Show();
  }
  void TearDown() override {
    menu.reset();
    delete gMenuScreen;
    MainLoopTest::TearDown();
  }
  std::unique_ptr<MainMenu> menu;
};

TEST_F(MainMenuSparkle, TheGlassPanelIsItsOneRegionAndTheStarsAreTheMenusPictures) {
  ASSERT_NE(gMenuScreen, nullptr);
  SparkleControl* sparkle = FindSparkle(*menu);
  ASSERT_NE(sparkle, nullptr);
  EXPECT_EQ(sparkle->regionCount, 1);
  EXPECT_EQ(sparkle->regions[0], kMainMenuGlass);
  for (int i = 0; i < kSparkleFrames; ++i) EXPECT_EQ(sparkle->frames[i], gMenuScreen->Get(7 + i)) << i;
}

TEST_F(MainMenuSparkle, TheGlassTwinklesWhileTheMouseRests) {
  // One try, in the glass, with a long wait after it.
  uint8_t first = 0, second = 0;
  bool found = false;
  const uint8_t savedFirst = gRandIndex, savedSecond = gRandIndex2;
  for (int a = 0; a < 256 && !found; ++a)
    for (int b = 0; b < 256 && !found; ++b) {
      gRandIndex = uint8_t(a);
      gRandIndex2 = uint8_t(b);
      const int wait = Random15() % 10, x = Random15() % kWidth, y = Random15() % kHeight;
      if (wait >= 5 && x >= 80 && x < 290 && y >= 160 && y < 510) {
        first = uint8_t(a);
        second = uint8_t(b);
        found = true;
      }
    }
  ASSERT_TRUE(found);
  gRandIndex = savedFirst;
  gRandIndex2 = savedSecond;
  // The rest starts now; the old wait, at most nine seconds, has passed by
  // the first tick, short of the menu's own ten quiet seconds.
  os::notepointer(700, 550);
  gTickNow = os::ticks();
  menu->Idle();
  gRandIndex = first;
  gRandIndex2 = second;
  os::settickoffset(9200);
  const std::vector<uint16_t> before = Frame();
  const uint32_t presents = os::presentcount();
  std::atomic<bool> sawStar{false};
  gCurrentScreen = menu.get();
  RunLoop([&] {
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<uint16_t> now = Frame();
      for (int y = kMainMenuGlass.top; y < kMainMenuGlass.bottom && !sawStar; ++y)
        for (int x = kMainMenuGlass.left; x < kMainMenuGlass.right; ++x)
          if (now[size_t(y) * kWidth + x] != before[size_t(y) * kWidth + x]) sawStar = true;
      return os::presentcount() - presents >= 36;
    }));
  });
  EXPECT_TRUE(sawStar);
  // The logo animates up in its corner; the glass is as it was.
  const std::vector<uint16_t> after = Frame();
  for (int y = kMainMenuGlass.top; y < kMainMenuGlass.bottom; ++y)
    for (int x = kMainMenuGlass.left; x < kMainMenuGlass.right; ++x)
      ASSERT_EQ(after[size_t(y) * kWidth + x], before[size_t(y) * kWidth + x]) << "a star left at " << x << ", " << y;
  EXPECT_EQ(gQuitRequested, 0);
}

}  // namespace
