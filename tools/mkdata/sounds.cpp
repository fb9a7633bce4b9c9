/*
 * Synthesizes the game's sound effects and ambience from arithmetic and writes each as a one-layer
 * patch file under DATA/SOUNDS. writegamesounds walks the names that gamesoundnames gathers, and
 * synthesizesound looks a name up among the recipes, seeds a generator from it and runs the
 * recipe. Recipes mix small generators into float waves of free amplitude with addat; finish then
 * scales the peak to the recipe's level and converts to 16-bit samples. A listed name without a
 * recipe stops the writing, so a new sound needs both a listing and a recipe.
 */
#include "tools/mkdata/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "app/audio/ambience.h"
#include "app/audio/sound_effects.h"
#include "os/files.h"
#include "tools/mkdata/writers/patch_writer.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSoundRate;

using Wave = std::vector<float>;

// A small generator of its own, seeded per sound, so that the data set is
// the same on every machine and every run. Draws from it are never two
// arguments of one call (whose order the compiler chooses), each is a
// statement of its own.
struct Rng {
  uint32_t s;
  // Zero would stay zero under the shifts and exclusive-ors of next(), and the stream would be
  // constant, so a zero seed is replaced.
  explicit Rng(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // The top 24 bits over 2^24, so 1.0 itself is not reached: the greatest value is
  // 16777215/16777216.
  double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }  // 0..1
  double range(double a, double b) { return a + (b - a) * uniform(); }
  double noise() { return uniform() * 2.0 - 1.0; }
};

// Hashes the name with 32-bit FNV-1a. The cast keeps the seed the same whether char is signed or
// not. Renaming a sound changes its seed, and with it whatever its recipe draws.
uint32_t seedof(const std::string& name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

// Cuts to whole samples. The time must not be negative, as the result is unsigned.
size_t frames(double seconds) { return size_t(seconds * kRate); }

// Two-pole resonator: a band of noise or a ring around hz.
struct Resonator {
  double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
  // The pole radius r shrinks as the bandwidth grows, so a wide band dies away quickly and a
  // narrow one rings on. The bandwidth must be positive to keep r below 1; at 1 or more the
  // filter's own feedback would no longer decay.
  Resonator(double hz, double bandwidth) {
    const double r = std::exp(-kPi * bandwidth / kRate);
    a1 = 2 * r * std::cos(2 * kPi * hz / kRate);
    a2 = -r * r;
    gain = 1 - r;
  }
  double operator()(double x) {
    const double y = gain * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct Lowpass {
  double k, y = 0;
  // k is the share of the distance to the input that y covers at each sample. For a positive hz it
  // lies between 0 and 1, so y follows without overshooting.
  explicit Lowpass(double hz) : k(1 - std::exp(-2 * kPi * hz / kRate)) {}
  double operator()(double x) { return y += k * (x - y); }
};

// Mixes part into w from sample `at`, lengthening w with silence where it is too short and adding
// to what is already there. Nothing is clipped: sums may pass 1, as finish scales the whole. part
// must not be w itself, since the resize would change it during the mix.
void addat(Wave& w, const Wave& part, size_t at, double gain = 1.0) {
  if (w.size() < at + part.size()) w.resize(at + part.size(), 0.0f);
  for (size_t i = 0; i < part.size(); ++i) w[at + i] += float(part[i] * gain);
}

// A decaying sine ring (metal, glass, a cup's rim).
Wave ring(double hz, double seconds, double decay, double phase = 0) {
  Wave w(frames(seconds));
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = double(i) / kRate;
    // The level falls to about 37% every `decay` seconds, so `seconds` merely cuts the tail: with
    // a decay of 0.02, a ring of 0.4 s has died out long before its end.
    w[i] = float(std::sin(2 * kPi * hz * t + phase) * std::exp(-t / decay));
  }
  return w;
}

// Filtered noise with an attack and an exponential decay.
Wave burst(Rng& rng, double seconds, double attack, double decay, double hz, double bandwidth) {
  Wave w(frames(seconds));
  Resonator band(hz, bandwidth);
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = double(i) / kRate;
    // A straight rise up to `attack`, then the decay; the max holds the exponential at 1 during
    // the rise.
    const double env = (t < attack ? t / attack : 1.0) * std::exp(-std::max(0.0, t - attack) / decay);
    // The factor makes up for the level lost in the filter. It sets how loud a burst is against
    // the rings mixed with it, a balance that finish leaves alone because it scales the sum.
    w[i] = float(band(rng.noise()) * env * 8.0);
  }
  return w;
}

// A rising or falling chirp with a smooth envelope (a bird's note).
Wave chirp(double from, double to, double seconds, double vibrato = 0) {
  Wave w(frames(seconds));
  double phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const double x = double(i) / double(w.size());
    const double hz = from + (to - from) * x + vibrato * std::sin(2 * kPi * 30 * x * seconds);
    // The phase is summed step by step because hz moves; the sine of the current hz times the
    // elapsed time would give a wrong pitch during the glide.
    phase += 2 * kPi * hz / kRate;
    // The half sine makes the note start from and return to silence, so notes can be placed
    // anywhere without a click.
    w[i] = float(std::sin(phase) * std::sin(kPi * x));
  }
  return w;
}

