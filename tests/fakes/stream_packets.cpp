/*
 * Builds the frames and packets of a video server's stream from raw clip data. Mpeg4Clip, JpegClip
 * and AudioClip cut their input into ClipFrames, and each wraps its frame in BuildFrame's header
 * with a time stamp of index times ptsStep. Packetize then splits a frame's bytes into chunks.
 * Each chunk gets a BuildPacketHeader prefix, and its payload has its 16-bit units swapped by
 * SwapUnits. RestampFrame re-stamps a frame that was already built. No state is shared; only the
 * caller's sequence counter carries over from one Packetize call to the next.
 */
#include "stream_packets.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fakes {

namespace {

// Stores the low 22 bits over three bytes with marker bits 0x80 and 0x08. For example, 1000
// (0x3E8) becomes 0x80, 0x0B, 0xE8. Any bits above 21 are dropped.
void PutMarked(ByteVector& b, std::size_t at, std::uint32_t value) {
  b[at] = static_cast<std::uint8_t>(0x80 | ((value >> 15) & 0x7F));
  b[at + 1] = static_cast<std::uint8_t>(((value >> 7) & 0xF0) | 0x08 | ((value >> 8) & 0x07));
  b[at + 2] = static_cast<std::uint8_t>(value & 0xFF);
}

void PutU16(ByteVector& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::size_t> StartCodes(std::span<const std::uint8_t> d) {
  std::vector<std::size_t> at;
  // The bound keeps the code byte at i+3 inside the data, so callers may read it. A prefix in the
  // last three bytes is therefore not reported.
  for (std::size_t i = 0; i + 3 < d.size(); ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
      at.push_back(i);
  }
  return at;
}

// The 33-bit PES time stamp field at bytes 9..13 (its top bit 0), with its marker bits.
void PutPts(ByteVector& f, std::uint32_t pts) {
  // Byte 9 holds the 0010 prefix, the marker bit and bits 30..31 of the stamp. Bit 32 is always 0
  // because the value is 32-bit. The stamp 3003 gives 21 00 01 17 77.
  f[9] = static_cast<std::uint8_t>(0x21 | ((pts >> 29) & 0x06));
  f[10] = static_cast<std::uint8_t>(pts >> 22);
  f[11] = static_cast<std::uint8_t>(((pts >> 14) & 0xFE) | 1);
  f[12] = static_cast<std::uint8_t>(pts >> 7);
  f[13] = static_cast<std::uint8_t>(((pts << 1) & 0xFE) | 1);
}

}  // namespace

ByteVector BuildFrame(std::uint8_t streamId, std::uint32_t pts, std::span<const std::uint8_t> data,
                      std::size_t headerBytes, bool infoBlock) {
  // Header bytes that nothing else writes stay 0xFF as stuffing. Writes reach byte 26, so
  // headerBytes must be at least 27; callers pass 32, 64 or 104.
  ByteVector f(headerBytes, 0xFF);
  f[0] = 0;
  f[1] = 0;
  f[2] = 1;
  f[3] = streamId;
  f[4] = 0;
  f[5] = 0;
  f[6] = 0x80;
  f[7] = 0x80;  // a time stamp only
  // The PES header data length counts from byte 9, so a 32-byte header gives 23.
  f[8] = static_cast<std::uint8_t>(headerBytes - 9);
  PutPts(f, pts);
  if (infoBlock) {
    f[20] = 'S';
    // This zeroes bytes 32..103, the 72-byte information block. The min keeps the fill inside a
    // shorter header.
    std::fill(f.begin() + 32, f.begin() + std::min<std::size_t>(104, headerBytes), 0);
  }
  f.insert(f.end(), data.begin(), data.end());
  // An even length lets SwapUnits and Packetize pair every byte. For example, 32 header bytes and
  // 1001 data bytes give 1033, which is padded to 1034.
  if (f.size() % 2 != 0)
    f.push_back(0);
  PutMarked(f, 21, 0);
  // Written after padding, so the length includes the header and the pad byte, e.g. 1034.
  PutMarked(f, 24, static_cast<std::uint32_t>(f.size()));
  return f;
}

void RestampFrame(ClipFrame& frame, std::uint32_t pts) {
  frame.pts = pts;
  ByteVector& f = frame.frame;
  // The bytes are rewritten only when they look like a BuildFrame frame with a stamp only.
  // Otherwise just the pts field changes.
  if (f.size() >= 14 && f[0] == 0 && f[1] == 0 && f[2] == 1 && f[7] == 0x80)
    PutPts(f, pts);
}

std::vector<ClipFrame> Mpeg4Clip(std::span<const std::uint8_t> m4v, std::uint32_t ptsStep) {
  const std::vector<std::size_t> codes = StartCodes(m4v);
  std::vector<ClipFrame> clip;
  // Holding the data size means not found yet.
  std::size_t headerStart = m4v.size();
  std::size_t headerEnd = m4v.size();
  for (std::size_t c : codes) {
    // The header runs from the first 00 code to the first B3 or B6 code.
    if (m4v[c + 3] == 0x00 && headerStart == m4v.size())
      headerStart = c;
    if ((m4v[c + 3] == 0xB3 || m4v[c + 3] == 0xB6) && headerEnd == m4v.size())
      headerEnd = c;
  }
  // With no header before the first frame, the clip is empty.
  if (headerStart >= headerEnd)
    return clip;
  const std::span<const std::uint8_t> header = m4v.subspan(headerStart, headerEnd - headerStart);
  std::uint8_t gop = 0;
  bool first = true;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (m4v[codes[i] + 3] != 0xB6)
      continue;
    std::size_t begin = codes[i];
    // A B3 code just before the VOP is kept as part of that frame.
    if (i > 0 && m4v[codes[i - 1] + 3] == 0xB3)
      begin = codes[i - 1];
    std::size_t end = m4v.size();
    // The frame ends at the next B3 or B6 code, so any other codes between stay inside it.
    for (std::size_t j = i + 1; j < codes.size(); ++j) {
      if (m4v[codes[j] + 3] == 0xB3 || m4v[codes[j] + 3] == 0xB6) {
        end = codes[j];
        break;
      }
    }
    ClipFrame frame;
    // A key frame has the top two bits of the byte after the B6 code set to zero. The first frame
    // keeps gop 0 even when it is a key frame, and each later key frame adds one, wrapping from 15
    // to 0.
    frame.key = codes[i] + 4 < m4v.size() && (m4v[codes[i] + 4] >> 6) == 0;
    if (frame.key) {
      if (!first)
        gop = static_cast<std::uint8_t>((gop + 1) & 0x0F);
      frame.elementary.assign(header.begin(), header.end());
    }
    first = false;
    frame.elementary.insert(frame.elementary.end(),
                            m4v.begin() + static_cast<std::ptrdiff_t>(begin),
                            m4v.begin() + static_cast<std::ptrdiff_t>(end));
    frame.gop = gop;
    // The stamp comes from the frame's index, so the third frame gets 2 × 3003 = 6006.
    frame.pts = static_cast<std::uint32_t>(clip.size()) * ptsStep;
    frame.frame = BuildFrame(kStreamIdMpeg4, frame.pts, frame.elementary, 32, false);
    clip.push_back(std::move(frame));
  }
  return clip;
}

