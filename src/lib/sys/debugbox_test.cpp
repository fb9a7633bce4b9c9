/*
 * Runs the prompts with a scripted mouse and a painter that records its calls as text. SetUp
 * installs the mouse callbacks over an empty key queue; a test then queues keys, may set the
 * painter, calls a prompt and compares the answer, the record or the exit status. TearDown takes
 * the callbacks and the painter away, as both are shared by the whole process.
 */
#include "lib/sys/debugbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/sys/input.h"
#include "lib/sys/winthread.h"

namespace {

// Mouse buttons as a script of reads: each read takes the next value, the
// last one stays.
std::vector<int> gReads;
size_t gReadAt = 0;
int scriptedread() {
  int v = gReads.empty() ? 0 : gReads[std::min(gReadAt, gReads.size() - 1)];
  ++gReadAt;
  return v;
}

std::vector<std::string> gPaint;
// Shows minus hides: -1 while the pointer is hidden, 0 once the calls balance.
int gPointer = 0;
void* paintsave(int x, int y, int w, int h) {
  gPaint.push_back("save " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                   std::to_string(h) + " pointer " + std::to_string(gPointer));
  // The address is a token: paintrestore compares it to see that debugbox hands back what save
  // returned.
  return &gPaint;
}
void paintdraw(const char* text, int, int, int, int) { gPaint.push_back(std::string("draw ") + text); }
void paintrestore(void* saved, int, int, int, int) {
  gPaint.push_back(saved == &gPaint ? "restore pointer " + std::to_string(gPointer) : "restore wrong");
}
const DebugBoxPainter kPainter{paintsave, paintdraw, paintrestore};

class DebugBox : public ::testing::Test {
 protected:
  void SetUp() override {
    initkeyqueue();
    clearkeyqueue();
    gReads.clear();
    gReadAt = 0;
    gPaint.clear();
    gPointer = 0;
    mousecallbacks = MouseCallbacks{[] { --gPointer; }, [] { --gPointer; }, [] { ++gPointer; }, scriptedread};
  }
  void TearDown() override {
    mousecallbacks = MouseCallbacks{};
    debugboxpainter.store(nullptr);
  }
};

// With reads {0, 1} the 0 ends the wait for held buttons and the 1 answers yes. In {1, 1, 0, 0, 1}
// the third read ends that wait and the fifth answers.
TEST_F(DebugBox, KeysAndButtonsAnswerYesOrNo) {
  struct Case {
    uint16_t key;
    std::vector<int> reads;
    int mask;
    int answer;
  } cases[] = {
      {'Y', {0}, 7, 1},      {'y', {0}, 7, 1},   {'n', {0}, 7, 0},     {'q', {0}, 7, 0},
      {0x4B00, {0}, 7, 0},   {0, {0, 1}, 7, 1},  {0, {0, 0, 2}, 7, 0}, {0, {0, 4}, 7, 0},
      // A button held when the box opens is waited out first.
      {0, {1, 1, 0, 0, 1}, 7, 1},
      // Buttons outside the mask are no answer: only the key ends the wait.
      {'n', {2}, 1, 0},
  };
  for (const Case& c : cases) {
    clearkeyqueue();
    if (c.key) putkeyqueue(c.key, 0x15, 0);
    gReads = c.reads;
    gReadAt = 0;
    EXPECT_EQ(debugbox("Exit (Y/N)", 240, 292, 160, 24, c.mask), c.answer) << "key " << c.key;
  }
}

TEST_F(DebugBox, PaintsUnderAHiddenPointerAndPutsThePixelsBack) {
  debugboxpainter.store(&kPainter);
  putkeyqueue(' ', 0x39, 0);
  displaywidth.store(800);
  displayheight.store(600);
  // 800 / 2 - 144 = 256 and 600 / 2 - 8 = 292 give the place that save records.
  debugpausebox();
  EXPECT_EQ(gPaint, (std::vector<std::string>{"save 256,292 288x24 pointer -1",
                                              "draw PAUSE - PRESS ANY KEY TO RESUME", "restore pointer -1"}));
  EXPECT_EQ(gPointer, 0);
}

// No painter is set, so both prompts write to standard error; a second prompt that returned would
// end the child with 9.
TEST_F(DebugBox, ExitPromptEndsTheProgramOnYes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        initkeyqueue();
        putkeyqueue('n', 0x31, 0);
        debugexitprompt();  // no: returns
        std::fprintf(stderr, "answered no\n");
        putkeyqueue('y', 0x15, 0);
        debugexitprompt();
        _exit(9);
      },
      ::testing::ExitedWithCode(0), "Exit \\(Y/N\\)\nanswered no\nExit \\(Y/N\\)");
}

TEST_F(DebugBox, HotKeysReachThePrompts) {
  clearhotkeys();
  initdebugkeys();
  putkeyqueue(0x10, 0x19, 0);  // Ctrl+P: the pause box ...
  putkeyqueue('z', 0x2C, 0);   // ... which the next key closes
  putkeyqueue('k', 0x25, 0);
  EXPECT_EQ(getkeyfiltered(), 0);
  EXPECT_EQ(getkeyfiltered(), 'k');
  clearhotkeys();
}

}  // namespace