// A voiced sound: harmonics of a gliding pitch shaped by two formants,
// a crude but recognisable vowel.
struct Vowel {
  // The centres of the two formants, in hertz.
  double f1, f2;
};
constexpr Vowel kVowels[] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}, {660, 1720}};

Wave voice(double f0from, double f0to, double seconds, Vowel v, double breath, Rng& rng) {
  Wave w(frames(seconds));
  // The higher end of the glide sets the count, so the top harmonic stays within one pitch step
  // above 3500 Hz throughout. From 230 to 210 Hz that is 15 + 1 = 16 harmonics, reaching 3680 Hz
  // at the start.
  const int harmonics = int(3500 / std::max(f0from, f0to)) + 1;
  // One running phase per harmonic; slot 0 goes unused because k counts from 1.
  std::vector<double> phases(size_t(harmonics) + 1, 0.0);
  auto formant = [&](double hz) {
    // 1 at the centre and one half at bw away: for a formant at 730 Hz with width 90, a harmonic
    // at 820 Hz counts half.
    auto peak = [](double x, double f, double bw) { return 1.0 / (1.0 + ((x - f) / bw) * ((x - f) / bw)); };
    return peak(hz, v.f1, 90) + 0.6 * peak(hz, v.f2, 120);
  };
  for (size_t i = 0; i < w.size(); ++i) {
    const double x = double(i) / double(w.size());
    const double f0 = f0from + (f0to - f0from) * x;
    double s = 0;
    for (int k = 1; k <= harmonics; ++k) {
      phases[size_t(k)] += 2 * kPi * f0 * k / kRate;
      s += std::sin(phases[size_t(k)]) * formant(f0 * k) / k;
    }
    // Rises over the first twelfth of the sound and falls over the last sixth.
    const double env = std::min(1.0, x * 12) * std::min(1.0, (1 - x) * 6);
    w[i] = float((s + breath * rng.noise()) * env);
  }
  return w;
}

// Syllables of several talkers at once.
Wave babble(Rng& rng, double seconds, int talkers, double f0low, double f0high) {
  Wave w(frames(seconds), 0.0f);
  for (int t = 0; t < talkers; ++t) {
    double at = rng.range(0, 0.3);
    const double base = rng.range(f0low, f0high);
    const double gain = rng.range(0.4, 1.0);
    // A syllable starts more than 0.1 s before the end and is cut to the time left, so no talker
    // runs past `seconds`.
    while (at < seconds - 0.1) {
      const double len = std::min(rng.range(0.12, 0.3), seconds - at);
      // The 6 is the length of kVowels and has to change with it.
      const Vowel v = kVowels[rng.next() % 6];
      // The order of the draws is part of the sound: swapping or adding one alters what follows in
      // this recipe, though not in other sounds, which have generators of their own.
      const double to = base * rng.range(0.85, 1.1);
      const double from = base * rng.range(0.9, 1.15);
      addat(w, voice(from, to, len, v, 0.05, rng), frames(at), gain);
      at += len + rng.range(0.02, 0.15);
    }
  }
  return w;
}

// Hands clapping: short bright bursts, `clappers` people for `seconds`.
Wave applause(Rng& rng, int clappers, double seconds) {
  // The extra 0.1 s leaves room for a 0.03 s clap that begins just before the end.
  Wave w(frames(seconds + 0.1), 0.0f);
  for (int c = 0; c < clappers; ++c) {
    const double rate = rng.range(3.5, 6.0);
    const double hz = rng.range(900, 2500);
    double at = rng.range(0, 0.25);
    while (at < seconds) {
      // Full level until the last 40% of the time, then a straight fall to nothing. With 2 s of
      // applause the fade begins at 1.2 s and is at one half by 1.6 s.
      const double fade = std::min(1.0, (seconds - at) / (seconds * 0.4));
      const double level = fade * rng.range(0.6, 1.0);
      addat(w, burst(rng, 0.03, 0.001, 0.006, hz, 1500), frames(at), level);
      at += 1.0 / rate * rng.range(0.8, 1.2);
    }
  }
  return w;
}

