// The hole information panels: the hole header (the hole's picture with
// its par), the two status texts on the toolbar (the player and score to
// par, the strokes on the hole) and the shot information line above the
// toolbar (a distance, a height difference and a lie).
//
// The header and the shot information exist once and are shared by the
// screen roots that show them through proxies; the last proxy to go
// deletes its panel.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control.h"
#include "app/util/memory.h"

class Screen;
class TextControl;
class Toolbar;
class InRoundScreen;

enum ShotInfoMode : int32_t {
  SHOTINFO_TO_PIN = 0,
  SHOTINFO_TARGET = 1,
  SHOTINFO_RESULT = 2,
};
enum HoleViewMode : int32_t {
  HOLE_VIEW_NORMAL = 0,
  HOLE_VIEW_OVERLAY = 1,
  HOLE_VIEW_AFTER_SHOT = 2,
};

class HoleHeader : public Control, public GameAllocated {
 public:
  HoleHeader();
  ~HoleHeader() override;
  void Draw(int32_t flush) override;
  void Erase(int32_t flush) override;
  // Loads the picture and par of the game's current hole when it changed;
  // nothing at all when it did not.
  virtual void Update(int32_t draw);
  void SetViewMode(int32_t mode);
  void Refresh(int32_t flush);

  Brush picture{};
  char parText[8] = {};
  char pictureName[16] = {};
  TextControl* parLabel = nullptr;
  uint32_t hole = 0;
  uint32_t overlayMode = 0;
  // Pictures loaded so far (for the tests: a second update of a hole loads
  // nothing).
  uint32_t loads = 0;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;

 private:
  void LoadPicture();
};

class HoleHeaderProxy : public Control, public GameAllocated {
 public:
  HoleHeaderProxy();
  ~HoleHeaderProxy() override;
  void Draw(int32_t flush) override;
  void Erase(int32_t flush) override;
  virtual void Update(int32_t draw);

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

class ShotInfoPanel : public Control, public GameAllocated {
 public:
  ShotInfoPanel();
  ~ShotInfoPanel() override;
  void Draw(int32_t flush) override;
  void Erase(int32_t flush) override;
  virtual void Update(int32_t mode, int32_t draw);

  char distanceText[40] = {};
  char heightText[40] = {};
  char lieLabel[40] = {};
  char lieText[40] = {};

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

class ShotInfoProxy : public Control, public GameAllocated {
 public:
  ShotInfoProxy();
  ~ShotInfoProxy() override;
  void Draw(int32_t flush) override;
  void Erase(int32_t flush) override;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

extern HoleHeader* gHoleHeader;
extern int32_t gHoleHeaderRefs;
extern ShotInfoPanel* gShotInfoPanel;
extern int32_t gShotInfoRefs;
extern TextControl* gPlayerStatusLabel;
extern TextControl* gHoleStrokesLabel;
extern char gPlayerStatusText[80];
extern char gHoleStrokesText[32];

// Set-up of the shared panels for a screen root; 0 or ERR_MEMORY_FULL.
ErrorCode AddHoleHeaderProxy(Screen* screen);
// With noSlot 0 the proxy is also the in-round root's shotInfoProxy.
ErrorCode AddShotInfoProxy(Screen* screen, int noSlot);
ErrorCode AddHoleButtons(Toolbar* toolbar);
void ForgetHoleButtons();

ErrorCode UpdateHoleHeader();
ErrorCode UpdateShotInfo(int32_t mode);
ErrorCode DrawShotInfo();
ErrorCode UpdateHoleButtons();
void ShotInfoDrawAndFlush(int32_t flush);
void HoleButtonsDrawAndFlush(int32_t flush);

// The par of the game's current hole from the score card; 0, or 4 when the
// card cannot be had (par then not written).
ErrorCode GetCurrentHolePar(int32_t* par);

// The texts, for the panels and their tests. A distance of d yards with its
// label: inches below a yard (at least 1), feet with the putter or when
// forced, else yards.
void FormatShotDistance(char* out, size_t size, const char* label, float d, bool feet);
// A height difference of h inches: "", or the value with its unit and
// " above" or " below".
void FormatHeightDifference(char* out, size_t size, float h);
// "(E)", "(+n)", "(-n)".
void FormatScoreToPar(char* out, size_t size, int32_t total);
