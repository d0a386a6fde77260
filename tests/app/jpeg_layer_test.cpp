/*
 * Tests a JPEG job that encodes a laid-out RGB or BGR picture and decodes it back into a caller's
 * buffer. Each case builds a source with app_test::Quadrants and places it in the given pitch and
 * row order with LayOut. It encodes at quality 90, then decodes with ReadImage and compares
 * against the source with ReadBack. The fixture opens one job in SetUp, and each test reuses it
 * across all its cases, so the same job also has to survive the refused, damaged and cut inputs
 * fed to it between good pictures. Refusal tests fill the target with 0x5A and check that none of
 * it changes.
 */
#include "codec/jpeg/jpeg_layer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/stream_packets.h"
#include "picture_helpers.h"
#include "temp_folder.h"

namespace {

using codec::jpeg::JpegHeader;
using codec::jpeg::JpegJob;
using codec::jpeg::JpegResult;
using codec::jpeg::PictureLayout;
using codec::jpeg::PixelOrder;
using codec::jpeg::RowOrder;

// The limit on MaxDifferenceAwayFromEdges. Its last argument, 8, keeps the quadrant borders (where
// JPEG smears colour) out of the comparison.
constexpr int kTolerance = 12;  // per sample, on flat areas, at quality 90 without subsampling

class JpegLayerTest : public ::testing::Test {
 protected:
  // Asserted so that no test runs on an unopened job, whose calls would all return kNoJob.
  void SetUp() override { ASSERT_EQ(m_job.Init(), JpegResult::kOk); }

  // Top-down RGB with a packed pitch (0), at quality 90. This uses EXPECT rather than ASSERT
  // because gtest's ASSERT cannot return a value, so on failure the result may be empty and the
  // caller's next step fails instead.
  std::vector<std::uint8_t> EncodeQuadrants(int width, int height) {
    const PictureLayout layout{width, height, 0, PixelOrder::kRgb, RowOrder::kTopDown};
    std::vector<std::uint8_t> jpeg;
    EXPECT_EQ(m_job.Encode(app_test::LayOut(app_test::Quadrants(width, height), layout), layout, 90,
                           jpeg),
              JpegResult::kOk);
    return jpeg;
  }

  // One job per test: its cases run one after another on it, so leftover state from one picture
  // would show in the next.
  JpegJob m_job;
};

TEST_F(JpegLayerTest, RoundTripsInEveryLayout) {
  // Widths whose rows are not a multiple of 4 bytes, and padded pitches.
  struct Case {
    int width;
    int height;
    std::size_t pitch;
    PixelOrder order;
    RowOrder rows;
  };
  // Rows are 96, 90 and 99 bytes. Pitch 92 pads 30-pixel rows by 2 bytes and pitch 100 pads
  // 33-pixel rows by 1 byte.
  const Case cases[] = {
      {32, 16, 0, PixelOrder::kBgr, RowOrder::kBottomUp},
      {30, 18, 0, PixelOrder::kBgr, RowOrder::kBottomUp},
      {30, 18, 92, PixelOrder::kBgr, RowOrder::kTopDown},
      {33, 17, 0, PixelOrder::kRgb, RowOrder::kTopDown},
      {33, 17, 100, PixelOrder::kRgb, RowOrder::kBottomUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
    const auto source = app_test::Quadrants(c.width, c.height);
    const PictureLayout layout{c.width, c.height, c.pitch, c.order, c.rows};
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(m_job.Encode(app_test::LayOut(source, layout), layout, 90, jpeg), JpegResult::kOk);

    JpegHeader header;
    ASSERT_EQ(m_job.ReadHeader(jpeg, header), JpegResult::kOk);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.channels, 3);

    // Prefilled with 0x5A so that bytes the decoder never writes can be told apart from decoded
    // ones.
    std::vector<std::uint8_t> decoded(*layout.SpanBytes(), 0x5A);
    ASSERT_EQ(m_job.ReadImage(jpeg, decoded, layout), JpegResult::kOk);
    EXPECT_LE(app_test::MaxDifferenceAwayFromEdges(app_test::ReadBack(decoded, layout), source, 8),
              kTolerance);
    // Padding between rows is left as it was.
    if (layout.Pitch() > layout.RowBytes()) {
      // The first padding byte after the first buffer row. For example, with width 30 and pitch 92
      // this is byte 90.
      EXPECT_EQ(decoded[layout.RowBytes()], 0x5A);
    }
  }
}

TEST_F(JpegLayerTest, BottomUpBgrPutsTheTopRowLastInBlueGreenRedOrder) {
  const auto jpeg = EncodeQuadrants(32, 16);
  const PictureLayout layout{32, 16, 0, PixelOrder::kBgr, RowOrder::kBottomUp};
  std::vector<std::uint8_t> decoded(*layout.SpanBytes());
  ASSERT_EQ(m_job.ReadImage(jpeg, decoded, layout), JpegResult::kOk);
  // The last buffer row is the top of the picture: red on the left, as B, G, R bytes.
  const std::uint8_t* topLeft = &decoded[15 * 32 * 3];
  EXPECT_LT(topLeft[0], 20);
  EXPECT_LT(topLeft[1], 20);
  EXPECT_GT(topLeft[2], 235);
  // The first buffer row is the bottom: blue on the left.
  EXPECT_GT(decoded[0], 235);
  EXPECT_LT(decoded[2], 20);
}

TEST_F(JpegLayerTest, RefusesBadInputWithoutTouchingThePicture) {
  const auto good = EncodeQuadrants(16, 16);
  // Fixed, repeatable bytes that are not a JPEG.
  std::vector<std::uint8_t> garbage(200);
  for (std::size_t i = 0; i < garbage.size(); ++i) {
    garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  std::vector<std::uint8_t> headOnly(good.begin(), good.begin() + 20);
  // A valid JPEG whose 16x8 size disagrees with the 16x16 layout, so it fails as kSizeMismatch
  // rather than kCorrupt.
  std::vector<std::uint8_t> otherSize = EncodeQuadrants(16, 8);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    JpegResult expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, JpegResult::kCorrupt},
      {"garbage", garbage, JpegResult::kCorrupt},
      {"cut in the header", headOnly, JpegResult::kCorrupt},
      {"another size", otherSize, JpegResult::kSizeMismatch},
  };
  const PictureLayout layout{16, 16, 0, PixelOrder::kBgr, RowOrder::kBottomUp};
  for (const Case& c : cases) {
    // A fresh 0x5A buffer per case, so the check below belongs to this case alone.
    std::vector<std::uint8_t> picture(*layout.SpanBytes(), 0x5A);
    EXPECT_EQ(m_job.ReadImage(c.jpeg, picture, layout), c.expected) << c.name;
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](auto b) { return b == 0x5A; }))
        << c.name;
  }
}

