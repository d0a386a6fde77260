// Which bytes of a received frame are read for its time stamp and its kind. The compose thread
// files each frame by this rule, and a record file's frames are read back by the same one
// (media/record/vs4_format.h), so both find the same stamp and kind in the same bytes.
//
// A frame begins with its own header, where its stamp is; the high nibble of its stream id (byte
// 3) tells what follows: a sound block, whose ADPCM data begins at 64; a JPEG picture, which
// begins at 104, behind the information block; an MPEG-4 picture, whose elementary stream holds
// the VOP type. An MPEG-4 picture is scanned up to its VOP header (the scan ends there); a sound
// block or a JPEG picture only in its header: their data may hold bytes that read as a start
// code with a time stamp of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// High nibbles of the stream id.
inline constexpr std::uint8_t kAudioStreamId = 0xC;
inline constexpr std::uint8_t kJpegStreamId = 0xD;
inline constexpr std::uint8_t kMpeg4StreamId = 0xE;

inline constexpr std::size_t kAudioDataOffset = 64;

// Where the data of a frame begins, by the high nibble of its stream id: a sound block's at 64,
// a JPEG picture's at 104, behind the information block; any other frame's behind the 32-byte
// header. The bytes before it are the frame's own header, with its time stamp.
std::size_t PayloadOffset(std::uint8_t streamIdHigh);

// How many of a frame's `length` bytes are scanned for its stamp and kind: all of an MPEG-4
// picture (the scan ends at its VOP header), the header alone of any other frame.
std::size_t FrameScanBytes(std::uint8_t streamIdHigh, std::size_t length);
