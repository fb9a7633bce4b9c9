/*
 * Keeps a list of text pointers taken from a shared table and draws the one at currentChoice
 * through a private StaticText. Input reaches Step, which moves the index round the list and
 * leaves ShowChoice to set the text, redraw and call back. SetRange rebuilds the list but not the
 * shown text, which follows once SetCurrent has run.
 */
#include "app/ui/toggle_button.h"

#include <cstring>

#include "app/res/ffn_font.h"
#include "app/util/error_box.h"
#include "app/util/handle_list.h"
#include "app/util/offscreen.h"

ToggleButton::ToggleButton(uint32_t flags_, uint16_t id_, int16_t hotKey, const ToggleTemplate* t, int16_t a,
                           int16_t b, int16_t c, uint32_t d, Screen* owner_)
    : InertButtonA(flags_, id_, hotKey, t->topLeft, a, b, c, d, owner_) {
  kind = CONTROL_KIND_TOGGLE;
  if (t->labelId != 0 && t->labelTemplate) {
    label = new StaticText(flags_, t->labelId, 0, t->labelTemplate, nullptr);
    if (!label) ErrorBox(ERR_MEMORY_FULL, 0);
  }
  StaticTextRecord record{};
  record.style = kAlignCentre;
  record.fontIndex = kToggleFontSlot;
  shown = new StaticText(CONTROL_VISIBLE, 0, 0, &record, nullptr);
  if (!shown) ErrorBox(ERR_MEMORY_FULL, 0);
  choices = HandleListNew(10, sizeof(const char*), nullptr);
  if (!choices) ErrorBox(ERR_MEMORY_FULL, 0);
  // SetRange fills the list from the table, so both have to be in place before it runs.
  choiceTable = t->choiceTable;
  SetRange(t->firstChoice, t->lastChoice);
}

ToggleButton::~ToggleButton() {
  delete label;
  label = nullptr;
  delete shown;
  shown = nullptr;
  if (choices) HandleListDispose(choices, 0);
  choices = 0;
}

uint32_t ToggleButton::ChoiceCount() {
  if (!choices) return 0;
  auto* h = static_cast<HandleListHeader*>(LockHandle(choices));
  const uint32_t n = h ? h->count : 0;
  UnlockHandle(choices);
  return n;
}

const char* ToggleButton::Choice(uint32_t index) {
  if (!choices) return nullptr;
  auto* h = static_cast<HandleListHeader*>(LockHandle(choices));
  const char* text = nullptr;
  // The text lies outside the list, so the pointer copied out stays usable after the unlock.
  if (h && index < h->count) std::memcpy(&text, HandleListItem(h, index), sizeof text);
  UnlockHandle(choices);
  return text;
}

void ToggleButton::ClearChoices() {
  if (!choices) return;
  if (auto* h = static_cast<HandleListHeader*>(LockHandle(choices))) HandleListRemove(h, 0, h->count);
  UnlockHandle(choices);
  currentChoice = 0;
}

void ToggleButton::AddChoice(const char* text) {
  if (choices && HandleListAppend(choices, &text, 1) != ERR_NONE) ErrorBox(ERR_MEMORY_FULL, 0);
}

void ToggleButton::SetRange(uint16_t first, uint16_t last) {
  firstChoice = first;
  lastChoice = last;
  // ClearChoices resets the index to 0, so it is saved across the rebuild.
  const uint32_t was = currentChoice;
  ClearChoices();
  currentChoice = was;
  // Both ends count, and a first above last adds nothing. A 16-bit counter could never pass a last
  // of 65535.
  for (uint32_t i = first; choiceTable && i <= last; ++i) AddChoice(choiceTable[i]);
  // Held inside the new list.
  const uint32_t n = ChoiceCount();
  currentChoice = n == 0 ? 0 : (currentChoice < n ? currentChoice : n - 1);
}

void ToggleButton::SetRangeAndLabel(uint16_t labelIndex, uint16_t first, uint16_t last) {
  SetRange(first, last);
  // labelIndex counts from the start of the whole table, not from first; 0 leaves the label's text
  // alone.
  if (labelIndex != 0 && label && choiceTable) label->SetText(choiceTable[labelIndex]);
}

void ToggleButton::SetCurrent(uint32_t index) {
  const uint32_t n = ChoiceCount();
  if (n == 0) return;
  currentChoice = index < n ? index : n - 1;
  SetShownText(Choice(currentChoice));
}

void ToggleButton::SetShownText(const char* text) {
  if (shown)
    shown->SetText(text);
  else
    ErrorBox(ERR_MEMORY_FULL, 0);
}

void ToggleButton::Step(bool back) {
  const uint32_t n = ChoiceCount();
  if (n == 0) return;
  // The ends are tested before moving because the index is unsigned: with three choices, back from
  // 0 gives 2 and forward from 2 gives 0.
  if (back)
    currentChoice = currentChoice == 0 ? n - 1 : currentChoice - 1;
  else
    currentChoice = currentChoice + 1 >= n ? 0 : currentChoice + 1;
  ShowChoice();
}

void ToggleButton::Activate(int16_t key) { Step(key == KEY_LEFT); }
void ToggleButton::Fire() { Step(false); }

// The callback field itself, not Fire: the choice must not step again.
void ToggleButton::ShowChoice() {
  if (ChoiceCount() == 0) return;
  SetCurrent(currentChoice);
  // Comes before Draw, which paints only the text and would otherwise leave the old choice beneath
  // the new one.
  CopyBufferRect(&gOffscreens[gDrawnOffscreen], &rect, &gOffscreens[gEraseOffscreen], &rect);
  Draw(0);
  // Last, so the owner finds the new index set and its text drawn.
  if (fireCallback) fireCallback(this);
}

bool ToggleButton::HitTestChoice(int32_t x, int32_t y, uint8_t buttons) { return GolfButton::HitTest(x, y, buttons); }

bool ToggleButton::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!IsActive() || !HitTestChoice(x, y, buttons)) return false;
  Fire();
  return true;
}

bool ToggleButton::KeyDown(int16_t key) {
  if (!Highlighted() || (key != KEY_LEFT && key != KEY_RIGHT)) return false;
  // Both arrows step forward here; only Activate turns KEY_LEFT into a step back.
  Fire();
  return true;
}

// The rectangle itself is left to ShowChoice and the screen's passes.
void ToggleButton::Draw(int32_t toScreen) {
  if (!Visible()) return;
  if (shown && ChoiceCount() != 0) {
    shown->SetRect(rect);
    // Through the pattern whatever the highlight: the label is drawn unlit.
    shown->pattern = pattern;
    shown->flags = CONTROL_VISIBLE;
    shown->Draw(0);
  }
  if (label && label->Visible()) label->Draw(toScreen);
}

void ToggleButton::HighlightChanged() {
  if (label) label->HighlightChanged();
}

void ToggleButton::SetHighlight(int on) {
  if (label) label->SetHighlight(on);
  Control::SetHighlight(on);
}

void ToggleButton::Show(int on, int redraw) {
  // The flags change before any drawing because Draw returns at once for a hidden toggle. With
  // redraw 0 the pixels stay as they are.
  SetFlags(CONTROL_VISIBLE, on);
  if (label) label->SetFlags(CONTROL_VISIBLE, on);
  if (!redraw) return;
  if (on) {
    Draw(0);
  } else {
    Erase(0);
    if (label) label->Erase(0);
  }
}

Rect* ToggleButton::GetRectPtr() {
  // Hands out a copy: writing through the pointer does not move the button, and the next call
  // overwrites it.
  savedRect = rect;
  return &savedRect;
}