// A crowd's groan or cheer: many voices on one vowel gliding together.
Wave crowdvoices(Rng& rng, int voices, double seconds, double fromRatio, double toRatio, Vowel v) {
  // Voices start up to 0.2 s late and last up to `seconds`, so the extra 0.3 s holds the latest of
  // them.
  Wave w(frames(seconds + 0.3), 0.0f);
  for (int i = 0; i < voices; ++i) {
    const double f0 = rng.range(110, 260);
    const double level = rng.range(0.5, 1.0);
    const double at = rng.range(0, 0.2);
    const double len = seconds * rng.range(0.8, 1.0);
    // The ratios bend each voice's own pitch, so the crowd glides together without singing one
    // note. With 1.1 and 0.75, a 200 Hz voice falls from 220 to 150 Hz, a groan; a cheer goes from
    // 1.0 up to 1.4.
    addat(w, voice(f0 * fromRatio, f0 * toRatio, len, v, 0.15, rng), frames(at), level);
  }
  return w;
}

// A club or a ball striking: a sharp click, a ring of the head, a rush of
// turf or sand.
Wave strike(Rng& rng, double ringHz, double ringDecay, double turf, double turfHz) {
  Wave w = burst(rng, 0.01, 0.0002, 0.0015, 4000, 4000);
  addat(w, ring(ringHz, 0.4, ringDecay), 0, 0.7);
  // The second ring is not at a whole multiple of the first, which makes it sound like a struck
  // solid and not like a musical note. For 1700 Hz it lies at 4692 Hz.
  addat(w, ring(ringHz * 2.76, 0.2, ringDecay * 0.5), 0, 0.3);
  // With turf at 0, as for the putter, the burst is skipped along with its draws, and turfHz does
  // not matter.
  if (turf > 0) addat(w, burst(rng, 0.35, 0.005, 0.08, turfHz, turfHz), frames(0.004), turf);
  return w;
}

// One pitch sets the whole body of the sound: for 300 Hz, noise around 300 with a band of 240,
// over a ring at 210. swish adds the high brush of grass, and 0 leaves it out.
Wave thud(Rng& rng, double hz, double decay, double swish) {
  Wave w = burst(rng, 0.25, 0.002, decay, hz, hz * 0.8);
  addat(w, ring(hz * 0.7, 0.2, decay), 0, 0.6);
  if (swish > 0) addat(w, burst(rng, 0.3, 0.01, 0.07, 3500, 3000), 0, swish);
  return w;
}

Wave rustle(Rng& rng, double seconds, double hz) {
  Wave w(frames(seconds), 0.0f);
  // A train of tiny bursts 5 to 30 ms apart, thinning in level as it goes. The loop stops 0.03 s
  // early so that the last burst still fits.
  for (double at = 0; at < seconds - 0.03; at += rng.range(0.005, 0.03)) {
    const double env = std::exp(-at / (seconds * 0.4));
    const double level = env * rng.range(0.3, 1.0);
    const double from = hz * rng.range(0.7, 1.4);
    addat(w, burst(rng, 0.03, 0.001, 0.006, from, hz), frames(at), level);
  }
  return w;
}

Wave splash(Rng& rng) {
  Wave w = burst(rng, 0.6, 0.01, 0.15, 1800, 3000);
  for (int i = 0; i < 10; ++i) {
    const double f = rng.range(300, 800);
    // A short rising chirp for each bubble. The call holds a single draw and chirp makes none, so
    // the order in which the arguments are evaluated cannot matter.
    addat(w, chirp(f, f * 1.8, 0.04), frames(rng.range(0.05, 0.45)), 0.3);
  }
  return w;
}

