// One body of the bit-reversal family over the element size (4, 8 or 16 bytes), instantiated by
// each variant's translation unit. Elements are only moved (loads, stores, unpacks, shuffles),
// never computed on, so every bit pattern, NaNs included, arrives unchanged. Offsets are 64-bit: at the largest orders the
// byte offsets pass 2^31.
//
// Table members: with Q = n/4, the group at position p is four consecutive elements in each
// quarter, X_q[l] = element q*Q + p + l. An index [q | m | l] (2 | c-4 | 2 bits) reverses to
// [rev2(l) | rev(m) | rev2(q)], so the group at p = 4m pairs with the group at 4 rev(m) and
// moves with the transposition  new_a[b] = old_rev2(b)[rev2(a)]  (rev2 exchanges 1 and 2).
//
// Swap-list members: a block of count elements is two halves A and B; an index [h | k | l]
// (1 | b-2 | 1 bits) reverses to [l | rev(k) | h]. The list names each pair k < rev(k) once
// (as 4k, 4 rev(k)) and each fixed point k = rev(k) once (as 4k; the 0 that ends the pairs
// stands for k = 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/simd/simd128.h"

namespace qx {
namespace {

// The members' element arrays seen as bytes.
template <class T>
unsigned char* Bytes(T* p) {
  return reinterpret_cast<unsigned char*>(p);
}
template <class T>
const unsigned char* Bytes(const T* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

template <std::size_t kBytes>
struct BitReversalTraits;
// Above this many elements the copying table member writes its destination in order (reads
// gathered); at or below it reads its source in order (writes scattered).
template <>
struct BitReversalTraits<4> {
  static constexpr std::int64_t kForwardCopyAbove = 131072;
  static constexpr bool kWalkTableBackward = false;
};
template <>
struct BitReversalTraits<8> {
  static constexpr std::int64_t kForwardCopyAbove = 65536;
  static constexpr bool kWalkTableBackward = false;
};
template <>
struct BitReversalTraits<16> {
  static constexpr std::int64_t kForwardCopyAbove = 65536;
  static constexpr bool kWalkTableBackward = true;  // both walks run from the table's end
};

template <class Variant, std::size_t kBytes>
struct BitReversal {
  using Traits = BitReversalTraits<kBytes>;
  using Index = std::ptrdiff_t;

  struct Element {
    unsigned char bytes[kBytes];
  };
  static constexpr int kRev2[4] = {0, 2, 1, 3};

  [[gnu::always_inline]] static inline Element Get(const unsigned char* base, Index i) {
    Element e;
    std::memcpy(&e, base + i * static_cast<Index>(kBytes), kBytes);
    return e;
  }
  [[gnu::always_inline]] static inline void Put(unsigned char* base, Index i, const Element& e) {
    std::memcpy(base + i * static_cast<Index>(kBytes), &e, kBytes);
  }
  [[gnu::always_inline]] static inline void Exchange(unsigned char* a, Index i, unsigned char* b,
                                                     Index j) {
    const Element x = Get(a, i);
    const Element y = Get(b, j);
    Put(a, i, y);
    Put(b, j, x);
  }

  // A group in registers: 16-byte vectors, four per quarter row (two for 8-byte elements, one
  // for 4-byte ones). Moves, unpacks and shuffles carry bits unchanged (no arithmetic).
  using V = Simd128::V;
  static constexpr int kVectorsPerRow = static_cast<int>(4 * kBytes / 16);
  struct Group {
    V row[4][kVectorsPerRow];
  };

  [[gnu::always_inline]] static inline const float* At(const unsigned char* base, Index i) {
    return reinterpret_cast<const float*>(base + i * static_cast<Index>(kBytes));
  }
  [[gnu::always_inline]] static inline float* At(unsigned char* base, Index i) {
    return reinterpret_cast<float*>(base + i * static_cast<Index>(kBytes));
  }

  [[gnu::always_inline]] static inline Group LoadGroup(const unsigned char* base, Index quarter,
                                                       Index p) {
    Group g;
    for (int q = 0; q < 4; ++q) {
      const float* row = At(base, q * quarter + p);
      for (int v = 0; v < kVectorsPerRow; ++v) g.row[q][v] = Simd128::LoadU(row + 4 * v);
    }
    return g;
  }

  // Stores the transposition of g at position p: element a*Q + p + b gets g[rev2(b)][rev2(a)],
  // so new row a is [g0[rev2 a], g2[rev2 a], g1[rev2 a], g3[rev2 a]].
  [[gnu::always_inline]] static inline void StoreTransposed(unsigned char* base, Index quarter,
                                                            Index p, const Group& g) {
    using S = Simd128;
    V out[4][kVectorsPerRow];
    if constexpr (kBytes == 4) {
      const V lo02 = S::UnpackLo(g.row[0][0], g.row[2][0]);  // g0[0] g2[0] g0[1] g2[1]
      const V lo13 = S::UnpackLo(g.row[1][0], g.row[3][0]);
      const V hi02 = S::UnpackHi(g.row[0][0], g.row[2][0]);  // g0[2] g2[2] g0[3] g2[3]
      const V hi13 = S::UnpackHi(g.row[1][0], g.row[3][0]);
      out[0][0] = S::MoveLH(lo02, lo13);  // column 0
      out[2][0] = S::MoveHL(lo13, lo02);  // column 1
      out[1][0] = S::MoveLH(hi02, hi13);  // column 2
      out[3][0] = S::MoveHL(hi13, hi02);  // column 3
    } else if constexpr (kBytes == 8) {
      // row[q][0] = [gq[0], gq[1]], row[q][1] = [gq[2], gq[3]].
      for (int h = 0; h < 2; ++h) {
        out[h][0] = S::MoveLH(g.row[0][h], g.row[2][h]);      // column 2h
        out[h][1] = S::MoveLH(g.row[1][h], g.row[3][h]);
        out[h + 2][0] = S::MoveHL(g.row[2][h], g.row[0][h]);  // column 2h + 1
        out[h + 2][1] = S::MoveHL(g.row[3][h], g.row[1][h]);
      }
    } else {
      for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) out[a][b] = g.row[kRev2[b]][kRev2[a]];
      }
    }
    for (int a = 0; a < 4; ++a) {
      float* row = At(base, a * quarter + p);
      for (int v = 0; v < kVectorsPerRow; ++v) S::StoreU(row + 4 * v, out[a][v]);
    }
  }

