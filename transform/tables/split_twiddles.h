// Split coefficient tables of the real split passes (transform/split/split_passes.h).
//
// n = 2^order (order >= 5), t_k = 2 pi k / n, 1 <= k <= n/4. Group g covers k0 = 4g+1 ... 4g+4
// and lists its lanes in the passes' lane order k0+1, k0, k0+3, k0+2; each lane carries (c, s):
//
//   one-level forward   c = 0.5 cos t_k   s = 0.5 - 0.5 sin t_k    n/16 groups, 2n bytes
//   one-level inverse   c = cos t_k       s = -sin t_k             n/16 groups, 2n bytes
//
// From the variant's two-level order on (TableTraits<V>::kSplitTwoLevelOrder) both directions
// use the same two-level table:
//
//   floats 0 ... 2047      fine part: 256 groups for j = 1 ... 1024, c = cos(2 pi j / n),
//                          s = -sin(2 pi j / n), in the group layout
//   floats 2048 ...        coarse part: (cos(2 pi 1024 m / n), -sin(2 pi 1024 m / n)) pairs for
//                          m = 0 ... n/4096 - 1; pair 0 is (1, +0)
//
// Group layout, by variant (TableTraits<V>::kSplitLayout):
//   blocked (VariantSse2, VariantSse2InOrder):  | c0 c1 c2 c3 | s0 s1 s2 s3 |
//   paired  (the other four):                   | c0 s0 | c1 s1 | c2 s2 | c3 s3 |
#pragma once

namespace qx {

// Each writes the table of the order at out (64-byte aligned) from the SineTable `sine` of
// order tableOrder and returns the end rounded up to a multiple of 64.
float* BuildForwardSplitTwiddles(int order, const float* sine, int tableOrder, float* out);
float* BuildInverseSplitTwiddles(int order, const float* sine, int tableOrder, float* out);
float* BuildForwardSplitTwiddlesV2(int order, const float* sine, int tableOrder, float* out);
float* BuildInverseSplitTwiddlesV2(int order, const float* sine, int tableOrder, float* out);
float* BuildForwardSplitTwiddlesV3(int order, const float* sine, int tableOrder, float* out);
float* BuildInverseSplitTwiddlesV3(int order, const float* sine, int tableOrder, float* out);
float* BuildForwardSplitTwiddlesV4(int order, const float* sine, int tableOrder, float* out);
float* BuildInverseSplitTwiddlesV4(int order, const float* sine, int tableOrder, float* out);
float* BuildForwardSplitTwiddlesV5(int order, const float* sine, int tableOrder, float* out);
float* BuildInverseSplitTwiddlesV5(int order, const float* sine, int tableOrder, float* out);
float* BuildForwardSplitTwiddlesV6(int order, const float* sine, int tableOrder, float* out);
float* BuildInverseSplitTwiddlesV6(int order, const float* sine, int tableOrder, float* out);

}  // namespace qx
