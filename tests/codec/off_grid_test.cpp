// Pictures whose width or height is off the 16-sample grid: the partial last macroblock column
// or row is decoded whole and stays so in the reference, the border past it repeats the coded
// edge, a vector into it (or past the border) reads what was decoded there, and the output shows
// the visible size only. Also the frame-buffer count of the size query for every size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/mp4dec/mp4dec.h"
#include "mp4dec_harness.h"

namespace {

// Flat blocks at quantiser 4, whose DC scaler (8) gives DC values the inverse DCT of every form
// turns into the same samples.
constexpr int kGrey = 128;    // DC 1024, the prediction at the picture's edges
constexpr int kBright = 190;  // DC (128 + 62) * 8

// Where the second of the picture's two macroblocks lies: right of the first (24 x 16, its
// right half outside the picture) or below it (16 x 24, its lower half outside).
enum class Edge { kRight, kBottom };

int WidthOf(Edge edge) {
  return edge == Edge::kRight ? 24 : 16;
}
int HeightOf(Edge edge) {
  return edge == Edge::kRight ? 16 : 24;
}

// The VOL and an I-VOP whose blocks are flat: grey, except the two luma blocks of the second
// macroblock that lie wholly outside the picture, bright. The first of those codes the DC
// difference +62 (size 6); the second predicts its DC from it (the gradient test picks it) with
// a difference of 0.
std::vector<std::uint8_t> IntraVop(Edge edge) {
  BitWriter w;
  WritePlainVol(w, WidthOf(edge), HeightOf(edge));
  w.Bytes({0x00, 0x00, 0x01, 0xB6});
  w.Put(0, 2).Put(0, 1).Put(1, 1).Put(1, 5).Put(1, 1).Put(1, 1);  // I, time, coded
  w.Put(0, 3).Put(4, 5);                                          // intra_dc_vlc_thr 0, quant 4
  const int firstOutside = edge == Edge::kRight ? 1 : 2;
  for (int mb = 0; mb < 2; ++mb) {
    w.Code("1").Put(0, 1).Code("0011");  // MCBPC type 3 cbpc 0, ac_pred 0, CBPY 0
    for (int b = 0; b < 4; ++b) {
      if (mb == 1 && b == firstOutside) {
        w.Code("00001").Put(62, 6);  // luma DC size 6, +62
      } else {
        w.Code("011");  // luma DC size 0
      }
    }
    w.Code("11").Code("11");  // chroma DC size 0
  }
  w.Stuff();
  return w.Data();
}

// The motion_code prefixes (before the sign bit) this test uses.
const char* MvdPrefix(int code) {
  switch (code) {
    case 0:
      return "1";
    case 1:
      return "01";
    case 2:
      return "001";
    case 4:
      return "000011";
    case 5:
      return "0000101";
    case 32:
      return "000000000010";
    default:
      ADD_FAILURE() << "no code for " << code;
      return "1";
  }
}

// One vector component of vop_fcode_forward 3 (f = 4) whose prediction is 0, in half samples.
void PutVectorComponent(BitWriter& w, int v) {
  if (v == 0) {
    w.Code(MvdPrefix(0));
    return;
  }
  const int magnitude = std::abs(v) - 1;
  w.Code(MvdPrefix(magnitude / 4 + 1)).Put(v < 0 ? 1 : 0, 1);
  w.Put(static_cast<std::uint32_t>(magnitude % 4), 2);
}

// A P-VOP (fcode 3): the first macroblock not coded, the second predicted with the vector
// `v` half samples toward the second macroblock's outer side (right or down), no residual.
std::vector<std::uint8_t> PVop(Edge edge, int v) {
  BitWriter w;
  w.Bytes({0x00, 0x00, 0x01, 0xB6});
  w.Put(1, 2).Put(0, 1).Put(1, 1).Put(2, 5).Put(1, 1).Put(1, 1);  // P, time, coded
  w.Put(0, 1).Put(0, 3).Put(4, 5).Put(3, 3);  // rounding 0, dc thr 0, quant 4, fcode 3
  w.Put(1, 1);                                // macroblock 0 not coded
  w.Put(0, 1).Code("1").Code("11");           // coded; MCBPC inter cbpc 0; CBPY: no block
  PutVectorComponent(w, edge == Edge::kRight ? v : 0);
  PutVectorComponent(w, edge == Edge::kBottom ? v : 0);
  w.Stuff();
  return w.Data();
}

// Sample `c` (column or row, across the edge) of the I-VOP's luma as the standard keeps it:
// grey inside the picture and in the first 8 coded samples of the second macroblock, bright in
// its last 8 (outside the picture) and in the border past them, however far.
int ReferenceSample(int c) {
  return c < 24 ? kGrey : kBright;
}

// The luma of the P-VOP at position p across the edge (0..23): the first macroblock copied,
// the second one's p from c = p + v / 2 (with the half-sample average, rounding 0).
int PredictedSample(int p, int v) {
  if (p < 16) {
    return kGrey;
  }
  const int c = p + (v >> 1);
  return (v & 1) == 0 ? ReferenceSample(c) : (ReferenceSample(c) + ReferenceSample(c + 1) + 1) >> 1;
}

struct VectorCase {
  int v;  // half samples toward the outer side
  const char* what;
};

constexpr VectorCase kVectors[] = {
    {16, "the 8 coded samples outside the picture"},
    {8, "half inside, half outside"},
    {7, "a half-sample position on the edge of the picture"},
    {17, "a half-sample position past it"},
    {127, "past the padded border (63.5 samples)"},
};

// Every luma sample of the visible picture in the mode-3 output, against `want` of its
// position across the edge; every chroma sample grey.
void ExpectPicture(const std::vector<std::uint8_t>& out, Edge edge, int v) {
  const int width = WidthOf(edge);
  const int height = HeightOf(edge);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = edge == Edge::kRight ? x : y;
      ASSERT_EQ(out[static_cast<std::size_t>(y * width + x)], PredictedSample(p, v))
          << "luma " << x << "," << y;
    }
  }
  const std::size_t luma = static_cast<std::size_t>(width * height);
  for (std::size_t i = luma; i < luma + luma / 2; ++i) {
    ASSERT_EQ(out[i], kGrey) << "chroma sample " << i - luma;
  }
}

