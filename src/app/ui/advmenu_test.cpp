/*
 * Checks how unpackuv and its companions turn block-coded picture data into 32-bit shapes, and how
 * AdvMenu puts backgrounds, its animation and its title bar into the drawn and erase buffers. The
 * Unpackuv tests build their input in memory from a header and appended mode bytes, then look at
 * the result pixel by pixel. The Menus tests write such bytes into a temporary MENUS folder, load
 * them by name and compare both buffers with a known fill. Their fixture changes global folder
 * specs and an environment variable, so its SetUp and TearDown must stay in step.
 */
#include "app/ui/advmenu.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/anim_testing.h"
#include "app/ui/shell_animation.h"
#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "lib/gfx/convert.h"
#include "lib/sys/byteorder.h"
#include "tests/support/box_capture.h"

namespace {

// Builds the 16 bytes that precede the block data: tag at 0, little-endian width at 8 and height
// at 10, quality at 12, the rest zero. Callers append the blocks, a mode byte followed by its
// payload if it has one.
std::vector<uint8_t> header(const char* tag, int w, int h, int quality) {
  std::vector<uint8_t> f(16, 0);
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(tag[i]);
  putle16(f.data() + 8, static_cast<uint32_t>(w));
  putle16(f.data() + 10, static_cast<uint32_t>(h));
  f[12] = static_cast<uint8_t>(quality);
  return f;
}

// Rows follow the 16-byte shape header without padding, four bytes a pixel, with the width read
// from offset 4. In a shape 48 wide, pixel (16, 1) is at 16 + (48 + 16) * 4 = 272. There is no
// bounds check, so callers must stay inside the picture.
uint32_t pixel(const uint8_t* shape, int x, int y) {
  return getle32(shape + 16 + (static_cast<size_t>(y) * getle16(shape + 4) + x) * 4);
}

TEST(Unpackuv, RefusesUnknownTagsAndShortData) {
  std::vector<uint8_t> f = header("pQGX", 16, 16, 100);
  f.insert(f.end(), {3, 0, 0, 0});
  EXPECT_EQ(unpackuv(f.data(), static_cast<uint32_t>(f.size())), nullptr);
  EXPECT_EQ(unpackuv(f.data(), 10), nullptr);
  EXPECT_EQ(unpackuv(nullptr, 0), nullptr);
}

TEST(Unpackuv, BothTagsAndTheShapeHeader) {
  for (const char* tag : {"pQGT", "MUVf"}) {
    std::vector<uint8_t> f = header(tag, 16, 16, 100);
    f.insert(f.end(), {3, 0, 0, 0});
    uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
    ASSERT_NE(s, nullptr) << tag;
    EXPECT_EQ(s[0], bpptotype(32));
    EXPECT_EQ(getle16(s + 4), 16);
    EXPECT_EQ(getle16(s + 6), 16);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(s[i], 0) << i;
    // With all three payload bytes zero the flat block still comes out as 0x82, 0x80, 0x83 with
    // full alpha, not as an even 0x80 grey.
    EXPECT_EQ(pixel(s, 0, 0), 0xFF828083u);
    EXPECT_EQ(pixel(s, 15, 15), 0xFF828083u);
    FreePtr(s);
  }
}

TEST(Unpackuv, ModesSkippedAndTwelveByteDcs) {
  // Three blocks across: mode 0 (no data, skipped), mode 12 with only its
  // even bytes read, mode 6.
  std::vector<uint8_t> f = header("pQGT", 48, 16, 100);
  f.push_back(0);
  // The even bytes are 10, 20, 30, 40, 0, 0, the same payload as the mode-6 block that follows;
  // the 99s would spoil the picture if an odd byte were read.
  f.insert(f.end(), {12, 10, 99, 20, 99, 30, 99, 40, 99, 0, 99, 0, 99});
  f.insert(f.end(), {6, 10, 20, 30, 40, 0, 0});
  uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 0, 0), 0u);  // left as allocated
  // The four leading values go to the quarters in reading order: 10 top left, 20 top right, 30
  // bottom left, 40 bottom right. The low byte of a pixel is the value plus 1 on a base of 128 +
  // 2, so 10 gives 141.
  EXPECT_EQ(pixel(s, 16, 0) & 0xFF, 128u + 11 + 2);
  EXPECT_EQ(pixel(s, 31, 0) & 0xFF, 128u + 21 + 2);
  EXPECT_EQ(pixel(s, 16, 15) & 0xFF, 128u + 31 + 2);
  EXPECT_EQ(pixel(s, 31, 15) & 0xFF, 128u + 41 + 2);
  // Steps of 5 visit 0, 5, 10 and 15 each way, which touches all four 8 x 8 quarters of the block.
  for (int y = 0; y < 16; y += 5)
    for (int x = 0; x < 16; x += 5) EXPECT_EQ(pixel(s, 32 + x, y), pixel(s, 16 + x, y));
  FreePtr(s);
}

