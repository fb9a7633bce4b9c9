/*
 * Reads a hole's text description into the global tables for objects, lies, class textures,
 * sounds, horizon and water. LoadHoleDescription resets those tables, makes a new HoleInfo block
 * with defaults and reads the text twice: once for the detail marks, then once to send each line,
 * by the hash of its keyword, through Dispatch to its handler. The order of lines counts, because
 * an object can share the image of a type described before it and a class texture is looked up in
 * the bank loaded before it. The first line that returns an error ends the second pass.
 */
#include "course/load/hole_description.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/audio/game_audio.h"
#include "app/audio/sound_object.h"
#include "app/res/block_loaders.h"
#include "app/res/brush.h"
#include "app/res/vfile.h"
#include "app/util/random.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/terrain/hole_render.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "round/physics/surface.h"

const char kDefaultLieClassNames[kLieClasses][kLieNameSize] = {
    "None", "Fairway", "Sand",  "Rough", "Heavy Rough", "Water",   "Tee",     "Green",
    "Bunker", "OB",    "Cartpath", "Fringe", "E.S.H.",  "Fairway", "Fairway", "Fairway"};
// The names in use: restored from the defaults at each load, then changed line by line by the
// description.
char gLieClassNames[kLieClasses][kLieNameSize] = {};

// A lie is stored here as its class number in the upper four bits, so class 5 is 0x50. The value
// 0xFF has its lower bits set and so matches no class stored this way; it stands for "not
// described".
uint8_t gWaterLie = 0xFF, gLostBallLieA = 0xFF, gLostBallLieB = 0xFF, gCourseExtraLie = 0;
uint8_t gLieTargetable[kLieClasses] = {};
uint16_t gMaxTeeSet = 3;
int32_t gDropAllowed = 0;
uint8_t gWaterShades[3] = {4, 6, 8};
int32_t gWaterBlendOverride = 0, gWaterGlint = 0, gWaterRipples = 1;
int32_t gHoleCameraOverride[3] = {};

