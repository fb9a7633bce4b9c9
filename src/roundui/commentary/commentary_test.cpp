// The announcer's framework: how cue names are formed, how a decision's
// cues reach the speech queue, the next-hole call and the golfers screen's
// professional comments.
#include "roundui/commentary/commentary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "app/audio/audio_testing.h"
#include "course/terrain/terrain.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/physics/ball_state.h"
#include "round/player/roster.h"
#include "roundui/commentary/decisions.h"

namespace {

// Draws 2000 times for each count and compares the set of names seen with the full expected set,
// so a suffix that is out of range fails the test just as a missing one does.
TEST(CueVariant, CountsOfOneTwoAndEighteen) {
  struct Case {
    int8_t n;
    std::set<std::string> names;
  };
  std::set<std::string> eighteen;
  // A count of ten or more pads the number to two digits, SAND01 to SAND18, while a count of nine
  // stays at SAND1 to SAND9. Both widths are in the cases because the files are found by exact
  // name.
  for (int i = 1; i <= 18; ++i) eighteen.insert("SAND" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  const Case cases[] = {
      {1, {"SAND"}},
      {2, {"SAND1", "SAND2"}},
      {9, {"SAND1", "SAND2", "SAND3", "SAND4", "SAND5", "SAND6", "SAND7", "SAND8", "SAND9"}},
      {18, eighteen},
  };
  for (const Case& c : cases) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
      CueBuffer cue = {};
      PickCueVariant("SAND", c.n, cue);
      seen.insert(cue);
    }
    EXPECT_EQ(seen, c.names) << "n = " << int(c.n);
  }
}

// Both generator indices are put back before the second draw, so the test can work out the variant
// first and then watch PickCueVariant arrive at the same one.
TEST(CueVariant, DrawsFirstAndAppendsToWhatIsThere) {
  gRandIndex = 5;
  gRandIndex2 = 9;
  const int expected = Random15() % 2;
  gRandIndex = 5;
  gRandIndex2 = 9;
  CueBuffer cue = "PGPBRK";
  PickCueVariant("U", 2, cue);
  // A remainder of 0 gives PGPBRKU1 and 1 gives PGPBRKU2. The text already in the buffer stays in
  // front, which is how the decisions build a name out of pieces.
  EXPECT_EQ(std::string(cue), std::string("PGPBRKU") + char('1' + expected));

  // A single recording still takes its draw.
  gRandIndex = 5;
  gRandIndex2 = 9;
  CueBuffer one = {};
  PickCueVariant("PAR", 1, one);
  EXPECT_EQ(std::string(one), "PAR");
  // The index has moved although there was nothing to choose between, so the number of draws taken
  // does not depend on how many recordings a cue has.
  EXPECT_NE(gRandIndex, 5);
  // A damaged count of 0 or below is one recording, not a division by 0.
  CueBuffer zero = {};
  // Neither call adds a digit. The second appends after the first, which is why the expected text
  // is PARX.
  PickCueVariant("PAR", 0, zero);
  PickCueVariant("X", -3, zero);
  EXPECT_EQ(std::string(zero), "PARX");
}

// A cue buffer holds 127 characters and a terminator. With 125 taken, two are left: the B and C of
// the cue fit, and the rest of the name and its number are dropped.
TEST(CueBuffers, EveryAppendIsCutToFit) {
  CueBuffer cue = {};
  std::memset(cue, 'A', 125);
  cue[125] = 0;
  PickCueVariant("BCDEF", 18, cue);
  EXPECT_EQ(std::strlen(cue), 127u);
  EXPECT_EQ(std::string(cue + 125), "BC");

  CueBuffer full = {};
  std::memset(full, 'Z', 127);
  // With no room left both appends must change nothing and leave the terminator at index 127 in
  // place.
  AppendNameLetters("abcdef", full, 4);
  AppendCueText("more", full);
  EXPECT_EQ(std::strlen(full), 127u);
  EXPECT_EQ(full[127], 0);
}

