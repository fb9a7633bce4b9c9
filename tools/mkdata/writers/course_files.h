// Writers of a course folder's text files: the course descriptor
// "COURSE.DAT" and the score card "SCRCARD.ASC".
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// "COURSE.DAT": CR LF lines. The game reads it two ways (the course list
// counts non-empty lines, the course screen counts line feeds), so the
// writer never writes an empty line.
struct CourseDescriptor {
  std::array<int32_t, 2> line1{};
  std::array<int32_t, 2> line2{};
  std::array<std::array<int32_t, 2>, 18> mapPos{};  // x, y of holes 1..18 on the course map
  std::string line21;                              // not used by the game
  std::string name;                                // the course's label (line 22)
  std::vector<std::string> description;            // 1 to 8 lines (from line 23)
};

// The file's bytes; empty when a text line is empty, holds a CR, LF or NUL,
// or there are no description lines or more than eight.
std::vector<uint8_t> coursedatbytes(const CourseDescriptor& d);

// Tee blocks from the back tees to the front: "KVB", "BLUE", "WHITE", "RED".
struct ScoreCardFacts {
  std::array<std::array<int32_t, 18>, 4> lengths{};  // yards, per tee block
  std::array<int32_t, 4> slope{};
  std::array<int32_t, 4> ratingTenths{};  // course rating x 10 (72.4 is 724)
  std::array<int32_t, 18> par{};
  std::array<int32_t, 18> handicap{};
  std::array<int32_t, 18> ladiesHandicap{};
  int32_t tournament = 0;
  std::array<int32_t, 70> tourneyPurse{};
  std::array<std::array<int32_t, 18>, 5> skinsPurse{};
};

extern const char* const kTeeBlockNames[4];

// "SCRCARD.ASC": a comment line, then each keyword on a line of its own
// with its numbers, each tee block followed by its RATE and SLOPE, and END.
std::vector<uint8_t> scrcardbytes(const ScoreCardFacts& s);

// Both written to a temporary name, then renamed over the old file.
bool writecoursedat(const std::string& path, const CourseDescriptor& d);
bool writescrcard(const std::string& path, const ScoreCardFacts& s);

}  // namespace mkdata