namespace {

// The two stripe blends, built from the fairway and stripe textures.
uint8_t gStripeBlends[2][kClassTextureShapeBytes];

// The parse's failure has had its box of its own (an object image).
bool gDescriptionErrorShown = false;

struct TypeName {
  const char* name;
  int32_t id;
};
const TypeName kTypeNames[] = {
    {"PIN_FLAG1", PIN_FLAG1},     {"PIN_FLAG2", PIN_FLAG2},     {"PIN_FLAG3", PIN_FLAG3},
    {"TEE_AIM_1", TEE_AIM_1},     {"TEE_AIM_2", TEE_AIM_2},     {"TEE_AIM_3", TEE_AIM_3},
    {"TEE_AIM_4", TEE_AIM_4},     {"TEE_START_1", TEE_START_1}, {"TEE_START_2", TEE_START_2},
    {"TEE_START_3", TEE_START_3}, {"TEE_START_4", TEE_START_4}, {"PIN_HOLE", PIN_HOLE},
};

// Directive hashes.
enum : uint16_t {
  // These values must agree with HoleKeywordHash. Two keywords with the same sum would need the
  // same case in Dispatch.
  H_END = kHashEnd,
  H_TWELVE = 0x189,
  H_TWO_FLOATS = 0x1C4,
  H_SOUND = 0x1DC,
  H_DETAIL = 0x1DE,
  H_GROUND = 0x1DF,
  H_SEVEN = 0x1F7,
  H_FLOAT_A = 0x201,
  H_FLOAT_B = 0x21C,
  H_OBJECT_A = 0x206,
  H_OBJECT_B = 0x253,
  H_IGNORED_A = 0x259,
  H_IGNORED_B = 0x2B1,
  H_DROP = 0x267,
  H_LIE_NAME = 0x269,
  H_HORIZON = 0x271,
  H_TEXTURE = 0x285,
  H_BLEND = 0x30F,
  H_NO_STRIPES = 0x315,
  H_GLINT = 0x33B,
  H_LOST_A = 0x342,
  H_LOST_B = 0x343,
  H_TEXTURE_FILE = 0x3A5,
  H_WATER = 0x40B,
  H_NO_RIPPLES = 0x439,
  H_CAMERA = 0x43A,
  H_HORIZON_MODE_1 = 0x4C5,
  H_PIECE_GROUND = 0x627,
  H_WATER_SHADES = 0x68C,
  H_HORIZON_MODE_2 = 0x6AB,
  H_NOT_TARGETABLE = 0x6D2,
};

// Also true for a brush copied from another type, which is why ObjectLine tests the alias as well
// before it treats the image as the type's own.
bool HoldsOwnImage(const Brush& b) { return b.image != 0 || b.packedImage != 0; }
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

void Upper(char* s) {
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// The keyword of a line (upper-cased, at most size - 1 characters) and the
// text after it.
const char* SplitKeyword(const char* line, char* word, size_t size) {
  while (*line && std::isspace(static_cast<unsigned char>(*line))) ++line;
  size_t n = 0;
  while (*line && !std::isspace(static_cast<unsigned char>(*line))) {
    // A word too long for the buffer is cut but still skipped to its end, so its tail is not taken
    // for the first argument.
    if (n + 1 < size) word[n++] = *line;
    ++line;
  }
  word[n] = 0;
  Upper(word);
  return line;
}

// Splits a data path at its last "\": the folder part (empty when none) and
// the file part.
void SplitPath(const char* path, char* folder, size_t folderSize, char* file, size_t fileSize) {
  // "trees\oak\a.fsh" gives the folder "trees\oak" and the file "a.fsh". Only the backslash splits
  // here.
  const char* slash = std::strrchr(path, '\\');
  if (!slash) {
    folder[0] = 0;
    std::snprintf(file, fileSize, "%s", path);
    return;
  }
  const size_t n = static_cast<size_t>(slash - path);
  std::snprintf(folder, folderSize, "%.*s", static_cast<int>(n < folderSize ? n : folderSize - 1), path);
  std::snprintf(file, fileSize, "%s", slash + 1);
}

// Works on a copy, so the caller's root stays as it was for the next line.
FileSpec FolderBelow(const FileSpec* root, const char* folder) {
  FileSpec spec = *root;
  if (folder[0]) FileSpec::AppendPath(&spec, folder);
  return spec;
}

// The record name: the last path component, cut at its last ".", at most
// 11 characters.
void RecordName(char out[12], const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == '|') base = p + 1;
  char tmp[260];
  std::snprintf(tmp, sizeof tmp, "%s", base);
  if (char* dot = std::strrchr(tmp, '.')) *dot = 0;
  tmp[11] = 0;
  std::memcpy(out, tmp, 12);
}

// Rounds to the nearest whole number within 0 to 255: 2.5 gives 3 and 300 gives 255. The negated
// test also turns NaN into 0.
uint8_t Reach(double v) {
  v = std::trunc(v + 0.5);
  if (!(v > 0)) return 0;
  return v > 255 ? 255 : static_cast<uint8_t>(v);
}
// Converts to 16.16 fixed point, so 1.5 becomes 98304. The value is bounded before the cast
// because converting a double that does not fit an int32_t is undefined; the negated test sends
// NaN to the lower bound.
int32_t Fixed(double v) {
  if (!(v > -32767.0)) return -32767 * 65536;
  if (v > 32767.0) return 32767 * 65536;
  return static_cast<int32_t>(v * 65536.0);
}

// Height, width and scale factors and the reaches of a type from its
// image's size and hot spot and its height in yards.
void SetObjectMeasures(HoleObject* o, const Brush& image, double yards) {
  // The height is set even for an image without rows; the other measures then keep their values,
  // since they divide by the image height. For an image of 40 x 80 with its hot spot at x = 10 and
  // a height of 8 yards, the width factor is 0.5, the scale factor 0.1, the left reach 10 * 8 / 80
  // = 1 and the right reach 4 - 1 = 3.
  o->height = Fixed(yards);
  if (image.height <= 0) return;
  const double w = image.width, h = image.height, cx = image.hotX;
  o->widthFactor = Fixed(w / h);
  o->scaleFactor = Fixed(yards / h);
  o->leftReach = Reach(cx * yards / h);
  o->rightReach = Reach(yards * w / h - cx * yards / h);
}

// A shape of the bank usable as a palette or a class texture.
// A shade palette is stored either as a 16-bit picture of 256 pixels or as
// a 16-bit colour table whose width counts its entries; the entries follow
// the header alike.
bool IsPaletteShape(const uint8_t* s) {
  // For a colour table the width alone must reach the entry count; for a picture the area must, so
  // 16 x 16 pixels do for 256 entries.
  if (!s) return false;
  const uint32_t w = getle16(s + 4), h = getle16(s + 6);
  if (s[0] == CLUT_16BIT) return w >= kPaletteEntries;
  return s[0] == SHAPE_16BIT && w * h >= kPaletteEntries;
}
bool IsClassTexture(const uint8_t* s) {
  // Larger textures pass too, so code that walks rows has to step by the texture's own width, as
  // BuildStripeBlends does.
  return s && s[0] == SHAPE_8BIT && getle16(s + 4) >= kClassTextureSide && getle16(s + 6) >= kClassTextureSide;
}

// An image of a description line loaded into brush: from root with the
// path's folder part, then (when courseRetry) from the course folder.
ErrorCode LoadDescribedImage(Brush* brush, const char* path, FileSpec* root, FileSpec* course, bool courseRetry) {
  // Failures are shown to the user here and noted in gDescriptionErrorShown, so that a caller can
  // ask HoleDescriptionErrorShown before showing a second box. A loaded brush is left locked; a
  // failed one is freed and blanked, so its type counts as having no image.
  char folder[260], file[260];
  SplitPath(path, folder, sizeof folder, file, sizeof file);
  // Starting from "not found" makes a refused path, or one without a file part, end like a missing
  // file without anything being opened.
  ErrorCode err = ERR_FILE_NOT_FOUND;
  if (IsContainedDataPath(path) && file[0]) {
    FileSpec spec = FolderBelow(root, folder);
    err = Brush::Load(brush, &spec, file, BRUSH_UNPACK_ON_LOAD, 0, 0, 0);
    // The retry drops the folder part: "trees\oak.fsh" is sought as "oak.fsh" directly in the
    // course folder.
    if (err != ERR_NONE && courseRetry && course) err = Brush::Load(brush, course, file, BRUSH_UNPACK_ON_LOAD, 0, 0, 0);
  }
  if (err == ERR_FILE_NOT_FOUND) {
    char text[300];
    std::snprintf(text, sizeof text, "File was not found: %s", file);
    ErrorBoxText(text, 0);
  } else if (err != ERR_NONE) {
    ErrorBox(err, 0);
  }
  if (err != ERR_NONE) {
    gDescriptionErrorShown = true;
    Brush::Free(brush);
    *brush = Brush{};
    return err;
  }
  Brush::Lock(brush);
  return ERR_NONE;
}

// The folders that lines load from. The pointers belong to the caller of LoadHoleDescription and
// are held just for the second pass.
struct Parser {
  FileSpec* root;
  FileSpec* course;
};

// Takes a type, an image, an optional height in yards and an optional map image. Text with a "."
// is a file to load; text without one names another type whose image is shared, or is NULL. An
// image loaded for the type stays when later lines describe it again, so the first file wins,
// while a share can be replaced by another share but not by a file.
ErrorCode ObjectLine(const Parser& ps, const char* args) {
  char typeName[64] = "", image[260] = "", mapImage[260] = "";
  float yards = 0.0f;
  const int n = std::sscanf(args, "%63s %259s %f %259s", typeName, image, &yards, mapImage);
  if (n < 2) return ERR_NONE;
  const int32_t t = TypeIdFromName(typeName);
  if (!InRange(t, 0, kHoleObjectTypes - 1)) return ERR_NONE;
  HoleObject* o = &gHoleObjectTable[t];
  // The %f conversion accepts "inf" and "nan", which would spoil the measures, so these count as a
  // height of 0.
  const double f = std::isfinite(yards) ? yards : 0.0;

  if (!std::strchr(image, '.')) {
    Upper(image);
    if (std::strcmp(image, "NULL") == 0) {
      // A type without an image. One that holds its own keeps it: another
      // type may share it already.
      if (o->alias != 0 || !HoldsOwnImage(o->image)) {
        o->image = Brush{};
        o->insetImage = Brush{};
        o->alias = 0;
      }
      // A tee start described as NULL sets gMaxTeeSet: 0 for the first, otherwise the type id less
      // 0x58. With several such lines the last one decides.
      if (t >= TEE_START_1 && t <= TEE_START_4) gMaxTeeSet = static_cast<uint16_t>(t > TEE_START_1 ? t - 0x58 : 0);
    } else {
      const int32_t u = TypeIdFromName(image);
      // A type of its own image keeps it; a share of nothing or of itself is no share.
      if (!InRange(u, 1, kHoleObjectTypes - 1) || u == t || (o->alias == 0 && HoldsOwnImage(o->image)))
        return ERR_NONE;
      const HoleObject& from = gHoleObjectTable[u];
      RecordName(o->name, image);
      // The brush is copied along with its handles, so two types now refer to one image, and the
      // nonzero alias marks this one as the borrower. The copy is taken as the source stands at
      // this moment; an image loaded for the source later does not reach it.
      o->image = from.image;
      o->alias = u;
      SetObjectMeasures(o, from.image, f);
      // The source's own factor is used even when its brush has no height to work one out from.
      o->widthFactor = from.widthFactor;
    }
  } else if (!HoldsOwnImage(o->image) && o->alias == 0) {
    RecordName(o->name, image);
    const ErrorCode err = LoadDescribedImage(&o->image, image, ps.root, ps.course, true);
    if (err != ERR_NONE) return err;
    SetObjectMeasures(o, o->image, f);
  }

  if (n < 4) return ERR_NONE;
  if (!std::strchr(mapImage, '.')) {
    Upper(mapImage);
    const int32_t u = TypeIdFromName(mapImage);
    // The map image follows the same sharing rules with an alias of its own. The word NULL has no
    // special meaning here: TypeIdFromName gives 0 for it, which is below the range, so the map
    // image stays as it is.
    if (!InRange(u, 1, kHoleObjectTypes - 1) || u == t || (o->mapAlias == 0 && HoldsOwnImage(o->mapImage)))
      return ERR_NONE;
    o->mapImage = gHoleObjectTable[u].mapImage;
    o->mapAlias = u;
  } else if (!HoldsOwnImage(o->mapImage) && o->mapAlias == 0) {
    return LoadDescribedImage(&o->mapImage, mapImage, ps.root, ps.course, false);
  }
  return ERR_NONE;
}

void SoundLine(const char* args) {
  char name[64] = "";
  int chance = 0, interval = 0, volume = 0, pan = 0;
  if (std::sscanf(args, "%63s %d %d %d %d", name, &chance, &interval, &volume, &pan) < 5) return;
  // The roll runs from 0 to 99 and the line is dropped when it exceeds the chance: 30 passes on
  // rolls 0 to 30, and 99 or more passes every time.
  if (Random15() % 100 > chance) return;
  if (gCourseSoundCount >= kMaxCourseSounds) return;
  auto* sound = new SoundObject(name, 0, nullptr);
  if (!sound) return;
  if (sound->flags & SOUND_LOAD_FAILED) {
    delete sound;
    return;
  }
  // Unloaded until it plays; its first Play loads it again.
  sound->Unload();
  sound->flags |= SOUND_LOAD_ON_PLAY;
  // One day at most. The limit also keeps the product with 1000 below, 86400000, within 32 bits.
  interval = interval < 0 ? 0 : (interval > 86400 ? 86400 : interval);
  volume = volume < 0 ? 0 : (volume > 127 ? 127 : volume);
  // The volume varies between half and the full value: 100 gives the range 50 to 100.
  sound->SetVolumeRange(volume / 2, volume);
  sound->SetPitchRange(49, 89);
  if (pan < 0)
    sound->SetPanRange(10, 117);
  else
    sound->SetPan(pan > 127 ? 127 : pan);
  // When the sound is not accepted it is still owned here and must be deleted; once accepted it is
  // left to the course sounds.
  if (!AddCourseSound(sound, interval * 1000)) delete sound;
}

void LieNameLine(const char* args) {
  int n = 0;
  char w[3][64] = {};
  const int got = std::sscanf(args, "%d %63s %63s %63s", &n, w[0], w[1], w[2]);
  if (!InRange(n, 0, kLieClasses - 1)) return;
  char name[140];
  int flag;
  // The name may be one word or two, and the first word that starts with a digit after it is the
  // flag. "3 Rough 0" takes this branch; "4 Heavy Rough 1" has "Rough" in this place, so the next
  // branch joins the two words and reads the flag from the third.
  if (got >= 3 && std::isdigit(static_cast<unsigned char>(w[1][0]))) {
    std::snprintf(name, sizeof name, "%s", w[0]);
    flag = std::atoi(w[1]);
  } else if (got >= 4 && std::isdigit(static_cast<unsigned char>(w[2][0]))) {
    std::snprintf(name, sizeof name, "%s %s", w[0], w[1]);
    flag = std::atoi(w[2]);
  } else {
    return;
  }
  // Names are cut to 14 characters. An underscore stands for a space, which the scan would take as
  // the end of the word.
  name[14] = 0;
  for (char* c = name; *c; ++c)
    if (*c == '_') *c = ' ';
  std::memcpy(gLieClassNames[n], name, 15);
  gLieClassNames[n][15] = 0;
  // The surface is set from the cut and cleaned name, the same text that the table shows.
  SetSurfaceMaterial(static_cast<uint8_t>(n), gLieClassNames[n]);
  if (flag != 0) gCourseExtraLie = static_cast<uint8_t>(n << 4);
}

bool IsHorizonName(const char* s) {
  // Accepts a bare name without separators, a drive colon or "..", so that a file name built from
  // it does not point to another folder.
  return s[0] && !std::strpbrk(s, "\\/|:") && !std::strstr(s, "..");
}

ErrorCode HorizonLine(const char* args) {
  float elevation = 0.0f;
  int first = 0;
  char name[64] = "";
  const int n = std::sscanf(args, "%f %d %63s", &elevation, &first, name);
  if (n < 1) return ERR_NONE;
  // The name forms file names in the course folder.
  if (n >= 3 && !IsHorizonName(name)) return ERR_FILE_NOT_FOUND;
  // The name has been checked by now, so a line with a bad one leaves the block unchanged.
  if (auto* info = static_cast<HoleInfo*>(LockHandle(gHoleInfoHandle))) {
    // A third of the number as 16.16 fixed point, rounded down: 10 gives floor(218453.33) =
    // 218453. It is kept as a double until the range check below, since a large number would not
    // fit the integer.
    const double e = std::isfinite(elevation) ? std::floor(elevation / 3.0 * 65536.0) : 0.0;
    info->horizonElevation = e < INT32_MIN ? INT32_MIN : (e > INT32_MAX ? INT32_MAX : static_cast<int32_t>(e));
    if (n >= 2) info->firstHorizonPiece = static_cast<uint16_t>(InRange(first, 0, kHorizonPieces - 1) ? first : 0);
    UnlockHandle(gHoleInfoHandle);
  }
  if (n >= 3) std::snprintf(gHorizonName, kHorizonNameSize, "%.31s", name);
  return ERR_NONE;
}

// The average colour of the texture's first 1024 pixels through each shade
// palette.
void ComputeClassColours(int n) {
  const uint8_t* tex = gLieTextures.classes[n].texture;
  if (!tex) return;
  // Counting the pixels first means the texture is read once, and each palette is then weighed by
  // at most 256 entries.
  uint32_t count[256] = {};
  for (int k = 0; k < 1024; ++k) ++count[tex[SHAPE_HEADER_BYTES + k]];
  for (int s = 0; s < kShadeLevels; ++s) {
    const uint8_t* pal = gLieTextures.palettes[s];
    if (!pal) continue;
    uint32_t r = 0, g = 0, b = 0;
    for (int e = 0; e < 256; ++e) {
      if (!count[e]) continue;
      const uint16_t p = getle16(pal + 2 * e);
      // Palette entries are 16-bit colours with 5, 6 and 5 bits for red, green and blue. Each part
      // is moved to the top of a byte before it is summed.
      r += ((p >> 8) & 0xF8) * count[e];
      g += ((p >> 3) & 0xFC) * count[e];
      b += ((p << 3) & 0xF8) * count[e];
    }
    r /= 1024, g /= 1024, b /= 1024;
    // The averages are packed back into the same form. With 512 white and 512 black pixels the
    // averages are 124, 126 and 124; cut to their bits they are 120, 124 and 120, which gives
    // 0x7BEF.
    gLieMapColours[n][s] = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3);
  }
}

