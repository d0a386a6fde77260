// The frame-information block a received frame may carry, as the compose threads read it.
#include "media/frame_info_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

namespace {

TEST(FrameInfoBlock, CopiedOnlyWhenMarked) {
  std::vector<uint8_t> slot(200);
  std::iota(slot.begin(), slot.end(), uint8_t{0});
  std::array<uint8_t, kFrameInfoBlockBytes> out{};
  slot[20] = 'S' | 0x80;  // only the low 7 bits count
  EXPECT_EQ(GetFrameInfoBlock(slot, out), 1);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 72, slot.begin() + 32));
  EXPECT_EQ(out[72], 'S');
  slot[20] = 'T';
  GetFrameInfoBlock(slot, out);
  EXPECT_EQ(out, (std::array<uint8_t, kFrameInfoBlockBytes>{}));
  out.fill(9);
  slot[20] = 'S';
  GetFrameInfoBlock(std::span(slot).first(100), out);  // too short to hold the block
  EXPECT_EQ(out, (std::array<uint8_t, kFrameInfoBlockBytes>{}));
}

}  // namespace
