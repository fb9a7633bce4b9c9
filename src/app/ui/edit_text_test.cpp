/*
 * Exercises the text-entry field inside a captured, focused screen, both by calling its key
 * handler directly and by typing through the main loop. The fixture owns the screen and resets the
 * callback counters; each test starts a field through one helper and then checks the stored text,
 * the counters and the entry state.
 */
#include "app/ui/edit_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/ui/main_loop_testing.h"

namespace {

constexpr uint32_t kActive = CONTROL_ENABLED | CONTROL_VISIBLE;

int gFired = 0, gEscaped = 0;
void OnFire(GolfButton*) { ++gFired; }
void OnEscape(EditText*) { ++gEscaped; }

class EditTexts : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    // The counters are globals, so they would otherwise carry over from one test to the next.
    gFired = gEscaped = 0;
    // The field reads its entry mode from the current screen, so without this it would refuse the
    // keys.
    gCurrentScreen = &screen;
  }
  // A field in the screen, its entry started as an owner starts it.
  EditText* Start(const char* text, uint16_t maxLength) {
    StaticTextRecord t{};
    t.rect = Rect{100, 100, 400, 124};
    t.fontIndex = 0;
    std::strncpy(t.text, text, sizeof t.text - 1);
    auto* field = new EditText(kActive, 3, 0, &t, maxLength, &screen);
    // No escape callback by default; the Escape test adds one later.
    field->SetHandlers(OnFire, nullptr);
    EXPECT_EQ(screen.AddControl(field), ERR_NONE);
    // Keys are taken only with both the capture and the highlight set, so the helper sets both.
    screen.SetCapture(1);
    screen.SetFocus(field);
    field->SetHighlight(1);
    return field;
  }
  // One byte more than the edit buffer, so a stray caret after 255 characters would still fit.
  static std::string Text(EditText* f) {
    char buffer[kEditTextBuffer + 1];
    f->GetText(buffer, sizeof buffer);
    return buffer;
  }
  Screen screen;
};

TEST_F(EditTexts, TypedKeysAreCheckedAndLettersUpperCased) {
  struct Case {
    const char* name;
    uint32_t numeric, keepCase, allowAny;
    const char* typed;
    const char* stored;
  };
  // Each row turns on one option at most. Under allowAny the letters are still capitalised, since
  // keepCase stays 0.
  const Case cases[] = {
      {"the defaults refuse the digit", 0, 0, 0, "a1 b", "A B"},
      {"keepCase keeps the case", 0, 1, 0, "aB c", "aB c"},
      {"allowAny takes digits too", 0, 0, 1, "a1-b", "A1-B"},
      {"numeric takes a number whole and refuses letters", 1, 0, 0, "(1 234.5) -x", "(1 234.5) -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditText* field = Start("", 40);
    field->numeric = c.numeric;
    field->keepCase = c.keepCase;
    field->allowAny = c.allowAny;
    const std::string typed = c.typed;
    RunLoop([typed] { Type(typed); });
    EXPECT_EQ(Text(field), c.stored);
    // RemoveControl hands the field back and the test deletes it, so the next case starts with a
    // new one.
    delete screen.RemoveControl(field);
  }
}

TEST_F(EditTexts, AFullFieldSwallowsLettersButTakesBackspace) {
  EditText* field = Start("ABCDEFGH", 8);
  EXPECT_TRUE(field->KeyDown('x'));
  EXPECT_EQ(Text(field), "ABCDEFGH");
  // The refused letter returned early and left this flag set; without clearing it Backspace would
  // empty the whole text instead of removing the H.
  field->clearOnBackspace = 0;
  EXPECT_TRUE(field->KeyDown(KEY_BACKSPACE));
  EXPECT_EQ(Text(field), "ABCDEFG");
  EXPECT_TRUE(field->KeyDown(KEY_DELETE));
  EXPECT_EQ(Text(field), "ABCDEFG");
}

TEST_F(EditTexts, TheFirstBackspaceEmptiesAPrefilledText) {
  EditText* field = Start("PAR", 20);
  RunLoop([] { TapBackspace(); });
  EXPECT_EQ(Text(field), "");
  // The first Backspace used up the flag, so this one takes only the Y from "XY".
  RunLoop([] {
    Type("xy");
    TapBackspace();
  });
  EXPECT_EQ(Text(field), "X");
}

TEST_F(EditTexts, EnterAcceptsAndEndsTheEntry) {
  EditText* field = Start("", 20);
  RunLoop([] {
    Type("ok");
    TapEnter();
    Type("z");  // after the entry: no longer the field's
  });
  EXPECT_EQ(Text(field), "OK");
  EXPECT_EQ(gFired, 1);
  EXPECT_FALSE(screen.captured);
  EXPECT_FALSE(field->Highlighted());
}

TEST_F(EditTexts, EscapeIsTakenOnlyWithAnEscapeCallback) {
  EditText* field = Start("AB", 20);
  // Without a callback, Escape is reported as not taken and the entry goes on.
  EXPECT_FALSE(field->KeyDown(KEY_ESCAPE));
  EXPECT_TRUE(screen.captured);
  EXPECT_TRUE(field->Highlighted());
  field->SetHandlers(OnFire, OnEscape);
  RunLoop([] { TapEscape(); });
  EXPECT_EQ(gEscaped, 1);
  EXPECT_EQ(gFired, 0);
  EXPECT_FALSE(screen.captured);
  EXPECT_FALSE(field->Highlighted());
  EXPECT_EQ(Text(field), "AB");
}

TEST_F(EditTexts, TheLongestTextFitsTheEditBuffer) {
  EditText* field = Start("", 400);
  EXPECT_EQ(field->maxLength, 255);
  const std::string full(255, 'A');
  field->SetText(full.c_str());
  EXPECT_TRUE(field->KeyDown('b'));
  EXPECT_EQ(Text(field), full);
}

TEST_F(EditTexts, TheCaretBlinksAfterTheTextAndNeverJoinsIt) {
  EditText* field = Start("AB", 20);
  SlotFontMetrics m{};
  ASSERT_TRUE(SelectSlotFont(0, &Drawn(), kAlignLeft, nullptr, &m));
  // The field starts at x 100, so this is where the text ends and the caret begins.
  const int32_t end = 100 + GetTextWidth("AB", kAllText);
  const Rect caret{end + 1, 100, end + 14, 124};
  bool seenOn = false, seenOff = false;
  // The blink clock is shared by all fields, so the first Idle may come too early to draw. Each
  // later round waits 181 ms, longer than the 166 ms interval, so at least three blinks show both
  // phases.
  for (int i = 0; i < 4; ++i) {
    field->Idle();
    const bool on = Inked(caret);
    (on ? seenOn : seenOff) = true;
    EXPECT_EQ(Text(field), "AB");
    os::sleepms(kEditTextBlinkMs + 15);
  }
  EXPECT_TRUE(seenOn);
  EXPECT_TRUE(seenOff);
  // Under the main loop the blink runs from the idle ticks.
  RunLoop([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
  EXPECT_EQ(Text(field), "AB");
}

}  // namespace
