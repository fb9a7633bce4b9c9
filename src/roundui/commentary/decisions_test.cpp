// The announcer's decisions on a shot, as tables of situations over a small
// hole built in memory: what each says, over many draws of the random
// numbers, and that every name they build is a phrase of the built data.
#include "roundui/commentary/decisions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/util/memory.h"
#include "app/util/random.h"
#include "course/load/scorecard.h"
#include "course/view/game_view.h"
#include "round/ai/trial_shots.h"
#include "round/files/preferences.h"
#include "round/game/game.h"
#include "round/game/tournament_standings.h"
#include "round/physics/physics_testing.h"
#include "round/player/golfer_profiles.h"
#include "round/player/roster.h"
#include "roundui/commentary/predicates.h"
#include "tests/support/paths.h"

namespace {

using Said = std::set<std::string>;

class Decisions : public testing::Test {
 protected:
  Decisions() : savedOptions_(gPrefs.options) {}
  // Also run again by the tables, for a fresh round per case.
  void SetUp() override {
    gPrefs.options = PREF_SOUND_EFFECTS | PREF_COMMENTARY;
    if (gScorecardData) FreeHandle(gScorecardData);
    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    SetPars(4);
    Game& g = hole_.game;
    delete g.roster;
    g.roster = new Roster(4);
    for (int i = 0; i < 4; ++i) P(i)->flags = 0;
    P(0)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    g.header.currentHole = 3;
    g.header.holeCount = 18;
    Current(0);
    gStraightPuttCalled = 1;
    gLastLeadMargin = 0;
    gSimBall = AiSimBall{};
    gTournamentStandings = nullptr;
  }
  void TearDown() override {
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    gTournamentStandings = nullptr;
    gPrefs.options = savedOptions_;
  }
  Player* P(int i) { return hole_.game.roster->GetPlayer(i); }
  GameHeader& H() { return hole_.game.header; }
  void Current(int i) {
    H().currentPlayer = uint16_t(i);
    gCurPlayer = P(i);
  }
  void SetPars(int32_t par) {
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int h = 0; h < kHoles; ++h) card->par[h] = par;
    UnlockHandle(gScorecardData);
  }
  // Strokes (and putts) recorded on holes 0.. of a round.
  void Card(int i, std::vector<uint32_t> strokes, uint32_t round = 0) {
    for (uint32_t h = 0; h < strokes.size(); ++h) ASSERT_EQ(P(i)->SetHoleScore(round, h, strokes[h], 0), ERR_NONE);
  }
  void Hole(int i, uint32_t strokes, uint32_t putts = 0) {
    ASSERT_EQ(P(i)->SetHoleScore(H().currentRound, H().currentHole, strokes, putts), ERR_NONE);
  }
  // The player's ball at a point, with the lie of the ground there or the
  // one given; the shot is played from where it lies.
  void Ball(int i, Vec3 at, int lie = -1) {
    BallState* b = P(i)->GetBallState();
    b->Init();
    b->SetPosition({at.x, at.y, GetTerrainHeight(at.x, at.y)});
    if (lie >= 0) b->SetLie(uint32_t(lie));
    P(i)->ballLiePoint = b->position;
  }
  // yards straight back from the pin (towards the tee).
  void BallBack(int i, float yards, int lie = -1) { Ball(i, {PhysicsHole::kCupX, PhysicsHole::kCupY + yards, 0.0f}, lie); }
  void Holed(int i) { P(i)->GetBallState()->flags |= BALL_HOLED; }
  // Every first and second cue a decision says over many draws.
  template <typename Fn>
  Said Over(Fn decide, int draws = 200) {
    Said said;
    for (int seed = 0; seed < draws; ++seed) {
      gRandIndex = uint8_t(seed);
      gRandIndex2 = uint8_t(seed * 7 + 3);
      CueCall call;
      decide(&call);
      said.insert(call.first);
      if (call.second[0]) said.insert(std::string("+") + call.second);
    }
    return said;
  }
  Said BeforeShot() {
    return Over([](CueCall* c) { DecideBeforeShot(c); });
  }
  PhysicsHole hole_;
  uint32_t savedOptions_;
};