std::vector<ClipFrame> JpegClip(std::span<const std::uint8_t> mjpeg, std::uint32_t ptsStep) {
  std::vector<std::size_t> starts;
  // Each picture runs from its FF D8 FF up to the next one, or to the end of the data.
  for (std::size_t i = 0; i + 2 < mjpeg.size(); ++i) {
    if (mjpeg[i] == 0xFF && mjpeg[i + 1] == 0xD8 && mjpeg[i + 2] == 0xFF)
      starts.push_back(i);
  }
  std::vector<ClipFrame> clip;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : mjpeg.size();
    ClipFrame frame;
    frame.key = true;
    frame.elementary.assign(mjpeg.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                            mjpeg.begin() + static_cast<std::ptrdiff_t>(end));
    frame.pts = static_cast<std::uint32_t>(k) * ptsStep;
    frame.frame = BuildFrame(kStreamIdJpeg, frame.pts, frame.elementary, 104, true);
    clip.push_back(std::move(frame));
  }
  return clip;
}

ByteVector WithJpegFrameSize(ByteVector jpeg, std::uint16_t width, std::uint16_t height) {
  // Writes height and then width big-endian at offsets 5..8 after the first FF C0. Data without
  // that marker comes back unchanged.
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

std::vector<ClipFrame> AudioClip(std::size_t blocks, std::size_t blockBytes,
                                 std::uint32_t ptsStep) {
  std::vector<ClipFrame> clip;
  for (std::size_t k = 0; k < blocks; ++k) {
    ClipFrame frame;
    frame.key = true;
    frame.elementary.resize(blockBytes);
    for (std::size_t i = 0; i < blockBytes; ++i) {
      // A fixed pattern of byte index and block number, so the same call always gives the same
      // bytes.
      frame.elementary[i] = static_cast<std::uint8_t>((i * 7 + k * 13) & 0xFF);
    }
    frame.pts = static_cast<std::uint32_t>(k) * ptsStep;
    frame.frame = BuildFrame(kStreamIdAudio, frame.pts, frame.elementary, 64, false);
    clip.push_back(std::move(frame));
  }
  return clip;
}

void SwapUnits(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    std::swap(bytes[i], bytes[i + 1]);
}

ByteVector BuildPacketHeader(std::uint16_t sequence, std::uint8_t gop, std::size_t payloadBytes,
                             const PacketOptions& options) {
  // Each flag announces one optional field. The fields then follow in the order status A, status
  // B, sequence, time stamp.
  std::uint16_t flags = 0;
  if (options.statusA)
    flags |= 0x0002;
  if (options.statusB)
    flags |= 0x0004;
  if (options.sequence)
    flags |= 0x0010;
  if (options.timeStamp)
    flags |= 0x0040;
  ByteVector h;
  PutU16(h, 1);
  // A placeholder, filled with the total packet length further down.
  PutU16(h, 0);
  // The gop goes in the high nibble, so values above 15 lose their upper bits.
  h.push_back(static_cast<std::uint8_t>(gop << 4));
  h.push_back(0);
  PutU16(h, flags);
  if (options.statusA)
    PutU16(h, *options.statusA);
  if (options.statusB)
    PutU16(h, *options.statusB);
  if (options.sequence)
    PutU16(h, sequence);
  if (options.timeStamp) {
    PutU16(h, static_cast<std::uint16_t>(options.timeSeconds & 0xFFFF));
    PutU16(h, static_cast<std::uint16_t>(options.timeSeconds >> 16));
  }
  // With default options the header is 14 bytes, so a 1446-byte payload gives 1460 (0x05B4).
  const std::size_t total = h.size() + payloadBytes;
  h[2] = static_cast<std::uint8_t>(total & 0xFF);
  h[3] = static_cast<std::uint8_t>((total >> 8) & 0xFF);
  return h;
}

std::vector<ByteVector> Packetize(const ClipFrame& frame, std::uint16_t& sequence,
                                  const PacketOptions& options) {
  std::vector<ByteVector> packets;
  // The header's size depends only on options, so a dummy header measures it.
  const std::size_t headerBytes = BuildPacketHeader(0, 0, 0, options).size();
  // Chunks are rounded down to even, so every payload starts on a frame unit boundary and
  // SwapUnits never splits a pair. The default gives (1460 − 14) rounded to 1446.
  const std::size_t chunk = (options.maxPacket - headerBytes) & ~std::size_t{1};
  // A 3000-byte frame yields payloads of 1446, 1446 and 108. An empty frame yields no packets.
  for (std::size_t at = 0; at < frame.frame.size(); at += chunk) {
    const std::size_t n = std::min(chunk, frame.frame.size() - at);
    // The counter advances once per packet and wraps after 65535.
    ByteVector p = BuildPacketHeader(sequence++, frame.gop, n, options);
    const std::size_t payloadAt = p.size();
    p.insert(p.end(), frame.frame.begin() + static_cast<std::ptrdiff_t>(at),
             frame.frame.begin() + static_cast<std::ptrdiff_t>(at + n));
    SwapUnits(std::span<std::uint8_t>(p).subspan(payloadAt));
    packets.push_back(std::move(p));
  }
  return packets;
}

ByteVector ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file. A file that cannot be opened yields an empty vector.
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fakes
