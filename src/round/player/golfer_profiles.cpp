#include "round/player/golfer_profiles.h"

#include <cstdio>
#include <cstring>

#include "lib/sys/byteorder.h"

GolferProfileTable gGolferProfiles{};

namespace {

constexpr int32_t kHolesARound = 18;

struct ProRow {
  const char* choice;   // the name shown and chosen
  const char* surname;  // the golfer record's name
  const char* code;     // three letters for file names
  const char* country;
  int32_t drive, fairway, green, sand;
  int32_t putting;  // putts a round
  int32_t adjust;
  int8_t intros;
};

// The field is made up: no real player is named.
const ProRow kTourPros[kMaxPros] = {
    {"Alden Marsh", "Marsh", "ama", "", 281, 68, 71, 55, 29, 1, 3},
    {"Bram Keller", "Keller", "bke", "", 274, 72, 69, 51, 29, 0, 2},
    {"Corin Vale", "Vale", "cva", "", 289, 61, 67, 48, 30, -1, 3},
    {"Dane Holloway", "Holloway", "dho", "", 268, 75, 70, 58, 28, 1, 2},
    {"Emmet Stroud", "Stroud", "est", "", 277, 66, 68, 52, 29, 0, 1},
    {"Fenn Radley", "Radley", "fra", "", 285, 63, 66, 47, 30, -2, 2},
    {"Gideon Pryce", "Pryce", "gpr", "", 271, 70, 72, 60, 28, 1, 3},
    {"Hale Brennan", "Brennan", "hbr", "", 279, 67, 69, 50, 29, 0, 0},
    {"Ivo Lindqvist", "Lindqvist", "ili", "", 283, 64, 68, 53, 29, -1, 2},
    {"Jory Castell", "Castell", "jca", "", 266, 74, 71, 57, 28, 1, 1},
    {"Kit Ormsby", "Ormsby", "kor", "", 287, 62, 65, 49, 30, -2, 2},
    {"Lark Whitcombe", "Whitcombe", "lwh", "", 273, 71, 70, 54, 29, 0, 3},
    {"Milo Garrow", "Garrow", "mga", "", 280, 65, 67, 56, 29, 0, 1},
    {"Niall Fenwick", "Fenwick", "nfe", "", 269, 73, 72, 59, 28, 1, 2},
};
const ProRow kSeniorPros[9] = {
    {"Oren Ashby", "Ashby", "oas", "ENG", 258, 76, 70, 61, 28, 1, 2},
    {"Pell Dorrance", "Dorrance", "pdo", "SCO", 262, 73, 68, 57, 29, 0, 1},
    {"Quill Hartley", "Hartley", "qha", "WAL", 255, 78, 71, 63, 28, 1, 2},
    {"Rafe Tolland", "Tolland", "rto", "IRL", 266, 70, 67, 52, 29, -1, 0},
    {"Silas Merriman", "Merriman", "sme", "USA", 260, 74, 69, 58, 29, 0, 2},
    {"Tobin Greaves", "Greaves", "tgr", "AUS", 264, 71, 66, 54, 30, -1, 1},
    {"Ulric Penhale", "Penhale", "upe", "RSA", 257, 77, 70, 60, 28, 1, 2},
    {"Vance Ellery", "Ellery", "vel", "CAN", 261, 72, 68, 55, 29, 0, 1},
    {"Wyn Carrick", "Carrick", "wca", "NZL", 259, 75, 69, 59, 28, 0, 2},
};
const char* const kGenericNames[kGenericGolfers] = {"Club Golfer", "Long Hitter", "Lady Golfer", "Junior"};
const char* const kGenericCodes[kGenericGolfers] = {"gm1", "gm2", "gf1", "gj1"};
const char* const kFieldFirst[] = {"Ash", "Bex", "Cal", "Dov", "Eli", "Finn", "Gus", "Hal", "Ike", "Jem"};
const char* const kFieldLast[] = {"Barlow", "Crane", "Dunmore", "Everett", "Fairley"};

// The swing figures golfers share: generic golfers 0 to 3 and then the
// professionals in turn take one of them by its two-letter art code.
struct ArtFigure {
  const char* code;
  int32_t rateBack, rateFront, impactBack, impactFront, frameHeight;
  double heightYards, holedRadius, puttRadius;
};
const ArtFigure kArtFigures[] = {
    {"ma", 20, 20, 28, 28, 188, 1.806, 6.0, 9.0},   // a man of middle height
    {"mt", 18, 18, 30, 30, 204, 1.917, 8.0, 12.0},  // a tall man
    {"wo", 20, 20, 27, 27, 174, 1.667, 4.0, 6.0},   // a woman
};
const int kGenericArt[kGenericGolfers] = {0, 1, 2, 2};

const ArtFigure& ArtFigureOf(int g) {
  return g < kGenericGolfers ? kArtFigures[kGenericArt[g]] : kArtFigures[(g - kGenericGolfers) % 2];
}

template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

GolferProfileTable MakeVariant(const ProRow* pros, int count, int32_t variantWord) {
  GolferProfileTable t{};
  t.header[0] = 10;
  t.header[1] = count;
  t.header[2] = variantWord;
  Put(t.golferFolder, "data\\golfer");
  Put(t.pipFolder, "data\\golfer\\pip");
  for (int g = 0; g < kGenericGolfers + count; ++g) {
    const bool pro = g >= kGenericGolfers;
    const ProRow* row = pro ? &pros[g - kGenericGolfers] : nullptr;
    const char* code = pro ? row->code : kGenericCodes[g];
    Put(t.choiceNames[g], pro ? row->choice : kGenericNames[g]);
    const ArtFigure& art = ArtFigureOf(g);
    int32_t* f = t.figure[g];
    f[0] = art.rateBack, f[1] = art.rateFront;
    f[2] = art.impactBack, f[3] = art.impactFront;
    f[4] = art.frameHeight;
    f[5] = int32_t(art.heightYards * 65536.0 + 0.5);
    f[6] = int32_t(art.holedRadius * 65536.0 + 0.5);
    f[7] = int32_t(art.puttRadius * 65536.0 + 0.5);
    for (int k = 0; k < kSwingKinds; ++k) {
      char name[50];
      std::snprintf(name, sizeof name, "%s%sb.fsh", art.code, kSwingGroupLetters[k]);
      Put(t.swings[g][k][0].file, name);
      std::snprintf(name, sizeof name, "%s%sf.fsh", art.code, kSwingGroupLetters[k]);
      Put(t.swings[g][k][1].file, name);
      std::snprintf(name, sizeof name, "single\\%s%sb.fsh", art.code, kSwingGroupLetters[k]);
      Put(t.swings[g][k][2].file, name);
      t.swings[g][k][0].frames = t.swings[g][k][1].frames = kSwingGroupFrames[k];
      t.swings[g][k][2].frames = 1;
    }
    char pict[16];
    std::snprintf(pict, sizeof pict, "pict%s.fsh", code);
    Put(t.pictures[g], pict);
    t.spare[g] = 5 + g % 8;
    if (!pro) continue;

    const int p = g - kGenericGolfers;
    uint8_t* rec = t.proRecords[p];
    putle32(rec + kGolferRecordIdOffset, uint32_t(g));
    std::snprintf(reinterpret_cast<char*>(rec + kGolferRecordNameOffset), 16, "%s", row->surname);
    Put(t.countries[p], row->country);
    char path[50];
    std::snprintf(path, sizeof path, "data\\menus\\video\\%s.tgv", row->code);
    Put(t.videos[p], path);
    // The table keeps putts a hole x 100, the figure the computer's putting
    // error is drawn against: 29 putts a round is 161.
    const int32_t puttsPerHole = (row->putting * 100 + kHolesARound / 2) / kHolesARound;
    t.stats[p] = {row->drive, row->fairway, row->green, row->sand, puttsPerHole, row->adjust};
    t.intros[p].count = row->intros;
    std::snprintf(path, sizeof path, "data\\menus\\comments\\%sint", row->code);
    Put(t.intros[p].stem, path);
    std::snprintf(path, sizeof path, "data\\comments\\%s.qvk", row->code);
    Put(t.comments[p], path);
  }
  // The professionals first, then made-up names, then an empty one.
  int n = 0;
  for (; n < count; ++n) Put(t.field[n], pros[n].choice);
  for (const char* last : kFieldLast)
    for (const char* first : kFieldFirst)
      if (n < kFieldSize - 1) {
        char name[30];
        std::snprintf(name, sizeof name, "%s %s", first, last);
        Put(t.field[n++], name);
      }
  return t;
}

const GolferProfileTable& DefaultVariant() {
  static const GolferProfileTable t = MakeVariant(kTourPros, kMaxPros, 0);
  return t;
}

const GolferProfileTable& AltVariant() {
  static const GolferProfileTable t = MakeVariant(kSeniorPros, 9, 0x01010101);
  return t;
}

}  // namespace