TEST_F(Decisions, PuttsByWhatTheyAreFor) {
  struct Case {
    uint16_t type;
    std::vector<uint32_t> before;  // holes 0..2, par 4
    uint32_t strokes;              // on hole 3, par 4
    float feet;
    Said said;
  };
  const Case cases[] = {
      // A bogey putt: only the straight-putt call could speak, and it
      // needs more than 48 inches (gStraightPuttCalled cleared below).
      {GAME_TYPE_STROKE, {4, 4, 4}, 4, 4.0f, {""}},
      {GAME_TYPE_STROKE, {4, 4, 4}, 4, 49.0f / 12.0f, {"PGPCUP1", "PGPCUP2"}},
      {GAME_TYPE_PRACTICE, {4, 4, 4}, 3, 10.0f, {"PARGE", ""}},
      {GAME_TYPE_PRACTICE, {5, 4, 4}, 3, 10.0f, {"PARRA1", "PARRA2", ""}},
      {GAME_TYPE_PRACTICE, {4, 4, 4}, 2, 10.0f, {""}},  // no birdie call in practice
      {GAME_TYPE_STROKE, {5, 4, 4}, 2, 10.0f, {"BIRDIEGE", ""}},
      {GAME_TYPE_STROKE, {4, 4, 4}, 2, 10.0f, {"BIRDIEPU", ""}},
      {GAME_TYPE_STROKE, {3, 4, 4}, 2, 10.0f, {""}},
      // An eagle putt calls the score whatever the draw.
      {GAME_TYPE_STROKE, {4, 4, 4}, 1, 10.0f, {"EAGLEPU"}},
      {GAME_TYPE_STROKE, {3, 4, 4}, 1, 10.0f, {"EAGLERA"}},
      {GAME_TYPE_STROKE, {6, 4, 4}, 1, 10.0f, {"EAGLEGE"}},
      {GAME_TYPE_STROKE, {7, 4, 4}, 1, 10.0f, {""}},
  };
  for (const Case& c : cases) {
    SetUp();
    hole_.game.gameType = c.type;
    Card(0, c.before);
    Hole(0, c.strokes);
    BallBack(0, c.feet / 3.0f);
    ASSERT_EQ(P(0)->GetBallState()->GetLie(), LIE_GREEN);
    const bool straight = c.said.count("PGPCUP1") > 0;
    gStraightPuttCalled = 0;
    Said said;
    if (straight) {
      // Once a run: the first putt gets it, the next nothing.
      said = Over([](CueCall* call) {
        gStraightPuttCalled = 0;
        DecideBeforeShot(call);
      });
      gStraightPuttCalled = 1;
      EXPECT_EQ(BeforeShot(), Said{""});
    } else {
      gStraightPuttCalled = c.feet * 12.0f <= 48.0f ? 0 : 1;
      said = BeforeShot();
    }
    EXPECT_EQ(said, c.said) << &c - cases;
    EXPECT_EQ(gPreShotLie, LIE_GREEN << 4);
    if (c.feet == 10.0f) {
      EXPECT_EQ(gPreShotDistance, 3);
    }
  }
}

TEST_F(Decisions, PuttBreakBySlopeAndSide) {
  struct Case {
    int32_t rise;
    float brk;
    Said said;
  };
  const Case cases[] = {
      {5, -3.0f, {"PGPBRKU1", "PGPBRKU2", "PGPBRKUL"}},
      {-5, 3.0f, {"PGPBRKD1", "PGPBRKD2", "PGPBRKDR"}},
      {0, -3.0f, {"PGPBRKL", ""}},
      {4, 3.0f, {"PGPBRKR", ""}},  // a rise of 4 is no slope
      {0, 2.5f, {""}},
      {0, -2.5f, {""}},
      {5, 2.5f, {"PGPBRKU1", "PGPBRKU2", ""}},  // no break drops the slope word
  };
  for (const Case& c : cases) {
    Said said = Over([&](CueCall* call) { BuildPuttBreakCue(c.rise, c.brk, call->first); });
    EXPECT_EQ(said, c.said) << c.rise << " " << c.brk;
  }
}

TEST_F(Decisions, PressureCallsInTheMatchModes) {
  // Skins: the current player leads the hole.
  hole_.game.gameType = GAME_TYPE_SKINS;
  P(1)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  Hole(0, 2);
  Hole(1, 4);
  Holed(1);
  BallBack(0, 3.0f);
  hole_.game.skinsAtStake = 1;
  EXPECT_EQ(BeforeShot(), (Said{"PSSPONE", "PSSPWIN"}));
  hole_.game.skinsAtStake = 3;
  EXPECT_EQ(BeforeShot(), (Said{"PSSPMANY", "PSSPWIN"}));
  Hole(1, 2);  // level: not the leader, and skins has no score call
  EXPECT_EQ(BeforeShot(), Said{""});

  // Shoot-out: sharing the worst score once someone has holed.
  hole_.game.gameType = GAME_TYPE_SHOOTOUT;
  Hole(0, 4);
  Hole(1, 5);
  EXPECT_EQ(BeforeShot(), (Said{"PSOSIN1", "PSOSIN2"}));
  P(1)->GetBallState()->flags &= ~BALL_HOLED;
  EXPECT_EQ(BeforeShot(), Said{""}) << "nobody holed yet";
}

