// The Setup dialog of a round over the data set's dialog art: how each row
// shows and stores the golfer's settings, which rows a network game or a
// tournament lets change, the level presets and the CUSTOM level, and what
// OK writes to the golfer's file.
#include "front/setup_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/res/vfile.h"
#include "front/golfers_testing.h"
#include "os/files.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/player.h"

namespace {

class Setup : public golferstest::GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    MakeGolfer("Alex", 1);
    p_ = gGame->roster->GetPlayer(0);
    ASSERT_EQ(LoadGolferFile(p_, "Alex"), ERR_NONE);
    p_->flags |= GOLFER_ACTIVE | GOLFER_HUMAN;
    p_->flags &= ~GOLFER_COMPUTER;
    gCurPlayer = p_;
    gGame->header.currentPlayer = 0;
    gGame->tapInsAllowed = 1;
    gGame->mulligansAllowed = 1;
    gGame->SetGreenGrid(0);
  }
  void TearDown() override {
    delete dialog_;
    dialog_ = nullptr;
    gCurPlayer = nullptr;
    GolfersTest::TearDown();
  }
  SetupDialog* Open() {
    delete dialog_;
    const bool pushed = PushBigFile(&gUiDir, "gamedlog.viv") == ERR_NONE;
    EXPECT_TRUE(pushed);
    dialog_ = new SetupDialog();
    if (pushed) PopBigFile();
    return dialog_;
  }
  // A row stepped by the player: its next choice, then its callback.
  void Step(uint16_t id, uint32_t times = 1) {
    OptionButton* row = dialog_->Row(id);
    ASSERT_NE(row, nullptr) << id;
    for (uint32_t i = 0; i < times; ++i) {
      row->SetChoice(row->GetChoice() + 1);
      SetupDialog::OnControl(row);
    }
  }
  void Ok() { SetupDialog::OnControl(dialog_->controls[SETUP_OK]); }
  std::vector<uint16_t> EnabledRows() const {
    std::vector<uint16_t> on;
    for (uint16_t id = SETUP_LEVEL; id < SETUP_CONTROLS; ++id)
      if (dialog_->Row(id) && dialog_->Row(id)->Enabled()) on.push_back(id);
    return on;
  }

  ::Player* p_ = nullptr;
  SetupDialog* dialog_ = nullptr;
};

