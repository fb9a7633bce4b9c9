/*
 * Builds the table of announcer cues with their spoken words, speaks the words through espeak-ng
 * and writes one encoded patch file for each cue. The table is put together on first request from
 * next-hole calls, remarks by the professionals and calls about shots, with folder and cue names
 * taken largely from the game's own tables. Writing runs in stages: collect the distinct texts,
 * speak them one after another, encode them on several threads, then store the result under each
 * cue that uses it. The synthesizer is shared by the whole process, so its state sits in globals
 * behind a lock. Profiles must be loaded before the rows that use golfer names are built.
 */
#include "tools/mkdata/announcer.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "os/files.h"
#include "round/player/golfer_profiles.h"
#include "roundui/commentary/commentary.h"
#include "tools/mkdata/writers/patch_writer.h"
#include "tools/mkdata/writers/speech_writer.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

namespace {

// The folder's own name from its resource name ("data|sounds|course").
std::string foldername(int row) {
  // With no bar in the path, rfind gives npos, npos + 1 wraps to 0, and the whole string is
  // returned.
  const std::string path = CommentCueTable[row];
  return path.substr(path.rfind('|') + 1);
}

// Indexed by the number itself, so entry 0 is only a filler: the loops here read 1 to 18.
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
// Taken from the array, so a remark can be added or removed without touching the wrap-around in
// addpros.
constexpr int kProRemarkCount = int(sizeof kProRemarks / sizeof kProRemarks[0]);

// Adds one remark row for each comment a professional has. The stored number of professionals is
// clamped to 0..kMaxPros so that a bad header cannot run the loop past the records. The index g
// counts the generic golfers first, as choiceNames and spare do, while proRecords starts at the
// first professional, hence the subtraction.
void addpros(std::vector<AnnouncerPhrase>& out, const GolferProfileTable& t) {
  const std::string folder = foldername(COMMENT_FOLDER_PROS);
  const int32_t pros = std::clamp(t.header[1], 0, kMaxPros);
  for (int32_t g = kGenericGolfers; g < kGenericGolfers + pros; ++g) {
    // One byte longer than the name field and zeroed, so a name that fills all 16 bytes still ends
    // in a zero.
    char name[17] = {};
    std::memcpy(name, t.proRecords[g - kGenericGolfers] + kGolferRecordNameOffset, 16);
    const int32_t count = t.spare[g];
    // A count of zero or less gives the golfer no rows.
    for (int k = 0; k < count; ++k) {
      // Built as the golfers screen builds it.
      CueBuffer cue = {};
      AppendNameLetters(name, cue, 4);
      UpperCaseCue(cue);
      AppendCueText(kGolferCommentInfix, cue);
      AppendCueVariantNumber(int8_t(count), k, cue);
      // Remarks repeat when a golfer has more comments than there are texts: with 12 texts, k = 12
      // says the first one again.
      const std::string text = std::string(t.choiceNames[g]) + " here. " + kProRemarks[k % kProRemarkCount];
      // A cue already in the folder keeps its first text. This matters because buildtable calls
      // this for two profile tables, which may name the same golfer, and two rows with one cue
      // would write the same file twice.
      if (std::none_of(out.begin(), out.end(), [&](const AnnouncerPhrase& p) { return p.folder == folder && p.cue == cue; }))
        out.push_back({folder, cue, text});
    }
  }
}

// Every name the decisions on a shot can build, one row a cue; the
// recorded variants of a cue say the same words.
class ShotPhrases {
 public:
  // Keeps only the pointer, so the vector must outlive this object.
  explicit ShotPhrases(std::vector<AnnouncerPhrase>* out) : out_(out) {}
  // Appends a row unless the folder already has that cue. The first text stays, so a special
  // wording has to be added before a general one that could produce the same name.
  void add(int row, const std::string& cue, const std::string& text) {
    const std::string folder = foldername(row);
    if (std::none_of(out_->begin(), out_->end(), [&](const AnnouncerPhrase& p) { return p.folder == folder && p.cue == cue; }))
      out_->push_back({folder, cue, text});
  }
  // base + every variant of n, as PickCueVariant numbers them.
  void variants(int row, const std::string& base, int n, const std::string& text) {
    // r counts from zero, and the total n is passed along with it because the game's own routine
    // forms the suffix from both. Building the name by hand here could drift from what the game
    // asks for.
    for (int r = 0; r < n; ++r) {
      CueBuffer cue = {};
      AppendCueText(base.c_str(), cue);
      AppendCueVariantNumber(int8_t(n), r, cue);
      add(row, cue, text);
    }
  }
  // base + a decimal number from first to last.
  void numbered(int row, const std::string& base, int first, int last, const std::string& before,
                const std::string& after) {
    // Both ends are included and the number has no leading zero: base APGBIRD from 2 to 9 gives
    // APGBIRD2, "2 birdies in a row.", up to APGBIRD9.
    for (int n = first; n <= last; ++n) add(row, base + std::to_string(n), before + std::to_string(n) + after);
  }
  // Takes the base name and the number of variants from the same index of the game's two tables,
  // so a changed count there changes the rows here. The words are chosen by the caller and must
  // suit that index.
  void shot(int row, int table, const std::string& text) {
    variants(row, ShotCommentCueTable[table], ShotCueVariantCounts[table], text);
  }