TEST_F(Decisions, ApproachPinAndWind) {
  struct PinCase {
    float dx, dy;
    bool built;
    Said said;
  };
  const PinCase pins[] = {
      {3.0f, 5.0f, true, {"PAPBACKR"}},    {3.0f, 1.0f, false, {""}},
      {-3.0f, -5.0f, true, {"PAPFRONL"}},  {1.0f, 1.0f, true, {"PAPMID"}},
      {0.0f, 5.0f, true, {"PAPBACK1", "PAPBACK2"}}, {0.0f, -5.0f, true, {"PAPFRON1", "PAPFRON2"}},
  };
  for (const PinCase& c : pins) {
    bool built = false;
    const Said said = Over([&](CueCall* call) { built = BuildApproachPinCueAt(c.dx, c.dy, call->first); });
    EXPECT_EQ(built, c.built) << c.dx << " " << c.dy;
    EXPECT_EQ(said, c.said) << c.dx << " " << c.dy;
  }

  struct WindCase {
    uint8_t setting;
    int32_t rel;
    Said said;
  };
  const WindCase winds[] = {
      {2, 0x1000, {""}},  {2, 0x0800, {"PTALWIN1", "PTALWIN2"}}, {1, 0xF800, {"PTALBRE"}},
      {1, 0x8000, {"PHEDBRE1", "PHEDBRE2"}}, {2, 0x4000, {"PCRSWINL"}}, {1, 0xC000, {"PCRSBRER"}},
      {2, 0x6000, {""}},  {0, 0x0800, {""}},
  };
  BallBack(0, 200.0f);
  Hole(0, 1);
  const int32_t heading = 0x2345;
  PhysicsHole::LookFrom(P(0)->GetBallState()->position, heading);
  for (const WindCase& c : winds) {
    P(0)->wind = c.setting;
    hole_.game.view->windDirection = (heading + c.rel) & 0xFFFF;
    EXPECT_EQ(Over([](CueCall* call) { BuildWindCue(call->first); }), c.said) << std::hex << c.rel;
  }
  BallBack(0, 90.0f);
  P(0)->wind = 2;
  hole_.game.view->windDirection = heading;
  EXPECT_EQ(Over([](CueCall* call) { BuildWindCue(call->first); }), Said{""}) << "under 100 yards";
}

TEST_F(Decisions, OnTheTee) {
  BallBack(0, 400.0f, LIE_TEE);
  // A tournament's first tee introduces a computer professional and says
  // nothing else.
  hole_.game.gameType = GAME_TYPE_TOURNAMENT;
  H().currentHole = 0;
  P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  std::strcpy(P(1)->name, "Mac O'Dowd");
  BallBack(1, 400.0f, LIE_TEE);
  Current(1);
  const Said intro = Over([](CueCall* call) {
    DecideBeforeShot(call);
    EXPECT_EQ(call->folder, COMMENT_FOLDER_PROS);
  });
  EXPECT_EQ(intro, Said{"MACOINTR"});

  // Stroke play, the fourth hole: the previous hole, the hole number, water.
  hole_.game.gameType = GAME_TYPE_STROKE;
  H().currentHole = 3;
  Current(0);
  Card(0, {4, 4, 3});
  gSimBall.flags = 0x1000;
  const Said said = BeforeShot();
  EXPECT_TRUE(said.count("PTEBIRD")) << "a birdie on the last";
  EXPECT_TRUE(said.count("PTEA03"));
  EXPECT_TRUE(said.count("PWTR1") || said.count("PWTR2"));
  for (const std::string& s : said)
    EXPECT_TRUE(s.empty() || s == "PTEBIRD" || s == "PTEA03" || s == "PWTR1" || s == "PWTR2") << s;
  // Practice says nothing on the tee.
  hole_.game.gameType = GAME_TYPE_PRACTICE;
  EXPECT_EQ(BeforeShot(), Said{""});
}