// Each row shows what is stored, and OK stores the choice shown back.
TEST_F(Setup, EveryRowShowsAndStoresItsSetting) {
  struct Case {
    const char* what;
    uint16_t id;
    std::function<void(uint32_t)> put;  // a stored value
    std::function<uint32_t()> get;
    std::vector<std::pair<uint32_t, uint32_t>> storedAndShown;
  };
  ::Player* g = p_;
  const auto byte = [g](uint8_t Golfer::*field) {
    return std::pair<std::function<void(uint32_t)>, std::function<uint32_t()>>{
        [g, field](uint32_t v) { g->*field = uint8_t(v); }, [g, field] { return uint32_t(g->*field); }};
  };
  const auto flag = [g](uint32_t bit) {
    return std::pair<std::function<void(uint32_t)>, std::function<uint32_t()>>{
        [g, bit](uint32_t v) { g->flags = v ? g->flags | bit : g->flags & ~bit; },
        [g, bit] { return (g->flags & bit) ? 1u : 0u; }};
  };
  const auto row = [](const char* what, uint16_t id,
                      std::pair<std::function<void(uint32_t)>, std::function<uint32_t()>> access,
                      std::vector<std::pair<uint32_t, uint32_t>> values) {
    return Case{what, id, access.first, access.second, values};
  };
  const std::vector<Case> cases = {
      row("shaft: Regular 1, Flex 2, Stiff 0", SETUP_SHAFT, byte(&Golfer::shaft), {{1, 0}, {2, 1}, {0, 2}}),
      row("tee", SETUP_TEE, byte(&Golfer::teeSet), {{0, 0}, {1, 1}, {2, 2}, {3, 3}}),
      row("power guide", SETUP_POWER_GUIDE, byte(&Golfer::powerGuide), {{0, 0}, {1, 1}}),
      row("shot caddie: Lie 1, Distance 2", SETUP_SHOT_CADDIE, byte(&Golfer::shotCaddie), {{1, 0}, {2, 1}}),
      row("fairway: Damp 2, Normal 1, Dry 0", SETUP_FAIRWAY, byte(&Golfer::fairway), {{2, 0}, {1, 1}, {0, 2}}),
      row("green: Slow 2, Normal 1, Fast 0", SETUP_GREEN, byte(&Golfer::green), {{2, 0}, {1, 1}, {0, 2}}),
      row("rough", SETUP_ROUGH, byte(&Golfer::rough), {{0, 0}, {1, 1}}),
      row("wind", SETUP_WIND, byte(&Golfer::wind), {{0, 0}, {1, 1}, {2, 2}}),
      row("tap-ins", SETUP_TAP_INS, flag(GOLFER_TAP_INS), {{0, 0}, {1, 1}}),
      row("risk meter", SETUP_RISK_METER, flag(GOLFER_RISK_METER), {{0, 0}, {1, 1}}),
      row("putting caddie", SETUP_PUTTING_CADDIE, flag(GOLFER_PUTTING_CADDIE), {{0, 0}, {1, 1}}),
      Case{"mulligans: none, always, one per nine", SETUP_MULLIGANS,
           [g](uint32_t v) { g->SetMulliganRule(uint8_t(v)); }, [g] { return uint32_t(g->GetMulliganRule()); },
           {{0, 0}, {1, 1}, {2, 2}}},
      Case{"putting lines: the game's grid", SETUP_PUTTING_LINES,
           [g](uint32_t v) {
             g->flags &= ~GOLFER_PUTTING_LINES;
             gGame->SetGreenGrid(v);
           },
           [] { return gGame->GetGreenGrid(); }, {{GREEN_GRID_PUTTING_LINES, 1}, {0, 0}}},
      // The golfer's own setting, as the golfer editor shows it.
      row("putting lines: the golfer's flag", SETUP_PUTTING_LINES, flag(GOLFER_PUTTING_LINES), {{0, 0}, {1, 1}}),
  };
  for (const Case& c : cases) {
    for (auto [stored, shown] : c.storedAndShown) {
      SCOPED_TRACE(testing::Message() << c.what << ", stored " << stored);
      p_->level = CUSTOM;
      c.put(stored);
      Open();
      ASSERT_NE(dialog_->Row(c.id), nullptr);
      EXPECT_EQ(dialog_->Choice(c.id), shown);
      EXPECT_EQ(dialog_->Choice(SETUP_LEVEL), uint32_t(CUSTOM));
      // Something else stored meanwhile: OK puts back what the row shows.
      c.put(c.storedAndShown[0].first == stored ? c.storedAndShown.back().first : c.storedAndShown[0].first);
      Ok();
      EXPECT_EQ(c.get(), stored);
      EXPECT_EQ(p_->level, CUSTOM);
    }
  }
  // The level row reads the level as it is.
  for (uint8_t level = NOVICE; level <= CUSTOM; ++level) {
    p_->level = level;
    Open();
    EXPECT_EQ(dialog_->Choice(SETUP_LEVEL), level);
  }
  // Without the golfer's putting lines, a Square or Circular grid reads
  // Off, and Off keeps it; On replaces it.
  for (uint32_t grid : {GREEN_GRID_SQUARE, GREEN_GRID_CIRCULAR}) {
    p_->flags &= ~GOLFER_PUTTING_LINES;
    gGame->SetGreenGrid(grid);
    Open();
    EXPECT_EQ(dialog_->Choice(SETUP_PUTTING_LINES), 0u);
    Ok();
    EXPECT_EQ(gGame->GetGreenGrid(), grid);
    Open();
    dialog_->Row(SETUP_PUTTING_LINES)->SetChoice(1);
    Ok();
    EXPECT_EQ(gGame->GetGreenGrid(), GREEN_GRID_PUTTING_LINES);
  }
  // With the golfer's putting lines the row reads On over any grid; an OK
  // that leaves the row as it was keeps the grid the green shows (the wind
  // changed, not the grid), and the row turned Off and On again asks for
  // the lines.
  for (uint32_t grid : {0u, GREEN_GRID_SQUARE, GREEN_GRID_CIRCULAR}) {
    SCOPED_TRACE(testing::Message() << "grid " << grid);
    p_->level = CUSTOM;
    p_->flags |= GOLFER_PUTTING_LINES;
    gGame->SetGreenGrid(grid);
    Open();
    EXPECT_EQ(dialog_->Choice(SETUP_PUTTING_LINES), 1u);
    Step(SETUP_WIND);
    Ok();
    EXPECT_EQ(gGame->GetGreenGrid(), grid);
    EXPECT_NE(p_->flags & GOLFER_PUTTING_LINES, 0u);
    Open();
    Step(SETUP_PUTTING_LINES);
    EXPECT_EQ(dialog_->Choice(SETUP_PUTTING_LINES), 0u);
    Ok();
    EXPECT_EQ(gGame->GetGreenGrid(), grid);
    EXPECT_EQ(p_->flags & GOLFER_PUTTING_LINES, 0u);
    Open();
    Step(SETUP_PUTTING_LINES);
    Ok();
    EXPECT_EQ(gGame->GetGreenGrid(), GREEN_GRID_PUTTING_LINES);
    EXPECT_NE(p_->flags & GOLFER_PUTTING_LINES, 0u);
  }
}