void LoadDefaultGolferProfiles() { gGolferProfiles = DefaultVariant(); }

const GolferProfileTable& AltGolferProfiles() { return AltVariant(); }

int LoadAltGolferProfiles(FileSpec* folder) {
  if (!folder || !FileSpec::FileExists(folder, "course.bin")) return 0;
  gGolferProfiles = AltVariant();
  return 1;
}

void ChooseGolferProfiles(FileSpec* courseFolder) {
  if (!LoadAltGolferProfiles(courseFolder)) LoadDefaultGolferProfiles();
}

int32_t GetProfileGolferCount() {
  int32_t p = gGolferProfiles.header[1];
  if (p < 0) p = 0;
  if (p > kMaxPros) p = kMaxPros;
  return p + kGenericGolfers;
}

int32_t GetFigureRow(int32_t golfer) { return golfer >= 0 && golfer < GetProfileGolferCount() ? golfer : 0; }

int32_t FindGolferProfile(const char* name) {
  if (!name) return -1;
  const int32_t n = GetProfileGolferCount();
  for (int32_t i = 0; i < n; ++i)
    if (std::strncmp(gGolferProfiles.choiceNames[i], name, sizeof gGolferProfiles.choiceNames[i]) == 0 &&
        std::strlen(name) < sizeof gGolferProfiles.choiceNames[i])
      return i;
  return -1;
}