ErrorCode TextureLine(const char* args) {
  char label[64] = "", texName[64] = "";
  int n = 0;
  if (std::sscanf(args, "%63s %d %63s", label, &n, texName) < 3) return ERR_NONE;
  if (!InRange(n, 0, kColourClasses - 1)) return ERR_NONE;
  char name[5] = {};
  // At most four characters count, and a shorter name is filled up with zero bytes, because names
  // are compared over four bytes here and in the bank.
  std::memcpy(name, texName, std::strlen(texName) < 4 ? std::strlen(texName) : 4);
  ColourClass& c = gLieTextures.classes[n];
  for (int k = 0; k < kColourClasses; ++k) {
    const ColourClass& o = gLieTextures.classes[k];
    if (k != n && o.texture && std::memcmp(o.name, name, 4) == 0) {
      // Another class already uses this texture, so its pointer and finished colours are taken
      // over instead of being worked out again.
      c.texture = o.texture;
      std::memcpy(c.name, name, sizeof c.name);
      std::memcpy(gLieMapColours[n], gLieMapColours[k], sizeof gLieMapColours[n]);
      return ERR_NONE;
    }
  }
  const uint8_t* shape = gLieTextures.bankData ? locateshapeq(gLieTextures.bankData, name) : nullptr;
  // An error here ends the parse. It is also the result when no bank is loaded yet, so the line
  // naming the texture file has to come before the texture lines.
  if (!IsClassTexture(shape)) return ERR_UNKNOWN;
  std::memcpy(c.name, name, sizeof c.name);
  c.texture = shape;
  ComputeClassColours(n);
  return ERR_NONE;
}

