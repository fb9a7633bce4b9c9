/*
 * These tests draw still images and read single pixels back from the Erase buffer, the Drawn
 * buffer and the presented frame. The fixture fills the Erase and Drawn buffers with different
 * colours, so a pixel's value tells whether it was erased, drawn or left alone. Draws that
 * complete are counted through a query callback that records its argument in gQueries.
 */
#include "app/ui/static_graphic.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/res/brush.h"
#include "app/ui/live_screen_testing.h"
#include "app/ui/widget_testing.h"
#include "tests/support/box_capture.h"

namespace {

constexpr uint16_t kFrameColour = 0xF800, kSolidColour = 0x07E0;
constexpr uint16_t kBackground = 0x1082, kOldDrawn = 0x4208;

// Image 0: a 20 x 10 red frame with a clear middle; 1: a solid green 30 x 16;
// 2: an entry without a name; 3: a name without a file.
std::vector<std::vector<uint8_t>> Banks() {
  return {uitest::FrameBank(20, 10, kFrameColour), uitest::ImageBank(30, 16, [](int, int) { return kSolidColour; }),
          {}};
}

// The argument of each Query call in order, so a test can check both how many draws completed and
// which toScreen value they passed on.
struct Queries {
  std::vector<int32_t> args;
};
Queries gQueries;
int32_t RecordQuery(GolfButton*, int32_t arg) {
  gQueries.args.push_back(arg);
  return 0;
}

class StaticGraphics : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    // The extra name comes after the three banks, which makes it entry 3.
    images = std::make_unique<uitest::TestImages>(Banks(), std::vector<std::string>{"gone.fsh"});
    // The record is global and would otherwise carry over from the previous test.
    gQueries = Queries{};
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kBackground);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kOldDrawn);
    // Presents the old Drawn colour, so a frame pixel that still has it was not updated since.
    Show();
  }
  void TearDown() override {
    // The images go before the base fixture is taken down, the reverse of the order in SetUp.
    images.reset();
    LiveScreenTest::TearDown();
  }
  static Point At(int x, int y) { return Point{x, y}; }
  std::unique_ptr<uitest::TestImages> images;
};

TEST_F(StaticGraphics, TheRectangleComesFromThePointAndTheImageOrIsTheOneGiven) {
  const Point p = At(50, 40);
  StaticGraphic byIndex(CONTROL_VISIBLE, 9, &p, int16_t(1), nullptr, 0);
  // Image 1 is 30 x 16, so the right edge is 50 + 30 = 80 and the bottom 40 + 16 = 56.
  EXPECT_EQ(byIndex.rect, (Rect{50, 40, 80, 56}));
  EXPECT_EQ(byIndex.kind, CONTROL_KIND_IMAGE);
  EXPECT_EQ(byIndex.hotKeys[0], 0);
  // Id 0 doubles as image index 0, the 20 x 10 frame: 50 + 20 = 70 and 40 + 10 = 50.
  StaticGraphic byId(CONTROL_VISIBLE, 0, &p, nullptr, 0);
  EXPECT_EQ(byId.rect, (Rect{50, 40, 70, 50}));
  Rect given{10, 10, 200, 20};
  // The given rectangle is 190 x 10 and the image 20 x 10, so any resizing to the image would
  // show.
  StaticGraphic rectForm(CONTROL_VISIBLE, 3, &given, int16_t(0), nullptr, 1);
  EXPECT_EQ(rectForm.rect, given);
  EXPECT_EQ(rectForm.image, images->table->Get(0));
  // No image: the rectangle reaches the screen's bottom-right, and drawing
  // leaves everything as it was.
  StaticGraphic none(CONTROL_VISIBLE, 4, &p, int16_t(-1), nullptr, 0);
  StaticGraphic noneById(CONTROL_VISIBLE, kNoImageId, &p, nullptr, 0);
  EXPECT_EQ(none.rect, (Rect{50, 40, kWidth, kHeight}));
  EXPECT_EQ(noneById.rect, none.rect);
  none.queryCallback = RecordQuery;
  // Draw returns at the null image, before it could reach the query.
  none.Draw(1);
  EXPECT_EQ(Pixel(Drawn(), 60, 45), kOldDrawn);
  EXPECT_TRUE(gQueries.args.empty());
}

TEST_F(StaticGraphics, AMissingImageIsReportedAndLeavesAnEmptyControl) {
  const Point p = At(50, 40);
  // The indices cover an entry without pixels, a name whose file is absent, and a number past the
  // entries set up here.
  for (int16_t index : {int16_t(2), int16_t(3), int16_t(40)}) {
    fmtest::BoxCapture boxes;
    StaticGraphic g(CONTROL_VISIBLE | CONTROL_ENABLED, 1, &p, index, nullptr, 0);
    // A name without its file is reported by the table too.
    ASSERT_GE(boxes.boxes().size(), 1u) << index;
    // ResolveImage puts up its box after the table lookup has returned, so its text is the last
    // one captured.
    EXPECT_EQ(boxes.boxes().back().text, "file was not found") << index;
    EXPECT_EQ(g.image, nullptr);
    EXPECT_EQ(g.rect, (Rect{50, 40, 50, 40})) << index;
    // Left equals right and top equals bottom, so even the corner point misses although the
    // control is visible and enabled.
    EXPECT_FALSE(g.HitTest(50, 40, 0));
    SetAppActive(true);  // the box deactivated the game
  }
}

