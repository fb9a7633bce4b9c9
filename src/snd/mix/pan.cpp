// Rate, pan, position and Pro-Logic calculations.
#include "snd/mix/pan.h"

#include <cmath>
#include <cstdlib>

#include "lib/sys/fixed.h"

// Turns pitch into a 16.16 playback step, and pan or direction into left and right levels.
// iSNDposlevels picks between two models, the pan table at elevation zero and a computed one
// elsewhere, and iSNDprologiclevels then signs that result using the levels the caller kept from
// the call before. No state is held here between calls, so those two levels carry the whole
// surround state of a voice.
const uint8_t sndpantable[128] = {
    127, 120, 114, 107, 101, 94, 88, 81, 75, 69, 63, 57, 51, 46, 41, 36,      //
    32,  28,  24,  20,  17,  14, 11, 9,  7,  5,  4,  2,  1,  0,  0,  0,       //
    0,   0,   0,   0,   1,   2,  3,  4,  5,  7,  8,  10, 12, 13, 15, 17,      //
    20,  22,  24,  27,  29,  31, 34, 37, 39, 42, 45, 48, 51, 54, 57, 60,      //
    63,  66,  69,  73,  76,  79, 82, 86, 89, 92, 96, 99, 103, 106, 110, 113,  //
    116, 120, 123, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};

namespace {
float centsentry(int k) { return static_cast<float>(std::pow(2.0, static_cast<double>(1 << k) / 1200.0)); }
}  // namespace

const float sndcentstable[13] = {centsentry(0), centsentry(1), centsentry(2),  centsentry(3), centsentry(4),
                                 centsentry(5), centsentry(6), centsentry(7),  centsentry(8), centsentry(9),
                                 centsentry(10), centsentry(11), centsentry(12)};

// Each set bit of the cents picks one factor: 1200 is 1024 + 128 + 32 + 16, so four
// multiplications give about 2.0. Negative cents divide by the same factors.
float iSNDcentstoratio(int32_t cents) {
  if (cents > 8191) cents = 8191;
  if (cents < -8191) cents = -8191;
  const int32_t a = cents < 0 ? -cents : cents;
  float r = 1.0f;  // a 32-bit float after every step
  for (int k = 0; k < 13; ++k)
    if (a & (1 << k)) r = cents > 0 ? r * sndcentstable[k] : r / sndcentstable[k];
  return r;
}

uint32_t iSNDcalcrate(int32_t rate, int32_t outputrate, int32_t cents) {
  // No output rate means nothing to step against: play at face rate.
  if (outputrate <= 0) return 0x10000;
  const double step = static_cast<double>(iSNDcentstoratio(cents)) * rate / outputrate * 65536.0;
  // Tested this way round so that NaN gives 0 as well; the cap below is needed because converting
  // a double beyond the uint32_t range is undefined.
  if (!(step > 0.0)) return 0;
  if (step >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(step);
}

void iSNDpanlevels(int32_t pan, int32_t volume, int32_t* left, int32_t* right) {
  *left = *right = volume;
  // Only the far side drops: pan 96 at volume 127 gives left (31 * 127) >> 6 = 61 and leaves right
  // at 127.
  if (pan > 64) *left = ((127 - pan) * volume) >> 6;
  if (pan < 64) *right = (pan * volume) >> 6;
}

int32_t iSNDazimuthlevels(int32_t azimuth, int32_t volume, int32_t* left, int32_t* right) {
  // The mask drops whole turns and the shift leaves 0..127, so both lookups stay inside the table.
  const int i = (azimuth & 0xFFFF) >> 9;
  *left = sndpantable[i] * volume / 127;
  *right = sndpantable[127 - i] * volume / 127;
  return 0;
}

namespace {
// A 16.16 value as 0x4000 = 1.0, truncated toward zero and kept in range.
int32_t quarter(int32_t v) {
  v /= 4;
  return v < -0x4000 ? -0x4000 : (v > 0x4000 ? 0x4000 : v);
}
}  // namespace

int32_t iSNDspatiallevels(int32_t azimuth, int32_t elevation, int32_t volume, int32_t* left, int32_t* right) {
  // The cosine of the elevation, read from the table at the folded index.
  int32_t es, ec;
  tablesincos(0x400 - ((elevation & 0xFFFF) >> 6), &es, &ec);
  const int32_t ce = quarter(ec);
  int32_t s, c;
  fixsincos(azimuth, &s, &c);
  s = quarter(s);
  c = quarter(c);
  const int32_t x = (ce * s) >> 14;  // floor
  const int32_t y = (ce * c) >> 14;
  // y lies in -0x4000..0x4000, so d lies in 0x4000..0x8000 and cannot be zero. Level and to the
  // right, x = 0x4000 and y = 0 give d = 0x6000, and volume 90 becomes 0x8000 * 90 / 0x6000 = 120.
  const int32_t d = (0xC000 - y) / 2;
  const int32_t l = ((0x4000 - x) * volume) / d;
  const int32_t r = ((0x4000 + x) * volume) / d;
  *left = l < 127 ? l : 127;
  *right = r < 127 ? r : 127;
  return 0;
}

int32_t iSNDposlevels(int32_t azimuth, int32_t elevation, int32_t volume, int32_t* left, int32_t* right) {
  // The models do not meet exactly: at azimuth 0x4000 and volume 90 the table gives right 90, the
  // computed one about 120 just off level.
  if ((elevation & 0xFFFF) == 0)
    iSNDazimuthlevels(azimuth, volume, left, right);
  else
    iSNDspatiallevels(azimuth, elevation, volume, left, right);
  *left = std::abs(*left);
  *right = std::abs(*right);
  return 0;
}

int32_t iSNDprologiclevels(int32_t azimuth, int32_t elevation, int32_t volume, int32_t* left, int32_t* right,
                           int32_t prevleft, int32_t prevright) {
  int32_t l, r;
  iSNDposlevels(azimuth, elevation, volume, &l, &r);

  int prevclass;
  // Equal signs mean the voice was in front (1 left-heavy, 2 right-heavy), opposite signs behind
  // (4 left-heavy, 3 otherwise). Both can be negative after a return to the front, and are then
  // still in phase.
  if (prevleft >= 0 && prevright >= 0)
    prevclass = prevleft >= prevright ? 1 : 2;
  else if (prevleft < 0 && prevright < 0)
    prevclass = prevleft >= prevright ? 2 : 1;
  else
    prevclass = std::abs(prevleft) > std::abs(prevright) ? 4 : 3;

  const int32_t a = azimuth & 0xFFFF;
  const bool behind = a >= 0x4000 && a <= 0xBFFF;
  int newclass;
  if (behind)
    newclass = l < r ? 3 : 4;
  else
    newclass = l >= r ? 1 : 2;

  // 0 none, 1 left, 2 right.
  int invert;
  if (behind)
    invert = (prevclass == 3 || prevclass == 4) ? 0 : (newclass == 3 && prevclass == 2 ? 1 : 2);
  else
    invert = (prevclass == 1 || prevclass == 2) ? 0 : (newclass == 2 && prevclass == 3 ? 1 : 2);

  // The old signs go on first, so the inversion below toggles them: 63, -60 moving to straight
  // ahead flips right twice and ends at 127, 127.
  if (prevleft < 0) l = -l;
  if (prevright < 0) r = -r;
  if (invert == 1) l = -l;
  if (invert == 2) r = -r;
  *left = l;
  *right = r;
  return 0;
}