ErrorCode TextureFileLine(const Parser& ps, const char* args) {
  char path[260] = "";
  if (std::sscanf(args, "%259s", path) < 1) return ERR_FILE_NOT_FOUND;
  if (!IsContainedDataPath(path)) return ERR_FILE_NOT_FOUND;
  char folder[260], file[260];
  SplitPath(path, folder, sizeof folder, file, sizeof file);
  // A second bank replaces the first; the detail words of the first pass stay.
  uint32_t detail[kColourClasses];
  for (int k = 0; k < kColourClasses; ++k) detail[k] = gLieTextures.classes[k].detail;
  // This clears the textures of all classes too, since they point into the old bank. Texture lines
  // read before a second bank therefore have to be given again after it.
  FreeLieTextureBank();
  for (int k = 0; k < kColourClasses; ++k) gLieTextures.classes[k].detail = detail[k];
  FileSpec spec = FolderBelow(ps.root, folder);
  const MemHandle bank = file[0] ? LoadFsh(&spec, file, 0x300) : 0;
  if (!bank) return ERR_FILE_NOT_FOUND;
  auto* data = static_cast<uint8_t*>(LockHandle(bank));
  if (!data) {
    FreeHandle(bank);
    return ERR_INVALID_HANDLE;
  }
  // The bank stays locked while it is in use, because palettes and textures are plain pointers
  // into it. It is recorded before the palettes are checked, so that after a failure below
  // FreeLieTextureBank can still release it.
  gLieTextures.bank = bank;
  gLieTextures.bankData = data;
  for (int k = 1; k <= kShadeLevels; ++k) {
    char name[8];
    std::snprintf(name, sizeof name, "pl%02d", k);
    // locateshapeq compares four bytes.
    uint8_t* shape = const_cast<uint8_t*>(locateshapeq(data, name));
    if (!IsPaletteShape(shape)) return ERR_UNKNOWN;
    gLieTextures.palettes[k - 1] = shape + SHAPE_HEADER_BYTES;
    // Replaces the last palette entry, at byte 510 of the entries, in the loaded bank itself, so
    // whatever palette is used, index 255 gives the key colour.
    putle16(shape + SHAPE_HEADER_BYTES + 2 * 255, kPaletteKeyColour);
  }
  // The array has one slot more than there are shade levels. It repeats the last palette, so an
  // index of kShadeLevels still finds one.
  gLieTextures.palettes[kShadeLevels] = gLieTextures.palettes[kShadeLevels - 1];
  return ERR_NONE;
}

