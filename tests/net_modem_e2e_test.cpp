// whole-build suite: ModemGame
// Two instances of the built program on one machine play a modem game as two
// people would, each on its own telephone line of one virtual exchange (a
// folder both are given, each with its own number): each leaves the start-up
// round for the main menu, makes its net golfer on the way into Net
// Connection and opens the modem screen; the first hosts Skins, back 9, Pro,
// on Marven Bay through the Host Modem Game dialog and waits for the call;
// the second finds the host's number in its phone book and dials it; the
// start-up brings both into one game, both play its first hole through the
// swing meter and end it with the same game, every message over the line
// delivered once and in order. The same over a line that corrupts, cuts and
// flips bits of what it carries. And a voice message, compressed for the
// line, spoken on the first tee by one and played by the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "os/time.h"
#include "tests/support/game_instances.h"
#include "tests/support/net_game_script.h"
#include "tests/support/played_round.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdata/writers/phone_list.h"

namespace {

using fmtest::Instances;
using fmtest::Scripted;
using namespace fmtest::netplay;  // with gtest's AssertionResult and its makers

const char* const kNames[] = {"Alice", "Boris"};
// The lines of the two instances: Alice's answers, Boris's calls.
const char* const kNumbers[] = {"555-0101", "555-0102"};

// The caller's phone book: Alice's number is not the first entry, so the
// test must pick its row. The bytes after each text are filled, which the
// game's own writing of the book replaces with zeros.
mkdata::PhoneListFacts CallersBook(uint8_t fill) {
  mkdata::PhoneListFacts book;
  book.rows = {{"Aaron", "555-0177"}, {"Alice", kNumbers[0]}};
  book.fill = fill;
  return book;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Net Connection's Modem: the modem screen, its status line at "Waiting...",
// Host and Dial usable, Cancel not.
AssertionResult EnterModem(Scripted& g) {
  if (!g.PressUntil("modem", "screen=ModemScreen")) return AssertionFailure() << "no modem screen: " << g.State();
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "modemstatustext") == "Waiting..."; },
                   20000))
    return AssertionFailure() << "the status line is not at Waiting...: " << s;
  if (Scripted::Value(s, "host.on") != "1" || Scripted::Value(s, "dial.on") != "1" ||
      Scripted::Value(s, "cancel.on") != "0")
    return AssertionFailure() << "the buttons are not ready: " << s;
  return AssertionSuccess();
}

// Host, the Host Modem Game dialog: Skins back 9 (5), Pro (2), Marven Bay,
// OK; then the host waits for the call with busy buttons.
AssertionResult HostSkinsBackNine(Scripted& g) {
  if (!g.PressUntil("host", "screen=HostModemGameDialog")) return AssertionFailure() << "no dialog: " << g.State();
  if (!g.AwaitState(" Course=", 10000)) return AssertionFailure() << "the dialog has no course choice: " << g.State();
  if (AssertionResult r = Choose(g, "Mode", 5); !r) return r;
  if (Scripted::Value(g.State(), "Mode.text") != "Skins back 9") return AssertionFailure() << "mode: " << g.State();
  if (AssertionResult r = Choose(g, "Level", 2); !r) return r;
  if (Scripted::Value(g.State(), "Level.text") != "Pro") return AssertionFailure() << "level: " << g.State();
  if (AssertionResult r = ChooseNamed(g, "Course", "Marven"); !r) return r;
  std::string s;
  if (!g.PressUntil("button1", "screen=ModemScreen")) return AssertionFailure() << "the dialog stays: " << g.State();
  if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "modemstatustext") == "Waiting for call..."; },
                   30000))
    return AssertionFailure() << "not waiting for the call: " << s;
  if (!Has(s, "comm=4") || Scripted::Value(s, "host.on") != "0" || Scripted::Value(s, "dial.on") != "0" ||
      Scripted::Value(s, "cancel.on") != "1")
    return AssertionFailure() << "not hosting: " << s;
  return AssertionSuccess();
}