const uint8_t* GetProRecord(int32_t golfer) {
  if (!IsProfessional(golfer) || golfer >= GetProfileGolferCount()) return nullptr;
  return gGolferProfiles.proRecords[golfer - kGenericGolfers];
}

int32_t GetProCommentCount(int32_t golfer) {
  if (!IsProfessional(golfer) || golfer >= GetProfileGolferCount()) return 0;
  return gGolferProfiles.spare[golfer];
}

const char* GetProRecordName(int32_t golfer) {
  const uint8_t* rec = GetProRecord(golfer);
  if (!rec) return nullptr;
  // The table may come from a file: a name that fills its 16 bytes without
  // an end is no name.
  const char* name = reinterpret_cast<const char*>(rec + kGolferRecordNameOffset);
  return std::memchr(name, 0, 16) ? name : nullptr;
}

const ProStats* GetProStats(int32_t golfer) {
  if (!IsProfessional(golfer) || golfer >= GetProfileGolferCount()) return nullptr;
  return &gGolferProfiles.stats[golfer - kGenericGolfers];
}

const char* GetProfileChoiceName(int32_t golfer) {
  if (golfer < 0 || golfer >= GetProfileGolferCount()) return nullptr;
  return gGolferProfiles.choiceNames[golfer];
}

const char* GetProfilePicture(int32_t golfer) {
  if (golfer < 0 || golfer >= GetProfileGolferCount()) return nullptr;
  return gGolferProfiles.pictures[golfer];
}
