// The built phrases are words: a speech recogniser (pocketsphinx, its US
// English model) listens to each next-hole call as the game's sound core
// plays it from the data set, against a grammar of that folder's phrases,
// and must pick the phrase the cue stands for.
#include <gtest/gtest.h>

#ifdef FM_HAVE_POCKETSPHINX
#include <pocketsphinx.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "snd/core/core_test_support.h"
#include "tools/mkdata/announcer.h"
#include "tests/support/paths.h"

namespace {

const std::filesystem::path kBuilt = fmtest::DataDir();
const char* const kModel = "/usr/share/pocketsphinx/model/en-us";

// A phrase's words as the grammar spells them: lower case, no punctuation.
std::string words(const std::string& text) {
  std::string w;
  for (char c : text) {
    if (std::isalpha(uint8_t(c))) w += char(std::tolower(uint8_t(c)));
    else if (c == ' ' && !w.empty() && w.back() != ' ') w += ' ';
  }
  while (!w.empty() && w.back() == ' ') w.pop_back();
  return w;
}

class HeardPhrases : public SoundCoreTest {
 protected:
  // What the sound core puts out for a patch, left channel, 16 kHz.
  std::vector<int16_t> Listen(const std::vector<uint8_t>& file) {
    std::vector<uint8_t>& patch = own(file);
    const int32_t bank = makebank(2);
    const int32_t slot = add(bank, patch);
    EXPECT_GE(slot, 0);
    const SoundHandle h = play(bank, slot);
    EXPECT_GE(h, 0);
    std::vector<int16_t> mono;
    std::vector<int16_t> out(2048 * 2);
    for (int block = 0; block < 40; ++block) {  // about 3.7 s
      iSNDlock();
      iSNDmixbuf(out.data(), 2048);
      iSNDunlock();
      for (int i = 0; i < 2048; ++i) mono.push_back(out[size_t(2 * i)]);
    }
    SNDstop(h);
    SNDbankremovepatch(bank, slot);
    iSNDbankremove(bank);
    std::vector<int16_t> low;
    for (double t = 0; t < double(mono.size() - 1); t += 22050.0 / 16000.0) {
      const size_t i = size_t(t);
      const double f = t - double(i);
      low.push_back(int16_t(mono[i] * (1 - f) + mono[i + 1] * f));
    }
    return low;
  }
};

TEST_F(HeardPhrases, TheRecogniserPicksEachNextHoleCall) {
  ASSERT_TRUE(std::filesystem::is_directory(kBuilt / "DATA" / "SOUNDS" / "course"));
  const std::vector<mkdata::AnnouncerPhrase> rows = mkdata::announcerfolder("course");
  std::string grammar = "#JSGF V1.0;\ngrammar course;\npublic <phrase> = ";
  for (size_t i = 0; i < rows.size(); ++i) grammar += (i ? " | " : "") + words(rows[i].text);
  grammar += ";\n";

  const std::string hmm = std::string(kModel) + "/en-us";
  const std::string dict = std::string(kModel) + "/cmudict-en-us.dict";
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-logfn",
                                 "/dev/null", "-samprate", "16000", nullptr);
  ASSERT_NE(config, nullptr) << "the recogniser's model";
  ps_decoder_t* ps = ps_init(config);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(ps_set_jsgf_string(ps, "course", grammar.c_str()), 0);
  ASSERT_EQ(ps_set_search(ps, "course"), 0);

  int right = 0;
  for (const mkdata::AnnouncerPhrase& r : rows) {
    std::ifstream in(kBuilt / "DATA" / "SOUNDS" / "course" / (r.cue + ".pat"), std::ios::binary);
    const std::vector<int16_t> pcm = Listen(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    ps_start_utt(ps);
    ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(ps);
    int32 score = 0;
    const char* hyp = ps_get_hyp(ps, &score);
    const std::string heard = hyp ? hyp : "";
    if (heard == words(r.text)) ++right;
    else ADD_FAILURE() << r.cue << ": heard \"" << heard << "\" for \"" << words(r.text) << "\"";
  }
  EXPECT_EQ(right, int(rows.size()));
  ps_free(ps);
  cmd_ln_free_r(config);
}

}  // namespace
#endif