TEST(OffGridReference, ThePartialMacroblockStaysAsDecodedAndVectorsReadIt) {
  for (const Edge edge : {Edge::kRight, Edge::kBottom}) {
    for (const int referenceMode : {0, 1}) {
      for (const VectorCase& c : kVectors) {
        SCOPED_TRACE(::testing::Message()
                     << (edge == Edge::kRight ? "right" : "bottom") << " edge, reference mode "
                     << referenceMode << ", vector " << c.v << ": " << c.what);
        DecoderHarness h(WidthOf(edge), HeightOf(edge), kMp4DecModePlanar, referenceMode);
        ASSERT_EQ(h.initResult, kMp4DecOk);
        ASSERT_EQ(h.Decode(IntraVop(edge)), kMp4DecOk);
        // The output is cropped: the bright blocks are not shown.
        ExpectPicture(h.output, edge, 0);
        ASSERT_EQ(h.Decode(PVop(edge, c.v)), kMp4DecOk);
        ExpectPicture(h.output, edge, c.v);
      }
    }
  }
}

// The frame-buffer count is the one callers have always been given, (w + 64)(h + 64) +
// 2((w >> 1) + 64)((h >> 1) + 64), and it holds the planes of the coded area, whole
// macroblocks with 32 (luma) and 16 (chroma) samples of border, for every size accepted.
TEST(OffGridReference, TheFrameBufferCountHoldsTheCodedAreaForEverySize) {
  for (std::uint32_t w = 1; w <= kMp4DecMaxWidth; ++w) {
    for (std::uint32_t h = 1; h <= kMp4DecMaxHeight; ++h) {
      Mp4DecInstance inst;
      Mp4DecBufferSizes sizes{};
      ASSERT_EQ(Mp4DecControl(1, kMp4DecCmdQuerySizes, &inst, &sizes, static_cast<int>(w),
                              static_cast<int>(h), 0),
                kMp4DecOk);
      const std::uint32_t count = (w + 64) * (h + 64) + 2 * ((w >> 1) + 64) * ((h >> 1) + 64);
      const std::uint32_t codedW = (w + 15) / 16 * 16;
      const std::uint32_t codedH = (h + 15) / 16 * 16;
      const std::uint32_t planes =
          (codedW + 64) * (codedH + 64) + 2 * (codedW / 2 + 32) * (codedH / 2 + 32);
      ASSERT_EQ(sizes.frameBuffer0, count) << w << "x" << h;
      ASSERT_EQ(sizes.frameBuffer1, count) << w << "x" << h;
      ASSERT_GE(count, planes) << w << "x" << h;
    }
  }
}

}  // namespace
