/*
 * Turns a course description and a score card into text files with CR LF line ends. The two byte
 * builders assemble the whole text in memory, and the write functions pass it to the shared output
 * writer. An empty byte vector stands for refused input, which the write step reports as false
 * without touching the path.
 */
#include "tools/mkdata/writers/course_files.h"

#include <cstdio>

#include "os/files.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

// The order matters: a name's index also selects that tee's lengths, rating and slope in the score
// card.
const char* const kTeeBlockNames[4] = {"KVB", "BLUE", "WHITE", "RED"};

namespace {

// The length of 3 makes the NUL part of the search set. A stray line break would shift every later
// line of a file that is laid out by line order.
bool plainline(const std::string& s) {
  return !s.empty() && s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void line(std::string& out, const std::string& s) { out += s + "\r\n"; }

template <size_t N>
std::string numbers(const char* keyword, const std::array<int32_t, N>& values) {
  std::string s = keyword;
  for (int32_t v : values) s += " " + std::to_string(v);
  return s;
}

std::string tenths(int32_t t) {
  char buf[32];
  // The sign is written apart because -5 / 10 is 0 and would lose it: -5 gives "-0.5", 725 gives
  // "72.5".
  std::snprintf(buf, sizeof buf, "%s%d.%d", t < 0 ? "-" : "", (t < 0 ? -t : t) / 10, (t < 0 ? -t : t) % 10);
  return buf;
}

bool writebytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  return writeoutput(path, bytes.data(), bytes.size());
}

}  // namespace

std::vector<uint8_t> coursedatbytes(const CourseDescriptor& d) {
  // One to eight description lines are accepted, none of them blank.
  if (!plainline(d.line21) || !plainline(d.name) || d.description.empty() || d.description.size() > 8) return {};
  for (const std::string& s : d.description)
    if (!plainline(s)) return {};
  std::string out;
  line(out, std::to_string(d.line1[0]) + " " + std::to_string(d.line1[1]));
  line(out, std::to_string(d.line2[0]) + " " + std::to_string(d.line2[1]));
  for (const auto& p : d.mapPos) line(out, std::to_string(p[0]) + " " + std::to_string(p[1]));
  line(out, d.line21);
  line(out, d.name);
  for (const std::string& s : d.description) line(out, s);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// Nothing is checked here and the result is never empty, so writescrcard() fails only when the
// output writer does.
std::vector<uint8_t> scrcardbytes(const ScoreCardFacts& s) {
  std::string out;
  line(out, "# Score card");
  for (int t = 0; t < 4; ++t) {
    line(out, numbers(kTeeBlockNames[t], s.lengths[size_t(t)]));
    line(out, "RATE " + tenths(s.ratingTenths[size_t(t)]));
    line(out, "SLOPE " + std::to_string(s.slope[size_t(t)]));
  }
  line(out, numbers("PAR", s.par));
  line(out, numbers("HANDICAP", s.handicap));
  line(out, numbers("HANDICAPL", s.ladiesHandicap));
  line(out, "TOURNAMENT " + std::to_string(s.tournament));
  line(out, numbers("TOURNEYPURSE", s.tourneyPurse));
  // Keywords run from SKINSPURSE1 to SKINSPURSE5; the temporary string lives until the full call
  // ends, so its c_str() stays valid.
  for (int k = 0; k < 5; ++k) line(out, numbers(("SKINSPURSE" + std::to_string(k + 1)).c_str(), s.skinsPurse[size_t(k)]));
  line(out, "END");
  return std::vector<uint8_t>(out.begin(), out.end());
}

bool writecoursedat(const std::string& path, const CourseDescriptor& d) { return writebytes(path, coursedatbytes(d)); }

bool writescrcard(const std::string& path, const ScoreCardFacts& s) { return writebytes(path, scrcardbytes(s)); }

}  // namespace mkdata
