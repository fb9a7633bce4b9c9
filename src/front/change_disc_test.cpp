#include "front/change_disc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/main_loop_testing.h"
#include "app/ui/sparkle.h"
#include "app/ui/widget_testing.h"
#include "app/util/app_flags.h"
#include "app/util/file_spec.h"
#include "course/load/course_list.h"
#include "tests/support/paths.h"

namespace {

constexpr uint16_t kBackground = 0x1082, kPanel = 0x2108, kFace = 0x0010, kLitFace = 0x0018;

// Images 86 to 89: the panel and the button faces (normal, lit, pressed).
std::vector<std::vector<uint8_t>> Pictures() {
  std::vector<std::vector<uint8_t>> banks(90);
  banks[86] = uitest::PictureBank(300, 215, kPanel);
  banks[87] = uitest::PictureBank(118, 30, kFace);
  banks[88] = uitest::PictureBank(118, 30, kLitFace);
  banks[89] = uitest::PictureBank(118, 30, 0x0008);
  return banks;
}

std::atomic<int> gOkCalls{0}, gCancelCalls{0}, gLastValue{-1};
void OnOk(int32_t value) {
  ++gOkCalls;
  gLastValue = value;
}
void OnCancel(int32_t value) {
  ++gCancelCalls;
  gLastValue = value;
}

// The screen below the dialog: its picture is the whole Erase buffer. Its
// list lives in the test's memory, so the fixture opens it after the memory
// system starts and closes it before the memory goes.
class BelowScreen : public Screen {
 public:
  void Close() {
    UnlockList();
    if (controls) HandleListDispose(controls, 1);
    controls = 0;
  }
  void Draw(int32_t) override {
    ++draws;
    const Rect all{0, 0, 800, 600};
    CopyBufferRect(&gOffscreens[gDrawnOffscreen], &all, &gOffscreens[gEraseOffscreen], &all);
  }
  int draws = 0;
};

// Where the message stands on the panel, clear of the buttons.
constexpr Rect kMessageArea{318, 180, 455, 300};
const Point kOkMiddle{329 + 59, 305 + 15}, kCancelMiddle{173 + 59, 305 + 15};

// The dialog over a screen of its own, with pictures of known colours in an
// installation of the test's, and a disc drive that starts empty.
class ChangeDisc : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    ASSERT_EQ(below.Open(2), ERR_NONE);
    images = std::make_unique<uitest::TestImages>(Pictures());
    install_ = images->dir;
    char tmpl[] = "/tmp/fm-disc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    disc_ = tmpl;
    std::filesystem::remove(disc_);  // the drive starts empty
    setenv("FAIRMOOR_DISC", disc_.c_str(), 1);
    // The dialog's font comes from the data set.
    const std::string font = std::string(fmtest::DataDir()) + "/DATA/FONTS/qrfadv14.ffn";
    ASSERT_TRUE(std::filesystem::exists(font)) << "the data target builds the data set";
    std::filesystem::create_directories(install_ + "/DATA/FONTS");
    std::filesystem::copy_file(font, install_ + "/DATA/FONTS/qrfadv14.ffn");
    savedFonts_ = gFontsDir;
    gFontsDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gFontsDir), ERR_NONE);
    FileSpec::AppendPath(&gFontsDir, "DATA|FONTS");
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    gDiscPresent = 1;
    gOkCalls = gCancelCalls = 0;
    gLastValue = -1;
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kBackground);
    Fill(EraseBuffer(), {100, 100, 200, 400}, 0xF81F);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kBackground);
    Show();
    os::notepointer(700, 550);
    gCurrentScreen = &below;
  }
  void TearDown() override {
    if (Dialog()) DropDialog();
    gCurrentScreen = nullptr;
    FreeCourseList();
    FreeBitmapFonts();
    gFontsDir = savedFonts_;
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    gDiscPresent = 1;
    unsetenv("FAIRMOOR_DISC");
    std::filesystem::remove_all(disc_);
    images.reset();
    below.Close();
    MainLoopTest::TearDown();
  }

  // A course folder below root ("install" or "disc").
  void PutCourse(const std::string& root, const std::string& folder) {
    const std::string dir = (root == "disc" ? disc_ + "/QRFPRO" : install_) + "/DATA/COURSES/" + folder;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/COURSE.DAT", std::ios::binary);
    for (int i = 0; i < 21; ++i) out << "0 0\r\n";
    out << folder << " Links\r\nA course.\r\n";
  }
  void AdvanceClock(uint32_t ms) {
    clock_ += ms;
    os::settickoffset(clock_);
  }
  void InsertDisc() { std::filesystem::create_directories(disc_ + "/QRFPRO"); }
  // A disc with a course on it, put in while the dialog may be polling: it
  // is made beside the drive and comes whole, as a real disc does, so that
  // no pass sees the disc before the course on it.
  void InsertDiscWithCourse(const std::string& folder) {
    const std::string drive = disc_;
    ASSERT_FALSE(std::filesystem::exists(drive)) << "the drive is empty";
    disc_ = drive + ".coming";
    InsertDisc();
    PutCourse("disc", folder);
    std::filesystem::rename(disc_, drive);
    disc_ = drive;
  }

  ChangeDiscDialog* Dialog() { return dynamic_cast<ChangeDiscDialog*>(gCurrentScreen); }
  // A dialog left up by the test.
  void DropDialog() {
    delete Dialog();
    gCurrentScreen = &below;
  }

  // The message area of the presented frame.
  static std::vector<uint16_t> MessagePixels() {
    const std::vector<uint16_t> frame = Frame();
    std::vector<uint16_t> out;
    for (int y = kMessageArea.top; y < kMessageArea.bottom; ++y)
      for (int x = kMessageArea.left; x < kMessageArea.right; ++x) out.push_back(frame[size_t(y) * kWidth + x]);
    return out;
  }
  // The look of every message, taken from the dialog before the test.
  void LearnMessages() {
    ChangeDiscDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    for (int s = 0; s < kChangeDiscMessages; ++s) {
      d->SetState(s);
      looks_[s] = MessagePixels();
      for (int t = 0; t < s; ++t) ASSERT_NE(looks_[s], looks_[t]) << s << " looks like " << t;
    }
    d->SetState(0);
  }
  bool WaitShown(int s) {
    return WaitFor([&] { return Shown() == s; });
  }
  static void ClickAt(const Point& p) {
    Move(p.x, p.y);
    Button(true, p.x, p.y);
    Button(false, p.x, p.y);
  }
  static void HotKey(char c) {
    Key(true, c);
    Key(false, c);
  }
  void Open(const char* name = "Marven Bay", int32_t redraw = 0, ChangeDiscCallback cancel = OnCancel) {
    ShowChangeDiscDialog(cancel, OnOk, name, redraw);
    LearnMessages();
  }

 public:
  // The message the display shows, or -1.
  int Shown() {
    const std::vector<uint16_t> now = MessagePixels();
    for (int s = 0; s < kChangeDiscMessages; ++s)
      if (now == looks_[s]) return s;
    return -1;
  }

 protected:
  std::unique_ptr<uitest::TestImages> images;
  BelowScreen below;
  std::string install_, disc_;
  FileSpec savedFonts_{};
  std::vector<uint16_t> looks_[kChangeDiscMessages];
  uint32_t clock_ = 0;
};

