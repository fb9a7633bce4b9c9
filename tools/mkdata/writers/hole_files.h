// Writers of a hole's files: the hole data archive "H%02d.HBF" (header,
// heights, cells at four levels of detail and the lie maps) and the hole
// description text with its directive words.
//
// Grids are W x H, indexed i + j * W; every integer is little-endian. A cell
// is 4 bytes: a u16 lie-map record (from 1, 0 for a plain cell), the lie
// class << 4 | shade, and an object byte (an object type id at its home cell).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/mkdata/writers/bigwriter.h"

namespace mkdata {

constexpr size_t kHoleHeaderBytes = 72;
extern const char kHoleVersionTag[17];  // "QRFADV HOLE V1.1"

// One sub-cell mask's run-length code: runs of 1..127 sub-cells, each as
// long as it can be, bit 7 set for the sub-cells equal to value. picture is
// the 256 sub-cells of a cell (16 rows in rising v of 16 in rising u).
std::vector<uint8_t> encodemask(const uint8_t* picture, uint8_t value);

// The lie maps of a hole as they are built: .QMD (byte 0 unused, each mask
// stored once), .QM2 (each pair of masks once) and the records of the fine
// cells (.QMT) and of the coarse cells of the levels of detail (.QMB),
// which share the masks and the patterns.
class LieMapBuilder {
 public:
  enum class Level { fine, coarse };
  // A record splitting a cell: class A over maskA, class B (0 for none)
  // over maskB; the codes as encodemask gives them. Returns the record's
  // number (from 1) in the level's table, 0 when its 16-bit numbering is
  // full.
  uint16_t addrecord(uint8_t classA, const std::vector<uint8_t>& maskA, uint8_t classB,
                     const std::vector<uint8_t>& maskB, Level level = Level::fine);
  // A record of a plain cell that carries only an overlay (class A 0);
  // 0 when the numbering is full.
  uint16_t addoverlay(const std::vector<uint8_t>& overlay, Level level = Level::fine);
  // Gives record r (from 1) the overlay of a shadow whose sub-cells the
  // codes cover (encodemask of the shadow's value): a whole cell becomes
  // the shadow over the cell (0xFFFFFFFF), an empty one no overlay, any
  // other a decal mask. Nothing for a record that does not exist.
  void setoverlay(uint16_t r, const std::vector<uint8_t>& overlay, Level level = Level::fine);
  size_t records(Level level = Level::fine) const { return table(level).size() / 8; }

  // The finished tables. A hole without masks still gets one zero record,
  // the pattern {1, 1} and the mask stream 00 FF FF 82, so that no table is
  // empty; so does a hole whose records carry overlays only, and a level
  // without records one zero record.
  std::vector<uint8_t> qmd() const;
  std::vector<uint8_t> qmt() const;
  std::vector<uint8_t> qmb() const;
  std::vector<uint8_t> qm2() const;

 private:
  uint32_t mask(const std::vector<uint8_t>& codes);
  std::vector<uint8_t>& table(Level level) { return level == Level::fine ? qmt_ : qmb_; }
  const std::vector<uint8_t>& table(Level level) const { return level == Level::fine ? qmt_ : qmb_; }
  std::vector<uint8_t> qmd_{0};
  std::vector<uint8_t> qmt_, qmb_, qm2_;
  std::map<std::vector<uint8_t>, uint32_t> masks_;
  std::map<std::pair<uint32_t, uint32_t>, uint16_t> patterns_;
};

// Everything "H%02d.HBF" holds.
struct HoleGridFiles {
  int32_t width = 0, height = 0;
  std::array<int32_t, 3> pinCells{};   // cup cell of pin placements 0..2
  std::array<int32_t, 4> teeCells{};   // tee cell of tee sets 0 (front) .. 3 (back)
  std::array<int32_t, 4> aimCells{};   // tee aiming point of each tee set
  std::vector<int32_t> heights;        // 16.16 yards, W x H
  std::vector<uint8_t> cells;          // 4 bytes a cell, W x H
  std::vector<uint8_t> qmd, qmt, qm2;  // the fine cells' lie maps
  // The cells of the steps 2, 4 and 8 (.QF2, .QF4, .QF8) and their records
  // (.QMB); empty: the coarse cells are sampled plain from the fine ones
  // (coarsecells) and .QMB is one zero record.
  std::array<std::vector<uint8_t>, 3> coarse;
  std::vector<uint8_t> qmb;
};

// Point counts across and down of the level of detail of step s (1, 2, 4, 8).
std::pair<int32_t, int32_t> levelpoints(int32_t width, int32_t height, int32_t step);
// The cells of step s: one per level point, the lie byte of the fine cell
// there, the other bytes 0 (the coarse cells are plain).
std::vector<uint8_t> coarsecells(const std::vector<uint8_t>& cells, int32_t width, int32_t height, int32_t step);
// One more than the highest object id in the cells' object bytes.
int32_t objectidbound(const std::vector<uint8_t>& cells);

// The 72-byte header (.MIS).
std::vector<uint8_t> holeheaderbytes(const HoleGridFiles& g);
// The archive: base + ".MIS" (stored as it is), then ".QZH", ".QF1",
// ".QF2", ".QF4", ".QF8", ".QMD", ".QMT", ".QMB", ".QM2", each packed. The
// object bytes of the cup and tee-aim cells are written as 0. Empty (no
// members) when the grid's arrays, or coarse cells given, do not match its
// size.
BigArchive holearchive(const std::string& base, const HoleGridFiles& g);

// The hole description's directives and the words the builder writes for
// them. The game picks a directive by the hash of its upper-cased word
// (twice the first character plus the others, as signed bytes), so the
// words are checked against their hashes.
enum class HoleDirective {
  end,          // no arguments
  object,       // type name, image, height in yards[, map image]
  sound,        // name, chance, interval s, volume, pan
  horizon,      // elevation, first piece, name
  texture,      // label, colour class, texture name
  nostripes,    // no arguments
  texturefile,  // the lie texture bank's path
  water,        // the water's lie class
  watershades,  // the water's shade level for calm, light and strong wind
  waterblend,   // the water's blend, 1 to 3
};
struct DirectiveWord {
  HoleDirective directive;
  const char* word;
  uint16_t hash;
};
extern const DirectiveWord kDirectiveWords[];
extern const size_t kDirectiveWordCount;
uint16_t keywordhash(const std::string& word);

// A description, line by line: each line its directive's word and the
// arguments as written.
class HoleDescription {
 public:
  void add(HoleDirective d, const std::string& arguments = "");
  // The text (CR LF lines), ended by the END line.
  std::vector<uint8_t> bytes() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace mkdata
