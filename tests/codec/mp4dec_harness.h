// Test helpers for the MPEG-4 decoder: an MSB-first bit writer for crafted streams and a
// decoder instance that owns its zeroed blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/mp4dec/context.h"
#include "codec/mp4dec/mp4dec.h"

// Packs bits most significant first: stream bit n sits in byte n / 8 under mask 0x80 >> (n % 8),
// so a partly filled last byte reads as if padded with 0 bits.
class BitWriter {
 public:
  // Writes only the low `bits` bits of value, highest first; e.g. Put(5, 4) writes 0101, and any
  // higher bits of value are dropped.
  BitWriter& Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      PutBit((value >> i) & 1);
    }
    return *this;
  }
  // Any character other than '1' writes a 0 bit; writing stops at the terminating NUL.
  BitWriter& Code(const char* code) {
    for (const char* p = code; *p != 0; ++p) {
      PutBit(*p == '1' ? 1 : 0);
    }
    return *this;
  }
  // next_start_code stuffing: a 0, then 1s to the byte boundary (a whole 0x7F when aligned).
  BitWriter& Stuff() {
    PutBit(0);
    while (m_bits % 8 != 0) {
      PutBit(1);
    }
    return *this;
  }
  // Unlike Stuff, this writes nothing when the count is already a multiple of 8.
  BitWriter& AlignZero() {
    while (m_bits % 8 != 0) {
      PutBit(0);
    }
    return *this;
  }
  BitWriter& Bytes(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
      Put(b, 8);
    }
    return *this;
  }
  std::size_t BitCount() const { return m_bits; }
  const std::vector<std::uint8_t>& Data() const { return m_data; }

 private:
  // A fresh zero byte is appended whenever the count reaches a byte boundary, so back() always
  // holds bit m_bits and only 1 bits need setting.
  void PutBit(std::uint32_t bit) {
    if (m_bits % 8 == 0) {
      m_data.push_back(0);
    }
    if (bit != 0) {
      m_data.back() |= static_cast<std::uint8_t>(0x80 >> (m_bits % 8));
    }
    ++m_bits;
  }
  std::vector<std::uint8_t> m_data;
  std::size_t m_bits = 0;
};

// A video object and a plain VOL of width x height (time resolution 25: a 5-bit increment).
inline void WritePlainVol(BitWriter& w, int width, int height) {
  // The video object start code, then the VOL start code 0x20.
  w.Bytes({0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20});
  w.Put(0, 1).Put(1, 8).Put(0, 1).Put(1, 4).Put(0, 1);    // type simple, aspect 1, no vbv
  w.Put(0, 2).Put(1, 1).Put(25, 16).Put(1, 1).Put(0, 1);  // rectangular, resolution 25
  // Width and height are 13-bit fields between marker bits, so sizes above 8191 lose their high
  // bits here.
  w.Put(1, 1).Put(static_cast<std::uint32_t>(width), 13).Put(1, 1);
  w.Put(static_cast<std::uint32_t>(height), 13).Put(1, 1);
  w.Put(0, 1).Put(1, 1).Put(0, 1).Put(0, 1).Put(0, 1);  // progressive, obmc off, no sprite, 8-bit
  w.Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 1);            // no complexity, no resync, no scalability
  w.Stuff();
}

