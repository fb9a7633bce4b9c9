/*
 * Checks that StartUpGame alone gives the cursor the folder its arrow is read from: the folder
 * globals are cleared, start-up runs, and the arrow must then show on the display.
 */
#include "app/main/startup.h"

#include <gtest/gtest.h>

#include "app/util/cursor.h"
#include "app/util/cursor_testing.h"
#include "app/util/file_spec.h"

namespace {

class StartUp : public cursortest::CursorScreen {
 protected:
  StartUp() : CursorScreen(64, 48) {}
  void SetUp() override {
    CursorScreen::SetUp();
    saved_[0] = gInstallDir, saved_[1] = gFontsDir, saved_[2] = gUiDir;
  }
  void TearDown() override {
    gInstallDir = saved_[0], gFontsDir = saved_[1], gUiDir = saved_[2];
    CursorScreen::TearDown();
  }
  FileSpec saved_[3]{};
};

}  // namespace

TEST_F(StartUp, FindsTheMenusFolderThatTheCursorsArrowComesFrom) {
  WriteArrow(cursortest::Arrow(3, 2, 1, 1, {0xA001, 0x0000, 0xA003, 0xA004, 0xA005, 0xA006}));
  gInstallDir = gMenusDir = FileSpec{};
  ASSERT_EQ(StartUpGame(), 0);
  InitGameCursor();
  Paint(Drawn(), 0x100);
  MovePointer(30, 20);
  FlushScreen();
  // The centre (1, 1) puts the image's corner at (29, 19); (31, 20) is then column 2 of row 1, the
  // last value.
  EXPECT_EQ(cursortest::pixelof(display_, 29, 19), 0xA001u);
  EXPECT_EQ(cursortest::pixelof(display_, 31, 20), 0xA006u);
}
