/*
 * Forms the inter prediction of a macroblock from the reference planes into the decode planes at
 * full- or half-sample positions. Each block picks one of sixteen kernels by an index built from
 * block width, rounding type and the low bits of its vector. `kMp4DecMcKernels` holds SSE2 kernels
 * and `kMp4DecMcKernelsGeneric` plain C ones in the same order. `Mp4DecMotionCompMacroblock` reads
 * the vectors stored for the macroblock and handles field, four-vector and one-vector prediction,
 * deriving the chroma vectors from the luma ones. `Mp4DecMotionCompSkipped` copies the co-located
 * blocks.
 */
#include "codec/mp4dec/motion.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// Order matches the index bits: bit 0 is a horizontal half sample (odd mvx), bit 1 a vertical one
// (odd mvy), so `(mvy & 1) * 2 + (mvx & 1)` converts directly.
enum class HalfPel { kNone, kX, kY, kXY };

// Loads and stores of 8 or 16 samples.
template <int W>
__m128i Load(const std::uint8_t* p) {
  // 16 samples take an unaligned full-register access; 8 samples use the low 64 bits only, with
  // the high half of a load zeroed.
  if constexpr (W == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
}

template <int W>
void Store(std::uint8_t* p, __m128i v) {
  if constexpr (W == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

// (a + b + 1 - rc) >> 1 per byte: the rounded-up average, less one where rc is 1 and a + b is odd.
template <int RC>
__m128i Average(__m128i a, __m128i b) {
  // `_mm_avg_epu8` gives (a + b + 1) >> 1; subtracting the odd bit gives (a + b) >> 1 for RC 1.
  // Example a = 3, b = 4: up = 4, odd = 1, result 3. Where odd is 1, a + b is at least 1, so up is
  // at least 1 and the subtraction never wraps.
  const __m128i up = _mm_avg_epu8(a, b);
  if constexpr (RC == 0) {
    return up;
  } else {
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(up, odd);
  }
}

// Horizontal pair sums of one row as two halves of 16-bit lanes (the high half unused for W 8).
struct PairSums {
  __m128i lo;
  __m128i hi;
};

template <int W>
PairSums RowPairSums(const std::uint8_t* p) {
  // Samples are widened to 16 bits so that the four-sample sum (at most 1020 plus bias) cannot
  // overflow a lane.
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = Load<W>(p);
  const __m128i b = Load<W>(p + 1);
  PairSums s;
  s.lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  s.hi = W == 16 ? _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)) : zero;
  return s;
}

// H rows of W samples, row by row.
template <int W, int H>
void CopyRows(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride) {
#pragma GCC unroll 16
  for (int row = 0; row < H; ++row) {
    Store<W>(d + row * stride, Load<W>(s + row * stride));
  }
}

template <int W, HalfPel P, int RC>
void Kernel(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  if constexpr (P == HalfPel::kNone) {
    // The block heights of a macroblock (8 and 16 rows) take fully unrolled copies.
    if (height == 8) {
      CopyRows<W, 8>(s, d, stride);
    } else if (height == 16) {
      CopyRows<W, 16>(s, d, stride);
    } else {
      for (int row = 0; row < height; ++row, s += stride, d += stride) {
        Store<W>(d, Load<W>(s));
      }
    }
  } else if constexpr (P == HalfPel::kX) {
    // Reads W + 1 columns per row, because the load at s + 1 reaches one sample past the block.
    for (int row = 0; row < height; ++row, s += stride, d += stride) {
      Store<W>(d, Average<RC>(Load<W>(s), Load<W>(s + 1)));
    }
  } else if constexpr (P == HalfPel::kY) {
    // Each source row is loaded once and carried over as the next row's upper neighbour, so height
    // + 1 rows are read in all.
    __m128i above = Load<W>(s);
    for (int row = 0; row < height; ++row, s += stride, d += stride) {
      const __m128i below = Load<W>(s + stride);
      Store<W>(d, Average<RC>(above, below));
      above = below;
    }
  } else {
    // The rounding is (sum + 2 - RC) >> 2. Example samples 1, 2, 3, 4 (sum 10): RC 0 gives 12 >> 2
    // = 3, RC 1 gives 11 >> 2 = 2.
    const __m128i bias = _mm_set1_epi16(static_cast<short>(2 - RC));
    PairSums above = RowPairSums<W>(s);
    for (int row = 0; row < height; ++row, s += stride, d += stride) {
      const PairSums below = RowPairSums<W>(s + stride);
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above.lo, below.lo), bias), 2);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above.hi, below.hi), bias), 2);
      // Lane values never exceed 255, so the saturating pack only narrows them. For W 8 the high
      // half is zero and is not stored.
      Store<W>(d, _mm_packus_epi16(lo, hi));
      above = below;
    }
  }
}

}  // namespace