 private:
  std::vector<AnnouncerPhrase>* out_;
};

// A professional's letters as the announcer builds them from the name.
std::string proletters(const char* name16, int count) {
  // name16 must have 16 readable bytes. It need not end in a zero, because the extra byte here
  // supplies one.
  char name[17] = {};
  std::memcpy(name, name16, 16);
  CueBuffer cue = {};
  AppendNameLetters(name, cue, count);
  UpperCaseCue(cue);
  return cue;
}

// Adds the calls that name a professional. The letter count passed to proletters differs by folder
// (4, 6 or 7), so one golfer's cues do not share a common prefix length.
void addproshots(ShotPhrases& s, const GolferProfileTable& t) {
  const int32_t pros = std::clamp(t.header[1], 0, kMaxPros);
  for (int32_t i = 0; i < pros; ++i) {
    const char* record = reinterpret_cast<const char*>(t.proRecords[i] + kGolferRecordNameOffset);
    const std::string shown = t.choiceNames[kGenericGolfers + i];
    s.add(COMMENT_FOLDER_PROS, proletters(record, 4) + "INTR", "Introducing " + shown + ".");
    // The digit after the letters is part of the base name and tells the two calls apart; the
    // variant number is appended behind it.
    s.variants(COMMENT_FOLDER_AITEESHT, proletters(record, 6) + "1", 5, shown + " finds the fairway.");
    s.variants(COMMENT_FOLDER_AITEESHT, proletters(record, 6) + "2", 3, shown + " crushes it down the middle.");
    // Said when a human's par-3 tee shot missed the green and this first
    // golfer's found it.
    s.add(COMMENT_FOLDER_TEEHAZ, proletters(record, 7) + "3", shown + " is on the green.");
  }
}

// Lists the shot calls folder by folder. Names and variant counts written out here are tied to the
// game only by spelling, so a cue renamed in the game must be renamed here too. The calls through
// shot() follow the game's tables instead.
void addshotcalls(std::vector<AnnouncerPhrase>& out) {
  ShotPhrases s(&out);
  const int putt = COMMENT_FOLDER_PUTTCOMM, torn = COMMENT_FOLDER_PUTTTORN, pre = COMMENT_FOLDER_PRESHOT;
  const int fly = COMMENT_FOLDER_INFLIGHT, haz = COMMENT_FOLDER_TEEHAZ;
  // Before a putt.
  s.variants(putt, "PTSPTOP", 2, "This putt would take the lead.");
  s.variants(putt, "PTSPTIE", 2, "Make this to share the lead.");
  s.add(putt, "PSSPMANY", "A lot of skins ride on this putt.");
  s.add(putt, "PSSPONE", "One skin on this putt.");
  s.add(putt, "PSSPWIN", "This putt wins the skin.");
  s.variants(putt, "PSOSIN", 2, "Miss this, and he is out.");
  s.add(putt, "PARGE", "For par, and level par.");
  s.variants(putt, "PARRA", 2, "This putt is for par.");
  s.add(putt, "BIRDIEPU", "A birdie would put him under par.");
  s.add(putt, "BIRDIEGE", "A birdie gets him back to level.");
  s.add(putt, "EAGLERA", "For eagle, to go further under.");
  s.add(putt, "EAGLEPU", "For eagle, to go under par.");
  s.add(putt, "EAGLEGE", "For eagle, to get back to level.");
  // The slope letter goes into the name and picks the word: U gives PGPBRKU with "Uphill putt."
  // and PGPBRKUL with "Uphill, breaking left."
  for (const char* slope : {"U", "D"}) {
    const std::string way = slope[0] == 'U' ? "Uphill" : "Downhill";
    s.variants(putt, std::string("PGPBRK") + slope, 2, way + " putt.");
    s.add(putt, std::string("PGPBRK") + slope + "L", way + ", breaking left.");
    s.add(putt, std::string("PGPBRK") + slope + "R", way + ", breaking right.");
  }
  s.add(putt, "PGPBRKL", "It breaks to the left.");
  s.add(putt, "PGPBRKR", "It breaks to the right.");
  s.variants(putt, "PGPCUP", 2, "Straight at the cup.");
  // Holed.
  s.add(putt, "SSPWIN1", "He wins the skin!");
  s.add(putt, "SSPWIN2", "He wins the skins!");
  s.add(putt, "SSPWIN3", "He wins the skins!");
  s.add(putt, "SSCWIN", "Holed from off the green for the skin!");
  s.add(putt, "SSCWINS", "Holed from off the green, and the skins are his!");
  s.variants(putt, "SSPTIE", 4, "Halved. The skin carries over.");
  s.add(putt, "SSPSTAK1", "The skins are worth more from here.");
  s.add(putt, "SSPSTAK2", "Now for the big skins.");
  s.add(putt, "APG2RA", "An eagle, and further under par!");
  s.add(putt, "APG2PU", "An eagle, and he is under par!");
  s.add(putt, "APG2GE", "An eagle, back to level par!");
  s.add(putt, "APG1PU", "A birdie, and he is under par.");
  s.add(putt, "APG1GE", "A birdie, back to level par.");
  // Indexed by strokes under par. Entries 1 and 2 are fillers, since birdies and eagles have their
  // own rows above and the loop below skips them.
  const char* holed[5] = {"Par.", "", "", "A double eagle!", "A condor!"};
  // For example, 3 with R2 gives APG3R2, "A double eagle!"
  for (int under : {0, 3, 4})
    for (const char* tail : {"R1", "R2", "R3"}) s.add(putt, "APG" + std::to_string(under) + tail, holed[under]);
  // The second one is also said of a long shot holed with any other club.
  s.add(putt, "APGLONG2", "From way out there, and it drops!");
  // Has to stay after the APGLONG2 row: add keeps the first text for a cue, so a variant of that
  // name would otherwise replace the special wording.
  s.variants(putt, "APGLONG", 3, "What a long putt!");
  s.add(putt, "APGBOGD", "His first bogey of the round.");
  s.variants(putt, "APGBOG", 2, "A bogey.");
  s.numbered(putt, "APGBIRD", 2, 9, "", " birdies in a row.");
  s.numbered(putt, "APGPAR", 2, 9, "", " pars in a row.");
  s.add(putt, "AGPSBOGY", "Still no bogeys.");
  s.add(putt, "AGPSBIRD", "Still looking for a birdie.");
  // Tournament standings.
  s.add(torn, "ATSTOP1", "He leads the tournament.");
  s.add(torn, "ATSTOP2", "He leads by one.");
  s.add(torn, "ATSTOP3", "He leads by one.");
  s.numbered(torn, "AT1LEAD", 1, 7, "He leads by ", ".");
  s.numbered(torn, "AT1KEEP", 1, 7, "He keeps his lead of ", ".");
  s.variants(torn, "ATSTIE", 2, "Tied for the lead.");
  s.numbered(torn, "AT1SHT", 1, 3, "", " behind the leader.");
  s.numbered(torn, "AT1SHTS", 1, 3, "", " behind the leaders.");
  s.add(torn, "ATSBOGY", "That bogey hurts.");
  s.add(torn, "ATSBACK", "He has ground to make up.");
  // Before a tee shot or an approach.
  for (int hole = 0; hole < 18; ++hole) {
    // Room for four letters, two digits and the closing zero, with one byte to spare.
    char cue[8];
    std::snprintf(cue, sizeof cue, "PTEA%02d", hole);
    // The cue counts holes from 0 but the words count from 1: PTEA00 says "The first hole." and
    // PTEA17 "The eighteenth hole."
    s.add(pre, cue, std::string("The ") + kOrdinals[hole + 1] + " hole.");
  }
  // Ends in a comma because the five lower-case rows below finish the sentence with the earlier
  // result.
  s.add(pre, "PTEB", "Last round on this hole,");
  s.add(pre, "PTEBHONE", "a hole in one.");
  s.add(pre, "PTEBEAGL", "an eagle.");
  s.add(pre, "PTEBBIRD", "a birdie.");
  s.add(pre, "PTEBPAR", "a par.");
  s.add(pre, "PTEBBOGY", "a bogey.");
  s.variants(pre, "PTELEAD", 2, "The tournament leader on the tee.");
  s.add(pre, "PTEEAGL", "After that eagle.");
  s.add(pre, "PTEBIRD", "After that birdie.");
  s.add(pre, "PTEPAR", "A par on the last.");
  s.add(pre, "PTEBOGY", "After a bogey on the last.");
  s.add(pre, "PTE3PUTT", "After a three putt on the last.");
  s.variants(pre, "PWTR", 2, "Water in play.");
  s.variants(pre, "PTALWIN", 2, "A strong wind behind.");
  s.add(pre, "PTALBRE", "A breeze behind.");
  s.variants(pre, "PHEDWIN", 2, "Into a strong wind.");
  s.variants(pre, "PHEDBRE", 2, "Into the breeze.");
  for (const char* side : {"L", "R"}) {
    // The full stop belongs to the side word, since each text below ends with it: PCRSWINL says "A
    // strong wind from the left."
    const std::string from = side[0] == 'L' ? "left." : "right.";
    s.add(pre, std::string("PCRSWIN") + side, "A strong wind from the " + from);
    s.add(pre, std::string("PCRSBRE") + side, "A breeze from the " + from);
    s.add(pre, std::string("PFRINGE") + side, "From the fringe, " + from);
    s.add(pre, std::string("PAPFRON") + side, "The pin is front " + from);
    s.add(pre, std::string("PAPBACK") + side, "The pin is back " + from);
  }
  s.variants(pre, "PFRINGE", 2, "From the fringe.");
  s.add(pre, "PAPMID", "The pin is in the middle of the green.");
  s.variants(pre, "PAPFRON", 2, "The pin is at the front.");
  s.variants(pre, "PAPBACK", 2, "The pin is at the back.");
  for (int shot = 2; shot <= 5; ++shot) {
    const std::string nth = kOrdinals[shot];
    s.add(pre, "PFWSHOT" + std::to_string(shot), "His " + nth + " shot, from the fairway.");
    s.add(pre, "PRO" + std::to_string(shot), "His " + nth + " shot, from the rough.");
    // The variant digit comes before the shot digit: v = 1 and shot = 3 give PBSHOT13, "His third
    // shot, from the sand."
    for (int v = 1; v <= 2; ++v) s.add(pre, "PBSHOT" + std::to_string(v) + std::to_string(shot), "His " + nth + " shot, from the sand.");
  }
  s.add(pre, "PFWMID", "In the middle of the fairway.");
  s.add(pre, "PFWRIGHT", "On the right side of the fairway.");
  s.add(pre, "PFWLEFT", "On the left side of the fairway.");
  s.add(pre, "PRORIGHT", "In the rough on the right.");
  s.add(pre, "PROLEFT", "In the rough on the left.");
  s.add(pre, "PROLIE", "A tough lie in the rough.");
  s.variants(pre, "UPHILL", 3, "Uphill from here.");
  s.variants(pre, "DOWNHL", 3, "Downhill from here.");
  // In flight.
  s.variants(fly, "FWATROB", 4, "That is trouble.");
  // The number is an index into the game's cue tables, so reordering those tables would pair these
  // words with other cues.
  s.shot(fly, 18, "Into the sand.");
  s.shot(fly, 21, "Into the rough.");
  s.shot(fly, 22, "Out of the rough nicely.");
  s.shot(fly, 20, "Hooked to the left.");
  s.shot(fly, 19, "Pushed to the right.");
  s.shot(fly, 15, "A good drive.");
  s.shot(fly, 16, "A huge drive!");
  for (int shot = 2; shot <= 5; ++shot) {
    const std::string n = std::to_string(shot), nth = kOrdinals[shot];
    s.add(fly, "FWOOD" + n, "A fine " + nth + " shot with the wood.");
    s.add(fly, "FIRON" + n, "A fine " + nth + " shot with the iron.");
    s.add(fly, "FWEDGE" + n, "A fine " + nth + " shot with the wedge.");
    s.add(fly, "FSHOT" + n, "A good " + nth + " shot.");
    s.add(fly, "FSHOTY" + n, "A good " + nth + " shot.");
  }
  // After a tee shot, and picking up.
  s.shot(haz, 0, "A hole in one!");
  s.shot(haz, 2, "On the green.");
  s.shot(haz, 3, "Short of the green.");
  s.shot(haz, 9, "A monster drive.");
  s.add(haz, "AT4FAIR", "In the fairway.");
  s.add(haz, "AT4PFAI4", "In the fairway, a good look at par.");
  s.add(haz, "AT4PFAI5", "In the fairway, set up nicely.");
  s.add(haz, "SAND", "In the bunker.");
  for (int hole = 1; hole <= 18; ++hole) {
    char cue[8];
    // Unlike the PTEA cues, name and words both count from 1: SAND01 is said on the first hole.
    std::snprintf(cue, sizeof cue, "SAND%02d", hole);
    s.add(haz, cue, std::string("In the bunker on the ") + kOrdinals[hole] + ".");
  }
  s.add(haz, "SAND2SAN", "From sand to sand.");
  s.shot(haz, 14, "Out of bounds.");
  s.shot(haz, 13, "In the water.");
  // All five texts are the same except the third, which has a different message.
  for (int n = 1; n <= 5; ++n) s.add(haz, "PICKUP" + std::to_string(n), n == 3 ? "He leaves the game." : "He picks up.");
  // The second table adds only cues the first did not already give.
  addproshots(s, gGolferProfiles);
  addproshots(s, AltGolferProfiles());
}

// Joins the parts into one table. The next-hole rows are pushed without a duplicate check, as
// their numbers already differ. The default profiles are loaded before addpros and addshotcalls,
// because both read them.
std::vector<AnnouncerPhrase> buildtable() {
  std::vector<AnnouncerPhrase> out;
  const std::string course = foldername(COMMENT_FOLDER_COURSE);
  // The next hole after hole index h is numbered h + 2: 2 to 18.
  for (int hole = 2; hole <= 18; ++hole) {
    char cue[16];
    // Two digits, so hole 2 ends in 02.
    std::snprintf(cue, sizeof cue, "%s%02d", kHoleCuePrefix, hole);
    out.push_back({course, cue, std::string("Now to the ") + kOrdinals[hole] + "."});
  }
  out.push_back({course, kNextHoleCue, "On to the next hole."});
  // Both variants of the professionals' table.
  LoadDefaultGolferProfiles();
  addpros(out, gGolferProfiles);
  addpros(out, AltGolferProfiles());
  addshotcalls(out);
  return out;
}

// Held for the whole of speakphrase; it guards the two globals below and the synthesizer itself.
std::mutex gSpeakLock;
int gSpeakRate = 0;  // the synthesizer's rate once started; -1 when it cannot be
// Points at the local vector of the running speakphrase call, and is null between calls.
std::vector<int16_t>* gSpeakOut = nullptr;

// Called by espeak-ng with each chunk of samples, and with a null wav at the end of the text.
// Returning 0 tells it to go on; 1 would stop the synthesis.
int collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && gSpeakOut) gSpeakOut->insert(gSpeakOut->end(), wav, wav + count);
  return 0;
}

}  // namespace

