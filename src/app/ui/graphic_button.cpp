/*
 * A press or a hot key is followed from start to release inside the handler that received it. Each
 * pass of the loop tests the pointer or key, lets ShowLook redraw if the answer changed, and polls
 * the input; after the release the normal look is drawn, the test is made once more and only then
 * does Fire run. Every look ends in StaticGraphic::Draw, with the pattern field choosing the
 * pressed one. CaptionButton keeps this tracking and adds its text in Draw and a change of face in
 * HighlightChanged.
 */
#include "app/ui/graphic_button.h"

#include <vector>

#include "app/res/ffn_font.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "app/util/input_poll.h"
#include "os/time.h"
#include "os/window.h"

namespace {

int16_t Lower(int16_t key) { return key >= 'A' && key <= 'Z' ? int16_t(key - 'A' + 'a') : key; }

// The window thread types a character for each repeat of a held key; the
// key loop takes the key-downs and key-ups, and this takes those characters,
// which would otherwise reach the screen as presses of their own after the
// release.
void DropTypedRepeats(int16_t key) {
  // The other characters are put back only after the queue has been emptied: reposted inside the
  // loop, they would be fetched again and it would not end. They keep their order among
  // themselves.
  std::vector<os::Msg> keep;
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE))
    if (Lower(int16_t(m.wp & 0xFFFF)) != Lower(key)) keep.push_back(m);
  for (const os::Msg& k : keep) os::postmessage(gMainWindow, k.message, k.wp, k.lp);
}

}  // namespace

GraphicButton::GraphicButton(uint32_t flags_, uint16_t id_, int16_t hotKey, const Point* topLeft)
    : StaticGraphic(flags_, id_, topLeft, int16_t(id_), nullptr, 1) {
  hotKeys[0] = hotKey;
}

GraphicButton::GraphicButton(uint32_t flags_, uint16_t id_, const Point* topLeft, int16_t imageIndex,
                             uint32_t translucent, Screen* owner_)
    : StaticGraphic(flags_, id_, topLeft, imageIndex, owner_, translucent) {}

GraphicButton::GraphicButton(uint32_t flags_, uint16_t id_, int16_t hotKey, const Point* topLeft,
                             int16_t imageIndex, uint32_t translucent, Screen* owner_)
    : StaticGraphic(flags_, id_, topLeft, imageIndex, owner_, translucent) {
  hotKeys[0] = hotKey;
}

GraphicButton::GraphicButton(uint32_t flags_, uint16_t id_, int16_t hotKey, const Rect* r, int16_t imageIndex,
                             uint32_t translucent, Screen* owner_)
    : StaticGraphic(flags_, id_, r, imageIndex, owner_, translucent) {
  hotKeys[0] = hotKey;
}

GraphicButton::~GraphicButton() = default;

void GraphicButton::DrawPressed(int32_t toScreen) {
  // Set for this one call and cleared after it, so the next Draw is plain again.
  pattern = &gButtonPattern;
  StaticGraphic::Draw(toScreen);
  pattern = nullptr;
}

void GraphicButton::ShowLook(bool pressed, bool* shown) {
  // Without this check each pass, about a millisecond apart, would copy the button to the display
  // and run its query callback.
  if (pressed == *shown) return;
  if (pressed)
    DrawPressed(1);
  else
    Draw(1);
  *shown = pressed;
}

void GraphicButton::Draw(int32_t toScreen) {
  StaticGraphic::Draw(toScreen);
  // DrawPressed calls StaticGraphic::Draw directly, so a disabled button does not come back into
  // this method.
  if (!Enabled()) DrawPressed(toScreen);
}

// The loops below run without the main loop: they read the window thread's
// input from the queue window, rest a millisecond a pass, and give up when
// the program is asked to end.
bool GraphicButton::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  matchedHotKey = 0;
  // Tested before IsActive, because a disabled button needs the result to decide whether the press
  // was on it.
  const bool hit = HitTest(x, y, buttons);
  if (!IsActive()) return Visible() && hit;
  if (!hit) return false;
  bool shown = false;
  int32_t releases = 0;
  for (;;) {
    ShowLook(HitTest(x, y, buttons), &shown);
    // The pointer is read before the button state, so when the loop breaks x and y hold the
    // position read in that same pass, and the last hit test uses it.
    int16_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    x = mx;
    y = my;
    if (!PollMouseButtons(&releases)) break;
    if (QuitPending()) {
      Draw(1);
      return true;
    }
    os::sleepms(1);
  }
  TakeRelease(releases);
  Draw(1);
  // The state is asked again because it may have changed during the loop. The hit test also moves
  // the click offset to the release point, which is what the callback reads.
  if (!IsActive() || !HitTest(x, y, buttons)) return false;
  Fire();
  return true;
}

bool GraphicButton::KeyDown(int16_t key) {
  if (!IsActive() || !MatchKey(key)) return false;
  bool shown = false;
  for (;;) {
    // The key stays the same throughout, so the look changes only if the hot keys do. Each match
    // also renews matchedHotKey.
    ShowLook(MatchKey(key), &shown);
    if (!WaitAnyKeyToggle()) break;
    if (QuitPending()) {
      DropTypedRepeats(key);
      Draw(1);
      return true;
    }
    os::sleepms(1);
  }
  DropTypedRepeats(key);
  Draw(1);
  if (!IsActive() || !MatchKey(key)) return false;
  Fire();
  return true;
}

// ---- CaptionButton --------------------------------------------------------

CaptionButton::CaptionButton(uint32_t flags_, uint16_t id_, int16_t hotKey, const Point* topLeft,
                             const int16_t faces[3], const char* caption_, int16_t captionSlot_, Screen* owner_)
    : GraphicButton(flags_, id_, hotKey, topLeft, faces[0], 1, owner_), caption(caption_), captionSlot(captionSlot_) {
  // The base constructor has already resolved faces[0] into image. Without it litFace stays null,
  // and HighlightChanged falls back to normalFace.
  normalFace = image;
  if (normalFace) litFace = ResolveImage(faces[1]);
}

CaptionButton::~CaptionButton() = default;

void CaptionButton::Draw(int32_t toScreen) {
  // Drawn with 0 so that the display gets face and caption in one copy, not the bare face first.
  GraphicButton::Draw(0);
  if (!Visible()) return;
  SlotFontMetrics m{};
  if (caption && image && SelectSlotFont(captionSlot, &gOffscreens[gDrawnOffscreen], kAlignCentre, nullptr, &m)) {
    // Half the spare height goes above the text: with top 100, bottom 120, ascent 10 and descent
    // 4, the spare 6 puts it at 103.
    const int32_t top = rect.top + (rect.bottom - rect.top - (m.ascent + m.descent)) / 2;
    DrawText((rect.left + rect.right) / 2, top, caption);
  }
  if (toScreen && !(flags & CONTROL_ZONES_ONLY)) CopyRectToDisplay(rect);
}

void CaptionButton::HighlightChanged() {
  image = Highlighted() && litFace ? litFace : normalFace;
  Draw(1);
}