TEST(Unpackuv, FullScreenIsFiftyByThirtyEightBlocks) {
  // 1,900 flat blocks, each row of blocks its own grey; the shape holds 600
  // rows only, so the lower half of the last row of blocks goes nowhere.
  std::vector<uint8_t> f = header("pQGT", 800, 600, 100);
  for (int row = 0; row < 38; ++row)
    for (int col = 0; col < 50; ++col) f.insert(f.end(), {3, static_cast<uint8_t>(row * 2), 0, 0});
  uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  // Block row 37 starts at pixel row 37 * 16 = 592, so rows 592 and 599 carry grey value 74 and
  // row 591 still carries 72: low bytes 205 and 203.
  EXPECT_EQ(pixel(s, 799, 599) & 0xFF, 128u + 37 * 2 + 1 + 2);
  EXPECT_EQ(pixel(s, 0, 592) & 0xFF, 128u + 37 * 2 + 1 + 2);
  EXPECT_EQ(pixel(s, 0, 591) & 0xFF, 128u + 36 * 2 + 1 + 2);
  FreePtr(s);
  // One block fewer: the walk stops at the end of the data, the last block
  // stays as allocated.
  f.resize(f.size() - 4);
  s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 799, 599), 0u);
  // The missing block would cover columns 784 to 799; column 783 is the last one of its left
  // neighbour, which still has its data.
  EXPECT_NE(pixel(s, 783, 599), 0u);
  FreePtr(s);
}

TEST(Unpackuv, PayloadPastTheEndIsNotRead) {
  std::vector<uint8_t> f = header("pQGT", 16, 16, 100);
  f.insert(f.end(), {200, 1, 2, 3});  // claims 200 bytes, has 3
  uint8_t* s = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  // A block cut short does not fail the whole picture: a shape is returned, with that block's
  // pixels left at zero.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pixel(s, 0, 0), 0u);
  FreePtr(s);
}

TEST(Unpackuv, ASizeWhosePixelsPassFourGigabytesIsRefused) {
  // 32768 x 32768 x 4 bytes wraps a 32-bit size to 0: the picture would
  // get a block of its header alone.
  for (int side : {32768, 65535}) {
    std::vector<uint8_t> f = header("pQGT", side, side, 100);
    f.insert(f.end(), {3, 0, 0, 0});
    EXPECT_EQ(unpackuv(f.data(), static_cast<uint32_t>(f.size())), nullptr) << side;
  }
}

TEST(Unpackuv, IntoAHeldBlockAsIntoAFreshOne) {
  std::vector<uint8_t> f = header("pQGT", 48, 16, 100);
  f.insert(f.end(), {3, 10, 0, 0, 6, 1, 2, 3, 4, 5, 6, 3, 0x80, 0x7F, 0x40});
  EXPECT_EQ(uvpicturebytes(f.data(), static_cast<uint32_t>(f.size())), 16u + 48 * 16 * 4);
  EXPECT_EQ(uvpicturebytes(f.data(), 12), 0u);
  uint8_t* fresh = unpackuv(f.data(), static_cast<uint32_t>(f.size()));
  ASSERT_NE(fresh, nullptr);
  // A byte that unpackuvinto failed to write would keep 0x5A and show in the comparison with the
  // fresh shape; for the refused calls the same fill proves that nothing was written.
  std::vector<uint8_t> held(16 + 48 * 16 * 4, 0x5A);
  // Too small a block, or no picture: refused, the block untouched.
  EXPECT_FALSE(unpackuvinto(f.data(), static_cast<uint32_t>(f.size()), held.data(), held.size() - 1));
  EXPECT_FALSE(unpackuvinto(f.data(), 10, held.data(), held.size()));
  EXPECT_EQ(held, std::vector<uint8_t>(held.size(), 0x5A));
  // Twice into the same block: each time the fresh block's bytes.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(unpackuvinto(f.data(), static_cast<uint32_t>(f.size()), held.data(), held.size()));
    EXPECT_EQ(0, std::memcmp(held.data(), fresh, held.size())) << round;
  }
  FreePtr(fresh);
}

// Menus and their backgrounds.

using uitest::kH;
using uitest::kW;
using uitest::PictureBank;

constexpr uint16_t kOld = 0x1234;  // what the buffers held before


// A 32 x 16 picture: a mode-6 block of four greys, then a mode-3 block.
std::vector<uint8_t> SmallPicture() {
  std::vector<uint8_t> f = header("pQGT", 32, 16, 100);
  f.insert(f.end(), {6, 0xE0, 0xF0, 0x10, 0x20, 0x08, 0xF8});
  f.insert(f.end(), {3, 0x30, 0x10, 0xF0});
  return f;
}

