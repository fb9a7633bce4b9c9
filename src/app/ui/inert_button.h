// Buttons that only hold a place in a screen's control list: they draw
// nothing, take no press and match no key, and keep none of the picture and
// text arguments they accept. Their rectangle is empty until the owner sets
// it. The classes differ in their idle result (false ends the screen's idle
// pass), in whether Enter on them (Activate) fires, and in Erase.
//
// ScrollArrowButton is one with a press of its own: it fires at the press
// and, with its pictures set, again on every pass of its tracking loop once
// it has been held over for half a second.
#pragma once
#include <cstdint>

#include "app/ui/golf_button.h"

struct Brush;

class InertButton : public GolfButton {
 public:
  InertButton(uint32_t flags, uint16_t id, int16_t hotKey, const Point* topLeft, int16_t, int16_t, int16_t, uint32_t,
              Screen* owner);
  ~InertButton() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  bool Idle() override;
  virtual void ShowPressed(int on);
};

class InertButtonA : public InertButton {
 public:
  using InertButton::InertButton;
  ~InertButtonA() override;
  virtual void Slot30();
};

class InertButtonE : public InertButton {
 public:
  using InertButton::InertButton;
  ~InertButtonE() override;
  void Activate(int16_t key) override;
  void Fire() override;
};

class InertButtonB : public InertButton {
 public:
  InertButtonB(uint32_t flags, uint16_t id, int16_t hotKey, const Point* topLeft, int16_t, int16_t, int16_t,
               const char* text, int16_t, int16_t, int16_t, int16_t, uint32_t, Screen* owner);
  ~InertButtonB() override;
  bool Idle() override;
  void SetFlag40(int on) override;
  virtual void Slot30();
};

class InertButtonC : public InertButtonB {
 public:
  InertButtonC(uint32_t flags, uint16_t id, int16_t hotKey, const Point* topLeft, int16_t, int16_t, int16_t,
               const char* const* text, int16_t, int16_t, int16_t, int16_t, uint32_t, uint32_t, Screen* owner);
  ~InertButtonC() override;
  void Activate(int16_t key) override;
  void Fire() override;
};

class InertButtonD : public InertButtonC {
 public:
  using InertButtonC::InertButtonC;
  ~InertButtonD() override;
  void Erase(int32_t toScreen) override;
};

class ScrollArrowButton : public InertButton {
 public:
  // Null: a press fires once and is not tracked.
  Brush* arrowImage = nullptr;
  Brush* litImage = nullptr;
  Brush* pressedImage = nullptr;

  using InertButton::InertButton;
  ~ScrollArrowButton() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  // With pictures: the lit one while highlighted, else the normal one.
  void Draw(int32_t toScreen) override;
  void ShowPressed(int on) override;

  // The pictures (normal, lit, pressed) from the current brush table; the
  // rectangle becomes the normal picture's size at its top-left corner.
  // A missing picture is reported and leaves the arrow without pictures.
  void SetImages(int16_t normal, int16_t lit, int16_t pressed);

 private:
  void DrawImage(Brush* image, int32_t toScreen);
};
