// The ridge history: recording points and choosing an older direction.
#include <gtest/gtest.h>

#include <memory>

#include "stepit/ridge_history.h"

namespace vorn {
namespace {

TEST(RidgeHistory, RecordsThePointItsValueAndItsUnitDirection) {
  auto st = std::make_unique<RunState>();
  auto w = std::make_unique<SearchState>();
  st->NPARM = 2;
  st->PARM[1] = 7;
  st->PARM[2] = -1;
  w->MOVEU[1] = 3;
  w->MOVEU[2] = -4;
  w->FLOW = 2.5;
  EXPECT_EQ(record_ridge_point(*st, *w, 25), 1);
  EXPECT_EQ(w->RIDGEX[1][1], 7);
  EXPECT_EQ(w->RIDGEX[2][1], -1);
  EXPECT_EQ(w->RIDGEF[1], 2.5);
  EXPECT_EQ(st->SMAT[1][1], 0.6);
  EXPECT_EQ(st->SMAT[2][1], -0.8);
}

TEST(RidgeHistory, SixteenthPointDropsTheOldest) {
  auto st = std::make_unique<RunState>();
  auto w = std::make_unique<SearchState>();
  st->NPARM = 1;
  for (int k = 1; k <= MAXRIDGE + 1; ++k) {
    st->PARM[1] = 10 * k;
    w->MOVEU[1] = k % 2 ? 1 : -1;
    w->FLOW = k;
    record_ridge_point(*st, *w, 1);
  }
  EXPECT_EQ(w->NRIDGE, MAXRIDGE);
  for (int k = 1; k <= MAXRIDGE; ++k) {
    EXPECT_EQ(w->RIDGEF[k], k + 1);
    EXPECT_EQ(w->RIDGEX[1][k], 10 * (k + 1));
    EXPECT_EQ(st->SMAT[1][k], (k + 1) % 2 ? 1 : -1);
  }
}

TEST(RidgeHistory, OlderDirectionCloserThanThePreviousOne) {
  // Unit directions of four ridge points; the newest is number 4.
  const double dir[5][2] = {{}, {1, 0}, {0.6, 0.8}, {0, 1}, {0.8, 0.6}};
  struct Case {
    int m, next_cand, expected, cands_left;
  } cases[] = {
      {4, 1, 1, 1},  // point 1 (cosine 0.8) beats point 3 (0.6); point 2 remains
      {4, 2, 2, 0},  // then point 2 (0.96), the last candidate
      {4, 3, 0, 7},  // no candidate left to look at: cands_left untouched
      {2, 1, 0, 7},  // fewer than three points
  };
  for (const auto& c : cases) {
    auto st = std::make_unique<RunState>();
    auto w = std::make_unique<SearchState>();
    st->NPARM = 2;
    for (int k = 1; k <= 4; ++k) {
      st->SMAT[1][k] = dir[k][0];
      st->SMAT[2][k] = dir[k][1];
    }
    w->next_cand = c.next_cand;
    w->cands_left = 7;
    EXPECT_EQ(older_direction(*st, *w, c.m), c.expected) << c.m << " from " << c.next_cand;
    EXPECT_EQ(w->cands_left, c.cands_left) << c.m << " from " << c.next_cand;
  }
}

TEST(RidgeHistory, NoOlderDirectionCloserThanThePreviousOne) {
  auto st = std::make_unique<RunState>();
  auto w = std::make_unique<SearchState>();
  st->NPARM = 1;
  st->SMAT[1][1] = -1;
  st->SMAT[1][2] = 1;
  st->SMAT[1][3] = 1;  // ties the previous direction: not closer
  st->SMAT[1][4] = 1;
  w->next_cand = 1;
  EXPECT_EQ(older_direction(*st, *w, 4), 0);
  EXPECT_EQ(w->cands_left, 0);
}

}  // namespace
}  // namespace vorn
