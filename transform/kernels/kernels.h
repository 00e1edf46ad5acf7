// Fixed-size transform kernels: straight-line real and complex transforms of 1 to 32 points (to
// 64 in the 256-bit variants), plain and scaled, reached through the kernel table.
//
// Real forward kernels take n reals to a spectrum in kernel order; real inverse kernels take
// that order back to n reals:
//
//   float:   0    1         2      3      4      5     ...  n-2          n-1
//   value:   DC   Nyquist   Re X1  Im X1  Re X2  Im X2 ...  Re X(n/2-1)  Im X(n/2-1)
//
// (n = 1: [X0]; n = 2: [X0, X1].) Complex kernels take N interleaved (re, im) values in natural
// order to N such values. Forward means e^(-2 pi i jm/N), inverse e^(+2 pi i jm/N); nothing
// divides by N. A scaled kernel multiplies by its scale at a fixed point of its arithmetic.
//
// Every kernel is safe with src == dst (otherwise the arrays must not overlap), checks nothing
// and returns nothing. The 1- and 2-point members serve both directions.
#pragma once

namespace qx {

using KernelFn = void (*)(const float* src, float* dst);
using ScaledKernelFn = void (*)(const float* src, float* dst, float scale);

// Direction-free members (1 and 2 points).
void RealKernelOrder0(const float* src, float* dst);
// The number after Order is the base-2 logarithm of the point count, not the count itself: Order1
// is 2 points, Order5 is 32 and Order6 is 64. By the layout above, [3, 5] gives [3 + 5, 3 - 5] =
// [8, -2]. Running the member on that result gives [6, 10], twice the input, because no step
// divides by n.
void RealKernelOrder1(const float* src, float* dst);
void RealScaledKernelOrder0(const float* src, float* dst, float scale);
// A scale of 1/n in one direction makes a forward and inverse pair an identity up to rounding: [3,
// 5] becomes [8, -2] unscaled, and this member with scale 0.5 turns that back into [3, 5]. The
// factor may also be split between the two calls, as long as the two scales multiply to 1/n.
void RealScaledKernelOrder1(const float* src, float* dst, float scale);
void ComplexKernelOrder0(const float* src, float* dst);
// A complex point is two adjacent floats, so order k reads and writes 2^(k+1) floats, against 2^k
// for the real members. Here that is 4 floats: [1, 2, 3, 4] means 1 + 2i and 3 + 4i, and gives [4,
// 6, -2, -2].
void ComplexKernelOrder1(const float* src, float* dst);
void ComplexScaledKernelOrder0(const float* src, float* dst, float scale);
void ComplexScaledKernelOrder1(const float* src, float* dst, float scale);

// Real forward, 4 to 32 points.
void RealForwardKernelOrder2(const float* src, float* dst);
// The spectrum fits in n floats because X0 and X(n/2) of real data have no imaginary part and so
// share the first pair. At 8 points floats 2 to 7 hold X1 to X3; X5 to X7 are not stored, being
// the conjugates of X3 to X1.
void RealForwardKernelOrder3(const float* src, float* dst);
void RealForwardKernelOrder4(const float* src, float* dst);
void RealForwardKernelOrder5(const float* src, float* dst);
// At 4 points with scale 1, [1, 2, 3, 4] gives DC = 10, Nyquist = 1 - 2 + 3 - 4 = -2 and X1 = (1 -
// 3) + i (4 - 2) = -2 + 2i, stored as [10, -2, -2, 2]. The scale applies to the DC and Nyquist
// values as well as to the pairs.
void RealForwardScaledKernelOrder2(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder3(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder4(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder5(const float* src, float* dst, float scale);

// Complex forward, 4 to 32 points.
void ComplexForwardKernelOrder2(const float* src, float* dst);
// Bin m is at floats 2m and 2m + 1, with no reordering left to the caller. This 8-point member
// covers 16 floats, so buffers sized for the real member of the same order are half as long as
// needed.
void ComplexForwardKernelOrder3(const float* src, float* dst);
void ComplexForwardKernelOrder4(const float* src, float* dst);
void ComplexForwardKernelOrder5(const float* src, float* dst);
// With a single 1 at point 1 of 4, the forward result at scale 1 is e^(-2 pi i m/4) = 1, -i, -1,
// i, stored as [1, 0, 0, -1, -1, 0, 0, 1]. The inverse gives the conjugates, [1, 0, 0, 1, -1, 0,
// 0, -1], which makes this input a quick test for swapped directions.
void ComplexForwardScaledKernelOrder2(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder3(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder4(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder5(const float* src, float* dst, float scale);

// Real inverse, 4 to 32 points.
void RealInverseKernelOrder2(const float* src, float* dst);
// The input must be in the packed order that the forward member writes, with the Nyquist value in
// float 1. A plain interleaved spectrum would be misread, since its float 1 is the imaginary part
// of X0.
void RealInverseKernelOrder3(const float* src, float* dst);
void RealInverseKernelOrder4(const float* src, float* dst);
void RealInverseKernelOrder5(const float* src, float* dst);
// For [10, -2, -2, 2] the first output before scaling is DC + Nyquist + 2 Re X1 = 10 - 2 - 4 = 4,
// and the whole result is [4, 8, 12, 16]. The stored bin counts twice because it also stands for
// its conjugate. A scale of 0.25 gives back [1, 2, 3, 4].
void RealInverseScaledKernelOrder2(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder3(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder4(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder5(const float* src, float* dst, float scale);

// Complex inverse, 4 to 32 points.
void ComplexInverseKernelOrder2(const float* src, float* dst);
void ComplexInverseKernelOrder3(const float* src, float* dst);
void ComplexInverseKernelOrder4(const float* src, float* dst);
void ComplexInverseKernelOrder5(const float* src, float* dst);
void ComplexInverseScaledKernelOrder2(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder3(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder4(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder5(const float* src, float* dst, float scale);

// VariantAvx forward group and direction-free members (the latter also in the VariantAvxFma
// group and in both 256-bit inverse groups). Complex 16 to 64 points are 256-bit.
void RealKernelOrder1V5(const float* src, float* dst);
// The V5 members are compiled with -mavx, and a processor without AVX faults on such code. As the
// kernels check nothing, the variant has to be settled before the call is made.
void RealScaledKernelOrder0V5(const float* src, float* dst, float scale);
void RealScaledKernelOrder1V5(const float* src, float* dst, float scale);
void ComplexKernelOrder1V5(const float* src, float* dst);
void ComplexScaledKernelOrder0V5(const float* src, float* dst, float scale);
void ComplexScaledKernelOrder1V5(const float* src, float* dst, float scale);
void RealForwardKernelOrder2V5(const float* src, float* dst);
void RealForwardKernelOrder3V5(const float* src, float* dst);
void RealForwardKernelOrder4V5(const float* src, float* dst);
void RealForwardKernelOrder5V5(const float* src, float* dst);
// A scaled member takes a third argument, so its address fits ScaledKernelFn and not KernelFn.
// Forcing it into a KernelFn slot with a cast would make the call without a defined scale.
void RealForwardScaledKernelOrder2V5(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder3V5(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder4V5(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder5V5(const float* src, float* dst, float scale);
void ComplexForwardKernelOrder2V5(const float* src, float* dst);
void ComplexForwardKernelOrder3V5(const float* src, float* dst);
void ComplexForwardKernelOrder4V5(const float* src, float* dst);
void ComplexForwardKernelOrder5V5(const float* src, float* dst);
// Order6 is 64 complex points, 128 floats in and 128 out. The real V5 members stop at order 5, so
// an order that is valid for the complex set can lie past the end of the real one.
void ComplexForwardKernelOrder6V5(const float* src, float* dst);
void ComplexForwardScaledKernelOrder2V5(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder3V5(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder4V5(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder5V5(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder6V5(const float* src, float* dst, float scale);

// VariantAvxFma forward members of its own (the other slots hold VariantAvx routines). Real 16
// and 32 points and complex 16 to 64 points fuse products into sums; the rest is the VariantAvx
// code.
void RealForwardKernelOrder3V6(const float* src, float* dst);
// Fusing drops the rounding of the product, so this member and its V5 counterpart can differ in
// the last bits for the same input. Reference values for exact comparison have to be kept per
// variant from 16 points up.
void RealForwardKernelOrder4V6(const float* src, float* dst);
void RealForwardKernelOrder5V6(const float* src, float* dst);
void RealForwardScaledKernelOrder3V6(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder4V6(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder5V6(const float* src, float* dst, float scale);
void ComplexForwardKernelOrder2V6(const float* src, float* dst);
void ComplexForwardKernelOrder3V6(const float* src, float* dst);
void ComplexForwardKernelOrder4V6(const float* src, float* dst);
void ComplexForwardKernelOrder5V6(const float* src, float* dst);
void ComplexForwardKernelOrder6V6(const float* src, float* dst);
void ComplexForwardScaledKernelOrder2V6(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder3V6(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder4V6(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder5V6(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder6V6(const float* src, float* dst, float scale);

// Inverse members of the 256-bit variants (V5 VariantAvx, V6 VariantAvxFma). The scaled 4-point
// real member is one body for both; the complex sub-tables run up to 64 points.
void RealInverseKernelOrder2V5(const float* src, float* dst);
void RealInverseKernelOrder3V5(const float* src, float* dst);
void RealInverseKernelOrder4V5(const float* src, float* dst);
void RealInverseKernelOrder5V5(const float* src, float* dst);
void RealInverseScaledKernelOrder2V5(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder3V5(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder4V5(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder5V5(const float* src, float* dst, float scale);
void ComplexInverseKernelOrder2V5(const float* src, float* dst);
void ComplexInverseKernelOrder3V5(const float* src, float* dst);
void ComplexInverseKernelOrder4V5(const float* src, float* dst);
void ComplexInverseKernelOrder5V5(const float* src, float* dst);
void ComplexInverseKernelOrder6V5(const float* src, float* dst);
void ComplexInverseScaledKernelOrder2V5(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder3V5(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder4V5(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder5V5(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder6V5(const float* src, float* dst, float scale);

// The unscaled 4-point real inverse has a V6 form, while RealInverseScaledKernelOrder2V5 serves as
// the scaled one for both variants. A set of V6 kernels therefore contains V5 names on purpose,
// here as well as for the 1- and 2-point members.
void RealInverseKernelOrder2V6(const float* src, float* dst);
void RealInverseKernelOrder3V6(const float* src, float* dst);
void RealInverseKernelOrder4V6(const float* src, float* dst);
void RealInverseKernelOrder5V6(const float* src, float* dst);
void RealInverseScaledKernelOrder3V6(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder4V6(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder5V6(const float* src, float* dst, float scale);
void ComplexInverseKernelOrder2V6(const float* src, float* dst);
void ComplexInverseKernelOrder3V6(const float* src, float* dst);
void ComplexInverseKernelOrder4V6(const float* src, float* dst);
void ComplexInverseKernelOrder5V6(const float* src, float* dst);
void ComplexInverseKernelOrder6V6(const float* src, float* dst);
void ComplexInverseScaledKernelOrder2V6(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder3V6(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder4V6(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder5V6(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder6V6(const float* src, float* dst, float scale);
// VariantSsse3 members (suffix V2).
void RealForwardKernelOrder3V2(const float* src, float* dst);
// The V2 real members begin at 8 points and the complex ones at 4. Order and suffix are
// independent parts of the name: Order4V2 is the 16-point member of variant V2.
void RealForwardKernelOrder4V2(const float* src, float* dst);
void RealForwardKernelOrder5V2(const float* src, float* dst);
void RealForwardScaledKernelOrder3V2(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder4V2(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder5V2(const float* src, float* dst, float scale);
void ComplexForwardKernelOrder2V2(const float* src, float* dst);
void ComplexForwardKernelOrder3V2(const float* src, float* dst);
void ComplexForwardKernelOrder4V2(const float* src, float* dst);
void ComplexForwardKernelOrder5V2(const float* src, float* dst);
void ComplexForwardScaledKernelOrder2V2(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder3V2(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder4V2(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder5V2(const float* src, float* dst, float scale);
void RealInverseKernelOrder3V2(const float* src, float* dst);
void RealInverseKernelOrder4V2(const float* src, float* dst);
void RealInverseKernelOrder5V2(const float* src, float* dst);
void RealInverseScaledKernelOrder3V2(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder4V2(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder5V2(const float* src, float* dst, float scale);
void ComplexInverseKernelOrder2V2(const float* src, float* dst);
void ComplexInverseKernelOrder3V2(const float* src, float* dst);
void ComplexInverseKernelOrder4V2(const float* src, float* dst);
void ComplexInverseKernelOrder5V2(const float* src, float* dst);
// No scale value is rejected: 0 turns finite sums into zeros, and a NaN scale makes the outputs
// NaN.
void ComplexInverseScaledKernelOrder2V2(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder3V2(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder4V2(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder5V2(const float* src, float* dst, float scale);

// VariantSse2InOrder members (suffix V3).
void RealKernelOrder0V3(const float* src, float* dst);
// The 2-point transform has no direction because its factors are 1 and -1, and e^(-pi i) = e^(+pi
// i) = -1. From 4 points on, the quarter-turn factor is -i forward and +i inverse, so the larger
// members come in two sets.
void RealKernelOrder1V3(const float* src, float* dst);
void RealScaledKernelOrder0V3(const float* src, float* dst, float scale);
void RealScaledKernelOrder1V3(const float* src, float* dst, float scale);
void ComplexKernelOrder1V3(const float* src, float* dst);
void ComplexScaledKernelOrder1V3(const float* src, float* dst, float scale);
// Unlike V2 and V4, the V3 set has its own 4-point real members, plain and scaled, in both
// directions.
void RealForwardKernelOrder2V3(const float* src, float* dst);
void RealForwardKernelOrder3V3(const float* src, float* dst);
void RealForwardKernelOrder4V3(const float* src, float* dst);
void RealForwardKernelOrder5V3(const float* src, float* dst);
void RealForwardScaledKernelOrder2V3(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder3V3(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder4V3(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder5V3(const float* src, float* dst, float scale);
void ComplexForwardKernelOrder2V3(const float* src, float* dst);
void ComplexForwardKernelOrder3V3(const float* src, float* dst);
void ComplexForwardKernelOrder4V3(const float* src, float* dst);
void ComplexForwardKernelOrder5V3(const float* src, float* dst);
void ComplexForwardScaledKernelOrder2V3(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder3V3(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder4V3(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder5V3(const float* src, float* dst, float scale);
void RealInverseKernelOrder2V3(const float* src, float* dst);
void RealInverseKernelOrder3V3(const float* src, float* dst);
void RealInverseKernelOrder4V3(const float* src, float* dst);
// At 32 points Re Xk is read from float 2k and Im Xk from float 2k + 1 for k = 1 to 15. X15
// therefore ends the array at floats 30 and 31, while X16, the Nyquist value, is at float 1.
void RealInverseKernelOrder5V3(const float* src, float* dst);
void RealInverseScaledKernelOrder2V3(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder3V3(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder4V3(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder5V3(const float* src, float* dst, float scale);
void ComplexInverseKernelOrder2V3(const float* src, float* dst);
void ComplexInverseKernelOrder3V3(const float* src, float* dst);
void ComplexInverseKernelOrder4V3(const float* src, float* dst);
void ComplexInverseKernelOrder5V3(const float* src, float* dst);
void ComplexInverseScaledKernelOrder2V3(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder3V3(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder4V3(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder5V3(const float* src, float* dst, float scale);

// VariantSse41 members (suffix V4).
void RealForwardKernelOrder3V4(const float* src, float* dst);
// V4 covers the same orders as V2, name for name. A signature changed here must be changed in the
// defining unit too: a definition with other parameter types is a separate overload, and the
// mismatch shows up only at link time.
void RealForwardKernelOrder4V4(const float* src, float* dst);
void RealForwardKernelOrder5V4(const float* src, float* dst);
void RealForwardScaledKernelOrder3V4(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder4V4(const float* src, float* dst, float scale);
void RealForwardScaledKernelOrder5V4(const float* src, float* dst, float scale);
void ComplexForwardKernelOrder2V4(const float* src, float* dst);
void ComplexForwardKernelOrder3V4(const float* src, float* dst);
void ComplexForwardKernelOrder4V4(const float* src, float* dst);
void ComplexForwardKernelOrder5V4(const float* src, float* dst);
void ComplexForwardScaledKernelOrder2V4(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder3V4(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder4V4(const float* src, float* dst, float scale);
void ComplexForwardScaledKernelOrder5V4(const float* src, float* dst, float scale);
// The const on src does not protect the array when src == dst, as the result then replaces the
// spectrum. A caller that needs the spectrum afterwards must pass a separate dst.
void RealInverseKernelOrder3V4(const float* src, float* dst);
void RealInverseKernelOrder4V4(const float* src, float* dst);
void RealInverseKernelOrder5V4(const float* src, float* dst);
void RealInverseScaledKernelOrder3V4(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder4V4(const float* src, float* dst, float scale);
void RealInverseScaledKernelOrder5V4(const float* src, float* dst, float scale);
// Partial overlap is outside the contract. With dst = src + 2, a store to output point 0 lands on
// input point 1, which may not have been read yet.
void ComplexInverseKernelOrder2V4(const float* src, float* dst);
void ComplexInverseKernelOrder3V4(const float* src, float* dst);
void ComplexInverseKernelOrder4V4(const float* src, float* dst);
void ComplexInverseKernelOrder5V4(const float* src, float* dst);
void ComplexInverseScaledKernelOrder2V4(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder3V4(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder4V4(const float* src, float* dst, float scale);
void ComplexInverseScaledKernelOrder5V4(const float* src, float* dst, float scale);

}  // namespace qx