TEST_F(ChangeDisc, ShowsTheNameInItsFirstMessageAndAnEmptyNameAsCourse) {
  struct Case {
    const char* name;
    std::string kept;
  };
  const std::string longName(300, 'A');
  const Case cases[] = {{nullptr, "Course"},
                        {"Course", "Course"},
                        {"Marven Bay", "Marven Bay"},
                        {longName.c_str(), std::string(255, 'A')}};
  std::vector<std::vector<uint16_t>> shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept.substr(0, 12));
    ShowChangeDiscDialog(OnCancel, OnOk, c.name, 0);
    ChangeDiscDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->previousScreen, &below);
    EXPECT_EQ(d->state, 0);
    EXPECT_EQ(std::string(d->courseName), c.kept);
    shown.push_back(MessagePixels());
    // The panel is background now, the buttons are at their points.
    EXPECT_EQ(Pixel(EraseBuffer(), 163, 133), kPanel);
    EXPECT_EQ(Pixel(EraseBuffer(), 462, 347), kPanel);
    EXPECT_EQ(FramePixel(174, 306), kFace);
    EXPECT_EQ(FramePixel(330, 306), kFace);
    ASSERT_NE(d->cancelButton, nullptr);
    EXPECT_EQ(d->cancelButton->rect, (Rect{173, 305, 291, 335}));
    EXPECT_EQ(d->okButton->rect, (Rect{329, 305, 447, 335}));
    // The panel glints: a sparkle with the panel's rectangle as its region.
    auto* sparkle = dynamic_cast<SparkleControl*>(d->ControlAt(1));
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->regionCount, 1);
    EXPECT_EQ(sparkle->regions[0], (Rect{163, 133, 463, 348}));
    gCurrentScreen = &below;
    delete d;
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kBackground);
  }
  EXPECT_EQ(shown[0], shown[1]) << "no name is \"Course\"";
  EXPECT_NE(shown[0], shown[2]);
  bool lit = false;
  for (uint16_t p : shown[0]) lit |= p != kPanel;
  EXPECT_TRUE(lit) << "the message is drawn";
}