// Gives each test its own folder tree on disk and two buffers filled with kOld, so that whatever
// differs afterwards was put there by the call under test.
class Menus : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array and not a literal.
    char tmpl[] = "/tmp/fm-menus-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // FONTS is not created, so the font that the AdvMenu constructor asks for is missing; the menu
    // tests count on the error box this brings up.
    std::filesystem::create_directories(dir_ + "/MENUS");
    // Must come before SetProgramFolder, so that the folder specs lead to the place where Put
    // writes.
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    savedMenus_ = gMenusDir;
    savedFonts_ = gFontsDir;
    gMenusDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gMenusDir), ERR_NONE);
    // Copied while it still holds the bare program folder, so that MENUS and FONTS become sister
    // folders and not one inside the other.
    gFontsDir = gMenusDir;
    FileSpec::AppendPath(&gMenusDir, "MENUS");
    FileSpec::AppendPath(&gFontsDir, "FONTS");
    Fill(Drawn(), kOld);
    Fill(EraseBuffer(), kOld);
    // Comes after the fills, so that a dirty mark seen later stems from the test's own calls.
    zonereset();
  }
  void TearDown() override {
    // The folder specs and the environment outlive the test, and the next one must not find them
    // pointing at the folder removed here.
    gMenusDir = savedMenus_;
    gFontsDir = savedFonts_;
    unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a loader opens it.
    std::ofstream(dir_ + "/MENUS/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  // Both buffers hold the same pixel everywhere in the rectangle.
  static void ExpectBothAre(int x0, int y0, int x1, int y1, uint16_t v) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // ASSERT leaves this helper at the first wrong pixel instead of reporting thousands; the
        // calling test carries on. The far edges x1 and y1 are outside the rectangle.
        ASSERT_EQ(Pixel(Drawn(), x, y), v) << x << "," << y;
        ASSERT_EQ(Pixel(EraseBuffer(), x, y), v) << x << "," << y;
      }
  }

  std::string dir_;
  FileSpec savedMenus_{}, savedFonts_{};
};

TEST_F(Menus, AUvBackgroundReachesBothTheDrawnAndTheEraseBuffers) {
  const auto file = SmallPicture();
  uint8_t* shape = unpackuv(file.data(), uint32_t(file.size()));
  ASSERT_NE(shape, nullptr);
  Put("bgtest.uv", file);
  // The extension test ignores case.
  AdvMenu::LoadBackground(&gMenusDir, "BGTEST.UV");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      // The expected value is unpackuv's own output put through the 16-bit conversion, so this
      // checks the way into the buffers and not the decoding.
      const uint16_t want = argb32to16(pixel(shape, x, y), 0);
      ASSERT_EQ(Pixel(Drawn(), x, y), want) << x << "," << y;
      ASSERT_EQ(Pixel(EraseBuffer(), x, y), want) << x << "," << y;
    }
  // Its four quarters and the second block differ: the picture, not a fill.
  EXPECT_NE(Pixel(Drawn(), 0, 0), Pixel(Drawn(), 15, 15));
  EXPECT_NE(Pixel(Drawn(), 0, 0), Pixel(Drawn(), 16, 0));
  // Past the picture the buffers keep what they had.
  ExpectBothAre(32, 0, kW, 16, kOld);
  ExpectBothAre(0, 16, kW, kH, kOld);
  EXPECT_TRUE(IsScreenDirty());
  FreePtr(shape);
}

TEST_F(Menus, ABadOrMissingPictureLeavesTheBuffersAndStillMarksTheScreen) {
  auto bad = SmallPicture();
  bad[0] = 'x';
  Put("bgbad.uv", bad);
  Put("bg.main.uv", SmallPicture());  // ".main.uv" is not ".uv": read as a shape bank
  for (const char* name : {"bgbad.uv", "bgnone.uv", "bg.main.uv", "nobank"}) {
    // Reset for each name, so that the dirty mark cannot be left over from the load before.
    zonereset();
    AdvMenu::LoadBackground(&gMenusDir, name);
    ExpectBothAre(0, 0, kW, kH, kOld);
    EXPECT_TRUE(IsScreenDirty()) << name;
  }
  AdvMenu::LoadBackground(&gMenusDir, nullptr);
  ExpectBothAre(0, 0, kW, kH, kOld);
}

