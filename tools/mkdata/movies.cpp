#include "tools/mkdata/movies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/mkdata/marven.h"
#include "tools/mkdata/marven_holes.h"
#include "tools/mkdata/writers/movie_writer.h"

namespace mkdata {
namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// ---- drawing -------------------------------------------------------------

struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
  }
  void rect(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  void ellipse(double cx, double cy, double rx, double ry, uint32_t c) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
      for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1) set(x, y, c);
      }
  }
};

uint32_t rgb(int r, int g, int b) {
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}
uint32_t mix(uint32_t a, uint32_t b, double t) {
  auto ch = [&](int s) { return int(std::lround(((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t)); };
  return rgb(ch(16), ch(8), ch(0));
}

// A 5 x 7 face for the few words the movies show.
const char* glyph(char c) {
  switch (c) {
    case '0': return "01110100011001110101110011000101110";
    case '1': return "00100011000010000100001000010001110";
    case '2': return "01110100010000100010001000100011111";
    case '3': return "11111000100010000010000011000101110";
    case '4': return "00010001100101010010111110001000010";
    case '5': return "11111100001111000001000011000101110";
    case '6': return "00110010001000011110100011000101110";
    case '7': return "11111000010001000100010000100001000";
    case '8': return "01110100011000101110100011000101110";
    case '9': return "01110100011000101111000010001001100";
    case 'A': return "01110100011000111111100011000110001";
    case 'D': return "11100100101000110001100011001011100";
    case 'E': return "11111100001000011110100001000011111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'L': return "10000100001000010000100001000011111";
    case 'M': return "10001110111010110101100011000110001";
    case 'N': return "10001100011100110101100111000110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'P': return "11110100011000111110100001000010000";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'V': return "10001100011000110001100010101000100";
    case 'W': return "10001100011000110101101011010101010";
    case 'Y': return "10001100011000101010001000010000100";
    case 'B': return "11110100011000111110100011000111110";
    default: return nullptr;
  }
}

// Text with a one-pixel shadow, each dot a square of the given size.
void text(Canvas& c, int x, int y, const std::string& s, int size, uint32_t colour) {
  for (int pass = 0; pass < 2; ++pass) {
    const int off = pass == 0 ? std::max(1, size / 2) : 0;
    const uint32_t col = pass == 0 ? 0x101010 : colour;
    int cx = x;
    for (char ch : s) {
      if (const char* g = glyph(ch))
        for (int r = 0; r < 7; ++r)
          for (int k = 0; k < 5; ++k)
            if (g[r * 5 + k] == '1') c.rect(cx + k * size + off, y + r * size + off, cx + (k + 1) * size + off, y + (r + 1) * size + off, col);
      cx += 6 * size;
    }
  }
}

// A small deterministic generator for the layouts and the noise.
struct Lcg {
  uint32_t s;
  explicit Lcg(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
  double unit() { return (next() >> 8) / double(1 << 24); }
};

// ---- the hole overviews ------------------------------------------------------

constexpr int kHoleW = 384, kHoleH = 288, kHoleFrames = 30;

// A pond of the hole as the picture shows it: centre and half axes in
// pixels.
struct PondSpot {
  double x, y, rx, ry;
};

struct OverviewPlan {
  int number, par, yards;
  // The course's route from the back tee: yards to the aiming point, and
  // the headings of its two legs (degrees, + to the right).
  double firstLeg, heading1, heading2;
  double centre = 192;  // the picture's x of the back tee, the route centred across it
  double teey, greeny;
  double greenx;
  std::vector<PondSpot> ponds;  // where the course's own hole has its water
  std::vector<PondSpot> bunkers;
};

// The picture is drawn wider than true, so across the route a yard takes
// more pixels than along it.
constexpr double kAcross = 1.6;

// The fairway's centre at a height: from the tee up to the green (holes
// play toward decreasing y), following the course's own hole so that the
// picture bends where the hole does.
double fairwayx(const OverviewPlan& p, double y) {
  const double along = std::clamp((p.teey - y) / (p.teey - p.greeny), 0.0, 1.0) * p.yards;
  const double first = std::min(along, p.firstLeg), second = std::max(0.0, along - p.firstLeg);
  const double across = first * std::sin(p.heading1 * kPi / 180) + second * std::sin(p.heading2 * kPi / 180);
  return p.centre + across * kAcross;
}

// The height of a spot of the course's plan (along > 0 from the back tee,
// else back from the cup).
double spoty(const OverviewPlan& p, const RouteSpot& at) {
  const double along = at.along > 0 ? at.along : p.yards + at.along;
  const double t = std::clamp(along / std::max(1, p.yards), 0.0, 1.0);
  return p.teey + (p.greeny - p.teey) * t;
}

// The ponds and bunkers of the course's hole along the picture's route: a
// person reads from the overview which holes have water and sand, and on
// which side.
std::vector<PondSpot> pondsof(const OverviewPlan& p) {
  const double perYard = (p.teey - p.greeny) / std::max(1, p.yards);
  std::vector<PondSpot> spots;
  for (const Pond& pond : marvenplan(p.number).ponds) {
    const double y = spoty(p, pond.at);
    spots.push_back({fairwayx(p, y) + pond.at.side * kAcross, y, std::max(8.0, pond.across * kAcross),
                     std::max(5.0, pond.lengthways * perYard)});
  }
  return spots;
}
std::vector<PondSpot> bunkersof(const OverviewPlan& p) {
  std::vector<PondSpot> spots;
  for (const Bunker& b : marvenplan(p.number).bunkers) {
    const double y = spoty(p, b.at);
    spots.push_back({fairwayx(p, y) + b.at.side * kAcross, y, std::max(6.0, b.radius * kAcross), 5.0});
  }
  return spots;
}

OverviewPlan holeplan(int hole) {
  static const ScoreCardFacts card = marvenscorecard();
  const HolePlan& course = marvenplan(hole + 1);
  OverviewPlan p;
  p.number = hole + 1;
  p.par = card.par[size_t(hole)];
  p.yards = card.lengths[0][size_t(hole)];
  // A par 3 is one leg to its green; the others bend at their aiming point.
  p.firstLeg = p.par == 3 ? p.yards : course.firstLeg;
  p.heading1 = course.heading;
  p.heading2 = course.heading + (p.par == 3 ? 0 : course.turn);
  p.teey = p.par == 3 ? 220 : 262;
  p.greeny = p.par == 5 ? 36 : 52;
  // The route's sideways run sits in the middle of the picture.
  const double turnx = fairwayx(p, p.teey + (p.greeny - p.teey) * (p.firstLeg / std::max(1, p.yards))),
               endx = fairwayx(p, p.greeny);
  p.centre = 192 - (std::min({192.0, turnx, endx}) + std::max({192.0, turnx, endx}) - 2 * 192) / 2;
  p.greenx = fairwayx(p, p.greeny);
  p.ponds = pondsof(p);
  p.bunkers = bunkersof(p);
  return p;
}

Canvas holebackground(const OverviewPlan& p) {
  Canvas c(kHoleW, kHoleH, 0);
  for (int y = 0; y < kHoleH; ++y)
    for (int x = 0; x < kHoleW; ++x) c.set(x, y, rgb(34 + y / 24, 92 + y / 12, 40));
  Lcg r(uint32_t(p.number * 7 + 3));
  // Trees along both sides.
  for (int i = 0; i < 26; ++i) {
    const double y = 20 + r.unit() * 250;
    const double side = (i & 1) ? 1 : -1;
    const double x = fairwayx(p, std::clamp(y, p.greeny, p.teey)) + side * (62 + r.unit() * 70);
    c.ellipse(x, y, 11 + r.unit() * 6, 10 + r.unit() * 5, rgb(18, 60, 26));
  }
  for (const PondSpot& w : p.ponds) c.ellipse(w.x, w.y, w.rx, w.ry, rgb(40, 90, 170));
  // Fairway: a band of discs along the path (par 3s are carried to the green).
  if (p.par > 3)
    for (double y = p.greeny + 30; y <= p.teey - 40; y += 2) c.ellipse(fairwayx(p, y), y, 30, 6, rgb(86, 170, 70));
  // The hole's bunkers, then the green with its flag.
  for (const PondSpot& b : p.bunkers) c.ellipse(b.x, b.y, b.rx, b.ry, rgb(222, 206, 150));
  c.ellipse(p.greenx, p.greeny, 24, 17, rgb(110, 200, 90));
  c.rect(int(p.greenx), int(p.greeny) - 18, int(p.greenx) + 2, int(p.greeny), rgb(240, 240, 240));
  c.rect(int(p.greenx) + 2, int(p.greeny) - 18, int(p.greenx) + 12, int(p.greeny) - 12, rgb(220, 30, 30));
  // Tee.
  c.rect(int(fairwayx(p, p.teey)) - 10, int(p.teey) - 5, int(fairwayx(p, p.teey)) + 10, int(p.teey) + 5, rgb(96, 180, 80));
  char line[40];
  std::snprintf(line, sizeof line, "HOLE %d", p.number);
  text(c, 12, 10, line, 2, 0xFFFFFF);
  std::snprintf(line, sizeof line, "PAR %d  %d YDS", p.par, p.yards);
  text(c, 12, kHoleH - 24, line, 2, 0xFFFFFF);
  return c;
}

std::vector<uint32_t> holeframe(int hole, int frame) {
  const OverviewPlan p = holeplan(hole);
  Canvas c = holebackground(p);
  // The ball's flight from the tee to the green, with its shadow on the
  // ground and the ball above it at the top of the arc.
  const double t = std::min(1.0, frame / double(kHoleFrames - 6));
  const double y = p.teey + (p.greeny - p.teey) * t;
  const double x = fairwayx(p, y);
  const double lift = std::sin(t * kPi) * 26;
  c.ellipse(x + lift * 0.4, y, 3, 2, rgb(20, 50, 20));
  c.ellipse(x, y - lift, 3, 3, 0xFFFFFF);
  return c.px;
}

std::vector<int16_t> holesound(int hole) {
  // The strike, then the air of the flight fading to the landing.
  const int n = kRate * kHoleFrames / MOVIE_FPS;
  std::vector<int16_t> s(static_cast<size_t>(n));
  Lcg r(uint32_t(hole + 100));
  double lp = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / double(kRate);
    const double strike = t < 0.05 ? std::exp(-t * 90) * std::sin(2 * kPi * 1800 * t) : 0;
    lp += 0.08 * ((r.unit() * 2 - 1) - lp);
    const double air = lp * std::sin(std::min(1.0, t / 1.6) * kPi) * 0.9;
    s[size_t(i)] = int16_t(std::lround((strike * 0.7 + air) * 9000));
  }
  return s;
}

// ---- the course tour ----------------------------------------------------------

constexpr int kTourW = 320, kTourH = 240, kTourFrames = 60, kTourStep = 4;

const Canvas& tourpanorama() {
  static const Canvas pano = [] {
    const int w = kTourW + kTourStep * kTourFrames;
    Canvas c(w, kTourH, 0);
    for (int y = 0; y < kTourH; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t col;
        const double hill = 120 + 18 * std::sin(x / 47.0) + 9 * std::sin(x / 13.0 + 1);
        if (y < 96)
          col = mix(rgb(90, 150, 230), rgb(200, 225, 250), y / 96.0);
        else if (y < hill)
          col = mix(rgb(30, 80, 150), rgb(60, 120, 180), (y - 96) / 40.0);
        else
          col = mix(rgb(60, 140, 60), rgb(40, 110, 40), (y - hill) / 120.0);
        c.set(x, y, col);
      }
    // Greens with their flags, fairways and bunkers along the coast.
    Lcg r(77);
    for (int i = 0; i < 9; ++i) {
      const double x = 30 + i * 62 + r.unit() * 20, y = 170 + r.unit() * 40;
      c.ellipse(x, y + 12, 36, 8, rgb(90, 176, 76));
      c.ellipse(x, y, 16, 6, rgb(120, 205, 96));
      c.ellipse(x + 20, y + 4, 7, 3, rgb(222, 206, 150));
      c.rect(int(x), int(y) - 14, int(x) + 1, int(y), rgb(240, 240, 240));
      c.rect(int(x) + 1, int(y) - 14, int(x) + 8, int(y) - 10, rgb(220, 30, 30));
    }
    text(c, 12, 12, "MARVEN BAY", 3, 0xFFFFFF);
    return c;
  }();
  return pano;
}

std::vector<uint32_t> tourframe(int frame) {
  const Canvas& p = tourpanorama();
  std::vector<uint32_t> out(size_t(kTourW) * kTourH);
  const int off = kTourStep * frame;
  for (int y = 0; y < kTourH; ++y)
    std::copy_n(&p.px[size_t(y) * size_t(p.w) + size_t(off)], kTourW, &out[size_t(y) * kTourW]);
  return out;
}

std::vector<int16_t> toursound() {
  // Waves on the shore: slow swells of filtered noise.
  const int n = kRate * kTourFrames / MOVIE_FPS;
  std::vector<int16_t> s(static_cast<size_t>(n));
  Lcg r(5);
  double lp = 0, lp2 = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / double(kRate);
    lp += 0.05 * ((r.unit() * 2 - 1) - lp);
    lp2 += 0.2 * (lp - lp2);
    const double swell = 0.35 + 0.65 * std::pow(std::sin(t * kPi / 1.9), 2);
    const double fade = std::min(1.0, std::min(t / 0.3, (n / double(kRate) - t) / 0.4));
    s[size_t(i)] = int16_t(std::lround(lp2 * swell * fade * 14000));
  }
  return s;
}

// ---- the winner's movie ---------------------------------------------------------

constexpr int kWinW = 320, kWinH = 240, kWinFrames = 45;

const Canvas& winnerbackground() {
  static const Canvas bg = [] {
    Canvas c(kWinW, kWinH, 0);
    for (int y = 0; y < kWinH; ++y)
      for (int x = 0; x < kWinW; ++x) {
        const double d = std::hypot(x - 160.0, y - 110.0) / 200.0;
        c.set(x, y, mix(rgb(40, 60, 140), rgb(8, 12, 40), std::min(1.0, d)));
      }
    const uint32_t gold = rgb(230, 184, 60), dark = rgb(170, 120, 30);
    c.ellipse(160, 92, 40, 34, gold);           // the cup
    c.rect(120, 58, 201, 92, gold);
    c.ellipse(116, 86, 14, 20, dark);           // handles
    c.ellipse(116, 86, 8, 13, rgb(30, 45, 110));
    c.ellipse(204, 86, 14, 20, dark);
    c.ellipse(204, 86, 8, 13, rgb(30, 45, 110));
    c.rect(152, 124, 169, 150, dark);           // stem and base
    c.rect(132, 150, 189, 164, gold);
    c.rect(124, 164, 197, 174, dark);
    text(c, 89, 190, "WINNER", 4, rgb(250, 230, 120));
    return c;
  }();
  return bg;
}

std::vector<uint32_t> winnerframe(int frame) {
  Canvas c = winnerbackground();
  // Sparkles that come and go around the cup.
  for (int i = 0; i < 10; ++i) {
    Lcg r(uint32_t(i * 31 + frame / 3));
    const int x = 40 + int(r.unit() * 240), y = 20 + int(r.unit() * 150);
    if (std::abs(x - 160) < 60 && y > 50 && y < 175) continue;
    const uint32_t col = rgb(255, 250, 200);
    c.rect(x - 4, y, x + 5, y + 1, col);
    c.rect(x, y - 4, x + 1, y + 5, col);
  }
  return c.px;
}

std::vector<int16_t> winnersound() {
  // A fanfare: a rising arpeggio, then the chord held and faded.
  const int n = kRate * kWinFrames / MOVIE_FPS;
  std::vector<int16_t> s(static_cast<size_t>(n));
  const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
  for (int i = 0; i < n; ++i) {
    const double t = i / double(kRate);
    double v = 0;
    for (int k = 0; k < 4; ++k) {
      const double start = 0.25 * k;
      if (t < start) continue;
      const double u = t - start;
      const double env = std::min(1.0, u / 0.02) * (t < 1.6 ? 1.0 : std::exp(-(t - 1.6) * 2.2));
      v += env * (std::sin(2 * kPi * notes[k] * u) + 0.3 * std::sin(4 * kPi * notes[k] * u));
    }
    s[size_t(i)] = int16_t(std::lround(v * 2600));
  }
  return s;
}

}  // namespace