void SetHoleInfoGround(int cls, int shade) {
  auto* info = static_cast<HoleInfo*>(LockHandle(gHoleInfoHandle));
  if (!info) return;
  info->groundTexture = cls;
  info->groundPalette = shade;
  UnlockHandle(gHoleInfoHandle);
}

// Only the object, horizon, texture and texture file lines can return an error and so end the
// parse. The others ignore or clamp arguments that are missing or out of range and let the reading
// go on.
ErrorCode Dispatch(const Parser& ps, uint16_t hash, const char* args) {
  int a = 0, b = 0, c = 0;
  switch (hash) {
    case H_SOUND:
      SoundLine(args);
      break;
    case H_GROUND:
      if (std::sscanf(args, "%d %d", &a, &b) == 2 && InRange(a, 0, kColourClasses - 1) && InRange(b, 0, kShadeLevels - 1))
        SetHoleInfoGround(a, b);
      break;
    case H_OBJECT_A:
    case H_OBJECT_B:
      return ObjectLine(ps, args);
    case H_DROP:
      gDropAllowed = 1;
      break;
    case H_LIE_NAME:
      LieNameLine(args);
      break;
    case H_HORIZON:
      return HorizonLine(args);
    case H_TEXTURE:
      return TextureLine(args);
    case H_BLEND:
      // Clamped to 1 to 3, so a described override differs from 0, the value the reset gives for
      // none.
      if (std::sscanf(args, "%d", &a) == 1) gWaterBlendOverride = a < 1 ? 1 : (a > 3 ? 3 : a);
      break;
    case H_NO_STRIPES:
      if (auto* info = static_cast<HoleInfo*>(LockHandle(gHoleInfoHandle))) {
        info->flags &= static_cast<uint8_t>(~HOLE_MOWING_STRIPES);
        UnlockHandle(gHoleInfoHandle);
      }
      break;
    case H_GLINT:
      gWaterGlint = 1;
      break;
    case H_LOST_A:
      if (std::sscanf(args, "%d", &a) == 1 && InRange(a, 0, kLieClasses - 1)) gLostBallLieA = static_cast<uint8_t>(a << 4);
      break;
    case H_LOST_B:
      if (std::sscanf(args, "%d", &a) == 1 && InRange(a, 0, kLieClasses - 1)) gLostBallLieB = static_cast<uint8_t>(a << 4);
      break;
    case H_TEXTURE_FILE:
      return TextureFileLine(ps, args);
    case H_WATER:
      if (std::sscanf(args, "%d", &a) == 1 && InRange(a, 0, kLieClasses - 1)) {
        // Besides marking the lie, this renames the class and sets its surface, replacing what an
        // earlier lie name line gave it. A later lie name line replaces it in turn.
        gWaterLie = static_cast<uint8_t>(a << 4);
        std::snprintf(gLieClassNames[a], kLieNameSize, "Water");
        SetSurfaceMaterial(static_cast<uint8_t>(a), "Water");
      }
      break;
    case H_NO_RIPPLES:
      gWaterRipples = 0;
      break;
    case H_CAMERA:
      if (std::sscanf(args, "%d %d %d", &a, &b, &c) == 3) {
        // Whole numbers become 16.16 fixed point. The shift is done unsigned because shifting a
        // negative int left was undefined before C++20; -2 gives 0xFFFE0000, which is -131072
        // again as signed.
        gHoleCameraOverride[0] = static_cast<int32_t>(static_cast<uint32_t>(a) << 16);
        gHoleCameraOverride[1] = static_cast<int32_t>(static_cast<uint32_t>(b) << 16);
        gHoleCameraOverride[2] = static_cast<int32_t>(static_cast<uint32_t>(c) << 16);
      }
      break;
    case H_HORIZON_MODE_1:
      gHorizonMode = 1;
      break;
    case H_PIECE_GROUND:
      // Palette and piece are counted from 1 in this line and from 0 in the table: "5 3 2" stores
      // class 5 and palette 2 for piece 1. The plain ground line, by contrast, counts its palette
      // from 0.
      if (std::sscanf(args, "%d %d %d", &a, &b, &c) == 3 && InRange(a, 0, kColourClasses - 1) &&
          InRange(b, 1, kShadeLevels) && InRange(c, 1, kHorizonPieces))
        gHorizonGround[c - 1] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b - 1)};
      break;
    case H_WATER_SHADES:
      if (std::sscanf(args, "%d %d %d", &a, &b, &c) == 3) {
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) gWaterShades[k] = static_cast<uint8_t>(v[k] < 0 ? 0 : (v[k] > 15 ? 15 : v[k]));
      }
      break;
    case H_HORIZON_MODE_2:
      gHorizonMode = 2;
      break;
    case H_NOT_TARGETABLE:
      if (std::sscanf(args, "%d", &a) == 1 && InRange(a, 0, kLieClasses - 1)) gLieTargetable[a] = 0;
      break;
    default:  // read and of no effect, ignored, or unknown
      break;
  }
  return ERR_NONE;
}

