/*
 * Builds the data set in a fixed sequence: the folder tree first, then the clearing of stale
 * temporary files, then one generator after another, each given the same output root. Control
 * passes on only while each step reports success, so the first failure ends the run. No state is
 * kept between steps except what lies on disk, and nothing here undoes files already written.
 */
#include "tools/mkdata/installation.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "os/files.h"

#include "tools/mkdata/announcer.h"
#include "tools/mkdata/cursor_art.h"
#include "tools/mkdata/effect_art.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/golfers_art.h"
#include "tools/mkdata/ui_archive.h"
#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/marven_holes.h"
#include "tools/mkdata/menu_art.h"
#include "tools/mkdata/dialog_art.h"
#include "tools/mkdata/menu_images.h"
#include "tools/mkdata/menus_module_art.h"
#include "tools/mkdata/front_art.h"
#include "tools/mkdata/movies.h"
#include "tools/mkdata/power_meter_art.h"
#include "tools/mkdata/results_art.h"
#include "tools/mkdata/sounds.h"
#include "tools/mkdata/ui_archive.h"

namespace mkdata {

// Walked by pointer until the closing nullptr, so a new folder goes before it. Entries are joined
// to the root: with root "out", "DATA/UI" becomes "out/DATA/UI".
const char* const kInstallFolders[] = {
    "DATA",          "DATA/COURSES", "DATA/UI",    "DATA/MENUS", "DATA/FONTS",
    "DATA/SOUNDS",   "DATA/COMMENTS", "DATA/VIDEO", "DATA/GOLFER", "DATA/PIP",
    nullptr,
};

namespace {

// Folders that already exist are no error to create_directories, which lets a build run over an
// earlier one.
bool makefolders(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
    return false;
  }
  for (const char* const* f = kInstallFolders; *f; ++f) {
    std::filesystem::create_directories(root / *f, ec);
    if (ec) {
      std::fprintf(stderr, "mkdata: cannot create %s: %s\n", (root / *f).c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int removeleftovers(const std::string& outdir) {
  const std::filesystem::path data = std::filesystem::path(outdir) / "DATA";
  std::error_code ec;
  // A missing DATA folder gives false here instead of an exception, and the count is 0.
  if (!std::filesystem::is_directory(data, ec)) return 0;
  // The walk below yields only what lies under DATA, never DATA itself, so its own files are
  // handled first.
  int removed = os::removetempfiles(data.string());
  // is_directory follows links, hence the extra symlink test, which keeps the removal inside the
  // tree. An error while advancing ends the walk, and the count so far is returned.
  for (std::filesystem::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) removed += os::removetempfiles(it->path().string());
  return removed;
}

bool buildinstallation(const std::string& outdir) {
  const std::filesystem::path root(outdir);
  if (!makefolders(root)) return false;
  // The count is ignored: finding leftovers or none does not affect the build's result.
  removeleftovers(outdir);
  // The generators of the content follow here, one call each.
  if (!writemarvencourse(outdir)) return false;
  if (!writemarvenholes(outdir)) return false;
  if (!writegamefonts(outdir)) return false;
  if (!writegamesounds(outdir)) return false;
  if (!writeannouncerphrases(outdir)) return false;
  if (!writecursorart(outdir)) return false;
  if (!writemenuart(outdir)) return false;
  if (!writemenuimages(outdir)) return false;
  if (!writemenusmoduleart(outdir)) return false;
  if (!writefrontart(outdir)) return false;
  if (!writegolfersart(outdir)) return false;
  if (!writeroundimages(outdir)) return false;
  if (!writepowermeterart(outdir)) return false;
  if (!writedialogart(outdir)) return false;
  if (!writeresultsart(outdir)) return false;
  if (!writeuiarchive(outdir)) return false;
  if (!writegamemovies(outdir)) return false;
  if (!writegolferart(outdir)) return false;
  if (!writeeffectart(outdir)) return false;
  return true;
}

}  // namespace mkdata
