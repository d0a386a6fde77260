/*
 * Writes a record file through a sink: the header at offset 0, then each frame's descriptor and
 * bytes appended at a running offset, with an index entry and the frame's file offset kept in
 * memory. Finishing cuts the file where the last kept frame ends, writes the index and trailer
 * there, optionally writes the header with the frame count, and closes the sink. A failed write
 * sets a sticky flag that refuses later frames. At the finish, frames are given up from the end
 * until the tail fits. Start must come first.
 */
#include "media/record/vs4_writer.h"

#include <algorithm>

#include "app/trace.h"

const char* Vs4StatusName(Vs4Status status) {
  switch (status) {
    case Vs4Status::kOk:
      return "ok";
    case Vs4Status::kNotOpen:
      return "no record file open";
    case Vs4Status::kWriteFailed:
      return "record file write failed";
    case Vs4Status::kFileFull:
      return "record file full";
  }
  return "?";
}

CVs4Writer::CVs4Writer() {
  m_index.reserve(kVs4IndexCapacity);
  m_offsets.reserve(kVs4IndexCapacity);
  m_tail.reserve(kVs4IndexCapacity * kVs4IndexEntryBytes + kVs4TrailerBytes);
}

void CVs4Writer::Start(std::unique_ptr<IRecordSink> sink) {
  m_sink = std::move(sink);
  m_index.clear();
  m_offsets.clear();
  // The frame area begins right after the header, which WriteHeader writes on its own.
  m_offset = kVs4HeaderBytes;
  m_framesKept = 0;
  m_failed = false;
  m_videoAt.reset();
  m_stampCarry = 0;
}

Vs4Status CVs4Writer::WriteHeader(const Vs4FileHeader& header) {
  if (!m_sink) {
    return Vs4Status::kNotOpen;
  }
  const auto bytes = header.Bytes();
  if (!m_sink->WriteAt(0, bytes)) {
    m_failed = true;
    return Vs4Status::kWriteFailed;
  }
  return Vs4Status::kOk;
}

Vs4Status CVs4Writer::WriteFrame(Vs4FrameDescriptor descriptor, std::span<const std::uint8_t> bytes,
                                 std::uint32_t kind, bool firstOfPreRecord,
                                 std::optional<PlayPosition> at) {
  if (!m_sink) {
    return Vs4Status::kNotOpen;
  }
  if (m_failed) {
    return Vs4Status::kWriteFailed;
  }
  if (m_index.size() >= kVs4MaxFrames) {
    return Vs4Status::kFileFull;
  }
  // Numbers run from 1 whatever the caller set; the third frame written gets 3.
  descriptor.dwNumber = static_cast<std::uint32_t>(m_index.size() + 1);
  descriptor.dwLength = static_cast<std::uint32_t>(bytes.size());
  const bool video = kind != kFrameKindAudio;
  // The file's intervals carry their ticks on from its first video frame, where the play
  // clock's carry is (the ring's intervals are then the file's, frame for frame).
  std::uint32_t carry = m_videoAt ? m_stampCarry
                        : at      ? static_cast<std::uint32_t>(at->stampTicks % kStampTicksPerMs)
                                  : 0;
  // Otherwise dwInterval keeps the caller's value: audio frames, frames without a position, and
  // the file's first video frame.
  if (firstOfPreRecord) {
    descriptor.dwInterval = kVs4NoPreviousFrame;
  } else if (video && at && m_videoAt) {
    descriptor.dwInterval = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(PlayInterval(*m_videoAt, *at, carry), kVs4MaxInterval));
  }
  const auto head = descriptor.Bytes();
  // The bytes follow the descriptor directly, so the next frame starts at m_offset plus both
  // sizes.
  if (!m_sink->WriteAt(m_offset, head) || !m_sink->WriteAt(m_offset + head.size(), bytes)) {
    m_failed = true;
    DebugPrint("CVs4Writer: frame %zu not written, record stops\n", m_index.size() + 1);
    return Vs4Status::kWriteFailed;
  }
  // Entry 0 holds offset 0; every later entry the offset of its frame's descriptor.
  m_index.push_back({m_index.empty() ? 0u : static_cast<std::uint32_t>(m_offset), kind});
  m_offsets.push_back(m_offset);
  m_offset += head.size() + bytes.size();
  if (video) {
    // Updated only after a successful write, so a frame that failed never becomes the reference
    // for the next interval.
    m_videoAt = at;
    m_stampCarry = carry;
  }
  return Vs4Status::kOk;
}

bool WriteVs4Tail(IRecordSink& sink, std::uint64_t end, std::span<const Vs4IndexEntry> index,
                  std::vector<std::uint8_t>& scratch, bool sync) {
  Vs4IndexAndTrailerBytes(index, scratch);
  // Truncating first drops anything past end (given-up or half-written frames), so the index lands
  // right after the last kept frame.
  return sink.Truncate(end) && sink.WriteAt(end, scratch) && (!sync || sink.Sync());
}

bool WriteVs4Header(IRecordSink& sink, Vs4FileHeader header, std::uint32_t frames, bool sync) {
  header.dwFrameCount = frames;
  return sink.WriteAt(0, header.Bytes()) && (!sync || sink.Sync());
}

bool CVs4Writer::WriteTail(std::uint32_t frames, bool withTrailer) {
  if (frames == 0 && !withTrailer) {
    return m_sink->Truncate(kVs4HeaderBytes);
  }
  const std::uint64_t end =
      frames == m_index.size() ? m_offset : m_offsets[frames];  // frames < size: cut there
  return WriteVs4Tail(*m_sink, end, std::span(m_index).first(frames), m_tail);
}

bool CVs4Writer::WriteKeptTail(bool withTrailer) {
  auto frames = static_cast<std::uint32_t>(m_index.size());
  bool complete = WriteTail(frames, withTrailer);
  // Each frame given up frees at least its 48-byte descriptor and needs 8 index bytes less.
  while (!complete && frames > 0) {
    // The file can no longer hold every frame written, so the finish reports kWriteFailed.
    m_failed = true;
    // From 1,000 frames the next try keeps 985; at 64 or fewer, one frame goes per try.
    frames = frames > 64 ? frames - frames / 64 : frames - 1;
    complete = WriteTail(frames, withTrailer);
  }
  if (!complete) {
    m_failed = true;
    frames = 0;
  }
  m_framesKept = frames;
  return complete;
}

Vs4Status CVs4Writer::Close() {
  // Only reached through Finish or FinishTail, which have already checked that a sink is open.
  if (!m_sink->Close()) {
    m_failed = true;
  }
  m_sink.reset();
  return m_failed ? Vs4Status::kWriteFailed : Vs4Status::kOk;
}

Vs4Status CVs4Writer::Finish(Vs4FileHeader header, std::uint32_t endSecond) {
  if (!m_sink) {
    return Vs4Status::kNotOpen;
  }
  header.dwEndSecond = endSecond;
  // The header goes only after the tail succeeded, so its frame count never names frames without
  // an index.
  if (!WriteKeptTail(true) || !WriteVs4Header(*m_sink, header, m_framesKept)) {
    m_failed = true;
  }
  return Close();
}

Vs4Status CVs4Writer::FinishTail() {
  if (!m_sink) {
    return Vs4Status::kNotOpen;
  }
  if (!WriteKeptTail(false)) {
    m_failed = true;
  }
  return Close();
}