// The static is built on the first call, even if several threads arrive together, and the
// reference stays valid until the program ends.
const std::vector<AnnouncerPhrase>& announcerphrases() {
  static const std::vector<AnnouncerPhrase> table = buildtable();
  return table;
}

// Returns copies in table order, and an empty list for a folder without rows.
std::vector<AnnouncerPhrase> announcerfolder(const std::string& folder) {
  std::vector<AnnouncerPhrase> rows;
  for (const AnnouncerPhrase& p : announcerphrases())
    if (p.folder == folder) rows.push_back(p);
  return rows;
}

std::vector<int16_t> speakphrase(const std::string& text) {
  std::lock_guard<std::mutex> lock(gSpeakLock);
  // Only the first call tries to start the synthesizer. A failure is kept as -1, so later calls
  // return empty at once without repeating the message.
  if (gSpeakRate == 0) {
    // Returns the sample rate in Hz, or -1 on error. Synchronous output hands the samples to the
    // callback instead of a sound device, and the last flag keeps the library from ending the
    // process when its data is not found.
    gSpeakRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (gSpeakRate > 0) {
      espeak_SetSynthCallback(collect);
      // One fixed voice and pace for every phrase.
      if (espeak_SetVoiceByName("en") != EE_OK) gSpeakRate = -1;
      espeak_SetParameter(espeakRATE, 150, 0);
      espeak_SetParameter(espeakPITCH, 45, 0);
      espeak_SetParameter(espeakVOLUME, 100, 0);
    }
    // phrasepatch labels the samples with kSpeechRate, so speech at another rate would play at the
    // wrong pitch and speed. This test also catches a failed start or voice choice, which left -1.
    if (gSpeakRate != kSpeechRate) {
      std::fprintf(stderr, "mkdata: the speech synthesizer (espeak-ng) cannot be started at %d Hz\n", kSpeechRate);
      gSpeakRate = -1;
    }
  }
  if (gSpeakRate < 0) return {};
  std::vector<int16_t> out;
  gSpeakOut = &out;
  // The size includes the closing zero.
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  // All samples must have arrived before gSpeakOut is cleared and out is returned.
  espeak_Synchronize();
  gSpeakOut = nullptr;
  return out;
}

