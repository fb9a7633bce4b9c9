/*
 * Drives the control's socket from the client end and checks what comes out in the same process:
 * SDL events in the queue, joystick readings, answer lines and the socket file itself. The fixture
 * gives each test a fresh SDL, a private folder and a socket path. A test starts the control,
 * connects a client, sends a line and compares the answer, then drains the SDL queue to see what
 * the command pushed. No display presents frames here, so tests call testcontrolpresented()
 * themselves where a state is needed.
 */
#include "os/test_control.h"

#include <SDL.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/joystick.h"
#include "os/window.h"
#include "tests/support/control_client.h"
#include "tests/support/temp_dir.h"

namespace {

// Holds what the tests share. The control, its hook, the environment variable and SDL belong to
// the whole process, so TearDown has to undo all four or one test would leak into the next.
class TestControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);  // the dummy driver: as in the program
    // Initialising SDL may itself queue events, and the tests count events exactly.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The control refuses a folder that others may write, so the mode is set outright and not left
    // to the umask.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
    path_ = dir_ / "control";
  }
  // The control stops first: its thread is joined before the hook it may ask is cleared and before
  // SDL, into which it pushes events, shuts down.
  void TearDown() override {
    os::stoptestcontrol();
    os::settestcontrolstate(nullptr);
    unsetenv(os::TEST_CONTROL_VARIABLE);
    SDL_Quit();
  }
  // The variable is overwritten on each call, so one test can try several paths in turn.
  bool Start(const std::string& path) {
    setenv(os::TEST_CONTROL_VARIABLE, path.c_str(), 1);
    return os::starttestcontrol();
  }
  // Takes the waiting events off the queue, at most 64, so each call returns what came since the
  // last one. SDL_PeepEvents gives -1 on failure, which becomes an empty list.
  std::vector<SDL_Event> Events() {
    SDL_PumpEvents();
    std::vector<SDL_Event> out(64);
    const int n = SDL_PeepEvents(out.data(), 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
  }
  fmtest::TempDir dir_{"fm-control"};
  std::string path_;
};

}  // namespace

TEST_F(TestControl, IsAbsentWithoutTheVariable) {
  unsetenv(os::TEST_CONTROL_VARIABLE);
  EXPECT_FALSE(os::starttestcontrol());
  EXPECT_FALSE(os::testcontrolrunning());
  // A variable that is set but empty counts as not set.
  setenv(os::TEST_CONTROL_VARIABLE, "", 1);
  EXPECT_FALSE(os::starttestcontrol());
}