TEST_F(ChangeDisc, WithTheDiscInOkEndsOnTheFirstPass) {
  struct Case {
    bool courseOnDisc;
    bool byKey;
  };
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << c.courseOnDisc << c.byKey);
    gOkCalls = 0;
    gCurrentScreen = &below;
    std::filesystem::remove_all(disc_);
    InsertDisc();
    if (c.courseOnDisc) PutCourse("disc", "SEAVIEW");
    gDiscPresent = 0;  // no notice came: the dialog asks the drive
    Open();
    std::vector<int> seen;
    RunLoop([&] {
      if (c.byKey)
        HotKey('o');
      else
        ClickAt(kOkMiddle);
      EXPECT_TRUE(WaitFor([&] { return gOkCalls > 0 || Shown() == 2; }));
    });
    if (c.courseOnDisc) {
      EXPECT_EQ(gOkCalls, 1);
      EXPECT_EQ(gLastValue, 0);
      EXPECT_EQ(gCurrentScreen, &below);
      EXPECT_EQ(GetCourseCount(), 1);
    } else {
      EXPECT_EQ(gOkCalls, 0);
      ASSERT_NE(Dialog(), nullptr) << "the dialog stays";
      EXPECT_EQ(Dialog()->state, 2);
      EXPECT_EQ(Shown(), 2);
      DropDialog();
    }
    EXPECT_EQ(gDiscPresent, 1);
    EXPECT_EQ(gCancelCalls, 0);
  }
}

