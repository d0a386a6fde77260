/*
 * Turns received packets into frames in a caller-given slot. Add checks each header's parse,
 * length and payload, swaps the payload back, and hands it to First for a new frame or Next for
 * its continuation; both end in Complete or Abandon. The key-frame gate and, over UDP, the bytes
 * carried past a completed frame persist between slots, so BeginSlot must be called before the
 * first Add into each slot.
 */
#include "media/frame_assembler.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codec/context/mpeg4_decoder_context.h"
#include "media/frame_info_block.h"

namespace {

// Gate value meaning no key frame has been seen since construction or since LoseKey closed the
// gate.
constexpr std::uint8_t kGateWaiting = 255;

}  // namespace

void SwapPayload(std::span<std::uint8_t> buffer, std::size_t length) {
  // The length is rounded up to a multiple of 8 and capped at the buffer: a length of 13 swaps 16
  // bytes (pairs 0-1 through 14-15), and an odd last byte of a capped span is left as it is.
  const std::size_t span = std::min(buffer.size(), (length + 7) & ~std::size_t{7});
  for (std::size_t i = 0; i + 1 < span; i += 2)
    std::swap(buffer[i], buffer[i + 1]);
}

bool IsKeyFrame(std::span<const std::uint8_t> frame) {
  // The start code is looked for behind the header, or behind the information block when the mark
  // byte says one follows; a frame too short to hold four bytes there is not a key frame.
  const std::size_t at = ElementaryStreamOffset(frame);
  if (frame.size() < at + 4)
    return false;
  return frame[at] == 0 && frame[at + 1] == 0 && frame[at + 2] == 1 && frame[at + 3] == 0;
}

FrameAssembler::FrameAssembler(const FrameAssemblerSetup& setup, CFrameHeader& header)
    : m_setup(setup), m_header(header), m_gate(kGateWaiting) {}

void FrameAssembler::BeginSlot(std::span<std::uint8_t> slot) {
  m_slot = slot;
  // Restart drops any frame left half-assembled in the previous slot before the carried bytes
  // become the start of the next frame.
  Restart();
  const std::size_t carry = std::min(m_carryBytes, m_slot.size());
  std::copy_n(m_carry.begin(), carry, m_slot.begin());
  m_offset = carry;
  m_carryBytes = 0;
}

AssemblyStep FrameAssembler::Add(std::span<std::uint8_t> buffer, std::size_t length) {
  AssemblyStep step;
  const std::span<const std::uint8_t> packet(buffer.data(), std::min(length, buffer.size()));
  // Over TCP the frame is given up without closing the key gate; over UDP only this packet is
  // dropped and the frame in progress goes on.
  if (m_header.Parse(packet, &step.alarm) != 1) {
    if (!m_setup.udp)
      return Abandon(step, AbandonReason::kBadHeader, false);
    step.event = AssemblyEvent::kBadHeader;
    return step;
  }
  // A packet shorter than its header's total length lost bytes on the way (a TCP reader cuts
  // packets by that length, so only a datagram can be); a longer datagram is cut to it.
  if (packet.size() < m_header.TotalLength()) {
    if (!m_setup.udp)
      return Abandon(step, AbandonReason::kBadHeader, false);
    step.event = AssemblyEvent::kBadHeader;
    return step;
  }
  const std::size_t total = m_header.TotalLength();
  const std::size_t headerLength = m_header.HeaderLength();
  const std::size_t payloadBytes = total - headerLength;
  if (m_setup.udp && payloadBytes < 1) {
    step.event = AssemblyEvent::kUnplaceable;
    return step;
  }
  // The swap runs before First or Next copy the payload, so the slot receives the restored byte
  // order.
  SwapPayload(buffer.subspan(headerLength), payloadBytes);
  const std::span<const std::uint8_t> payload(buffer.data() + headerLength, payloadBytes);
  return m_inFrame ? Next(payload, step) : First(payload, step);
}

AssemblyStep FrameAssembler::Interrupt() {
  return Abandon(AssemblyStep{}, AbandonReason::kPacketLost, false);
}