TEST_F(TestControl, TheSocketIsTheUsersOnlyInAFolderOfTheUsersOwn) {
  ASSERT_TRUE(Start(path_));
  struct stat st{};
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  os::stoptestcontrol();
  EXPECT_NE(lstat(path_.c_str(), &st), 0) << "the socket goes with the control";

  // A folder that others may write is refused; so is a file in the way.
  const std::string open = dir_ / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  // mkdir's mode is cut by the umask, chmod's is not, so the folder really is open to all.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  EXPECT_FALSE(Start(open + "/control"));
  EXPECT_NE(lstat((open + "/control").c_str(), &st), 0);
  EXPECT_FALSE(Start(dir_ / "missing/control"));
  const std::string taken = dir_ / "taken";
  FILE* f = std::fopen(taken.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(Start(taken));
  EXPECT_FALSE(os::testcontrolrunning());
}

TEST_F(TestControl, InputGoesInAsSdlEvents) {
  ASSERT_TRUE(Start(path_));
  fmtest::ControlClient c;
  ASSERT_TRUE(c.Connect(path_, 2000));
  EXPECT_EQ(c.Send("key Return"), "ok");
  std::vector<SDL_Event> ev = Events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].type, uint32_t(SDL_KEYDOWN));
  EXPECT_EQ(ev[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(ev[1].type, uint32_t(SDL_KEYUP));

  // A click moves the pointer first, hence three events: motion, button down, button up.
  EXPECT_EQ(c.Send("click 120 45 right"), "ok");
  ev = Events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].type, uint32_t(SDL_MOUSEMOTION));
  EXPECT_EQ(ev[1].type, uint32_t(SDL_MOUSEBUTTONDOWN));
  EXPECT_EQ(ev[1].button.button, SDL_BUTTON_RIGHT);
  EXPECT_EQ(ev[1].button.x, 120);
  EXPECT_EQ(ev[1].button.y, 45);
  EXPECT_EQ(ev[2].type, uint32_t(SDL_MOUSEBUTTONUP));

  EXPECT_EQ(c.Send("wheel 30 40 -2"), "ok");
  ev = Events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].type, uint32_t(SDL_MOUSEMOTION));
  EXPECT_EQ(ev[1].type, uint32_t(SDL_MOUSEWHEEL));
  EXPECT_EQ(ev[1].wheel.y, -2);
  EXPECT_EQ(ev[1].wheel.mouseX, 30);
  EXPECT_EQ(ev[1].wheel.mouseY, 40);

  EXPECT_EQ(c.Send("text golf"), "ok");
  ev = Events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_STREQ(ev[0].text.text, "golf");

  EXPECT_EQ(c.Send("keydown Left"), "ok");
  EXPECT_EQ(c.Send("close"), "ok");
  ev = Events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].type, uint32_t(SDL_KEYDOWN));
  EXPECT_EQ(ev[1].type, uint32_t(SDL_QUIT));

  // Bad commands are answered, and push nothing.
  for (const char* bad :
       {"key NoSuchKey", "click -1 5", "click 3", "wheel 3 4", "wheel 3 4 0", "wheel 3 4 x", "fly away", ""})
    EXPECT_EQ(c.Send(bad).rfind("error", 0), 0u) << bad;
  // Also shows that "click -1 5" and "wheel 3 4 0" fail before their pointer motion is queued.
  EXPECT_TRUE(Events().empty());
}

TEST_F(TestControl, AStickPluggedInIsReadThroughSdlsJoystickCalls) {
  ASSERT_TRUE(Start(path_));
  fmtest::ControlClient c;
  ASSERT_TRUE(c.Connect(path_, 2000));
  // Two axes, four buttons and one hat, so the valid indices are axes 0 to 1, buttons 0 to 3 and
  // hat 0.
  ASSERT_EQ(c.Send("stick plug 2 4 1"), "ok 0");
  EXPECT_EQ(c.Send("stick button 0 3 1"), "ok");
  EXPECT_EQ(c.Send("stick axis 0 0 32767"), "ok");
  EXPECT_EQ(c.Send("stick hat 0 0 8"), "ok");  // SDL_HAT_LEFT
  bool added = false;
  for (const SDL_Event& e : Events()) added = added || e.type == SDL_JOYDEVICEADDED;
  EXPECT_TRUE(added) << "the stick came as a device does";

  int id = -1;
  os::JoystickState st;
  // Other joysticks may be attached, so the stick is found by its state: button 3 alone down is 1
  // << 3 = 8.
  for (int i = 0; i < os::joystickcount() && id < 0; ++i)
    if (os::readjoystick(i, &st) && st.buttons == 8u) id = i;
  ASSERT_GE(id, 0) << "no stick holds its button 3";
  // Axes are read shifted by 32768: 32767 becomes 65535 (0xFFFF), and the untouched axis at 0
  // becomes 0x8000. The hat's left is 270 degrees, in hundredths 27000.
  EXPECT_EQ(st.x, 0xFFFFu);
  EXPECT_EQ(st.y, 0x8000u);
  EXPECT_EQ(st.pov, 27000u);

  // What the stick has not, and a stick that is not there, are refused.
  for (const char* bad : {"stick plug 1 2", "stick axis 0 2 0", "stick button 0 0 2", "stick hat 0 0 16",
                          "stick axis 0 0 40000", "stick wave 0 0 0", "stick axis 1 0 0"})
    EXPECT_EQ(c.Send(bad).rfind("error", 0), 0u) << bad;
  EXPECT_EQ(c.Send("stick pull 0"), "ok");
  EXPECT_FALSE(os::readjoystick(id, &st));
  EXPECT_EQ(c.Send("stick button 0 3 0"), "error no such stick");
}

