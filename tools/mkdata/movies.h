// The movies of the default installation: the champion's "winner.uv"
// (DATA\VIDEO), the course tour "MARVEN.uv" and the hole overviews
// "hole01.uv" to "hole18.uv" (DATA\COURSES\MARVEN\VIDEO). Each is a few
// seconds long with a sound track, drawn and synthesized here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct MovieFile {
  std::string path;  // below the installation root, with '/'
  int width, height, frames;
};
// What writegamemovies writes, in order.
std::vector<MovieFile> gamemovies();

// Frame i of a movie of gamemovies(), as 0xRRGGBB pixels.
std::vector<uint32_t> gamemovieframe(const MovieFile& movie, int frame);

// Writes every movie below root; false after a message on standard error.
bool writegamemovies(const std::string& root);

}  // namespace mkdata