void Mp4DecMcCopy8(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kNone, 0>(s, d, stride, height);
}
void Mp4DecMcHx8R0(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kX, 0>(s, d, stride, height);
}
void Mp4DecMcHy8R0(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kY, 0>(s, d, stride, height);
}
void Mp4DecMcHxy8R0(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kXY, 0>(s, d, stride, height);
}
void Mp4DecMcHx8R1(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kX, 1>(s, d, stride, height);
}
void Mp4DecMcHy8R1(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kY, 1>(s, d, stride, height);
}
void Mp4DecMcHxy8R1(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<8, HalfPel::kXY, 1>(s, d, stride, height);
}
void Mp4DecMcCopy16(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kNone, 0>(s, d, stride, height);
}
void Mp4DecMcHx16R0(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kX, 0>(s, d, stride, height);
}
void Mp4DecMcHy16R0(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kY, 0>(s, d, stride, height);
}
void Mp4DecMcHxy16R0(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kXY, 0>(s, d, stride, height);
}
void Mp4DecMcHx16R1(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kX, 1>(s, d, stride, height);
}
void Mp4DecMcHy16R1(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kY, 1>(s, d, stride, height);
}
void Mp4DecMcHxy16R1(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  Kernel<16, HalfPel::kXY, 1>(s, d, stride, height);
}

// Index = 8 for width 16, plus 4 for rounding type 1, plus the half-sample bits. Slots 4 and 12
// repeat the copy kernel because a full-sample copy has no rounding.
const std::array<Mp4DecMcKernel, 16> kMp4DecMcKernels = {
    &Mp4DecMcCopy8,  &Mp4DecMcHx8R0,  &Mp4DecMcHy8R0,  &Mp4DecMcHxy8R0,
    &Mp4DecMcCopy8,  &Mp4DecMcHx8R1,  &Mp4DecMcHy8R1,  &Mp4DecMcHxy8R1,
    &Mp4DecMcCopy16, &Mp4DecMcHx16R0, &Mp4DecMcHy16R0, &Mp4DecMcHxy16R0,
    &Mp4DecMcCopy16, &Mp4DecMcHx16R1, &Mp4DecMcHy16R1, &Mp4DecMcHxy16R1,
};

namespace {

// One kernel in C. Reads only the samples its position needs: W (+ 1 across) by height (+ 1
// down) from `s`.
template <int W, HalfPel P, int RC>
void KernelGeneric(const std::uint8_t* s, std::uint8_t* d, std::ptrdiff_t stride, int height) {
  // Row-by-row scalar version of `Kernel`, with the same formulas and the same read extent.
  for (int row = 0; row < height; ++row, s += stride, d += stride) {
    for (int x = 0; x < W; ++x) {
      const int a = s[x];
      int value = a;
      if constexpr (P == HalfPel::kX) {
        value = (a + s[x + 1] + 1 - RC) >> 1;
      } else if constexpr (P == HalfPel::kY) {
        value = (a + s[x + stride] + 1 - RC) >> 1;
      } else if constexpr (P == HalfPel::kXY) {
        value = (a + s[x + 1] + s[x + stride] + s[x + stride + 1] + 2 - RC) >> 2;
      }
      d[x] = static_cast<std::uint8_t>(value);
    }
  }
}

}  // namespace

// Uses the same index order as `kMp4DecMcKernels`, so either table can serve the same index with
// the same results.
const std::array<Mp4DecMcKernel, 16> kMp4DecMcKernelsGeneric = {
    &KernelGeneric<8, HalfPel::kNone, 0>,  &KernelGeneric<8, HalfPel::kX, 0>,
    &KernelGeneric<8, HalfPel::kY, 0>,     &KernelGeneric<8, HalfPel::kXY, 0>,
    &KernelGeneric<8, HalfPel::kNone, 1>,  &KernelGeneric<8, HalfPel::kX, 1>,
    &KernelGeneric<8, HalfPel::kY, 1>,     &KernelGeneric<8, HalfPel::kXY, 1>,
    &KernelGeneric<16, HalfPel::kNone, 0>, &KernelGeneric<16, HalfPel::kX, 0>,
    &KernelGeneric<16, HalfPel::kY, 0>,    &KernelGeneric<16, HalfPel::kXY, 0>,
    &KernelGeneric<16, HalfPel::kNone, 1>, &KernelGeneric<16, HalfPel::kX, 1>,
    &KernelGeneric<16, HalfPel::kY, 1>,    &KernelGeneric<16, HalfPel::kXY, 1>,
};