std::vector<MovieFile> gamemovies() {
  std::vector<MovieFile> m;
  m.push_back({"DATA/VIDEO/winner.uv", kWinW, kWinH, kWinFrames});
  m.push_back({"DATA/COURSES/MARVEN/VIDEO/MARVEN.uv", kTourW, kTourH, kTourFrames});
  for (int h = 1; h <= 18; ++h) {
    char name[64];
    std::snprintf(name, sizeof name, "DATA/COURSES/MARVEN/VIDEO/hole%02d.uv", h);
    m.push_back({name, kHoleW, kHoleH, kHoleFrames});
  }
  return m;
}

namespace {
int holeof(const MovieFile& m) {
  const size_t at = m.path.rfind("hole");
  return at == std::string::npos ? -1 : std::atoi(m.path.c_str() + at + 4) - 1;
}
}  // namespace

std::vector<uint32_t> gamemovieframe(const MovieFile& movie, int frame) {
  if (movie.path.find("winner") != std::string::npos) return winnerframe(frame);
  const int hole = holeof(movie);
  if (hole >= 0) return holeframe(hole, frame);
  return tourframe(frame);
}

bool writegamemovies(const std::string& root) {
  for (const MovieFile& m : gamemovies()) {
    const std::filesystem::path path = std::filesystem::path(root) / m.path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      std::fprintf(stderr, "mkdata: cannot create %s: %s\n", path.parent_path().c_str(), ec.message().c_str());
      return false;
    }
    MovieSpec spec;
    spec.width = m.width;
    spec.height = m.height;
    const int hole = holeof(m);
    spec.sound = m.path.find("winner") != std::string::npos ? winnersound() : hole >= 0 ? holesound(hole) : toursound();
    const std::vector<uint8_t> bytes =
        writemovie(spec, m.frames, [&](int i) { return gamemovieframe(m, i); });
    if (bytes.empty() || !writemoviefile(path.string(), bytes)) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
