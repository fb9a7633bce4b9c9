// For the display only (os/display.cpp): a window whose visual SDL has no
// pixel format for (8 or 30 bits of colour, say) is drawn through the X
// library: the picture is written into an X image of the visual's own
// pixels and put into the window. Window thread only; one window at a time.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace os {

struct XPictureFormat {
  // The visual's channel masks; a colour of 8 bits a channel is written as
  // each channel scaled to its mask.
  uint32_t red = 0, green = 0, blue = 0;
  int bytes = 0;  // bytes of a pixel in the image (1 to 4)
  int depth = 0;  // the visual's bits of colour
};

// Takes up the SDL window: true when its visual is one of direct colours
// (TrueColor, DirectColor) the image can be written in; false, with the
// visual's depth and class in why (a short text), otherwise.
bool startxpicture(SDL_Window* window, XPictureFormat* format, const char** why);
void endxpicture();
// The image for a window of width x height (made afresh when that changed,
// all black then, *fresh true): its first pixel and its bytes a row; null
// when none can be made.
uint8_t* xpicturepixels(int width, int height, int* pitch, bool* fresh);
struct XPictureRect {
  int x, y, width, height;
};
// Puts the image's rectangles into the window and sends them to the server.
void putxpicture(const XPictureRect* rects, int count);

}  // namespace os
