/*
 * Computes sines, cosines and two-argument arctangents in integers from tables, and draws 32-bit
 * pseudo-random numbers. A turn is 65536 fine or 1024 coarse units, so a coarse step is 64 fine
 * ones. Sines are folded out of a quarter wave and corrected between entries; arctangents are
 * reduced to one octant, looked up by ratio and unfolded again. The angle functions only read
 * constant tables, while the generator changes six shared words under a spin lock.
 */
#include "lib/sys/fixed.h"

#include <atomic>

// Quarter-wave sine, 1024 steps a turn, in 16.16. Four entries sit one
// below the truncated sine: those are the values the game was built with.
const int32_t sintable[257] = {
    0, 402, 804, 1206, 1608, 2010, 2412, 2814, 3215, 3617,
    4018, 4420, 4821, 5222, 5622, 6023, 6423, 6823, 7223, 7623,
    8022, 8421, 8819, 9218, 9616, 10013, 10410, 10807, 11204, 11600,
    11995, 12390, 12785, 13179, 13573, 13966, 14359, 14751, 15142, 15533,
    15923, 16313, 16702, 17091, 17479, 17866, 18253, 18638, 19024, 19408,
    19792, 20175, 20557, 20938, 21319, 21699, 22078, 22456, 22833, 23210,
    23586, 23960, 24334, 24707, 25079, 25450, 25820, 26189, 26557, 26925,
    27291, 27656, 28020, 28383, 28745, 29105, 29465, 29824, 30181, 30538,
    30893, 31247, 31600, 31952, 32302, 32651, 32999, 33346, 33692, 34036,
    34379, 34721, 35061, 35400, 35738, 36074, 36409, 36743, 37075, 37406,
    37736, 38064, 38390, 38716, 39039, 39361, 39682, 40002, 40319, 40636,
    40950, 41263, 41575, 41885, 42194, 42501, 42806, 43110, 43412, 43712,
    44011, 44308, 44603, 44897, 45189, 45480, 45768, 46055, 46340, 46624,
    46906, 47186, 47464, 47740, 48015, 48288, 48558, 48828, 49095, 49360,
    49624, 49886, 50145, 50403, 50659, 50914, 51166, 51416, 51665, 51911,
    52155, 52398, 52639, 52877, 53114, 53348, 53581, 53811, 54040, 54266,
    54491, 54713, 54933, 55152, 55368, 55582, 55794, 56004, 56212, 56417,
    56621, 56822, 57022, 57219, 57414, 57606, 57797, 57986, 58172, 58356,
    58538, 58718, 58895, 59070, 59243, 59414, 59583, 59749, 59913, 60075,
    60235, 60392, 60547, 60700, 60850, 60998, 61144, 61288, 61429, 61568,
    61705, 61839, 61971, 62100, 62228, 62353, 62475, 62596, 62714, 62829,
    62942, 63053, 63162, 63268, 63371, 63473, 63571, 63668, 63762, 63854,
    63943, 64030, 64114, 64197, 64276, 64353, 64428, 64501, 64571, 64638,
    64703, 64766, 64826, 64884, 64939, 64992, 65043, 65091, 65136, 65179,
    65220, 65258, 65294, 65327, 65358, 65386, 65412, 65436, 65457, 65475,
    65491, 65505, 65516, 65524, 65531, 65534, 65536,
};

