// The chat window: typing a line and sending it to every machine (over the
// loopback, two machines in one process), the keys that open, close and
// refuse, the lines scrolling away, and the message reader.
#include "roundui/chat_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "net/comm.h"
#include "lib/sys/byteorder.h"
#include "net/net_golfer.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "roundui/screen_root.h"
#include "tests/support/net_round_harness.h"

namespace {

Game* MakeStroke(int, int machines) {
  auto* g = new StrokeGame;
  for (int p = 0; p < kRosterSlots; ++p)
    if (Player* pl = g->roster->GetPlayer(p)) pl->flags = p < machines ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
  return g;
}

class Chat : public testing::Test {
 protected:
  void SetUp() override {
    // The input line's click is silent here.
    gAudioInitFailed = true;
    savedFont_ = gArial9Font;
    // Every character 5 pixels wide: 78 of them fit the box.
    font_ = MakeFfnFont(5, 10);
    gArial9Font = font_;
    std::memcpy(savedName_, gNetPlayerName, sizeof savedName_);
    std::strcpy(gNetPlayerName, "Ann");
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return 1; });
  }
  void TearDown() override {
    os::setmessageboxcapture({});
    std::memcpy(gNetPlayerName, savedName_, sizeof savedName_);
    gArial9Font = savedFont_;
    FreeFfnFont(&font_);
  }
  static void Type(ChatWindow* w, const std::string& keys) {
    for (char c : keys) w->KeyDown(int16_t(uint8_t(c)));
  }
  static std::vector<LoopbackTransport::Sent> Sent(NetRoundHarness& h, int i) {
    return static_cast<LoopbackTransport*>(h.At(i).transport.get())->TakeSent();
  }

  FfnFont savedFont_ = nullptr, font_ = nullptr;
  char savedName_[16] = {};
};

// One line typed and sent: one 100-byte message to the other machine, and
// the line on both, this one's through its own copy of the broadcast.
TEST_F(Chat, EnterSendsOneMessageShownOnEveryMachine) {
  NetRoundHarness h(MakeLoopbackTransports, MakeStroke, 2);
  std::vector<ChatWindow*> windows;
  for (int i = 0; i < 2; ++i)
    h.As(i, [&] {
      gChatWindow = new ChatWindow();
      windows.push_back(gChatWindow);
    });
  h.As(0, [&] {
    Type(gChatWindow, "hello");
    EXPECT_EQ(gChatInputOpen, 1);
    gChatWindow->KeyDown(KEY_ENTER);
    EXPECT_EQ(gChatInputOpen, 0) << "the box closes";
  });
  const auto sent = Sent(h, 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, 2u);
  ASSERT_EQ(sent[0].bytes.size(), kChatMessageBytes);
  EXPECT_EQ(sent[0].Word(0), GM_CHAT);
  EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].bytes.data() + 4), "hello");
  EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].bytes.data() + 84), "Ann");
  for (size_t i = 4 + 5; i < 84; ++i) EXPECT_EQ(sent[0].bytes[i], 0) << i;
  ASSERT_TRUE(h.PumpUntil([&] { return windows[0]->lineCount == 1 && windows[1]->lineCount == 1; }));
  EXPECT_STREQ(windows[0]->Line(0), "Ann: hello");
  EXPECT_STREQ(windows[1]->Line(0), "Ann: hello");
  for (int i = 0; i < 2; ++i) h.As(i, [&] { delete gChatWindow; });
}

// The keys: what opens the box, what closes it, what is sent.
TEST_F(Chat, KeysThatOpenCloseAndSend) {
  struct Case {
    const char* what;
    std::vector<int16_t> keys;
    int open;
    const char* line;  // the box's text afterwards (open), or the text sent
    int sends;
  } cases[] = {
      {"a space does not open the box", {' '}, 0, "", 0},
      {"a key outside the printable range does not", {KEY_LEFT, KEY_F1}, 0, "", 0},
      {"'!' opens it and is the first character", {'!'}, 1, "!", 0},
      {"Esc sends nothing and closes", {'h', 'i', KEY_ESCAPE}, 0, "", 0},
      {"Enter on an emptied box sends nothing", {'a', KEY_BACKSPACE, KEY_ENTER}, 0, "", 0},
      {"'~' opens it too, and Enter sends", {'~', 'x', KEY_ENTER}, 0, "~x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(MakeLoopbackTransports, MakeStroke, 2);
    h.As(0, [&] {
      gChatWindow = new ChatWindow();
      for (int16_t k : c.keys) gChatWindow->KeyDown(k);
      EXPECT_EQ(gChatInputOpen, c.open);
      if (c.open) {
        EXPECT_STREQ(gChatWindow->input->line->buffer, c.line);
      }
      EXPECT_EQ(gChatWindow->KeyUp('x'), c.open != 0) << "the box keeps the key presses while open";
    });
    const auto sent = Sent(h, 0);
    ASSERT_EQ(int(sent.size()), c.sends);
    if (c.sends) {
      EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].bytes.data() + 4), c.line);
    }
    h.As(0, [&] { delete gChatWindow; });
  }
}