TEST_F(StaticGraphics, DrawingReachesTheDisplayAtOnceOrAtTheFlushAndThenAsksTheQuery) {
  const Point p = At(100, 100);
  StaticGraphic g(CONTROL_VISIBLE, 1, &p, int16_t(1), nullptr, 0);
  g.queryCallback = RecordQuery;
  g.Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 100, 100), kSolidColour);
  // The last pixel of the 30 x 16 image at (100, 100) is (129, 115); column 130 is already
  // outside.
  EXPECT_EQ(Pixel(Drawn(), 129, 115), kSolidColour);
  EXPECT_EQ(Pixel(Drawn(), 130, 115), kOldDrawn);
  // Draw(0) has only marked the rectangle dirty, so the display keeps the old colour until
  // FlushScreen.
  EXPECT_EQ(FramePixel(110, 110), kOldDrawn);
  EXPECT_TRUE(IsScreenDirty());
  FlushScreen();
  EXPECT_EQ(FramePixel(110, 110), kSolidColour);
  EXPECT_EQ(gQueries.args, (std::vector<int32_t>{0}));

  // At once, unless the control draws through the zones only.
  const Point q = At(300, 300);
  StaticGraphic h(CONTROL_VISIBLE, 1, &q, int16_t(1), nullptr, 0);
  h.queryCallback = RecordQuery;
  h.Draw(1);
  EXPECT_EQ(FramePixel(310, 310), kSolidColour);
  // The direct copy replaces the dirty zone rather than adding to it.
  EXPECT_FALSE(IsScreenDirty());
  // Draw reads rect afresh on each call, so assigning it moves the control to a part of the screen
  // not drawn on yet.
  h.rect = Rect{400, 300, 430, 316};
  h.flags |= CONTROL_ZONES_ONLY;
  h.Draw(1);
  EXPECT_EQ(FramePixel(410, 310), kOldDrawn);
  EXPECT_TRUE(IsScreenDirty());
  // The last entry is 1 although that draw went through the zones: Query gets the caller's
  // toScreen, not the route taken.
  EXPECT_EQ(gQueries.args, (std::vector<int32_t>{0, 1, 1}));
  FlushScreen();

  // Through a pattern nothing is drawn, but the draw completes.
  h.flags &= ~CONTROL_ZONES_ONLY;
  h.rect = Rect{500, 300, 530, 316};
  h.pattern = &gButtonPattern;
  h.Draw(1);
  EXPECT_EQ(Pixel(Drawn(), 510, 310), kOldDrawn);
  EXPECT_EQ(gQueries.args.size(), 4u);
  // Hidden: nothing at all.
  h.pattern = nullptr;
  h.flags &= ~CONTROL_VISIBLE;
  h.Draw(1);
  EXPECT_EQ(Pixel(Drawn(), 510, 310), kOldDrawn);
  EXPECT_EQ(gQueries.args.size(), 4u);
}

TEST_F(StaticGraphics, TheTranslucentFlagGivenLastWinsForEveryUserOfTheImage) {
  const Point a = At(100, 100), b = At(200, 100);
  struct Case {
    uint32_t first, last;
    uint16_t middle;  // a pixel of the frame's clear middle after drawing
  };
  // Both controls share image 0, so the later constructor decides for both. With {1, 0} the flag
  // ends at 0 and the clear middle is drawn as 0; with {0, 1} it ends at 1 and the old colour
  // 0x4208 shows through.
  for (const Case c : {Case{1, 0, 0}, Case{0, 1, kOldDrawn}}) {
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kOldDrawn);
    StaticGraphic first(CONTROL_VISIBLE, 1, &a, int16_t(0), nullptr, c.first);
    StaticGraphic last(CONTROL_VISIBLE, 1, &b, int16_t(0), nullptr, c.last);
    // Drawing waits until both controls exist; drawn earlier, the first would still use its own
    // flag.
    first.Draw(0);
    last.Draw(0);
    EXPECT_EQ(Pixel(Drawn(), 100, 100), kFrameColour);
    EXPECT_EQ(Pixel(Drawn(), 110, 105), c.middle) << c.last;
    EXPECT_EQ(Pixel(Drawn(), 210, 105), c.middle) << c.last;
  }
}