TEST_F(Menus, AShapeBankBackgroundIsDrawnIntoBothBuffers) {
  Put("bgbank.fsh", PictureBank(50, 30, 0x07E0));
  for (const char* name : {"bgbank", "BGBANK.FSH"}) {
    // Refilled for each name, so that the second load cannot pass on the pixels of the first.
    Fill(Drawn(), kOld);
    Fill(EraseBuffer(), kOld);
    AdvMenu::LoadBackground(&gMenusDir, name);
    ExpectBothAre(0, 0, 50, 30, 0x07E0);
    ExpectBothAre(50, 0, kW, kH, kOld);
  }
  // The menus folder's short form.
  Fill(Drawn(), kOld);
  Fill(EraseBuffer(), kOld);
  LoadBackgroundPicture("bgbank.fsh");
  ExpectBothAre(0, 0, 50, 30, 0x07E0);
}

TEST_F(Menus, AMenuLoadsItsArtLoopsItsLogoAndReportsAMissingFont) {
  Put("bgtest.uv", SmallPicture());
  Put("blueswat.fsh", PictureBank(8, 4, 0x001F));
  Put("qrfsml.fsh", uitest::FrameBankBytes(3, 6, 4));
  fmtest::BoxCapture boxes;
  {
    // The logo stands at (34, 5), just right of the 32-pixel-wide background, so the pixel beneath
    // it is still kOld in both buffers and the checks below can tell the logo from what lies
    // behind it.
    AdvMenu menu("bgtest.uv", "qrfsml.fsh", 34, 5, &gMenusDir);
    SetAppActive(true);  // the font's error box deactivated the application
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, ErrorMessage(ERR_FILE_NOT_FOUND));
    EXPECT_EQ(menu.font, nullptr);
    EXPECT_EQ(menu.keyNav, 1u);
    EXPECT_EQ(menu.titleBar.loaded, 1);
    EXPECT_NE(Pixel(Drawn(), 0, 0), kOld);  // the background
    ASSERT_NE(menu.animation, nullptr);
    EXPECT_TRUE(menu.animation->Running());
    EXPECT_EQ(menu.animation->endMode, ANIM_END_LOOP);
    EXPECT_EQ(menu.animation->framesPerSecond, 15);

    menu.Enter();
    EXPECT_EQ(Pixel(Drawn(), 34, 5), uitest::FrameColour(1));
    EXPECT_EQ(Pixel(EraseBuffer(), 34, 5), kOld);
    // A frame lasts 1000 / 15 = 66 ticks in integer division; 67 is just past one frame and well
    // short of two, so the second frame must be showing.
    gTickNow += 1000 / 15 + 1;
    EXPECT_TRUE(menu.Idle());
    EXPECT_EQ(Pixel(Drawn(), 34, 5), uitest::FrameColour(2));
    menu.Leave();
    // The logo went into the drawn buffer alone, so the erase buffer still has what belongs behind
    // it, and that is what shows after Leave.
    EXPECT_EQ(Pixel(Drawn(), 34, 5), kOld);
  }
  // Without an animation the steps skip it.
  AdvMenu plain(nullptr, nullptr, 0, 0, &gMenusDir);
  SetAppActive(true);
  EXPECT_EQ(plain.animation, nullptr);
  plain.Enter();
  EXPECT_TRUE(plain.Idle());
  plain.Leave();
  EXPECT_EQ(Pixel(Drawn(), 34, 5), Pixel(EraseBuffer(), 34, 5));
}

TEST_F(Menus, TheTitleBarIsStretchedBehindTheTextAndMarked) {
  Put("blueswat.fsh", PictureBank(8, 4, 0x001F));
  fmtest::BoxCapture boxes;
  AdvMenu menu(nullptr, nullptr, 0, 0, &gMenusDir);
  SetAppActive(true);
  FfnFont face = MakeFfnFont(4, 6);
  SetFfnFont(face, &Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 0);
  zonereset();
  // The bar reaches 40 pixels past the text at either side and 8 above and below: its corner is
  // (60 - 40, 40 - 8) = (20, 32), its last pixel (20 + 96 - 1, 32 + 22 - 1) = (115, 53).
  menu.DrawTitleBar(60, 40, "Golf", nullptr);
  // (4 x 4 + 80) by (6 + 16) pixels at (20, 32).
  EXPECT_EQ(Pixel(Drawn(), 20, 32), 0x001F);
  EXPECT_EQ(Pixel(Drawn(), 115, 53), 0x001F);
  EXPECT_EQ(Pixel(Drawn(), 19, 32), kOld);
  EXPECT_EQ(Pixel(Drawn(), 116, 53), kOld);
  EXPECT_EQ(Pixel(Drawn(), 20, 54), kOld);
  EXPECT_EQ(Pixel(Drawn(), 60, 41), 0xFFFF);  // the text over it
  EXPECT_EQ(Pixel(EraseBuffer(), 20, 32), kOld);
  EXPECT_TRUE(IsScreenDirty());
  // The face is deselected before it is freed, so that text drawing does not keep a pointer to it.
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  FreeFfnFont(&face);
}

}  // namespace