TEST(NameLetters, OnlyLettersCountAndTheCallerUpperCases) {
  struct Case {
    const char* source;
    int max;
    const char* expected;
  };
  // The maximum limits the letters copied, not the characters read. With a limit of 3, "9Ab-'cd"
  // passes over the digit, the dash and the quote and still reaches the c. A limit above the
  // number of letters stops at the end of the name.
  const Case cases[] = {
      {"9Ab-'cd", 3, "Abc"},
      {"9Ab-'cd", 4, "Abcd"},
      {"9Ab-'cd", 10, "Abcd"},
      {"O'Neil", 4, "ONei"},
      {"\xC3\xA9tienne", 4, "tien"},  // bytes of a name sent by a peer
      {"12345", 4, ""},
  };
  for (const Case& c : cases) {
    CueBuffer cue = {};
    AppendNameLetters(c.source, cue, c.max);
    EXPECT_STREQ(cue, c.expected) << c.source;
  }
  // Upper-casing works on the whole buffer, so the x that was there before the name is raised too.
  CueBuffer cue = "x";
  AppendNameLetters("9Ab-'cd", cue, 3);
  UpperCaseCue(cue);
  EXPECT_STREQ(cue, "XABC");
}

// The decisions address these rows by bare number. Inserting or removing a row would make them say
// a different phrase without any compile error, and this test is what catches it.
TEST(CueTables, RowsTheDecisionsNameByText) {
  EXPECT_STREQ(CommentCueTable[0], "PTEA");
  EXPECT_STREQ(CommentCueTable[42], "PAPBACK");
  EXPECT_STREQ(CommentCueTable[100], "BOGIE");
  EXPECT_STREQ(CommentCueTable[COMMENT_FOLDER_PUTTCOMM], "data|sounds|puttcomm");
  EXPECT_STREQ(CommentCueTable[COMMENT_FOLDER_COURSE], "data|sounds|course");
  EXPECT_STREQ(CommentCueTable[COMMENT_FOLDER_PROS], "data|sounds|pros");
  EXPECT_STREQ(CommentCueTable[122], "PICKUP");
  EXPECT_STREQ(ShotCommentCueTable[12], "SAND");
  EXPECT_EQ(ShotCueVariantCounts[12], 18);
  EXPECT_STREQ(ShotCommentCueTable[22], "FOUTRGH");
  EXPECT_EQ(ShotCueVariantCounts[22], 3);
}

// The round and the speech queue over the stand-in sound library.
class AnnouncerTest : public audiotest::AudioTest {
 protected:
  // Replaces the game's own roster with one of two slots and makes slot 0 an active human. The
  // roster has to be in place before human() is called, since that reads it through game_.
  void SetUp() override {
    AudioTest::SetUp();
    game_ = new Game;
    delete game_->roster;
    game_->roster = new Roster(2);
    human()->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    gGame = game_;
    // Cues start at CHOLE02 because the call names the hole that comes next, and the tests expect
    // no call for hole 1.
    for (int h = 2; h <= 18; ++h) {
      char cue[16];
      std::snprintf(cue, sizeof cue, "CHOLE%02d", h);
      Phrase("COURSE", cue);
    }
    Phrase("COURSE", "cnext");
  }
  void TearDown() override {
    // The comment is stopped while the audio fixture is still up, and gGame is cleared before the
    // game is deleted so that the global does not point at freed memory.
    StopGolferComment();
    gGame = nullptr;
    delete game_;  // and its roster
    AudioTest::TearDown();
  }
  Player* human() { return game_->roster->GetPlayer(0); }
  // Stores a patch whose text is "PT " and the cue name. Heard() cuts off those three characters
  // to get the name back.
  void Phrase(const std::string& folder, const std::string& cue) {
    Put("install/DATA/SOUNDS/" + folder + "/" + cue + ".pat", "PT " + cue);
  }
  // Every phrase the queue speaks, in order, each ended as it sounds.
  std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    // Each pass notes the voices now sounding, ends them and runs one update, which lets the queue
    // start its next phrase. The limit of 20 passes keeps a clip that cannot start from hanging
    // the test.
    for (int frame = 0; frame < 20 && (gSpeechPlaying || gSpeechQueue); ++frame) {
      for (auto& [h, v] : lib_.voices) heard.push_back(lib_.patches[v.def.slot].substr(3));
      lib_.FinishAll();
      UpdateAllSoundObjects(1, 0);
    }
    return heard;
  }
  // The cues said after hole index `hole` over many draws.
  std::set<std::string> NextHoleCalls(uint16_t type, uint16_t hole) {
    // Steps the random index through 0, 4, 8 and so on up to 252, to meet the different outcomes
    // of the draws. Heard() empties the queue after each call, so one call's phrases do not run
    // into the next.
    game_->gameType = type;
    game_->header.currentHole = hole;
    std::set<std::string> said;
    for (int seed = 0; seed < 64; ++seed) {
      gRandIndex = uint8_t(seed * 4);
      AnnounceNextHole();
      for (const std::string& s : Heard()) said.insert(s);
    }
    return said;
  }
  Game* game_ = nullptr;
};

