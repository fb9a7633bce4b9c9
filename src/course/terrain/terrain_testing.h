// A hole grid built in memory for tests: heights, cells and lie maps in
// vectors, published through PublishHoleGrids.
#pragma once
#include <cstdint>
#include <vector>

#include "course/terrain/terrain.h"
#include "lib/sys/byteorder.h"

struct TestGrid {
  int32_t w = 0, h = 0;
  std::vector<int32_t> heights;
  std::vector<TerrainCell> cells;
  std::vector<uint8_t> masks{0};  // byte 0 is never a mask
  std::vector<uint8_t> detail, patterns;
  HoleObject* objects = nullptr;
  const ObjectPicture* pictures = nullptr;

  TestGrid(int32_t width, int32_t height) : w(width), h(height) {
    heights.assign(static_cast<size_t>(w * h), 0);
    cells.assign(static_cast<size_t>(w * h), TerrainCell{});
  }
  ~TestGrid() { ReleaseHoleGrid(); }

  int32_t& H(int32_t i, int32_t j) { return heights[static_cast<size_t>(i + j * w)]; }
  TerrainCell& C(int32_t i, int32_t j) { return cells[static_cast<size_t>(i + j * w)]; }

  // Stores a mask's code bytes; the offset.
  uint32_t AddMask(const std::vector<uint8_t>& codes) {
    const auto at = static_cast<uint32_t>(masks.size());
    masks.insert(masks.end(), codes.begin(), codes.end());
    return at;
  }
  // A pattern entry naming two masks; its index.
  uint16_t AddPattern(uint32_t mask1, uint32_t mask2) {
    const auto n = static_cast<uint16_t>(patterns.size() / kPatternBytes);
    patterns.resize(patterns.size() + kPatternBytes);
    putle32(&patterns[n * kPatternBytes], mask1);
    putle32(&patterns[n * kPatternBytes + 4], mask2);
    return n;
  }
  // A detail record; its number (from 1).
  uint16_t AddRecord(uint8_t classA, uint8_t classB, uint16_t pattern, uint32_t overlay = 0) {
    const size_t at = detail.size();
    detail.resize(at + kLieRecordBytes);
    detail[at] = classA;
    detail[at + 1] = classB;
    putle16(&detail[at + 2], pattern);
    putle32(&detail[at + 4], overlay);
    return static_cast<uint16_t>(at / kLieRecordBytes + 1);
  }

  bool Publish(HoleInfo* info = nullptr) {
    if (InitHoleGrid(w, h) != ERR_NONE) return false;
    HoleGridArrays a;
    a.info = info;
    a.heights = heights.data();
    a.heightBytes = static_cast<uint32_t>(heights.size() * 4);
    a.cells[0] = cells.data();
    a.cellBytes[0] = static_cast<uint32_t>(cells.size() * 4);
    a.masks = masks.data();
    a.maskBytes = static_cast<uint32_t>(masks.size());
    a.detail = detail.empty() ? nullptr : detail.data();
    a.detailBytes = static_cast<uint32_t>(detail.size());
    a.patterns = patterns.empty() ? nullptr : patterns.data();
    a.patternBytes = static_cast<uint32_t>(patterns.size());
    a.objects = objects;
    a.pictures = pictures;
    return PublishHoleGrids(a);
  }

  // World point of grid coordinates (u, v).
  float X(float u) const { return static_cast<float>(w) / 2.0f - u; }
  float Y(float v) const { return v - static_cast<float>(h) / 2.0f; }
};
