// The shot as the views show it, looked at in the real program on its test
// clock: the golfer in the shot camera's window, the main view's golfer
// through the flight.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

void Dump(const std::vector<uint16_t>& s, const std::string& name) {
  const char* dir = std::getenv("FM_SHOT_DIR");
  if (!dir || s.empty()) return;
  FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6 %d %d 255\n", kFrameW, kFrameH);
  for (uint16_t p : s) {
    const unsigned char rgb[3] = {uint8_t((p >> 11) * 255 / 31), uint8_t(((p >> 5) & 63) * 255 / 63),
                                  uint8_t((p & 31) * 255 / 31)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

TEST(ShotOnScreen, Explore) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(game.AwaitState(" swing=1", 20000)) << game.Output();
  game.Advance(500);
  Dump(game.Frame(), "a-address");
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(900);
  ASSERT_TRUE(game.Click(630, 470));
  game.Advance(700);
  ASSERT_TRUE(game.Click(630, 470));
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << game.Output();
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "b-%02d", i);
    Dump(game.Frame(), name);
    game.Advance(200);
  }
  std::printf("%s\n", game.Output().c_str());
}

}  // namespace