// The host's row of the phone book (its number then in the number field),
// then Dial.
AssertionResult DialFromBook(Scripted& g, const std::string& name, const std::string& number) {
  std::string s = g.State();
  const int row = RowIndex(s, "phonebook", name);
  if (row < 0) return AssertionFailure() << "no " << name << " in the phone book: " << Scripted::Value(s, "phonebook");
  bool shown = false;
  for (int i = 0; i < 4 && !shown; ++i) {
    g.Press("phonebook." + std::to_string(row));
    shown = g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "phonenumber") == number; }, 5000);
  }
  if (!shown) return AssertionFailure() << "the row does not show " << number << ": " << s;
  if (Scripted::Value(s, "phonename") != name) return AssertionFailure() << "the name field: " << s;
  // The caller's phase is the modem caller's from the screen's opening on.
  if (!Has(s, "comm=5 ")) return AssertionFailure() << "not the caller's phase: " << s;
  if (!g.PressUntil("dial", " dial.on=0")) return AssertionFailure() << "Dial stays usable: " << g.State();
  if (Scripted::Value(g.State(), "cancel.on") != "1") return AssertionFailure() << "no Cancel while dialling: " << g.State();
  return AssertionSuccess();
}

// Both instances from the start-up round onto the modem screen, the host
// waiting for the call, and the caller dialling it from its phone book.
// *since: where each instance's output stood before the call.
void IntoCall(Instances& modem, std::vector<size_t>* since) {
  ASSERT_TRUE(modem.ConnectAll()) << modem.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ToMainMenu(modem[i])) << modem.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ToNetConnection(modem[i], kNames[i])) << modem.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(EnterModem(modem[i])) << modem.Outputs();
  const std::string book = Scripted::Value(modem[1].State(), "phonebook");
  ASSERT_EQ(book, "Aaron|Alice") << "the caller's book as its file has it";
  ASSERT_TRUE(HostSkinsBackNine(modem[0])) << modem.Outputs();
  since->clear();
  for (int i = 0; i < modem.size(); ++i) since->push_back(modem.Game(i).Output().size());
  ASSERT_TRUE(DialFromBook(modem[1], "Alice", kNumbers[0])) << modem.Outputs();
}

// In the game (its phase, a game of the round): a skins game first shows
// its table of skins, which OK takes away; then the round's own screen, on
// both, held for two seconds. Both are watched together: the host's table
// goes on only once the caller's has gone too.
bool InGame(const std::string& s) { return Has(s, "comm=6") && Has(s, " hash="); }
AssertionResult PastTheSkinsTables(Instances& modem) {
  for (int i = 0; i < 2; ++i) {
    std::string s;
    if (!modem[i].AwaitThat([&](const std::string& t) { return InGame(s = t); }, 120000))
      return AssertionFailure() << "not in the game on " << fmtest::InstanceAddress(i) << ": " << s;
  }
  int held[2] = {0, 0};
  std::string boards[2], last[2];
  for (uint32_t spent = 0; spent < 120000 && (held[0] < 20 || held[1] < 20); spent += 100) {
    for (int i = 0; i < 2; ++i) {
      last[i] = modem[i].State();
      const bool board = TakeAwayBoard(modem[i], last[i], fmtest::InstanceAddress(i), &boards[i]);
      held[i] = !board && InRound(last[i]) ? held[i] + 1 : 0;
    }
    modem.Advance(100);
  }
  if (held[0] < 20 || held[1] < 20) return AssertionFailure() << "no round:\n" << last[0] << "\n" << last[1];
  return AssertionSuccess();
}

// The game both are in is the host's: Skins (3) on MARVEN, 9 holes from
// hole 10 (9 from 0), at its first.
void ExpectHostsGame(Instances& modem) {
  for (int i = 0; i < 2; ++i) {
    const std::string s = modem[i].State();
    EXPECT_EQ(Scripted::Value(s, "gametype"), "3") << s;
    EXPECT_EQ(Scripted::Value(s, "course"), "MARVEN") << s;
    EXPECT_EQ(Scripted::Value(s, "firsthole"), "9") << s;
    EXPECT_EQ(Scripted::Value(s, "holecount"), "9") << s;
    EXPECT_EQ(Scripted::Value(s, "hole"), "9") << s;
  }
}

// What one end's link noted of the messages it sent or delivered (the test
// clock's "modem sent:" / "modem delivered:" lines since the call): each
// as its length and hash, in order, with its number on that end checked
// to run 1, 2, 3 ... (none left out or given twice).
AssertionResult Messages(const std::string& out, const std::string& what, std::vector<std::string>* messages) {
  messages->clear();
  for (const std::string& line : fmtest::TraceLines(out, "modem " + what + ": ")) {
    unsigned number = 0, length = 0, hash = 0;
    if (std::sscanf(line.c_str() + what.size() + 8, "%u %u %x", &number, &length, &hash) != 3)
      return AssertionFailure() << "not a note: " << line;
    if (number != messages->size() + 1) return AssertionFailure() << "numbered out of turn: " << line;
    messages->push_back(std::to_string(length) + ":" + std::to_string(hash));
  }
  return AssertionSuccess();
}

