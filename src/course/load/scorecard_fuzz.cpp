// Score cards and course descriptors of any bytes: the parsers must stay
// inside the text and never fail.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "course/load/course_list.h"
#include "course/load/scorecard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<char> text(data, data + size);
  ScoreCardData card{};
  ParseScoreCard(text.data(), uint32_t(text.size()), &card);
  char line[kCourseFieldSize];
  for (int n : {1, 22, 23}) CourseDatLine(text.data(), uint32_t(text.size()), n, line, sizeof line);
  return 0;
}