  // Destination groups d and d + 4 (d a multiple of 8) filled from source groups s0 and s1.
  // For 8-byte elements they share each destination row's cache line, and the line is
  // written by four consecutive stores.
  [[gnu::always_inline]] static inline void MovePair(const unsigned char* src, Index s0, Index s1,
                                                     unsigned char* dst, Index d, Index quarter) {
    if constexpr (kBytes == 8) {
      using S = Simd128;
      for (int h = 0; h < 2; ++h) {
        V x[4];
        V y[4];
        for (int q = 0; q < 4; ++q) {
          x[q] = S::LoadU(At(src, q * quarter + s0) + 4 * h);
          y[q] = S::LoadU(At(src, q * quarter + s1) + 4 * h);
        }
        // Rows h and h + 2 of the transposition (see StoreTransposed).
        float* lo = At(dst, h * quarter + d);
        S::StoreU(lo, S::MoveLH(x[0], x[2]));
        S::StoreU(lo + 4, S::MoveLH(x[1], x[3]));
        S::StoreU(lo + 8, S::MoveLH(y[0], y[2]));
        S::StoreU(lo + 12, S::MoveLH(y[1], y[3]));
        float* hi = At(dst, (h + 2) * quarter + d);
        S::StoreU(hi, S::MoveHL(x[2], x[0]));
        S::StoreU(hi + 4, S::MoveHL(x[3], x[1]));
        S::StoreU(hi + 8, S::MoveHL(y[2], y[0]));
        S::StoreU(hi + 12, S::MoveHL(y[3], y[1]));
      }
    } else {
      StoreTransposed(dst, quarter, d, LoadGroup(src, quarter, s0));
      StoreTransposed(dst, quarter, d + 4, LoadGroup(src, quarter, s1));
    }
  }

