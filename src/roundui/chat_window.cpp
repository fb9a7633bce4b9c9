/*
 * Carries a typed line from the keyboard to the network and received lines to the screen.
 * ChatWindow::KeyDown opens the input box and hands keys to ChatInput, whose Send closes the box
 * and broadcasts the packed message. Received bytes pass through ReadChatMessage into a queue of
 * lines, which Idle shortens from its oldest end. The text area and the box each save the pixels
 * beneath them before painting and put them back on erase, so a redraw first erases the earlier
 * drawing. gChatInputOpen decides where keys go.
 */
#include "roundui/chat_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ui/golf_button.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/net_golfer.h"
#include "os/time.h"
#include "round/game/golf_codes.h"
#include "roundui/in_round_screen.h"
#include "roundui/screen_root.h"
#include "roundui/target_arc.h"


namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// Light yellow text; green while pressed.
constexpr uint32_t kInputTextColour = 0xFFEA;
constexpr uint32_t kInputPressedColour = 0x0540;

// A non-zero update copies the rectangle to the display at once; zero only invalidates it, leaving
// the copy for later.
void PutOnScreen(const Rect& r, int32_t update) {
  if (!Drawn()->window) return;
  if (update)
    CopyRectToDisplay(r);
  else
    InvalidateScreenRect(&r);
}

// The small font shared with the lobby screens; the window works with
// whatever font the text layer has without it.
FfnFont ChatFont() { return LoadArial9Font(); }

bool ArcVisible() { return gTargetArc && gTargetArc->shown; }

// The null test comes first because a missing current screen would otherwise equal a root that is
// null too.
bool OnRoundScreen() { return gCurrentScreen && (gCurrentScreen == gInRoundRoot || gCurrentScreen == gReplayRoot); }

}  // namespace

// ---------------------------------------------------------------- message

void WriteChatMessage(const ChatMessage& m, uint8_t* out) {
  // Send passes an uninitialised array, so this clearing supplies the terminators and keeps stray
  // stack bytes out of the message.
  std::memset(out, 0, kChatMessageBytes);
  putle32(out, GM_CHAT);
  // Each string ends within its field, and the bytes after it stay 0.
  std::memcpy(out + 4, m.text, strnlen(m.text, kChatMaxChars));
  std::memcpy(out + 84, m.name, strnlen(m.name, kChatNameBytes - 1));
}

// The length is checked before the code is read, so a short buffer is not read past its end. On
// refusal *m is left as it was.
int ReadChatMessage(const uint8_t* in, uint32_t length, ChatMessage* m) {
  if (!in || length != kChatMessageBytes || getle32(in) != GM_CHAT) return 0;
  ChatMessage r;
  // The copy stops one byte short of the field, and r starts zeroed, so the last byte stays 0 even
  // if the sender terminated nothing.
  std::memcpy(r.text, in + 4, kChatTextBytes - 1);
  std::memcpy(r.name, in + 84, kChatNameBytes - 1);
  *m = r;
  return 1;
}

// ------------------------------------------------------------- input line

ChatInputLine::ChatInputLine(const Rect& b, FfnFont f)
    // The box is the font's height and two: the text sits one pixel down.
    : EditField(b.left + 5, b.top + 1, b.right - b.left - 5, f, nullptr, "", kChatMaxChars, 0, kAlignLeft, 0,
                CONTROL_KIND_TEXT_ENTRY, 0),
      box(b) {
  allowReservedChars = 1;
  SetColors(kInputTextColour, dimColour, kInputTextColour, kInputPressedColour);
}

ChatInputLine::~ChatInputLine() = default;

void ChatInputLine::Draw(int32_t update) {
  // An earlier drawing must come off first, or SaveDrawnArea would store the box's own pixels as
  // its background.
  if (drawn) Erase(0);
  SaveDrawnArea(box, &savedBack);
  if (Drawn()->window) {
    DrawShadedPanel(&box, 0, Drawn());
    EditField::Draw(0);
  }
  PutOnScreen(box, update);
  if (Drawn()->window) MarkDrawnDepth(box, 1);
  drawn = 1;
}

void ChatInputLine::Erase(int32_t update) {
  if (!drawn) return;
  RestoreDrawnArea(box, savedBack);
  PutOnScreen(box, update);
  Unmark();
  drawn = 0;
}

void ChatInputLine::Unmark() {
  if (Drawn()->window) MarkDrawnDepth(box, 0);
}

// ----------------------------------------------------------------- holder

void ChatInput::ShowInput(int32_t update) {
  if (!line) return;
  // HideInput also hides and disables the line, so it has to run before the Show and Enable calls
  // below.
  if (line->drawn) HideInput(0);
  line->Show(1, 0);
  line->Enable(1, 0);
  line->SetHighlight(1);
  line->Draw(update);
}

