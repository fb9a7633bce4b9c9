// Hosting from the modem screen on a live display, over the test's own
// virtual telephone exchange: Host opens the Host Modem Game dialog, OK
// builds its game and opens the line as the host, whose thread waits for
// the call; a caller (a second modem transport in this process, with its
// own start-up queue) dials and gets the host's hello; Cancel, before or
// after the call, stops communications and makes the screen ready again.
#include "net/modem_startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/ui/generic_control.h"
#include "app/ui/image_button.h"
#include "app/ui/live_screen_testing.h"
#include "net/net_screen_testing.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "course/load/course_list.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/modem_screen.h"
#include "net/net_golfer.h"
#include "net/modem_transport.h"
#include "front/message_box.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "tests/support/data_set.h"
#include "tests/support/modem_call.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"

namespace {

class ModemHosting : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(fmtest::UseBuiltDataSet());
    exchange_.emplace(dir_.path(), "5550177");
    ASSERT_TRUE(folders_.Take());
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    savedQueue_ = gCommQueue;
    gCommQueue = &queue_;
    std::strcpy(gNetPlayerName, "Hostess");
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    ASSERT_EQ(SetCurrentCourseIndex(&gGame->header, 0), 1);
    // The courses come from the data set; the phone book the screen writes
    // when it goes lives in the test's own installation folder, never in
    // the data set that other tests and programs read.
    savedInstall_ = gInstallDir;
    if (const char* disc = getenv("FAIRMOOR_DISC")) savedDisc_ = disc;
    const std::string install = dir_.path() + "/install";
    ASSERT_TRUE(std::filesystem::create_directory(install));
    std::filesystem::create_directory_symlink(std::string(fmtest::DataDir()) + "/DATA", install + "/DATA");
    setenv("FAIRMOOR_DISC", install.c_str(), 1);
    FileSpec folder{};
    std::strcpy(folder.root, "D:\\");
    ASSERT_EQ(FileSpec::SetVolumeLabel(&folder, os::DISC_LABEL), ERR_NONE);
    ASSERT_TRUE(FileSpec::ResolveVolume(&folder));
    gInstallDir = folder;
    OpenModemScreen();
    ASSERT_NE(gModemScreen, nullptr);
    ASSERT_EQ(gCurrentScreen, gModemScreen);
    StartAnswerer();
  }

  void TearDown() override {
    if (caller_) {
      caller_->Close();
      caller_.reset();
    }
    StopComm();
    if (gCurrentScreen) {
      Screen* s = gCurrentScreen;
      gCurrentScreen = nullptr;
      delete s;
    }
    gModemScreen = nullptr;
    gInstallDir = savedInstall_;
    if (!savedDisc_.empty()) setenv("FAIRMOOR_DISC", savedDisc_.c_str(), 1);
    DiscardStartupEntries(&queue_);
    DiscardStartupEntries(&callerQueue_);
    gCommQueue = savedQueue_;
    delete gGame;
    gGame = nullptr;
    // The list lives in the memory system, which goes with the display.
    FreeCourseList();
    gCommPhase = COMM_PHASE_IDLE;
    gModemConnectionActive = gModemCancelLock = gModemWatchdogArmed = gModemDialInProgress = 0;
    gModemButtonsUsable = 1;
    os::setmessageboxcapture({});
    std::strcpy(gNetPlayerName, "GOLFER");
    folders_.GiveBack();
    exchange_.reset();
    // The answerer posts to the main window, which the screen test's
    // tear-down takes away: it stops first.
    StopAnswerer();
    LiveScreenTest::TearDown();
  }

  // One turn of the main loop: input and deferred clicks to the screen, the
  // line's events to their own window, then the screen's idle step.
  void Turn() {
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
      if (m.window != gMainWindow)
        os::dispatchmessage(&m);
      else if (m.message == WM_DEFERRED_CLICK)
        DispatchDeferredClick(uintptr_t(m.wp), intptr_t(m.lp));
      else if (gCurrentScreen)
        Route(*gCurrentScreen, m);
    }
    if (gCurrentScreen) gCurrentScreen->Idle();
  }
  bool TurnUntil(const std::function<bool()>& condition, int seconds = 20) {
    return nettest::TurnUntil(condition, seconds, [this] { Turn(); });
  }

  // Host pressed; the answerer ends its dialog with OK.
  void HostWithDialogOk() { OnHostModemGame(); }

  // Ends the Host Modem Game dialog with OK (as its OK button ends it) and
  // answers every game box with OK, noting its text: a task posted to the
  // primary thread, which runs it inside the modal loop.
  void StartAnswerer() {
    answerer_ = std::thread([this] {
      while (!stopAnswerer_) {
        os::sleepms(200);
        os::posttask(gMainWindow, [this] {
          if (auto* d = dynamic_cast<HostModemGameDialog*>(gCurrentScreen)) d->EndModal(1);
          if (auto* b = dynamic_cast<MessageDialog*>(gCurrentScreen)) {
            boxes.push_back(b->text);
            b->EndModal(kBoxOk);
          }
        });
      }
    });
  }
  void StopAnswerer() {
    stopAnswerer_ = true;
    if (answerer_.joinable()) answerer_.join();
  }

  static bool Enabled(ImageButton* b) { return b && b->Enabled(); }

  std::vector<std::string> boxes;
  std::thread answerer_;
  std::atomic<bool> stopAnswerer_{false};
  fmtest::TempDir dir_{"fm-modem-hosting"};
  std::optional<fmtest::ExchangeEnvironment> exchange_;
  MessageQueue queue_, callerQueue_;
  std::atomic<int> callerPhase_{COMM_PHASE_MODEM_CALLER};
  std::unique_ptr<ModemTransport> caller_;
  MessageQueue* savedQueue_ = nullptr;
  FileSpec savedInstall_{};
  std::string savedDisc_;
  nettest::ScreenFolders folders_;
};