// A damaged JPEG must not spoil the job for the frames after it: the next good picture of a
// stream decodes on the same job.
TEST_F(JpegLayerTest, AGoodPictureDecodesAfterADamagedOne) {
  const auto good = EncodeQuadrants(16, 16);
  std::vector<std::uint8_t> badMarker = good;
  badMarker[3] ^= 0xFF;  // the first marker after SOI no longer names a segment
  std::vector<std::uint8_t> flipped = good;
  // Every seventh byte from index 2 through the first half is flipped. Bytes 0 and 1 stay intact,
  // so the damage lands past the start marker.
  for (std::size_t i = 2; i < flipped.size() / 2; i += 7) {
    flipped[i] ^= 0x5A;
  }
  const PictureLayout layout{16, 16, 0, PixelOrder::kBgr, RowOrder::kTopDown};
  std::vector<std::uint8_t> picture(*layout.SpanBytes());
  // Each damaged picture is followed by the good one. LastErrorText must be set after the failure
  // and cleared again by the success.
  for (const auto* damaged : {&badMarker, &flipped}) {
    EXPECT_EQ(m_job.ReadImage(*damaged, picture, layout), JpegResult::kCorrupt);
    EXPECT_STRNE(m_job.LastErrorText(), "");
    EXPECT_EQ(m_job.ReadImage(good, picture, layout), JpegResult::kOk);
    EXPECT_STREQ(m_job.LastErrorText(), "");
  }
}

TEST_F(JpegLayerTest, ATruncatedTailStaysInsideThePicture) {
  const auto good = EncodeQuadrants(64, 64);
  const PictureLayout layout{64, 64, 0, PixelOrder::kBgr, RowOrder::kBottomUp};
  // Half the file, all but the last 2 bytes, and 400 bytes. Either result is accepted; what
  // matters is that nothing is written outside the buffer.
  for (const std::size_t keep : {good.size() / 2, good.size() - 2, std::size_t{400}}) {
    // Iterator arithmetic needs a signed offset.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(keep));
    // Exactly the picture's size, so a write past it shows in the sanitizer build.
    std::vector<std::uint8_t> picture(*layout.SpanBytes());
    const JpegResult result = m_job.ReadImage(cut, picture, layout);
    EXPECT_TRUE(result == JpegResult::kOk || result == JpegResult::kCorrupt) << keep;
  }
}

