#include "tools/mkdata/golfer_art.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "os/files.h"
#include "round/player/golfer_art.h"
#include "round/player/golfer_profiles.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
inline double rad(double degrees) { return degrees * kPi / 180.0; }

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double len(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline V3 unit(V3 a) { return a * (1.0 / len(a)); }
inline V3 lerp(V3 a, V3 b, double t) { return a + (b - a) * t; }
// Turned about the vertical through centre.
inline V3 turn(V3 p, V3 centre, double degrees) {
  const double c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
  const V3 d = p - centre;
  return centre + V3{d.x * c - d.y * s, d.x * s + d.y * c, d.z};
}

// The palette: four shades (light to dark) of each material from index
// 1; index 255 is clear. Each figure has its own colours.
enum Material { SKIN, SHIRT, TROUSERS, SHOES, CAP, GLOVE, SHAFT, HEAD, HAIR, kMaterials };
const uint32_t kMaterialColours[3][kMaterials] = {
    // The man: a blue shirt, dark trousers, a white cap.
    {0xE0B090, 0x2F6FB8, 0x3A3A46, 0x2A1E16, 0xF2F2F2, 0xFAFAFA, 0xB8BCC4, 0x50545C, 0x4A3020},
    // The tall man: a red shirt, khaki trousers, a navy cap.
    {0xD8A47C, 0xB83A3A, 0xB8A47A, 0x2A1E16, 0x2A3C62, 0xFAFAFA, 0xB8BCC4, 0x50545C, 0x2A2018},
    // The woman: a pink shirt, navy trousers, tan shoes, a white cap, brown
    // hair.
    {0xF0C4A4, 0xD85C9A, 0x34426C, 0x8A6A50, 0xF2F2F2, 0xFAFAFA, 0xB8BCC4, 0x50545C, 0x8A5A2C},
};
constexpr int kShades = 4;

std::vector<uint16_t> golferpalette(GolferBuild build = GolferBuild::man) {
  std::vector<uint16_t> pal(256, 0);
  for (int m = 0; m < kMaterials; ++m)
    for (int s = 0; s < kShades; ++s) {
      const Rgb c = scale(rgb(kMaterialColours[int(build)][m]), 1.08 - 0.2 * s);
      const uint32_t p = pack(c);
      pal[1 + m * kShades + s] = uint16_t(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
    }
  return pal;
}

// A thick segment of the figure: from a to b, radius ra to rb (in golfer
// heights), of one material.
struct Limb {
  V3 a, b;
  double ra, rb;
  Material m;
};

// How each swing group swings: the top of the backswing and the end of the
// follow-through as angles of the arms in the swing plane, the club's length
// and lie, the body's share of the turn.
struct SwingStyle {
  double top, finish;  // degrees
  double clubLength;   // golfer heights
  double ballOut;      // the ball's distance in front of the feet
  double cock;         // the wrists' most, degrees
  double bodyTurn;     // the shoulders' share of the arms' angle
  double spineBend;    // degrees forward at address
};
const SwingStyle kStyles[kSwingKinds] = {
    {125, -135, 0.50, 0.34, 105, 0.7, 36},  // normal: an iron
    {132, -140, 0.60, 0.42, 110, 0.7, 30},  // wood: longer, flatter
    {80, -80, 0.48, 0.32, 50, 0.45, 38},    // short swing: a wedge
    {22, -24, 0.46, 0.27, 0, 0.08, 42},     // putt
    {22, -24, 0.46, 0.27, 0, 0.08, 42},     // holed putt, then the fist goes up
};

inline double ease(double t) { return t * t * (3 - 2 * t); }

// The pose of frame f (1-based) of n with impact at frame i.
struct Pose {
  double arms;      // the arms' angle in the swing plane, + back, - through
  double cock;      // the wrists, same sign
  double finish;    // 0 at impact to 1 at the end of the follow-through
  double celebrate; // 0 to 1: the trail arm raised
  double raise;     // 0 to 1: the putter lifted up before the body
  double stand;     // 0 to 1: the back straightened from the address bend
};

Pose poseat(const SwingStyle& st, int group, int f, int n, int impact) {
  const int hold = 4;
  const bool putt = group >= 3;
  const int down = putt ? 6 : 7;  // frames from the top to the ball
  const int top = std::max(hold + 2, impact - down);
  const int done = std::min(n, impact + (putt ? 8 : 11));
  Pose p{0, 0, 0, 0, 0, 0};
  if (f > n) {
    // The reaction: the golfer stands up with the putter raised before the
    // body; after a holed long putt the trail fist then pumps three times.
    // The short putt's reaction also follows one that stops by the hole,
    // so it celebrates nothing.
    const int r = f - n;
    p.arms = st.finish;
    p.raise = std::min(1.0, r / 4.0);
    p.stand = p.raise;
    if (group == 4) p.celebrate = r <= 4 ? r / 4.0 : 0.55 + 0.45 * std::cos((r - 4) * kPi / 2.0);
    return p;
  }
  if (f <= hold) return p;
  if (f <= top) {
    const double t = ease(double(f - hold) / double(top - hold));
    p.arms = st.top * t;
    p.cock = st.cock * std::min(1.0, t * 1.3);
  } else if (f <= impact) {
    const double t = double(f - top) / double(impact - top);
    p.arms = st.top * (1.0 - t * t);
    p.cock = st.cock * (1.0 - t * t * t * t);  // the lag: the wrists go last
  } else {
    const double t = f >= done ? 1.0 : ease(double(f - impact) / double(done - impact));
    p.arms = st.finish * t;
    p.cock = -st.cock * t;
    p.finish = putt ? 0.0 : t;  // a putter keeps still over the ball
  }
  if (group == 4 && f > done) p.celebrate = p.stand = std::min(1.0, double(f - done) / 6.0);
  return p;
}

// The figure of one pose: a right-handed golfer facing -y, the line of play
// along +x, feet on z = 0, one golfer height tall; the ball in front.
std::vector<Limb> figure(const SwingStyle& st, const Pose& p, V3* ballOut, GolferBuild build = GolferBuild::man) {
  const V3 ball{0.03, -st.ballOut, 0.02};
  *ballOut = ball;
  const double hipTurn = std::clamp(p.arms * st.bodyTurn * 0.45, -80.0, 45.0) - p.finish * 30.0;
  const double shoulderTurn = std::clamp(p.arms * st.bodyTurn, -95.0, 95.0);
  const double bend = rad(st.spineBend * (1.0 - 0.7 * std::max(p.finish, p.stand)));
  const V3 pelvis{0.0 + 0.04 * p.finish, 0.04 - 0.03 * p.finish, 0.50};
  const double spine = 0.30;
  const V3 neck = pelvis + V3{0, -spine * std::sin(bend), spine * std::cos(bend)};
  const V3 head = neck + V3{0, -0.05 * std::sin(bend) - 0.02, 0.085};
  const V3 lShoulder = turn(neck + V3{0.105, 0.0, -0.015}, neck, -shoulderTurn);
  const V3 rShoulder = turn(neck + V3{-0.105, 0.0, -0.015}, neck, -shoulderTurn);
  const V3 lHip = turn(pelvis + V3{0.07, 0, 0}, pelvis, -hipTurn);
  const V3 rHip = turn(pelvis + V3{-0.07, 0, 0}, pelvis, -hipTurn);
  const V3 lFoot{0.13, 0.0, 0.02};
  V3 rFoot{-0.13, 0.0, 0.02};
  V3 lKnee{0.12, -0.05, 0.26};
  V3 rKnee{-0.12, -0.05, 0.26};
  // The finish: the trail knee comes through and its heel comes up.
  rKnee = lerp(rKnee, V3{0.0, -0.07, 0.28}, p.finish);
  rFoot = lerp(rFoot, V3{-0.11, 0.02, 0.05}, p.finish);

  // The swing plane: the line of play u and the way from the hub down to
  // the ball v. The hands go round the hub in it.
  const V3 hub = neck + V3{0, -0.02, -0.03};
  const V3 u{1, 0, 0};
  const double arm = 0.36;
  const V3 toBall = unit(ball - hub);
  const V3 v = unit(toBall - u * (toBall.x));
  auto inPlane = [&](double degrees) { return v * std::cos(rad(degrees)) - u * std::sin(rad(degrees)); };
  const V3 swingHands = hub + inPlane(p.arms) * arm;
  // Raised, the hands come up to the chest with the club pointing skyward.
  const V3 hands = lerp(swingHands, hub + V3{0.04, -0.22, 0.02}, p.raise);
  const V3 swingClub = inPlane(p.arms + p.cock);
  const V3 clubDir = unit(lerp(swingClub, unit(V3{0.25, -0.3, 1.0}), p.raise));
  const V3 clubHead = hands + clubDir * st.clubLength;
  const V3 toe = clubHead + (p.arms > -1 && p.arms < 1 ? u * 0.035 : clubDir * 0.03);

  std::vector<Limb> limbs;
  auto limb = [&](V3 a, V3 b, double ra, double rb, Material m) { limbs.push_back({a, b, ra, rb, m}); };
  // Legs and shoes.
  limb(lHip, lKnee, 0.05, 0.042, TROUSERS);
  limb(lKnee, lFoot, 0.042, 0.035, TROUSERS);
  limb(rHip, rKnee, 0.05, 0.042, TROUSERS);
  limb(rKnee, rFoot, 0.042, 0.035, TROUSERS);
  limb(lFoot + V3{0, 0.0, -0.005}, lFoot + V3{0.01, -0.07, -0.005}, 0.026, 0.024, SHOES);
  limb(rFoot + V3{0, 0.0, -0.005}, rFoot + V3{0.0, -0.07, -0.01}, 0.026, 0.024, SHOES);
  // Body: the hips and the chest.
  limb(lHip, rHip, 0.06, 0.06, TROUSERS);
  limb(pelvis + V3{0, 0, 0.04}, neck + V3{0, 0, -0.05}, 0.085, 0.095, SHIRT);
  limb(lShoulder, rShoulder, 0.05, 0.05, SHIRT);
  // Arms to the hands; with the holed putt the trail arm punches the air.
  const V3 fist = rShoulder + V3{-0.04, 0.0, 0.33};
  const V3 rHand = lerp(hands, fist, p.celebrate);
  const V3 rElbow = lerp(lerp(rShoulder, rHand, 0.5) + V3{0, 0.02, 0}, rShoulder + V3{-0.12, 0, 0.1}, p.celebrate);
  const V3 lElbow = lerp(lShoulder, hands, 0.5);
  limb(lShoulder, lElbow, 0.034, 0.03, SHIRT);
  limb(lElbow, hands, 0.028, 0.024, SKIN);
  limb(rShoulder, rElbow, 0.034, 0.03, SHIRT);
  limb(rElbow, rHand, 0.028, 0.024, SKIN);
  limb(hands, hands + clubDir * 0.03, 0.027, 0.027, GLOVE);
  if (p.celebrate > 0) limb(rHand, rHand, 0.03, 0.03, SKIN);
  // The club.
  limb(hands, clubHead, 0.007, 0.006, SHAFT);
  limb(clubHead, toe, 0.018, 0.02, HEAD);
  // Neck, head and cap.
  limb(neck, head, 0.03, 0.03, SKIN);
  limb(head, head, 0.058, 0.058, SKIN);
  limb(head + V3{0, 0.005, 0.03}, head + V3{0, -0.02, 0.035}, 0.05, 0.045, CAP);
  limb(head + V3{0, -0.04, 0.02}, head + V3{0, -0.085, 0.015}, 0.015, 0.012, CAP);  // the peak
  // The woman's hair, tied back below the cap (she faces -y: behind is +y).
  if (build == GolferBuild::woman) {
    limb(head + V3{0, 0.03, 0.0}, head + V3{0, 0.035, -0.035}, 0.05, 0.04, HAIR);
    limb(head + V3{0, 0.06, 0.0}, head + V3{0, 0.085, -0.075}, 0.024, 0.014, HAIR);
  }
  return limbs;
}

struct Frame {
  int w, h;
  std::vector<uint8_t> px;
  int hotx, hoty;
};

// Draws the limbs as seen from the view (orthographic), far ones first.
Frame render(const std::vector<Limb>& limbs, V3 ball, GolferView view, int frameHeight) {
  // Screen right and the direction the view looks along.
  const V3 right = view == GolferView::back ? V3{0, -1, 0} : V3{1, 0, 0};
  const V3 ahead = view == GolferView::back ? V3{1, 0, 0} : V3{0, 1, 0};
  auto dot = [](V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const double s = frameHeight;  // pixels per golfer height
  Frame f;
  f.h = frameHeight;
  f.w = int(std::lround(s * (view == GolferView::back ? 1.1 : 1.3)));
  const double cx = view == GolferView::back ? f.w * 0.42 : f.w * 0.5;
  const double ground = f.h - 2.0;
  // Index 255 is the key of 8-bit shapes: what no limb covers stays clear.
  f.px.assign(size_t(f.w) * size_t(f.h), 255);
  auto sx = [&](V3 p) { return cx + s * dot(p, right); };
  auto sy = [&](V3 p) { return ground - s * p.z; };
  f.hotx = int(std::lround(sx(ball)));
  f.hoty = int(std::lround(sy(ball)));

  std::vector<const Limb*> order;
  for (const Limb& l : limbs) order.push_back(&l);
  // Painter's order: the farthest along the view first.
  std::stable_sort(order.begin(), order.end(), [&](const Limb* a, const Limb* b) {
    return dot(a->a + a->b, ahead) > dot(b->a + b->b, ahead);
  });
  for (const Limb* l : order) {
    const double ax = sx(l->a), ay = sy(l->a), bx = sx(l->b), by = sy(l->b);
    const double ra = std::max(0.6, l->ra * s), rb = std::max(0.6, l->rb * s);
    const double rmax = std::max(ra, rb);
    const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - rmax)));
    const int x1 = std::min(f.w - 1, int(std::ceil(std::max(ax, bx) + rmax)));
    const int y0 = std::max(0, int(std::floor(std::min(ay, by) - rmax)));
    const int y1 = std::min(f.h - 1, int(std::ceil(std::max(ay, by) + rmax)));
    const double dx = bx - ax, dy = by - ay, dd = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5 - ax, py = y + 0.5 - ay;
        const double t = dd > 0 ? std::clamp((px * dx + py * dy) / dd, 0.0, 1.0) : 0.0;
        const double qx = px - t * dx, qy = py - t * dy;
        const double r = ra + (rb - ra) * t;
        const double d = std::sqrt(qx * qx + qy * qy);
        if (d > r) continue;
        // Lit from the upper left: the side of the limb facing it is light.
        const double lit = r > 1.0 ? (-qx - qy) / (r * 1.414) : 0.0;
        const int shade = std::clamp(int(std::floor((1.0 - lit) * 2.0 * (0.6 + 0.4 * d / r))), 0, kShades - 1);
        f.px[size_t(y) * f.w + x] = uint8_t(1 + l->m * kShades + shade);
      }
  }
  return f;
}

