// Writes one .vs4 record file: header, frames straight from the caller's bytes, the index kept
// in memory (room for the format's 18,000 frames, reserved up front) and written with the
// trailer when the record is finished. Every write is checked: after a failed write nothing
// more is written into the frame area, and Finish still leaves a valid file holding the frames
// that were complete, giving up frames from the end when the disk has no room for the index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/record/record_sink.h"
#include "media/record/vs4_format.h"
#include "media/stamp_interval.h"

enum class Vs4Status {
  kOk,
  kNotOpen,
  kWriteFailed,  // a write did not complete (disk full or an I/O error)
  kFileFull,     // the file holds the format's maximum of frames
};

const char* Vs4StatusName(Vs4Status status);

// The end of a record file, as a stop and the finishing of a record cut short both write it, in
// two steps. The tail: the file cut where its last kept frame ends, the frame index and the
// trailer there, synced to the disk; until the header follows, the file is a record cut short
// in its finish, which the next start finishes again. The header with the frame count then makes
// it a finished record: a disk that kept it has kept the tail too (a disk may store the writes
// it was given in any order until a sync). scratch holds the bytes. Without sync the caller
// syncs the tail itself (the start-up finish syncs many files' tails at once).
bool WriteVs4Tail(IRecordSink& sink, std::uint64_t end, std::span<const Vs4IndexEntry> index,
                  std::vector<std::uint8_t>& scratch, bool sync = true);
// The header with the frame count, synced to the disk too with sync.
bool WriteVs4Header(IRecordSink& sink, Vs4FileHeader header, std::uint32_t frames,
                    bool sync = false);

class CVs4Writer {
 public:
  CVs4Writer();

  // Starts a file on the sink (the writer owns it until Finish).
  void Start(std::unique_ptr<IRecordSink> sink);
  bool IsOpen() const { return m_sink != nullptr; }

  // Writes the header at offset 0 (frame count and end second as given).
  Vs4Status WriteHeader(const Vs4FileHeader& header);
  // Writes one frame: descriptor (its number replaced by the running number) and bytes; kind
  // goes into the index. A video frame's interval becomes 65535 when firstOfPreRecord; else,
  // given its place on the play clock (CSystemBuffer::PlayTime) after a video frame of the file
  // given its own, the time between the two (PlayInterval, at most kVs4MaxInterval): frames
  // between them that the record did not take keep their time in it, and the ticks the
  // intervals leave over are carried from frame to frame of the file.
  Vs4Status WriteFrame(Vs4FrameDescriptor descriptor, std::span<const std::uint8_t> bytes,
                       std::uint32_t kind, bool firstOfPreRecord = false,
                       std::optional<PlayPosition> at = std::nullopt);
  // Finishes the file: index and trailer on the disk (WriteVs4Tail), then the header with the
  // frame count and end second, close. One sync per record end. kOk when the file holds every
  // frame written; kWriteFailed when a write failed at any time (the file then still holds a
  // valid record of the frames kept, FramesKept(), or, when its header could not be written, a
  // record cut short that the next start finishes).
  Vs4Status Finish(Vs4FileHeader header, std::uint32_t endSecond);
  // Ends the file as a record cut short in its finish, for what must come before it looks
  // finished (an alarm record's entry): index and trailer on the disk (WriteVs4Tail) under the
  // header as written while recording, close. A record of no frame keeps its header alone: a
  // trailer after it would make the file pass for a finished record of no frame. kOk or
  // kWriteFailed as Finish.
  Vs4Status FinishTail();

  std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(m_index.size()); }
  std::uint32_t FramesKept() const { return m_framesKept; }
  bool Failed() const { return m_failed; }
  std::uint64_t Offset() const { return m_offset; }

 private:
  // The tail of the first frames; withTrailer false: a tail of no frame is no trailer, the file
  // is cut back to its header.
  bool WriteTail(std::uint32_t frames, bool withTrailer);
  // The tail of every frame written, or, when the disk has no room for the index, of fewer,
  // given up from the end until header, frames and index fit. The frames kept go to
  // m_framesKept; false when not even the tail of no frame could be written.
  bool WriteKeptTail(bool withTrailer);
  Vs4Status Close();

  std::unique_ptr<IRecordSink> m_sink;
  std::vector<Vs4IndexEntry> m_index;
  std::vector<std::uint64_t> m_offsets;
  std::vector<std::uint8_t> m_tail;
  std::uint64_t m_offset = kVs4HeaderBytes;
  std::uint32_t m_framesKept = 0;
  bool m_failed = false;
  std::optional<PlayPosition> m_videoAt;  // of the last video frame written
  std::uint32_t m_stampCarry = 0;         // the ticks the file's intervals left over
};