namespace {

[[gnu::always_inline]] inline void PredictBlock(const Mp4DecMcPlane& reference,
                                                std::uint8_t* destination, int width, int height,
                                                int x, int y, int mvx, int mvy, int rounding) {
  // The kernel reads width + 1 columns and height + 1 rows from the integer position.
  const int ix =
      std::clamp(x + (mvx >> 1), -reference.border, reference.width + reference.border - width - 1);
  const int iy = std::clamp(y + (mvy >> 1), -reference.border,
                            reference.height + reference.border - height - 1);
  // Example: an 8-wide block with rounding 1 and vector (3, -2) gives 0 + 4 + 0 + 1 = 5, which is
  // `Mp4DecMcHx8R1`. -2 & 1 is 0, so the vertical position is full-sample.
  const int index = (width != 8 ? 8 : 0) + (rounding != 0 ? 4 : 0) + (mvy & 1) * 2 + (mvx & 1);
  kMp4DecMcKernels[static_cast<std::size_t>(index)](reference.origin + iy * reference.stride + ix,
                                                    destination + y * reference.stride + x,
                                                    reference.stride, height);
}

// PredictBlock for a zero vector: the same clamped position and the copy kernel of width W.
template <int W>
void CopyBlock(const Mp4DecMcPlane& reference, std::uint8_t* destination, int x, int y) {
  // Applies the same clamp as `PredictBlock` with W as both width and height, so it serves square
  // blocks only.
  const int ix = std::clamp(x, -reference.border, reference.width + reference.border - W - 1);
  const int iy = std::clamp(y, -reference.border, reference.height + reference.border - W - 1);
  CopyRows<W, W>(reference.origin + iy * reference.stride + ix,
                 destination + y * reference.stride + x, reference.stride);
}

}  // namespace

void Mp4DecMotionCompBlock(const Mp4DecMcPlane& reference, std::uint8_t* destination, int width,
                           int height, int x, int y, int mvx, int mvy, int rounding) {
  PredictBlock(reference, destination, width, height, x, y, mvx, mvy, rounding);
}

int Mp4DecChromaVectorOne(int v) {
  // A luma vector is halved, and the result is forced to a half-sample position unless v is a
  // multiple of 4. Examples: 4 gives 2, 5 and 6 give 3, and -3 gives -2 | 1 = -1.
  return (v & 3) == 0 ? v >> 1 : (v >> 1) | 1;
}

