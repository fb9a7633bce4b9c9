// The professionals' biographies on the golfers screen's profile panel.
#include "front/golfer_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The value of one "Label: value" line of a biography, or "" without it.
std::string Field(const char* bio, const char* label) {
  const std::string text = bio ? bio : "";
  const std::string key = std::string("\n") + label + ": ";
  const size_t at = ("\n" + text).find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() - 1;
  const size_t end = text.find('\n', from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// "Month D, YYYY" as a calendar date; false for text that is not one or a
// day the month never has.
bool RealDate(const std::string& text) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  char month[16] = {};
  int day = 0, year = 0;
  if (std::sscanf(text.c_str(), "%15s %d, %d", month, &day, &year) != 3) return false;
  for (unsigned m = 0; m < 12; ++m)
    if (std::strcmp(month, kMonths[m]) == 0)
      return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{m + 1},
                                         std::chrono::day{unsigned(day)}}
          .ok();
  return false;
}

}  // namespace

TEST(GolferText, EveryBiographyGivesABirthdateTheCalendarHas) {
  // The fourteen professionals, golfer ids 4 to 17, rows 53 to 66.
  for (int row = 53; row <= 66; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string born = Field(gGolferEditorText[row], "Birthdate");
    ASSERT_FALSE(born.empty()) << gGolferEditorText[row];
    EXPECT_TRUE(RealDate(born)) << born;
  }
}
