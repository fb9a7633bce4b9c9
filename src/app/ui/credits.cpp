/*
 * Splits a fixed table of rows into pages by font height, then shows each page in turn over a
 * background picture until its time runs out or the player interrupts. The auxiliary offscreen
 * keeps a clean copy of the background, from which both other buffers are restored before each
 * page. A flag set for the duration lets other code ask whether the credits are up.
 */
#include "app/ui/credits.h"

#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/advmenu.h"
#include "app/ui/shell_animation.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "os/time.h"
#include "os/window.h"

namespace {

// ARGB to the display's RGB565.
constexpr uint32_t To565(uint32_t argb) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue: in 0xFFFFFF50 the blue 0x50 becomes
  // 0x0A, giving 0xFFEA.
  return ((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F);
}
constexpr uint32_t kHeading = To565(0xFFFFFF50);  // pale yellow
constexpr uint32_t kName = To565(0xFFFFFFFF);     // white
static_assert(kHeading == 0xFFEA);

bool gShowing = false;

}  // namespace

// Every name below is made up.
const CreditsRow kCredits[kCreditsRows] = {
#include "app/ui/credits_rows.inc"
};

std::vector<CreditsPage> CreditsPages(int32_t fontHeight) {
  std::vector<CreditsPage> pages;
  const int32_t line = 3 * fontHeight / 4;
  // A zero line would divide by zero below, and zero rows would leave r standing still, so the
  // loop would never end.
  if (line <= 0) return pages;
  const int32_t rows = (kCreditsArea.bottom - kCreditsArea.top) / line;
  if (rows <= 0) return pages;
  int32_t r = 0;
  for (int32_t p = 1; r < kCreditsRows; ++p) {
    CreditsPage page{};
    page.firstRow = r;
    page.lineHeight = line;
    // With a font 20 high the line is 15 and a column has 28 rows, so page 3 starts at row 168
    // with 29 rows a column. Those need 435 pixels of the 425 available unless some rows are
    // empty, each of which steps only 11.
    if (p == 3) {
      page.columns = 2;
      page.rowsPerColumn = rows + 1;
      page.emptyStep = 3 * line / 4;
      page.centres[0] = 260, page.centres[1] = 575;
    } else {
      page.columns = 3;
      page.rowsPerColumn = rows;
      page.emptyStep = line;
      page.centres[0] = 210, page.centres[1] = 420, page.centres[2] = 630;
    }
    pages.push_back(page);
    r += page.columns * page.rowsPerColumn;
  }
  return pages;
}

bool CreditsShowing() { return gShowing; }

bool WaitCreditsPage(uint32_t ms, ShellAnimation* logo) {
  const uint32_t start = os::ticks();
  // The unsigned difference stays right when the tick count wraps.
  while (os::ticks() - start < ms) {
    gTickNow = os::ticks();
    if (logo) logo->Step();
    FlushScreen();
    // A click may come and go between two looks: its release counts too.
    int32_t releases = 0;
    if (PollMouseButtons(&releases) || releases > 0) return true;
    if (WaitAnyKeyToggle()) return true;
    // The exit is asked for already; a closed window ends the credits too.
    os::Msg m;
    // Only peeked at, so the close message stays in the queue for the next reader.
    if (os::peekmessage(&m, 0, os::WM_CLOSE, os::WM_CLOSE, os::PM_NOREMOVE)) return true;
    os::sleepms(5);
  }
  return false;
}

void ShowCredits() {
  HideGameCursor();
  LoadBackgroundPicture(kCreditsBackground);
  OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* aux = &gOffscreens[gAuxOffscreen];
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  CopyBufferRect(aux, &screen, erase, &screen);

  FfnFont font = nullptr;
  if (LoadFfnFont(&font, &gFontsDir, kCreditsFont, 8) != ERR_NONE || !font) {
    ShowGameCursor();
    return;
  }
  gShowing = true;
  ShellAnimation* logo = ShellAnimation::FromUiArchive(kCreditsLogo, 34, 5, ANIM_END_LOOP, 15, 0, 0);
  if (logo) logo->Start();
  SetFfnFont(font, drawn, kAlignCentre, 0xFFFF, 0x0000, 0, 1);
  const std::vector<CreditsPage> pages = CreditsPages(GetFontHeight());
  const Rect area = kCreditsArea;
  for (const CreditsPage& page : pages) {
    CopyBufferRect(erase, &area, aux, &area);
    CopyBufferRect(drawn, &area, aux, &area);
    int32_t row = page.firstRow;
    for (int32_t c = 0; c < page.columns; ++c) {
      int32_t y = area.top;
      for (int32_t i = 0; i < page.rowsPerColumn; ++i, ++row) {
        // The last page may have more places than the table has rows; those past the end count as
        // empty.
        const CreditsRow* entry = row < kCreditsRows ? &kCredits[row] : nullptr;
        if (entry && entry->text) {
          SetFfnFont(font, drawn, kAlignCentre, entry->colour, 0x0000, 0, 1);
          DrawText(page.centres[c], y, entry->text);
          y += page.lineHeight;
        } else {
          y += page.emptyStep;
        }
      }
    }
    InvalidateScreenRect(&area);
    FlushScreen();
    if (WaitCreditsPage(kCreditsPageMs, logo)) break;
  }
  delete logo;
  // Deselects the font before it is freed, so that no freed font stays selected.
  SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  FreeFfnFont(&font);
  gShowing = false;
  ShowGameCursor();
}