// The in-flight call: the lies where the ball first came down and came to
// rest, where it started, the carry, the club and the shot's number.
TEST_F(Decisions, InFlight) {
  struct Case {
    uint8_t start, first, rest;  // lie classes
    int32_t carry;
    uint32_t club;
    uint32_t strokes;
    float back;  // yards from the pin before the shot
    Said said;
  };
  const Case cases[] = {
      {LIE_FAIRWAY, LIE_FAIRWAY, LIE_FAIRWAY, 100, 4, 2, 250.0f, {""}},
      {LIE_FAIRWAY, LIE_FAIRWAY, LIE_FAIRWAY, 250, 4, 2, 250.0f, {"FWOOD3", "FSHOT3", "FSHOTY3"}},
      {LIE_FAIRWAY, LIE_FAIRWAY, LIE_GREEN, 150, 9, 1, 160.0f, {"FIRON2", "FSHOT2", "FSHOTY2"}},
      {LIE_TEE, LIE_FAIRWAY, LIE_FAIRWAY, 250, 0, 0, 170.0f, {"FTEE1", "FTEE2", "FTEE3"}},
      {LIE_TEE, LIE_FAIRWAY, LIE_FAIRWAY, 310, 0, 0, 170.0f, {"FTEEBIG1", "FTEEBIG2", "FTEEBIG3"}},
      {LIE_TEE, LIE_FAIRWAY, LIE_FAIRWAY, 250, 0, 0, 190.0f, {""}},
      {LIE_FAIRWAY, LIE_FAIRWAY, LIE_WATER, 200, 5, 0, 250.0f, {""}},  // water after dry ground
      {LIE_FAIRWAY, LIE_WATER, LIE_WATER, 200, 5, 0, 250.0f, {"FWATROB2", "FWATROB3", "FWATROB4"}},
      {LIE_FAIRWAY, LIE_OB, LIE_OB, 200, 5, 0, 250.0f, {"FWATROB1", "FWATROB2", "FWATROB3", "FWATROB4"}},
      {LIE_FAIRWAY, LIE_BUNKER, LIE_SAND, 200, 5, 0, 250.0f, {"FSAND1", "FSAND2", "FSAND3", "FSAND4", "FSAND5"}},
      {LIE_ROUGH, LIE_FAIRWAY, LIE_GREEN, 200, 5, 1, 250.0f, {"FOUTRGH1", "FOUTRGH2", "FOUTRGH3"}},
      {LIE_FAIRWAY, LIE_FAIRWAY, LIE_FAIRWAY, 250, 16, 2, 250.0f, {""}},  // the putter
  };
  for (const Case& c : cases) {
    SetUp();
    Hole(0, c.strokes);
    BallBack(0, c.back);
    gFirstLandingLie = uint8_t(c.first << 4);
    gRestLie = uint8_t(c.rest << 4);
    const Said said =
        Over([&](CueCall* call) { DecideBallInFlight(uint8_t(c.start << 4), c.carry, c.club, call); });
    EXPECT_EQ(said, c.said) << &c - cases;
  }
  // A hook or slice into trouble is called from the swing on the meter;
  // in a network round the meter holds only this machine's last swing, so a
  // remote golfer's shot is never called by it.
  SetUp();
  Hole(0, 1);
  BallBack(0, 250.0f);
  gFirstLandingLie = uint8_t(LIE_FAIRWAY << 4);
  gRestLie = uint8_t(LIE_SAND << 4);
  hole_.meter.accuracyError = 0.5f;
  const auto hooked = [&](float spin) {
    hole_.meter.sideSpinResult = spin;
    return Over([](CueCall* call) { DecideBallInFlight(LIE_FAIRWAY << 4, 200, 5, call); });
  };
  EXPECT_EQ(hooked(40.0f), (Said{"FLEFT1", "FLEFT2", "FLEFT3", "FLEFT4"}));
  EXPECT_EQ(hooked(-40.0f), (Said{"FRIGHT1", "FRIGHT2", "FRIGHT3", "FRIGHT4"}));
  hole_.game.SetNetworkGame(1);
  hole_.game.localPlayer = 1;  // player 0 plays on another machine
  EXPECT_EQ(hooked(40.0f), (Said{"FIRON2", "FSHOT2", "FSHOTY2"}));
  EXPECT_EQ(hooked(-40.0f), (Said{"FIRON2", "FSHOT2", "FSHOTY2"}));
  hole_.game.localPlayer = 0;  // and on this one
  EXPECT_EQ(hooked(40.0f), (Said{"FLEFT1", "FLEFT2", "FLEFT3", "FLEFT4"}));
  hole_.game.SetNetworkGame(0);
  hole_.meter.accuracyError = 0.0f;
  hole_.meter.sideSpinResult = 0.0f;

  // Only human golfers' shots are called.
  gFirstLandingLie = gRestLie = LIE_SAND << 4;
  P(0)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  EXPECT_EQ(Over([](CueCall* call) { DecideBallInFlight(LIE_FAIRWAY << 4, 200, 5, call); }), Said{""});
}

