// The default course, Marven Bay: its folder DATA\COURSES\MARVEN with the
// course descriptor and the score card. (Its hole files are written by
// marven_holes.h.)
#pragma once
#include <string>

#include "tools/mkdata/writers/course_files.h"

namespace mkdata {

CourseDescriptor marvendescriptor();
ScoreCardFacts marvenscorecard();
// Writes the folder below the installation root; false after a message on
// standard error when it cannot.
bool writemarvencourse(const std::string& root);

}  // namespace mkdata