TEST_F(AnnouncerTest, SayCuesQueuesInOrderAndStartsOnlyWhenItSaidSomething) {
  Phrase("PUTTCOMM", "PGPPAR");
  Phrase("PUTTCOMM", "LPFEET");
  SayCues(COMMENT_FOLDER_PUTTCOMM, "PGPPAR", "LPFEET");
  EXPECT_TRUE(gSpeechPlaying) << "started at once";
  EXPECT_EQ(Heard(), (std::vector<std::string>{"PGPPAR", "LPFEET"}));

  // An empty first cue and a null second one are both accepted. The play count stays at the two
  // phrases of the first call.
  SayCues(COMMENT_FOLDER_PUTTCOMM, "", nullptr);
  EXPECT_EQ(gSpeechQueue, nullptr);
  EXPECT_FALSE(gSpeechPlaying);
  EXPECT_EQ(lib_.plays.size(), 2u) << "nothing built, nothing started";

  // With sound effects off the decision runs but nothing is queued.
  options_ = PREF_COMMENTARY;
  SayCues(COMMENT_FOLDER_PUTTCOMM, "PGPPAR");
  EXPECT_EQ(gSpeechQueue, nullptr);
  // A folder row outside the eleven folders says nothing.
  options_ = PREF_SOUND_EFFECTS | PREF_COMMENTARY;
  SayCues(42, "PGPPAR");
  EXPECT_EQ(gSpeechQueue, nullptr);
}

