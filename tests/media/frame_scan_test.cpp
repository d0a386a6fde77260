// The frame-scan rule the compose thread files frames by and a record's frames are read back by:
// an MPEG-4 picture is scanned whole (up to its VOP header), any other frame in its header only.
#include "media/frame_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "media/frame_info_block.h"

namespace {

TEST(FrameScanTest, AnMpeg4PictureWholeAnyOtherFrameItsHeaderOnly) {
  struct Case {
    std::uint8_t streamIdHigh;
    std::size_t length;
    std::size_t scanned;
  };
  const Case cases[] = {
      {kMpeg4StreamId, 5000, 5000},
      {kMpeg4StreamId, 0, 0},
      {kMpeg4StreamId, 102400, 102400},
      {kAudioStreamId, 576, kAudioDataOffset},
      {kAudioStreamId, 40, 40},  // cut short: what there is
      {kJpegStreamId, 20000, kJpegPictureOffset},
      {kJpegStreamId, 103, 103},
      {0x0, 5000, kFrameInfoBlockOffset},
      {0xF, 5000, kFrameInfoBlockOffset},
      {0xF, 12, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameScanBytes(c.streamIdHigh, c.length), c.scanned)
        << int{c.streamIdHigh} << " " << c.length;
  }
  EXPECT_EQ(PayloadOffset(kAudioStreamId), 64u);
  EXPECT_EQ(PayloadOffset(kJpegStreamId), 104u);
  EXPECT_EQ(PayloadOffset(kMpeg4StreamId), 32u);
}

}  // namespace
