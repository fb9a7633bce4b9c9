// The replay screen's highlight save, over a test's own installation: the
// comment, the free-space test and a write that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/util/handle_list.h"
#include "course/load/course_list.h"
#include "os/files.h"
#include "round/files/files_fixture.h"
#include "round/files/saved_shot.h"
#include "round/player/golfer.h"
#include "round/player/player.h"
#include "roundui/after_shot.h"
#include "roundui/replay_screen.h"

namespace {

// Saves highlights through SaveHighlightWithComment and checks three results of each attempt: the
// message returned, the file in the saved-shot folder and the gShotSaveAllowed flag. SetUp needs a
// course list entry, a stroke game and an initialised golfer in gCurPlayer before a save is tried.
// Save hands back the message text, and Saved reads the named file again and decodes it, so the
// tests compare what reached the disk.
class Highlights : public filestest::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    ASSERT_EQ(CreateCourseList(), ERR_NONE);
    CourseListEntry entry{};
    std::snprintf(entry.folder, sizeof entry.folder, "MARVEN");
    HandleListAppend(gCourseList, &entry, 1);
    Game* game = filestest::MakeGame(GAME_TYPE_STROKE);
    ASSERT_NE(game, nullptr);
    ::Player* p = game->roster->GetPlayer(0);
    ::Golfer g;
    g.InitDefaults(1, 1);
    p->InitFromGolfer(1, g);
    gCurPlayer = p;
    gShotSaveAllowed = 1;
  }
  void TearDown() override {
    gCurPlayer = nullptr;
    FreeSavedShotList();
    FreeCourseList();
    InstallFolder::TearDown();
  }
  std::string Folder() const { return Home() + kSavedShotFolder + "/"; }
  std::string Save(const char* comment) {
    char message[64] = {};
    SaveHighlightWithComment(comment, message, sizeof message);
    return message;
  }
  bool Saved(const char* name, SavedShotRecord* r) {
    const filestest::Bytes b = filestest::GetFile(Folder() + name);
    return ReadSavedShotImage(r, b.data(), b.size());
  }
};

TEST_F(Highlights, AShotIsSavedUnderTheNextNumberAndABlankCommentIsNone) {
  EXPECT_EQ(Save("   "), "FILE SAVED AS: SHOT0001.DAT");
  SavedShotRecord r;
  ASSERT_TRUE(Saved("SHOT0001.DAT", &r));
  EXPECT_STREQ(r.description, "NO COMMENT");
  EXPECT_EQ(gShotSaveAllowed, 0) << "a shot is kept once";
  // The flag is already 0 here and the save is still expected to work: saving clears the flag but
  // does not consult it.
  EXPECT_EQ(Save("Over the water"), "FILE SAVED AS: SHOT0002.DAT");
  ASSERT_TRUE(Saved("SHOT0002.DAT", &r));
  EXPECT_STREQ(r.description, "Over the water");
  EXPECT_EQ(Save(""), "FILE SAVED AS: SHOT0003.DAT");
  ASSERT_TRUE(Saved("SHOT0003.DAT", &r));
  EXPECT_STREQ(r.description, "NO COMMENT");
}

TEST_F(Highlights, SevenHundredBytesFreeIsAFullDiskAndTheCountIsSixtyFourBits) {
  // The limit lies between 700, refused, and 701, accepted. Cut to 32 bits, the third count would
  // be 500 and be refused. That case also gets number 0001, so the two refusals before it used up
  // no number.
  struct Case {
    int64_t free;
    const char* message;
  } cases[] = {
      {700, "DISK FULL: SHOT NOT SAVED."},
      {0, "DISK FULL: SHOT NOT SAVED."},
      // Past 4 GiB the count must not wrap to a few hundred bytes.
      {(int64_t(1) << 32) + 500, "FILE SAVED AS: SHOT0001.DAT"},
      {701, "FILE SAVED AS: SHOT0002.DAT"},
  };
  for (const Case& c : cases) {
    // Set again for each case, since a successful save leaves 0 and the next check could then pass
    // without the save having cleared it.
    gShotSaveAllowed = 1;
    os::setfreespace(c.free);
    EXPECT_EQ(Save("Drive"), c.message) << c.free;
    const bool full = std::string(c.message).rfind("DISK", 0) == 0;
    EXPECT_EQ(gShotSaveAllowed, full ? 1 : 0) << "a shot that was not saved may be saved later";
  }
}

TEST_F(Highlights, AFailedWriteLeavesNoFileAndSaysSo) {
  os::setrenamefault(true);
  EXPECT_EQ(Save("Chip"), "ERROR: UNABLE TO SAVE SHOT.");
  EXPECT_EQ(gShotSaveAllowed, 1);
  std::error_code ec;
  int files = 0;
  // With the error code, a folder that does not exist gives an empty range instead of an
  // exception, and counts as no files.
  for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 0) << "no partial or temporary file is left";
  os::setrenamefault(false);
  EXPECT_EQ(Save("Chip"), "FILE SAVED AS: SHOT0001.DAT");
}

}  // namespace
