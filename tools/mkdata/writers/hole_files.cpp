/*
 * Builds the contents of the files that describe one hole: a header, the height and cell grids,
 * coarser copies of the cells, the tables of lie masks and the text of directives. LieMapBuilder
 * gathers run-length masks and gives out one-based record numbers, storing equal masks and equal
 * pairs of masks once. holearchive takes finished grids and tables as a HoleGridFiles, checks
 * their sizes, fills in coarse grids that were not supplied and returns the whole as an archive,
 * or one without members if something doesn't fit.
 */
#include "tools/mkdata/writers/hole_files.h"

#include <algorithm>
#include <cctype>

#include "lib/sys/byteorder.h"

namespace mkdata {

// Sixteen characters and the closing NUL; the header stores only the sixteen.
const char kHoleVersionTag[17] = "QRFADV HOLE V1.1";

// Codes the 256 cells of picture as runs: the low seven bits are the length, and the high bit is
// set where the cells equal value. A run stops at 127, so a picture that matches throughout
// becomes 0xFF, 0xFF, 0x82, which is 127 + 127 + 2.
std::vector<uint8_t> encodemask(const uint8_t* picture, uint8_t value) {
  std::vector<uint8_t> out;
  int p = 0;
  while (p < 256) {
    const bool in = picture[p] == value;
    int n = 1;
    while (p + n < 256 && n < 127 && (picture[p + n] == value) == in) ++n;
    out.push_back(static_cast<uint8_t>(n | (in ? 0x80 : 0)));
    p += n;
  }
  return out;
}

// Returns the offset of the codes in qmd_. Codes seen before are not stored again, so several
// records can name the same offset.
uint32_t LieMapBuilder::mask(const std::vector<uint8_t>& codes) {
  auto it = masks_.find(codes);
  if (it != masks_.end()) return it->second;
  const auto at = static_cast<uint32_t>(qmd_.size());
  qmd_.insert(qmd_.end(), codes.begin(), codes.end());
  masks_[codes] = at;
  return at;
}

// Returns the one-based number of the new record, or 0 when the level already holds 65535 and the
// next number would not fit 16 bits.
uint16_t LieMapBuilder::addrecord(uint8_t classA, const std::vector<uint8_t>& maskA, uint8_t classB,
                                  const std::vector<uint8_t>& maskB, Level level) {
  if (records(level) >= 0xFFFF) return 0;
  const uint32_t m1 = mask(maskA);
  // A pattern without a second mask names the first twice; class B 0
  // keeps the second from being read.
  const uint32_t m2 = classB ? mask(maskB) : m1;
  uint16_t pattern;
  auto it = patterns_.find({m1, m2});
  if (it != patterns_.end()) {
    pattern = it->second;
  } else {
    // Patterns are numbered from 0, eight bytes each: with three stored, qm2_ is 24 bytes long and
    // the new one becomes 3.
    pattern = static_cast<uint16_t>(qm2_.size() / 8);
    qm2_.resize(qm2_.size() + 8);
    putle32(&qm2_[qm2_.size() - 8], m1);
    putle32(&qm2_[qm2_.size() - 4], m2);
    patterns_[{m1, m2}] = pattern;
  }
  std::vector<uint8_t>& t = table(level);
  t.resize(t.size() + 8);
  // Taken after the resize, which may move the table and leave earlier pointers dangling.
  uint8_t* r = &t[t.size() - 8];
  r[0] = classA;
  r[1] = classB;
  putle16(r + 2, pattern);
  putle32(r + 4, 0);
  return static_cast<uint16_t>(records(level));
}

uint16_t LieMapBuilder::addoverlay(const std::vector<uint8_t>& overlay, Level level) {
  if (records(level) >= 0xFFFF) return 0;
  std::vector<uint8_t>& t = table(level);
  t.resize(t.size() + 8, 0);
  const auto r = static_cast<uint16_t>(records(level));
  setoverlay(r, overlay, level);
  return r;
}

void LieMapBuilder::setoverlay(uint16_t r, const std::vector<uint8_t>& overlay, Level level) {
  // 0 is what the add methods return for a full level, so passing that result on changes nothing.
  if (r == 0 || r > records(level)) return;
  // The codes for all 256 cells and for none get fixed values, 0xFFFFFFFF and 0, in place of an
  // offset; an empty overlay also counts as none. Because 0 means none, it can't name a mask at
  // the very start of the table.
  static const std::vector<uint8_t> kWhole{0xFF, 0xFF, 0x82}, kNone{0x7F, 0x7F, 0x02};
  uint32_t value = 0;
  if (overlay == kWhole) value = 0xFFFFFFFFu;
  else if (overlay != kNone && !overlay.empty()) value = mask(overlay);
  // Record r starts at (r - 1) * 8 and keeps its overlay in the last four bytes, so record 3 is
  // written at 20..23.
  putle32(&table(level)[(size_t(r) - 1) * 8 + 4], value);
}

std::vector<uint8_t> LieMapBuilder::qmd() const {
  // With no masks stored, the result is a single mask covering all cells at offset 1, the offset
  // that both halves of the default pair in qm2 name.
  if (qmd_.size() <= 1) return {0x00, 0xFF, 0xFF, 0x82};
  return qmd_;
}
std::vector<uint8_t> LieMapBuilder::qmt() const {
  if (qmt_.empty()) return std::vector<uint8_t>(8, 0);
  return qmt_;
}
std::vector<uint8_t> LieMapBuilder::qmb() const {
  if (qmb_.empty()) return std::vector<uint8_t>(8, 0);
  return qmb_;
}
std::vector<uint8_t> LieMapBuilder::qm2() const {
  if (qm2_.empty()) return {1, 0, 0, 0, 1, 0, 0, 0};
  return qm2_;
}

// Counts the points of a coarser grid. A point is kept if the step - 1 cells after it are on the
// grid too: width 100 at step 8 gives (99 - 7) / 8 = 11, so the last column is 88 and there are
// 12. A width below step still gives one column, since the division truncates toward zero.
std::pair<int32_t, int32_t> levelpoints(int32_t width, int32_t height, int32_t step) {
  const int32_t lastColumn = ((width - 1) - (step - 1)) / step * step;
  const int32_t lastRow = ((height - 1) - (step - 1)) / step * step;
  return {lastColumn / step + 1, lastRow / step + 1};
}

// Samples single cells without averaging, and only their third byte; the other three stay 0. At
// step 4 in a grid 100 wide, point 3 of row 2 is cell 12 + 8 * 100 = 812.
std::vector<uint8_t> coarsecells(const std::vector<uint8_t>& cells, int32_t width, int32_t height, int32_t step) {
  const auto [columns, rows] = levelpoints(width, height, step);
  std::vector<uint8_t> out(size_t(columns) * size_t(rows) * 4, 0);
  size_t k = 0;
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < columns; ++i, ++k)
      out[k * 4 + 2] = cells[(size_t(i) * step + size_t(j) * step * size_t(width)) * 4 + 2];
  return out;
}

