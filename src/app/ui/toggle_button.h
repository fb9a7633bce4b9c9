// A button that shows one text of a list of choices and steps to the next
// on a click, on Left or Right while it has the focus, or on Enter (Left
// through Activate steps back). Every step redraws the shown text and calls
// the fire callback, in which the owner reads currentChoice. A partner
// label is lit, shown and hidden with it.
//
// A toggle without choices neither steps nor draws, and currentChoice is
// always inside the list while there is one.
#pragma once
#include <cstdint>

#include "app/ui/inert_button.h"
#include "app/ui/static_text.h"
#include "app/util/memory.h"

struct ToggleTemplate {
  const Point* topLeft;  // handed to the base, which keeps nothing of it
  uint16_t firstChoice;
  uint16_t lastChoice;
  const char* const* choiceTable;
  const StaticTextRecord* labelTemplate;
  uint16_t labelId;  // 0: no label
};

constexpr uint16_t CONTROL_KIND_TOGGLE = 6;
// The shown choice is drawn centred in the white dialog font.
constexpr int16_t kToggleFontSlot = 0;

class ToggleButton : public InertButtonA {
 public:
  StaticText* label = nullptr;  // owned
  MemHandle choices = 0;        // text pointers; the texts are not copied
  uint32_t currentChoice = 0;
  uint16_t firstChoice = 0, lastChoice = 0;
  const char* const* choiceTable = nullptr;
  Rect savedRect = kEmptyRect;
  // The shown choice's text record, drawn as a one-line label in the
  // button's rectangle. Owned; in no screen.
  StaticText* shown = nullptr;

  ToggleButton(uint32_t flags, uint16_t id, int16_t hotKey, const ToggleTemplate* toggleTemplate, int16_t, int16_t,
               int16_t, uint32_t, Screen* owner);
  ~ToggleButton() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  void Activate(int16_t key) override;
  void Fire() override;
  void Draw(int32_t toScreen) override;
  void HighlightChanged() override;
  void SetHighlight(int on) override;
  void Show(int on, int redraw) override;
  Rect* GetRectPtr() override;
  virtual void ShowChoice();
  virtual bool HitTestChoice(int32_t x, int32_t y, uint8_t buttons);

  void SetRange(uint16_t first, uint16_t last);
  void SetRangeAndLabel(uint16_t labelIndex, uint16_t first, uint16_t last);
  void AddChoice(const char* text);
  void ClearChoices();
  // Out of the list: the last choice (or none for an empty list).
  void SetCurrent(uint32_t index);
  void SetShownText(const char* text);
  uint32_t ChoiceCount();
  const char* Choice(uint32_t index);

 private:
  void Step(bool back);
};
