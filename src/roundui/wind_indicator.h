// The wind indicator: one of sixteen arrows over a small background at the
// right of the screen, showing which way the wind blows relative to the
// view, with "10 mph" or "20 mph" under it. While a human golfer plays in
// a wind the arrow flickers between neighbouring directions at random
// intervals, like gusts; with calm wind nothing is drawn.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control.h"
#include "app/util/error_box.h"
#include "app/util/memory.h"

class Screen;

constexpr uint16_t CONTROL_KIND_WIND = 11;
constexpr int32_t kWindArrowX = 704, kWindArrowY = 425;
// The arrows are centred on the background for this size.
constexpr int32_t kWindArrowWidth = 58, kWindArrowHeight = 27;
constexpr int kWindSectors = 16;

class WindIndicator : public Control, public GameAllocated {
 public:
  WindIndicator();
  ~WindIndicator() override;

  // Gusts: a new sector and a redraw whenever the gust time comes; 1.
  bool Idle() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // Never takes the focus.
  bool IsActive() override { return false; }

  // The pictures, the place, the first gust; 0 (a missing picture is
  // drawn as nothing).
  int32_t Load();
  // The background, the arrow of the current sector and the speed, the
  // depth marks cleared under them; 0.
  int32_t DrawArrow(int windSetting);
  // Sets the depth marks back when the indicator cleared them.
  void RestoreBackground();

  int32_t lastSector = 0;
  int32_t arrowX = kWindArrowX, arrowY = kWindArrowY;
  int32_t sector = 0;
  uint32_t gustInterval = 0;
  uint32_t nextGust = 0;
  char text[12] = {};
  Brush arrows[kWindSectors] = {};
  Brush background{};
  int32_t markersCleared = 0;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

extern WindIndicator* gWindIndicator;

// Makes, loads and adds the indicator to the screen; ERR_MEMORY_FULL or the
// screen's code, gWindIndicator then null.
ErrorCode CreateWindIndicator(Screen* screen);
// The view's widget refresh: the arrow while the wind blows.
void UpdateWindIndicator();
// Shows or hides it, updating the screen.
void ShowWindIndicator(int on);

// The sector (0 to 15, 22.5 degrees each) of the wind direction relative to
// the heading, turned up to one sector further by the gust (0 to 4095).
int32_t WindSectorOf(int32_t windDirection, int32_t heading, int32_t gust);
// The same for the round's wind and the main view, with a random gust.
int32_t GetWindDirectionSector();
// Milliseconds to the next gust: 66 to 1731 in a 10 mph wind, 50 to 715
// in a stronger one, from a random number.
uint32_t WindGustInterval(int windSetting, int32_t random);