// The labels and choices of the rows come from the round's texts.
TEST_F(Setup, TheRowsAreLabelledAndPlacedAsTheDialogLaysThemOut) {
  Open();
  EXPECT_EQ(dialog_->x, (800 - kSetupWidth) / 2);
  EXPECT_EQ(dialog_->y, (600 - kSetupHeight) / 2);
  EXPECT_STREQ(dialog_->title, "Setup");
  const std::vector<std::vector<std::string>> rows = {
      {"LEVEL:", "NOVICE", "AMATEUR", "PRO", "SIMULATION", "CUSTOM"},
      {"Shaft:", "Regular", "Flex", "Stiff"},
      {"Tee:", "Red", "White", "Blue", "Black"},
      {"Mulligans:", "Off", "On", "1 per 9"},
      {"Tap-ins:", "Off", "On"},
      {"Risk meter:", "Off", "On"},
      {"Power Guide:", "Off", "On"},
      {"Putting caddie:", "Off", "On"},
      {"Putting lines:", "Off", "On"},
      {"Shot Caddie:", "Lie", "Distance"},
      {"Fairway:", "Damp", "Normal", "Dry"},
      {"Green:", "Slow", "Normal", "Fast"},
      {"Rough:", "Light", "Heavy"},
      {"Wind:", "Calm", "Breezy", "Strong"},
  };
  for (int r = 0; r < kSetupOptionRows; ++r) {
    OptionButton* row = dialog_->Row(uint16_t(SETUP_LEVEL + r));
    ASSERT_NE(row, nullptr) << r;
    EXPECT_EQ(row->choiceCount, rows[r].size() - 1) << rows[r][0];
    for (size_t i = 0; i < rows[r].size(); ++i) EXPECT_EQ(SetupOptionRows[r][i], rows[r][i]);
    EXPECT_STREQ(SetupOptionRows[r][rows[r].size()], "");
  }
  EXPECT_EQ(dialog_->Row(SETUP_RISK_METER)->captionX, dialog_->x + 280);
  EXPECT_EQ(dialog_->Row(SETUP_RISK_METER)->captionY, dialog_->y + 100);
  ASSERT_NE(dialog_->controls[SETUP_OK], nullptr);
  ASSERT_NE(dialog_->controls[SETUP_CANCEL], nullptr);
  EXPECT_EQ(dialog_->focus, dialog_->controls[SETUP_OK]);
  // Drawn, the panel shows the rows' lettering.
  dialog_->Present(0);
  int lit = 0;
  for (int y = dialog_->y + 95; y < dialog_->y + 320; ++y)
    for (int x = dialog_->x + 55; x < dialog_->x + 450; ++x) {
      const uint16_t p = Pixel(Drawn(), x, y);
      lit += (p >> 11) > 24 && ((p >> 5) & 63) > 48 && (p & 31) > 24;
    }
  EXPECT_GT(lit, 300);
}

