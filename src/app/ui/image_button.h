// Picture buttons: each state (disabled, normal, highlighted, pressed) is an
// animation of a shape bank, and the button shows the one its state calls
// for. Switches add an "on" picture and keep one switch of a group on;
// check boxes toggle on their own.
//
// A button's rectangle is that of the frame it last drew, so a button that
// has not drawn yet cannot be hit.
#pragma once
#include <cstdint>

#include "app/ui/generic_control.h"
#include "app/ui/shell_animation.h"

class ImageButton : public GenericControl {
 public:
  ShellAnimation* disabledImage = nullptr;
  ShellAnimation* normalImage = nullptr;
  ShellAnimation* highlightImage = nullptr;
  ShellAnimation* pressedImage = nullptr;

  ImageButton(Screen* owner, int16_t hotKey, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
              const char* clickSoundName);
  ~ImageButton() override;

  bool Idle() override;
  void Activate(int16_t key) override;
  void Draw(int32_t update) override;
  bool IsActive() override;

  void SetDisabledImage(const char* name, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);
  void SetNormalImage(const char* name, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);
  void SetHighlightImage(const char* name, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);
  void SetNormalImageFrom(FileSpec* folder, const char* name, int32_t x, int32_t y, uint8_t endMode, int32_t fps,
                          int32_t fixedFrame);
  void SetDisabledImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);
  void SetNormalImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);
  void SetHighlightImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t endMode, int32_t fps,
                             int32_t fixedFrame);
  void SetPressedImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);

  // Starts the image (0: the normal one) and stops the others.
  void PlayImage(ShellAnimation* image);

  bool Latched() const { return (style & STYLE_LATCHED) != 0; }

 protected:
  static void Replace(ShellAnimation** slot, ShellAnimation* image);
  // Plays, updates and takes the frame's rectangle.
  void ShowImage(ShellAnimation* image);
  virtual void StopOthers(ShellAnimation* playing);
};

class SwitchButton : public ImageButton {
 public:
  SwitchButton* next = nullptr;
  SwitchButton* previous = nullptr;
  ShellAnimation* onImage = nullptr;

  SwitchButton(Screen* owner, SwitchButton* previousInGroup, int16_t hotKey, uint16_t id, uint16_t kind,
               uint32_t flags, const char* clickSoundName);
  ~SwitchButton() override;

  bool Idle() override;
  void Draw(int32_t update) override;
  void Fire() override;

  void SetOnImage(const char* name, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);
  void SetOnImageBank(SpriteBank* bank, int32_t x, int32_t y, uint8_t endMode, int32_t fps, int32_t fixedFrame);

  void SetOn(int redraw);
  void ShowGroup(int on);
  bool On() const { return (style & STYLE_ON) != 0; }

 protected:
  void StopOthers(ShellAnimation* playing) override;
  SwitchButton* First();
};

class CheckBox : public SwitchButton {
 public:
  CheckBox(Screen* owner, int16_t hotKey, uint16_t id, uint16_t kind, uint32_t flags);

  bool IsActive() override;
  void Fire() override;
  void Toggle(int redraw);
};
