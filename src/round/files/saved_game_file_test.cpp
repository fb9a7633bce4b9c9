// Saved games written and read whole: the builder's files against the
// game's, the numbering of "Games", the checks of a damaged file, the game
// stream and the last game's set-up.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/util/file_spec.h"
#include "course/view/camera.h"
#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "round/files/files_fixture.h"
#include "round/files/preferences.h"
#include "round/files/record_buffer.h"
#include "round/files/saved_game.h"
#include "round/game/match_modes.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/box_capture.h"
#include "tests/support/held_to_permissions.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdata/writers/round_files.h"

namespace fs = std::filesystem;

namespace {

using filestest::Bytes;

Bytes Counting(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + 3 * i);
  return b;
}

// A game of four players in its third hole of the second round.
mkdata::SavedGameFacts Stroke() {
  mkdata::SavedGameFacts s;
  s.gameType = GAME_TYPE_STROKE;
  s.extraHolePending = 1;
  s.mulligansAllowed = 0;
  s.tapInsAllowed = 1;
  s.spareOption = 0x55;
  s.rounds = 2;
  s.firstHole = 9;
  s.holeCount = 9;
  s.pinPlacement = 2;
  s.round = 1;
  s.hole = 11;
  s.currentPlayer = 2;
  s.course = {"NOWHERE", "FAIRMOOR", "Nowhere Links"};
  const char* names[] = {"Ann", "Bo", "Cy", "Pro Four"};
  for (int i = 0; i < 4; ++i) {
    mkdata::GolferFacts& g = s.roster.players[size_t(i)];
    g.flags = GOLFER_ACTIVE | (i == 3 ? GOLFER_COMPUTER : GOLFER_HUMAN);
    g.golferId = i == 3 ? 9 : i;
    g.name = names[i];
    g.stats = Counting(108, uint8_t(i));
    g.scoreCard = Counting(720, uint8_t(40 + i));
    g.bag = kDefaultBag;
    g.club = uint8_t(i + 1);
    g.viewOptions = DEFAULT_VIEW_OPTIONS + uint32_t(i);
    g.money = uint32_t(100 * i);
    g.cameraSide = float(i);
  }
  s.roster.order = {kNoOrderEntry, 2, 0, 1};
  s.roster.orderCopy = {3, 2, 0, 1};
  s.scorecard = Counting(1180, 9);
  s.description = "game0003.dat";
  s.savedTime = 860000000;
  s.prefs.options = 0x1B;
  return s;
}

class SavedGames : public filestest::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    ASSERT_EQ(OpenSavedGameFolder(&games_), ERR_NONE);
    ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_PRACTICE));
  }
  std::string Games() const { return Home() + "Games/"; }
  void Put(const std::string& name, const Bytes& b) { filestest::PutFile(Games() + name, b); }
  Bytes Get(const std::string& name) const { return filestest::GetFile(Games() + name); }
  // Loads the bytes as a saved game; the given roster of the game before
  // goes with it when the load replaced it.
  int Load(const Bytes& b) {
    Put("load.dat", b);
    Game* before = gGame;
    Roster* given = filestest::GivenRoster();
    const int code = LoadSavedGame(&games_, "load.dat");
    if (gGame != before && given) {
      delete given;
      filestest::GivenRoster() = nullptr;
    }
    return code;
  }
  FileSpec games_{};
};

// The time is the save's own; the rest is what was read.
Bytes WithTime(Bytes b, const Bytes& from) {
  std::copy(from.begin() + 5784, from.begin() + 5788, b.begin() + 5784);
  return b;
}

