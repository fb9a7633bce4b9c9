// A label: one line, or a word-wrapped block, of text in the font of a
// bitmap-font slot, inside the control's rectangle. The text lives in a
// relocatable block that grows with it. Unlit and drawn through a pattern,
// the text takes its dim look; lighting it redraws it on the display at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/ui/golf_button.h"

// Style bits: the low byte is the alignment (0 or 2 left, 1 centred, 4
// right); this bit wraps the text inside the rectangle.
constexpr uint16_t STATIC_TEXT_WRAP = 0x100;

// The text record, as the templates give it (88 bytes); in the control's
// block the text runs on past these 64 bytes when it has grown.
struct StaticTextRecord {
  Rect rect;
  uint16_t style;
  int16_t fontIndex;  // bitmap-font slot
  uint32_t reserved;
  char text[64];
};
static_assert(sizeof(StaticTextRecord) == 88, "the templates are 88 bytes");
constexpr size_t kStaticTextOffset = offsetof(StaticTextRecord, text);

class StaticText : public GolfButton {
 public:
  StaticTextRecord* record = nullptr;  // while the block is locked
  MemHandle textHandle = 0;
  uint16_t capacity = 0;  // longest text the block holds
  uint32_t dimWhenNormal = 1;

  // Takes the template's rectangle and a copy of the whole template; a
  // template text without its NUL is cut at 63 characters.
  StaticText(uint32_t flags, uint16_t id, int16_t hotKey, const StaticTextRecord* textTemplate, Screen* owner);
  // No text block: GetText gives an empty text, SetText fails.
  StaticText(uint32_t flags, uint16_t id, int16_t hotKey, Screen* owner);
  ~StaticText() override;

  // Over what the Drawn buffer holds (no erase first); toScreen copies the
  // rectangle to the display, and without it nothing is marked dirty.
  void Draw(int32_t toScreen) override;
  void HighlightChanged() override;

  // Copies the text, cut to fit size bytes with its NUL; empty on failure.
  void GetText(char* buffer, size_t size);
  // Grows the block when the text is longer than any before; never shrinks.
  void SetText(const char* text);
  uint16_t GetStyle();
  int16_t GetFont();
  void SetFont(int16_t fontIndex);
  void SetStyle(uint16_t style);

 private:
  // Locks the record unless it is; *lockedHere tells the caller to unlock.
  bool Lock(bool* lockedHere);
  void Unlock();
  // Runs fn on the record, locked for it when it was not; a record that
  // cannot be locked is shown with ErrorBox (failure, not fatal).
  template <typename Fn>
  void WithRecord(int16_t failure, Fn fn);
  char* Text() { return reinterpret_cast<char*>(record) + kStaticTextOffset; }
};
