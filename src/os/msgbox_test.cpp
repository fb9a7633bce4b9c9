#include "os/msgbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

#include "os/time.h"
#include "os/window.h"
#include "tests/support/box_capture.h"
#include "tests/support/xserver.h"

namespace {

class MessageBoxes : public ::testing::Test {
 protected:
  void TearDown() override {
    os::setmessageboxcapture(nullptr);
    os::setmessageboxdisplay(nullptr);
  }
};

TEST_F(MessageBoxes, CaptureSeesTheBoxAndAnswersIt) {
  std::string text, title;
  unsigned style = 0;
  os::setmessageboxcapture([&](const char* x, const char* t, unsigned s) {
    text = x;
    title = t;
    style = s;
    return os::IDNO;
  });
  ::testing::internal::CaptureStderr();
  int answer = os::messagebox("Replace the saved game?", "Fairmoor", os::MB_YESNO | os::MB_ICONQUESTION);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, os::IDNO);
  EXPECT_EQ(text, "Replace the saved game?");
  EXPECT_EQ(title, "Fairmoor");
  EXPECT_EQ(style, os::MB_YESNO | os::MB_ICONQUESTION);
  // Standard error always gets the box, captured or not.
  EXPECT_EQ(err, "Fairmoor\nReplace the saved game?\n");
}

// Headless (the dummy video driver, or no SDL video at all) nobody can
// answer: the first button is taken at once instead of blocking.
TEST_F(MessageBoxes, WithoutADisplayTheFirstButtonAnswers) {
  struct Case {
    unsigned style;
    int answer;
  } cases[] = {{os::MB_OK, os::IDOK},          {os::MB_OKCANCEL, os::IDOK},     {os::MB_ABORTRETRYIGNORE, os::IDABORT},
               {os::MB_YESNOCANCEL, os::IDYES}, {os::MB_YESNO, os::IDYES},       {os::MB_RETRYCANCEL, os::IDRETRY},
               {os::MB_ICONHAND | 0xE, os::IDOK}};
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(os::messagebox("text\n", nullptr, c.style), c.answer) << c.style;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\ntext\n");  // no doubled line feed
  }
}

TEST_F(MessageBoxes, DisplayHookShowsTheBoxAndCanFail) {
  int shown = 0;
  os::setmessageboxdisplay([&](const char*, const char*, unsigned) { return ++shown == 1 ? os::IDCANCEL : 0; });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(os::messagebox("a", "b", os::MB_OKCANCEL), os::IDCANCEL);
  EXPECT_EQ(os::messagebox("a", "b", os::MB_OKCANCEL), os::IDOK);  // could not show: default
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, 2);
  // A capture takes precedence over the display.
  os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDRETRY; });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(os::messagebox("a", "b", os::MB_OKCANCEL), os::IDRETRY);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, 2);
}

TEST_F(MessageBoxes, SharedCaptureKeepsEveryBox) {
  ::testing::internal::CaptureStderr();
  {
    fmtest::BoxCapture capture(os::IDCANCEL);
    EXPECT_EQ(os::messagebox("one", "t", os::MB_OKCANCEL), os::IDCANCEL);
    capture.answer(os::IDRETRY);
    EXPECT_EQ(os::messagebox("two", "t", os::MB_RETRYCANCEL), os::IDRETRY);
    auto boxes = capture.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "one");
    EXPECT_EQ(boxes[1].style, os::MB_RETRYCANCEL);
  }
  EXPECT_EQ(os::messagebox("three", "t", os::MB_OKCANCEL), os::IDOK);  // released
  ::testing::internal::GetCapturedStderr();
}

// The person below looks for the box with a new client every tenth of a
// second. A server that reset whenever its last client left would drop a
// box whose connection came in at that moment, and the box would never show;
// the tests' server keeps running as it is, which shows in what a client
// left on it.
TEST(TestXServer, WhatAClientLeavesOnTheServerOutlastsTheClient) {
  const std::string xprop = fmtest::Which("xprop");
  if (xprop.empty()) GTEST_SKIP() << "xprop is not installed";
  fmtest::Xvfb x;
  if (!x.Start()) GTEST_SKIP() << "Xvfb is not available";
  const std::string root = "DISPLAY=" + x.display + " " + xprop + " -root ";
  ASSERT_EQ(std::system((root + "-f FM_MARK 8s -set FM_MARK kept").c_str()), 0);
  std::string seen;
  if (FILE* p = popen((root + "FM_MARK 2>&1").c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, p)) seen += line;
    pclose(p);
  }
  EXPECT_EQ(seen, "FM_MARK(STRING) = \"kept\"\n");
}