// A network game lets nothing change and OK writes the file as it was; a
// tournament only the risk meter and (when allowed) the tap-ins; the tee
// only where a round may change it.
TEST_F(Setup, TheGameDecidesWhichRowsMayChangeAndTheOthersKeepTheirValues) {
  // Values the rows would change: tap-ins and mulligans the game does not
  // allow, a PRO on the White tee, a Circular grid.
  gGame->tapInsAllowed = 0;
  gGame->mulligansAllowed = 0;
  p_->flags |= GOLFER_TAP_INS;
  p_->SetMulliganRule(2);
  p_->level = PRO;
  p_->teeSet = 1;
  gGame->SetGreenGrid(GREEN_GRID_CIRCULAR);
  ASSERT_EQ(SaveGolferFile(p_, 0), ERR_NONE);
  const filestest::Bytes before = filestest::GetFile(PlayerFile("Alex"));
  ASSERT_FALSE(before.empty());
  gGame->networkGame = 1;
  gGame->localPlayer = 0;
  Open();
  EXPECT_TRUE(EnabledRows().empty());
  EXPECT_EQ(dialog_->Choice(SETUP_TAP_INS), 0u) << "not allowed reads Off";
  EXPECT_EQ(dialog_->Choice(SETUP_MULLIGANS), 0u);
  Ok();
  EXPECT_EQ(filestest::GetFile(PlayerFile("Alex")), before);
  EXPECT_TRUE(p_->flags & GOLFER_TAP_INS);
  EXPECT_EQ(p_->GetMulliganRule(), 2);
  EXPECT_EQ(p_->teeSet, 1);
  EXPECT_EQ(gGame->GetGreenGrid(), GREEN_GRID_CIRCULAR);
  gGame->networkGame = 0;

  gGame->gameType = GAME_TYPE_TOURNAMENT;
  gGame->tapInsAllowed = 1;
  Open();
  EXPECT_EQ(EnabledRows(), (std::vector<uint16_t>{SETUP_TAP_INS, SETUP_RISK_METER}));
  gGame->tapInsAllowed = 0;
  Open();
  EXPECT_EQ(EnabledRows(), std::vector<uint16_t>{SETUP_RISK_METER});
  Step(SETUP_RISK_METER);
  Ok();
  EXPECT_EQ(p_->level, PRO);
  EXPECT_EQ(p_->teeSet, 1);
  EXPECT_TRUE(p_->flags & GOLFER_TAP_INS) << "a row that could not change keeps the stored flag";

  // The tee: stroke, practice and saved-shot rounds only.
  for (auto [type, tee] : {std::pair{GAME_TYPE_STROKE, true}, {GAME_TYPE_PRACTICE, true},
                           {GAME_TYPE_SAVED_SHOT, true}, {GAME_TYPE_SKINS, false}, {GAME_TYPE_SHOOTOUT, false}}) {
    gGame->gameType = type;
    Open();
    EXPECT_EQ(dialog_->Row(SETUP_TEE)->Enabled(), tee) << type;
    EXPECT_TRUE(dialog_->Row(SETUP_LEVEL)->Enabled()) << type;
  }
  // A skins game's new level leaves the tee it may not change.
  gGame->gameType = GAME_TYPE_SKINS;
  p_->level = CUSTOM;
  p_->teeSet = 3;
  Open();
  dialog_->Row(SETUP_LEVEL)->SetChoice(NOVICE);
  SetupDialog::OnControl(dialog_->Row(SETUP_LEVEL));
  EXPECT_EQ(dialog_->Choice(SETUP_TEE), 3u);
  Ok();
  EXPECT_EQ(p_->level, NOVICE);
  EXPECT_EQ(p_->teeSet, 3);
}