TEST_F(Decisions, TeeShotResults) {
  struct Case {
    uint32_t flags;
    int32_t par;
    int holed;
    float back;     // the ball's rest, yards from the pin
    float length;   // yards it travelled
    int restLie;    // -1: the ground's
    int preLie;     // the lie the shot started from
    Said said;
  };
  const uint32_t human = GOLFER_ACTIVE | GOLFER_HUMAN, pro = GOLFER_ACTIVE | GOLFER_COMPUTER;
  const Case cases[] = {
      {pro, 4, 0, 150.0f, 290.0f, -1, LIE_TEE, {"MARSHA21", "MARSHA22", "MARSHA23"}},
      {pro, 4, 0, 150.0f, 250.0f, -1, LIE_TEE, {"MARSHA11", "MARSHA12", "MARSHA13", "MARSHA14", "MARSHA15"}},
      {pro, 4, 0, 190.0f, 250.0f, -1, LIE_TEE, {""}},  // not within 180 of the pin
      {pro, 3, 0, 100.0f, 150.0f, -1, LIE_TEE, {""}},
      {human, 3, 1, 0.0f, 160.0f, -1, LIE_TEE, {"AT3ONE1", "AT3ONE2", "AT3ONE3"}},
      {human, 4, 1, 0.0f, 160.0f, -1, LIE_TEE, {""}},  // an ace on a par 4: not here
      {human, 3, 0, 2.0f, 160.0f, -1, LIE_TEE, {"AT3GOT1", "AT3GOT2", "AT3GOT3"}},
      {human, 4, 0, 150.0f, 290.0f, -1, LIE_TEE, {"AT4P2801", "AT4P2802", "AT4P2803"}},
      {human, 4, 0, 150.0f, 250.0f, -1, LIE_TEE, {"AT4FAIR", "AT4PFAI4"}},
      {human, 5, 0, 300.0f, 250.0f, -1, LIE_TEE, {"AT4FAIR", "AT4PFAI5"}},
      {human, 4, 0, 150.0f, 250.0f, LIE_OB, LIE_TEE, {"OUT1", "OUT2"}},
      {human, 4, 0, 150.0f, 250.0f, LIE_WATER, LIE_TEE, {"WATER1", "WATER2", "WATER3"}},
      {human, 4, 0, 150.0f, 250.0f, LIE_BUNKER, LIE_TEE, {"SAND", "SAND04"}},
      // From sand into sand: only a long one is called.
      {human, 4, 0, 150.0f, 40.0f, LIE_SAND, LIE_SAND, {""}},
      {human, 4, 0, 150.0f, 60.0f, LIE_SAND, LIE_SAND, {"SAND2SAN"}},
  };
  for (const Case& c : cases) {
    SetUp();
    SetPars(c.par);
    P(0)->flags = c.flags;
    std::strcpy(P(0)->name, "Marsha Lee");
    BallBack(0, c.back, c.restLie);
    P(0)->ballLiePoint.y += c.length;
    if (c.holed) Holed(0);
    gPreShotLie = uint8_t(c.preLie << 4);
    const Said said = Over([&](CueCall* call) { DecideTeeShotResult(c.holed, call); });
    EXPECT_EQ(said, c.said) << &c - cases;
  }
}

TEST_F(Decisions, AParThreeCallsTheProfessionalInside) {
  SetPars(3);
  P(1)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  std::memcpy(P(0)->name, "Ann-Kathrin Voss", 16);  // fills the field
  P(0)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  BallBack(0, 3.0f);
  Current(1);
  Ball(1, {0.0f, PhysicsHole::kCupY + 30.0f, 0.0f});  // off the green, not short of it
  ASSERT_EQ(P(1)->GetBallState()->GetLie(), LIE_FAIRWAY);
  EXPECT_EQ(Over([](CueCall* call) { DecideTeeShotResult(0, call); }), Said{"ANNKATH3"});
}

TEST_F(Decisions, NamesAreReadOnlyWithinTheirField) {
  // A name from a peer that fills its field without an end: the letters
  // stop at the field's end and never run into the network name beside it.
  P(0)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  std::memcpy(P(0)->name, "Jo12345678901234", 16);
  std::memcpy(P(0)->netName, "Kimberly", 9);
  BallBack(0, 150.0f);
  P(0)->ballLiePoint.y += 250.0f;
  const Said said = Over([](CueCall* call) { DecideTeeShotResult(0, call); });
  EXPECT_EQ(said, (Said{"JO11", "JO12", "JO13", "JO14", "JO15"}));
}