  // Sizes below the group scheme: 8 has its fixed exchanges, 4 exchanges 1 and 2, and 1 or 2
  // elements reverse to themselves. Returns false when the group scheme is needed.
  static bool InPlaceSmall(unsigned char* data, Index n) {
    if (n == 8) {
      Exchange(data, 1, data, 4);
      Exchange(data, 3, data, 6);
      return true;
    }
    if (n < 16) {
      if (n == 4) Exchange(data, 1, data, 2);
      return true;
    }
    return false;
  }

  [[gnu::always_inline]] static inline void SwapGroups(unsigned char* data, Index quarter,
                                                       Index p, Index partner) {
    const Group x = LoadGroup(data, quarter, p);
    const Group y = LoadGroup(data, quarter, partner);
    StoreTransposed(data, quarter, partner, x);
    StoreTransposed(data, quarter, p, y);
  }

  static void InPlace(unsigned char* data, Index n, const std::int32_t* table) {
    if (InPlaceSmall(data, n)) return;
    const Index quarter = n / 4;
    const Index groups = n / 16;
    if (groups < 4) {
      // Entries below n/16 point at groups; each pair is done from its smaller position.
      for (Index j = groups - 1; j >= 0; --j) {
        const Index p = 4 * j;
        const Index partner = table[j] / 2;
        if (partner > p) {
          SwapGroups(data, quarter, p, partner);
        } else if (partner == p) {
          StoreTransposed(data, quarter, p, LoadGroup(data, quarter, p));
        }
      }
      return;
    }
    // Groups are taken four at a time, {b, b + 1, b + h, b + h + 1} for even b below h = n/32:
    // their partners form the set of rev(b) (rev flips the top bit for the lowest and the
    // lowest for the top), so the exchanges of one set use both halves of every cache line
    // they touch (for 8-byte elements a group row is half a line) while it is in L1. From
    // 4096 elements on, groups h apart share their low 12 address bits, so consecutive
    // exchanges are ordered not to load what the previous one just stored (a false
    // store-to-load dependence).
    const Index h = groups / 2;
    auto partnerOf = [&](Index b) { return Index{table[b]} / 8; };
    for (Index b = 0; b < h; b += 2) {
      const Index r = partnerOf(b);
      if (r > b) {
        SwapGroups(data, quarter, 4 * b, 4 * r);
        SwapGroups(data, quarter, 4 * (b + h + 1), 4 * (r + h + 1));
        SwapGroups(data, quarter, 4 * (b + 1), 4 * (r + h));
        SwapGroups(data, quarter, 4 * (b + h), 4 * (r + 1));
      } else if (r == b) {
        StoreTransposed(data, quarter, 4 * b, LoadGroup(data, quarter, 4 * b));
        SwapGroups(data, quarter, 4 * (b + 1), 4 * (b + h));
        StoreTransposed(data, quarter, 4 * (b + h + 1), LoadGroup(data, quarter, 4 * (b + h + 1)));
      }
    }
  }

  static void Copy(const unsigned char* src, unsigned char* dst, Index n,
                   const std::int32_t* table) {
    if (n < 16) {
      static constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      for (Index i = 0; i < n; ++i) {
        const Index from = n == 8 ? kRev3[i] : (n == 4 ? kRev2[i] : i);
        Put(dst, i, Get(src, from));
      }
      return;
    }
    const Index quarter = n / 4;
    const Index groups = n / 16;
    // Source group at 4j <-> destination group at table[j] / 2 (the map is an involution).
    auto move = [&](Index j) {
      StoreTransposed(dst, quarter, table[j] / 2, LoadGroup(src, quarter, 4 * j));
    };
    auto gather = [&](Index j) {
      StoreTransposed(dst, quarter, 4 * j, LoadGroup(src, quarter, table[j] / 2));
    };
    if (groups >= 4) {
      // Sets of four groups as in InPlace: source set b fills destination set rev(b), and
      // every line on both sides is moved whole while it is in L1. Above the threshold the
      // destination sets are taken in order, at or below it the source sets.
      const Index h = groups / 2;
      auto moveSet = [&](Index b, Index r) {
        MovePair(src, 4 * b, 4 * (b + h), dst, 4 * r, quarter);
        MovePair(src, 4 * (b + 1), 4 * (b + h + 1), dst, 4 * (r + h), quarter);
      };
      if (n > Traits::kForwardCopyAbove) {
        if constexpr (Traits::kWalkTableBackward) {
          for (Index b = h - 2; b >= 0; b -= 2) {
            const Index r = Index{table[b]} / 8;
            moveSet(r, b);
          }
        } else {
          for (Index b = 0; b < h; b += 2) {
            const Index r = Index{table[b]} / 8;
            moveSet(r, b);
          }
        }
      } else {
        for (Index b = 0; b < h; b += 2) {
          const Index r = Index{table[b]} / 8;
          moveSet(b, r);
        }
      }
      return;
    }
    if (n > Traits::kForwardCopyAbove) {
      if constexpr (Traits::kWalkTableBackward) {
        for (Index j = groups - 1; j >= 0; --j) gather(j);
      } else {
        for (Index j = 0; j < groups; ++j) gather(j);
      }
    } else {
      move(0);  // n = 16 or 32: one or two groups
      if (groups == 2) move(1);
    }
  }