TEST_F(JpegLayerTest, RefusesAPictureBufferThatIsTooSmallOrALayoutThatIsImpossible) {
  const auto jpeg = EncodeQuadrants(16, 16);
  struct Case {
    PictureLayout layout;
    std::size_t bytes;
    JpegResult expected;
  };
  // The first case is one byte short (767 of 768). The second uses pitch 64, whose 16 rows need
  // more than the 768 bytes given. Width 0, height -1 and pitch 47 (below the 48-byte row) are
  // refused as layouts, and so is the 70000-wide row even though the buffer holds its 210000
  // bytes.
  const Case cases[] = {
      {{16, 16, 0, PixelOrder::kBgr, RowOrder::kTopDown},
       16 * 16 * 3 - 1,
       JpegResult::kBufferTooSmall},
      {{16, 16, 64, PixelOrder::kBgr, RowOrder::kTopDown},
       16 * 16 * 3,
       JpegResult::kBufferTooSmall},
      {{0, 16, 0, PixelOrder::kBgr, RowOrder::kTopDown}, 1000, JpegResult::kBadLayout},
      {{16, -1, 0, PixelOrder::kBgr, RowOrder::kTopDown}, 1000, JpegResult::kBadLayout},
      {{16, 16, 47, PixelOrder::kBgr, RowOrder::kTopDown}, 10000, JpegResult::kBadLayout},
      {{70000, 1, 0, PixelOrder::kBgr, RowOrder::kTopDown}, 300000, JpegResult::kBadLayout},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> picture(c.bytes, 0x5A);
    EXPECT_EQ(m_job.ReadImage(jpeg, picture, c.layout), c.expected);
    std::vector<std::uint8_t> out;
    // Encode must judge the same layout and buffer as ReadImage does, and must leave the source
    // unchanged too.
    EXPECT_EQ(m_job.Encode(picture, c.layout, 90, out), c.expected);
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](auto b) { return b == 0x5A; }));
  }
}

TEST_F(JpegLayerTest, AHugeAnnouncedSizeIsRefusedBeforeDecoding) {
  // The frame header is rewritten to announce 65000x65000 while the data stays that of a 16x16
  // picture.
  const auto jpeg = fakes::WithJpegFrameSize(EncodeQuadrants(16, 16), 65000, 65000);
  JpegHeader header;
  ASSERT_EQ(m_job.ReadHeader(jpeg, header), JpegResult::kOk);
  EXPECT_EQ(header.width, 65000);
  const PictureLayout layout{16, 16, 0, PixelOrder::kBgr, RowOrder::kTopDown};
  std::vector<std::uint8_t> picture(*layout.SpanBytes());
  // The announced size is checked against the layout, which refuses it before any decoding into
  // the 16x16 buffer.
  EXPECT_EQ(m_job.ReadImage(jpeg, picture, layout), JpegResult::kSizeMismatch);
}

// Calls before Init and after Free both return kNoJob. Ten zero bytes on an open job are kCorrupt
// and leave an error text.
TEST(JpegJobTest, WorksOnlyBetweenInitAndFree) {
  JpegJob job;
  EXPECT_FALSE(job.IsOpen());
  JpegHeader header;
  const std::vector<std::uint8_t> bytes(10, 0);
  EXPECT_EQ(job.ReadHeader(bytes, header), JpegResult::kNoJob);
  ASSERT_EQ(job.Init(), JpegResult::kOk);
  EXPECT_TRUE(job.IsOpen());
  EXPECT_EQ(job.ReadHeader(bytes, header), JpegResult::kCorrupt);
  EXPECT_STRNE(job.LastErrorText(), "");

  // Moving hands the open job over and leaves the source closed.
  JpegJob moved(std::move(job));
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_FALSE(job.IsOpen());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  // A second Free on a closed job is harmless.
  moved.Free();
  moved.Free();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ(moved.ReadHeader(bytes, header), JpegResult::kNoJob);
}

TEST_F(JpegLayerTest, WritesAWholePictureToAFile) {
  app_test::TempFolder folder;
  const PictureLayout layout{30, 20, 0, PixelOrder::kBgr, RowOrder::kBottomUp};
  const auto source = app_test::Quadrants(30, 20);
  const auto path = folder.Path() / "picture.jpg";
  ASSERT_EQ(m_job.WriteImageFile(app_test::LayOut(source, layout), layout, path, 90),
            JpegResult::kOk);
  const auto jpeg = app_test::ReadBytes(path);
  std::vector<std::uint8_t> decoded(*layout.SpanBytes());
  ASSERT_EQ(m_job.ReadImage(jpeg, decoded, layout), JpegResult::kOk);
  EXPECT_LE(app_test::MaxDifferenceAwayFromEdges(app_test::ReadBack(decoded, layout), source, 8),
            kTolerance);

  // A folder that does not exist makes the write fail as kFileError.
  EXPECT_EQ(m_job.WriteImageFile(app_test::LayOut(source, layout), layout,
                                 folder.Path() / "missing" / "picture.jpg", 90),
            JpegResult::kFileError);
}

}  // namespace