Wave cuprattle(Rng& rng, int clicks) {
  Wave w;
  double at = 0, gap = 0.09;
  for (int i = 0; i < clicks; ++i) {
    const double hz = rng.range(1900, 2600);
    // Each click is a tenth weaker than the first, so `clicks` has to stay at 10 or below for the
    // level to remain positive.
    addat(w, ring(hz, 0.08, 0.01), frames(at), 1.0 - 0.1 * i);
    addat(w, burst(rng, 0.02, 0.0005, 0.003, 3000, 2500), frames(at), 0.3);
    at += gap;
    // The clicks crowd together as the ball settles: gaps of 0.09, 0.077, 0.065 s and so on. After
    // five of them the closing thud falls at about 0.33 s.
    gap *= 0.85;
  }
  addat(w, thud(rng, 250, 0.03, 0), frames(at), 0.2);
  return w;
}

Wave wind(Rng& rng, double seconds, double hz, double swell) {
  Wave w(frames(seconds));
  // Two filters in series take the highs off more steeply than one, leaving a low rush in place of
  // a hiss.
  Lowpass a(hz), b(hz);
  const double p1 = rng.range(0, 6), p2 = rng.range(0, 6);
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = double(i) / kRate;
    const double x = t / seconds;
    // Two slow swells of unequal period multiply, so the gusts do not come evenly. The level stays
    // between 0.2 and 1.0.
    const double level = 0.6 + 0.4 * std::sin(2 * kPi * t / swell + p1) * std::sin(2 * kPi * t / (swell * 1.7) + p2);
    // Fades in and out over an eighth of the length at each end: 0.75 s for a wind of 6 s.
    const double edge = std::min(1.0, std::min(x, 1 - x) * 8);
    w[i] = float(b(a(rng.noise())) * level * edge * 6.0);
  }
  return w;
}

Wave birdsong(Rng& rng, int notes, double lowHz, double highHz, double noteLen, double gap) {
  Wave w;
  double at = 0;
  for (int i = 0; i < notes; ++i) {
    const double a = rng.range(lowHz, highHz), b = rng.range(lowHz, highHz);
    addat(w, chirp(a, b, noteLen * rng.range(0.7, 1.3), 60), frames(at));
    // Notes stay apart while the gap is at least 0.6 of noteLen. At 0.05 and 0.03 the longest
    // note, 0.065 s, ends just as the earliest next one can start.
    at += noteLen + gap * rng.range(0.5, 1.5);
  }
  return w;
}

Wave caw(Rng& rng, int caws) {
  Wave w;
  for (int i = 0; i < caws; ++i) {
    Wave c(frames(0.28));
    double phase = 0;
    Resonator body(1200, 600);
    for (size_t j = 0; j < c.size(); ++j) {
      const double x = double(j) / double(c.size());
      phase += 2 * kPi * (520 - 120 * x) / kRate;
      // Folds the phase into a sawtooth from -1 to 1, whose many harmonics give the body filter
      // something harsh to shape.
      const double saw = std::fmod(phase, 2 * kPi) / kPi - 1.0;
      c[j] = float(body(saw + 0.3 * rng.noise()) * 4 * std::sin(kPi * x));
    }
    addat(w, c, frames(i * 0.42));
  }
  return w;
}

Wave footsteps(Rng& rng, int steps) {
  Wave w;
  for (int i = 0; i < steps; ++i) {
    const double at = i * 0.48 + rng.range(0, 0.03);
    addat(w, burst(rng, 0.09, 0.002, 0.02, 2200, 2500), frames(at), 0.9);
    addat(w, burst(rng, 0.02, 0.0005, 0.004, 5000, 3000), frames(at + 0.01), 0.5);  // the spikes
  }
  return w;
}

Wave ballsinbucket(Rng& rng, int balls, double seconds) {
  Wave w(frames(seconds + 0.2), 0.0f);
  for (int i = 0; i < balls; ++i) {
    const double x = rng.uniform();
    const double level = rng.range(0.3, 1.0);
    const double hz = rng.range(2500, 4200);
    // The square root crowds the hits towards the end: half of them fall in the last 29% of the
    // time.
    addat(w, ring(hz, 0.05, 0.008), frames(seconds * std::sqrt(x)), level);
  }
  return w;
}

Wave clinks(Rng& rng, int count) {
  Wave w;
  for (int i = 0; i < count; ++i) {
    const double hz = rng.range(2600, 3400);
    Wave c = ring(hz, 0.45, 0.12);
    addat(c, ring(hz * 1.51, 0.3, 0.08), 0, 0.5);
    addat(c, ring(hz * 2.13, 0.2, 0.05), 0, 0.3);
    const double level = rng.range(0.6, 1.0);
    // Each start is i times a fresh draw, not a running sum. The third clink falls between 0.36
    // and 0.70 s and the fourth between 0.54 and 1.05 s, so the two may change places.
    const double at = i * rng.range(0.18, 0.35);
    addat(w, c, frames(at), level);
  }
  return w;
}