  static void ListInPlace(unsigned char* block, Index count, const std::int32_t* list) {
    if (count < 4) return;
    unsigned char* halfA = block;
    unsigned char* halfB = block + (count / 2) * static_cast<Index>(kBytes);
    Index i = 0;
    for (; list[i] > 0; i += 2) {
      const Index k = 2 * (list[i] / 4), r = 2 * (list[i + 1] / 4);
      if constexpr (kBytes == 8) {
        // Elements 2k, 2k + 1 of a half are one vector; the four exchanges are two 2 x 2
        // transpositions across the pair.
        using S = Simd128;
        const V ak = S::LoadU(At(halfA, k)), bk = S::LoadU(At(halfB, k));
        const V ar = S::LoadU(At(halfA, r)), br = S::LoadU(At(halfB, r));
        S::StoreU(At(halfA, k), S::MoveLH(ar, br));
        S::StoreU(At(halfB, k), S::MoveHL(br, ar));
        S::StoreU(At(halfA, r), S::MoveLH(ak, bk));
        S::StoreU(At(halfB, r), S::MoveHL(bk, ak));
      } else {
        Exchange(halfA, k, halfA, r);
        Exchange(halfA, k + 1, halfB, r);
        Exchange(halfB, k, halfA, r + 1);
        Exchange(halfB, k + 1, halfB, r + 1);
      }
    }
    // Fixed points, from the 0 that ended the pairs (k = 0) to the final 0.
    Index k = 0;
    for (;;) {
      Exchange(halfA, 2 * k + 1, halfB, 2 * k);
      const std::int32_t next = list[++i];
      if (next == 0) break;
      k = next / 4;
    }
  }

  static void ListCopy(const unsigned char* src, unsigned char* dst, Index count,
                       const std::int32_t* list) {
    if (count < 8) {
      Put(dst, 0, Get(src, 0));
      Put(dst, count - 1, Get(src, count - 1));
      if (count >= 4) {
        Put(dst, 1, Get(src, 2));
        Put(dst, 2, Get(src, 1));
      }
      return;
    }
    const Index half = count / 2;
    // Element index = h * half + 2k + l; every destination element is written once.
    auto pair = [&](Index k, Index r) {
      Put(dst, k, Get(src, r));
      Put(dst, r, Get(src, k));
      Put(dst, k + 1, Get(src, half + r));
      Put(dst, half + r, Get(src, k + 1));
      Put(dst, half + k, Get(src, r + 1));
      Put(dst, r + 1, Get(src, half + k));
      Put(dst, half + k + 1, Get(src, half + r + 1));
      Put(dst, half + r + 1, Get(src, half + k + 1));
    };
    Index i = 0;
    for (; list[i] > 0; i += 2) pair(2 * (list[i] / 4), 2 * (list[i + 1] / 4));
    Index k = 0;
    for (;;) {
      Put(dst, 2 * k, Get(src, 2 * k));
      Put(dst, 2 * k + 1, Get(src, half + 2 * k));
      Put(dst, half + 2 * k, Get(src, 2 * k + 1));
      Put(dst, half + 2 * k + 1, Get(src, half + 2 * k + 1));
      const std::int32_t next = list[++i];
      if (next == 0) break;
      k = next / 4;
    }
  }
};

}  // namespace
}  // namespace qx
