// The depth-ordered list of a 3-D scene: its capacity in the caller's block,
// what adding drops, facing and edge codes, and the order of drawing where
// pieces cross, lie in a cycle or pass through one another. Orders are
// checked by what a viewer would see: at sample points of the screen, the
// last piece drawn over a point must be the nearest one there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/depth_list.h"

namespace oxe {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

struct DepthItem {
  int kind;  // 1 point, 2 line, 3 triangle
  int32_t object, data, value;
  float x[3], y[3], z[3];
  int32_t codes[3];
  bool facing;
};

struct DepthLog {
  std::vector<DepthItem> items;
};

void OnPoint(void* user, int32_t object, int32_t data, int32_t value, float x, float y, float z) {
  DepthItem d{1, object, data, value, {x}, {y}, {z}, {}, false};
  static_cast<DepthLog*>(user)->items.push_back(d);
}
void OnLine(void* user, int32_t object, int32_t data, int32_t value, const float* x,
            const float* y, const float* z, const int32_t* codes) {
  DepthItem d{2, object, data, value, {x[0], x[1]}, {y[0], y[1]}, {z[0], z[1]},
              {codes[0], codes[1]}, false};
  static_cast<DepthLog*>(user)->items.push_back(d);
}
void OnTriangle(void* user, int32_t object, int32_t data, int32_t value, const float* x,
                const float* y, const float* z, const int32_t* codes, bool facing) {
  DepthItem d{3, object, data, value, {x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {z[0], z[1], z[2]},
              {codes[0], codes[1], codes[2]}, facing};
  static_cast<DepthLog*>(user)->items.push_back(d);
}

struct Block {
  std::vector<double> memory;
  DepthList* list;
  explicit Block(int items, bool yAscending = true)
      : memory(size_t(kDepthHeaderBytes + kDepthItemBytes * items) / 8 + 1),
        list(InitDepthList(memory.data(), kDepthHeaderBytes + kDepthItemBytes * items, yAscending)) {}
  DepthLog Draw() {
    DepthLog log;
    DrawDepthList(list, &OnPoint, &OnLine, &OnTriangle, &log);
    return log;
  }
};

struct V3 {
  float x, y, z;
};

int AddTriangle(DepthList* l, int32_t object, V3 a, V3 b, V3 c, int edges = 7) {
  const float p0[3] = {a.x, a.y, a.z}, p1[3] = {b.x, b.y, b.z}, p2[3] = {c.x, c.y, c.z};
  return AddDepthTriangle(l, object, -1, 0, p0, p1, p2, true, true, edges);
}

// The depth of a drawn triangle at (x, y) when it covers the point.
bool DepthAt(const DepthItem& t, float x, float y, float* depth) {
  const float d = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
  if (std::fabs(d) < 1e-6f) return false;
  const float a = ((t.x[1] - x) * (t.y[2] - y) - (t.x[2] - x) * (t.y[1] - y)) / d;
  const float b = ((t.x[2] - x) * (t.y[0] - y) - (t.x[0] - x) * (t.y[2] - y)) / d;
  const float c = 1 - a - b;
  const float e = 1e-4f;
  if (a < -e || b < -e || c < -e) return false;
  *depth = a * t.z[0] + b * t.z[1] + c * t.z[2];
  return true;
}

// Sample points where the last triangle drawn is not the nearest one
// (beyond a small tolerance near cuts).
int WrongSamples(const DepthLog& log, float x0, float x1, float y0, float y1) {
  int wrong = 0;
  for (float y = y0 + 0.137f; y < y1; y += 0.25f) {
    for (float x = x0 + 0.173f; x < x1; x += 0.25f) {
      float last = 0, nearest = -1e30f;
      bool any = false;
      for (const DepthItem& t : log.items) {
        float depth = 0;
        if (t.kind != 3 || !DepthAt(t, x, y, &depth)) continue;
        last = depth;
        nearest = std::fmax(nearest, depth);
        any = true;
      }
      if (any && last < nearest - 0.05f) ++wrong;
    }
  }
  return wrong;
}

TEST(DepthList, CapacityOfTheCallersBlock) {
  std::vector<double> memory(200);
  EXPECT_EQ(InitDepthList(memory.data(), 47, true), nullptr);
  EXPECT_EQ(DepthListCapacity(47), 0);
  DepthList* l = InitDepthList(memory.data(), 48 + 96 * 10, true);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(DepthListCapacityOf(l), 10);
  // One byte short of the eleventh item.
  EXPECT_EQ(DepthListCapacity(48 + 96 * 11 - 1), 10);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(AddDepthPoint(l, k, -1, k, k, k, k), kDepthAdded);
  EXPECT_EQ(AddDepthPoint(l, 10, -1, 0, 1, 1, 1), kDepthFull);
  EXPECT_EQ(AddDepthLine(l, 10, -1, 0, 1, 1, 1, 2, 2, 2), kDepthFull);
  EXPECT_EQ(AddTriangle(l, 10, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), kDepthFull);
  EXPECT_EQ(DepthItemCount(l), 10);
  // No list at all.
  EXPECT_EQ(AddDepthPoint(nullptr, 0, -1, 0, 1, 1, 1), kDepthNoList);
  EXPECT_EQ(AddTriangle(nullptr, 0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), kDepthNoList);
  DrawDepthList(nullptr, &OnPoint, &OnLine, &OnTriangle, nullptr);
}

TEST(DepthList, WhatAddingDrops) {
  struct Case {
    const char* name;
    int (*add)(DepthList*);
    int result;
    int stored;
  } cases[] = {
      {"NaN depth", [](DepthList* l) { return AddDepthPoint(l, 0, -1, 0, 1, 1, kNaNf); }, 0, 0},
      {"NaN line end",
       [](DepthList* l) { return AddDepthLine(l, 0, -1, 0, 1, 1, 1, kNaNf, 2, 2); }, 0, 0},
      {"NaN vertex", [](DepthList* l) { return AddTriangle(l, 0, {0, 0, 0}, {1, kNaNf, 0}, {0, 1, 0}); },
       0, 0},
      {"infinite depth",
       [](DepthList* l) { return AddDepthPoint(l, 0, -1, 0, 1, 1, INFINITY); }, 0, 0},
      {"point outside the clip",
       [](DepthList* l) {
         SetDepthListClip(l, 0, 10, 0, 10);
         return AddDepthPoint(l, 0, -1, 0, 11, 5, 0);
       },
       0, 0},
      {"point on the clip edge",
       [](DepthList* l) {
         SetDepthListClip(l, 0, 10, 0, 10);
         return AddDepthPoint(l, 0, -1, 0, 10, 0, 0);
       },
       0, 1},
      {"line wholly left",
       [](DepthList* l) {
         SetDepthListClip(l, 0, 10, 0, 10);
         return AddDepthLine(l, 0, -1, 0, -1, 0, 0, -2, 20, 0);
       },
       0, 0},
      {"line across the clip",
       [](DepthList* l) {
         SetDepthListClip(l, 0, 10, 0, 10);
         return AddDepthLine(l, 0, -1, 0, -1, 5, 0, 20, 5, 0);
       },
       0, 1},
      {"triangle wholly above",
       [](DepthList* l) {
         SetDepthListClip(l, 0, 10, 0, 10);
         return AddTriangle(l, 0, {0, 11, 0}, {5, 12, 0}, {9, 11, 0});
       },
       0, 0},
      {"full before a dropped triangle", [](DepthList* l) {
         AddDepthPoint(l, 0, -1, 0, 1, 1, 1);
         AddDepthPoint(l, 0, -1, 0, 1, 1, 1);
         // Back-facing and not kept: dropped, not refused, on a full list.
         const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
         return AddDepthTriangle(l, 0, -1, 0, a, b, c, true, false, 7);
       },
       0, 2},
  };
  for (const Case& c : cases) {
    Block block(2);
    EXPECT_EQ(c.add(block.list), c.result) << c.name;
    EXPECT_EQ(DepthItemCount(block.list), c.stored) << c.name;
  }
}

TEST(DepthList, FacingFollowsTheWindingAndTheOrientation) {
  // Counter-clockwise in a y-up window: cross product positive.
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  struct Case {
    bool yAscending;
    bool counterClockwise;
    bool keepFacing, keepBack;
    int stored;
    bool facing;
  } cases[] = {
      {true, true, true, true, 1, false},  {true, false, true, true, 1, true},
      {false, true, true, true, 1, true},  {false, false, true, true, 1, false},
      {true, true, true, false, 0, false}, {true, false, false, true, 0, false},
      {false, true, false, true, 0, false}, {false, true, true, false, 1, true},
  };
  for (const Case& k : cases) {
    Block block(4, k.yAscending);
    AddDepthTriangle(block.list, 7, 3, 5, a, k.counterClockwise ? b : c,
                     k.counterClockwise ? c : b, k.keepFacing, k.keepBack, 7);
    const DepthLog log = block.Draw();
    ASSERT_EQ(int(log.items.size()), k.stored) << k.yAscending << k.counterClockwise;
    if (k.stored == 0) continue;
    EXPECT_EQ(log.items[0].facing, k.facing) << k.yAscending << k.counterClockwise;
    EXPECT_EQ(log.items[0].object, 7);
    EXPECT_EQ(log.items[0].data, 3);
    EXPECT_EQ(log.items[0].value, 5);
  }
}

// The drawn edges of the triangles as unordered pairs of points.
std::vector<std::string> DrawnEdges(const DepthLog& log) {
  std::vector<std::string> edges;
  for (const DepthItem& t : log.items) {
    for (int e = 0; e < 3; ++e) {
      if (t.codes[e] != kEdgeDrawn) continue;
      const int n = (e + 1) % 3;
      std::string p = std::to_string(int(t.x[e])) + "," + std::to_string(int(t.y[e]));
      std::string q = std::to_string(int(t.x[n])) + "," + std::to_string(int(t.y[n]));
      edges.push_back(p < q ? p + "-" + q : q + "-" + p);
    }
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

TEST(DepthList, QuadDrawsItsOuterEdgesNeverTheDiagonal) {
  const float v0[3] = {0, 0, 3}, v1[3] = {4, 0, 1}, v2[3] = {4, 4, 2}, v3[3] = {0, 4, 0};
  struct Case {
    int flags;
    std::vector<std::string> edges;
  } cases[] = {
      {15, {"0,0-4,0", "0,0-0,4", "4,0-4,4", "0,4-4,4"}},
      {0, {}},
      {1, {"0,0-4,0"}},
      {4, {"0,4-4,4"}},
      {8, {"0,0-0,4"}},
      {6, {"4,0-4,4", "0,4-4,4"}},
  };
  for (const Case& c : cases) {
    Block block(4);
    AddDepthQuad(block.list, 0, -1, 0, v0, v1, v2, v3, true, true, c.flags);
    const DepthLog log = block.Draw();
    ASSERT_EQ(log.items.size(), 2u);
    std::vector<std::string> expected = c.edges;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DrawnEdges(log), expected) << c.flags;
  }
  // A list with room for one: the first triangle is stored, the second
  // finds the list full.
  Block one(1);
  EXPECT_EQ(AddDepthQuad(one.list, 0, -1, 0, v0, v1, v2, v3, true, true, 15), kDepthFull);
  EXPECT_EQ(DepthItemCount(one.list), 1);
  Block none(0);
  EXPECT_EQ(AddDepthQuad(none.list, 0, -1, 0, v0, v1, v2, v3, true, true, 15), kDepthFull);
}

TEST(DepthList, VerticesComeBackNearestFirstWithTheirCodes) {
  Block block(4);
  // Edge flags 1: only the edge from (0,0) to (4,0) is drawn.
  AddTriangle(block.list, 0, {0, 0, 1}, {4, 0, 2}, {0, 4, 3}, 1);
  AddDepthLine(block.list, 1, -1, 0, 10, 10, -5, 11, 11, 5);
  const DepthLog log = block.Draw();
  ASSERT_EQ(log.items.size(), 2u);
  const DepthItem& t = log.items[0];
  EXPECT_EQ(t.z[0], 3);
  EXPECT_EQ(t.z[1], 2);
  EXPECT_EQ(t.z[2], 1);
  EXPECT_EQ(DrawnEdges(log), std::vector<std::string>{"0,0-4,0"});
  const DepthItem& line = log.items[1];
  EXPECT_EQ(line.kind, 2);
  EXPECT_EQ(line.z[0], 5);
  EXPECT_EQ(line.codes[0], 1);  // the second end as added comes first
  EXPECT_EQ(line.codes[1], 0);
}

TEST(DepthList, FarthestFirstWithoutOverlap) {
  Block block(8);
  AddDepthPoint(block.list, 0, -1, 0, 1, 1, 2);
  AddDepthPoint(block.list, 1, -1, 0, 1, 1, 5);
  AddDepthPoint(block.list, 2, -1, 0, 1, 1, -3);
  AddTriangle(block.list, 3, {10, 10, 4}, {12, 10, 4}, {10, 12, 4});
  AddDepthLine(block.list, 4, -1, 0, 20, 20, 0, 30, 30, 1);
  const DepthLog log = block.Draw();
  std::vector<int32_t> order;
  for (const DepthItem& d : log.items) order.push_back(d.object);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 0, 3, 1}));
}

