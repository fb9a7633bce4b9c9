/*
 * Checks the text controls and the entry field against a small made-up font of fixed pitch, 6
 * pixels a character and 12 high, so that positions can be worked out by hand. The fixture makes
 * the font and a black buffer, and CountFire counts the callbacks in gFired. The first half covers
 * rectangles, colours, the underline, hot keys and radio groups; expected layouts are measured
 * again through the font layer. The second half drives EditField with keys, clicks and a set
 * clock, reading back its text, caret and pixels. Many checks rely on the font selected last, so
 * the order of calls matters.
 */
#include "app/ui/text_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/edit_field.h"
#include "app/ui/ui_testing.h"

namespace {

using uitest::UiTest;

// Shared by the tests through CountFire, so SetUp sets it back to 0.
int gFired = 0;
void CountFire(GenericControl*) { ++gFired; }

constexpr uint32_t kOn = CONTROL_ENABLED | CONTROL_VISIBLE;

class TextTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gFired = 0;
    font = MakeFfnFont(6, 10);  // 6 pixels a character, 12 high with the shadow
    Fill(Drawn(), 0x0000);
  }
  void TearDown() override {
    // The controls hold this handle without owning it. A test's local controls are gone by the
    // time TearDown runs.
    FreeFfnFont(&font);
    UiTest::TearDown();
  }
  FfnFont font = nullptr;
};

// Layout and colours.

// The layouts are checked against the font layer's own measures (taken with
// the shadow, as the layout takes them), so that they hold for any face.
struct Measure {
  int32_t w, h;
};
// Passes the same arguments to SetFfnFont as Layout does and treats a null text as width 0. The
// font given stays selected when it returns.
Measure MeasureShadowed(FfnFont f, const char* text) {
  SetFfnFont(f, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0, 0, 1);
  return {text ? GetTextWidth(text, 255) : 0, GetFontHeight()};
}