// OK in the dialog: the game of its mode, the line open as the host, the
// wait for the call on its thread and the busy buttons. A caller dials and
// gets the host's hello with the dialog's level; Cancel then ends the call,
// and the caller's line is lost.
TEST_F(ModemHosting, HostingWaitsForTheCallGreetsTheCallerAndCancelEndsIt) {
  const int32_t mode = gModemScreen->mode;
  HostWithDialogOk();
  ASSERT_EQ(gModemConnectionActive.load(), 1) << "the dialog's OK was taken";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_NE(gComm, nullptr);
  EXPECT_EQ(gConnType, CONN_MODEM_HOST);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_MODEM_HOST);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, MODEM_MODE_TABLE[mode].gameType);
  EXPECT_EQ(gGame->header.holeCount, MODEM_MODE_TABLE[mode].holesPerRound);
  EXPECT_EQ(gGame->header.firstHole, MODEM_MODE_TABLE[mode].firstHole);
  EXPECT_TRUE(gGame->IsNetworkGame());
  EXPECT_FALSE(Enabled(gModemHostButton));
  EXPECT_FALSE(Enabled(gModemDialButton));
  EXPECT_TRUE(Enabled(gModemCancelButton));
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex == MODEM_STATUS_WAITING_CALL; }));

  // The caller, with a queue and phase of its own.
  caller_ = std::make_unique<ModemTransport>();
  caller_->startupQueue = &callerQueue_;
  caller_->phase = &callerPhase_;
  caller_->SetHostRole(0);
  caller_->SetTimeoutsForTest(1000, 50);
  ASSERT_EQ(caller_->Open(), 1);
  callerPhase_ = COMM_PHASE_MODEM_CALLER;  // opening set it idle
  ASSERT_EQ(caller_->Dial("555-0177"), 1);
  std::atomic<int32_t> callerResult{0};
  std::thread callerWait([&] { callerResult = caller_->WaitForConnection(); });
  const bool up = TurnUntil([&] { return callerResult.load() != 0; });
  if (!up) caller_->Close();
  callerWait.join();
  ASSERT_EQ(callerResult.load(), MODEM_RESULT_READY);
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex == MODEM_STATUS_ANSWERED; }));
  os::Msg hello;
  ASSERT_TRUE(TurnUntil([&] { return callerQueue_.Pop(&hello) != 0; }));
  EXPECT_EQ(uint32_t(hello.wp), STARTUP_HOST_HELLO);
  EXPECT_EQ(int32_t(hello.lp), gModemScreen->level);

  OnModemCancel();
  EXPECT_EQ(gComm, nullptr);
  EXPECT_TRUE(Enabled(gModemHostButton));
  EXPECT_TRUE(Enabled(gModemDialButton));
  EXPECT_FALSE(Enabled(gModemCancelButton));
  EXPECT_EQ(gModemConnectionActive.load(), 0);
  EXPECT_EQ(gModemCancelLock.load(), 0);
  ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex == MODEM_STATUS_WAITING; }));
  EXPECT_EQ(gCurrentScreen, gModemScreen);
  os::Msg lost;
  ASSERT_TRUE(TurnUntil([&] { return callerQueue_.Pop(&lost) != 0; }));
  EXPECT_EQ(uint32_t(lost.wp), GM_CONNECTION_LOST);
}

// Cancel while nobody has called: the wait ends without a word from its
// thread and the screen can host again; a second Host works the same.
TEST_F(ModemHosting, CancelWhileWaitingForTheCallEndsTheWaitAndHostingWorksAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HostWithDialogOk();
    ASSERT_EQ(gModemConnectionActive.load(), 1);
    ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex == MODEM_STATUS_WAITING_CALL; }));
    OnModemCancel();
    EXPECT_EQ(gComm, nullptr);
    EXPECT_TRUE(Enabled(gModemHostButton));
    ASSERT_TRUE(TurnUntil([] { return gModemStatusIndex == MODEM_STATUS_WAITING; }));
    // Nothing more comes from the ended wait.
    for (int k = 0; k < 50; ++k) Turn();
    EXPECT_EQ(gModemStatusIndex.load(), MODEM_STATUS_WAITING);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
}

}  // namespace
