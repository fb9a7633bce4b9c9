#include "roundui/in_round_screen.h"

#include "app/res/block_loaders.h"
#include "app/res/ffn_font.h"
#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/refresh.h"
#include "course/view/game_view.h"
#include "course/load/hole_loader.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "roundui/chat_window.h"
#include "roundui/club_panel.h"
#include "roundui/golfer_overlay.h"
#include "roundui/hole_info.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "roundui/replay_screen.h"
#include "roundui/screen_root.h"
#include "roundui/target_arc.h"
#include "net/comm.h"
#include "round/player/roster.h"
#include "roundui/mic_button.h"
#include "roundui/toolbar.h"
#include "roundui/wind_indicator.h"

InRoundScreen* gInRoundRoot = nullptr;
Brush gUiBrushes[2] = {};
MemHandle gBallShapes[4] = {};

namespace {

constexpr const char* kUiArchive = "ui.viv";
constexpr const char* kUiBrushFiles[2] = {"bluebar.fsh", "tear.fsh"};
constexpr const char* kBallFiles[3] = {"ball.fsh", "ballshad.fsh", "ballroug.fsh"};
constexpr uint32_t kBallWorkBytes = 1044;
constexpr uint16_t kBallMemFlags = 0x300;

// The steps of the first build that can fail; the first non-zero code.
ErrorCode BuildRoot() {
  ErrorCode err = LoadInRoundImages(&gUiDir);
  if (err != ERR_NONE) return err;
  // The toolbar takes its size from the bar: without it there is none.
  if (!GetUiShapeBank(0) || !GetUiShapeBank(1)) return ERR_FILE_NOT_FOUND;
  if (!gMainFont) {
    FileSpec program{};
    if (FileSpec::SetProgramFolder(&program) == ERR_NONE) LoadMainFont(&program);
  }
  // The wind flags, the impact effects and the Blimp Cam's balls; a missing
  // bank is reported and the round goes on without it.
  LoadCommonShapes(&gUiDir);

  auto* root = new InRoundScreen();
  if (!root) return ERR_MEMORY_FULL;
  gInRoundRoot = root;
  err = root->Open(12);
  if (err != ERR_NONE) return err;
  root->keyNav = 0;
  root->reverseOrder = 1;

  err = CreateToolbar(root, root);
  if (err != ERR_NONE) return err;
  AddHoleButtons(gToolbarStrip);

  if (!gPowerMeter) {
    gPowerMeter = new PowerMeter();
    // A meter without its dial cannot swing.
    if (!gPowerMeter || !gPowerMeter->Init()) return ERR_MEMORY_FULL;
  }
  err = root->AddControl(gPowerMeter);
  if (err != ERR_NONE) return err;
  // Push-to-talk only where someone can hear it.
  if (CurrentGameIsNetwork() && gVoiceProcessor && CurrentRoster() && CurrentRoster()->CountActive() > 1) {
    auto* mic = new MicButton();
    if (!mic) return ERR_MEMORY_FULL;
    err = root->AddControl(mic);
    if (err != ERR_NONE) {
      delete mic;
      return err;
    }
    SetMicButton(mic);
  }
  // Talk only where someone can read it.
  if (CurrentGameIsNetwork() && CurrentRoster() && CurrentRoster()->CountActive() > 1) {
    auto* chat = new ChatWindow();
    if (!chat) return ERR_MEMORY_FULL;
    err = root->AddControl(chat);
    if (err != ERR_NONE) {
      delete chat;
      return err;
    }
    gChatWindow = chat;
  }
  err = CreateWindIndicator(root);
  if (err != ERR_NONE) return err;

  err = CreateClubButton(root);
  if (err != ERR_NONE) return err;
  err = AddHoleHeaderProxy(root);
  if (err != ERR_NONE) return err;
  err = AddShotInfoProxy(root, 0);
  if (err != ERR_NONE) return err;

  if (!gOverheadMap) gOverheadMap = new OverheadMap();
  if (!gOverheadMap) return ERR_MEMORY_FULL;
  err = root->AddControl(gOverheadMap);
  if (err != ERR_NONE) return err;
  // A round without the figure at the ball still plays.
  gAddressOverlay = new GolferAddressOverlay(CONTROL_VISIBLE);
  if (gAddressOverlay && root->AddControl(gAddressOverlay) != ERR_NONE) {
    delete gAddressOverlay;
    gAddressOverlay = nullptr;
  }
  // Last, so that it is offered only the presses no other panel took.
  if (!gTargetArc) gTargetArc = new TargetArc();
  if (!gTargetArc || !gTargetArc->Load()) return ERR_MEMORY_FULL;
  root->targetArc = gTargetArc;
  return root->AddControl(gTargetArc);
}

}  // namespace

InRoundScreen::~InRoundScreen() = default;

namespace {

void TearDownRoot();

}  // namespace

void ShowInRoundScreen() {
  if (!gInRoundRoot) {
    const int opened = OpenVivArchive(kUiArchive, &gUiDir);
    const ErrorCode err = BuildRoot();
    if (opened) PopBigFile();
    if (err != ERR_NONE) {
      ErrorBox(err, 0);
      // A half-built root is never taken for a built one: the next show
      // builds afresh.
      TearDownRoot();
      return;
    }
    // The screen of the after-shot choice shares the bar and the panels.
    if (!gReplayRoot && CreateReplayScreen() != ERR_NONE) ErrorBox(ERR_INVALID_HANDLE, 1);
    gCurrentScreen = gInRoundRoot;
    gInRoundRoot->ShowAll(0);
    gInRoundRoot->EnableAll(0);
    // The texts of the first hole are there when its first turn shows them.
    RefreshHolePanels();
    return;
  }
  const ErrorCode err = RefreshHolePanels();
  if (err != ERR_NONE) {
    ErrorBox(err, 0);
    return;
  }
  if (gAddressOverlay) gAddressOverlay->Show(1, 1);
  // The view's own composition: the meter's dial is taken afresh from the
  // view under it, so the meter is there on every turn.
  if (GameView* view = CurrentGameView()) view->DrawOverlay();
  gCurrentScreen = gInRoundRoot;
  gInRoundRoot->Draw(0);
}

