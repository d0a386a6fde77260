/*
 * Maps a stream id's high nibble to where the frame's data begins, and limits the scan of frames
 * other than MPEG-4 to their header bytes.
 */
#include "media/frame_scan.h"

#include <algorithm>

#include "media/frame_info_block.h"

std::size_t PayloadOffset(std::uint8_t streamIdHigh) {
  switch (streamIdHigh) {
    case kAudioStreamId:
      return kAudioDataOffset;
    case kJpegStreamId:
      return kJpegPictureOffset;
    default:
      return kFrameInfoBlockOffset;
  }
}

std::size_t FrameScanBytes(std::uint8_t streamIdHigh, std::size_t length) {
  // A frame shorter than its header offset is scanned whole.
  return streamIdHigh == kMpeg4StreamId ? length : std::min(length, PayloadOffset(streamIdHigh));
}