TEST_F(TextTest, TheRectangleFollowsTheAlignment) {
  FfnFont five = MakeFfnFont(5, 10);
  struct Case {
    uint8_t alignment;
    FfnFont font;
    const char* text;
  };
  const Case cases[] = {
      {kAlignLeft, font, "abcde"},  {kAlignCentre, font, "abcde"}, {kAlignCentre, five, "abc"},
      {kAlignRight, font, "abcde"}, {kAlignLeft, font, nullptr},   {kAlignLeft, font, ""},
  };
  for (const Case& c : cases) {
    const Measure m = MeasureShadowed(c.font, c.text);
    // Starts as the left-aligned box; the two lines below replace it for the other alignments.
    // With a width of 30, centred text gives 35 to 65 and right-aligned text 19 to 52.
    Rect expect{50, 20, 50 + m.w, 20 + m.h};
    if (c.alignment == kAlignCentre) expect = {50 - m.w / 2, 20, 50 + m.w / 2, 20 + m.h};
    if (c.alignment == kAlignRight) expect = {50 - m.w - 1, 20, 52, 20 + m.h};
    TextControl t(50, 20, c.text, c.font, nullptr, 0, c.alignment, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
    EXPECT_EQ(t.rect, expect) << int(c.alignment) << " " << (c.text ? c.text : "(null)");
    EXPECT_EQ(m.h, 12);  // 10 and the shadow's 2
  }
  // Odd centred widths lose a pixel: half is rounded toward zero on both sides.
  const Measure odd = MeasureShadowed(five, "abc");
  // Makes sure the width really is odd, since an even one would lose no pixel and the check after
  // it would fail for the wrong reason.
  ASSERT_EQ(odd.w % 2, 1);
  TextControl t(50, 20, "abc", five, nullptr, 0, kAlignCentre, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  EXPECT_EQ(t.rect.right - t.rect.left, odd.w - 1);
  // No text: no width, the font's height.
  TextControl none(50, 20, nullptr, font, nullptr, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  EXPECT_EQ(none.rect, (Rect{50, 20, 50, 32}));
  FreeFfnFont(&five);
}

TEST_F(TextTest, SetTextAndSetPositionLayOutAgain) {
  TextControl t(10, 10, "ab", font, nullptr, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  const int32_t w = MeasureShadowed(font, "abcd").w;
  // If both texts were equally wide, a rectangle that was not laid out again could pass.
  ASSERT_GT(w, MeasureShadowed(font, "ab").w);
  t.SetText("abcd");
  EXPECT_EQ(t.rect, (Rect{10, 10, 10 + w, 22}));
  // The -1 keeps y at 10, so only the left and right edges move.
  t.SetPosition(20, -1);
  EXPECT_EQ(t.rect, (Rect{20, 10, 20 + w, 22}));
  t.SetPosition(20, 30);
  EXPECT_EQ(t.rect, (Rect{20, 30, 20 + w, 42}));
}

TEST_F(TextTest, DefaultColoursAreTheConvertedThirtyTwoBitOnes) {
  EXPECT_EQ(ArgbTo565(0xFFFFFFFF), kTextNormalColour);
  // Each channel loses its low bits: 0xAA becomes 21 in five bits and 42 in six, which pack to
  // 0xAD55.
  EXPECT_EQ(ArgbTo565(0xFFAAAAAA), kTextDimColour);
  EXPECT_EQ(ArgbTo565(0xFFFFFF50), kTextHighlightColour);
  EXPECT_EQ(ArgbTo565(0xFFAA0000), kTextPressedColour);
  EXPECT_EQ(ArgbTo565(0xFF0DE922), kTextSelectedColour);
  TextControl t(10, 10, "ab", font, nullptr, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  // Four different values show that no two colours are swapped; the order is normal, dim,
  // highlight, pressed.
  t.SetColors(1, 2, 3, 4);
  EXPECT_EQ(t.normalColour, 1u);
  EXPECT_EQ(t.dimColour, 2u);
  EXPECT_EQ(t.highlightColour, 3u);
  EXPECT_EQ(t.pressedColour, 4u);
  // Zeros bring the defaults back rather than keeping the values set just before.
  t.SetColors(0, 0, 0, 0);
  EXPECT_EQ(t.normalColour, kTextNormalColour);
  EXPECT_EQ(t.dimColour, kTextDimColour);
  EXPECT_EQ(t.highlightColour, kTextHighlightColour);
  EXPECT_EQ(t.pressedColour, kTextPressedColour);
}

// The cases differ by one step at a time. With STYLE_ON the pressed colour shows without a press,
// and an enabled label without a callback stays normal where a disabled one is dim.
TEST_F(TextTest, TheColourFollowsTheState) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool callback;
    uint32_t style;
    bool pressedInside;
    uint16_t expect;
  };
  const Case cases[] = {
      {"plain", kOn, true, 0, false, kTextNormalColour},
      {"highlighted", kOn | CONTROL_HIGHLIGHTED, true, 0, false, kTextHighlightColour},
      {"pressed inside", kOn | CONTROL_HIGHLIGHTED, true, 0, true, kTextPressedColour},
      {"switched on", kOn | CONTROL_HIGHLIGHTED, true, STYLE_ON, false, kTextPressedColour},
      {"disabled with action", CONTROL_VISIBLE, true, 0, false, kTextDimColour},
      {"disabled label", CONTROL_VISIBLE, false, 0, false, kTextDimColour},
      {"enabled label", kOn, false, 0, false, kTextNormalColour},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the pixel read below cannot be left over from the colour
    // before.
    Fill(Drawn(), 0x0000);
    TextControl t(10, 10, "ab", font, nullptr, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON, c.flags, c.style, nullptr);
    if (c.callback) t.fireCallback = CountFire;
    t.pressed = t.inside = c.pressedInside;
    t.Draw(0);
    EXPECT_EQ(Pixel(Drawn(), 10, 11), c.expect) << c.what;
    EXPECT_EQ(Pixel(Drawn(), 11, 20), 0x0000) << c.what;  // the black shadow below
  }
}

TEST_F(TextTest, AnInvisibleControlDrawsNothingAndAnEmptyOneOnlyMarksItsRectangle) {
  TextControl hidden(10, 10, "ab", font, nullptr, 0, kAlignLeft, 1, CONTROL_KIND_BUTTON, CONTROL_ENABLED, 0, nullptr);
  // The count is not reset again in this test: the hidden control leaves it at 0 and the empty one
  // takes it to 1.
  zonereset();
  hidden.Draw(0);
  EXPECT_EQ(Pixel(Drawn(), 10, 11), 0x0000);
  EXPECT_EQ(zonecount(), 0);
  // It has a hot key but no text, so there is no letter to underline and the area must stay black.
  TextControl empty(10, 10, nullptr, font, nullptr, 'a', kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  empty.Draw(0);
  EXPECT_EQ(zonecount(), 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(Pixel(Drawn(), x, y), 0x0000);
}

// The hot-key underline.

TEST_F(TextTest, TheUnderlineGoesUnderTheCapitalThenTheLowerCaseThenTheNextHotKey) {
  struct Case {
    const char* text;
    int16_t keys[2];
    uint8_t alignment;
    int letter;  // index of the underlined letter, -1 for none
  };
  const Case cases[] = {
      {"Open dOor", {'o', 0}, kAlignLeft, 0},  {"Hello World", {'o', 0}, kAlignLeft, 4},
      {"Hello World", {'W', 0}, kAlignLeft, 6}, {"Hello", {'z', 'e'}, kAlignLeft, 1},
      {"Hello", {'e', 0}, kAlignCentre, 1},     {"Hello", {'e', 0}, kAlignRight, 1},
      {"Hello", {'z', 'q'}, kAlignLeft, -1},    {"Play", {KEY_ALT + 'P', 0}, kAlignLeft, 0},
  };
  for (const Case& c : cases) {
    TextControl t(40, 10, c.text, font, nullptr, c.keys[0], c.alignment, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
    // The constructor takes one hot key; the second slot is filled by hand.
    t.hotKeys[1] = c.keys[1];
    // UnderlineRect does not select a font itself, so the test does it first, as Draw would.
    SetFfnFont(font, &Drawn(), c.alignment, 0xFFFF, 0, 0, 1);
    Rect expect = kEmptyRect;
    if (c.letter >= 0) {
      // The bar starts past the extent of the letters before it (less one),
      // from the left end of the drawn text, and is as wide as the letter
      // plus the next one's offset; 2 high, 3 above the line's bottom.
      const int i = c.letter;
      int32_t ex = 0, ey = 0, ew = 0, eh = 0, lx = 0, lw = 0, nx = 0;
      int32_t x0 = t.TextLeft(GetTextWidth(c.text, 255));
      if (i > 0) {
        // The letters before the hot key are measured as one run, not one by one, just as the
        // control does it.
        GetTextExtent(c.text, i, &ex, &ey, &ew, &eh);
        x0 += ex + ew - 1;
      }
      GetTextExtent(c.text + i, 1, &lx, &ey, &lw, &eh);
      if (c.text[i + 1]) GetTextExtent(c.text + i + 1, 1, &nx, &ey, &ew, &eh);
      const int32_t top = 10 + GetFontHeight() - 3;
      expect = {x0 + lx, top, x0 + lx + lw + nx, top + 2};
    }
    EXPECT_EQ(t.UnderlineRect(), expect) << c.text << " " << c.keys[0];
  }
  // With the fixed-pitch face the bar of "Hello World"'s 'o' lies under the
  // fifth character.
  TextControl t(10, 10, "Hello World", font, nullptr, 'o', kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  SetFfnFont(font, &Drawn(), kAlignLeft, 0xFFFF, 0, 0, 1);
  const Rect bar = t.UnderlineRect();
  // The fifth character covers x from 34 to 40. One pixel of slack on the left and two on the
  // right allow for the overlap and the shadow.
  EXPECT_GE(bar.left, 10 + 4 * 6 - 1);
  EXPECT_LE(bar.right, 10 + 5 * 6 + 2);
}

TEST_F(TextTest, TheUnderlineIsATranslucentGreyBarDrawnWithTheText) {
  TextControl t(10, 10, "Hello World", font, nullptr, 'o', kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  t.fireCallback = CountFire;
  t.Draw(0);
  const Rect bar = t.UnderlineRect();  // the font is still the one Draw selected
  ASSERT_EQ(bar.bottom - bar.top, 2);
  // 0x70 grey at alpha 0x70 over the black background (the shadow is black
  // too): the colour is taken as it is, the background's weighted by 255 - a
  // adds nothing, so the grey itself, packed.
  EXPECT_EQ(Pixel(Drawn(), bar.right - 1, bar.bottom - 1), 0x738E);
  EXPECT_EQ(Pixel(Drawn(), bar.left, bar.bottom - 1), 0x738E);
  // The pixels just right of, left of and below the bar stay black, which shows that the fill
  // keeps to its box.
  EXPECT_EQ(Pixel(Drawn(), bar.right, bar.bottom - 1), 0x0000);
  EXPECT_EQ(Pixel(Drawn(), bar.left - 1, bar.bottom - 1), 0x0000);
  EXPECT_EQ(Pixel(Drawn(), bar.left, bar.bottom), 0x0000);
}

// Hot keys.

TEST_F(TextTest, PlainTypingNeverMatchesAndAltWithTheLetterDoes) {
  TextControl t(10, 10, "Play", font, nullptr, 'p', kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0, nullptr);
  t.hotKeys[1] = KEY_ENTER;
  t.hotKeys[2] = KEY_F1;
  t.fireCallback = CountFire;
  // Plain letters are refused in both cases, so that typing can reach an entry field on the same
  // screen.
  EXPECT_FALSE(t.MatchKey('p'));
  EXPECT_FALSE(t.MatchKey('P'));
  EXPECT_FALSE(t.KeyDown('p'));
  EXPECT_TRUE(t.MatchKey(KEY_ALT + 'P'));
  // matchedHotKey counts from 1, since 0 stands for no match: slot 0 gives 1 and slot 1 gives 2.
  EXPECT_EQ(t.matchedHotKey, 1);
  EXPECT_TRUE(t.MatchKey(KEY_ENTER));
  EXPECT_EQ(t.matchedHotKey, 2);
  EXPECT_TRUE(t.MatchKey(KEY_F1));
  EXPECT_FALSE(t.MatchKey(KEY_ALT + 'Q'));
  EXPECT_TRUE(t.KeyDown(KEY_ALT + 'P'));
  // A matching key marks the control as pending; the callback is left for the queue.
  EXPECT_TRUE(t.style & STYLE_PENDING);
}

// Radio and check texts.

TEST_F(TextTest, SelectClearsTheRestOfTheGroupWithoutDrawing) {
  TextRadioButton a(10, 10, "a", font, nullptr, nullptr, 0, kAlignLeft, 1, 3, kOn, STYLE_ON, nullptr);
  TextRadioButton b(10, 30, "b", font, nullptr, &a, 0, kAlignLeft, 2, 3, kOn, 0, nullptr);
  TextRadioButton c(10, 50, "c", font, nullptr, &b, 0, kAlignLeft, 3, 3, kOn, 0, nullptr);
  EXPECT_FALSE(a.Selected());  // the style argument only reaches the base
  c.Select();
  a.Select();
  zonereset();
  // The middle member is chosen, so the walk has to go back to a and forward to c.
  b.Select();
  EXPECT_TRUE(b.Selected());
  EXPECT_FALSE(a.Selected());
  EXPECT_FALSE(c.Selected());
  // Neither a marked rectangle nor a text pixel may appear, because Select leaves drawing to its
  // caller.
  EXPECT_EQ(zonecount(), 0);
  EXPECT_EQ(Pixel(Drawn(), 10, 31), 0x0000);
}

TEST_F(TextTest, AMemberDeletedAloneLeavesTheGroupIntact) {
  TextRadioButton a(10, 10, "a", font, nullptr, nullptr, 0, kAlignLeft, 1, 3, kOn, 0, nullptr);
  // Made with new so that it can go before its neighbours, which locals could not do in this
  // order.
  auto* b = new TextRadioButton(10, 30, "b", font, nullptr, &a, 0, kAlignLeft, 2, 3, kOn, 0, nullptr);
  TextRadioButton c(10, 50, "c", font, nullptr, b, 0, kAlignLeft, 3, 3, kOn, 0, nullptr);
  delete b;
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.previous, &a);
  // Selecting a and then c shows that c can still walk back to a over the gap.
  a.Select();
  c.Select();
  EXPECT_FALSE(a.Selected());
}

TEST_F(TextTest, RadioColoursByState) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool selected, pressedInside;
    uint16_t expect;
  };
  // States are combined to show which one wins: selected beats highlighted, pressed beats
  // selected, and disabled beats selected.
  const Case cases[] = {
      {"plain", kOn, false, false, kTextNormalColour},
      {"selected", kOn | CONTROL_HIGHLIGHTED, true, false, kTextSelectedColour},
      {"highlighted", kOn | CONTROL_HIGHLIGHTED, false, false, kTextHighlightColour},
      {"pressed", kOn, true, true, kTextPressedColour},
      {"disabled", CONTROL_VISIBLE, true, false, kTextDimColour},
  };
  for (const Case& c : cases) {
    // The hot key is a letter of the text, so a base-class Draw would put a bar on rows 19 and 20.
    // The radio's own Draw must leave row 20 black.
    TextRadioButton r(10, 10, "ab", font, nullptr, nullptr, 'a', kAlignLeft, 1, 3, c.flags, 0, nullptr);
    r.fireCallback = CountFire;
    if (c.selected) r.Select();
    r.pressed = r.inside = c.pressedInside;
    r.Draw(0);
    EXPECT_EQ(Pixel(Drawn(), 10, 11), c.expect) << c.what;
    EXPECT_EQ(Pixel(Drawn(), 10, 20), 0x0000) << c.what;  // no underline
  }
}

TEST_F(TextTest, ACheckBoxNeedsNoActionAndTogglesWhenFired) {
  TextCheckBox box(10, 10, "Sound", font, nullptr, 's', kAlignLeft, 1, 3, kOn, 0, nullptr);
  EXPECT_TRUE(box.IsActive());
  // No callback is set yet, and the box still flips and redraws itself.
  box.Fire();
  EXPECT_TRUE(box.Selected());
  EXPECT_EQ(Pixel(Drawn(), 10, 11), kTextSelectedColour);
  box.fireCallback = CountFire;
  box.Fire();
  EXPECT_FALSE(box.Selected());
  // Two calls of Fire give a count of 1, as the callback was attached between them.
  EXPECT_EQ(gFired, 1);
  EXPECT_EQ(Pixel(Drawn(), 10, 11), kTextNormalColour);
  box.Enable(0, 1);
  EXPECT_EQ(Pixel(Drawn(), 10, 11), kTextDimColour);
}

// The entry field.

class Edit : public TextTest {
 protected:
  // The caller owns the field it gets; the tests wrap it in a unique_ptr, delete it in a callback
  // or add it to a screen. The callback is set here so that firing can be counted.
  EditField* Make(const char* text, int32_t width = 120, uint32_t maxLength = 10) {
    auto* e = new EditField(10, 10, width, font, nullptr, text, maxLength, 0, kAlignLeft, 5, CONTROL_KIND_BUTTON, kOn);
    e->fireCallback = CountFire;
    return e;
  }
  static std::string Text(const EditField* e) { return e->buffer; }
};

TEST_F(Edit, ItStartsWithItsTextTheCaretAtTheEndAndTheFieldsRectangle) {
  std::unique_ptr<EditField> e(Make("abc"));
  EXPECT_EQ(Text(e.get()), "abc");
  EXPECT_EQ(e->caretIndex, 3);
  // Three characters of 6 pixels from x = 10 put the caret at 28.
  EXPECT_EQ(e->caretX, 28);
  EXPECT_EQ(e->fontHeight, 12);
  // The box spans the given width of 120 and not the text's 18, so it does not change as the text
  // does.
  EXPECT_EQ(e->rect, (Rect{10, 10, 130, 22}));
  EXPECT_EQ(e->allowReservedChars, 0u);
  EXPECT_TRUE(e->IsActive());
  e->fireCallback = nullptr;
  // Like the check box, the field stays active without a callback.
  EXPECT_TRUE(e->IsActive());
}

TEST_F(Edit, EditingKeys) {
  struct Case {
    const char* start;
    std::vector<int16_t> keys;
    const char* text;
    int caret;
  };
  // Keys that change nothing, such as Delete at the end, Left at the start or Tab, are still
  // expected to be consumed. Escape restores the text and leaves the caret at 0.
  const Case cases[] = {
      {"abc", {'d'}, "abcd", 4},
      {"abc", {KEY_HOME, 'x'}, "xabc", 1},
      {"abc", {KEY_LEFT, KEY_LEFT, 'x'}, "axbc", 2},
      {"abc", {KEY_HOME, KEY_RIGHT, KEY_DELETE}, "ac", 1},
      {"abc", {KEY_LEFT, KEY_BACKSPACE}, "ac", 1},
      {"abc", {KEY_HOME, KEY_BACKSPACE}, "abc", 0},
      {"abc", {KEY_DELETE}, "abc", 3},
      {"abc", {KEY_RIGHT}, "abc", 3},
      {"abc", {KEY_HOME, KEY_LEFT}, "abc", 0},
      {"abc", {KEY_HOME, KEY_END}, "abc", 3},
      {"abc", {KEY_TAB}, "abc", 3},
      {"abc", {'x', 'y', KEY_ESCAPE}, "abc", 0},
      {"", {static_cast<int16_t>(0xE9)}, "\xE9", 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<EditField> e(Make(c.start));
    for (int16_t k : c.keys) EXPECT_TRUE(e->KeyDown(k)) << c.start << " " << k;
    EXPECT_EQ(Text(e.get()), c.text);
    EXPECT_EQ(e->caretIndex, c.caret) << c.text;
    EXPECT_EQ(e->caretX, 10 + 6 * c.caret) << c.text;
  }
}

TEST_F(Edit, RefusedKeysAreNotConsumedAndChangeNothing) {
  std::unique_ptr<EditField> e(Make("abc", 40, 5));
  // False means the field did not take the key, so it stays available to others. The list mixes
  // punctuation, navigation and function keys and a control code.
  for (int16_t k : {int16_t(':'), int16_t('*'), int16_t('?'), int16_t('|'), int16_t('\\'), int16_t('"'), KEY_UP,
                    KEY_F1, int16_t(7)}) {
    EXPECT_FALSE(e->KeyDown(k)) << k;
  }
  EXPECT_TRUE(e->KeyDown('d'));    // 4 characters, 24 + 6 < 40
  EXPECT_TRUE(e->KeyDown('e'));    // 5: the most
  EXPECT_FALSE(e->KeyDown('f'));   // longer than the maximum
  EXPECT_EQ(Text(e.get()), "abcde");
  // The width: 30 + 6 is less than 40, 36 + 6 is not.
  std::unique_ptr<EditField> narrow(Make("abcde", 40, 50));
  EXPECT_TRUE(narrow->KeyDown('f'));
  EXPECT_FALSE(narrow->KeyDown('g'));
  EXPECT_EQ(Text(narrow.get()), "abcdef");
  e->allowReservedChars = 1;
  // The text is already at its maximum of 5, so one character is removed to make room; otherwise
  // the length and not the colon would decide.
  e->KeyDown(KEY_BACKSPACE);
  EXPECT_TRUE(e->KeyDown(':'));
  EXPECT_EQ(Text(e.get()), "abcd:");
}

TEST_F(Edit, NoMaximumLengthLetsTypingPassTheBuffer) {
  std::unique_ptr<EditField> e(Make("", 100000, 100000));
  // 400 keys against a buffer that takes 255 characters and a NUL: the limits passed in are far
  // larger, so the buffer itself must stop the typing.
  for (int i = 0; i < 400; ++i) e->KeyDown(static_cast<int16_t>('a' + i % 26));
  EXPECT_EQ(Text(e.get()).size(), 255u);
  EXPECT_EQ(e->buffer[255], 0);
  e->KeyDown(KEY_HOME);
  // Inserting at the start of a full text would push the last character or the NUL out, so it has
  // to be refused.
  EXPECT_FALSE(e->KeyDown('z'));
  const std::string longText(300, 'q');
  e->SetText(longText.c_str());
  EXPECT_EQ(Text(e.get()), std::string(255, 'q'));
  EXPECT_EQ(e->caretIndex, 255);
  e->KeyDown(KEY_HOME);
  // More deletions than there are characters: the last 45 work on an empty text and must do
  // nothing.
  for (int i = 0; i < 300; ++i) e->KeyDown(KEY_DELETE);
  EXPECT_EQ(Text(e.get()), "");
}

TEST_F(Edit, AnyKeySequenceKeepsTheTextTerminatedWithinItsLimitsAndTheCaretOnIt) {
  // No Escape: it would keep taking the text back to its start, short of the limits.
  const int16_t specials[] = {KEY_BACKSPACE, KEY_DELETE, KEY_HOME, KEY_END, KEY_LEFT, KEY_RIGHT, KEY_TAB, KEY_END};
  size_t longest = 0;
  // The limits cover zero, one below the starting text's length, an ordinary one, both sides of
  // the buffer's end, and the largest value.
  for (uint32_t maxLength : {0u, 3u, 40u, 255u, 256u, 0xFFFFFFFFu}) {
    std::unique_ptr<EditField> e(Make("start", 100000, maxLength));
    // Odd limits (3, 255 and 0xFFFFFFFF) allow the reserved characters and even ones refuse them,
    // so both modes are run.
    e->allowReservedChars = maxLength & 1;
    // The sequence comes from a fixed seed, so a failing run can be repeated exactly.
    uint32_t seed = maxLength * 2654435761u + 1;
    for (int i = 0; i < 5000; ++i) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t r = seed >> 8;
      // Two of eight draws pick an editing key. The rest take codes from 0 to 0x13F, which include
      // control codes and values above one byte.
      const int16_t key = (r & 7) < 2 ? specials[(r >> 3) % 8] : static_cast<int16_t>((r >> 3) % 0x140);
      e->KeyDown(key);
      // Without a NUL, strnlen returns the buffer's full size, which the next line rejects.
      const size_t length = strnlen(e->buffer, sizeof e->buffer);
      ASSERT_LT(length, sizeof e->buffer);
      // The starting text of 5 characters may exceed a limit of 0 or 3, so 5 is the least bound.
      ASSERT_LE(length, std::max<size_t>(5, std::min<size_t>(maxLength, 255)));
      ASSERT_GE(e->caretIndex, 0);
      ASSERT_LE(static_cast<size_t>(e->caretIndex), length);
      ASSERT_EQ(e->caretX, 10 + 6 * e->caretIndex);
      longest = std::max(longest, length);
    }
  }
  EXPECT_EQ(longest, 255u);  // the unbounded runs reached the buffer's end
}

TEST_F(Edit, EscapeRestoresTheTextGivenLast) {
  std::unique_ptr<EditField> e(Make("first"));
  // A second text is given so that Escape can be seen to restore this one and not the
  // constructor's.
  e->SetText("second");
  e->KeyDown(KEY_BACKSPACE);
  e->KeyDown('X');
  EXPECT_EQ(Text(e.get()), "seconX");
  EXPECT_TRUE(e->KeyDown(KEY_ESCAPE));
  EXPECT_EQ(Text(e.get()), "second");
  EXPECT_EQ(e->caretIndex, 0);
  EXPECT_EQ(e->caretX, 10);
}

TEST_F(Edit, EnterFiresAtOnceWithoutSoundOrMessage) {
  std::unique_ptr<EditField> e(Make("abc"));
  EXPECT_TRUE(e->KeyDown(KEY_ENTER));
  // The callback has run by the time KeyDown returns, and nothing is left in the queue for
  // DispatchPending.
  EXPECT_EQ(gFired, 1);
  EXPECT_FALSE(e->style & STYLE_PENDING);
  EXPECT_EQ(DispatchPending(), 0);
}

EditField* gToDelete = nullptr;
void DeleteField(GenericControl*) {
  delete gToDelete;
  // Cleared so that the test can tell that the callback ran.
  gToDelete = nullptr;
}

TEST_F(Edit, AnEnterActionThatDeletesTheFieldIsSafe) {
  gToDelete = Make("abc");
  gToDelete->fireCallback = DeleteField;
  // The callback frees the field while its KeyDown is still running, so KeyDown must use no member
  // after firing and just return true.
  EXPECT_TRUE(gToDelete->KeyDown(KEY_ENTER));
  EXPECT_EQ(gToDelete, nullptr);
}

TEST_F(Edit, AHiddenFieldSwallowsEveryKey) {
  std::unique_ptr<EditField> e(Make("abc"));
  e->Show(0, 0);
  // Even keys that a visible field refuses, such as the colon and Up, count as consumed here. They
  // change no text and Enter does not fire.
  for (int16_t k : {int16_t('d'), int16_t(':'), KEY_UP, KEY_BACKSPACE, KEY_ENTER}) EXPECT_TRUE(e->KeyDown(k));
  EXPECT_EQ(Text(e.get()), "abc");
  EXPECT_EQ(gFired, 0);
}

TEST_F(Edit, AClickPlacesTheCaretBeforeTheCharacterUnderIt) {
  std::unique_ptr<EditField> e(Make("abcd"));
  EXPECT_FALSE(e->MouseUp(15, 12, 0));  // not highlighted: nothing
  EXPECT_EQ(e->caretIndex, 4);
  e->SetHighlight(1);
  struct Case {
    int x, index;
  };
  // 'c' covers 22 to 27.
  for (Case c : {Case{5, 0}, Case{10, 0}, Case{15, 0}, Case{16, 1}, Case{27, 2}, Case{28, 3}, Case{90, 4}}) {
    EXPECT_FALSE(e->MouseUp(c.x, 12, 0));
    EXPECT_EQ(e->caretIndex, c.index) << c.x;
    EXPECT_EQ(e->caretX, 10 + 6 * c.index) << c.x;
  }
}

TEST_F(Edit, TheCaretIsDrawnEvery300msWhileOn) {
  std::unique_ptr<EditField> e(Make("ab"));  // caret at x 22
  // One tick short of the interval, so nothing may be drawn yet.
  gTickNow = 299;
  EXPECT_TRUE(e->Idle());
  EXPECT_EQ(Pixel(Drawn(), 22, 10), 0x0000);
  gTickNow = 300;
  e->Idle();
  EXPECT_EQ(Pixel(Drawn(), 22, 10), 0xFFFF);
  // The caret is as high as the font: 12 rows, from 10 to 21.
  EXPECT_EQ(Pixel(Drawn(), 22, 21), 0xFFFF);
  EXPECT_EQ(Pixel(Drawn(), 22, 22), 0x0000);
  EXPECT_EQ(e->lastCaretTime, 300u);
  e->HideCaret();
  e->KeyDown(KEY_HOME);  // an edit turns it on again
  EXPECT_TRUE(e->CaretOn());
  e->HideCaret();
  Fill(Drawn(), 0);
  gTickNow = 1000;
  e->Idle();
  // Home moved the caret to x = 10, so that column is read. The interval has long passed, but a
  // hidden caret must not be drawn.
  EXPECT_EQ(Pixel(Drawn(), 10, 10), 0x0000);
}

TEST_F(Edit, OnAScreenTypingReachesTheFirstFieldAndNotALetterButton) {
  Screen screen;
  // Its hot key is a letter typed below and it is added before the field, so a button that matched
  // plain letters would take the key first.
  auto* button = new TextControl(10, 50, "Quit", font, &screen, 'q', kAlignLeft, 1, CONTROL_KIND_BUTTON, kOn, 0,
                                 nullptr);
  button->fireCallback = CountFire;
  EditField* e = Make("");
  ASSERT_EQ(screen.AddControl(button), ERR_NONE);
  ASSERT_EQ(screen.AddControl(e), ERR_NONE);
  for (int16_t k : {int16_t('q'), int16_t('u'), KEY_LEFT, int16_t('x')}) EXPECT_TRUE(screen.KeyDown(k));
  // After "qu", Left puts the caret between the two letters, so the x lands there.
  EXPECT_EQ(Text(e), "qxu");
  EXPECT_FALSE(button->style & STYLE_PENDING);
  // Enter on the focused field goes through the screen's Enter rule: it is
  // activated, and fires from the queue after its click.
  screen.SetFocus(e);
  EXPECT_TRUE(screen.KeyDown(KEY_ENTER));
  EXPECT_EQ(gFired, 0);
  EXPECT_TRUE(e->style & STYLE_PENDING);
  EXPECT_FALSE(screen.Idle());
  // The one pending entry is the field's, and the callback runs from here, unlike an Enter given
  // straight to the field's own KeyDown.
  EXPECT_EQ(DispatchPending(), 1);
  EXPECT_EQ(gFired, 1);
  // With Alt the same letter reaches the button even while the field has the focus.
  EXPECT_TRUE(screen.KeyDown(KEY_ALT + 'Q'));
  EXPECT_TRUE(button->style & STYLE_PENDING);
}

}  // namespace