TEST_F(TestControl, StateComesFromTheHookAtEachPresentation) {
  ASSERT_TRUE(Start(path_));
  int asked = 0;
  // The counter shows how often the hook ran: a second "state" without a presentation between
  // repeats Menu1. The line break must come back as a space, since an answer is one line.
  os::settestcontrolstate([&] { return "screen=Menu" + std::to_string(++asked) + "\nextra"; });
  fmtest::ControlClient c;
  ASSERT_TRUE(c.Connect(path_, 2000));
  EXPECT_EQ(c.State(), "");
  os::testcontrolpresented();
  // One line, whatever the hook says.
  EXPECT_EQ(c.State(), "screen=Menu1 extra");
  EXPECT_EQ(c.State(), "screen=Menu1 extra");
  os::testcontrolpresented();
  EXPECT_EQ(c.State(), "screen=Menu2 extra");
  EXPECT_EQ(c.Send("frame"), "error no frame");

  // A control started again has nothing presented yet.
  c.Close();
  os::stoptestcontrol();
  ASSERT_TRUE(Start(path_));
  fmtest::ControlClient again;
  ASSERT_TRUE(again.Connect(path_, 2000));
  EXPECT_EQ(again.State(), "");
}

// Clicks are given in the window's pixels: the test asks for its size.
TEST_F(TestControl, SizeIsTheWindowsOnceThereIsOne) {
  ASSERT_TRUE(Start(path_));
  fmtest::ControlClient c;
  ASSERT_TRUE(c.Connect(path_, 2000));
  EXPECT_EQ(c.Send("size"), "error no window");
  const os::hwnd w = os::createwindow("size", nullptr, os::WS_VISIBLE, 0, 0, 0, 320, 200);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(c.Send("size"), "size 320 200");
  os::destroywindow(w);
  EXPECT_EQ(c.Send("size"), "error no window");
}

TEST_F(TestControl, ALineThatNeverEndsDropsTheConnection) {
  ASSERT_TRUE(Start(path_));
  fmtest::ControlClient c;
  ASSERT_TRUE(c.Connect(path_, 2000));
  EXPECT_EQ(c.Send(std::string(5000, 'x')), "");
  // The control takes the next one.
  fmtest::ControlClient again;
  // One connection is served at a time, so an answer here proves the first was dropped, though its
  // client still exists.
  ASSERT_TRUE(again.Connect(path_, 2000));
  EXPECT_EQ(again.Send("key Space"), "ok");
}

// "press" clicks only a point the state names, and only once a frame gives
// the scale of the window's pixels.
TEST_F(TestControl, PressNeedsAPointOfTheStateAndAFrame) {
  ASSERT_TRUE(Start(path_));
  os::settestcontrolstate([] { return std::string("screen=MessageDialog box=1 @ok=400,350"); });
  fmtest::ControlClient c;
  ASSERT_TRUE(c.Connect(path_, 2000));
  // The hook is set but has not been asked yet, so the state names no points.
  EXPECT_EQ(c.Send("press ok"), "error no such point");  // nothing presented yet
  os::testcontrolpresented();
  EXPECT_EQ(c.Send("press cancel"), "error no such point");
  EXPECT_EQ(c.Send("press"), "error no such point");
  // The point is looked up before the frame, so a known name gets as far as the missing frame.
  EXPECT_EQ(c.Send("press ok"), "error no frame");
  EXPECT_TRUE(Events().empty());
}