// A box asked for before the video starts (a refusal at start-up) is shown
// on the display all the same: here a person presses Escape in it, which
// answers Cancel, where a box never shown would answer OK.
TEST_F(MessageBoxes, BeforeTheVideoStartsTheBoxShowsOnTheDisplay) {
  // The box is asked for in a fresh process, whose video has not started;
  // that process runs this test again up to the statement, and must not
  // start a server or a person of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const std::string xdotool = fmtest::Which("xdotool"), xwininfo = fmtest::Which("xwininfo");
  if (xdotool.empty() || xwininfo.empty()) GTEST_SKIP() << "xdotool or xwininfo is not installed";
  fmtest::Xvfb x;
  std::thread person;
  if (!child) {
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not available";
    setenv("FM_BOX_DISPLAY", x.display.c_str(), 1);
    person = std::thread([&] {
      const std::string find = "DISPLAY=" + x.display + " " + xwininfo +
                               " -root -tree 2>/dev/null | awk '/\"SORRY\"/{print $1; exit}'";
      for (uint32_t start = os::ticks(); os::ticks() - start < 60000; os::sleepms(100)) {
        FILE* p = popen(find.c_str(), "r");
        char id[64] = {};
        const bool found = p && fgets(id, sizeof id, p) && id[0] == '0';
        if (p) pclose(p);
        if (!found) continue;
        std::string window(id);
        while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
        std::system(("DISPLAY=" + x.display + " " + xdotool + " key --window " + window + " Escape").c_str());
        return;
      }
      // Nobody saw a box: end the one that may be up unseen, so the test ends.
      x.Stop();
    });
  }
  EXPECT_EXIT(
      {
        setenv("DISPLAY", std::getenv("FM_BOX_DISPLAY"), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        _exit(os::messagebox("Only one Fairmoor Links game can run at a time.", "SORRY",
                             os::MB_OKCANCEL | os::MB_ICONHAND));
      },
      ::testing::ExitedWithCode(os::IDCANCEL), "SORRY");
  person.join();
  unsetenv("FM_BOX_DISPLAY");
}


// What a command prints, whole.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  return out;
}

// The client windows of the screen, bottom to top, as the window manager
// stacks them.
std::vector<unsigned long> Stacking(const std::string& display, const std::string& xprop) {
  std::vector<unsigned long> ids;
  const std::string out = Output("DISPLAY=" + display + " " + xprop + " -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
  for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
    ids.push_back(std::strtoul(out.c_str() + at, nullptr, 16));
  return ids;
}

size_t Place(const std::vector<unsigned long>& ids, unsigned long id) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return i;
  return ids.size();
}