// One more than the highest fourth byte from 1 to 127, or 0 if there is none. Bytes with the high
// bit set don't count: 5, 0x83 and 9 give 10.
int32_t objectidbound(const std::vector<uint8_t>& cells) {
  int32_t bound = 0;
  for (size_t k = 3; k < cells.size(); k += 4)
    if (cells[k] && !(cells[k] & 0x80)) bound = std::max<int32_t>(bound, cells[k] + 1);
  return bound;
}

// Numbers are little-endian: the grid size at 16 and 20, the object bound at 24, then three pins
// from 28, four tees from 40 and four aims from 56, ending at byte 71.
std::vector<uint8_t> holeheaderbytes(const HoleGridFiles& g) {
  std::vector<uint8_t> out(kHoleHeaderBytes, 0);
  std::copy_n(kHoleVersionTag, 16, out.begin());
  putle32(&out[16], uint32_t(g.width));
  putle32(&out[20], uint32_t(g.height));
  putle32(&out[24], uint32_t(objectidbound(g.cells)));
  for (size_t k = 0; k < 3; ++k) putle32(&out[28 + 4 * k], uint32_t(g.pinCells[k]));
  for (size_t k = 0; k < 4; ++k) putle32(&out[40 + 4 * k], uint32_t(g.teeCells[k]));
  for (size_t k = 0; k < 4; ++k) putle32(&out[56 + 4 * k], uint32_t(g.aimCells[k]));
  return out;
}