// Every message each end sent the other was delivered there once, intact
// and in order: the sender's list and the receiver's are the same (polled
// a while, for those still on the line).
AssertionResult EveryMessageDeliveredOnce(Instances& modem, const std::vector<size_t>& since) {
  std::vector<std::string> sent[2], delivered[2];
  for (uint32_t spent = 0;; spent += 200) {
    for (int i = 0; i < 2; ++i) {
      const std::string all = modem.Game(i).Output();
      const std::string out = all.size() > since[size_t(i)] ? all.substr(since[size_t(i)]) : "";
      if (AssertionResult r = Messages(out, "sent", &sent[i]); !r) return r;
      if (AssertionResult r = Messages(out, "delivered", &delivered[i]); !r) return r;
    }
    if (sent[0] == delivered[1] && sent[1] == delivered[0]) break;
    if (spent >= 30000) {
      for (int i = 0; i < 2; ++i) {
        const std::vector<std::string>& got = delivered[1 - i];
        size_t same = 0;
        while (same < sent[i].size() && same < got.size() && sent[i][same] == got[same]) ++same;
        if (same < sent[i].size() || same < got.size())
          return AssertionFailure() << fmtest::InstanceAddress(i) << " sent " << sent[i].size() << ", the other took "
                                    << got.size() << ", alike up to message " << same + 1;
      }
    }
    modem.Advance(200);
  }
  if (sent[0].empty() || sent[1].empty()) return AssertionFailure() << "an end sent nothing";
  std::printf("messages over the line: %zu one way, %zu the other, each delivered once in order\n", sent[0].size(),
              sent[1].size());
  return AssertionSuccess();
}

class ModemGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(fmtest::kProgram)) GTEST_SKIP() << "the program is not built";
  }
  // Both instances on the exchange's folder, each with its own number
  // (lineFault: the line fault harness's settings, "" for a clean line;
  // more: further variables of both), the caller given its phone book
  // before its modem screen reads it; then both into the call (IntoCall).
  std::unique_ptr<Instances> Call(const std::string& lineFault, std::vector<size_t>* since,
                                  const Instances::Environment& more = {}) {
    Instances::Environment env = {{"FAIRMOOR_EXCHANGE", exchange_.path()}};
    env.insert(env.end(), more.begin(), more.end());
    if (!lineFault.empty()) env.push_back({"FAIRMOOR_LINEFAULT", lineFault});
    const std::vector<Instances::Environment> lines = {{{"FAIRMOOR_PHONE", kNumbers[0]}},
                                                       {{"FAIRMOOR_PHONE", kNumbers[1]}}};
    auto modem = std::make_unique<Instances>(2, env, "/NODEMO", lines);
    EXPECT_TRUE(mkdata::writephonelist(modem->Home(1) + "/PHONE.LST", CallersBook(0xA5)));
    if (!HasFailure()) IntoCall(*modem, since);
    return modem;
  }

  fmtest::TempDir exchange_{"fm-exch"};
};

TEST_F(ModemGame, TheCallerDialsTheHostFromItsPhoneBookAndBothPlayAHoleAlike) {
  std::vector<size_t> since;
  const std::unique_ptr<Instances> call = Call("", &since);
  if (HasFailure()) return;
  Instances& modem = *call;
  ASSERT_TRUE(PastTheSkinsTables(modem)) << modem.Outputs();
  ExpectHostsGame(modem);
  // The caller's modem screen wrote its book back when the game took over:
  // the same entries, in the game's own zero-filled form.
  const std::vector<uint8_t> written = mkdata::phonelistbytes(CallersBook(0));
  std::vector<uint8_t> onDisc;
  for (int waited = 0; waited < 10000 && (onDisc = FileBytes(modem.Home(1) + "/PHONE.LST")) != written; waited += 200)
    modem.Advance(200);
  EXPECT_EQ(onDisc, written);
  PlayOneHole(modem, since);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(EveryMessageDeliveredOnce(modem, since)) << modem.Outputs();
}