// Leaves gChatInputOpen, the capture and the typed text alone, so a box hidden while open returns
// with its text at the next ChatWindow::Draw.
void ChatInput::HideInput(int32_t update) {
  if (!line) return;
  if (line->drawn) line->Erase(update);
  line->Show(0, 0);
  line->Enable(0, 0);
  line->SetHighlight(0);
}

void ChatInput::SetFocus(int on) {
  if (!line) return;
  if (on) {
    gChatInputOpen = 1;
    line->SetText("");
    if (OnRoundScreen()) {
      // Only the line is ticked while the player types.
      gCurrentScreen->SetCapture(1);
      line->SetHighlight(1);
      gCurrentScreen->SetFocus(line);
    }
    ShowInput(0);
  } else {
    if (gCurrentScreen) gCurrentScreen->SetCapture(0);
    line->SetHighlight(0);
    HideInput(0);
    gChatInputOpen = 0;
  }
}

int ChatInput::KeyDown(int16_t key) {
  if (!gChatInputOpen || !line) return 0;
  line->EditField::KeyDown(key);
  // Escape goes through Send as well; it sends nothing because the edit field has emptied the
  // buffer by then.
  if (key == KEY_ENTER || key == KEY_ESCAPE) Send();
  else if (line->drawn) line->Draw(0);
  return 1;
}

void ChatInput::Send() {
  if (!gChatInputOpen || !line) return;
  ChatMessage m;
  // The text is taken before the box closes, and the box closes even when there is nothing to
  // send.
  std::memcpy(m.text, line->buffer, strnlen(line->buffer, kChatMaxChars));
  SetFocus(0);
  if (!m.text[0]) return;
  std::memcpy(m.name, gNetPlayerName, strnlen(gNetPlayerName, kChatNameBytes - 1));
  uint8_t bytes[kChatMessageBytes];
  WriteChatMessage(m, bytes);
  // This machine's own line shows when the broadcast comes back.
  if (gComm) gComm->Broadcast(gLocalPlayer, bytes, sizeof bytes);
}

// ----------------------------------------------------------------- window

bool ChatWindow::HoldsFocus() const {
  const Control* typed = input ? input->line : nullptr;
  // Without this test a missing line would match a screen that has no focus, null being equal to
  // null.
  if (!typed) return false;
  return (owner && owner->focus == typed) || (gCurrentScreen && gCurrentScreen->focus == typed);
}