// Frame n of a bank: 8-bit through the bank's palette, packed, clear at
// the key.
ShapeImage frameimage(const Frame& fr, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", n);
  ShapeImage im = shape8(name, uint16_t(fr.w), uint16_t(fr.h), fr.px, {});
  im.centrex = int16_t(fr.hotx);
  im.centrey = int16_t(fr.hoty);
  im.translucent = true;
  im.packed = true;
  return im;
}

}  // namespace

GolferBuild golferbuildof(const std::string& bankName) {
  const size_t slash = bankName.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? bankName : bankName.substr(slash + 1);
  auto starts = [&](const char* code) {
    return name.size() >= 2 && std::tolower(static_cast<unsigned char>(name[0])) == code[0] &&
           std::tolower(static_cast<unsigned char>(name[1])) == code[1];
  };
  return starts("wo") ? GolferBuild::woman : starts("mt") ? GolferBuild::tall : GolferBuild::man;
}

std::vector<ShapeImage> golferswingbank(int group, GolferView view, int frames, int impactFrame, int frameHeight,
                                        int reactionFrames, GolferBuild build) {
  group = std::clamp(group, 0, kSwingKinds - 1);
  const SwingStyle& st = kStyles[group];
  std::vector<ShapeImage> bank;
  bank.push_back(palette16shape("!pal", golferpalette(build)));
  for (int f = 1; f <= frames + std::max(0, reactionFrames); ++f) {
    V3 ball;
    const std::vector<Limb> limbs = figure(st, poseat(st, group, f, frames, impactFrame), &ball, build);
    bank.push_back(frameimage(render(limbs, ball, view, frameHeight), f));
  }
  return bank;
}