TEST_F(Decisions, HoleOutInStrokePlay) {
  struct Case {
    uint16_t type;
    std::vector<uint32_t> before;  // holes 0.. of the round
    uint32_t strokes, putts;       // recorded before the holing stroke
    int32_t fromYards;
    uint32_t club;
    Said said;
  };
  const Case cases[] = {
      {GAME_TYPE_STROKE, {4, 4, 4}, 3, 1, 7, 16, {"APGLONG1", "APGLONG2", "APGLONG3"}},
      {GAME_TYPE_STROKE, {4, 4, 4}, 3, 1, 7, 13, {"APGLONG2"}},
      {GAME_TYPE_STROKE, {4, 4, 4}, 1, 0, 30, 13, {"APG2PU"}},
      {GAME_TYPE_STROKE, {3, 4, 4}, 1, 0, 30, 13, {"APG2RA"}},
      {GAME_TYPE_STROKE, {5, 5, 4}, 1, 0, 30, 13, {"APG2GE"}},
      {GAME_TYPE_STROKE, {6, 5, 4}, 1, 0, 30, 13, {""}},
      {GAME_TYPE_PRACTICE, {4, 4, 4}, 1, 0, 30, 13, {""}},
      {GAME_TYPE_PRACTICE, {4, 4, 4}, 3, 1, 1, 16, {"APG0R1"}},
      {GAME_TYPE_PRACTICE, {4, 4, 4}, 3, 0, 1, 16, {"APG0R2", "APG0R3"}},
      // A first bogey after four pars, and after a birdie.
      {GAME_TYPE_STROKE, {4, 4, 4, 4}, 4, 2, 1, 16, {"APGBOGD", ""}},
      {GAME_TYPE_STROKE, {4, 3, 4, 4}, 4, 2, 1, 16, {"APGBOG1", "APGBOG2", ""}},
      // A run of pars.
      {GAME_TYPE_STROKE, {5, 4, 4}, 3, 1, 1, 16, {"APG0R1", "APGPAR3", ""}},
      // A short birdie standing one under says nothing from the score tree.
      {GAME_TYPE_STROKE, {3, 4, 4}, 2, 1, 1, 16, {""}},
  };
  for (const Case& c : cases) {
    SetUp();
    hole_.game.gameType = c.type;
    H().currentHole = uint16_t(c.before.size());
    Card(0, c.before);
    Hole(0, c.strokes, c.putts);
    BallBack(0, 0.0f);
    Holed(0);
    P(0)->club = uint8_t(c.club);
    gPreShotDistance = c.fromYards;
    const Said said = Over([](CueCall* call) { DecideHoleOut(call); });
    EXPECT_EQ(said, c.said) << &c - cases;
  }
  // Nothing for a hole in one (the tee's call has it) or a computer player.
  SetUp();
  BallBack(0, 0.0f);
  gPreShotDistance = 1;
  EXPECT_EQ(Over([](CueCall* call) { DecideHoleOut(call); }), Said{""});
  Hole(0, 3);
  P(0)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  EXPECT_EQ(Over([](CueCall* call) { DecideHoleOut(call); }), Said{""});
}

TEST_F(Decisions, HoleOutInSkins) {
  struct Case {
    uint16_t hole;
    uint16_t stake;
    uint32_t club;
    uint32_t other;  // the other player's strokes, holed
    Said said;
  };
  const Case cases[] = {
      {2, 1, 16, 5, {"SSPWIN1"}},
      {2, 2, 16, 5, {"SSPWIN2", "SSPWIN3"}},
      {2, 3, 16, 5, {"SSPWIN3"}},
      {2, 2, 13, 5, {"SSCWINS"}},
      {2, 0, 13, 5, {"SSCWIN"}},
      {5, 1, 16, 5, {"SSPWIN1", "+SSPSTAK1"}},   // the sixth of 18
      {11, 1, 16, 5, {"SSPWIN1", "+SSPSTAK2"}},  // the twelfth
      {2, 1, 16, 4, {"SSPTIE1", "SSPTIE2", "SSPTIE3", "SSPTIE4"}},
      {2, 1, 16, 3, {""}},
  };
  for (const Case& c : cases) {
    SetUp();
    hole_.game.gameType = GAME_TYPE_SKINS;
    hole_.game.skinsAtStake = c.stake;
    H().currentHole = c.hole;
    P(1)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    Hole(0, 3);
    Hole(1, c.other);
    Holed(1);
    BallBack(0, 0.0f);
    Holed(0);
    P(0)->club = uint8_t(c.club);
    gPreShotDistance = 1;
    const Said said = Over([](CueCall* call) { DecideHoleOut(call); });
    EXPECT_EQ(said, c.said) << &c - cases;
  }
}

