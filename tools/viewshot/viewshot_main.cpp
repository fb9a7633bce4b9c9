// viewshot DATA-DIR OUT-DIR [--raw] [HOLE...]: loads Marven Bay's holes
// (all eighteen by default) from the built installation and writes, per
// hole, the terrain view from the tee, from the green and beside the tree
// nearest the tee as PNG files: "hNN-tee.png", "hNN-green.png",
// "hNN-tree.png" and their depth windows in false colour
// ("hNN-tee-depth.png", ...), and the Blimp Cam's overhead map of the hole
// ("hNN-blimp.png"). With --raw each view is also written as "hNN-tee.raw":
// the colour window's RGB565 pixels and then the depth codes, row by row,
// little-endian u16, so that two renderers' views can be compared exactly
// (the false colour of the depth picture folds neighbouring codes). Each
// file is written beside its place and renamed over it, so a good picture
// is never left half-written.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "course/anim/impact_effects.h"
#include "course/view/blimp_cam.h"
#include "course/view/shot_camera.h"
#include "tools/viewshot/view_shots.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width = kWidth, int height = kHeight) {
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = png && info;  // set again after a longjmp
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  ok = std::fclose(f) == 0 && ok;
  if (ok) std::filesystem::rename(part, path);
  else std::filesystem::remove(part);
  return ok;
}

// Both windows of the view, exactly: colour, then depth.
bool WriteRaw(const std::string& path, const viewshots::Targets& t) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(kWidth) * kHeight * 4);
  for (const Window* w : {t.buffer.window, t.buffer.zbuffer})
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint16_t p = viewshots::Targets::At(w, x, y);
        bytes.push_back(static_cast<uint8_t>(p & 0xff));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
      }
  const std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) std::filesystem::rename(part, path);
  else std::filesystem::remove(part);
  return ok;
}

std::vector<uint8_t> ColourRgb(const viewshots::Targets& t) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint16_t p = t.Colour(x, y);
      uint8_t* o = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      o[0] = static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31);
      o[1] = static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63);
      o[2] = static_cast<uint8_t>((p & 31) * 255 / 31);
    }
  return rgb;
}

// Near red through yellow and green to far blue; water cyan-tinted; the
// cleared (farthest) code black.
std::vector<uint8_t> DepthRgb(const viewshots::Targets& t) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint16_t d = t.Depth(x, y);
      uint8_t* o = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      const int v = (d & 0x7ffe) >> 1;  // 0..16383
      if ((d & 0x7ffe) == 0x7ffe) {
        o[0] = o[1] = o[2] = 0;
        continue;
      }
      // A square-root-like spread so that the near ground shows its steps.
      int k = 0;
      while ((k + 1) * (k + 1) <= v) ++k;  // 0..127
      const int a = k * 2;                 // 0..255
      o[0] = static_cast<uint8_t>(255 - a);
      o[1] = static_cast<uint8_t>(a < 128 ? a * 2 : 511 - a * 2);
      o[2] = static_cast<uint8_t>(a);
      if (d & 1) o[1] = static_cast<uint8_t>(o[1] / 2 + 127), o[2] = 255;
    }
  return rgb;
}

// The map the Blimp Cam paints for the loaded hole, whole.
bool WriteBlimpMap(const std::string& path) {
  if (BlimpCam::SetupForShot(gCells, gGridWidth, gGridHeight, 1) != ERR_NONE || !gBlimpCam.mapPixels) return false;
  const int w = gBlimpCam.mapWidth, h = gBlimpCam.mapHeight, pitch = gBlimpCam.mapBitmap->pitch / 2;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint16_t p = gBlimpCam.mapPixels[static_cast<size_t>(y) * pitch + x];
      uint8_t* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      o[0] = static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31);
      o[1] = static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63);
      o[2] = static_cast<uint8_t>((p & 31) * 255 / 31);
    }
  const bool ok = WritePng(path, rgb, w, h);
  BlimpCam::FreeMap();
  return ok;
}