Wave phone(Rng&) {
  Wave w(frames(2.2), 0.0f);
  for (size_t i = 0; i < w.size(); ++i) {
    const double t = double(i) / kRate;
    // Two rings of 0.9 s with 0.4 s of silence between; the skipped samples keep the zeros the
    // wave was made with.
    const bool on = t < 0.9 || (t > 1.3 && t < 2.2);
    if (!on) continue;
    const double bell = std::sin(2 * kPi * 20 * t) > 0 ? 1.0 : 0.3;  // the clapper
    w[i] = float((std::sin(2 * kPi * 440 * t) + std::sin(2 * kPi * 480 * t)) * 0.5 * bell);
  }
  return w;
}

Wave till(Rng& rng, int keys) {
  Wave w;
  // With no keys the loop adds nothing, and the bell comes at 0.05 s with the drawer just after.
  for (int i = 0; i < keys; ++i) addat(w, burst(rng, 0.03, 0.0005, 0.005, 1500, 1200), frames(i * 0.12));
  Wave bell = ring(2093, 1.0, 0.35);
  addat(bell, ring(4186, 0.8, 0.2), 0, 0.4);
  addat(w, bell, frames(keys * 0.12 + 0.05));
  addat(w, burst(rng, 0.5, 0.05, 0.12, 600, 800), frames(keys * 0.12 + 0.1), 0.7);  // the drawer
  return w;
}

Wave door(Rng& rng, bool creak) {
  Wave w;
  if (creak) {
    Wave c(frames(0.7));
    double phase = 0;
    Resonator body(900, 300);
    for (size_t i = 0; i < c.size(); ++i) {
      const double x = double(i) / double(c.size());
      phase += 2 * kPi * (70 + 60 * x + 15 * rng.noise()) / kRate;
      // The pulse is up for 0.3 of the 6.28 radians, about 5% of each cycle: a train of ticks that
      // quickens from about 70 to 130 a second, jittered by the noise, and sets the body ringing.
      const double pulse = std::fmod(phase, 2 * kPi) < 0.3 ? 1.0 : 0.0;
      c[i] = float(body(pulse) * 6 * std::sin(kPi * x));
    }
    addat(w, c, 0);
  }
  // The thud waits for the creak to end; without one the door shuts at once.
  const size_t at = creak ? frames(0.7) : 0;
  addat(w, thud(rng, 140, 0.06, 0), at, 1.0);
  addat(w, ring(1800, 0.06, 0.01), at + frames(0.05), 0.4);  // the latch
  return w;
}

Wave clicksound(Rng& rng, int clicks, double hz) {
  Wave w;
  for (int i = 0; i < clicks; ++i) {
    addat(w, burst(rng, 0.006, 0.0002, 0.001, 5000, 4000), frames(i * 0.04));
    // Clicks after the first ring a fifth lower in hertz: at 1600 the second is at 1280.
    addat(w, ring(hz * (i ? 0.8 : 1.0), 0.025, 0.004), frames(i * 0.04), 0.6);
  }
  return w;
}

Wave concat(std::initializer_list<std::pair<Wave, double>> parts) {
  Wave w;
  double at = 0;
  for (const auto& [p, gap] : parts) {
    addat(w, p, frames(at));
    // The next part starts after this one's full length and its gap, so the gap of the last part
    // has no effect.
    at += double(p.size()) / kRate + gap;
  }
  return w;
}

