/*
 * Keeps a label's text, style and font slot in one relocatable block and draws the text into the
 * drawn buffer. The record pointer is valid only between Lock and Unlock, and null means unlocked.
 * The getters and the two small setters go through WithRecord, while SetText locks by hand because
 * it must let go of the block to resize it. Draw reads the record under a lock, and a change of
 * highlight draws straight through to the display.
 */
#include "app/ui/static_text.h"

#include <algorithm>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"

namespace {
constexpr uint16_t kTemplateCapacity = 63;
constexpr size_t kLongestText = 0xFFFE;  // capacity is 16 bits
}  // namespace

StaticText::StaticText(uint32_t flags_, uint16_t id_, int16_t hotKey, const StaticTextRecord* textTemplate,
                       Screen* owner_)
    : GolfButton(flags_, id_, CONTROL_KIND_STATIC_TEXT, hotKey, owner_) {
  rect = textTemplate->rect;
  textHandle = AllocHandle(sizeof(StaticTextRecord), 0);
  if (!textHandle) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  record = static_cast<StaticTextRecord*>(LockHandle(textHandle));
  if (!record) {
    ErrorBox(ERR_INVALID_HANDLE, 0);
    return;
  }
  CopyBytes(record, textTemplate, sizeof(StaticTextRecord));
  Text()[kTemplateCapacity] = 0;
  Unlock();
  capacity = kTemplateCapacity;
}

StaticText::StaticText(uint32_t flags_, uint16_t id_, int16_t hotKey, Screen* owner_)
    : GolfButton(flags_, id_, CONTROL_KIND_STATIC_TEXT, hotKey, owner_) {}

StaticText::~StaticText() {
  // A block that is still locked is unlocked before it is freed. A label built without a template
  // has handle 0 and nothing to free.
  if (record) Unlock();
  if (textHandle) FreeHandle(textHandle);
  textHandle = 0;
}

bool StaticText::Lock(bool* lockedHere) {
  *lockedHere = false;
  // A record locked earlier is reused and *lockedHere stays false, so WithRecord leaves it locked
  // for whoever locked it.
  if (record) return true;
  record = static_cast<StaticTextRecord*>(LockHandle(textHandle));
  if (!record) return false;
  *lockedHere = true;
  return true;
}

void StaticText::Unlock() {
  UnlockHandle(textHandle);
  record = nullptr;
}

// When the lock fails fn is skipped, so the caller's starting value is the result: style 0, font
// slot -1 or an empty buffer.
template <typename Fn>
void StaticText::WithRecord(int16_t failure, Fn fn) {
  bool here = false;
  if (!Lock(&here)) {
    ErrorBox(failure, 0);
    return;
  }
  fn();
  if (here) Unlock();
}

void StaticText::GetText(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = 0;
  WithRecord(ERR_INVALID_HANDLE, [&] {
    const size_t n = std::min(strnlen(Text(), capacity), size - 1);
    std::memcpy(buffer, Text(), n);
    buffer[n] = 0;
  });
}

void StaticText::SetText(const char* text) {
  if (!text) text = "";
  bool here = false;
  if (!Lock(&here)) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  const size_t n = std::min(std::strlen(text), kLongestText);
  const size_t old = strnlen(Text(), capacity);
  // A resize may move the block, so the pointer is given up first and taken afresh below.
  Unlock();
  if (n > capacity) {
    // Grown by the difference, and never short of the text with its NUL.
    const uint32_t size = GetHandleSize(textHandle);
    // With "abcde" in the 88-byte block, 100 characters need max(88 + 95, 24 + 100 + 1) = 183
    // bytes. As n exceeds capacity and old does not, the difference cannot wrap.
    const uint32_t grown = std::max<uint32_t>(uint32_t(size + (n - old)), uint32_t(kStaticTextOffset + n + 1));
    const ErrorCode err = SetHandleSize(textHandle, grown, 0);
    if (err != ERR_NONE) {
      ErrorBox(err, 0);
      return;
    }
    // Raised only after the resize has worked, so a failure leaves the old text and its limit in
    // force.
    capacity = uint16_t(n);
  }
  record = static_cast<StaticTextRecord*>(LockHandle(textHandle));
  if (!record) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  std::memcpy(Text(), text, n);
  Text()[n] = 0;
  Unlock();
}

uint16_t StaticText::GetStyle() {
  uint16_t style = 0;
  WithRecord(ERR_INVALID_HANDLE, [&] { style = record->style; });
  return style;
}

int16_t StaticText::GetFont() {
  int16_t slot = -1;
  WithRecord(ERR_INVALID_HANDLE, [&] { slot = record->fontIndex; });
  return slot;
}

void StaticText::SetFont(int16_t fontIndex) {
  WithRecord(ERR_INVALID_HANDLE, [&] { record->fontIndex = fontIndex; });
}

void StaticText::SetStyle(uint16_t style) {
  WithRecord(ERR_INVALID_HANDLE, [&] { record->style = style; });
}

// The slot's font stands its pen at the top of the line, so the baselines
// the placement works with are moved up by the ascent: one line stands on
// the rectangle's bottom edge, and a wrapped block starts a descent below
// its top.
void StaticText::Draw(int32_t toScreen) {
  if (!Visible()) return;
  bool here = false;
  if (!Lock(&here)) return;
  const uint16_t style = record->style;
  const uint8_t alignment = (style & 0xFF) ? uint8_t(style & 0xFF) : kAlignLeft;
  SlotFontMetrics m{};
  if (SelectSlotFont(record->fontIndex, &gOffscreens[gDrawnOffscreen], alignment, nullptr, &m)) {
    const void* saved = GetTextDrawTarget();
    if (!Highlighted() && pattern && dimWhenNormal) SetTextDrawTarget(pattern);
    if (style & STATIC_TEXT_WRAP) {
      DrawTextWrapped(m.descent, Text(), &rect, m.spacing);
    } else {
      // For a rectangle from 100 to 130 this one runs from 130 to 160, and the negative offset
      // lifts the line back above 130.
      const Rect below{rect.left, rect.bottom, rect.right, rect.bottom + (rect.bottom - rect.top)};
      DrawTextInRect(-(m.descent + 1) - m.ascent, Text(), &below);
    }
    SetTextDrawTarget(saved);
  }
  Unlock();
  if (toScreen) CopyRectToDisplay(rect);
}

void StaticText::HighlightChanged() { Draw(1); }
