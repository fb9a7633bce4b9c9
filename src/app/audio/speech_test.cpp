// The speech queue: phrases in order, one at a time, each deleting itself.
#include "app/audio/speech.h"

#include "app/audio/audio_testing.h"

namespace {

class SpeechTest : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    for (const char* cue : {"one", "two", "three", "four"})
      Put(std::string("install/DATA/SOUNDS/PUTTCOMM/") + cue + ".pat", std::string("PT ") + cue);
  }
  int Objects() const {
    int n = 0;
    for (SoundObject* o = gSoundList; o; o = o->listNext) ++n;
    return n;
  }
  // Runs frames until the queue is done, ending each sounding phrase.
  std::vector<std::string> SpeakAll() {
    std::vector<std::string> heard;
    for (int frame = 0; frame < 50 && (gSpeechPlaying || Objects()); ++frame) {
      EXPECT_LE(lib_.voices.size(), 1u) << "phrases never overlap";
      for (auto& [h, v] : lib_.voices) {
        heard.push_back(lib_.patches[v.def.slot]);
        EXPECT_EQ(v.volume, 90);
      }
      lib_.FinishAll();
      UpdateAllSoundObjects(1, 0);
    }
    return heard;
  }
};

TEST_F(SpeechTest, QueuedPhrasesPlayInOrderAndDeleteThemselves) {
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  QueueSpeech("two", "data|sounds|puttcomm", 0);
  QueueSpeech("three", "data|sounds|puttcomm", 0);
  EXPECT_EQ(lib_.Count("add"), 0) << "a phrase loads only when its turn comes";
  StartSpeech();
  EXPECT_TRUE(gSpeechPlaying);
  EXPECT_EQ(SpeakAll(), (std::vector<std::string>{"PT one", "PT two", "PT three"}));
  EXPECT_EQ(gSpeechQueue, nullptr);
  EXPECT_FALSE(gSpeechPlaying);
  EXPECT_EQ(Objects(), 0);
  EXPECT_TRUE(lib_.patches.empty());
}

TEST_F(SpeechTest, PhrasesQueuedWhilePlayingFollowWithoutARestart) {
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  StartSpeech();
  const size_t plays = lib_.plays.size();
  QueueSpeech("two", "data|sounds|puttcomm", 0);
  StartSpeech();
  EXPECT_EQ(lib_.plays.size(), plays) << "the head is not restarted";
  EXPECT_EQ(SpeakAll(), (std::vector<std::string>{"PT one", "PT two"}));
}

// The game loses the focus (or the sound is switched off) while the
// announcer speaks: every sound is unloaded, and the end of the phrase cut
// off must not load and start the next one behind that walk, where it would
// outlive the library it was started in.
TEST_F(SpeechTest, ShuttingDownMidPhraseStartsNothingAndLeavesEverySoundUnloaded) {
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  QueueSpeech("two", "data|sounds|puttcomm", 0);
  StartSpeech();
  ASSERT_EQ(lib_.voices.size(), 1u);
  const size_t plays = lib_.plays.size();
  ShutdownGameAudio();
  EXPECT_EQ(lib_.plays.size(), plays) << "a phrase was started while the audio went down";
  for (SoundObject* o = gSoundList; o; o = o->listNext) {
    EXPECT_EQ(o->patchId, -1) << o->name;
    EXPECT_EQ(o->voice, -1) << o->name;
    EXPECT_EQ(o->patchData, nullptr) << o->name;
  }

  // Back in focus: the cut-off queue is cleared at the next turn and the
  // announcer speaks again.
  EnsureGameAudio();
  MarkAllSoundsUnloaded();
  UpdateAllSoundObjects(1, 0);
  DiscardSpeechIfIdle();
  QueueSpeech("three", "data|sounds|puttcomm", 0);
  StartSpeech();
  EXPECT_EQ(SpeakAll(), (std::vector<std::string>{"PT three"}));
}

TEST_F(SpeechTest, AMissingPhraseIsSkippedWithoutAGap) {
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  QueueSpeech("gone", "data|sounds|puttcomm", 0);
  QueueSpeech("three", "data|sounds|puttcomm", 0);
  StartSpeech();
  lib_.FinishAll();
  UpdateAllSoundObjects(1, 0);
  ASSERT_EQ(lib_.voices.size(), 1u) << "the phrase after the missing one starts in the same frame";
  EXPECT_EQ(lib_.patches[lib_.voices.begin()->second.def.slot], "PT three");
}

TEST_F(SpeechTest, AQueueOfOnlyMissingPhrasesLeavesTheQueueFreeForTheNext) {
  QueueSpeech("gone", "data|sounds|puttcomm", 0);
  StartSpeech();
  EXPECT_EQ(gSpeechQueue, nullptr);
  EXPECT_FALSE(gSpeechPlaying);
  UpdateAllSoundObjects(1, 0);
  QueueSpeech("four", "data|sounds|puttcomm", 0);
  StartSpeech();
  EXPECT_EQ(SpeakAll(), (std::vector<std::string>{"PT four"}));
}

TEST_F(SpeechTest, WithCommentaryOffNothingIsQueued) {
  options_ = PREF_SOUND_EFFECTS;
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  EXPECT_EQ(gSpeechQueue, nullptr);
  EXPECT_EQ(Objects(), 0);
  StartSpeech();
  EXPECT_FALSE(gSpeechPlaying);
}

TEST_F(SpeechTest, AQueueThatCouldNotStartIsDiscardedWhenIdle) {
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  QueueSpeech("two", "data|sounds|puttcomm", 0);
  PauseAllSound();
  StartSpeech();
  EXPECT_TRUE(gSpeechPlaying) << "started, although nothing sounds";
  ResumeAllSound();
  DiscardSpeechIfIdle();
  EXPECT_EQ(gSpeechQueue, nullptr);
  EXPECT_FALSE(gSpeechPlaying);
  EXPECT_EQ(Objects(), 0);

  // A sounding head is left alone.
  QueueSpeech("one", "data|sounds|puttcomm", 0);
  StartSpeech();
  DiscardSpeechIfIdle();
  EXPECT_NE(gSpeechQueue, nullptr);
}

}  // namespace
