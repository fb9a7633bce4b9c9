// The in-round screen's archive "ui.viv" in DATA/UI: one list of members,
// each a shape bank drawn by the builder. Here the ball's banks, each nine
// 32-bit images with alpha, image i showing the ball i + 1 pixels across.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class UiLook {
  ball,       // a white ball lit from the upper left
  ballshadow, // a soft dark shadow, wider than high
  ballrough,  // the ball with its lower half hidden in blades of grass
};

struct UiArchiveMember {
  const char* file;
  UiLook look;
};
// The members of "ui.viv", in archive order.
extern const UiArchiveMember kUiArchiveMembers[];
extern const int kUiArchiveMemberCount;
constexpr const char* kUiArchiveName = "ui.viv";

// The bank of a member.
std::vector<ShapeImage> uibank(const UiArchiveMember& member);

// Writes "ui.viv" into root/DATA/UI; false after a message on standard
// error.
bool writeuiarchive(const std::string& root);

}  // namespace mkdata