TEST_F(SavedGames, AStrokeGameReadsAndWritesTheBuildersFile) {
  const mkdata::SavedGameFacts facts = Stroke();
  const Bytes file = mkdata::savedgamebytes(facts);
  ASSERT_EQ(file.size(), 5812u);
  // The offset table, by hand.
  EXPECT_EQ(getle32(&file[4]), 836u);
  EXPECT_EQ(getle32(&file[8]), 1766u);
  EXPECT_EQ(getle32(&file[12]), 2696u);
  EXPECT_EQ(getle32(&file[16]), 3626u);

  gPrefs.options = PREF_SOUND_EFFECTS;
  ASSERT_EQ(Load(file), 0);
  ASSERT_TRUE(gGame);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  EXPECT_EQ(gPrefs.options, PREF_SOUND_EFFECTS) << "loading leaves the preferences";
  EXPECT_EQ(gGame->extraHolePending, 1);
  EXPECT_EQ(gGame->mulligansAllowed, 0);
  EXPECT_EQ(gGame->tapInsAllowed, 1);
  EXPECT_EQ(gGame->spareOption, 0x55);
  EXPECT_EQ(gGame->header.rounds, 2);
  EXPECT_EQ(gGame->header.firstHole, 9);
  EXPECT_EQ(gGame->header.holeCount, 9);
  EXPECT_EQ(gGame->header.pinPlacement, 2);
  EXPECT_EQ(gGame->header.currentRound, 1);
  EXPECT_EQ(gGame->header.currentHole, 11);
  EXPECT_EQ(gGame->header.currentPlayer, 2);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "NOWHERE") << "a course not installed keeps the file's strings";
  EXPECT_STREQ(gGame->description, "game0003.dat");
  EXPECT_EQ(gGame->savedTime, 860000000u);
  EXPECT_EQ(gGame->networkGame, 0);
  Roster* r = gGame->roster;
  EXPECT_STREQ(r->GetPlayer(3)->name, "Pro Four");
  EXPECT_EQ(r->GetPlayer(1)->club, 2);
  EXPECT_EQ(r->order[0], kNoOrderEntry);
  EXPECT_EQ(r->orderCopy[0], 3);

  // Saved again under its name: the same bytes, with the save's time and
  // this run's preferences.
  ASSERT_EQ(SaveGame(&games_, "game0003.dat"), ERR_NONE);
  mkdata::SavedGameFacts again = facts;
  again.prefs = mkdata::PrefsFacts{};
  again.prefs.options = PREF_SOUND_EFFECTS;
  const Bytes written = Get("game0003.dat");
  ASSERT_EQ(written.size(), 5812u);
  EXPECT_EQ(written, WithTime(mkdata::savedgamebytes(again), written));
  EXPECT_NEAR(double(getle32(&written[5784])), double(std::time(nullptr)), 5.0);
}

