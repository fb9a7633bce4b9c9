/*
 * These buttons show one of several animations they own, chosen from their state at each draw.
 * Drawing starts the chosen animation, stops the rest and takes the control's rectangle from it,
 * while Idle steps the frames. A latching button stays inactive from Activate until its press
 * animation has ended, and then Idle posts the click. SwitchButton links its instances into a list
 * in which turning one on turns the others off, and CheckBox is a switch without a group that
 * flips its own state.
 */
#include "app/ui/image_button.h"

#include "app/util/app_globals.h"

ImageButton::ImageButton(Screen* owner_, int16_t hotKey, uint16_t id_, uint16_t kind_, uint32_t flags_,
                         uint32_t style_, const char* clickSoundName)
    : GenericControl(owner_, hotKey, id_, kind_, flags_, style_, clickSoundName) {}

ImageButton::~ImageButton() {
  delete disabledImage;
  delete normalImage;
  delete highlightImage;
  delete pressedImage;
}

// The slot's old animation is freed here, so each slot must own its image alone. The new one was
// created before this call, so both exist for a moment.
void ImageButton::Replace(ShellAnimation** slot, ShellAnimation* image) {
  delete *slot;
  *slot = image;
}

void ImageButton::SetDisabledImage(const char* name, int32_t x, int32_t y, uint8_t mode, int32_t fps, int32_t fixed) {
  Replace(&disabledImage, ShellAnimation::FromUiArchive(name, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetNormalImage(const char* name, int32_t x, int32_t y, uint8_t mode, int32_t fps, int32_t fixed) {
  Replace(&normalImage, ShellAnimation::FromUiArchive(name, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetHighlightImage(const char* name, int32_t x, int32_t y, uint8_t mode, int32_t fps,
                                    int32_t fixed) {
  Replace(&highlightImage, ShellAnimation::FromUiArchive(name, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetNormalImageFrom(FileSpec* folder, const char* name, int32_t x, int32_t y, uint8_t mode,
                                     int32_t fps, int32_t fixed) {
  Replace(&normalImage, ShellAnimation::FromArchive(name, folder, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetDisabledImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t mode, int32_t fps,
                                       int32_t fixed) {
  Replace(&disabledImage, new ShellAnimation(bank, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetNormalImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t mode, int32_t fps,
                                     int32_t fixed) {
  Replace(&normalImage, new ShellAnimation(bank, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetHighlightImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t mode, int32_t fps,
                                        int32_t fixed) {
  Replace(&highlightImage, new ShellAnimation(bank, x, y, mode, fps, fixed, 0));
}
void ImageButton::SetPressedImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t mode, int32_t fps,
                                      int32_t fixed) {
  Replace(&pressedImage, new ShellAnimation(bank, x, y, mode, fps, fixed, 0));
}

namespace {
// A press animation that has come to its end: stopped, or held on its last
// or first frame by its end mode.
bool StillPlaying(const ShellAnimation* a) { return a && a->Running() && !a->Paused(); }
}  // namespace

// With a null argument every animation is stopped, since none of them equals it.
void ImageButton::StopOthers(ShellAnimation* playing) {
  for (ShellAnimation* a : {disabledImage, normalImage, highlightImage, pressedImage})
    if (a && a != playing) a->Stop(1);
}

// A missing image falls back to the normal one. A press animation still running on a latched
// button is left alone: a redraw that stopped it would end the wait in Idle early.
void ImageButton::PlayImage(ShellAnimation* image) {
  if (!image) image = normalImage;
  if (Latched() && StillPlaying(pressedImage)) return;
  StopOthers(image);
  if (image) image->Start();
}

// Latched counts as inactive, so no second press is accepted before the first one's click has been
// posted.
bool ImageButton::IsActive() { return GenericControl::IsActive() && !Latched(); }

void ImageButton::ShowImage(ShellAnimation* image) {
  if (!image) image = normalImage;
  if (!image) return;
  PlayImage(image);
  // Held by a running press animation, the button goes on showing it.
  ShellAnimation* shown = (Latched() && StillPlaying(pressedImage)) ? pressedImage : image;
  shown->Update();
  // The rectangle is that of the image on show, so the area the button covers can change with its
  // state.
  shown->GetRect(&rect);
}

void ImageButton::Draw(int32_t) {
  if (!Visible()) return;
  ShellAnimation* image;
  // A highlighted button held down without a pressed image keeps its highlight image. A latched
  // one picks the pressed image even if it is null, and ShowImage then uses the normal one.
  // Without the highlight a latched button picks the disabled image, but ShowImage still prefers a
  // running press animation.
  if (Highlighted())
    image = (Latched() || (pressed && inside && pressedImage)) ? pressedImage : highlightImage;
  else
    image = IsActive() ? normalImage : disabledImage;
  ShowImage(image);
}

void ImageButton::Activate(int16_t key) {
  // A click already under way ignores further activations, so it is not started twice.
  if (style & (STYLE_LATCHED | STYLE_PENDING)) return;
  GenericControl::Activate(key);
  if (style & STYLE_LATCHING) {
    // Set before Draw, which reads it: a highlighted button then picks the pressed image and
    // PlayImage starts it.
    style |= STYLE_LATCHED;
    Erase(0);
    Draw(0);
  }
}

bool ImageButton::Idle() {
  if (!GenericControl::Idle()) return false;
  // Stepped before the check below, so an animation that ends in this pass releases the latch in
  // the same pass.
  for (ShellAnimation* a : {disabledImage, normalImage, highlightImage, pressedImage})
    if (a) a->Step();
  if (Latched()) {
    // Without a press animation there is nothing to wait for.
    if (!StillPlaying(pressedImage)) style &= ~STYLE_LATCHED;
    if (!(style & (STYLE_LATCHED | STYLE_PENDING))) {
      // Posted, not fired here, so the click is handled from the message queue after Idle has
      // returned.
      os::postmessage(gMainWindow, WM_DEFERRED_CLICK, DEFERRED_CLICK_FIRE, reinterpret_cast<os::lparam>(this));
      return false;
    }
  }
  return true;
}

// The previous switch must be the last of its group, because its next pointer is overwritten: a
// switch already linked there would no longer be reached from First. A null previous starts a new
// group.
SwitchButton::SwitchButton(Screen* owner_, SwitchButton* previousInGroup, int16_t hotKey, uint16_t id_,
                           uint16_t kind_, uint32_t flags_, const char* clickSoundName)
    : ImageButton(owner_, hotKey, id_, kind_, flags_, 0, clickSoundName), previous(previousInGroup) {
  if (previous) previous->next = this;
}

SwitchButton::~SwitchButton() {
  // Leave the group whole for the switches that outlive this one.
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  // The base destructor frees the four common images but does not know this one.
  delete onImage;
}

void SwitchButton::SetOnImage(const char* name, int32_t x, int32_t y, uint8_t mode, int32_t fps, int32_t fixed) {
  Replace(&onImage, ShellAnimation::FromUiArchive(name, x, y, mode, fps, fixed, 0));
}
void SwitchButton::SetOnImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t mode, int32_t fps,
                                  int32_t fixed) {
  Replace(&onImage, new ShellAnimation(bank, x, y, mode, fps, fixed, 0));
}

void SwitchButton::StopOthers(ShellAnimation* playing) {
  ImageButton::StopOthers(playing);
  if (onImage && onImage != playing) onImage->Stop(1);
}

void SwitchButton::Draw(int32_t) {
  if (!Visible()) return;
  ShellAnimation* image;
  // On is tested first, so a switch that is on shows its on image even when disabled, highlighted
  // or pressed.
  if (On())
    image = onImage;
  else if (!IsActive())
    image = disabledImage;
  else if (Highlighted())
    image = (pressed && inside && pressedImage) ? pressedImage : highlightImage;
  else
    image = normalImage;
  if (!image) image = normalImage;
  if (!image) return;
  StopOthers(image);
  image->Start();
  image->Update();
  image->GetRect(&rect);
}

bool SwitchButton::Idle() {
  if (!ImageButton::Idle()) return false;
  if (onImage) onImage->Step();
  return true;
}

// The group has no head object, so its first member is found by walking back from any switch.
SwitchButton* SwitchButton::First() {
  SwitchButton* s = this;
  while (s->previous) s = s->previous;
  return s;
}

// At most one switch of a group stays on. If A is on and B is chosen, B is set and drawn first;
// the walk from the first member then clears A and passes over B. A switch that is already on
// returns at once, without a redraw.
void SwitchButton::SetOn(int redraw) {
  if (On()) return;
  style |= STYLE_ON;
  if (redraw) {
    // Erase comes before Draw because Draw changes the rectangle to the new image's, and the old
    // picture has to be cleared within the old one.
    GenericControl::Erase(0);
    Draw(0);
  }
  for (SwitchButton* s = First(); s; s = s->next) {
    if (s == this || !s->On()) continue;
    s->style &= ~STYLE_ON;
    if (redraw) {
      s->GenericControl::Erase(0);
      s->Draw(0);
    }
  }
}

// Works from any member and includes the switch it is called on.
void SwitchButton::ShowGroup(int on) {
  for (SwitchButton* s = First(); s; s = s->next) s->Show(on, 0);
}

// Without a callback a click does not even turn the switch on. With one, the group is updated
// first, so the callback sees the new state; it also runs when the switch was already on.
void SwitchButton::Fire() {
  if (!fireCallback) return;
  SetOn(1);
  fireCallback(this);
}

// No previous switch is passed, so each check box starts as a group of its own and does not turn
// others off.
CheckBox::CheckBox(Screen* owner_, int16_t hotKey, uint16_t id_, uint16_t kind_, uint32_t flags_)
    : SwitchButton(owner_, nullptr, hotKey, id_, kind_, flags_, "switch1") {}

// Only these two flags count here; the latch that ImageButton tests is not considered.
bool CheckBox::IsActive() { return Enabled() && Visible(); }

void CheckBox::Toggle(int redraw) {
  style ^= STYLE_ON;
  if (redraw) {
    GenericControl::Erase(0);
    Draw(0);
  }
}

// The state flips even without a callback, unlike a switch's, and before it is called, so the
// callback reads the new state.
void CheckBox::Fire() {
  Toggle(1);
  if (fireCallback) fireCallback(this);
}