TEST_F(AnnouncerTest, NextHoleCallByModeAndHole) {
  struct Case {
    uint16_t type;
    uint16_t hole;
    std::set<std::string> said;
  };
  // Holes are zero-based, so index 16 is the seventeenth hole and the call is CHOLE18. Index 17
  // has no hole after it and 30 is out of range: both stay silent. In skins, index 8 leaves out
  // the hole number while index 9 has it again.
  const Case cases[] = {
      {GAME_TYPE_STROKE, 16, {"CHOLE18", "cnext"}},
      {GAME_TYPE_STROKE, 0, {"CHOLE02", "cnext"}},
      {GAME_TYPE_STROKE, 17, {}},
      {GAME_TYPE_STROKE, 30, {}},
      {GAME_TYPE_SKINS, 8, {"cnext"}},
      {GAME_TYPE_SKINS, 9, {"CHOLE11", "cnext"}},
      {GAME_TYPE_SHOOTOUT, 3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(NextHoleCalls(c.type, c.hole), c.said) << c.type << " " << c.hole;
}

// Each condition is broken on its own and the last check restores them all on the same hole, which
// shows that the silence came from the condition and not from the hole.
TEST_F(AnnouncerTest, NextHoleCallNeedsCommentaryAndAHumanInPlay) {
  options_ = PREF_SOUND_EFFECTS;
  EXPECT_TRUE(NextHoleCalls(GAME_TYPE_STROKE, 4).empty()) << "commentary off";
  options_ = PREF_SOUND_EFFECTS | PREF_COMMENTARY;
  human()->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  EXPECT_TRUE(NextHoleCalls(GAME_TYPE_STROKE, 4).empty()) << "only computer players";
  human()->flags = GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_OUT;
  EXPECT_TRUE(NextHoleCalls(GAME_TYPE_STROKE, 4).empty()) << "the human is out";
  human()->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  EXPECT_EQ(NextHoleCalls(GAME_TYPE_STROKE, 4), (std::set<std::string>{"CHOLE06", "cnext"}));
}

TEST_F(AnnouncerTest, TheInFlightClipWaitsForTheShownBallToComeDown) {
  Phrase("INFLIGHT", "FTEE1");
  Phrase("TEEHAZ", "AT4FAIR");
  gCurPlayer = human();
  human()->GetBallState()->motion = MOTION_MOVING;
  // The in-flight option holds this clip at the head of the queue until an update is told that the
  // ball is descending. Starting the queue therefore creates no voice yet.
  QueueSpeech("FTEE1", CommentCueTable[COMMENT_FOLDER_INFLIGHT], kInFlightSpeechOption);
  ResumeCommentary();
  UpdateAllSoundObjects(1, CurrentBallDescending());
  EXPECT_TRUE(lib_.voices.empty()) << "armed while the ball climbs";
  // The tee shot's result, queued after it, waits behind it.
  SayCues(COMMENT_FOLDER_TEEHAZ, "AT4FAIR");
  UpdateAllSoundObjects(1, CurrentBallDescending());
  EXPECT_TRUE(lib_.voices.empty());
  // The descending bit is added to the moving bit, as the ball is still in motion when the clip is
  // released.
  human()->GetBallState()->motion |= MOTION_DESCENDING;
  UpdateAllSoundObjects(1, CurrentBallDescending());
  EXPECT_EQ(lib_.voices.size(), 1u) << "played as the ball starts down";
  EXPECT_EQ(Heard(), (std::vector<std::string>{"FTEE1", "AT4FAIR"}));
  // One that is never released goes with the next turn's emptying.
  human()->GetBallState()->motion = MOTION_MOVING;
  QueueSpeech("FTEE1", CommentCueTable[COMMENT_FOLDER_INFLIGHT], kInFlightSpeechOption);
  // Starting leaves the clip armed with no voice sounding, so the queue counts as idle and the
  // discard clears both the queue and the playing flag.
  StartSpeech();
  DiscardSpeechIfIdle();
  EXPECT_EQ(gSpeechQueue, nullptr);
  EXPECT_FALSE(gSpeechPlaying);
  gCurPlayer = nullptr;
}

TEST_F(AnnouncerTest, CommentBeforeShotRecordsWhereTheShotStarts) {
  gCurPlayer = human();
  human()->GetBallState()->SetLie(LIE_ROUGH);
  // -1 is a marker no real distance can equal, so the test can tell whether the start was recorded
  // or left alone.
  gPreShotDistance = -1;
  options_ = PREF_SOUND_EFFECTS;  // commentary off: the ordinary call skips it
  EXPECT_EQ(CommentBeforeShotIfEnabled(), 0);
  EXPECT_EQ(gPreShotDistance, -1);
  CommentBeforeShot();
  // The lie class is kept in the upper four bits, the same layout as a full lie code.
  EXPECT_EQ(gPreShotLie, LIE_ROUGH << 4);
  EXPECT_EQ(gPreShotDistance, 0) << "no hole loaded: ball and pin at the origin";
  gCurPlayer = nullptr;
}

// The golfers screen's comments over the built-in professionals.
class GolferCommentTest : public AnnouncerTest {
 protected:
  // Writes a phrase file for each comment a professional has, named by the first four letters of
  // the name, FX and a number. The number is left out for a single comment, has one digit for two
  // to nine and two digits from ten up.
  void SetUp() override {
    AnnouncerTest::SetUp();
    LoadDefaultGolferProfiles();
    for (int32_t g = kGenericGolfers; g < GetProfileGolferCount(); ++g) {
      std::string letters;
      for (const char* c = GetProRecordName(g); *c && letters.size() < 4; ++c)
        if (std::isalpha(uint8_t(*c))) letters += char(std::toupper(uint8_t(*c)));
      const int32_t n = GetProCommentCount(g);
      for (int k = 1; k <= n; ++k) {
        char v[12] = {};  // room for any int, so the number is never cut
        if (n >= 10) std::snprintf(v, sizeof v, "%02d", k);
        else if (n >= 2) v[0] = char('0' + k);
        Phrase("PROS", letters + "FX" + v);
      }
    }
  }
  // Returns the first professional with exactly this many comments, or -1, which the caller must
  // check before using it as an index.
  int32_t ProWith(int32_t count) {
    for (int32_t g = kGenericGolfers; g < GetProfileGolferCount(); ++g)
      if (GetProCommentCount(g) == count) return g;
    return -1;
  }
};

TEST_F(GolferCommentTest, AProfessionalWithTwelveCommentsTakesTwoDigits) {
  const int32_t pro = ProWith(12);
  ASSERT_GE(pro, 0);
  const std::string name = GetProRecordName(pro);
  std::set<std::string> said;
  // 300 draws over twelve recordings make it practically certain that each one turns up, so the
  // two sets can be compared for equality.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(PlayGolferComment(name.c_str()), 1);
    ASSERT_NE(gGolferCommentSound, nullptr);
    said.insert(gGolferCommentSound->Name());
  }
  std::string letters;
  for (char c : name)
    if (std::isalpha(uint8_t(c)) && letters.size() < 4) letters += char(std::toupper(uint8_t(c)));
  std::set<std::string> expected;
  // The sound object keeps its file name folded to lower case.
  for (int k = 1; k <= 12; ++k) {
    std::string file = letters + "FX" + (k < 10 ? "0" : "") + std::to_string(k) + ".pat";
    for (char& c : file) c = char(std::tolower(uint8_t(c)));
    expected.insert(file);
  }
  EXPECT_EQ(said, expected);
}

TEST_F(GolferCommentTest, ASecondCommentStopsTheFirstAndStopLeavesNothing) {
  const int32_t a = kGenericGolfers, b = kGenericGolfers + 1;
  ASSERT_EQ(PlayGolferComment(GetProRecordName(a)), 1);
  SoundObject* first = gGolferCommentSound;
  ASSERT_NE(VoiceOf(first), nullptr) << "played at once";
  // The handle is copied before the second comment starts, so the checks that follow do not have
  // to read the first sound object again.
  const SoundHandle firstVoice = first->voice;
  ASSERT_EQ(PlayGolferComment(GetProRecordName(b)), 1);
  EXPECT_EQ(lib_.voices.count(firstVoice), 0u) << "the first was stopped";
  EXPECT_EQ(lib_.voices.size(), 1u);
  // The stop came before the second started.
  const auto stop = std::find(lib_.log.begin(), lib_.log.end(), "stop " + std::to_string(firstVoice));
  ASSERT_NE(stop, lib_.log.end());
  // Counting from the stop entry onwards proves the order: a play logged before the stop would not
  // be counted.
  EXPECT_EQ(std::count(stop, lib_.log.end(), std::string("play ") + std::to_string(gGolferCommentSound->voice)), 1);

  StopGolferComment();
  EXPECT_EQ(gGolferCommentSound, nullptr);
  EXPECT_TRUE(lib_.voices.empty());
  EXPECT_EQ(gSoundList, nullptr) << "no sound object left behind";
  StopGolferComment();  // nothing to stop
}

TEST_F(GolferCommentTest, NotAProfessionalOrSoundsOffLeavesTheCommentAlone) {
  ASSERT_EQ(PlayGolferComment(GetProRecordName(kGenericGolfers)), 1);
  SoundObject* sounding = gGolferCommentSound;
  // Every refusal returns 0 and leaves the sounding comment and its pointer as they were.
  for (const char* name : {"Nobody", "", "marsh", "Club Golfer"}) {
    EXPECT_EQ(PlayGolferComment(name), 0) << name;
    EXPECT_EQ(gGolferCommentSound, sounding);
  }
  EXPECT_EQ(PlayGolferComment(nullptr), 0);
  options_ = PREF_SOUND_EFFECTS | PREF_COMMENTARY;  // menu sounds off
  EXPECT_EQ(PlayGolferComment(GetProRecordName(kGenericGolfers + 1)), 0);
  // Menu sounds without sound effects are refused as well, so the comment needs both options.
  options_ = PREF_MENU_SOUNDS;
  EXPECT_EQ(PlayGolferComment(GetProRecordName(kGenericGolfers + 1)), 0);
  EXPECT_EQ(gGolferCommentSound, sounding);
  // A damaged table whose name fills its record field is no match.
  std::memset(gGolferProfiles.proRecords[1] + kGolferRecordNameOffset, 'A', 16);
  options_ = PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS;
  // Sixteen letters fill the field and leave no terminator, so the lookup gives null instead of
  // reading into the bytes behind it.
  EXPECT_EQ(GetProRecordName(kGenericGolfers + 1), nullptr);
  EXPECT_EQ(PlayGolferComment("AAAAAAAAAAAAAAAA"), 0);
  // Restores the table, since the last check looks up the same professional that was just damaged.
  LoadDefaultGolferProfiles();
  // Commentary off does not matter to the golfers screen.
  options_ = PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS;
  EXPECT_EQ(PlayGolferComment(GetProRecordName(kGenericGolfers + 1)), 1);
}

}  // namespace