// The level each sound is written at, as a fraction of full scale.
std::vector<int16_t> finish(Wave w, double level) {
  // A little silence first, so that the fade-in below never blunts an
  // attack that starts at the first sample.
  w.insert(w.begin(), 32, 0.0f);
  float peak = 0;
  for (float v : w) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(w.size());
  // A silent wave has no peak to divide by and stays silent. Otherwise the loudest sample lands at
  // `level` of full scale: 0.9 gives about 29490.
  const double scale = peak > 0 ? level * 32767.0 / peak : 0.0;
  // Short fades at both ends, so no sound starts or stops with a click.
  const size_t edge = std::min<size_t>(32, w.size() / 4);
  for (size_t i = 0; i < w.size(); ++i) {
    double v = w[i] * scale;
    if (i < edge) v *= double(i) / double(edge);
    if (w.size() - 1 - i < edge) v *= double(w.size() - 1 - i) / double(edge);
    // The clamp makes a level above 1 flatten the peaks; without it the value would not fit in 16
    // bits.
    out[i] = int16_t(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
  return out;
}

using Recipe = std::function<Wave(Rng&)>;

// Maps a sound's name to its recipe and level. The table is built on the first call and kept, so
// the reference stays valid.
const std::map<std::string, std::pair<Recipe, double>>& recipes() {
  static const std::map<std::string, std::pair<Recipe, double>> table = [] {
    std::map<std::string, std::pair<Recipe, double>> t;
    // A name added twice keeps the later recipe, without a message.
    auto add = [&](const std::string& n, double level, Recipe r) { t[n] = {std::move(r), level}; };
    // Named effects.
    add("forenear", 0.9, [](Rng& r) {
      return concat({{voice(230, 210, 0.12, {530, 1840}, 0.3, r), 0.0}, {voice(210, 160, 0.6, {570, 840}, 0.1, r), 0}});
    });
    add("wind-22s", 0.7, [](Rng& r) { return wind(r, 6.0, 380, 2.5); });
    add("windgust", 0.8, [](Rng& r) { return wind(r, 2.0, 700, 3.0); });
    add("inwater", 0.9, [](Rng& r) { return splash(r); });
    add("landtrap", 0.8, [](Rng& r) { return burst(r, 0.35, 0.005, 0.08, 3000, 3500); });
    add("landfway", 0.8, [](Rng& r) { return thud(r, 300, 0.04, 0.2); });
    add("landruff", 0.7, [](Rng& r) { return thud(r, 250, 0.05, 0.5); });
    add("landgren", 0.6, [](Rng& r) { return thud(r, 350, 0.03, 0.05); });
    add("hitpath", 0.9, [](Rng& r) {
      Wave w = thud(r, 900, 0.015, 0);
      addat(w, thud(r, 900, 0.012, 0), frames(0.22), 0.5);
      return w;
    });
    add("skipcup", 0.8, [](Rng& r) { return cuprattle(r, 2); });
    add("intocup", 0.9, [](Rng& r) { return cuprattle(r, 5); });
    add("hitbush", 0.8, [](Rng& r) { return rustle(r, 0.6, 2500); });
    add("hitsign", 0.9, [](Rng& r) {
      Wave w = ring(350, 0.3, 0.05);
      addat(w, ring(920, 0.2, 0.03), 0, 0.5);
      addat(w, burst(r, 0.02, 0.0005, 0.003, 2000, 2000), 0, 0.8);
      return w;
    });
    add("hitlevs", 0.7, [](Rng& r) { return rustle(r, 0.5, 4500); });
    add("hitpin", 0.8, [](Rng&) {
      Wave w = ring(1480, 0.8, 0.2);
      addat(w, ring(3720, 0.5, 0.1), 0, 0.5);
      return w;
    });
    add("sandwedg", 0.9, [](Rng& r) { return strike(r, 1700, 0.02, 1.2, 3000); });
    add("putter", 0.7, [](Rng& r) { return strike(r, 1200, 0.015, 0, 0); });
    add("fullwedg", 0.9, [](Rng& r) { return strike(r, 1800, 0.03, 0.6, 1500); });
    add("mtldrvr", 1.0, [](Rng& r) { return strike(r, 3100, 0.06, 0.2, 2000); });
    add("ironfway", 0.95, [](Rng& r) { return strike(r, 2200, 0.04, 0.5, 1500); });
    add("ironruff", 0.9, [](Rng& r) { return strike(r, 2100, 0.035, 0.9, 2500); });
    add("woodfway", 0.95, [](Rng& r) { return strike(r, 800, 0.03, 0.4, 1500); });
    add("woodruff", 0.9, [](Rng& r) { return strike(r, 760, 0.03, 0.9, 2500); });
    // The crowd: groans of disappointment, claps of a few, applause and
    // cheers of many.
    add("groans4", 0.8, [](Rng& r) { return crowdvoices(r, 12, 1.3, 1.1, 0.75, {570, 840}); });
    add("groans5", 0.8, [](Rng& r) { return crowdvoices(r, 16, 1.5, 1.15, 0.7, {570, 840}); });
    add("crwddspt", 0.8, [](Rng& r) { return crowdvoices(r, 14, 1.1, 1.2, 0.85, {730, 1090}); });
    add("clapbogi", 0.7, [](Rng& r) { return applause(r, 4, 1.5); });
    add("pargood", 0.75, [](Rng& r) { return applause(r, 8, 2.0); });
    add("birdie0", 0.8, [](Rng& r) { return applause(r, 18, 2.2); });
    add("crwdmed2", 0.8, [](Rng& r) { return applause(r, 20, 2.5); });
    add("crwdmed1", 0.8, [](Rng& r) { return applause(r, 24, 2.8); });
    // Makes a recipe for a given size of crowd. The inner function copies the numbers, because it
    // runs long after cheer has returned and references to them would dangle.
    auto cheer = [](int clappers, double seconds, int voices) {
      return [=](Rng& r) {
        Wave w = applause(r, clappers, seconds);
        addat(w, crowdvoices(r, voices, 0.9, 1.0, 1.4, {660, 1720}), frames(0.05), 0.6);
        return w;
      };
    };
    add("crwdbld0", 0.85, cheer(40, 3.0, 10));
    add("birdie1", 0.85, cheer(45, 3.0, 12));
    add("crwdbldm", 0.85, cheer(50, 3.2, 14));
    add("crwdlg1", 0.9, cheer(70, 3.6, 20));
    add("eagleace", 0.9, cheer(80, 4.0, 24));
    // The controls.
    add("click1", 0.6, [](Rng& r) { return clicksound(r, 1, 2400); });
    add("switch1", 0.6, [](Rng& r) { return clicksound(r, 2, 1600); });
    // The menus' picture buttons: a deeper press; the tee button's a press
    // and the club's strike, as the round it starts begins.
    add("button1", 0.6, [](Rng& r) { return clicksound(r, 1, 1200); });
    add("teeoff", 0.8, [](Rng& r) {
      Wave w = clicksound(r, 1, 1200);
      addat(w, strike(r, 3000, 0.05, 0.3, 2000), frames(0.12), 0.7);
      return w;
    });
    // The driving range.
    add("range", 0.35, [](Rng& r) {
      Wave w = wind(r, 5.0, 250, 3.0);
      addat(w, birdsong(r, 3, 3000, 4200, 0.08, 0.1), frames(1.5), 0.15);
      return w;
    });
    // Seven variants, each softer and higher than the one before: the first at level 0.85 with a
    // ring of 2860 Hz, the seventh at 0.55 with 3220 Hz. The recipe copies i, as the loop is over
    // when it runs.
    for (int i = 1; i <= 7; ++i) {
      add("drive0" + std::to_string(i), 0.9 - 0.05 * i, [i](Rng& r) {
        Wave w = strike(r, 2800 + 60 * i, 0.05, 0.3, 2000);
        addat(w, burst(r, 0.6, 0.05, 0.2, 1200, 1500), frames(0.02), 0.15);  // the ball's whoosh
        return w;
      });
    }
    // Bigger buckets take longer to pour: 35 balls in 1.1 s, 50 in 1.4 s and 65 in 1.7 s.
    for (int i = 1; i <= 3; ++i)
      add("bucket0" + std::to_string(i), 0.7, [i](Rng& r) { return ballsinbucket(r, 20 + 15 * i, 0.8 + 0.3 * i); });
    add("bird01_m", 0.7, [](Rng& r) { return birdsong(r, 3, 3000, 4500, 0.08, 0.12); });
    add("bird02_m", 0.7, [](Rng& r) { return birdsong(r, 8, 2500, 3500, 0.05, 0.03); });
    add("bird03_m", 0.7, [](Rng&) { return concat({{chirp(2800, 2800, 0.22), 0.05}, {chirp(2200, 2150, 0.25), 0}}); });
    add("thrsh1", 0.7, [](Rng& r) { return birdsong(r, 6, 1800, 4000, 0.12, 0.08); });
    add("thrsh3", 0.7, [](Rng& r) { return birdsong(r, 9, 1800, 3600, 0.09, 0.06); });
    add("thrsh4", 0.7, [](Rng& r) { return birdsong(r, 5, 2000, 4200, 0.15, 0.1); });
    add("crows2", 0.8, [](Rng& r) { return caw(r, 3); });
    // Marven Bay's shore: the sea breaking below the cliffs, and gulls.
    add("surf", 0.6, [](Rng& r) {
      // The wind sets the length of 6 s, and both breakers end inside it, at 3.4 and 5.6 s.
      Wave w = wind(r, 6.0, 260, 5.0);
      addat(w, burst(r, 2.2, 0.4, 1.6, 700, 900), frames(1.2), 0.6);
      addat(w, burst(r, 2.0, 0.5, 1.4, 600, 800), frames(3.6), 0.5);
      return w;
    });
    add("gulls", 0.7, [](Rng&) {
      return concat({{chirp(1900, 1300, 0.34, 0.04), 0.12}, {chirp(2000, 1400, 0.3, 0.05), 0.5},
                     {chirp(1700, 1250, 0.42, 0.03), 0}});
    });
    add("rngannc1", 0.8, [](Rng& r) {
      // A voice over the loudspeakers: one talker, band-limited, with the
      // echo of the range.
      Wave v = babble(r, 2.0, 1, 120, 140);
      Resonator horn(1400, 2000);
      for (float& s : v) s = float(horn(s) * 3);
      // The echo is added to a copy, so that addat reads the voice unchanged while it lengthens w.
      Wave w = v;
      addat(w, v, frames(0.15), 0.35);
      return w;
    });
    add("cleats", 0.6, [](Rng& r) { return footsteps(r, 6); });
    // The club-house bar.
    add("clubhous", 0.4, [](Rng& r) {
      Wave w = babble(r, 5.0, 8, 100, 240);
      addat(w, wind(r, 5.0, 200, 4.0), 0, 0.2);
      return w;
    });
    add("bar1", 0.6, [](Rng& r) {
      Wave w = clinks(r, 2);
      addat(w, burst(r, 0.8, 0.1, 0.3, 500, 600), frames(0.5), 0.5);  // a glass being filled
      return w;
    });
    add("bar2", 0.6, [](Rng& r) {
      Wave w = thud(r, 200, 0.05, 0);
      addat(w, clinks(r, 1), frames(0.3), 0.8);
      return w;
    });
    add("cashreg1", 0.7, [](Rng& r) { return till(r, 0); });
    add("cashreg2", 0.7, [](Rng& r) { return till(r, 5); });
    add("chatter1", 0.6, [](Rng& r) { return babble(r, 2.5, 3, 100, 200); });
    add("chatter2", 0.6, [](Rng& r) { return babble(r, 2.5, 4, 150, 260); });
    add("chatter3", 0.6, [](Rng& r) { return babble(r, 3.0, 5, 100, 260); });
    add("clinks", 0.7, [](Rng& r) { return clinks(r, 4); });
    add("door1", 0.7, [](Rng& r) { return door(r, true); });
    add("door2", 0.7, [](Rng& r) { return door(r, false); });
    add("phone", 0.6, [](Rng& r) { return phone(r); });
    return t;
  }();
  return table;
}

}  // namespace

// Lists each name once, in order of first appearance, since the tables may share sounds. A recipe
// whose name is not gathered here is not written to disk.
std::vector<std::string> gamesoundnames() {
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](const char* n) {
    if (seen.insert(n).second) names.push_back(n);
  };
  for (const SoundEffectDef& d : kSoundEffects) add(d.name);
  add("click1");
  add("switch1");
  add("button1");
  add("teeoff");
  add("range");
  for (const AmbientSoundDef& r : gRangeAmbience) add(r.name);
  add("clubhous");
  for (const AmbientSoundDef& r : gClubhouseAmbience) add(r.name);
  // The ambience of Marven Bay's holes.
  add("surf");
  add("gulls");
  return names;
}

// Returns an empty vector for a name without a recipe. A known name gives at least the 32 samples
// that finish puts in front, so empty can mean nothing else.
std::vector<int16_t> synthesizesound(const std::string& name) {
  auto it = recipes().find(name);
  if (it == recipes().end()) return {};
  // A new generator for each call makes the result depend on the name alone, not on which sounds
  // were made before.
  Rng rng(seedof(name));
  return finish(it->second.first(rng), it->second.second);
}

// Stops at the first failure with a message on standard error; files written before it stay in the
// folder.
bool writegamesounds(const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "DATA" / "SOUNDS";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const std::string& name : gamesoundnames()) {
    const std::vector<int16_t> samples = synthesizesound(name);
    if (samples.empty()) {
      std::fprintf(stderr, "mkdata: no recipe for the sound \"%s\"\n", name.c_str());
      return false;
    }
    TaggedPatch patch;
    TaggedLayer layer;
    layer.sample = pcmsample(samples, 1, kSoundRate);
    patch.layers.push_back(layer);
    const std::vector<uint8_t> bytes = writetaggedpatch(patch);
    const std::string path = (folder / (name + ".pat")).string();
    if (!writeoutput(path, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