// The stripe blends of the coarser levels: class 17 the left half of the
// stripe texture beside the right half of the fairway's, class 18 quarters
// taken alternately from the two.
void BuildStripeBlends() {
  const uint8_t* fair = gLieTextures.classes[LIE_FAIRWAY].texture;
  const uint8_t* stripe = gLieTextures.classes[kStripeClass].texture;
  // Without both textures classes 17 and 18 are left as they are.
  if (!fair || !stripe) return;
  const int fw = getle16(fair + 4), sw = getle16(stripe + 4);
  for (int b = 0; b < 2; ++b) {
    uint8_t* out = gStripeBlends[b];
    std::memcpy(out, fair, SHAPE_HEADER_BYTES);
    putle16(out + 4, kClassTextureSide);
    putle16(out + 6, kClassTextureSide);
    // Keeps the type byte and clears the three bytes after it, which came over with the fairway's
    // header.
    putle32(out, out[0]);  // a single block: no attached palette follows
    for (int y = 0; y < kClassTextureSide; ++y)
      for (int x = 0; x < kClassTextureSide; ++x) {
        // In the first blend columns 0 to 31 come from the stripe texture. In the second, columns
        // 0 to 15 and 32 to 47 do, and the groups between them come from the fairway.
        const bool fromStripe = b == 0 ? x < 32 : ((x / 16) % 2 == 0);
        // Each source is stepped by its own width, since either may be wider than the blend.
        out[SHAPE_HEADER_BYTES + y * kClassTextureSide + x] =
            fromStripe ? stripe[SHAPE_HEADER_BYTES + y * sw + x] : fair[SHAPE_HEADER_BYTES + y * fw + x];
      }
    ColourClass& c = gLieTextures.classes[17 + b];
    // Points to a static buffer and not into the bank, so freeing the bank does not free it. The
    // next load rebuilds the buffer in place.
    c.texture = out;
    c.detail = 1;
  }
}