BigArchive holearchive(const std::string& base, const HoleGridFiles& g) {
  BigArchive a;
  const size_t n = size_t(g.width) * size_t(g.height);
  if (g.width <= 0 || g.height <= 0 || g.heights.size() != n || g.cells.size() != n * 4) return a;
  std::vector<uint8_t> cells = g.cells;
  // Removes the fourth byte of a pin or aim cell; a number off the grid is ignored. This comes
  // before holeheaderbytes, so the object bound counts only what is stored.
  auto clear = [&](int32_t c) {
    if (c >= 0 && size_t(c) < n) cells[size_t(c) * 4 + 3] = 0;
  };
  for (int32_t c : g.pinCells) clear(c);
  for (int32_t c : g.aimCells) clear(c);
  HoleGridFiles stored = g;
  stored.cells = cells;
  std::vector<uint8_t> heights(n * 4);
  for (size_t k = 0; k < n; ++k) putle32(&heights[k * 4], uint32_t(g.heights[k]));
  std::vector<uint8_t> coarse[3];
  for (int k = 0; k < 3; ++k) {
    // Steps 2, 4 and 8, for the QF2, QF4 and QF8 members.
    const int32_t step = 2 << k;
    if (g.coarse[size_t(k)].empty()) {
      coarse[k] = coarsecells(cells, g.width, g.height, step);
      continue;
    }
    const auto [columns, rows] = levelpoints(g.width, g.height, step);
    // A supplied grid is taken as it is, but only at the size coarsecells would have produced.
    if (g.coarse[size_t(k)].size() != size_t(columns) * size_t(rows) * 4) return a;
    coarse[k] = g.coarse[size_t(k)];
  }
  // Without coarse records, one plain record: the coarse cells name none.
  const std::vector<uint8_t> qmb = g.qmb.empty() ? std::vector<uint8_t>(8, 0) : g.qmb;
  const bool ok = a.add(base + ".MIS", holeheaderbytes(stored)) && a.add(base + ".QZH", heights, true) &&
                  a.add(base + ".QF1", cells, true) && a.add(base + ".QF2", coarse[0], true) &&
                  a.add(base + ".QF4", coarse[1], true) && a.add(base + ".QF8", coarse[2], true) &&
                  a.add(base + ".QMD", g.qmd, true) && a.add(base + ".QMT", g.qmt, true) &&
                  a.add(base + ".QMB", qmb, true) && a.add(base + ".QM2", g.qm2, true);
  // A fresh archive is returned because a may already hold the members added before the one that
  // failed.
  if (!ok) return BigArchive();
  return a;
}

// Sums the upper-case letters with the first counted twice: END is 2 * 69 + 78 + 68 = 284, or
// 0x11C. Characters above 127 count as negative.
uint16_t keywordhash(const std::string& word) {
  int h = 0;
  for (size_t k = 0; k < word.size(); ++k) {
    const int c = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(word[k])));
    h += k == 0 ? 2 * c : c;
  }
  return static_cast<uint16_t>(h);
}

// The number beside a word is its keywordhash, so a changed word needs a new number.
const DirectiveWord kDirectiveWords[] = {
    {HoleDirective::end, "END", 0x11C},
    {HoleDirective::object, "OBJECT", 0x206},
    {HoleDirective::sound, "SOUND", 0x1DC},
    {HoleDirective::horizon, "HORIZON", 0x271},
    {HoleDirective::texture, "TEXTURE", 0x285},
    {HoleDirective::nostripes, "NOSTRIPES", 0x315},
    {HoleDirective::texturefile, "TEXTUREFILE", 0x3A5},
    {HoleDirective::water, "HAZARDSURFACE", 0x40B},
    {HoleDirective::watershades, "WATERSHADESCALMSTRONG", 0x68C},
    {HoleDirective::waterblend, "MIXAMOUNT", 0x30F},
};
const size_t kDirectiveWordCount = sizeof(kDirectiveWords) / sizeof(kDirectiveWords[0]);

// A directive that is not in the table adds no line. Without arguments the word stands alone, with
// no space after it.
void HoleDescription::add(HoleDirective d, const std::string& arguments) {
  for (const DirectiveWord& w : kDirectiveWords)
    if (w.directive == d) lines_.push_back(arguments.empty() ? w.word : std::string(w.word) + " " + arguments);
}

// END is added here, after the collected lines, so callers don't add it themselves.
std::vector<uint8_t> HoleDescription::bytes() const {
  std::string text;
  for (const std::string& l : lines_) text += l + "\r\n";
  text += "END\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace mkdata