// The line corrupts 1 % of the bursts written to it, cuts 5 % short, and
// flips one bit in 100,000: the game still starts, both end the hole with
// the same game, and every message crossed the line once, whole, in order.
TEST_F(ModemGame, OverAFaultyLineEveryMessageArrivesOnceInOrderAndTheHoleEndsAlike) {
  std::vector<size_t> since;
  const std::unique_ptr<Instances> call = Call("corrupt=0.01,drop=0.05,ber=1e-5,per=burst,seed=7", &since);
  if (HasFailure()) return;
  Instances& modem = *call;
  ASSERT_TRUE(PastTheSkinsTables(modem)) << modem.Outputs();
  ExpectHostsGame(modem);
  PlayOneHole(modem, since);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(EveryMessageDeliveredOnce(modem, since)) << modem.Outputs();
}

// The boxes a program shows until it is back at the main menu, each read
// for a second, as a person reads one, before its OK: the text on top when
// OK is pressed.
AssertionResult BoxesOnTheWayToTheMainMenu(Instances& modem, int i, std::vector<std::string>* boxes) {
  std::string s;
  for (uint32_t spent = 0; spent < 120000; spent += 100) {
    s = modem[i].State();
    if (Has(s, "screen=MainMenuScreen") && Has(s, "comm=0")) return AssertionSuccess();
    if (Has(s, " box=1 ")) {
      modem.Advance(1000);
      s = modem[i].State();
      if (!Has(s, " box=1 ")) continue;
      boxes->push_back(Scripted::Value(s, "boxtext"));
      modem[i].Press(HasPoint(s, "ok") ? "ok" : "cancel");
    }
    modem.Advance(100);
  }
  return AssertionFailure() << "not back at the main menu: " << s;
}

// The host ends the game on the first tee (Settings, End game, OK): the
// caller is told once that nobody is left to play with, and both are back
// at the main menu. The caller's player still reads the box when the host
// has hung up: the line that goes then is no second story. Before, the
// link's own box came up over the caller's, the two texts drawn over each
// other, telling of a failed connection after the game had said why.
TEST_F(ModemGame, TheHostEndingTheGameTellsTheCallerOnceAndBothGoBackToTheMainMenu) {
  std::vector<size_t> since;
  const std::unique_ptr<Instances> call = Call("", &since);
  if (HasFailure()) return;
  Instances& modem = *call;
  ASSERT_TRUE(PastTheSkinsTables(modem)) << modem.Outputs();
  fmtest::ClickSettingsRow(modem[0], 0, fmtest::kSettingsRows);
  std::string s;
  ASSERT_TRUE(modem[0].AwaitThat(
      [&](const std::string& t) { return Scripted::Value(s = t, "boxtext") == "Are you sure you want to end the game?"; },
      20000))
      << "no question: " << s;
  modem[0].Press("ok");
  ASSERT_TRUE(modem[1].AwaitState(" box=1 ", 30000)) << modem.Outputs();
  std::vector<std::string> host, caller;
  ASSERT_TRUE(BoxesOnTheWayToTheMainMenu(modem, 0, &host)) << modem.Outputs();
  EXPECT_TRUE(host.empty()) << testing::PrintToString(host);
  // The host's line closed, its carrier gone past the link's grace.
  modem.Advance(5000);
  ASSERT_TRUE(BoxesOnTheWayToTheMainMenu(modem, 1, &caller)) << modem.Outputs();
  EXPECT_EQ(caller, std::vector<std::string>{"All players have left the game. Now returning to the Main Menu."});
}

// On the first tee the golfer whose turn it is speaks a phrase into the
// push-to-talk button; the other machine decodes and plays it.
TEST_F(ModemGame, AVoiceMessageSpokenOnTheTeeIsDecodedAndPlayedAtTheOtherEnd) {
  std::vector<size_t> since;
  // Either machine may hold the turn and speak, so both have the phrase.
  const std::unique_ptr<Instances> call =
      Call("", &since, {{"FAIRMOOR_CAPTURE_WAV", std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/phrase_8000.wav"}});
  if (HasFailure()) return;
  Instances& modem = *call;
  ASSERT_TRUE(PastTheSkinsTables(modem)) << modem.Outputs();
  // 16-bit samples at 8000 a second, sent as the codec's frames.
  SpeakOnTheTee(modem, since, 16000);
}

}  // namespace