void ResetDescriptionTables() {
  gMaxTeeSet = 3;
  std::memcpy(gLieClassNames, kDefaultLieClassNames, sizeof gLieClassNames);
  gCourseExtraLie = 0;
  gDropAllowed = 0;
  ResetSurfaceTable();
  gHorizonMode = 0;
  gWaterShades[0] = 4, gWaterShades[1] = 6, gWaterShades[2] = 8;
  gWaterBlendOverride = 0, gWaterGlint = 0, gWaterRipples = 1;
  gHoleCameraOverride[0] = gHoleCameraOverride[1] = gHoleCameraOverride[2] = 0;
  std::snprintf(gHorizonName, kHorizonNameSize, "horiz");
  for (HorizonGround& g : gHorizonGround) g = {};
  gWaterLie = gLostBallLieA = gLostBallLieB = 0xFF;
  FreeLieTextureBank();
  for (HoleObject& o : gHoleObjectTable) {
    // The record gives up its images before it is blanked; the other way round their handles would
    // be lost.
    ReleaseHoleObject(&o);
    o = HoleObject{};
  }
  for (uint8_t& t : gLieTargetable) t = 1;
  // Out of bounds starts as the one class that is not targetable. Lines of the description can
  // clear further classes but set none.
  gLieTargetable[LIE_OB] = 0;
  DeleteCourseSounds();
}

}  // namespace

uint16_t HoleKeywordHash(const char* word) {
  // The sum of the upper-cased letters with the first one counted twice: "END" gives 2 * 69 + 78 +
  // 68 = 284. The order of the later letters makes no difference, so "ABC" and "ACB" both give
  // 263, while "BAC" gives 264.
  int32_t h = 0;
  for (size_t i = 0; word[i]; ++i) {
    const int32_t c = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(word[i])));
    h += i == 0 ? 2 * c : c;
  }
  return static_cast<uint16_t>(h);
}