// The tee shot at impact: the golfer's iron at the ball and his divot's
// turf thrown up in front of it, drawn as the shot camera's view draws the
// swing's effect.
bool WriteImpact(viewshots::Targets& t, const std::string& path) {
  Camera c{};
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kWidth, kHeight);
  viewshots::SceneGolfer golfer;
  golfer.Place(&c, viewshots::Spot::tee);
  GolferAnimation* figure = golfer.player.animations[0];
  if (!golfer.framesLoaded || !gImpactBanks[kImpactDivot].handle) return false;
  figure->frame = std::max(1, figure->impactFrame + 1);
  ImpactEffect divot;
  divot.viewCamera = &c;
  FrameImage frame;
  const Brush* image = frame.Get(&gImpactBanks[kImpactDivot], 3);
  if (!image) return false;
  divot.sprite.brush = *image;
  ShotCamera::ClearTargets();
  ShotCamera::AddTarget(&divot, golfer.player.ballLiePoint, kImpactDivot);
  ShotCamera* const saved = gShotCamera;
  gShotCamera = &gTowerCam;
  t.DrawWhole(&c, 0, 0x2C);  // the first figure, the ball and the effects
  gShotCamera = saved;
  ShotCamera::ClearTargets();
  divot.sprite.brush = Brush{};
  divot.viewCamera = nullptr;
  frame.Free();
  return WritePng(path, ColourRgb(t));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: viewshot DATA-DIR OUT-DIR [--raw] [HOLE...]\n");
    return 2;
  }
  const std::string data = argv[1], out = argv[2];
  std::vector<int> holes;
  bool raw = false;
  for (int k = 3; k < argc; ++k) {
    if (std::string(argv[k]) == "--raw") raw = true;
    else holes.push_back(std::atoi(argv[k]));
  }
  if (holes.empty())
    for (int h = 1; h <= 18; ++h) holes.push_back(h);
  std::filesystem::create_directories(out);
  int failures = 0;
  static viewshots::Targets t(kWidth, kHeight);
  if (!t.ok()) {
    std::fprintf(stderr, "no windows for the views\n");
    return 1;
  }
  Game game;
  for (int hole : holes) {
    if (hole < 1 || hole > 18 || !viewshots::LoadBuiltHole(&game, data, hole)) {
      std::fprintf(stderr, "hole %d did not load\n", hole);
      ++failures;
      continue;
    }
    if (!gWindFlagBanks[0].handle) viewshots::LoadSharedShapes();
    char blimp[64];
    std::snprintf(blimp, sizeof blimp, "h%02d-blimp.png", hole);
    if (!WriteBlimpMap(out + "/" + blimp)) {
      std::fprintf(stderr, "could not write %s\n", blimp);
      ++failures;
    }
    char impact[64];
    std::snprintf(impact, sizeof impact, "h%02d-impact.png", hole);
    if (!WriteImpact(t, out + "/" + impact)) {
      std::fprintf(stderr, "could not write %s\n", impact);
      ++failures;
    }
    for (auto spot : {viewshots::Spot::tee, viewshots::Spot::green, viewshots::Spot::tree}) {
      Camera c{};
      viewshots::PlaceCamera(&c, spot, kWidth, kHeight);
      viewshots::SceneGolfer golfer;
      golfer.Place(&c, spot);
      t.DrawWhole(&c, spot == viewshots::Spot::green ? 1 : 0);
      viewshots::DrawShownFlag(&t.buffer);
      char name[64];
      std::snprintf(name, sizeof name, "h%02d-%s", hole, spot == viewshots::Spot::tee     ? "tee"
                    : spot == viewshots::Spot::green ? "green"
                                                     : "tree");
      const std::string base = out + "/" + name;
      if (!WritePng(base + ".png", ColourRgb(t)) || !WritePng(base + "-depth.png", DepthRgb(t)) ||
          (raw && !WriteRaw(base + ".raw", t))) {
        std::fprintf(stderr, "could not write %s\n", base.c_str());
        ++failures;
      }
    }
  }
  std::printf("%zu hole(s), %d failure(s), pictures in %s\n", holes.size(), failures, out.c_str());
  return failures ? 1 : 0;
}