AssemblyStep FrameAssembler::First(std::span<const std::uint8_t> payload, AssemblyStep step) {
  if (payload.empty() || m_offset + payload.size() > m_slot.size()) {
    step.event = AssemblyEvent::kUnplaceable;
    return step;
  }
  std::copy(payload.begin(), payload.end(), m_slot.begin() + static_cast<std::ptrdiff_t>(m_offset));
  m_offset += payload.size();
  step.bytesTaken = payload.size();
  std::uint32_t frameLength = 0;
  // The scan covers everything placed so far, carried bytes included, so a frame header split
  // between the carry and this payload is still found; a nonzero result means no frame header.
  if (CMpeg4DecoderContext::ScanFrameHeader(static_cast<std::uint32_t>(m_offset), m_slot.data(),
                                            nullptr, &frameLength, nullptr, nullptr) != 0) {
    Restart();
    step.event = AssemblyEvent::kNoFrame;
    return step;
  }
  step.frameLength = frameLength;
  const bool video = m_setup.kind == StreamKind::kVideo;
  if (video && frameLength > m_slot.size())
    return Abandon(step, AbandonReason::kFrameTooLong, true);
  if (!video && frameLength >= kAudioFrameLengthLimit) {
    Restart();
    step.event = AssemblyEvent::kNoFrame;
    return step;
  }
  m_expected = frameLength;
  if (!GatePasses()) {
    Restart();
    step.event = AssemblyEvent::kGateDrop;
    return step;
  }
  m_inFrame = true;
  m_previous = m_header.SequenceNumber();
  // A frame that the first packet already covers, e.g. 900 bytes expected with 1200 placed,
  // completes at once.
  if (m_offset >= m_expected)
    return Complete(step);
  step.event = AssemblyEvent::kTaken;
  return step;
}

AssemblyStep FrameAssembler::Next(std::span<const std::uint8_t> payload, AssemblyStep step) {
  step.continuation = true;
  const std::uint16_t sequence = m_header.SequenceNumber();
  // The cast lets 65535 be followed by 0; only over UDP does a gap close the key gate.
  if (sequence != static_cast<std::uint16_t>(m_previous + 1))
    return Abandon(step, AbandonReason::kSequenceGap, m_setup.udp);
  if (payload.empty() || m_offset + payload.size() > m_slot.size()) {
    step.event = AssemblyEvent::kUnplaceable;
    return step;
  }
  // The sequence number is taken only once the payload fits, so an unplaceable packet leaves the
  // expected number unchanged.
  m_previous = sequence;
  std::copy(payload.begin(), payload.end(), m_slot.begin() + static_cast<std::ptrdiff_t>(m_offset));
  m_offset += payload.size();
  step.bytesTaken = payload.size();
  if (m_offset >= m_expected)
    return Complete(step);
  step.event = AssemblyEvent::kTaken;
  return step;
}

AssemblyStep FrameAssembler::Abandon(AssemblyStep step, AbandonReason reason, bool loseKey) {
  // Read before Restart clears m_inFrame.
  step.frameLost = m_inFrame || reason == AbandonReason::kFrameTooLong;
  Restart();
  step.event = AssemblyEvent::kAbandoned;
  step.reason = reason;
  // LoseKey runs only when the caller asks for the key to be dropped.
  step.keyLost = loseKey && LoseKey();
  return step;
}

AssemblyStep FrameAssembler::Complete(AssemblyStep step) {
  if (m_setup.udp) {
    // Bytes past the frame's end are kept for BeginSlot: 5000 placed with 4200 expected carries
    // 800. m_offset is left for BeginSlot to reset.
    m_carryBytes = std::min(m_offset - m_expected, m_carry.size());
    std::copy_n(m_slot.begin() + static_cast<std::ptrdiff_t>(m_expected), m_carryBytes,
                m_carry.begin());
  }
  m_inFrame = false;
  step.event = AssemblyEvent::kFrame;
  step.frameLength = m_expected;
  return step;
}

bool FrameAssembler::GatePasses() {
  if (!m_setup.keyGate)
    return true;
  // A key frame opens the gate on its GOP; a predicted frame passes only while the gate is open
  // and its GOP matches, and any predicted frame met while the gate is open sets m_notKey, even
  // one that is dropped.
  const bool key = IsKeyFrame(m_slot.first(m_offset));
  const std::uint8_t gop = m_header.GopNumber();
  if (key) {
    m_notKey = false;
    m_gate = gop;
    return true;
  }
  if (m_gate != kGateWaiting) {
    m_notKey = true;
    if (gop == m_gate)
      return true;
  }
  return false;
}

bool FrameAssembler::LoseKey() {
  // Once a predicted frame has met the open gate, a loss keeps the gate open and reports no key
  // lost; otherwise the gate closes until the next key frame.
  if (m_notKey)
    return false;
  m_gate = kGateWaiting;
  return true;
}
