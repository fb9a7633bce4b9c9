// What the golfers screen's, the golfer editor's and the clubs screen's
// tests share: the live screen over the data set's menus, the profile table,
// a Players folder of the test's own with golfer files made in it, a stroke
// game, and the golfers screen open.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/res/brush_table.h"
#include "app/res/course_data.h"
#include "app/ui/generic_control.h"
#include "app/ui/scroll_list.h"
#include "app/util/app_globals.h"
#include "course/load/course_list.h"
#include "front/confirm_dialog.h"
#include "front/front_testing.h"
#include "front/golfer_editor.h"
#include "front/golfers_screen.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "os/window.h"
#include "round/files/files_fixture.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "tests/support/temp_dir.h"

namespace golferstest {

class GolfersTest : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    LoadDefaultGolferProfiles();
    savedPlayers_ = gPlayersDir;
    savedInstall_ = gInstallDir;
    // The course list comes from the data set; the last game and the
    // golfer files go to the test's folder.
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    setenv("FAIRMOOR_DISC", tmp.path().c_str(), 1);
    FileSpec folder{};
    std::strcpy(folder.root, "D:\\");
    ASSERT_EQ(FileSpec::SetVolumeLabel(&folder, os::DISC_LABEL), ERR_NONE);
    ASSERT_TRUE(FileSpec::ResolveVolume(&folder));
    gPlayersDir = folder;
    gInstallDir = folder;
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    ASSERT_NE(gGame->roster, nullptr);
  }
  void TearDown() override {
    DeleteScreens();
    DrainClicks();
    StopGolferComment();  // a professional picked spoke, into this test's sound objects
    delete gGame;
    gGame = nullptr;
    os::setwritefault(-1);
    os::setrenamefault(false);
    gPlayersDir = savedPlayers_;
    gInstallDir = savedInstall_;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_DISC");
    DialogTest::TearDown();
  }
  // Every screen on top, each deleted in turn. A dialog or the clubs screen
  // puts the one under it back as it goes; the golfer editor leaves that to
  // whoever closes it, so the golfers screen under it is taken from where
  // the editor keeps it, and the golfer it edited goes too.
  static void DeleteScreens() {
    while (gCurrentScreen) {
      Screen* s = gCurrentScreen;
      gCurrentScreen = nullptr;
      const bool editor = s == gGolferEditor;
      delete s;
      if (editor && !gCurrentScreen) {
        gCurrentScreen = gGolferEditorPrevScreen;
        gGolferEditorPrevScreen = nullptr;
      }
    }
    delete gEditedGolfer;
    gEditedGolfer = nullptr;
  }
  // A menu image table of the test's own (its brushes live in the test's
  // memory), current; MenuImageTableDone puts the one before back.
  void UseOwnMenuImageTable() {
    savedTable_ = gMenuScreen;
    gMenuScreen = new BrushTable(kMenuImageTable, &gMenusDir);
    SetCurrentBrushTable(gMenuScreen);
  }
  void MenuImageTableDone() {
    DeleteScreens();
    SetCurrentBrushTable(nullptr);
    delete gMenuScreen;
    gMenuScreen = savedTable_;
  }
  // A human golfer's file of that name and figure.
  static void MakeGolfer(const char* name, int32_t id = 1, uint32_t extraFlags = 0) {
    ::Player g;
    g.InitDefaults(id, 1);
    g.golferId = id;
    g.flags |= extraFlags;
    std::snprintf(g.name, sizeof g.name, "%s", name);
    ASSERT_EQ(SaveGolferFile(&g, 1), ERR_NONE) << name;
  }
  std::string PlayerFile(const char* name) const { return tmp.path() + "/" + GolferFileName(name); }
  void PutRawFile(const std::string& file, const std::vector<uint8_t>& bytes) const {
    filestest::PutFile(tmp.path() + "/" + file, bytes);
  }
  // The golfer of that name in the game's roster.
  static void PutInGame(int slot, const char* name, int32_t id, int human) {
    Golfer g;
    g.InitDefaults(id, human);
    std::snprintf(g.name, sizeof g.name, "%s", name);
    gGame->roster->GetPlayer(slot)->InitFromGolfer(id, g);
    std::snprintf(gGame->roster->GetPlayer(slot)->name, 16, "%s", name);
  }
  static std::vector<std::string> Texts(const ScrollList* list) {
    std::vector<std::string> out;
    for (int32_t r = 0; list && r < list->itemCount; ++r)
      if (const ScrollListItem* item = list->FindByRow(r)) out.push_back(item->text);
    return out;
  }
  static void Pick(ScrollList* list, const char* name) {
    ScrollListItem* item = list->FindByText(name);
    ASSERT_NE(item, nullptr) << name;
    ScrollListItem::Select(item);
    list->lastButtons = 1;
    list->fireCallback(list);
  }
  // Runs the actions whose click sounds were waited for.
  static void RunClicks() {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE))
      DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
  }
  static void DrainClicks() {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
    }
  }
  static bool NoticeUp() { return dynamic_cast<ConfirmDialog*>(gCurrentScreen) != nullptr; }
  static void DismissNotice() {
    if (NoticeUp()) ConfirmDialog::OnOk(nullptr);
  }

  fmtest::TempDir tmp{"fm-golfers"};
  std::vector<std::string> boxes;
  FileSpec savedPlayers_{}, savedInstall_{};
  BrushTable* savedTable_ = nullptr;
};

}  // namespace golferstest