// Wraps the samples in a patch with a single timbre. It runs on several threads at once, so it
// must keep to its own locals and not touch the speech globals.
std::vector<uint8_t> phrasepatch(const std::vector<int16_t>& samples) {
  PlainPatch patch;
  PlainTimbre timbre;
  timbre.sample = speechsample(samples, kSpeechRate);
  patch.timbres.push_back(timbre);
  return writeplainpatch(patch);
}

// Speaks and encodes everything in memory before touching the disk, so a failed text leaves no
// folders or files behind. A failure while writing returns at once and leaves the files already
// written.
bool writeannouncerphrases(const std::string& root, int threads) {
  const auto began = std::chrono::steady_clock::now();
  const std::vector<AnnouncerPhrase>& phrases = announcerphrases();
  // The variants of a cue say the same words: each text is spoken and
  // encoded once. The synthesizer is one per process: speak every text
  // first, then encode them side by side.
  std::vector<std::string> texts;
  std::map<std::string, size_t> textIndex;
  // For each phrase, the index of its text in texts.
  std::vector<size_t> of(phrases.size());
  for (size_t i = 0; i < phrases.size(); ++i) {
    // texts.size() is the index a new text would get. If the text is already known, emplace
    // changes nothing and at refers to the earlier entry.
    auto [at, added] = textIndex.emplace(phrases[i].text, texts.size());
    if (added) texts.push_back(phrases[i].text);
    of[i] = at->second;
  }
  std::vector<std::vector<int16_t>> spoken(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    spoken[i] = speakphrase(texts[i]);
    if (spoken[i].empty()) {
      std::fprintf(stderr, "mkdata: no speech for \"%s\"\n", texts[i].c_str());
      return false;
    }
  }
  // Sized before the threads start, so the vector never moves and each thread fills elements of
  // its own without a lock.
  std::vector<std::vector<uint8_t>> encoded(texts.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic increment gives each index to one thread only, and a thread stops once its index
    // is past the last text.
    for (size_t i; (i = next++) < texts.size();) encoded[i] = phrasepatch(spoken[i]);
  };
  std::vector<std::thread> pool;
  // The calling thread works too, so 4 threads means 3 started here; 0 or a negative number leaves
  // the caller to do it alone.
  for (int t = 1; t < std::max(threads, 1); ++t) pool.emplace_back(work);
  work();
  // Joining makes all the encoded patches complete and visible before they are written.
  for (std::thread& t : pool) t.join();

  const std::filesystem::path sounds = std::filesystem::path(root) / "DATA" / "SOUNDS";
  // Makes a folder for every comment row, even one that gets no phrases. A folder that already
  // exists is not an error.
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
    // Goes through of[i], so cues with the same words get files with the same bytes.
    if (!writeoutput(path, encoded[of[i]].data(), encoded[of[i]].size())) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("mkdata: %zu announcer phrases from %zu spoken texts in %.1f s\n", phrases.size(), texts.size(), seconds);
  return true;
}

}  // namespace mkdata