// The sum of four luma vectors is mapped by magnitude: a rounding table on the low 4 bits plus 2
// for each 16. Example: 19 gives table[3] = 1 plus 2, so 3, and -19 gives -3.
int Mp4DecChromaVectorFour(int sum) {
  static constexpr int kRounding[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  if (sum == 0) {
    return 0;
  }
  const int magnitude = sum < 0 ? -sum : sum;
  const int v = kRounding[magnitude & 15] + 2 * (magnitude >> 4);
  return sum < 0 ? -v : v;
}

// `row` and `col` are offset by one because the vector arrays keep a border row and column at
// index 0.
void Mp4DecMotionCompMacroblock(Mp4DecInstance& inst, int mbx, int mby, int macroblockType) {
  const Mp4DecContext& ctx = ContextOf(inst);
  const Mp4DecGeometry& g = ctx.geometry;
  const int rc = ctx.vop.vop_rounding_type;
  const std::ptrdiff_t s = g.paddedLumaWidth;
  const std::ptrdiff_t cs = g.paddedChromaWidth;
  // The reference is the coded area (whole macroblocks) and its border.
  const int lumaWidth = Mp4DecCodedWidth(g);
  const int lumaHeight = Mp4DecCodedHeight(g);
  const int chromaWidth = lumaWidth / 2;
  const int chromaHeight = lumaHeight / 2;
  const int row = mby + 1;
  const int col = mbx + 1;
  auto mvx = [&](int slot) { return ctx.mvX[slot][row][col]; };
  auto mvy = [&](int slot) { return ctx.mvY[slot][row][col]; };

  // Field prediction: each field uses its own reference field. The bottom field is reached by a
  // one-row offset, with a doubled stride and half the height. The vertical vector is halved into
  // field rows, and the border is halved to 16 luma and 8 chroma rows.
  if (macroblockType != kMbInter4v && ctx.mb.field_prediction != 0) {
    for (int f = 0; f < 2; ++f) {
      // Slot 0 holds the top-field vector and slot 2 the bottom-field one.
      const int slot = f == 0 ? 0 : 2;
      const int fieldRef =
          f == 0 ? ctx.mb.forward_top_field_reference : ctx.mb.forward_bottom_field_reference;
      const int vx = mvx(slot);
      const int vy = mvy(slot) >> 1;
      const Mp4DecMcPlane luma{inst.referenceOrigin[0] + (fieldRef != 0 ? s : 0), 2 * s, lumaWidth,
                               lumaHeight / 2, 16};
      // Writes 16 x 8 in field rows; 8 * mby field rows equals 16 * mby frame rows in the
      // interleaved destination.
      PredictBlock(luma, inst.decodeOrigin[0] + (f == 1 ? s : 0), 16, 8, 16 * mbx, 8 * mby, vx, vy,
                   rc);
      const int cx = Mp4DecChromaVectorOne(vx);
      const int cy = Mp4DecChromaVectorOne(vy);
      for (int p = 1; p < 3; ++p) {
        const Mp4DecMcPlane chroma{inst.referenceOrigin[p] + (fieldRef != 0 ? cs : 0), 2 * cs,
                                   chromaWidth, chromaHeight / 2, 8};
        PredictBlock(chroma, inst.decodeOrigin[p] + (f == 1 ? cs : 0), 8, 4, 8 * mbx, 4 * mby, cx,
                     cy, rc);
      }
    }
    return;
  }

  // The border of 32 luma and 16 chroma samples matches the padding the frame buffers are laid out
  // with.
  const Mp4DecMcPlane luma{inst.referenceOrigin[0], s, lumaWidth, lumaHeight, 32};
  int cx = 0;
  int cy = 0;
  if (macroblockType == kMbInter4v) {
    int sumX = 0;
    int sumY = 0;
    for (int b = 0; b < 4; ++b) {
      // Block b sits at column b & 1 and row b >> 1 of the macroblock, each block moved by its own
      // vector.
      PredictBlock(luma, inst.decodeOrigin[0], 8, 8, 16 * mbx + 8 * (b & 1),
                   16 * mby + 8 * (b >> 1), mvx(b), mvy(b), rc);
      sumX += mvx(b);
      sumY += mvy(b);
    }
    // The four vectors' sums give one chroma vector for both 8 x 8 chroma blocks.
    cx = Mp4DecChromaVectorFour(sumX);
    cy = Mp4DecChromaVectorFour(sumY);
  } else {
    PredictBlock(luma, inst.decodeOrigin[0], 16, 16, 16 * mbx, 16 * mby, mvx(0), mvy(0), rc);
    cx = Mp4DecChromaVectorOne(mvx(0));
    cy = Mp4DecChromaVectorOne(mvy(0));
  }
  for (int p = 1; p < 3; ++p) {
    const Mp4DecMcPlane chroma{inst.referenceOrigin[p], cs, chromaWidth, chromaHeight, 16};
    PredictBlock(chroma, inst.decodeOrigin[p], 8, 8, 8 * mbx, 8 * mby, cx, cy, rc);
  }
}

// A skipped macroblock copies the co-located 16 x 16 luma block and the 8 x 8 chroma blocks, with
// no vector and no rounding.
void Mp4DecMotionCompSkipped(Mp4DecInstance& inst, int mbx, int mby) {
  const Mp4DecGeometry& g = ContextOf(inst).geometry;
  const int lumaWidth = Mp4DecCodedWidth(g);
  const int lumaHeight = Mp4DecCodedHeight(g);
  CopyBlock<16>({inst.referenceOrigin[0], g.paddedLumaWidth, lumaWidth, lumaHeight, 32},
                inst.decodeOrigin[0], 16 * mbx, 16 * mby);
  for (int p = 1; p < 3; ++p) {
    CopyBlock<8>({inst.referenceOrigin[p], g.paddedChromaWidth, lumaWidth / 2, lumaHeight / 2, 16},
                 inst.decodeOrigin[p], 8 * mbx, 8 * mby);
  }
}