TEST_F(Decisions, TournamentLeadKeptAndANewGameForgetsIt) {
  // Two players, the other holed out behind; a field of pros all level.
  TournamentStandings st;
  st.entrantCount = 60;
  for (int p = 0; p < kTourFieldPros; ++p) {
    st.inField[p] = 1;
    st.order[p] = p;
  }
  gTournamentStandings = &st;
  hole_.game.gameType = GAME_TYPE_TOURNAMENT;
  H().rounds = 1;
  H().currentHole = 5;
  P(1)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  Card(0, {4, 4, 4, 4, 4});
  Card(1, {4, 4, 4, 4, 4});
  Hole(0, 2);  // a birdie: one under, the lead by one
  Hole(1, 4);
  Holed(1);
  BallBack(0, 0.0f);
  Holed(0);
  gPreShotDistance = 1;
  auto decide = [](int32_t last) {
    return [last](CueCall* call) {
      gLastLeadMargin = last;
      DecideHoleOut(call);
      EXPECT_EQ(gLastLeadMargin, 1);
      if (call->first[0]) {
        EXPECT_EQ(call->folder, COMMENT_FOLDER_PUTTTORN);
      }
    };
  };
  EXPECT_EQ(Over(decide(0)), (Said{"ATSTOP2", "ATSTOP3", "AT1LEAD1"}));
  EXPECT_EQ(Over(decide(1)), (Said{"ATSTOP2", "ATSTOP3", "AT1KEEP1"}));
  // Level with the field: a tie for the lead.
  Hole(0, 3);
  EXPECT_EQ(Over([](CueCall* call) { DecideTournamentHoleOut(call); }), (Said{"ATSTIE1", "ATSTIE2"}));
  // The other player still out on the hole: nothing yet.
  P(1)->GetBallState()->flags &= ~BALL_HOLED;
  EXPECT_EQ(Over([](CueCall* call) { DecideTournamentHoleOut(call); }), Said{""});

  // A lead remembered from the last game is gone in the next.
  gLastLeadMargin = 1;
  Game* fixture = gGame;
  gGame = nullptr;
  ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
  EXPECT_EQ(gLastLeadMargin, 0);
  delete gGame;
  gGame = fixture;
}

TEST_F(Decisions, StandingsOfADamagedSizeAreReadOnlyWithinTheField) {
  // Entrant counts past the arrays, or below nothing, never lead a lookup
  // past the standings (the sanitizer run reads every byte it touches).
  TournamentStandings st;
  for (int p = 0; p < kTourFieldPros; ++p) st.inField[p] = 1;
  gTournamentStandings = &st;
  hole_.game.gameType = GAME_TYPE_TOURNAMENT;
  H().currentHole = 5;
  Card(0, {4, 4, 4, 4, 4});
  for (int32_t count : {-5, 0, 61, 62, 63, 80, 100000}) {
    st.entrantCount = count;
    int32_t place = -1, total = 0, tied = 0, lower = 0, higher = 0;
    GetTournamentPlace(3, &place, &total, &tied, &lower, &higher);
    EXPECT_GE(place, 0) << count;
    int32_t best = 0, second = 0, ties = 0;
    GetFieldStanding(&best, &second, &place, &ties, 0, -1);
    EXPECT_LE(ties, kTourFieldPros) << count;
    Hole(0, 3);
    BallBack(0, 3.0f);
    BeforeShot();
    Holed(0);
    gPreShotDistance = 1;
    Over([](CueCall* call) { DecideHoleOut(call); });
  }
}

TEST_F(Decisions, PickUp) {
  struct Case {
    uint16_t type;
    uint8_t n;
    Said said;
  };
  const Case cases[] = {
      {GAME_TYPE_STROKE, 0, {"PICKUP1", "PICKUP2", "PICKUP3", "PICKUP4"}},
      {GAME_TYPE_SKINS, 0, {"PICKUP5"}},
      {GAME_TYPE_STROKE, 3, {"PICKUP3"}},
      {GAME_TYPE_SKINS, 5, {"PICKUP5"}},
  };
  for (const Case& c : cases) {
    hole_.game.gameType = c.type;
    EXPECT_EQ(Over([&](CueCall* call) {
                DecidePickUp(c.n, call);
                EXPECT_EQ(call->folder, COMMENT_FOLDER_TEEHAZ);
              }),
              c.said);
  }
  gPrefs.options = PREF_SOUND_EFFECTS;
  EXPECT_EQ(Over([](CueCall* call) { DecidePickUp(0, call); }), Said{""});
}