TEST_F(SavedGames, ACutOrDamagedFileIsRefusedAndTheGameStays) {
  const Bytes good = mkdata::savedgamebytes(Stroke());
  auto patched16 = [&](size_t at, uint16_t v) {
    Bytes b = good;
    putle16(&b[at], v);
    return b;
  };
  auto patched32 = [&](size_t at, uint32_t v) {
    Bytes b = good;
    putle32(&b[at], v);
    return b;
  };
  auto patched8 = [&](size_t at, uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  auto patchedF = [&](size_t at, float v) {
    Bytes b = good;
    putle32(&b[at], std::bit_cast<uint32_t>(v));
    return b;
  };
  auto named = [&](size_t at, const char* name) {
    Bytes b = good;
    std::fill(b.begin() + long(at), b.begin() + long(at) + 16, 0);
    std::memcpy(&b[at], name, std::strlen(name));
    return b;
  };
  // The second player's record and the computer professional's.
  constexpr size_t kBo = 1766, kPro = 3626;
  Bytes nobody = good;
  for (size_t at : {size_t(836), kBo, size_t(2696), kPro}) putle32(&nobody[at], getle32(&nobody[at]) & ~GOLFER_ACTIVE);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Bytes longer = good;
  longer.push_back(0);
  const struct {
    const char* what;
    Bytes bytes;
    int code;
  } cases[] = {
      {"version 23", patched32(0, 23), kSavedGameOtherVersion},
      {"a record offset of 0", patched32(8, 0), kSavedGameUnreadable},
      {"a record offset past the end", patched32(16, 5800), kSavedGameUnreadable},
      {"a replay's type", patched16(20, GAME_TYPE_SAVED_SHOT), kSavedGameUnreadable},
      {"an unknown type", patched16(20, 77), kSavedGameUnreadable},
      {"no rounds", patched16(42, 0), kSavedGameUnreadable},
      {"hole 19", patched16(52, 18), kSavedGameUnreadable},
      {"the third of two rounds", patched16(50, 2), kSavedGameUnreadable},
      {"a fifth player at the ball", patched16(54, 4), kSavedGameUnreadable},
      {"a fourth pin placement", patched16(48, 3), kSavedGameUnreadable},
      {"an order entry naming no slot", patched16(4556, 9), kSavedGameUnreadable},
      {"a byte too many", longer, kSavedGameUnreadable},
      {"a camera side that is no number", patchedF(kBo + 922, nan), kSavedGameUnreadable},
      {"a camera height miles up", patchedF(kBo + 926, 5000.0f), kSavedGameUnreadable},
      {"an endless camera side", patchedF(kBo + 922, std::numeric_limits<float>::infinity()), kSavedGameUnreadable},
      {"a lie point that is no number", patchedF(kBo + 8, nan), kSavedGameUnreadable},
      {"a lie point miles off", patchedF(kBo + 16, -1.0e7f), kSavedGameUnreadable},
      {"a figure past the largest table", patched32(kBo + 4, 18), kSavedGameUnreadable},
      {"a negative figure", patched32(kBo + 4, 0xFFFFFFFF), kSavedGameUnreadable},
      {"a professional past the largest table", patched32(kPro + 4, 40), kSavedGameUnreadable},
      {"a club past the putter", patched8(kBo + 906, 17), kSavedGameUnreadable},
      {"a level past custom", patched8(kBo + 907, 5), kSavedGameUnreadable},
      {"a fourth shaft", patched8(kBo + 912, 3), kSavedGameUnreadable},
      {"a fifth tee set", patched8(kBo + 920, 4), kSavedGameUnreadable},
      {"a swing kind past none", patched32(kBo + 56, 11), kSavedGameUnreadable},
      {"a person without a name", named(kBo + 24, ""), kSavedGameUnreadable},
      {"a person named in blanks", named(kBo + 24, "   "), kSavedGameUnreadable},
      {"a name holding a control character", named(kBo + 24, "B\to"), kSavedGameUnreadable},
      {"nobody in the game", nobody, kSavedGameUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game* before = gGame;
    before->header.currentHole = 4;
    EXPECT_EQ(Load(c.bytes), c.code);
    EXPECT_EQ(gGame, before);
    EXPECT_EQ(gGame->header.currentHole, 4);
  }
  // Cut at every length (in an exact-size block, so that a read past the
  // end is caught): refused, never read past its end. A few through the file.
  for (size_t n = 0; n < good.size(); ++n) {
    Game* before = gGame;
    RecordBuffer cut(good.data(), n);
    ASSERT_NE(LoadSavedGameBytes(&cut), 0) << n;
    ASSERT_EQ(gGame, before) << n;
  }
  for (size_t n : {size_t(0), size_t(3), size_t(836), size_t(5811)}) {
    Game* before = gGame;
    ASSERT_NE(Load(Bytes(good.begin(), good.begin() + long(n))), 0) << n;
    ASSERT_EQ(gGame, before) << n;
  }
}

// What sound games hold at the edges of those checks is read: an unset
// camera, a far lie, the last figure of the largest table, an accented
// name, and a slot out of the game whatever its record says.
TEST_F(SavedGames, PlayersAtTheEdgesOfTheirRangesAreRead) {
  mkdata::SavedGameFacts facts = Stroke();
  auto& players = facts.roster.players;
  players[0].cameraHeight = kPlacementNotSet;
  players[0].cameraSide = -100.0f;
  players[1].ballLiePoint = {5000.0f, -9000.0f, 120.0f};
  players[1].golferId = 17;
  players[1].club = CLUB_PUTTER;
  players[2].name = "Zo\xEB";
  players[3].name = "";
  players[3].flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  ASSERT_EQ(Load(mkdata::savedgamebytes(facts)), 0);
  EXPECT_EQ(gGame->roster->GetPlayer(0)->cameraSide, -100.0f);
  EXPECT_EQ(gGame->roster->GetPlayer(0)->cameraHeight, kPlacementNotSet);
  EXPECT_EQ(gGame->roster->GetPlayer(1)->golferId, 17);
  EXPECT_STREQ(gGame->roster->GetPlayer(2)->name, "Zo\xEB");

  // A slot out of the game is never played: its record is not looked at.
  players[3].flags = 0;
  players[3].cameraSide = std::numeric_limits<float>::quiet_NaN();
  players[3].club = 200;
  EXPECT_EQ(Load(mkdata::savedgamebytes(facts)), 0);
}

TEST_F(SavedGames, TheNextNumberFollowsTheLastListedFile) {
  fmtest::BoxCapture boxes;
  const struct {
    const char* what;
    std::vector<std::string> present;
    const char* saved;
    int32_t count;
  } cases[] = {
      {"an empty folder", {}, "game0001.dat", 1},
      {"1 and 7", {"game0001.dat", "game0007.dat"}, "game0008.dat", 3},
      {"a foreign last name", {"game0001.dat", "game0002.dat", "zzz.dat"}, "game0003.dat", 4},
      {"copied in capitals", {"GAME0001.DAT", "GAME0002.DAT"}, "game0003.dat", 3},
      {"a free number taken in capitals", {"game0001.dat", "GAME0002.DAT", "notes.txt"}, "game0003.dat", 4},
      // "/" makes a folder, "@" a link to nothing: neither is a saved game,
      // and neither may be taken for a free number.
      {"a folder at the first number", {"/game0001.dat"}, "game0002.dat", 1},
      {"a folder and a dead link", {"game0001.dat", "/game0002.dat", "@game0003.dat", "zzz.dat"}, "game0004.dat", 3},
      // The folder this one leaves is the one the rest of the test goes on with.
      {"a gap before a foreign name", {"game0002.dat", "notes.txt"}, "game0001.dat", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(Games())) fs::remove_all(e.path());
    for (const std::string& n : c.present) {
      if (n[0] == '/')
        fs::create_directory(Games() + n.substr(1));
      else if (n[0] == '@')
        fs::create_symlink("nowhere.dat", Games() + n.substr(1));
      else
        Put(n, {1});
    }
    int32_t count = -1;
    gGame->description[0] = 0;
    EXPECT_EQ(SaveGameToNewFile(gGame, &count, 0), ERR_NONE);
    EXPECT_EQ(count, c.count);
    EXPECT_STREQ(gGame->description, c.saved);
    EXPECT_EQ(Get(c.saved).size(), 5816u) << "a practice game";
  }
  // Updating the game saves it under its name again.
  int32_t count = -1;
  Put("game0001.dat", {1});
  ASSERT_EQ(SaveGameToNewFile(gGame, &count, 1), ERR_NONE);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Get("game0001.dat").size(), 5816u);
  // Its file removed outside meanwhile: written again, and counted.
  fs::remove(Games() + "game0001.dat");
  ASSERT_EQ(SaveGameToNewFile(gGame, &count, 1), ERR_NONE);
  EXPECT_EQ(count, 3) << "the message would say one saved game fewer than the folder holds";
  EXPECT_EQ(Get("game0001.dat").size(), 5816u);
  // A description that is no name of ours is not written to: a new number
  // is taken (the first free one, "notes.txt" being listed last).
  std::strcpy(gGame->description, "..\\qrfpro.dat");
  ASSERT_EQ(SaveGameToNewFile(gGame, &count, 1), ERR_NONE);
  EXPECT_STREQ(gGame->description, "game0003.dat");
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(fs::exists(Home() + "qrfpro.dat"));
  // The last number taken: full, with no box.
  fs::remove(Games() + "notes.txt");
  Put("game9999.dat", {1});
  EXPECT_EQ(SaveGameToNewFile(gGame, &count, 0), ERR_DISK_FULL);
  EXPECT_TRUE(boxes.boxes().empty());
}

// A game resumed from a file copied in under another case keeps that file's
// name as its description: saved again with "Update", it writes that file
// and makes no second one beside it.
TEST_F(SavedGames, AGameOfAFileInOtherCaseIsUpdatedInThatFile) {
  fmtest::BoxCapture boxes;
  for (const char* name : {"GAME0002.DAT", "Game0005.Dat"}) {
    SCOPED_TRACE(name);
    for (const auto& e : fs::directory_iterator(Games())) fs::remove(e.path());
    Put(name, {1});
    std::strcpy(gGame->description, name);
    int32_t count = -1;
    ASSERT_EQ(SaveGameToNewFile(gGame, &count, 1), ERR_NONE);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(gGame->description, name);
    EXPECT_EQ(Get(name).size(), 5816u);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(Games())) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{name}) << "a second file beside the first";
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// A saved game copied in under another number (here with its name in
// capitals) still holds the name it was first saved under; "Update" writes
// the file it was resumed from, not the other game of that number.
TEST_F(SavedGames, AGameCopiedInUnderAnotherNumberUpdatesItsOwnFile) {
  fmtest::BoxCapture boxes;
  const Bytes other = {7, 7, 7};
  Put("game0003.dat", other);
  const Bytes copied = mkdata::savedgamebytes(Stroke());  // saved as game0003.dat
  for (const char* name : {"game0005.dat", "GAME0006.DAT"}) {
    SCOPED_TRACE(name);
    Put(name, copied);
    Game* before = gGame;
    Roster* given = filestest::GivenRoster();
    ASSERT_EQ(LoadSavedGame(&games_, name), 0);
    if (gGame != before && given) {
      delete given;
      filestest::GivenRoster() = nullptr;
    }
    EXPECT_STREQ(gGame->description, name);
    int32_t count = -1;
    ASSERT_EQ(SaveGameToNewFile(gGame, &count, 1), ERR_NONE);
    EXPECT_STREQ(gGame->description, name);
    EXPECT_EQ(Get("game0003.dat"), other) << "another saved game written over";
    EXPECT_NE(Get(name), copied) << "its own file not updated";
  }
  // Files of other names keep the name stored inside (the last game's set-up
  // is read so, and gives none).
  Put("load.dat", copied);
  ASSERT_EQ(Load(copied), 0);
  EXPECT_STREQ(gGame->description, "game0003.dat");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SavedGames, NoSpaceOrAFailedRenameKeepsTheOldFile) {
  fmtest::BoxCapture boxes;
  ASSERT_EQ(SaveGame(&games_, "game0001.dat"), ERR_NONE);
  const Bytes old = Get("game0001.dat");
  std::strcpy(gGame->description, "game0001.dat");
  gGame->header.currentHole = 5;
  for (int64_t space : {int64_t(0), int64_t(1232), int64_t(5000)}) {
    SCOPED_TRACE(space);
    os::setfreespace(space);
    int32_t count = 0;
    EXPECT_EQ(SaveGameToNewFile(gGame, &count, 1), ERR_DISK_FULL);
    EXPECT_EQ(Get("game0001.dat"), old);
  }
  // A volume with more than 4 GB free has room.
  os::setfreespace((int64_t(1) << 32) + 10);
  EXPECT_EQ(HasSavedGameSpace(5816), 1);
  os::setfreespace(-1);
  ASSERT_FALSE(boxes.boxes().empty());
  EXPECT_NE(boxes.boxes().back().text.find("disk was full"), std::string::npos);
  os::setrenamefault(true);
  EXPECT_EQ(SaveGame(&games_, "game0001.dat"), ERR_WRITE);
  os::setrenamefault(false);
  EXPECT_EQ(Get("game0001.dat"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(Games()), {}), 1);
}

TEST_F(SavedGames, NetworkGamesReplaysAndInternetTournamentsAreNotSaved) {
  const struct {
    const char* what;
    uint16_t type;
    int network;
  } cases[] = {{"a network game", GAME_TYPE_STROKE, 1},
               {"a replay", GAME_TYPE_SAVED_SHOT, 0},
               {"an Internet tournament", GAME_TYPE_NET_TOURNAMENT, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gGame->gameType = c.type;
    gGame->networkGame = c.network;
    EXPECT_EQ(SaveGame(&games_, "game0001.dat"), ERR_NONE);
    EXPECT_FALSE(fs::exists(Games() + "game0001.dat"));
  }
}

TEST_F(SavedGames, TheLastGamesSetUpGivesTheGameNoDescription) {
  ASSERT_EQ(SaveGame(&gInstallDir, "LastGame.dat"), ERR_NONE);
  EXPECT_STREQ(gGame->description, "");
  ASSERT_EQ(SaveGame(&games_, "game0004.dat"), ERR_NONE);
  EXPECT_STREQ(gGame->description, "game0004.dat");
}

// A last game's file that is there but cannot be read (here: no read
// permission, root's right to read anything given up) leaves the game in
// hand and is not written over by the set-up's saves, while the player's
// own saved games are written as ever; once it is gone, it is written anew.
TEST_F(SavedGames, ALastGameThatCannotBeReadIsNeverWrittenOver) {
  const std::string last = Home() + kLastGameFile;
  ASSERT_EQ(SaveGame(&gInstallDir, kLastGameFile), ERR_NONE);
  const Bytes before = filestest::GetFile(last);
  ASSERT_EQ(::chmod(last.c_str(), 0), 0);
  {
    const fmtest::HeldToPermissions held;
    Game* game = gGame;
    EXPECT_EQ(LoadSavedGame(&gInstallDir, kLastGameFile), kSavedGameUnreadable);
    EXPECT_EQ(gGame, game);
    gGame->header.currentHole = 5;
    EXPECT_EQ(SaveGame(&gInstallDir, kLastGameFile), ERR_NONE);
    EXPECT_EQ(SaveGame(&games_, "game0001.dat"), ERR_NONE);
  }
  ASSERT_EQ(::chmod(last.c_str(), 0644), 0);
  EXPECT_EQ(filestest::GetFile(last), before) << "the last game was written over";
  EXPECT_TRUE(fs::exists(Games() + "game0001.dat"));
  ASSERT_TRUE(fs::remove(last));
  EXPECT_EQ(LoadSavedGame(&gInstallDir, kLastGameFile), kSavedGameUnreadable);
  ASSERT_EQ(SaveGame(&gInstallDir, kLastGameFile), ERR_NONE);
  EXPECT_TRUE(fs::exists(last)) << "a missing one is made";
}

TEST_F(SavedGames, TheStreamIsTheBuildersAndItsLengthIsChecked) {
  ASSERT_EQ(Load(mkdata::savedgamebytes(Stroke())), 0);
  gGame->networkGame = 1;
  gGame->localPlayer = 2;
  RecordBuffer out;
  ASSERT_EQ(gGame->SaveToStream(&out), ERR_NONE);
  ASSERT_EQ(out.Size(), 5730u);
  EXPECT_EQ(out.Bytes(), mkdata::gamestreambytes(Stroke(), 1, 2));
  // By hand: orderCopy before order.
  EXPECT_EQ(getle16(&out.Bytes()[4534]), 3u);
  EXPECT_EQ(getle16(&out.Bytes()[4542]), kNoOrderEntry);

  Game* other = filestest::MakeGame(GAME_TYPE_STROKE);
  ASSERT_TRUE(other);
  RecordBuffer in(out.Bytes());
  ASSERT_EQ(other->LoadFromStream(&in), ERR_NONE);
  EXPECT_EQ(other->localPlayer, 2);
  EXPECT_EQ(other->networkGame, 1);
  EXPECT_EQ(other->header.currentHole, 11);
  EXPECT_STREQ(other->roster->GetPlayer(0)->name, "Ann");
  RecordBuffer back;
  other->SaveToStream(&back);
  EXPECT_EQ(back.Bytes(), out.Bytes());
  for (size_t n = 0; n < out.Size(); n += 97) {
    RecordBuffer cut(out.Bytes().data(), n);
    ASSERT_EQ(other->LoadFromStream(&cut), ERR_READ) << n;
  }
  Bytes bad = out.Bytes();
  putle32(&bad[24], 4);  // a fifth local player
  RecordBuffer badIn(bad);
  EXPECT_EQ(other->LoadFromStream(&badIn), ERR_READ);

  // Each player's network id travels with it: a machine that takes the
  // game knows whose messages are whose.
  for (int i = 0; i < kRosterSlots; ++i) gGame->roster->GetPlayer(i)->networkId = uint32_t(2 * i + 1);
  RecordBuffer withIds;
  ASSERT_EQ(gGame->SaveToStream(&withIds), ERR_NONE);
  EXPECT_EQ(getle32(&withIds.Bytes()[822 + 924]), 1u);
  RecordBuffer idsIn(withIds.Bytes());
  ASSERT_EQ(other->LoadFromStream(&idsIn), ERR_NONE);
  for (int i = 0; i < kRosterSlots; ++i) EXPECT_EQ(other->roster->GetPlayer(i)->networkId, uint32_t(2 * i + 1));
}

// A skins game's stream carries the purse row the host drew: the joiner,
// which drew its own on making the game, takes the host's, so both price
// the holes alike. A stream that ends with the base, or names a row the
// purse table lacks, leaves the joiner's own.
TEST_F(SavedGames, ASkinsStreamCarriesTheHostsPurseRow) {
  ASSERT_EQ(Load(mkdata::savedgamebytes(Stroke())), 0);
  auto* host = static_cast<SkinsGame*>(filestest::MakeGame(GAME_TYPE_SKINS));
  ASSERT_TRUE(host);
  host->networkGame = 1;
  host->purseRow = 3;
  RecordBuffer out;
  ASSERT_EQ(host->SaveToStream(&out), ERR_NONE);
  ASSERT_EQ(out.Size(), kGameStreamBytes + 2);
  const Bytes full = out.Bytes();
  Bytes badRow = full;
  putle16(&badRow[kGameStreamBytes], 5);
  const struct {
    const char* what;
    Bytes stream;
    uint16_t row;
  } cases[] = {{"the host's row", full, 3},
               {"a stream of the base alone", Bytes(full.begin(), full.begin() + kGameStreamBytes), 1},
               {"a row past the table", badRow, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* joiner = static_cast<SkinsGame*>(filestest::MakeGame(GAME_TYPE_SKINS));
    ASSERT_TRUE(joiner);
    joiner->purseRow = 1;
    RecordBuffer in(c.stream);
    ASSERT_EQ(joiner->LoadFromStream(&in), ERR_NONE);
    EXPECT_EQ(joiner->purseRow, c.row);
    EXPECT_EQ(joiner->networkGame, 1);
  }
}

TEST_F(SavedGames, TheLastGameTakesThePlayersSettingsInPlace) {
  mkdata::SavedGameFacts facts = Stroke();
  Bytes file = mkdata::savedgamebytes(facts);
  filestest::PutFile(Home() + "LastGame.dat", file);
  Roster* r = gGame->roster;
  for (int i = 0; i < 4; ++i) {
    Player* p = r->GetPlayer(i);
    p->club = uint8_t(10 + i);
    p->cameraHeight = 2.5f;
    p->money = 77;
  }
  ASSERT_EQ(r->UpdateLastGameFile(&gInstallDir, "LastGame.dat"), ERR_NONE);
  for (int i = 0; i < 4; ++i) {
    facts.roster.players[size_t(i)].club = uint8_t(10 + i);
    facts.roster.players[size_t(i)].cameraHeight = 2.5f;
    const Player* p = r->GetPlayer(i);
    mkdata::GolferFacts& g = facts.roster.players[size_t(i)];
    g.level = p->level, g.wind = p->wind, g.fairway = p->fairway, g.green = p->green, g.rough = p->rough;
    g.shaft = p->shaft, g.viewOptions = p->viewOptions, g.caddie = p->caddie, g.shotCaddie = p->shotCaddie;
    g.mulligans = p->mulligans, g.teeSet = p->teeSet, g.powerGuide = p->powerGuide, g.cameraSide = p->cameraSide;
  }
  const Bytes after = filestest::GetFile(Home() + "LastGame.dat");
  EXPECT_EQ(after, mkdata::savedgamebytes(facts)) << "the settings tails alone changed, money stayed";

  // A table that points outside the file changes nothing.
  Bytes bad = after;
  putle32(&bad[12], uint32_t(bad.size() - 10));
  filestest::PutFile(Home() + "LastGame.dat", bad);
  EXPECT_EQ(r->UpdateLastGameFile(&gInstallDir, "LastGame.dat"), ERR_READ);
  EXPECT_EQ(filestest::GetFile(Home() + "LastGame.dat"), bad);
  EXPECT_EQ(r->UpdateLastGameFile(&gInstallDir, "none.dat"), ERR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

// The stroke game's set-up as a game of the mode.
mkdata::SavedGameFacts OfType(uint16_t type) {
  mkdata::SavedGameFacts s = Stroke();
  s.gameType = type;
  s.extraHolePending = 0;
  return s;
}

}  // namespace

TEST_F(SavedGames, SkinsFilesKeepTheStakeTheHalvedHolesAndTheKeptCards) {
  mkdata::SavedGameFacts s = OfType(GAME_TYPE_SKINS);
  s.stake = 3;
  s.purseRow = 4;
  s.holesPlayed = 11;
  s.halved[9] = s.halved[10] = 1;
  const Bytes none = mkdata::savedgamebytes(s);
  ASSERT_EQ(none.size(), 5906u);
  for (size_t at = 5866; at < 5882; at += 4) EXPECT_EQ(getle32(&none[at]), 0u) << at;

  s.playoff = 1;
  s.savedCards[2] = Counting(720, 77);
  const Bytes kept = mkdata::savedgamebytes(s);
  ASSERT_EQ(kept.size(), 5906u + 720u);
  ASSERT_EQ(Load(kept), 0);
  auto* g = dynamic_cast<SkinsGame*>(gGame);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->skinsAtStake, 3);
  EXPECT_EQ(g->purseRow, 4);
  EXPECT_EQ(g->holesPlayed, 11);
  EXPECT_EQ(g->halved[9], 1u);
  EXPECT_EQ(g->halved[8], 0u);
  EXPECT_EQ(g->playoff, 1);
  EXPECT_EQ(g->savedCards[0], 0u);
  ASSERT_NE(g->savedCards[2], 0u);
  EXPECT_EQ(0, std::memcmp(LockHandle(g->savedCards[2]), Counting(720, 77).data(), 720));
  UnlockHandle(g->savedCards[2]);
  ASSERT_EQ(SaveGame(&games_, "game0003.dat"), ERR_NONE);
  s.prefs = mkdata::PrefsFacts{};
  s.prefs.options = gPrefs.options;
  const Bytes written = Get("game0003.dat");
  EXPECT_EQ(written, WithTime(mkdata::savedgamebytes(s), written)) << "the same state written back";
  EXPECT_EQ(g->GetSaveSize(), 4118u);

  // A purse row past the five, a card word that is no flag, a cut card.
  auto patched = [&](size_t at, uint32_t v, int width) {
    Bytes b = kept;
    width == 2 ? putle16(&b[at], uint16_t(v)) : putle32(&b[at], v);
    return b;
  };
  for (const Bytes& bad : {patched(5790, 5, 2), patched(5866, 2, 4), patched(5866, 1, 4)}) {
    Game* before = gGame;
    EXPECT_EQ(Load(bad), kSavedGameUnreadable);
    EXPECT_EQ(gGame, before);
  }
}

TEST_F(SavedGames, ShootoutFilesPointAtTheSnapshotAndTheLastGameStillTakesTheSettings) {
  mkdata::SavedGameFacts s = OfType(GAME_TYPE_SHOOTOUT);
  s.tieBreaker = 1;
  s.shotsLeft = 2;
  s.snapshot = s.roster;
  s.snapshot.players[1].name = "Bo Before";
  s.snapshot.order = {0, 1, 2, 3};
  const Bytes file = mkdata::savedgamebytes(s);
  ASSERT_EQ(file.size(), 9554u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(getle32(&file[4 + 4 * i]), 5792u + 930u * i);

  ASSERT_EQ(Load(file), 0);
  auto* g = dynamic_cast<ShootoutGame*>(gGame);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tieBreaker, 1u);
  EXPECT_EQ(g->shotsLeft, 2);
  EXPECT_STREQ(g->roster->GetPlayer(1)->name, "Bo");
  EXPECT_STREQ(g->snapshot->GetPlayer(1)->name, "Bo Before");
  EXPECT_EQ(g->snapshot->order[0], 0);
  EXPECT_EQ(g->GetSaveSize(), 1238u);
  ASSERT_EQ(SaveGame(&games_, "game0003.dat"), ERR_NONE);
  s.prefs = mkdata::PrefsFacts{};
  s.prefs.options = gPrefs.options;
  const Bytes written = Get("game0003.dat");
  EXPECT_EQ(written, WithTime(mkdata::savedgamebytes(s), written)) << "the same state written back";

  // The last game's settings go into the game's own players, at 836 on.
  filestest::PutFile(Home() + "LastGame.dat", file);
  Roster* r = g->roster;
  for (int i = 0; i < 4; ++i) r->GetPlayer(i)->club = uint8_t(12 + i);
  ASSERT_EQ(r->UpdateLastGameFile(&gInstallDir, "LastGame.dat"), ERR_NONE);
  const Bytes after = filestest::GetFile(Home() + "LastGame.dat");
  ASSERT_EQ(after.size(), file.size());
  EXPECT_EQ(Bytes(after.begin() + 5792, after.end()), Bytes(file.begin() + 5792, file.end()))
      << "the snapshot is left as it was";
  EXPECT_NE(Bytes(after.begin() + 836, after.begin() + 4556), Bytes(file.begin() + 836, file.begin() + 4556));

  // Damaged words of the body.
  auto patched = [&](size_t at, uint32_t v, int width) {
    Bytes b = file;
    width == 2 ? putle16(&b[at], uint16_t(v)) : putle32(&b[at], v);
    return b;
  };
  for (const Bytes& bad : {patched(5788, 2, 4), patched(9528, 5, 2), patched(9520, 7, 2)}) {
    Game* before = gGame;
    EXPECT_EQ(Load(bad), kSavedGameUnreadable);
    EXPECT_EQ(gGame, before);
  }
}

TEST_F(SavedGames, TournamentFilesKeepThePatternChoices) {
  mkdata::SavedGameFacts s = OfType(GAME_TYPE_TOURNAMENT);
  s.rounds = 4;
  s.round = 3;
  s.firstHole = 0;
  s.holeCount = 18;
  for (int i = 0; i < 5 * 58; ++i) s.patterns.push_back(uint16_t((i * 37) % 210));
  const Bytes file = mkdata::savedgamebytes(s);
  ASSERT_EQ(file.size(), 6396u);
  EXPECT_EQ(getle32(&file[6368]), 1u);
  EXPECT_EQ(getle16(&file[5788 + 2 * (58 + 3)]), (61 * 37) % 210) << "round 1, professional 3";

  ASSERT_EQ(Load(file), 0);
  auto* g = dynamic_cast<TournamentGame*>(gGame);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->patternChoices[1][3], (61 * 37) % 210);
  EXPECT_EQ(g->firstTurnPending, 1u);
  EXPECT_EQ(0, std::memcmp(g->patterns[1][3], TourPoolPattern(TourPatternOfDraw(0, g->patternChoices[1][3])),
                           kTourHoles))
      << "a professional of the profile table draws from the first table";
  EXPECT_EQ(g->GetSaveSize(), 1816u);
  ASSERT_EQ(SaveGame(&games_, "game0003.dat"), ERR_NONE);
  s.prefs = mkdata::PrefsFacts{};
  s.prefs.options = gPrefs.options;
  const Bytes written = Get("game0003.dat");
  EXPECT_EQ(written, WithTime(mkdata::savedgamebytes(s), written)) << "the same state written back";

  // A choice past the 210 draws; the play-off round only in a play-off.
  Bytes bad = file;
  putle16(&bad[5788 + 10], 210);
  Bytes extraRound = file;
  putle16(&extraRound[50], 4);
  for (const Bytes& b : {bad, extraRound}) {
    Game* before = gGame;
    EXPECT_EQ(Load(b), kSavedGameUnreadable);
    EXPECT_EQ(gGame, before);
  }
  putle32(&extraRound[26], 1);  // the play-off is on
  EXPECT_EQ(Load(extraRound), 0);
  EXPECT_EQ(gGame->header.currentRound, 4);
}