int32_t TypeIdFromName(const char* name) {
  if (std::strncmp(name, "TREE_", 5) == 0) {
    char* end = nullptr;
    const long n = std::strtol(name + 5, &end, 10);
    // Takes TREE_0 to TREE_35 with nothing after the number. The digit test turns away "TREE_-1"
    // and "TREE_ 5", whose sign or space strtol would accept.
    if (end != name + 5 && *end == 0 && std::isdigit(static_cast<unsigned char>(name[5])) && n >= 0 && n <= 35)
      return TREE_0 + static_cast<int32_t>(n);
  }
  for (const TypeName& t : kTypeNames)
    if (std::strcmp(name, t.name) == 0) return t.id;
  // Anything else is read as a number, so "25" is type 25. Text without a leading number gives 0,
  // which is why ObjectLine takes ids for sharing from 1 on.
  const long long v = std::strtoll(name, nullptr, 10);
  return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

bool IsContainedDataPath(const char* path) {
  if (!path || !path[0]) return false;
  // A path from a root or with a drive colon is refused; paths are meant to be added below a
  // folder.
  if (path[0] == '\\' || path[0] == '/' || path[0] == '|' || std::strchr(path, ':')) return false;
  const char* part = path;
  for (const char* p = path;; ++p) {
    if (*p == 0 || *p == '\\' || *p == '/' || *p == '|') {
      // Just a whole part of two dots is refused: "a\..\b" fails and "a..b\c" passes. The end of
      // the string closes a part as well, so a final ".." is caught.
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return true;
}

void FreeLieTextureBank() {
  if (gLieTextures.bank) {
    UnlockHandle(gLieTextures.bank);
    FreeHandle(gLieTextures.bank);
  }
  // Textures and palettes point into the bank just freed, so they are cleared with it. The detail
  // marks go too, which is why TextureFileLine saves them around this call.
  gLieTextures = LieTextureSet{};
  std::memset(gLieMapColours, 0, sizeof gLieMapColours);
}

bool HoleDescriptionErrorShown() { return gDescriptionErrorShown; }

bool HoleGroundDescribed() {
  // The ground counts as described with a bank, a palette for every shade level and a texture for
  // at least one class. A parse that stopped halfway through the palettes fails this test.
  if (!gLieTextures.bankData) return false;
  for (int l = 0; l < kShadeLevels; ++l)
    if (!gLieTextures.palettes[l]) return false;
  for (const ColourClass& c : gLieTextures.classes)
    if (c.texture) return true;
  return false;
}

ErrorCode LoadHoleDescription(FileSpec* root, FileSpec* courseFolder, FileSpec* uiFolder, const char* fileName,
                              int hole) {
  (void)uiFolder;
  (void)hole;
  gDescriptionErrorShown = false;
  ResetDescriptionTables();
  // The block is made anew and zeroed, so a grid size and pin cells from an earlier hole are
  // dropped. LoadHoleDataFiles has to run after this function, since it adds its fields to the
  // block it finds.
  FreeHeldHandle(&gHoleInfoHandle);
  gHoleInfoHandle = AllocHandle(sizeof(HoleInfo), MEM_ZERO);
  if (!gHoleInfoHandle) return ERR_MEMORY_FULL;
  auto* info = static_cast<HoleInfo*>(LockHandle(gHoleInfoHandle));
  if (!info) return ERR_INVALID_HANDLE;
  info->flags = HOLE_MOWING_STRIPES;
  // Starting values for a description that says nothing about the ground. Like the flag above,
  // they can be changed by lines of the second pass.
  info->groundTexture = 3;
  info->groundPalette = 8;
  UnlockHandle(gHoleInfoHandle);

  TextReader* reader = TextReader::Open(courseFolder, fileName, 1);
  if (!reader) return ERR_FILE_NOT_FOUND;

  char word[64];
  // Pass 1: which classes are drawn with their textures close up.
  while (const char* line = TextReader::ReadLine(reader)) {
    const char* args = SplitKeyword(line, word, sizeof word);
    if (!word[0]) continue;
    const uint16_t h = HoleKeywordHash(word);
    if (h == H_END) break;
    int n = 0;
    // The marks are set before any texture is loaded and carried over when the bank is replaced,
    // so a detail line works wherever it stands before END.
    if (h == H_DETAIL && std::sscanf(args, "%d", &n) == 1 && InRange(n, 0, kColourClasses - 1))
      gLieTextures.classes[n].detail = 1;
  }
  // Pass 2: everything else, until END or the first failure.
  TextReader::Rewind(reader);
  const Parser ps{root, courseFolder};
  ErrorCode err = ERR_NONE;
  while (err == ERR_NONE) {
    const char* line = TextReader::ReadLine(reader);
    if (!line) break;
    const char* args = SplitKeyword(line, word, sizeof word);
    if (!word[0]) continue;
    const uint16_t h = HoleKeywordHash(word);
    if (h == H_END) break;
    err = Dispatch(ps, h, args);
  }
  TextReader::Close(reader);

  // Needs the fairway and stripe textures, so it comes after the second pass. It runs after a
  // failed pass as well and then does its work if both textures were already set.
  BuildStripeBlends();
  // The reset leaves the flag's brush alone, so the image of the previous hole is released here
  // before the new one is loaded.
  if (HoldsOwnImage(gPinFlagBrush)) Brush::Free(&gPinFlagBrush);
  gPinFlagBrush = Brush{};
  FileSpec courses = *root;
  FileSpec::AppendPath(&courses, "data\\courses");
  // The result is not passed on: without a flag image the brush stays unlocked and the description
  // still counts as loaded.
  if (Brush::Load(&gPinFlagBrush, &courses, "pinflag.fsh", BRUSH_UNPACK_ON_LOAD, 0, 0, 0) == ERR_NONE)
    Brush::Lock(&gPinFlagBrush);
  return err;
}