TEST_F(ChangeDisc, WithoutTheDiscOkLooksForFiveSecondsThenCannotFindItUntilCancel) {
  PutCourse("install", "MARVEN");
  static std::atomic<int> shownAtCancel{-1};
  static ChangeDisc* self = nullptr;
  self = this;
  Open("Marven Bay", 0, [](int32_t v) {
    shownAtCancel = self->Shown();
    OnCancel(v);
  });
  RunLoop([&] {
    ClickAt(kOkMiddle);
    ASSERT_TRUE(WaitShown(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Shown(), 1);
    AdvanceClock(kChangeDiscWaitMs + 1);
    ASSERT_TRUE(WaitShown(5));
    ClickAt(kCancelMiddle);
    ASSERT_TRUE(WaitFor([&] { return gCancelCalls > 0; }));
    // The polling has ended: a disc that comes now is not looked for.
    InsertDisc();
    PutCourse("disc", "SEAVIEW");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  EXPECT_EQ(gCancelCalls, 1);
  EXPECT_EQ(gLastValue, 0);
  EXPECT_EQ(shownAtCancel, 4) << "looking for courses, shown before the close";
  EXPECT_EQ(gOkCalls, 0);
  EXPECT_EQ(gCurrentScreen, &below);
}

TEST_F(ChangeDisc, CancelWithNoCourseAnywhereSaysSoAndEndsThePolling) {
  Open();
  RunLoop([&] {
    ClickAt(kOkMiddle);
    ASSERT_TRUE(WaitShown(1));
    ClickAt(kCancelMiddle);
    ASSERT_TRUE(WaitShown(3));
    InsertDisc();
    PutCourse("disc", "SEAVIEW");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(gOkCalls, 0);
    // CANCEL by its key, now that the disc holds a course.
    HotKey('c');
    ASSERT_TRUE(WaitFor([&] { return gCancelCalls > 0; }));
  });
  EXPECT_EQ(gCancelCalls, 1);
  EXPECT_EQ(gOkCalls, 0);
  EXPECT_EQ(gCurrentScreen, &below);
}

TEST_F(ChangeDisc, APressOffCancelKeepsPollingAndADiscThatComesIsFound) {
  Open();
  RunLoop([&] {
    ClickAt(kOkMiddle);
    ASSERT_TRUE(WaitShown(1));
    ClickAt(Point{600, 500});
    ClickAt(Point{kCancelMiddle.x, 340});  // just below CANCEL
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(gOkCalls + gCancelCalls, 0);
    InsertDiscWithCourse("SEAVIEW");
    EXPECT_TRUE(WaitFor([&] { return gOkCalls > 0; }));
  });
  EXPECT_EQ(gOkCalls, 1);
  EXPECT_EQ(gCancelCalls, 0);
  EXPECT_EQ(gCurrentScreen, &below);
}

TEST_F(ChangeDisc, TheClosePutsThePreviousScreenAndTheBackgroundBack) {
  InsertDisc();
  PutCourse("disc", "SEAVIEW");
  std::vector<uint16_t> background;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) background.push_back(Pixel(EraseBuffer(), x, y));
  for (int32_t redraw : {0, 1}) {
    SCOPED_TRACE(redraw);
    gOkCalls = 0;
    below.draws = 0;
    gCurrentScreen = &below;
    Open("Marven Bay", redraw);
    RunLoop([&] {
      ClickAt(kOkMiddle);
      EXPECT_TRUE(WaitFor([&] { return gOkCalls > 0; }));
    });
    ASSERT_EQ(gCurrentScreen, &below);
    EXPECT_EQ(below.draws, redraw);
    std::vector<uint16_t> erase;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) erase.push_back(Pixel(EraseBuffer(), x, y));
    EXPECT_EQ(erase, background);
    if (redraw) {
      EXPECT_EQ(Frame(), background) << "drawn again and shown whole";
    } else {
      EXPECT_EQ(FramePixel(200, 150), kPanel) << "left for the caller to repaint";
    }
  }
}

// A spot of the screen under the dialog that lights under the pointer.
class Spot : public Control {
 public:
  explicit Spot(Screen* owner_) : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 1, 0, 0, owner_) {}
  bool HitTest(int32_t x, int32_t y, uint8_t) override { return PointInRect(&rect, Point{x, y}); }
};

// The screen under the dialog takes up the pointer where it last saw it:
// the pointer moved to OK and rests there, over a spot of that screen, and
// the screen must see that move to light the spot. Taken as seen (the
// dialog saw it), a button there would miss the next click.
TEST_F(ChangeDisc, TheScreenUnderLightsWhatLiesUnderThePointerItLeftOn) {
  InsertDisc();
  PutCourse("disc", "SEAVIEW");
  auto* spot = new Spot(&below);
  spot->SetRect(Rect{kOkMiddle.x - 10, kOkMiddle.y - 10, kOkMiddle.x + 10, kOkMiddle.y + 10});
  ASSERT_EQ(below.AddControl(spot), ERR_NONE);
  os::notepointer(700, 550);
  below.Idle();
  ASSERT_FALSE(spot->Highlighted());
  Open();
  RunLoop([&] {
    ClickAt(kOkMiddle);
    EXPECT_TRUE(WaitFor([&] { return gOkCalls > 0; }));
  });
  ASSERT_EQ(gCurrentScreen, &below);
  below.Idle();
  EXPECT_TRUE(spot->Highlighted()) << "the spot under the resting pointer is lit";
}

}  // namespace