void TakeDownChatPanels() {
  if (CurrentGameIsNetwork() && gChatWindow) {
    gChatWindow->Refresh();
    if (gCurrentScreen) gCurrentScreen->ReleaseCapture();
  }
}

void RefreshInRoundScreen(int flush) {
  TakeDownChatPanels();
  GameView* view = CurrentGameView();
  if (view) view->RemoveOverlay();
  RefreshCurrentHoleDisplay();
  if (gAddressOverlay) GolferAddressOverlay::Prepare(gAddressOverlay, gCurPlayer);
  if (view) {
    view->DrawOverlay();
    view->RedrawWidgets();
  }
  if (flush) RefreshScreen();
}

ErrorCode RefreshHolePanels() {
  ErrorCode err = UpdateHoleHeader();
  if (err == ERR_NONE) err = UpdateShotInfo(0);
  if (err == ERR_NONE && gToolbarStrip) err = gToolbarStrip->UpdateStatus();
  return err;
}

namespace {

// Deletes the root with its panels and frees the images, leaving the
// current screen alone unless it is the root.
void TearDownRoot() {
  DestroyReplayScreen();
  if (gInRoundRoot) {
    if (gCurrentScreen == gInRoundRoot) gCurrentScreen = nullptr;
    // A half-built root may have made the power meter or the arc without
    // listing it.
    bool meterListed = false, arcListed = false;
    for (uint32_t i = 0; Control* c = gInRoundRoot->ControlAt(i); ++i) {
      if (c == gPowerMeter) meterListed = true;
      if (c == gTargetArc) arcListed = true;
    }
    if (!meterListed) delete gPowerMeter;
    bool mapListed = false;
    for (uint32_t i = 0; Control* c = gInRoundRoot->ControlAt(i); ++i)
      if (c == gOverheadMap) mapListed = true;
    if (!mapListed) delete gOverheadMap;
    if (!arcListed) delete gTargetArc;
    // The record thread reaches the button only through the global: it is
    // cleared before the button goes with the root.
    SetMicButton(nullptr);
    delete gInRoundRoot;
    gInRoundRoot = nullptr;
  } else {
    delete gPowerMeter;
    delete gOverheadMap;
    delete gTargetArc;
  }
  gPowerMeter = nullptr;
  gOverheadMap = nullptr;
  gAddressOverlay = nullptr;
  gTargetArc = nullptr;
  // The map's picture and marker go with the round's common shapes.
  OverheadMapImage::Release();
  gClubButton = nullptr;
  FreeInRoundImages();
}

}  // namespace

void DestroyInRoundScreen() {
  if (gCurrentScreen && gCurrentScreen != gInRoundRoot && gCurrentScreen != gReplayRoot) {
    // A dialog or menu left over from the round.
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
  }
  TearDownRoot();
  FreeCommonShapes();
  gCurrentScreen = nullptr;
}

ErrorCode LoadInRoundImages(FileSpec* uiFolder) {
  FreeInRoundImages();
  FileSpec folder{};
  if (uiFolder) {
    folder = *uiFolder;
  } else {
    if (const ErrorCode e = FileSpec::SetProgramFolder(&folder); e != ERR_NONE) return e;
    if (const ErrorCode e = FileSpec::AppendPath(&folder, "DATA|UI"); e != ERR_NONE) return e;
  }
  const ErrorCode pushed = PushBigFile(&folder, kUiArchive);
  if (pushed == ERR_NONE) {
    for (int i = 0; i < 2; ++i) {
      if (Brush::Load(&gUiBrushes[i], &folder, kUiBrushFiles[i], BRUSH_UNPACK_ON_LOAD, 0, 0, 0) != ERR_NONE ||
          !gUiBrushes[i].loaded || Brush::Lock(&gUiBrushes[i]) != ERR_NONE) {
        Brush::Free(&gUiBrushes[i]);
        gUiBrushes[i] = Brush{};
      }
    }
    for (int i = 0; i < 3; ++i) gBallShapes[i] = LoadFsh(&folder, kBallFiles[i], kBallMemFlags);
  }
  // A refused push changed nothing; any other leaves a level to pop.
  if (pushed != ERR_UNKNOWN) PopBigFile();
  gBallShapes[3] = AllocHandle(kBallWorkBytes, kBallMemFlags | MEM_ZERO);
  return gBallShapes[3] ? ERR_NONE : ERR_MEMORY_FULL;
}

void FreeInRoundImages() {
  for (Brush& b : gUiBrushes) {
    if (b.loaded) Brush::Unlock(&b);
    Brush::Free(&b);
    b = Brush{};
  }
  for (MemHandle& h : gBallShapes) {
    if (h) {
      while (HandleLockCount(h) > 0) UnlockHandle(h);
      FreeHandle(h);
    }
    h = 0;
  }
}

MemHandle GetBallShape(uint32_t index) { return index < 4 ? gBallShapes[index] : 0; }

Brush* GetUiShapeBank(uint32_t index) {
  if (index >= 2 || !gUiBrushes[index].loaded) return nullptr;
  return &gUiBrushes[index];
}

void UpdateSpinIndicator() {}
void RefreshLieIndicator() {}