std::vector<ShapeImage> caddiebank(bool front, int frameHeight) {
  // Upright, the arms hanging and the hands together before the body; no
  // club to speak of.
  const SwingStyle standing{0, 0, 0.0, 0.10, 0, 0.0, 6};
  V3 hands;
  std::vector<Limb> limbs = figure(standing, Pose{0, 0, 0, 0, 0, 0}, &hands);
  // The bag stood at his side, leaning on him: a dark tube with a white
  // band at its mouth and the clubs' heads standing out of it.
  const V3 foot{0.24, 0.02, 0.03}, mouth{0.20, 0.0, 0.74};
  limbs.push_back({foot, mouth, 0.075, 0.08, HEAD});
  limbs.push_back({lerp(foot, mouth, 0.93), mouth, 0.085, 0.085, CAP});
  for (int k = 0; k < 4; ++k) {
    const V3 top = mouth + V3{-0.03 + 0.02 * k, 0.01 * (k % 2), 0.08 + 0.015 * (k % 3)};
    limbs.push_back({mouth, top, 0.012, 0.012, SHAFT});
    limbs.push_back({top, top + V3{0.03, 0.0, 0.0}, 0.018, 0.016, HEAD});
  }
  Frame fr = render(limbs, hands, front ? GolferView::front : GolferView::back, frameHeight);
  // Stood on its feet: the hot spot at the bottom of the middle.
  fr.hotx = fr.w / 2;
  fr.hoty = fr.h - 2;
  return {palette16shape("!pal", golferpalette()), frameimage(fr, 1)};
}

