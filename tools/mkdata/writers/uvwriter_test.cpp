#include "tools/mkdata/writers/uvwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/ui/advmenu.h"
#include "app/util/memory.h"
#include "lib/sys/byteorder.h"

namespace mkdata {
namespace {

// A menu-like picture: a sky gradient, a soft disc, hard-edged panels and
// thin light lines like lettering.
std::vector<uint32_t> testpicture(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = 40 + 120 * y / h, g = 90 + 100 * x / w, b = 200 - 80 * y / h;
      double dx = x - w * 0.7, dy = y - h * 0.3, d = std::sqrt(dx * dx + dy * dy);
      if (d < h * 0.2) {
        double t = 1 - d / (h * 0.2);
        r = static_cast<int>(r + (255 - r) * t);
        g = static_cast<int>(g + (230 - g) * t);
        b = static_cast<int>(b * (1 - t));
      }
      if (x > w / 10 && x < w / 3 && y > h / 2 && y < h * 9 / 10) {
        r = 20, g = 60, b = 30;
        if ((y % 24) < 2 && (x % 7) != 0) r = g = b = 235;
      }
      px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(r << 16 | g << 8 | b);
    }
  return px;
}

struct Error {
  double meanabs = 0, psnr = 0;
  int worst = 0;
};

Error measure(const std::vector<uint32_t>& src, const uint8_t* shape) {
  Error e;
  double sq = 0, abs = 0;
  const uint8_t* p = shape + 16;
  for (size_t i = 0; i < src.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      int a = (src[i] >> (8 * c)) & 0xFF, b = p[i * 4 + c];
      int d = std::abs(a - b);
      abs += d;
      sq += double(d) * d;
      e.worst = std::max(e.worst, d);
    }
  double n = 3.0 * src.size();
  e.meanabs = abs / n;
  e.psnr = 10 * std::log10(255.0 * 255.0 / (sq / n));
  return e;
}

TEST(UvWriter, FullScreenPictureDecodesCloseToItsSource) {
  const int w = 800, h = 600;
  std::vector<uint32_t> src = testpicture(w, h);
  UvStats st;
  std::vector<uint8_t> file = encodeuv(w, h, src, UV_DEFAULT_QUALITY, &st);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "pQGT");
  EXPECT_EQ(getle16(file.data() + 8), 800);
  EXPECT_EQ(getle16(file.data() + 10), 600);
  // 50 columns by 38 rows, the last row half outside the picture
  EXPECT_EQ(st.flatblocks + st.dcblocks + st.dctblocks, 50 * 38);
  EXPECT_GT(st.dctblocks, 0);
  EXPECT_GT(st.flatblocks + st.dcblocks, 0);

  uint8_t* shape = unpackuv(file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(getle16(shape + 4), 800);
  EXPECT_EQ(getle16(shape + 6), 600);
  Error e = measure(src, shape);
  std::printf("uv round trip at quality %d: %zu bytes, %d flat, %d dc, %d dct (%d trimmed); "
              "mean abs %.2f, PSNR %.1f dB, worst %d\n",
              UV_DEFAULT_QUALITY, file.size(), st.flatblocks, st.dcblocks, st.dctblocks, st.trimmedblocks,
              e.meanabs, e.psnr, e.worst);
  EXPECT_LT(e.meanabs, 3.0);
  EXPECT_GT(e.psnr, 36.0);
  EXPECT_LT(e.worst, 80);  // no sample wraps or channel carries
  FreePtr(shape);
}

TEST(UvWriter, ErrorGrowsAsQualityFalls) {
  const int w = 96, h = 72;  // neither a multiple of 16
  std::vector<uint32_t> src = testpicture(w, h);
  double last = 0;
  for (int q : {100, 60, 0}) {
    std::vector<uint8_t> file = encodeuv(w, h, src, q);
    EXPECT_EQ(file[12], q);
    uint8_t* shape = unpackuv(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_NE(shape, nullptr);
    Error e = measure(src, shape);
    EXPECT_GE(e.meanabs, last) << "quality " << q;
    EXPECT_LT(e.meanabs, 12.0) << "quality " << q;
    last = e.meanabs;
    FreePtr(shape);
  }
}

TEST(UvWriter, BusyBlocksAreTrimmedToFit) {
  // Noise at full quality cannot fit 255 bytes a block: the writer drops top
  // frequencies, and every mode byte stays a DCT block the decoder accepts.
  const int w = 32, h = 16;
  std::vector<uint32_t> src(w * h);
  uint32_t s = 12345;
  for (auto& p : src) p = (s = s * 1103515245 + 12345) >> 8 & 0xFFFFFF;
  UvStats st;
  std::vector<uint8_t> file = encodeuv(w, h, src, 100, &st);
  EXPECT_EQ(st.dctblocks, 2);
  EXPECT_EQ(st.trimmedblocks, 2);
  size_t at = 16;
  for (int k = 0; k < 2; ++k) {
    ASSERT_LT(at, file.size());
    EXPECT_GE(file[at], 13);
    at += 1 + file[at];
  }
  EXPECT_EQ(at, file.size());
}

// The pictures' bytes are the data set's: a transform that takes a
// coefficient's cosines, its place in the zig-zag order or its step
// wrongly changes some value and the file with it (the finest rounding
// differences the quantiser mostly absorbs; a whole data set compared
// against the last one finds those). The digests are of the files the
// builder has always written.
TEST(UvWriter, PicturesAreTheOnesTheDataSetHasAlwaysHad) {
  auto digest = [](const std::vector<uint8_t>& b) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  std::vector<uint32_t> noise(48 * 32);
  uint32_t s = 99;
  for (auto& p : noise) p = (s = s * 1103515245 + 12345) >> 8 & 0xFFFFFF;
  struct Case {
    const char* what;
    int w, h, quality;
    std::vector<uint32_t> px;
    uint64_t digest;
  } cases[] = {
      {"menu-like, default quality", 160, 96, UV_DEFAULT_QUALITY, testpicture(160, 96), 0xd4e8db1f8933fa78ull},
      {"menu-like, low quality", 160, 96, 30, testpicture(160, 96), 0x646bd6b18e1ba571ull},
      {"noise, full quality", 48, 32, 100, noise, 0xc4cdf8d3d8d8baddull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest(encodeuv(c.w, c.h, c.px, c.quality)), c.digest) << c.what;
  }
}

}  // namespace
}  // namespace mkdata