// The presets show on the rows, and OK stores what was shown (the level
// setter's own tee and putting caddie for PRO and SIMULATION are not what
// the dialog shows).
TEST_F(Setup, ALevelsPresetIsShownAndStoredAsShown) {
  struct Case {
    uint8_t level;
    uint32_t tee, puttingCaddie, shotCaddie, shaft;
  } cases[] = {{NOVICE, 0, 1, 0, 1}, {AMATEUR, 1, 1, 0, 0}, {PRO, 2, 0, 1, 2}, {SIMULATION, 2, 0, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    p_->level = CUSTOM;
    Open();
    dialog_->Row(SETUP_LEVEL)->SetChoice(c.level);
    SetupDialog::OnControl(dialog_->Row(SETUP_LEVEL));
    EXPECT_EQ(dialog_->Choice(SETUP_TEE), c.tee);
    EXPECT_EQ(dialog_->Choice(SETUP_PUTTING_CADDIE), c.puttingCaddie);
    EXPECT_EQ(dialog_->Choice(SETUP_SHOT_CADDIE), c.shotCaddie);
    EXPECT_EQ(dialog_->Choice(SETUP_SHAFT), c.shaft);
    EXPECT_EQ(dialog_->Choice(SETUP_PUTTING_LINES), 1u);
    EXPECT_EQ(dialog_->Choice(SETUP_LEVEL), c.level);
    Ok();
    EXPECT_EQ(p_->level, c.level);
    EXPECT_EQ(p_->teeSet, c.tee);
    EXPECT_EQ((p_->flags & GOLFER_PUTTING_CADDIE) != 0, c.puttingCaddie == 1);
    // Opened again, the dialog shows the same.
    Open();
    EXPECT_EQ(dialog_->Choice(SETUP_TEE), c.tee);
    EXPECT_EQ(dialog_->Choice(SETUP_LEVEL), c.level);
  }
  // A preset row changed turns the level to CUSTOM; tap-ins and the risk
  // meter do not.
  p_->SetLevel(AMATEUR);
  Open();
  ASSERT_EQ(dialog_->Choice(SETUP_LEVEL), uint32_t(AMATEUR));
  Step(SETUP_TAP_INS);
  Step(SETUP_RISK_METER);
  EXPECT_EQ(dialog_->Choice(SETUP_LEVEL), uint32_t(AMATEUR));
  const uint32_t tee = (dialog_->Choice(SETUP_TEE) + 1) % 4;
  Step(SETUP_TEE);
  EXPECT_EQ(dialog_->Choice(SETUP_LEVEL), uint32_t(CUSTOM));
  Ok();
  EXPECT_EQ(p_->level, CUSTOM);
  EXPECT_EQ(p_->teeSet, tee);
}

// "1 per 9": a nine's mulligan once spent stays spent through an OK that
// leaves the rule as it was; choosing the rule anew gives both nines one.
TEST_F(Setup, OkKeepsASpentNinesMulligan) {
  p_->level = CUSTOM;
  p_->SetMulliganRule(2);
  p_->UseMulligan(10);
  ASSERT_EQ(p_->MayTakeMulligan(10), 0);
  Open();
  EXPECT_EQ(dialog_->Choice(SETUP_MULLIGANS), 2u);
  Step(SETUP_WIND);
  Ok();
  EXPECT_EQ(p_->GetMulliganRule(), 2);
  EXPECT_EQ(p_->MayTakeMulligan(10), 0) << "the back nine's mulligan came back";
  EXPECT_EQ(p_->MayTakeMulligan(3), 1);

  // On, then "1 per 9" again: a new rule, both nines armed.
  Open();
  Step(SETUP_MULLIGANS, 2);
  ASSERT_EQ(dialog_->Choice(SETUP_MULLIGANS), 1u);
  Ok();
  Open();
  Step(SETUP_MULLIGANS);
  ASSERT_EQ(dialog_->Choice(SETUP_MULLIGANS), 2u);
  Ok();
  EXPECT_EQ(p_->MayTakeMulligan(10), 1);
}

// OK saves a local human golfer's file (written whole or not at all); a
// professional's settings change for the round without a file; Cancel
// changes nothing.
TEST_F(Setup, OkSavesTheLocalHumansFileOnly) {
  const std::string file = PlayerFile("Alex");
  const filestest::Bytes before = filestest::GetFile(file);
  p_->level = CUSTOM;
  p_->wind = 0;
  Open();
  Step(SETUP_WIND);
  SetupDialog::OnControl(dialog_->controls[SETUP_CANCEL]);
  EXPECT_EQ(p_->wind, 0);
  EXPECT_EQ(filestest::GetFile(file), before);

  // A failed write: the error is shown and the old file stays.
  Open();
  Step(SETUP_WIND);
  boxes.clear();
  os::setrenamefault(true);
  Ok();
  os::setrenamefault(false);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error Writing file"});
  EXPECT_EQ(filestest::GetFile(file), before);

  Open();
  Step(SETUP_WIND);
  Ok();
  EXPECT_EQ(p_->wind, 2);
  ::Player read;
  ASSERT_EQ(LoadGolferFile(&read, "Alex"), ERR_NONE);
  EXPECT_EQ(read.wind, 2);

  // A professional (also one a human plays) writes nothing.
  const filestest::Bytes saved = filestest::GetFile(file);
  for (uint32_t flags : {GOLFER_COMPUTER, GOLFER_COMPUTER | GOLFER_HUMAN}) {
    p_->flags = (p_->flags & ~(GOLFER_COMPUTER | GOLFER_HUMAN)) | flags | GOLFER_ACTIVE;
    Open();
    Step(SETUP_ROUGH);
    Ok();
    EXPECT_EQ(filestest::GetFile(file), saved) << flags;
  }
  EXPECT_EQ(p_->rough, 0) << "changed for the round (stepped twice)";
}

}  // namespace
