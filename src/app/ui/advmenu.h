// Full-screen menus and their background pictures.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/screen.h"

class ShellAnimation;
struct FileSpec;
struct OffscreenBuffer;

// The base of the front end's full-screen menu screens: a background
// picture over the whole display, the product logo animation in a corner,
// the menu font and the bar drawn behind titles. The front end makes it
// gCurrentScreen and calls Enter; the menu does not do so itself.
class StaticGraphic;

class AdvMenu : public Screen {
 public:
  ShellAnimation* animation = nullptr;  // owned; 0 when none was given
  FfnFont font = nullptr;               // "qrfadv16.ffn"
  Brush titleBar{};                     // "blueswat.fsh"
  // The menu's picture control (in the control list, or 0): a notice that
  // closes over the menu draws it into the background again.
  StaticGraphic* backdrop = nullptr;

  // The background (0 for none) comes from backgroundFolder; the animation
  // (0 for none) is a shape bank of the menus folder, looped at 15 frames a
  // second at (animationX, animationY).
  AdvMenu(const char* backgroundName, const char* animationName, int32_t animationX, int32_t animationY,
          FileSpec* backgroundFolder);
  ~AdvMenu() override;

  // Controls' idle ticks, then the animation's next frame when one is due.
  // Always true.
  bool Idle() override;
  // Draws the controls and the animation's current frame.
  virtual void Enter();
  // Takes the controls and the animation off the display.
  virtual void Leave();

  // The title bar stretched behind text drawn at (x, y) with the current
  // font, which the caller selects with its colours. A target of 0 is the
  // Drawn buffer.
  void DrawTitleBar(int32_t x, int32_t y, const char* text, OffscreenBuffer* target);

  // Draws a full-screen picture at (0, 0) into both the Erase and the Drawn
  // buffers and marks the whole screen: a ".uv" picture (by its extension,
  // in any case) or else a shape bank. A picture that cannot be read or is
  // not one leaves the buffers as they were. A name of 0 does nothing.
  static void LoadBackground(FileSpec* folder, const char* name);
};

// AdvMenu::LoadBackground from the menus folder.
void LoadBackgroundPicture(const char* name);

// Decodes a ".uv" picture of size bytes into a new 32-bit shape (16-byte
// shape header, then width x height XRGB words), or 0 when the data is not
// a picture. A picture cut short keeps what was decoded; the rest stays as
// allocated. The caller frees the shape with FreePtr.
uint8_t* unpackuv(const uint8_t* data, uint32_t size);

// The bytes of the shape a ".uv" picture of size bytes decodes into, or 0
// when the data is not a picture.
uint64_t uvpicturebytes(const uint8_t* data, uint32_t size);
// unpackuv into a block the caller holds, of capacity bytes; false, with
// the block untouched, when the data is not a picture or the block is too
// small. A caller that decodes picture after picture into one block finds
// its pages in place, instead of having the system fault in a fresh block
// for every picture.
bool unpackuvinto(const uint8_t* data, uint32_t size, uint8_t* shape, uint64_t capacity);
