#include "app/util/error_box.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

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

TEST(ErrorTable, CodeOutsideTableGivesUnknownText) {
  EXPECT_STREQ(ErrorMessage(31), "An Unknown Error Has Occured");
  EXPECT_STREQ(ErrorMessage(-1), "An Unknown Error Has Occured");
  EXPECT_STREQ(ErrorMessage(ERR_WRITE), "Error Writing file");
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
  EXPECT_EXIT(ErrorBox(ERR_MEMORY_FULL, 1), testing::ExitedWithCode(1), "memory was full");
  EXPECT_EXIT(ErrorBoxText("Files missing, please reinstall!", 1), testing::ExitedWithCode(1),
              "Files missing, please reinstall!");
  EXPECT_EXIT(ErrorBox(77, 1), testing::ExitedWithCode(1), "An Unknown Error Has Occured");
}
