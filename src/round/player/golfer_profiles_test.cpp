#include "round/player/golfer_profiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/res/testfiles.h"

namespace {

class GolferProfiles : public restest::TempInstall {
 protected:
  void SetUp() override {
    restest::TempInstall::SetUp();
    plain_ = data_;
    FileSpec::AppendPath(&plain_, "COURSES|PLAIN");
    alt_ = data_;
    FileSpec::AppendPath(&alt_, "COURSES|SENIOR");
    Put("install/DATA/COURSES/PLAIN/COURSE.DAT", "x");
    Put("install/DATA/COURSES/SENIOR/course.bin", "");
  }
  FileSpec plain_{}, alt_{};
};

TEST_F(GolferProfiles, TheTwoVariants) {
  ChooseGolferProfiles(&plain_);
  EXPECT_EQ(gGolferProfiles.header[0], 10);
  EXPECT_EQ(gGolferProfiles.header[1], 14);
  EXPECT_EQ(gGolferProfiles.header[2], 0);
  EXPECT_EQ(GetProfileGolferCount(), 18);
  EXPECT_STREQ(gGolferProfiles.golferFolder, "data\\golfer");
  EXPECT_STREQ(gGolferProfiles.pipFolder, "data\\golfer\\pip");
  auto snapshot = std::make_unique<GolferProfileTable>(gGolferProfiles);

  const int32_t last = FindGolferProfile(GetProfileChoiceName(17));
  EXPECT_EQ(last, 17);
  const std::string lastName = GetProfileChoiceName(17);
  for (int32_t g = 0; g < 18; ++g) {
    EXPECT_EQ(FindGolferProfile(GetProfileChoiceName(g)), g);
    const int32_t height = gGolferProfiles.figure[g][5];
    EXPECT_GE(height, int32_t(1.667 * 65536)) << g;
    EXPECT_LE(height, int32_t(1.92 * 65536)) << g;
    EXPECT_EQ(std::strncmp(GetProfilePicture(g), "pict", 4), 0);
    EXPECT_EQ(gGolferProfiles.swings[g][0][2].frames, 1) << "the single back view is one frame";
    EXPECT_EQ(std::strncmp(gGolferProfiles.swings[g][0][2].file, "single\\", 7), 0);
  }
  EXPECT_EQ(GetProRecord(3), nullptr) << "generic golfers have no record here";
  ASSERT_NE(GetProRecord(4), nullptr);
  const char* surname = reinterpret_cast<const char*>(GetProRecord(4) + kGolferRecordNameOffset);
  EXPECT_NE(std::string(GetProfileChoiceName(4)).find(surname), std::string::npos);
  EXPECT_EQ(std::strncmp(gGolferProfiles.videos[0], "data\\menus\\video\\", 17), 0);
  EXPECT_NE(std::strstr(gGolferProfiles.videos[0], ".tgv"), nullptr);
  EXPECT_NE(std::strstr(gGolferProfiles.comments[0], ".qvk"), nullptr);
  // The field: the professionals first, ended by an empty name.
  EXPECT_STREQ(gGolferProfiles.field[0], GetProfileChoiceName(4));
  EXPECT_STREQ(gGolferProfiles.field[kFieldSize - 1], "");

  // The computer reads the putting figure as putts a hole x 100: a tour
  // professional takes 1.5 to 2 a hole (28 to 30 a round would draw a
  // putting error nine putts in ten).
  for (int v = 0; v < 2; ++v) {
    if (v == 1) {
      ASSERT_EQ(LoadAltGolferProfiles(&alt_), 1);
    }
    for (int32_t g = kGenericGolfers; g < GetProfileGolferCount(); ++g) {
      ASSERT_NE(GetProStats(g), nullptr) << g;
      EXPECT_GE(GetProStats(g)->puttingAverage, 150) << "variant " << v << " golfer " << g;
      EXPECT_LE(GetProStats(g)->puttingAverage, 200) << "variant " << v << " golfer " << g;
    }
  }
  ChooseGolferProfiles(&plain_);
  EXPECT_EQ(GetProStats(kGenericGolfers)->puttingAverage, 161) << "29 putts a round";

  EXPECT_EQ(LoadAltGolferProfiles(&plain_), 0);
  EXPECT_EQ(std::memcmp(&gGolferProfiles, snapshot.get(), sizeof gGolferProfiles), 0) << "unchanged without course.bin";

  ASSERT_EQ(LoadAltGolferProfiles(&alt_), 1);
  EXPECT_EQ(gGolferProfiles.header[1], 9);
  EXPECT_EQ(gGolferProfiles.header[2], 0x01010101);
  EXPECT_EQ(GetProfileGolferCount(), 13);
  EXPECT_EQ(FindGolferProfile(lastName.c_str()), -1) << "a name beyond P + 4 is not found";
  EXPECT_EQ(GetProRecord(13), nullptr);
  EXPECT_EQ(GetProfileChoiceName(13), nullptr);
  EXPECT_EQ(std::strlen(gGolferProfiles.countries[0]), 3u);

  // Back to a course without the marker: the first variant in full.
  ChooseGolferProfiles(&plain_);
  EXPECT_EQ(std::memcmp(&gGolferProfiles, snapshot.get(), sizeof gGolferProfiles), 0);
  EXPECT_EQ(FindGolferProfile(lastName.c_str()), 17);
  EXPECT_EQ(FindGolferProfile(nullptr), -1);
  EXPECT_EQ(FindGolferProfile("Nobody At All"), -1);
}

}  // namespace