bool writegolferart(const std::string& outdir, uint64_t* bytes) {
  namespace fs = std::filesystem;
  const fs::path golfer = fs::path(outdir) / "DATA" / "GOLFER";
  std::error_code ec;
  for (const fs::path& d : {golfer, golfer / "PIP", golfer / "SINGLE"}) {
    fs::create_directories(d, ec);
    if (ec) {
      std::fprintf(stderr, "mkdata: cannot create %s: %s\n", d.c_str(), ec.message().c_str());
      return false;
    }
  }
  // Both variants of the table, each file once: golfers share figures
  // through their names, and the figure a name stands for is the first
  // golfer's that names it.
  auto saved = std::make_unique<GolferProfileTable>(gGolferProfiles);
  std::map<std::string, bool> written;
  // A bank's bytes by what draws it: each bank stands in two folders, and
  // golfers of one build share it under other names; it is drawn and
  // packed once.
  std::map<std::array<int, 7>, std::vector<uint8_t>> drawn;
  auto put = [](const fs::path& path, const std::vector<uint8_t>& b) {
    if (!b.empty() && writeoutput(path.string(), b.data(), b.size())) return true;
    std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return false;
  };
  uint64_t total = 0;
  bool ok = true;
  for (int variant = 0; variant < 2 && ok; ++variant) {
    LoadDefaultGolferProfiles();
    if (variant == 1) gGolferProfiles = AltGolferProfiles();
    for (int32_t id = 0; id < GetProfileGolferCount() && ok; ++id) {
      const int32_t* swing = gGolferProfiles.figure[id];
      for (int group = 0; group < kSwingKinds && ok; ++group) {
        for (int entry = 0; entry < 3 && ok; ++entry) {
          const SwingImageEntry* e = GetSwingArtEntry(id, group, entry);
          std::string name(e->file, strnlen(e->file, sizeof e->file));
          // The single views are named "single\..." below the golfer folder.
          const bool single = entry == 2;
          if (single && name.rfind("single\\", 0) == 0) name = name.substr(7);
          const GolferView view = entry == 1 ? GolferView::front : GolferView::back;
          const int frames = single ? 1 : e->frames;
          const int impact = swing[entry == 1 ? kSwingImpactFront : kSwingImpactBack] & 0xFFFF;
          std::vector<fs::path> places;
          if (single)
            places = {golfer / "SINGLE" / name};
          else
            places = {golfer / name, golfer / "PIP" / name};
          for (const fs::path& path : places) {
            if (written.count(path.string())) continue;
            written[path.string()] = true;
            // The one-frame view is the address of the back view's swing.
            const int reaction = !single && group >= 3 ? kPuttReactionFrames : 0;
            const GolferBuild build = golferbuildof(name);
            const std::array<int, 7> key{group, int(view), frames, single ? 2 : impact, swing[kSwingFrameHeight],
                                         reaction, int(build)};
            auto bank = drawn.find(key);
            if (bank == drawn.end())
              bank = drawn.emplace(key, shapebankbytes(golferswingbank(key[0], view, key[2], key[3], key[4], key[5], build)))
                         .first;
            if (!put(path, bank->second)) {
              ok = false;
              break;
            }
            total += fs::file_size(path, ec);
          }
        }
      }
    }
  }
  gGolferProfiles = *saved;
  // The caddies: the same figure for every number, in both sets.
  const std::vector<uint8_t> caddies[2] = {shapebankbytes(caddiebank(true, 200)), shapebankbytes(caddiebank(false, 200))};
  for (int n = 0; n < kCaddieNumbers && ok; ++n)
    for (const bool front : {true, false})
      for (const bool pip : {false, true}) {
        char name[16];
        std::snprintf(name, sizeof name, "c%d%c.fsh", n, front ? 'f' : 'b');
        const fs::path path = (pip ? golfer / "PIP" : golfer) / name;
        if (!put(path, caddies[front ? 0 : 1])) {
          ok = false;
          break;
        }
        total += fs::file_size(path, ec);
      }
  if (bytes) *bytes = total;
  return ok;
}

}  // namespace mkdata