// On the round's screen the open line is the screen's focus control and
// holds its capture; closing it, or the window going, lets both go.
TEST_F(Chat, TheOpenLineIsTheRoundScreensFocusUntilItCloses) {
  NetRoundHarness h(MakeLoopbackTransports, MakeStroke, 2);
  h.As(0, [&] {
    Screen replay;
    Screen* savedReplay = gReplayRoot;
    Screen* savedCurrent = gCurrentScreen;
    gReplayRoot = gCurrentScreen = &replay;
    gChatWindow = new ChatWindow();
    Control* line = gChatWindow->input->line;
    EXPECT_FALSE(gChatWindow->HoldsFocus());
    Type(gChatWindow, "hi");
    EXPECT_EQ(replay.focus, line);
    EXPECT_EQ(replay.captured, 1u);
    EXPECT_TRUE(gChatWindow->HoldsFocus());
    gChatWindow->KeyDown(KEY_ESCAPE);
    EXPECT_EQ(replay.focus, nullptr);
    EXPECT_EQ(replay.captured, 0u);
    EXPECT_FALSE(gChatWindow->HoldsFocus());
    // Open when the window goes: the screen keeps no pointer to its line.
    Type(gChatWindow, "bye");
    ASSERT_EQ(replay.focus, line);
    delete gChatWindow;
    EXPECT_EQ(replay.focus, nullptr);
    EXPECT_EQ(replay.captured, 0u);
    gReplayRoot = savedReplay;
    gCurrentScreen = savedCurrent;
  });
}

TEST_F(Chat, SeventyNinthCharacterIsRefused) {
  ChatWindow w;
  Type(&w, std::string(80, 'k'));
  EXPECT_EQ(std::strlen(w.input->line->buffer), kChatMaxChars);
}

ChatMessage Message(const char* name, const char* text) {
  ChatMessage m;
  std::strncpy(m.name, name, sizeof m.name - 1);
  std::strncpy(m.text, text, sizeof m.text - 1);
  return m;
}

// Five lines at once: four shown, then one goes every three seconds, the
// fifth moving up, until the area is empty and erased.
TEST_F(Chat, FiveLinesDrainThreeSecondsApart) {
  ChatWindow w;
  for (const char* t : {"one", "two", "three", "four", "five"}) w.AddReceivedMessage(Message("Bo", t));
  ASSERT_EQ(w.lineCount, 5);
  EXPECT_STREQ(w.Line(3), "Bo: four");
  EXPECT_EQ(w.textDrawn, 1);
  w.Idle();
  EXPECT_EQ(w.lineCount, 5) << "nothing goes before its three seconds";
  const char* tops[] = {"Bo: two", "Bo: three", "Bo: four", "Bo: five", ""};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    w.nextScroll = os::ticks() - 1;
    w.Idle();
    EXPECT_EQ(w.lineCount, 4 - step);
    EXPECT_STREQ(w.Line(0), tops[step]);
    const int32_t wait = int32_t(w.nextScroll - os::ticks());
    EXPECT_GT(wait, 2900);
    EXPECT_LE(wait, 3000);
  }
  EXPECT_STREQ(w.Line(3), "");
  EXPECT_EQ(w.textDrawn, 0) << "the last line going erases the area";
}

TEST_F(Chat, DisabledWindowKeepsItsLinesAndStartsTheCountdownAfresh) {
  ChatWindow w;
  w.AddReceivedMessage(Message("Bo", "still here"));
  w.Enable(0, 0);
  w.nextScroll = os::ticks() - 1;
  EXPECT_FALSE(w.Idle()) << "a disabled window ends the idle pass";
  EXPECT_EQ(w.lineCount, 1);
  EXPECT_GT(int32_t(w.nextScroll - os::ticks()), 2900);
  w.Enable(1, 0);
  w.Idle();
  EXPECT_EQ(w.lineCount, 1) << "three seconds more once enabled again";
}

TEST_F(Chat, TwentyLinesAreHeldAndTheTwentyFirstDropped) {
  ChatWindow w;
  for (int i = 0; i < 21; ++i) w.AddReceivedMessage(Message("Bo", std::to_string(i).c_str()));
  EXPECT_EQ(w.lineCount, kChatMaxLines);
  EXPECT_STREQ(w.Line(19), "Bo: 19");
}

// The message laid out by hand: the code, the text in its 80 bytes (at most
// 78 characters), the sender's name at 84, zeros after each terminator.
TEST_F(Chat, TheMessageIsItsLayoutByteForByte) {
  std::vector<uint8_t> want(100, 0);
  want[0] = 0x03, want[1] = 0x07;
  std::memset(want.data() + 4, 't', 78);
  std::memcpy(want.data() + 84, "Cyrilla Ashdown", 15);
  ChatMessage m = Message("Cyrilla Ashdown", std::string(79, 't').c_str());
  std::vector<uint8_t> bytes(kChatMessageBytes, 0xEE);
  WriteChatMessage(m, bytes.data());
  EXPECT_EQ(bytes, want);
  ChatMessage back;
  ASSERT_EQ(ReadChatMessage(want.data(), uint32_t(want.size()), &back), 1);
  EXPECT_EQ(std::string(back.text), std::string(78, 't'));
  EXPECT_STREQ(back.name, "Cyrilla Ashdown");
}

