#include "tools/mkdata/marven.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkdata {

namespace {

// From the back tees.
constexpr std::array<int32_t, 18> kPar = {4, 4, 3, 5, 4, 4, 3, 4, 5, 4, 3, 5, 4, 4, 4, 3, 4, 5};
constexpr std::array<int32_t, 18> kBackTees = {412, 438, 196, 545, 401, 447, 178, 425, 562,
                                               395, 211, 531, 418, 386, 441, 167, 433, 558};
constexpr std::array<int32_t, 18> kHandicap = {7, 3, 15, 11, 9, 1, 17, 5, 13, 8, 14, 10, 4, 16, 2, 18, 6, 12};
constexpr std::array<int32_t, 18> kLadies = {5, 3, 17, 1, 11, 7, 15, 9, 13, 10, 16, 2, 6, 14, 4, 18, 8, 12};

}  // namespace

CourseDescriptor marvendescriptor() {
  CourseDescriptor d;
  d.line1 = {1, 18};
  d.line2 = {0, 0};
  // The holes wind out along the cliffs and back: nine out, nine home, in
  // a ring round the middle of the practice screen's 800 x 600 map, clear
  // of its logo at the top and of its buttons along the foot.
  for (int h = 0; h < 18; ++h) {
    const double a = (h + 0.5) * 2.0 * 3.14159265358979 / 18.0;
    d.mapPos[size_t(h)] = {int32_t(std::lround(400 + 300 * std::sin(a))), int32_t(std::lround(292 - 196 * std::cos(a)))};
  }
  d.line21 = "MARVEN";
  d.name = "Marven Bay";
  // The first line is also the course's event title on the tournament's
  // leader board ("%s - Round 1"): a name on its own, which the lines
  // after it continue on the courses screen.
  d.description = {
      "The Marven Bay Open",
      "- a links course along the cliffs of Marven Bay,",
      "where the wind off the sea decides every shot.",
      "Firm fairways, deep pot bunkers and greens",
      "that fall away toward the water.",
  };
  return d;
}

ScoreCardFacts marvenscorecard() {
  ScoreCardFacts s;
  for (int h = 0; h < 18; ++h) {
    const int32_t back = kBackTees[size_t(h)];
    const bool par3 = kPar[size_t(h)] == 3;
    s.lengths[0][size_t(h)] = back;
    s.lengths[1][size_t(h)] = back - (par3 ? 14 : 22);
    s.lengths[2][size_t(h)] = back - (par3 ? 27 : 41);
    s.lengths[3][size_t(h)] = back - (par3 ? 48 : 83);
  }
  s.ratingTenths = {742, 726, 709, 731};
  s.slope = {138, 133, 127, 129};
  s.par = kPar;
  s.handicap = kHandicap;
  s.ladiesHandicap = kLadies;
  s.tournament = 1;
  // Prize money by finishing place, in whole hundreds.
  double prize = 270000;
  for (size_t i = 0; i < s.tourneyPurse.size(); ++i) {
    s.tourneyPurse[i] = std::max<int32_t>(2500, int32_t(prize / 100) * 100);
    prize *= i < 2 ? 0.62 : 0.92;
  }
  const int32_t level[5] = {1000, 2500, 5000, 10000, 25000};
  for (int k = 0; k < 5; ++k)
    for (int h = 0; h < 18; ++h) s.skinsPurse[size_t(k)][size_t(h)] = level[k] * (h < 6 ? 1 : h < 12 ? 2 : h < 17 ? 3 : 5);
  return s;
}

bool writemarvencourse(const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "DATA" / "COURSES" / "MARVEN";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  if (!writecoursedat((folder / "COURSE.DAT").string(), marvendescriptor()) ||
      !writescrcard((folder / "SCRCARD.ASC").string(), marvenscorecard())) {
    std::fprintf(stderr, "mkdata: cannot write the course files in %s\n", folder.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