// One decoder with its blocks, zeroed and initialised as a caller would.
class DecoderHarness {
 public:
  // If the size query fails, the constructor returns with every block empty and initResult left at
  // -1, so tests must check initResult first.
  DecoderHarness(int width, int height, int mode, int referenceMode) {
    Mp4DecBufferSizes sizes{};
    m_querySizes = Mp4DecControl(1, kMp4DecCmdQuerySizes, &inst, &sizes, width, height, 0);
    if (m_querySizes != kMp4DecOk) {
      return;
    }
    frame0.assign(sizes.frameBuffer0, 0);
    frame1.assign(sizes.frameBuffer1, 0);
    planes.assign(sizes.outputPlanes, 0);
    // Each block gets size / sizeof(max_align_t) + 1 aligned elements, at least the queried bytes;
    // e.g. 100 bytes with a 16-byte max_align_t gives 7 elements, 112 bytes.
    context.assign(sizes.context / sizeof(std::max_align_t) + 1, std::max_align_t{});
    tables.assign(sizes.tables / sizeof(std::max_align_t) + 1, std::max_align_t{});
    reader.assign(sizes.bitReader / sizeof(std::max_align_t) + 1, std::max_align_t{});
    // Clears every byte before init sees the blocks.
    ZeroBlocks();
    inst.outputMode = mode;
    inst.frameBuffer0 = frame0.data();
    inst.frameBuffer1 = frame1.data();
    inst.outputPlaneBuffer = planes.data();
    inst.context = context.data();
    inst.tables = tables.data();
    inst.bitReader = reader.data();
    initResult = Mp4DecControl(1, kMp4DecCmdInit, &inst, nullptr, 0, 0, referenceMode);
    // Leaves 64 spare bytes past the mode's output, all 0xCD like the rest until the decoder
    // writes them.
    output.assign(Mp4DecOutputBytes(mode, width, height, width) + 64, 0xCD);
  }

  // Clears only context, tables and reader; the frame buffers and planes keep whatever they hold.
  void ZeroBlocks() {
    std::fill(reinterpret_cast<std::uint8_t*>(context.data()),
              reinterpret_cast<std::uint8_t*>(context.data() + context.size()), 0);
    std::fill(reinterpret_cast<std::uint8_t*>(tables.data()),
              reinterpret_cast<std::uint8_t*>(tables.data() + tables.size()), 0);
    std::fill(reinterpret_cast<std::uint8_t*>(reader.data()),
              reinterpret_cast<std::uint8_t*>(reader.data() + reader.size()), 0);
  }

  std::int32_t Decode(const std::uint8_t* data, std::size_t length, bool outputOn = true) {
    Mp4DecFrameIo io;
    io.output = output.data();
    io.input = data;
    io.inputLength = static_cast<std::int32_t>(length);
    io.outputSwitch = outputOn ? 1 : 0;
    // The stride is the width that init stored in the instance.
    io.outputStride = inst.width;
    return Mp4DecControl(1, kMp4DecCmdDecode, &io, &inst, 0, 0, 0);
  }
  std::int32_t Decode(const std::vector<std::uint8_t>& data, bool outputOn = true) {
    return Decode(data.data(), data.size(), outputOn);
  }

  Mp4DecContext& Ctx() { return ContextOf(inst); }

  Mp4DecInstance inst;
  std::int32_t initResult = -1;
  std::vector<std::uint8_t> frame0, frame1, planes, output;
  std::vector<std::max_align_t> context, tables, reader;

 private:
  std::int32_t m_querySizes = -1;
};

// An unopened file reads as no bytes, giving an empty vector.
inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Frames of an elementary stream, one VOP each with its preceding headers.
inline std::vector<std::vector<std::uint8_t>> SplitFrames(const std::vector<std::uint8_t>& s) {
  // Headers before a VOP stay with it, because start moves only when a start code follows a VOP;
  // e.g. VOL, VOP, VOP yields [VOL + VOP], [VOP].
  std::vector<std::vector<std::uint8_t>> frames;
  std::size_t start = 0;
  bool inVop = false;
  for (std::size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) {
      continue;
    }
    if (inVop) {
      frames.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(start),
                          s.begin() + static_cast<std::ptrdiff_t>(i));
      start = i;
      inVop = false;
    }
    inVop = s[i + 3] == 0xB6;
    // With the loop's ++i this resumes at the start code's fourth byte.
    i += 2;
  }
  // Trailing bytes join the last frame; a stream with no VOP comes back as one frame, and an empty
  // one as none.
  if (start < s.size()) {
    frames.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(start), s.end());
  }
  return frames;
}