TEST_F(Chat, MessageReaderTakesHundredBytesWithTerminatedStrings) {
  ChatMessage m = Message("Ann", "hi there");
  uint8_t bytes[kChatMessageBytes];
  WriteChatMessage(m, bytes);
  EXPECT_EQ(getle32(bytes), GM_CHAT);
  ChatMessage back;
  ASSERT_EQ(ReadChatMessage(bytes, sizeof bytes, &back), 1);
  EXPECT_STREQ(back.text, "hi there");
  EXPECT_STREQ(back.name, "Ann");

  // Nothing terminated on the wire: both strings are cut to their fields.
  std::memset(bytes + 4, 'x', kChatMessageBytes - 4);
  ASSERT_EQ(ReadChatMessage(bytes, sizeof bytes, &back), 1);
  EXPECT_EQ(std::strlen(back.text), kChatTextBytes - 1);
  EXPECT_EQ(std::strlen(back.name), kChatNameBytes - 1);

  EXPECT_EQ(ReadChatMessage(bytes, kChatMessageBytes - 1, &back), 0);
  EXPECT_EQ(ReadChatMessage(bytes, kChatMessageBytes + 1, &back), 0);
  putle32(bytes, GM_CHAT + 1);
  EXPECT_EQ(ReadChatMessage(bytes, sizeof bytes, &back), 0);

  // A refused message is no line.
  ChatWindow w;
  w.AddReceivedMessage(bytes, sizeof bytes);
  EXPECT_EQ(w.lineCount, 0);
}

// The text area on a grey view: each of the four lines shown is drawn in
// a row of its own, one font height apart, and nothing of them below the
// fourth row or right of the area's inner edge. Every character here is a
// solid white block, 8 high and a pixel narrower than its advance. The
// cases: lines that together are wider than the area (joined and wrapped
// as one text they ran into each other's rows), a peer's text with line
// breaks in it, and, in a wider font, a line too wide for its row, which
// is cut.
TEST_F(Chat, EachShownLineKeepsARowOfItsOwnWithinTheArea) {
  const Rect screen{0, 0, 800, 600};
  const bool rows = rowpoolexists();
  if (!rows) initrow();
  OffscreenBuffer& drawn = gOffscreens[gDrawnOffscreen];
  const OffscreenBuffer saved = drawn;
  std::memset(&drawn, 0, sizeof drawn);
  ASSERT_EQ(OffscreenBuffer::Create(&screen, 16, nullptr, 0, &drawn), 0);
  const std::string wide(70, 'w');
  struct Case {
    int advance;                  // the font's character width
    std::vector<std::string> texts;  // sent by "Bo", one line each
    std::vector<int> blocks;         // the characters drawn in each row
  } cases[] = {
      {5, {wide, wide, wide, wide, "fifth"}, {73, 73, 73, 73}},
      {5, {"a\nb\rc", "d\ne", "f"}, {6, 5, 4, 0}},
      // 8 wide: the 74 characters need 592 of the row's 590 pixels; the
      // name and 66 of them fit with the three dots.
      {8, {wide, "short"}, {72, 8, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    FfnFont font = MakeFfnFont(c.advance, 10);
    gArial9Font = font;
    FillBufferRect(&drawn, 0, 0, 800, 600, 0x4208);
    {
      ChatWindow w;
      for (const std::string& t : c.texts) w.AddReceivedMessage(Message("Bo", t.c_str()));
      int32_t width = 0, height = 0;
      const auto* px = reinterpret_cast<const uint16_t*>(LockBufferPixels(&drawn, &width, &height));
      ASSERT_NE(px, nullptr);
      const int32_t pitch = drawn.window->pitch / 2;
      const int32_t h = (w.textRect.bottom - w.textRect.top - 5) / kChatShownLines;
      const int32_t top = w.textRect.top + 5, right = w.textRect.right - 5;
      std::vector<int> white(kChatShownLines + 1, 0);
      int beyond = 0;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          if (px[y * pitch + x] != 0xFFFF) continue;
          const int32_t row = y < top ? kChatShownLines : (y - top) / h;
          ++white[size_t(std::min(row, int32_t(kChatShownLines)))];
          beyond += x >= right;
        }
      UnlockBufferPixels(&drawn);
      for (int row = 0; row < kChatShownLines; ++row)
        EXPECT_EQ(white[size_t(row)], c.blocks[size_t(row)] * (c.advance - 1) * 8) << "row " << row;
      EXPECT_EQ(white[kChatShownLines], 0) << "white below the fourth row or above the first";
      EXPECT_EQ(beyond, 0) << "white right of the area";
    }
    gArial9Font = font_;
    FreeFfnFont(&font);
  }
  OffscreenBuffer::Dispose(&drawn);
  drawn = saved;
  if (!rows) termrow();
}

}  // namespace