namespace {

// atan(k / 256) in binary angles (65536 a turn), rounded.
constexpr int32_t kAtan[257] = {
    0, 41, 81, 122, 163, 204, 244, 285, 326, 367,
    407, 448, 489, 529, 570, 610, 651, 692, 732, 773,
    813, 854, 894, 935, 975, 1015, 1056, 1096, 1136, 1177,
    1217, 1257, 1297, 1337, 1377, 1417, 1457, 1497, 1537, 1577,
    1617, 1656, 1696, 1736, 1775, 1815, 1854, 1894, 1933, 1973,
    2012, 2051, 2090, 2129, 2168, 2207, 2246, 2285, 2324, 2363,
    2401, 2440, 2478, 2517, 2555, 2594, 2632, 2670, 2708, 2746,
    2784, 2822, 2860, 2897, 2935, 2973, 3010, 3047, 3085, 3122,
    3159, 3196, 3233, 3270, 3307, 3344, 3380, 3417, 3453, 3490,
    3526, 3562, 3599, 3635, 3670, 3706, 3742, 3778, 3813, 3849,
    3884, 3920, 3955, 3990, 4025, 4060, 4095, 4129, 4164, 4199,
    4233, 4267, 4302, 4336, 4370, 4404, 4438, 4471, 4505, 4539,
    4572, 4605, 4639, 4672, 4705, 4738, 4771, 4803, 4836, 4869,
    4901, 4933, 4966, 4998, 5030, 5062, 5094, 5125, 5157, 5188,
    5220, 5251, 5282, 5313, 5344, 5375, 5406, 5437, 5467, 5498,
    5528, 5559, 5589, 5619, 5649, 5679, 5708, 5738, 5768, 5797,
    5826, 5856, 5885, 5914, 5943, 5972, 6000, 6029, 6058, 6086,
    6114, 6142, 6171, 6199, 6227, 6254, 6282, 6310, 6337, 6365,
    6392, 6419, 6446, 6473, 6500, 6527, 6554, 6580, 6607, 6633,
    6660, 6686, 6712, 6738, 6764, 6790, 6815, 6841, 6867, 6892,
    6917, 6943, 6968, 6993, 7018, 7043, 7068, 7092, 7117, 7141,
    7166, 7190, 7214, 7238, 7262, 7286, 7310, 7334, 7358, 7381,
    7405, 7428, 7451, 7475, 7498, 7521, 7544, 7566, 7589, 7612,
    7635, 7657, 7679, 7702, 7724, 7746, 7768, 7790, 7812, 7834,
    7856, 7877, 7899, 7920, 7942, 7963, 7984, 8005, 8026, 8047,
    8068, 8089, 8110, 8131, 8151, 8172, 8192,
};

// The same in coarse angles (1024 a turn).
constexpr uint8_t kAtanByte[257] = {
    0, 1, 1, 2, 3, 3, 4, 4, 5, 6,
    6, 7, 8, 8, 9, 10, 10, 11, 11, 12,
    13, 13, 14, 15, 15, 16, 16, 17, 18, 18,
    19, 20, 20, 21, 22, 22, 23, 23, 24, 25,
    25, 26, 27, 27, 28, 28, 29, 30, 30, 31,
    31, 32, 33, 33, 34, 34, 35, 36, 36, 37,
    38, 38, 39, 39, 40, 41, 41, 42, 42, 43,
    44, 44, 45, 45, 46, 46, 47, 48, 48, 49,
    49, 50, 51, 51, 52, 52, 53, 53, 54, 55,
    55, 56, 56, 57, 57, 58, 58, 59, 60, 60,
    61, 61, 62, 62, 63, 63, 64, 65, 65, 66,
    66, 67, 67, 68, 68, 69, 69, 70, 70, 71,
    71, 72, 72, 73, 74, 74, 75, 75, 76, 76,
    77, 77, 78, 78, 79, 79, 80, 80, 81, 81,
    82, 82, 83, 83, 84, 84, 84, 85, 85, 86,
    86, 87, 87, 88, 88, 89, 89, 90, 90, 91,
    91, 91, 92, 92, 93, 93, 94, 94, 95, 95,
    96, 96, 96, 97, 97, 98, 98, 99, 99, 99,
    100, 100, 101, 101, 102, 102, 102, 103, 103, 104,
    104, 104, 105, 105, 106, 106, 106, 107, 107, 108,
    108, 108, 109, 109, 110, 110, 110, 111, 111, 112,
    112, 112, 113, 113, 113, 114, 114, 115, 115, 115,
    116, 116, 116, 117, 117, 118, 118, 118, 119, 119,
    119, 120, 120, 120, 121, 121, 121, 122, 122, 122,
    123, 123, 123, 124, 124, 124, 125, 125, 125, 126,
    126, 126, 127, 127, 127, 128, 128,
};

// Table sine of a coarse angle, folded from the quarter wave.
inline int32_t tsin(int32_t i) {
  // The masks wrap any angle, negative ones too. Odd quadrants read the table backwards, which
  // needs entry 256: angle 256 gives k = 0 and sintable[256] = 65536. Angle -1 gives k = 255 in
  // quadrant 3, hence -sintable[1] = -402.
  int32_t k = i & 255;
  switch ((i >> 8) & 3) {
    case 0: return sintable[k];
    case 1: return sintable[256 - k];
    case 2: return -sintable[k];
    default: return -sintable[256 - k];
  }
}
inline int32_t tcos(int32_t i) { return tsin(i + 256); }

// One first-order step over the 64 units between table entries.
inline int32_t step(int32_t angle) { return ((angle & 63) * 411774) >> 9; }

// Folds a first-octant angle r back by the sign and swap flags.
inline int32_t unfold(int flags, int32_t r, int32_t quarter, int32_t half) {
  // The flags are undone in the order swap, negative x, negative y. For flags 3 the swap gives
  // quarter - r, and half minus that is quarter + r, as half is two quarters; flags 7 negates
  // this.
  switch (flags) {
    case 0: return r;
    case 1: return quarter - r;
    case 2: return half - r;
    case 3: return quarter + r;
    case 4: return -r;
    case 5: return r - quarter;
    case 6: return r - half;
    default: return -r - quarter;
  }
}

// Reduces (x, y) to the first octant: flags 2 for negative x, 4 for
// negative y, 1 when the two were swapped. Returns false when |x| == |y|.
inline bool octant(int32_t y, int32_t x, int& flags, uint32_t& ratio) {
  flags = 0;
  uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  if (x < 0) {
    flags |= 2;
    // Negating as unsigned also covers the lowest int32_t, whose magnitude 0x80000000 has no
    // signed form.
    ux = 0u - ux;
  }
  if (y < 0) {
    flags |= 4;
    uy = 0u - uy;
  }
  // Equal magnitudes must leave here: 0 / 0 would divide by zero, and a ratio of 1 does not fit
  // the 32 fraction bits. Past this point the larger value is at least 1.
  if (ux == uy) return false;
  if (uy > ux) {
    flags |= 1;
    uint32_t t = ux;
    ux = uy;
    uy = t;
  }
  ratio = static_cast<uint32_t>((static_cast<uint64_t>(uy) << 32) / ux);
  return true;
}

constexpr uint32_t kRandStart[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                    0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
// Starts equal to kRandStart, so a program's first draws are those that follow a rand32reset.
uint32_t gRand[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
// Callers on the timer and primary threads share the generator.
std::atomic_flag gRandLock = ATOMIC_FLAG_INIT;

}  // namespace

void tablesincos(int32_t angle10, int32_t* sin, int32_t* cos) {
  *sin = tsin(angle10);
  *cos = tcos(angle10);
}

int32_t fixsin(int32_t angle) {
  int32_t i = angle >> 6, d = step(angle);
  // The cosine loses two bits first so that the product fits: 16384 * 50667, the largest step, is
  // below 2^31. For angle 32, d is 25735 and the result is 0 + 201, half of the next entry, 402.
  return tsin(i) + (((tcos(i) >> 2) * d) >> 21);
}

int32_t fixcos(int32_t angle) {
  int32_t i = angle >> 6, d = step(angle);
  // The sine is negated before the shifts, which round down, while fixsincos subtracts afterwards,
  // so the last digit can differ: angle 96 gives 65532 here and 65533 there.
  return tcos(i) + ((((-tsin(i)) >> 2) * d) >> 21);
}

void fixsincos(int32_t angle, int32_t* sin, int32_t* cos) {
  int32_t s0, c0;
  tablesincos(angle >> 6, &s0, &c0);
  int32_t d = step(angle);
  *sin = s0 + (((c0 >> 2) * d) >> 21);
  *cos = c0 - (((s0 >> 2) * d) >> 21);
}

int32_t fixatan2(int32_t y, int32_t x) {
  int flags;
  uint32_t ratio = 0;
  int32_t r;
  if (!octant(y, x, flags, ratio)) {
    r = 0x2000;
  } else {
    // The top 8 bits of the ratio pick the entry and the next 16 interpolate; i is at most 255, so
    // i + 1 stays in the table. For y = 1, x = 2, i is 128 and g is 0, giving 4836; with the two
    // exchanged, 16384 - 4836 = 11548.
    uint32_t i = ratio >> 24, g = (ratio >> 8) & 0xFFFF;
    r = kAtan[i] + (((kAtan[i + 1] - kAtan[i]) * static_cast<int32_t>(g)) >> 16);
  }
  return unfold(flags, r, 0x4000, 0x8000);
}

// Rounds the ratio to the nearest entry instead of interpolating: bit 23 adds one, which can reach
// entry 256. For y = 1, x = 2 this is entry 128, 76. Two zeros give 0x80, as equal magnitudes do.
int32_t fixatan2b(int32_t y, int32_t x) {
  int flags;
  uint32_t ratio = 0;
  int32_t r;
  if (!octant(y, x, flags, ratio)) r = 0x80;
  else r = kAtanByte[(ratio >> 24) + ((ratio >> 23) & 1)];
  return unfold(flags, r, 0x100, 0x200);
}

uint32_t rand32() {
  while (gRandLock.test_and_set(std::memory_order_acquire)) {
  }
  uint32_t* w = gRand;
  // The sum has 64 bits so that its upper half keeps the carry, which the next addition takes in.
  // Each word is replaced by the running sum up to it.
  uint64_t s = static_cast<uint64_t>(w[5]) + w[4];
  w[4] = static_cast<uint32_t>(s);
  for (int k = 3; k >= 1; --k) {
    s = (s >> 32) + static_cast<uint32_t>(s) + w[k];
    w[k] = static_cast<uint32_t>(s);
  }
  s = (s >> 32) + static_cast<uint32_t>(s) + w[0];
  uint32_t out = static_cast<uint32_t>(s);
  // Count w5 upwards, carrying into w4 .. w1 and finally the result.
  int k = 5;
  while (k >= 1 && ++w[k] == 0) --k;
  // k reaches 0 only when all five words have wrapped to zero.
  if (k == 0) ++out;
  w[0] = out;
  gRandLock.clear(std::memory_order_release);
  return out;
}

void rand32reset() {
  while (gRandLock.test_and_set(std::memory_order_acquire)) {
  }
  // Copied under the lock, so that no draw sees a mixture of old and new words.
  for (int i = 0; i < 6; ++i) gRand[i] = kRandStart[i];
  gRandLock.clear(std::memory_order_release);
}
