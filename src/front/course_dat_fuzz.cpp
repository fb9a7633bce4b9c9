// The course descriptor's reader on any bytes: every number, line and the
// joined description stay inside the text and the 639 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "front/course_dat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<char> bytes(data, data + size);
  CourseMapPos positions[kCourseMapHoles];
  char description[kCourseDescriptionSize];
  description[0] = 0;
  if (ParseCourseDat(bytes.data(), uint32_t(bytes.size()), positions, description) == ERR_NONE &&
      std::strlen(description) >= kCourseDescriptionSize)
    __builtin_trap();
  return 0;
}
