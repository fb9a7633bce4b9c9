#include "front/main_menu.h"

#include "front/tee_off.h"

#include <cstring>
#include <new>

#include "app/main/credits.h"
#include "app/res/brush_table.h"
#include "app/res/ffn_font.h"
#include "app/ui/graphic_button.h"
#include "app/ui/sparkle.h"
#include "app/ui/static_text.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "os/time.h"
#include "round/files/preferences.h"
#include "front/confirm_dialog.h"
#include "roundui/commentary/commentary.h"
#include "round/player/player.h"

namespace {
// The middle of the background's panel.
constexpr int32_t kNoticeCentreX = 184, kNoticeTop = 300;
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;

// The face and its label: the label is drawn again whenever the face is,
// the pressed look included, so that it never vanishes under it.
class LabelledButton : public GraphicButton {
 public:
  using GraphicButton::GraphicButton;
  StaticText* label = nullptr;
  void Draw(int32_t toScreen) override {
    GraphicButton::Draw(0);
    if (label && Visible()) label->Draw(0);
    if (toScreen && !(flags & CONTROL_ZONES_ONLY)) CopyRectToDisplay(rect);
  }
};

// Its fire runs on the input's own stack: the question goes over the menu,
// and the button reads nothing of itself after its fire.
void QuitButtonFired(GolfButton*) { ConfirmQuit(); }
}  // namespace

void ConfirmQuit() {
  // The panel takes the screen and deletes itself; its OK quits.
  new ConfirmDialog(kQuitQuestion, QuitProgram, nullptr, 300, 225, nullptr, nullptr);
}

void QuitProgram(int32_t) { QuitFromMainMenu(); }

const Rect kMainMenuGlass{48, 132, 320, 540};

MainMenu::MainMenu()
    : AdvMenu(kMainMenuBackground, "qrfsml.fsh", 34, 5, &gMenusDir), openedAt_(gTickNow), keyHeldAtOpen_(gKeyDown != 0) {
  // The line goes into the clean background too, so that whatever is erased
  // over it comes back with it.
  if (font) {
    for (int16_t buffer : {gEraseOffscreen, gDrawnOffscreen}) {
      SetFfnFont(font, &gOffscreens[buffer], kAlignCentre, 0xFFFF, 0x0000, 0, 1);
      int32_t y = kNoticeTop;
      for (const char* line : kMainMenuNotice) {
        DrawText(kNoticeCentreX, y, line);
        y += GetFontHeight() + 6;
      }
    }
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  const Point at{kQuitButtonLeft, kQuitButtonTop};
  auto* button = new LabelledButton(kShown, 1, kQuitHotKey, &at, kQuitButtonFace, 1, this);
  if (button && AddControl(button) == ERR_NONE) {
    quitButton = button;
    button->SetClickHandler(QuitButtonFired);
    StaticTextRecord t{};
    t.rect = button->rect;
    t.rect.bottom -= 9;  // the line stands on this edge: centred on the face
    t.style = 1;  // centred
    t.fontIndex = kFontWhiteSlot;
    std::strncpy(t.text, kQuitLabel, sizeof t.text - 1);
    // The label is the button's to draw; it takes no input of its own.
    quitLabel = new StaticText(CONTROL_VISIBLE, 2, 0, &t, this);
    if (quitLabel) quitLabel->dimWhenNormal = 0;
    button->label = quitLabel;
    button->Draw(0);
  } else {
    delete button;
  }
  // The glass glints while the mouse rests, from the menus' image table.
  if (SparkleControl* sparkle = new SparkleControl) {
    if (const ErrorCode err = AddControl(sparkle); err != ERR_NONE) {
      ErrorBox(err, 0);
      delete sparkle;
    } else {
      sparkle->AddRegion(kMainMenuGlass.left, kMainMenuGlass.top, kMainMenuGlass.right, kMainMenuGlass.bottom);
    }
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }
  const Rect all{0, 0, gScreenWidth, gScreenHeight};
  InvalidateScreenRect(&all);
}

MainMenu::~MainMenu() { delete quitLabel; }

void MainMenu::Enter() {
  // A professional's comment from the golfers screen ends here.
  StopGolferComment();
  openedAt_ = gTickNow;
  AdvMenu::Enter();
}

bool MainMenu::KeyDown(int16_t key) {
  // The button's hot key fires it (and asks its question); so does Esc.
  if (AdvMenu::KeyDown(key)) return true;
  if (key == KEY_ESCAPE) {
    ConfirmQuit();
    return true;
  }
  keyPressed_ = true;
  return true;
}

bool MainMenu::KeyUp(int16_t) {
  if (keyHeldAtOpen_) {
    keyHeldAtOpen_ = false;
    return true;
  }
  // Only the release of a key the menu saw go down: not that of the key
  // that answered a box or the quit question over it.
  if (!keyPressed_) return true;
  QuitFromMainMenu();  // deletes this menu
  return true;
}

bool MainMenu::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  // A press on the QUIT button is tracked by the button to its release.
  if (AdvMenu::MouseDown(x, y, buttons)) return true;
  buttonPressed_ = true;
  return true;
}

bool MainMenu::MouseUp(int32_t, int32_t, uint8_t) {
  if (!buttonPressed_) return true;
  QuitFromMainMenu();
  return true;
}

bool MainMenu::Idle() {
  AdvMenu::Idle();
  const uint32_t since = gTickNow - (static_cast<int32_t>(gLastInputTime - openedAt_) > 0 ? gLastInputTime : openedAt_);
  if (since >= kMainMenuIdleQuitMs && !gQuitRequested) {
    QuitFromMainMenu();
    return false;
  }
  return true;
}

int32_t gExitAfterRound = 0;

void LeaveRoundOrExit() {
  if (gExitAfterRound) {
    gQuitRequested = 1;
    return;
  }
  StartDefaultGame();
}

void EnterMainMenuAtStartup() {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  if (!gMenuScreen) gMenuScreen = new BrushTable(kMenuImageTable, &gMenusDir);
  SetCurrentBrushTable(gMenuScreen);
  gTickNow = os::ticks();
  MainMenu* menu = new (std::nothrow) MainMenu;
  if (!menu) return;
  gCurrentScreen = menu;
  menu->Enter();
}

void QuitFromMainMenu() {
  gQuitRequested = 1;
  if (gCurrentScreen) {
    Screen* screen = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete screen;
  }
  SavePreferences();
  ShowCredits();
}