// Every name the decisions build, over a wide spread of situations, is a
// phrase of the built installation.
TEST_F(Decisions, EveryNameBuiltIsAPhraseOfTheDataSet) {
  const std::filesystem::path sounds = std::filesystem::path(fmtest::DataDir()) / "DATA" / "SOUNDS";
  ASSERT_TRUE(std::filesystem::exists(sounds / "course")) << "the data set is built by the data target";
  LoadDefaultGolferProfiles();
  std::set<std::string> missing, names;
  int said = 0;
  auto check = [&](const CueCall& call) {
    for (const char* cue : {call.first, call.second}) {
      if (!cue[0]) continue;
      ++said;
      const std::string folder = CommentCueTable[call.folder];
      const std::string name = folder.substr(folder.rfind('|') + 1) + "/" + cue;
      names.insert(name);
      if (!std::filesystem::exists(sounds / (name + ".pat"))) missing.insert(name);
    }
  };
  TournamentStandings st;
  st.entrantCount = 62;
  for (int p = 0; p < kTourFieldPros; ++p) {
    st.inField[p] = uint8_t(p % 3 != 0);
    st.order[p] = p;
  }
  const uint16_t types[] = {GAME_TYPE_STROKE, GAME_TYPE_PRACTICE, GAME_TYPE_TOURNAMENT, GAME_TYPE_SKINS,
                            GAME_TYPE_SHOOTOUT};
  const uint8_t lies[] = {LIE_FAIRWAY, LIE_SAND, LIE_ROUGH, LIE_HEAVY_ROUGH, LIE_WATER, LIE_TEE,
                          LIE_GREEN,   LIE_BUNKER, LIE_OB, LIE_FRINGE};
  uint32_t r = 12345;
  auto next = [&](uint32_t n) {
    r = r * 1103515245u + 12345u;
    return (r >> 8) % n;
  };
  for (int round = 0; round < 6000; ++round) {
    SetUp();
    for (int p = 0; p < kTourFieldPros; ++p)
      for (int h = 0; h < kTourHoles; ++h) st.holeToPar[p][0][h] = int8_t(int(next(4)) - 2);
    gTournamentStandings = &st;
    const int32_t par = int32_t(3 + next(3));
    SetPars(par);
    // Mostly pars, so that runs of them and first bogeys come up.
    auto score = [&] { return uint32_t(par + (next(3) == 0 ? int32_t(next(5)) - 2 : 0)); };
    hole_.game.gameType = types[next(5)];
    hole_.game.skinsAtStake = uint16_t(next(4));
    H().rounds = uint16_t(1 + next(2));
    H().currentRound = uint16_t(next(H().rounds));
    H().currentHole = uint16_t(next(18));
    const int players = int(1 + next(4));
    for (int i = 0; i < players; ++i) {
      const bool pro = next(3) == 0;
      P(i)->flags = GOLFER_ACTIVE | (pro ? GOLFER_COMPUTER : GOLFER_HUMAN);
      const char* name = GetProRecordName(kGenericGolfers + int32_t(next(uint32_t(GetProfileGolferCount() - kGenericGolfers))));
      std::strncpy(P(i)->name, pro && name ? name : "Player", sizeof P(i)->name);
      std::vector<uint32_t> card;
      for (uint32_t h = 0; h < H().currentHole; ++h) card.push_back(score());
      Card(i, card, H().currentRound);
      if (H().currentRound > 0) {
        std::vector<uint32_t> last;
        for (int h = 0; h < 18; ++h) last.push_back(next(8) == 0 ? 1 : score());
        Card(i, last, 0);
      }
      Hole(i, next(2) ? uint32_t(par) - next(4) : next(6), next(4));
      BallBack(i, float(next(500)), int(lies[next(10)]));
      if (next(2)) Holed(i);
      P(i)->wind = uint8_t(next(3));
      P(i)->club = uint8_t(next(17));
    }
    Current(int(next(uint32_t(players))));
    hole_.game.view->windDirection = int32_t(next(65536));
    gSimBall.flags = next(2) ? 0x1000 : 0;
    gStraightPuttCalled = int32_t(next(2));
    gLastLeadMargin = int32_t(next(4));
    gRandIndex = uint8_t(next(256));
    CueCall call;
    DecideBeforeShot(&call);
    check(call);
    gRestLie = uint8_t(lies[next(10)] << 4);
    gFirstLandingLie = next(2) ? gRestLie : uint8_t(lies[next(10)] << 4);
    hole_.meter.sideSpinResult = float(int(next(100)) - 50);
    hole_.meter.accuracyError = float(next(10)) / 10.0f;
    DecideBallInFlight(uint8_t(lies[next(10)] << 4), int32_t(next(400)), next(17), &call);
    check(call);
    gPreShotLie = uint8_t(lies[next(10)] << 4);
    P(int(H().currentPlayer))->ballLiePoint.y += float(next(320));
    DecideTeeShotResult(int32_t(next(2)), &call);
    check(call);
    gPreShotDistance = int32_t(next(40));
    Holed(int(H().currentPlayer));
    DecideHoleOut(&call);
    check(call);
    DecidePickUp(uint8_t(next(2) ? 0 : 3 + 2 * next(2)), &call);
    check(call);
  }
  EXPECT_GT(said, 1000);
  // Most of the shot calls' phrases come up.
  EXPECT_GT(names.size(), 180u);
  RecordProperty("names", int(names.size()));
  std::string list;
  for (const std::string& m : missing) list += m + " ";
  EXPECT_TRUE(missing.empty()) << list;
}

}  // namespace
