#include "tools/mkdata/announcer.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "os/files.h"
#include "round/player/golfer_profiles.h"
#include "roundui/commentary/commentary.h"
#include "tools/mkdata/writers/patch_writer.h"
#include "tools/mkdata/writers/speech_writer.h"

namespace mkdata {

namespace {

// The folder's own name from its resource name ("data|sounds|course").
std::string foldername(int row) {
  const std::string path = CommentCueTable[row];
  return path.substr(path.rfind('|') + 1);
}

const char* const kOrdinals[19] = {"",        "first",      "second",     "third",      "fourth",
                                   "fifth",   "sixth",      "seventh",    "eighth",     "ninth",
                                   "tenth",   "eleventh",   "twelfth",    "thirteenth", "fourteenth",
                                   "fifteenth", "sixteenth", "seventeenth", "eighteenth"};

// What the professionals say on the golfers screen, by comment number.
const char* const kProRemarks[] = {
    "Keep your head still and let the club do the work.",
    "Pick a small target and commit to it.",
    "On a windy day, swing easy and keep the ball low.",
    "Putting is all about speed. Get the pace right first.",
    "From the sand, hit two inches behind the ball.",
    "Play the shot you trust, not the one you hope for.",
    "A good round starts with a calm first tee.",
    "Take one more club and make a smooth swing.",
    "Read the green from below the hole.",
    "Never up, never in. Give the putt a chance.",
    "Par is a fine score on a hard hole.",
    "Enjoy the walk. The next shot is the only one that matters.",
};
constexpr int kProRemarkCount = int(sizeof kProRemarks / sizeof kProRemarks[0]);

void addpros(std::vector<AnnouncerPhrase>& out, const GolferProfileTable& t) {
  const std::string folder = foldername(COMMENT_FOLDER_PROS);
  const int32_t pros = std::clamp(t.header[1], 0, kMaxPros);
  for (int32_t g = kGenericGolfers; g < kGenericGolfers + pros; ++g) {
    char name[17] = {};
    std::memcpy(name, t.proRecords[g - kGenericGolfers] + kGolferRecordNameOffset, 16);
    const int32_t count = t.spare[g];
    for (int k = 0; k < count; ++k) {
      // Built as the golfers screen builds it.
      CueBuffer cue = {};
      AppendNameLetters(name, cue, 4);
      UpperCaseCue(cue);
      AppendCueText(kGolferCommentInfix, cue);
      AppendCueVariantNumber(int8_t(count), k, cue);
      const std::string text = std::string(t.choiceNames[g]) + " here. " + kProRemarks[k % kProRemarkCount];
      if (std::none_of(out.begin(), out.end(), [&](const AnnouncerPhrase& p) { return p.folder == folder && p.cue == cue; }))
        out.push_back({folder, cue, text});
    }
  }
}

std::vector<AnnouncerPhrase> buildtable() {
  std::vector<AnnouncerPhrase> out;
  const std::string course = foldername(COMMENT_FOLDER_COURSE);
  // The next hole after hole index h is numbered h + 2: 2 to 18.
  for (int hole = 2; hole <= 18; ++hole) {
    char cue[16];
    std::snprintf(cue, sizeof cue, "%s%02d", kHoleCuePrefix, hole);
    out.push_back({course, cue, std::string("Now to the ") + kOrdinals[hole] + "."});
  }
  out.push_back({course, kNextHoleCue, "On to the next hole."});
  // Both variants of the professionals' table.
  LoadDefaultGolferProfiles();
  addpros(out, gGolferProfiles);
  addpros(out, AltGolferProfiles());
  return out;
}

std::mutex gSpeakLock;
int gSpeakRate = 0;  // the synthesizer's rate once started; -1 when it cannot be
std::vector<int16_t>* gSpeakOut = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && gSpeakOut) gSpeakOut->insert(gSpeakOut->end(), wav, wav + count);
  return 0;
}

}  // namespace

const std::vector<AnnouncerPhrase>& announcerphrases() {
  static const std::vector<AnnouncerPhrase> table = buildtable();
  return table;
}

std::vector<AnnouncerPhrase> announcerfolder(const std::string& folder) {
  std::vector<AnnouncerPhrase> rows;
  for (const AnnouncerPhrase& p : announcerphrases())
    if (p.folder == folder) rows.push_back(p);
  return rows;
}

std::vector<int16_t> speakphrase(const std::string& text) {
  std::lock_guard<std::mutex> lock(gSpeakLock);
  if (gSpeakRate == 0) {
    gSpeakRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (gSpeakRate > 0) {
      espeak_SetSynthCallback(collect);
      // One fixed voice and pace for every phrase.
      if (espeak_SetVoiceByName("en") != EE_OK) gSpeakRate = -1;
      espeak_SetParameter(espeakRATE, 150, 0);
      espeak_SetParameter(espeakPITCH, 45, 0);
      espeak_SetParameter(espeakVOLUME, 100, 0);
    }
    if (gSpeakRate != kSpeechRate) {
      std::fprintf(stderr, "mkdata: the speech synthesizer (espeak-ng) cannot be started at %d Hz\n", kSpeechRate);
      gSpeakRate = -1;
    }
  }
  if (gSpeakRate < 0) return {};
  std::vector<int16_t> out;
  gSpeakOut = &out;
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  gSpeakOut = nullptr;
  return out;
}

std::vector<uint8_t> phrasepatch(const std::vector<int16_t>& samples) {
  PlainPatch patch;
  PlainTimbre timbre;
  timbre.sample = speechsample(samples, kSpeechRate);
  patch.timbres.push_back(timbre);
  return writeplainpatch(patch);
}

bool writeannouncerphrases(const std::string& root, int threads) {
  const std::vector<AnnouncerPhrase>& phrases = announcerphrases();
  // The synthesizer is one per process: speak every phrase first, then
  // encode them side by side.
  std::vector<std::vector<int16_t>> spoken(phrases.size());
  for (size_t i = 0; i < phrases.size(); ++i) {
    spoken[i] = speakphrase(phrases[i].text);
    if (spoken[i].empty()) {
      std::fprintf(stderr, "mkdata: no speech for the cue \"%s\"\n", phrases[i].cue.c_str());
      return false;
    }
  }
  std::vector<std::vector<uint8_t>> patches(phrases.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < phrases.size();) patches[i] = phrasepatch(spoken[i]);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < std::max(threads, 1); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  const std::filesystem::path sounds = std::filesystem::path(root) / "DATA" / "SOUNDS";
  for (int row = kCommentFolderFirst; row < kCommentFolderFirst + kCommentFolderCount; ++row) {
    std::error_code ec;
    std::filesystem::create_directories(sounds / foldername(row), ec);
    if (ec) {
      std::fprintf(stderr, "mkdata: cannot create %s\n", (sounds / foldername(row)).c_str());
      return false;
    }
  }
  for (size_t i = 0; i < phrases.size(); ++i) {
    const std::string path = (sounds / phrases[i].folder / (phrases[i].cue + ".pat")).string();
    if (!os::writefileatomic(path, patches[i].data(), patches[i].size())) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