TEST_F(StaticGraphics, AnErasingGraphicShowsTheBackgroundAtOnceAndItsImageAtTheFlush) {
  const Point p = At(100, 100);
  ErasingGraphic g(CONTROL_VISIBLE, 0, &p, nullptr, 1);
  g.queryCallback = RecordQuery;
  // Erase(1) puts the background on the display, then the image is drawn with 0 and waits in the
  // Drawn buffer.
  g.Draw(1);
  // On the display: the erased background, frame and middle alike.
  EXPECT_EQ(FramePixel(100, 100), kBackground);
  // The image is 20 wide, so column 120 is the first one the erase must not reach.
  EXPECT_EQ(FramePixel(110, 105), kBackground);
  EXPECT_EQ(FramePixel(120, 105), kOldDrawn) << "outside the rectangle";
  // In the Drawn buffer: the frame over the background.
  EXPECT_EQ(Pixel(Drawn(), 100, 100), kFrameColour);
  EXPECT_EQ(Pixel(Drawn(), 110, 105), kBackground);
  EXPECT_EQ(gQueries.args, (std::vector<int32_t>{0})) << "the image's draw is the dirty-zone one";
  FlushScreen();
  EXPECT_EQ(FramePixel(100, 100), kFrameColour);
  EXPECT_EQ(FramePixel(110, 105), kBackground);
}

TEST_F(StaticGraphics, DrawToBackgroundPutsTheImageIntoTheEraseBuffer) {
  const Point p = At(100, 100);
  ErasingGraphic g(CONTROL_VISIBLE, 1, &p, nullptr, 0);
  const int16_t drawn = gDrawnOffscreen;
  g.DrawToBackground();
  // The redirected index has to be back in place, or drawing after this would go on into the Erase
  // buffer.
  EXPECT_EQ(gDrawnOffscreen, drawn);
  EXPECT_EQ(Pixel(EraseBuffer(), 110, 110), kSolidColour);
  EXPECT_EQ(Pixel(Drawn(), 110, 110), kOldDrawn);
  // Erasing the control from now on restores its image.
  g.Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 110, 110), kSolidColour);
}

TEST_F(StaticGraphics, SetImageKeepsTheRectangleForHitsAndErases) {
  const Point p = At(100, 100);
  StaticGraphic g(CONTROL_VISIBLE | CONTROL_ENABLED, 1, &p, int16_t(0), nullptr, 1);
  g.SetImage(1);
  EXPECT_EQ(g.image, images->table->Get(1));
  EXPECT_EQ(g.rect, (Rect{100, 100, 120, 110}));
  // The new image would reach x = 130, but the rectangle still ends at 120, so x = 125 misses.
  EXPECT_FALSE(g.HitTest(125, 105, 0)) << "inside the new image, outside the old rectangle";
  g.Draw(0);
  // Wipes what the draw left, so the background colour found below can come only from Erase.
  Fill(Drawn(), {0, 0, kWidth, kHeight}, kOldDrawn);
  g.Erase(0);
  EXPECT_EQ(Pixel(Drawn(), 119, 109), kBackground);
  EXPECT_EQ(Pixel(Drawn(), 125, 105), kOldDrawn);
  g.SetImage(-1);
  EXPECT_EQ(g.image, nullptr);
  fmtest::BoxCapture boxes;
  // Sets a valid image first, so that the failing index 2 has something to replace; the single box
  // comes from that second call.
  g.SetImage(1);
  g.SetImage(2);
  EXPECT_EQ(g.image, nullptr);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(g.rect, (Rect{100, 100, 120, 110}));
  SetAppActive(true);
}

TEST_F(StaticGraphics, APressWithoutACallbackIsTakenAndChangesNothing) {
  const Point p = At(100, 100);
  auto* g = new StaticGraphic(CONTROL_VISIBLE | CONTROL_ENABLED, 1, &p, int16_t(1), nullptr, 0);
  auto* behind = new StaticGraphic(CONTROL_VISIBLE | CONTROL_ENABLED, 1, &p, int16_t(1), nullptr, 0);
  static int behindFired = 0;
  // The initializer of a static runs once per process, so the count is set back for repeated runs.
  // Being static, it can be used by the handler without a capture.
  behindFired = 0;
  behind->SetClickHandler([](GolfButton*) { ++behindFired; });
  Screen screen;
  // Both controls cover the same rectangle; the one added first is offered the mouse first.
  ASSERT_EQ(screen.AddControl(g), ERR_NONE);
  ASSERT_EQ(screen.AddControl(behind), ERR_NONE);
  Move(105, 105);
  Button(true, 105, 105);
  Button(false, 105, 105);
  // Three events are queued: the move, the press and the release.
  Deliver(screen, 3);
  EXPECT_EQ(behindFired, 0) << "press and release stop at the first image";
  EXPECT_TRUE(g->MouseDown(105, 105, 0));
  EXPECT_TRUE(g->MouseUp(105, 105, 0));
  // Neither the press nor the release draws the image, so the Drawn buffer keeps its old colour.
  EXPECT_EQ(Pixel(Drawn(), 110, 110), kOldDrawn);
}

}  // namespace