// A box stays in sight of a person: when the window manager brings the
// game's window back while the box is up (a click on it, a task bar,
// Alt+Tab), the window goes down again or under the box. The full-screen
// window covered the box, and the game, waiting for an answer nobody could
// see, looked frozen.
TEST_F(MessageBoxes, TheBoxStaysInFrontOfTheGameWindowBroughtBack) {
  const std::string xdotool = fmtest::Which("xdotool"), xwininfo = fmtest::Which("xwininfo"),
                    xprop = fmtest::Which("xprop");
  if (xdotool.empty() || xwininfo.empty() || xprop.empty()) GTEST_SKIP() << "xdotool, xwininfo or xprop is missing";
  fmtest::Xvfb x;
  if (!x.Start("640x480x24")) GTEST_SKIP() << "Xvfb is not available";
  if (!x.StartWindowManager()) GTEST_SKIP() << "openbox is not available";
  fmtest::EnvSet display("DISPLAY", x.display.c_str()), driver("SDL_VIDEODRIVER", "x11");
  std::atomic<bool> ready{false}, done{false}, answered{false};
  std::atomic<os::hwnd> made{0};
  std::thread owner([&] {
    const os::hwnd w = os::createwindow("Fairmoor Links", nullptr, os::WS_VISIBLE | os::WS_POPUP, 0, 0, 0, 640, 480);
    made = w;
    ready = true;
    // Its events taken as the window thread takes them (a paint comes
    // until validated: one look a turn).
    while (!done) {
      os::Msg m;
      os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE);
      os::sleepms(5);
    }
    if (w) os::destroywindow(w);
  });
  while (!ready) os::sleepms(1);
  if (!made) {
    done = true;
    owner.join();
    GTEST_SKIP() << "no window on the test's display";
  }
  const std::string on = "DISPLAY=" + x.display + " ";
  auto idOf = [&](const std::string& find) {
    for (uint32_t start = os::ticks(); os::ticks() - start < 20000; os::sleepms(100)) {
      const std::string id = Output(on + find);
      if (id.rfind("0x", 0) == 0) return std::strtoul(id.c_str(), nullptr, 16);
    }
    return 0ul;
  };
  // Looked for before the box: SDL forks the box's process from this one,
  // and a pipe being opened just then would stay open in it.
  const unsigned long game =
      idOf(xwininfo + " -root -tree 2>/dev/null | awk '/\"Fairmoor Links\": \\(\"/{print $1; exit}'");
  if (!game) {
    done = true;
    owner.join();
    FAIL() << "the game's window never showed";
  }
  unsigned long box = 0;
  size_t gameAt = 0, boxAt = 0, stacked = 0;
  bool gameShown = true;
  std::string seen;
  // The asking thread's children before the box: the display's server and
  // its window manager.
  const std::string children = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  const auto childrenNow = [&] {
    std::set<long> pids;
    std::ifstream f(children);
    for (long pid = 0; f >> pid;) pids.insert(pid);
    return pids;
  };
  const std::set<long> before = childrenNow();
  std::thread person([&] {
    // The box's process first: a pipe opened before SDL forks it would
    // stay open in it, and the command reading that pipe would never end.
    for (uint32_t start = os::ticks(); os::ticks() - start < 20000; os::sleepms(20)) {
      const std::set<long> now = childrenNow();
      if (std::any_of(now.begin(), now.end(), [&](long pid) { return !before.count(pid); })) break;
    }
    box = idOf(xwininfo + " -root -tree 2>/dev/null | awk '/\"Could not save\"/{print $1; exit}'");
    if (box) {
      std::system((on + xdotool + " windowactivate " + std::to_string(game) + " 2>/dev/null").c_str());
      os::sleepms(1000);
      std::vector<unsigned long> stack = Stacking(x.display, xprop);
      for (int i = 0; i < 50 && (Place(stack, game) == stack.size() || Place(stack, box) == stack.size()); ++i) {
        os::sleepms(100);
        stack = Stacking(x.display, xprop);
      }
      gameAt = Place(stack, game);
      boxAt = Place(stack, box);
      stacked = stack.size();
      gameShown = Output(on + xwininfo + " -id " + std::to_string(game)).find("IsViewable") != std::string::npos;
      for (unsigned long id : stack) seen += " " + std::to_string(id);
      std::system((on + xdotool + " key --window " + std::to_string(box) + " Escape").c_str());
      // A box that does not take the key would hold the test for ever:
      // it goes with the server, and the answer tells.
      for (uint32_t start = os::ticks(); !answered && os::ticks() - start < 20000;) os::sleepms(50);
      if (!answered) x.Stop();
    } else {
      x.Stop();  // nobody saw it: the box goes with the server
    }
  });
  ::testing::internal::CaptureStderr();
  const int answer = os::messagebox("Error Writing file", "Could not save", os::MB_OKCANCEL | os::MB_ICONHAND);
  answered = true;
  ::testing::internal::GetCapturedStderr();
  person.join();
  done = true;
  owner.join();
  ASSERT_NE(box, 0ul) << "the box never showed";
  EXPECT_EQ(answer, os::IDCANCEL);
  ASSERT_LT(gameAt, stacked) << "the window manager does not stack the game's window " << game << ":" << seen;
  ASSERT_LT(boxAt, stacked) << "the window manager does not stack the box " << box << ":" << seen;
  EXPECT_TRUE(boxAt > gameAt || !gameShown) << "the box went under the game's window";
}

}  // namespace
