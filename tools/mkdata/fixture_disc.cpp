/*
 * Builds one course folder from the default course's descriptor and score card, plus a picture, a
 * patterned filler and a four-byte marker. Picture and filler are made in memory before the first
 * file is written. The writes then run in order and stop at the first failure, leaving earlier
 * files in place.
 */
#include "tools/mkdata/fixture_disc.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "front/menus/menu_images.h"
#include "os/files.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/menus_module_art.h"
#include "tools/mkdata/writers/course_files.h"

namespace mkdata {

bool writefixturedisc(const std::string& root) {
  const std::filesystem::path disc(root);
  const std::filesystem::path folder = disc / "QRFPRO" / "DATA" / "COURSES" / kFixtureCourse;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that already exists sets no error, so a repeated run carries on.
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  CourseDescriptor d = marvendescriptor();
  d.line21 = kFixtureCourse;
  d.name = kFixtureCourseName;
  d.description = {"A small course for the install tests."};
  // Hole 3 of the default course stands in for the fixture's picture.
  const MenuVanFile picture{MenuVanFolder::course, "picture.van", MenuVanLook::aerial, nullptr, 3};
  const std::vector<uint8_t> pictureBytes = menuvanbytes(picture, 0);
  std::vector<uint8_t> filler(kFixtureFillerBytes);
  // The cast keeps the low byte; the shift makes successive 512-byte blocks differ: byte 0 is 0,
  // byte 512 is 1.
  for (size_t i = 0; i < filler.size(); ++i) filler[i] = uint8_t(i * 131 + (i >> 9));
  const std::string name = "FILLER.BIN";
  // Its field is the second built-in one.
  static const uint8_t kMarker[4] = {1, 1, 1, 1};
  // An empty picture fails here, after the descriptor and score card are written.
  if (!writecoursedat((folder / "COURSE.DAT").string(), d) ||
      !writescrcard((folder / "SCRCARD.ASC").string(), marvenscorecard()) || pictureBytes.empty() ||
      !os::writefileatomic((folder / "picture.van").string(), pictureBytes.data(), pictureBytes.size()) ||
      !os::writefileatomic((folder / name).string(), filler.data(), filler.size()) ||
      !os::writefileatomic((folder / kAltProfilesMarker).string(), kMarker, sizeof kMarker)) {
    std::fprintf(stderr, "mkdata: cannot write the fixture course in %s\n", folder.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