TEST(DepthList, CrossingTrianglesAreCutUntilEachPieceIsOrdered) {
  // B passes through A's plane inside A's projection. Cut by that plane,
  // B's pieces lie on one side of A each and A needs no cut of its own.
  struct Case {
    const char* name;
    V3 b[3];
    int items;
  } cases[] = {
      // One vertex behind A, two in front: B becomes three pieces.
      {"no vertex on the plane", {{1, 1, -5}, {8, 1, 5}, {1, 8, 5}}, 4},
      // A vertex of B lies on A's plane: B becomes two.
      {"a vertex on the plane", {{1, 1, -5}, {8, 1, 5}, {3, 3, 0}}, 3},
  };
  for (const Case& c : cases) {
    Block block(32);
    AddTriangle(block.list, 0, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    AddTriangle(block.list, 1, c.b[0], c.b[1], c.b[2]);
    const DepthLog log = block.Draw();
    EXPECT_EQ(DepthItemCount(block.list), c.items) << c.name;
    EXPECT_EQ(int(log.items.size()), c.items) << c.name;
    EXPECT_EQ(WrongSamples(log, 0, 10, 0, 10), 0) << c.name;
    // The cut is never stroked: B's pieces draw only parts of B's edges,
    // which run from or to its vertex behind A.
    int drawnOfB = 0;
    for (const DepthItem& t : log.items)
      for (int e = 0; e < 3; ++e)
        if (t.object == 1 && t.codes[e] == kEdgeDrawn) {
          ++drawnOfB;
          const int n = (e + 1) % 3;
          EXPECT_FALSE(std::fabs(t.z[e]) < 1e-3f && std::fabs(t.z[n]) < 1e-3f) << c.name;
        }
    EXPECT_GE(drawnOfB, 3) << c.name;
  }
}

// Three long triangles lying over one another in a cycle, each in front of
// the next at one end and behind it at the other.
void AddCycle(DepthList* l) {
  AddTriangle(l, 0, {0, 0, 0}, {12, 1, 3}, {12, -1, 3});
  AddTriangle(l, 1, {10, -2, 0}, {4, 9, 3}, {6, 10, 3});
  AddTriangle(l, 2, {5, 9, 0}, {3, -2, 3}, {1, -1, 3});
}

TEST(DepthList, CyclicTripleIsDrawnAfterForcedSplits) {
  Block block(64);
  AddCycle(block.list);
  const DepthLog log = block.Draw();
  EXPECT_GT(DepthItemCount(block.list), 3);
  EXPECT_EQ(WrongSamples(log, -1, 13, -3, 11), 0);
}

TEST(DepthList, CyclicTripleOnAFullListIsDrawnInTheOrderReached) {
  Block block(3);
  AddCycle(block.list);
  const DepthLog log = block.Draw();
  EXPECT_EQ(DepthItemCount(block.list), 3);
  ASSERT_EQ(log.items.size(), 3u);
  std::vector<int32_t> objects;
  for (const DepthItem& d : log.items) objects.push_back(d.object);
  std::sort(objects.begin(), objects.end());
  EXPECT_EQ(objects, (std::vector<int32_t>{0, 1, 2}));
}

TEST(DepthList, LineThroughATriangleIsCutAtItsPlane) {
  Block block(8);
  AddTriangle(block.list, 0, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
  AddDepthLine(block.list, 1, 9, 4, 2, 2, -4, 4, 4, 4);
  const DepthLog log = block.Draw();
  ASSERT_EQ(log.items.size(), 3u);
  // The part behind, the triangle, the part in front; the cut end is 3.
  EXPECT_EQ(log.items[0].kind, 2);
  EXPECT_LE(log.items[0].z[0], 0.001f);
  EXPECT_EQ(log.items[1].kind, 3);
  EXPECT_EQ(log.items[2].kind, 2);
  EXPECT_GE(log.items[2].z[1], -0.001f);
  EXPECT_EQ(log.items[0].codes[0], kEndCut);
  EXPECT_EQ(log.items[2].codes[1], kEndCut);
  EXPECT_EQ(log.items[2].data, 9);
  EXPECT_EQ(log.items[0].value, 4);
  // A line beside the triangle is not cut.
  Block beside(8);
  AddTriangle(beside.list, 0, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
  AddDepthLine(beside.list, 1, -1, 0, 20, 20, -4, 24, 24, 4);
  EXPECT_EQ(beside.Draw().items.size(), 2u);
}

TEST(DepthList, CrossingLinesDrawTheNearerAtTheCrossingLast) {
  // Line 0 reaches the larger depth (10) but at the crossing (5, 5) it lies
  // at 0, behind line 1 (2 there): line 1 is drawn last.
  Block block(4);
  AddDepthLine(block.list, 0, -1, 0, 0, 0, 10, 10, 10, -10);
  AddDepthLine(block.list, 1, -1, 0, 0, 10, 1, 10, 0, 3);
  const DepthLog log = block.Draw();
  ASSERT_EQ(log.items.size(), 2u);
  EXPECT_EQ(log.items[0].object, 0);
  EXPECT_EQ(log.items[1].object, 1);
  EXPECT_EQ(DepthItemCount(block.list), 2);  // lines never cut lines
}

TEST(DepthList, EveryPieceIsDrawnOnceWhenACutComesAfterOthersWereDrawn) {
  // The two points lie behind everything and are drawn first; the crossing
  // triangles are cut afterwards, and the scan that the cut starts again
  // must not reach the points a second time.
  Block block(32);
  AddDepthPoint(block.list, 5, -1, 0, 50, 50, -100);
  AddDepthPoint(block.list, 6, -1, 0, 60, 60, -90);
  AddTriangle(block.list, 0, {0, 0, 0}, {10, 0, 0}, {0, 10, 0});
  AddTriangle(block.list, 1, {1, 1, -5}, {8, 1, 5}, {1, 8, 5});
  const DepthLog log = block.Draw();
  EXPECT_EQ(DepthItemCount(block.list), 6);
  ASSERT_EQ(int(log.items.size()), DepthItemCount(block.list));
  EXPECT_EQ(log.items[0].object, 5);
  EXPECT_EQ(log.items[1].object, 6);
  EXPECT_EQ(WrongSamples(log, 0, 10, 0, 10), 0);
}

// Triangles and lines thrown into one small box at random depths (a mesh
// with lines through it seen at a slant comes to this): cycles everywhere.
void AddTangle(DepthList* l, int count) {
  uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (int k = 0; k < count; ++k) {
    const float x = next() * 10, y = next() * 10;
    AddTriangle(l, k, {x, y, next() * 4}, {x + 3 * next(), y + next(), next() * 4},
                {x + next(), y + 3 * next(), next() * 4});
    AddDepthLine(l, count + k, -1, 0, next() * 10, next() * 10, next() * 4, next() * 10, next() * 10,
                 next() * 4);
  }
}

TEST(DepthList, ATangleIsCutAtMostOnceAPieceAndDrawnWhole) {
  // With room for far more, the cuts stop at one for each piece added and a
  // few more (64), each adding two pieces at most: past that a cycle is
  // drawn in the order reached. (Cut again and again, each cut starting
  // the scan anew, such a scene took minutes.)
  constexpr int kEach = 100, kAdded = 2 * kEach;
  Block block(200000);
  AddTangle(block.list, kEach);
  const DepthLog log = block.Draw();
  EXPECT_GT(DepthItemCount(block.list), kAdded);
  EXPECT_LE(DepthItemCount(block.list), kAdded + 2 * (kAdded + 64));
  EXPECT_EQ(int(log.items.size()), DepthItemCount(block.list));
  std::vector<bool> seen(kAdded);
  for (const DepthItem& d : log.items) seen[size_t(d.object)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kAdded);
}

}  // namespace
}  // namespace oxe