ChatWindow::ChatWindow() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, 0, nullptr) {
  chatFont = ChatFont();
  int32_t h = 12;
  if (chatFont) {
    SetFfnFont(chatFont, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    h = GetFontHeight();
  }
  // On an 800-pixel wide screen with a font 10 high this is 200 to 800 across and 10 to 55 down:
  // four rows of 10 and a 5-pixel margin above them.
  textRect = Rect{gScreenWidth / 4, 10, gScreenWidth, 10 + kChatShownLines * h + 5};
  const int32_t top = gScreenHeight * 5 / 6;
  inputRect = Rect{100, top, 100 + 460, top + h + 2};
  rect = textRect;
  gChatInputOpen = 0;
  input = new ChatInput;
  input->line = new ChatInputLine(inputRect, chatFont);
  input->line->Show(0, 0);
  input->line->Enable(0, 0);
  hasInput = 1;
  nextScroll = os::ticks() + kChatScrollMs;
}

ChatWindow::~ChatWindow() {
  // No screen may keep the line as its focus once it is gone.
  if (input && input->line)
    for (Screen* s : {owner, gCurrentScreen, static_cast<Screen*>(gInRoundRoot), static_cast<Screen*>(gReplayRoot)})
      if (s && s->focus == input->line) s->SetCapture(0);
  // ChatInput does not delete its line, so the line goes first, while the holder can still reach
  // it.
  if (input) delete input->line;
  delete input;
  if (gChatWindow == this) gChatWindow = nullptr;
  gChatInputOpen = 0;
}

void ChatWindow::AddReceivedMessage(const uint8_t* payload, uint32_t length) {
  ChatMessage m;
  if (ReadChatMessage(payload, length, &m)) AddReceivedMessage(m);
}

void ChatWindow::AddReceivedMessage(const ChatMessage& m) {
  // With 20 lines held a new one is dropped; the array's last row stays spare for the shift in
  // Idle.
  if (lineCount >= kChatMaxLines) return;
  // "name: text", cut to the line's 95 characters.
  char full[kChatNameBytes + kChatTextBytes + 4];
  // A 15-character name, the separator and 78 characters of text make exactly 95; a peer's 79th
  // character would be cut.
  std::snprintf(full, sizeof full, "%.16s: %.80s", m.name, m.text);
  std::memset(lines[lineCount], 0, kChatLineBytes);
  std::memcpy(lines[lineCount], full, strnlen(full, kChatLineBytes - 1));
  const bool first = lineCount == 0;
  // The arc comes off before DrawLines saves the area, so that no part of it is kept in savedText,
  // and is drawn again on top afterwards.
  if (first && ArcVisible()) gTargetArc->Erase(0);
  ++lineCount;
  DrawLines(0);
  if (first) {
    if (ArcVisible()) gTargetArc->Draw(0);
    nextScroll = os::ticks() + kChatScrollMs;
  }
}

void ChatWindow::DrawLines(int32_t update) {
  if (textDrawn) EraseLines(0);
  if (!Drawn()->window) {
    textDrawn = 1;
    return;
  }
  SaveDrawnArea(textRect, &savedText);
  DrawShadedPanel(&textRect, 0, Drawn());
  Rect inner{textRect.left + 5, textRect.top + 5, textRect.right - 5, textRect.bottom - 5};
  if (chatFont) {
    SetFfnFont(chatFont, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    // Each line on a row of its own, the area having room for four rows and
    // no more: the four joined by line breaks and wrapped as one text were
    // measured as one row, so that a long line broke inside the next and the
    // rest was drawn over the rows above. A line too wide for its row is cut,
    // and a control character from a peer's message is a blank, so that no
    // line takes a second row.
    const int32_t h = GetFontHeight();
    for (int i = 0; i < kChatShownLines; ++i) {
      char clean[kChatLineBytes];
      std::snprintf(clean, sizeof clean, "%s", Line(i));
      // The unsigned cast keeps characters from 0x80 up, which a signed char would make negative
      // and so turn into blanks.
      for (char* c = clean; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
      char shown[kChatLineBytes + 4];
      FitTextToWidth(clean, shown, sizeof shown, inner.right - inner.left);
      DrawTextInRectN(i * h, shown, &inner, kAllText);
    }
  }
  MarkDrawnDepth(textRect, 1);
  PutOnScreen(textRect, update);
  textDrawn = 1;
}

void ChatWindow::EraseLines(int32_t update) {
  if (!textDrawn) return;
  if (Drawn()->window) {
    RestoreDrawnArea(textRect, savedText);
    PutOnScreen(textRect, update);
    MarkDrawnDepth(textRect, 0);
  }
  textDrawn = 0;
}

bool ChatWindow::Idle() {
  const uint32_t now = os::ticks();
  if (!Enabled()) {
    // Time spent disabled does not count: the full wait starts again from the last disabled pass.
    nextScroll = now + kChatScrollMs;
    return false;
  }
  // The signed difference survives the tick counter wrapping: with nextScroll at 0xFFFFFFF0 and
  // now at 5 it is 21, so the line is due.
  if (int32_t(now - nextScroll) > 0) {
    nextScroll = now + kChatScrollMs;
    if (lineCount > 0) {
      // Moves rows 1 to 20 down by one; the spare row 20 keeps the read inside the array even when
      // all 20 lines are held.
      std::memmove(lines[0], lines[1], sizeof lines[0] * size_t(kChatMaxLines));
      std::memset(lines[kChatMaxLines], 0, sizeof lines[0]);
      --lineCount;
      if (lineCount > 0) {
        DrawLines(0);
      } else {
        // Visibility is read before the arc is erased, and the arc is drawn last so that the
        // restored background does not cover it.
        const bool arc = ArcVisible();
        if (arc) gTargetArc->Erase(0);
        EraseLines(0);
        if (arc) gTargetArc->Draw(1);
      }
    }
  }
  return input && input->line ? input->line->Control::Idle() : true;
}

bool ChatWindow::KeyDown(int16_t key) {
  if (!input) return false;
  if (gChatInputOpen) return input->KeyDown(key) != 0;
  // A space (0x20) does not open the box but is typed once it is open. SetFocus empties the buffer
  // and sets the open flag, so it must run before the opening key is passed on as the first
  // character.
  if (key >= 0x21 && key <= 0x7e) {
    input->SetFocus(1);
    return input->KeyDown(key) != 0;
  }
  if (input->line) input->line->SetHighlight(0);
  return false;
}

// Enter and Escape close the box on the press, so their release is already reported as not taken.
bool ChatWindow::KeyUp(int16_t) { return gChatInputOpen != 0; }

bool ChatWindow::MouseDown(int32_t, int32_t, uint8_t) {
  if (input && input->line) input->line->SetHighlight(0);
  return gChatInputOpen != 0;
}

bool ChatWindow::MouseUp(int32_t, int32_t, uint8_t) { return gChatInputOpen != 0; }

void ChatWindow::Draw(int32_t update) {
  if (!Enabled()) return;
  if (lineCount > 0) DrawLines(update);
  if (gChatInputOpen && input) input->ShowInput(1);
}

void ChatWindow::Erase(int32_t update) {
  if (textDrawn) EraseLines(update);
  if (input && input->line && input->line->drawn) input->HideInput(update);
}

void ChatWindow::Refresh() {
  if (input) input->HideInput(1);
  EraseLines(1);
}

// The drawn flags and saved pixels are kept, so a later erase still restores the background.
void ChatWindow::RestoreBackground() {
  if (!Drawn()->window) return;
  if (textDrawn) MarkDrawnDepth(textRect, 0);
  if (input && input->line && input->line->drawn) input->line->Unmark();
}
