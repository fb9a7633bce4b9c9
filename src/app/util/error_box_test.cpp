#include "app/util/error_box.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/util/app_globals.h"
#include "lib/sys/fatal.h"
#include "os/msgbox.h"
#include "os/window.h"

TEST(ErrorTable, RowsAreFixedAndTerminated) {
  EXPECT_STREQ(ErrorTable[ERR_NONE], "No Error");
  EXPECT_STREQ(ErrorTable[ERR_MEMORY_FULL], "memory was full");
  EXPECT_STREQ(ErrorTable[ERR_DUPLICATE_NAME], "A duplicate file or directory name was used");
  EXPECT_STREQ(ErrorTable[ERR_SEEK], "Error seeking file");
  // The rest of each row is zero.
  for (int code = 0; code < kErrorCount; ++code) {
    size_t n = std::strlen(ErrorTable[code]);
    ASSERT_LT(n, size_t(kErrorRowSize));
    ASSERT_GT(n, 0u) << code;
    for (size_t i = n; i < size_t(kErrorRowSize); ++i) ASSERT_EQ(ErrorTable[code][i], 0) << code;
  }
}

TEST(MapWin32Error, TableOfSystemErrors) {
  struct Case { uint32_t win; ErrorCode code; };
  const Case cases[] = {
      {0, ERR_NONE},           {2, ERR_FILE_NOT_FOUND},   {3, ERR_FILE_NOT_FOUND},
      {6, ERR_INVALID_HANDLE}, {8, ERR_MEMORY_FULL},      {14, ERR_MEMORY_FULL},
      {15, ERR_VOLUME_NOT_FOUND}, {20, ERR_VOLUME_NOT_FOUND}, {53, ERR_VOLUME_NOT_FOUND},
      {55, ERR_VOLUME_NOT_FOUND}, {39, ERR_DISK_FULL},    {112, ERR_DISK_FULL},
      {52, ERR_DUPLICATE_NAME}, {80, ERR_DUPLICATE_NAME}, {183, ERR_DUPLICATE_NAME},
      {157, ERR_FREE_BLOCK},   {5, ERR_UNKNOWN},          {1, ERR_UNKNOWN},
      // Only the low 16 bits count.
      {0x80070002u, ERR_FILE_NOT_FOUND}, {0x12340000u, ERR_NONE}, {0xFFFF0070u, ERR_DISK_FULL},
  };
  for (const Case& c : cases) EXPECT_EQ(MapWin32Error(c.win), c.code) << c.win;
}

TEST(MapSystemError, ErrnoValuesMapLikeTheirWindowsCounterparts) {
  struct Case { int err; ErrorCode code; };
  const Case cases[] = {
      {0, ERR_NONE},          {ENOENT, ERR_FILE_NOT_FOUND}, {ENOTDIR, ERR_FILE_NOT_FOUND},
      {EBADF, ERR_INVALID_HANDLE}, {ENOMEM, ERR_MEMORY_FULL}, {ENODEV, ERR_VOLUME_NOT_FOUND},
      {ENOSPC, ERR_DISK_FULL}, {EDQUOT, ERR_DISK_FULL},     {EEXIST, ERR_DUPLICATE_NAME},
      {EACCES, ERR_UNKNOWN},   {EIO, ERR_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(MapSystemError(c.err), c.code) << c.err;
}

TEST(ErrorBoxDeathTest, FatalBoxEndsWithNonZeroStatus) {
  EXPECT_EXIT(ErrorBox(ERR_MEMORY_FULL, 1), testing::ExitedWithCode(FATAL_EXIT_STATUS), "memory was full");
  EXPECT_EXIT(ErrorBoxText("Files missing, please reinstall!", 1), testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "Files missing, please reinstall!");
  EXPECT_EXIT(ErrorBox(77, 1), testing::ExitedWithCode(FATAL_EXIT_STATUS), "An Unknown Error Has Occured");
}

namespace {

struct Box {
  std::string text, title;
  unsigned style;
};

class ErrorBoxes : public testing::Test {
 protected:
  void SetUp() override {
    boxes_.clear();
    deactivations_ = 0;
    os::setmessageboxcapture([](const char* text, const char* title, unsigned style) {
      boxes_.push_back({text, title, style});
      return os::IDOK;
    });
    AppServices s;
    s.deactivate = [] { ++deactivations_; };
    SetAppServices(s);
    SetAppActive(true);
  }
  void TearDown() override {
    os::setmessageboxcapture({});
    SetAppServices(AppServices{});
    SetAppActive(true);
  }
  static inline std::vector<Box> boxes_;
  static inline int deactivations_ = 0;
};

}  // namespace

TEST_F(ErrorBoxes, NoErrorShowsNothingAndKeepsTheAppActive) {
  ErrorBox(ERR_NONE, 0);
  ErrorBox(ERR_NONE, 1);
  ErrorBoxText(nullptr, 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(deactivations_, 0);
  EXPECT_TRUE(IsAppActive());
}

TEST_F(ErrorBoxes, NonFatalBoxDeactivatesShowsStopIconAndReturns) {
  testing::internal::CaptureStderr();
  ErrorBox(ERR_MEMORY_FULL, 0);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "memory was full");
  EXPECT_EQ(boxes_[0].title, "Fairmoor Links");
  EXPECT_EQ(boxes_[0].style & os::MB_ICONMASK, os::MB_ICONHAND);
  EXPECT_EQ(boxes_[0].style & os::MB_TYPEMASK, os::MB_OK);
  EXPECT_NE(boxes_[0].style & os::MB_SETFOREGROUND, 0u);
  EXPECT_NE(err.find("memory was full"), std::string::npos);  // always on standard error too
  EXPECT_EQ(deactivations_, 1);
  EXPECT_FALSE(IsAppActive());
  // A second box while inactive does not deactivate again.
  ErrorBoxText("No courses found, please insert CD!", 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "No courses found, please insert CD!");
  EXPECT_EQ(deactivations_, 1);
}

namespace {
os::lresult Proc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) { return os::defwindowproc(w, m, wp, lp); }
}  // namespace

TEST_F(ErrorBoxes, NonFatalBoxLeavesTheHiddenQueueWindowHidden) {
  gMainWindow = os::createwindow("error box queue", Proc, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(gMainWindow, 0u);
  ASSERT_FALSE(os::iswindowvisible(gMainWindow));
  ErrorBoxText("Could not load DirectX drivers", 0);
  ErrorBox(ERR_DISK_FULL, 0);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(os::iswindowvisible(gMainWindow));
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}

TEST_F(ErrorBoxes, CodeOutsideTheTableShowsTheUnknownText) {
  ErrorBox(31, 0);
  ErrorBox(-5, 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "An Unknown Error Has Occured");
  EXPECT_EQ(boxes_[1].text, "An Unknown Error Has Occured");
}

using ErrorBoxesDeathTest = ErrorBoxes;

TEST_F(ErrorBoxesDeathTest, FatalBoxUsesExclamationIcon) {
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned style) {
          std::fprintf(stderr, "icon=%x\n", style & os::MB_ICONMASK);
          return os::IDOK;
        });
        ErrorBox(ERR_DISK_FULL, 1);
      },
      testing::ExitedWithCode(FATAL_EXIT_STATUS), "icon=30");
}
