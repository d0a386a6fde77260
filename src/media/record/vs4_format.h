// The .vs4 record file: a 76-byte header, then per frame a 48-byte descriptor and the frame
// bytes, then the frame index (8 bytes per frame) and a 4-byte trailer repeating the frame
// count. All integers little-endian. Also the record file names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/system_time.h"

inline constexpr std::size_t kVs4HeaderBytes = 76;
inline constexpr std::size_t kVs4DescriptorBytes = 48;
inline constexpr std::size_t kVs4IndexEntryBytes = 8;
inline constexpr std::size_t kVs4TrailerBytes = 4;
inline constexpr std::uint32_t kVs4MaxFrames = 18000;
inline constexpr std::uint32_t kVs4IndexCapacity = 20000;
// The longest frame a record holds: one slot of the pre-record ring.
inline constexpr std::uint32_t kVs4MaxFrameBytes = 102400;
inline constexpr std::uint32_t kVs4FormatJpeg = 0x01234567;
inline constexpr std::uint32_t kVs4FormatMpeg4 = 0x89ABCDEF;
inline constexpr std::uint8_t kVs4ResolutionPending = 255;
inline constexpr std::uint32_t kVs4NoPreviousFrame = 65535;
// The longest interval (ms) a forward step of the 90 kHz stamps gives: half their 32-bit range,
// 23,860,929 ms (6.6 hours). Beyond it a difference of two stamps is a step back, so no
// recorder writes more; a larger interval in a file is a step back taken as an unsigned wrap
// (13.3 hours less the step), which the player would wait before showing the frame.
inline constexpr std::uint32_t kVs4MaxInterval = 0x80000000u / 90;

enum class RecordKind : std::uint8_t { kAlarm = 1, kUser = 2, kSchedule = 3 };

// Frame kinds of the ring and the index.
inline constexpr std::uint32_t kFrameKindAudio = 0;
inline constexpr std::uint32_t kFrameKindMpeg4Key = 1;
inline constexpr std::uint32_t kFrameKindJpeg = 3;

struct Vs4FileHeader {
  std::uint32_t dwFrameCount = 0;
  std::uint32_t dwStartSecond = 0;
  std::uint32_t dwEndSecond = 0;
  std::array<std::uint8_t, 4> abyServerAddress{};
  std::uint8_t byResolution = kVs4ResolutionPending;
  std::uint8_t byRecordKind = 0;
  SystemTime FirstFrameTime{};
  std::uint32_t dwFormatTag = 0;
  std::uint8_t byAvOption = 0;

  std::array<std::uint8_t, kVs4HeaderBytes> Bytes() const;
  static Vs4FileHeader Parse(std::span<const std::uint8_t, kVs4HeaderBytes> bytes);
  friend bool operator==(const Vs4FileHeader&, const Vs4FileHeader&) = default;
};

struct Vs4FrameDescriptor {
  std::uint32_t dwNumber = 0;
  std::uint32_t dwLength = 0;
  std::uint32_t dwInterval = 0;
  std::uint32_t dwFormatTag = 0;
  std::uint8_t byResolution = 0;
  std::uint8_t byChannel = 0;
  SystemTime StoreTime{};
  std::uint32_t dwAdpcmStepIndex = 0;
  std::uint32_t dwAdpcmPrediction = 0;

  std::array<std::uint8_t, kVs4DescriptorBytes> Bytes() const;
  static Vs4FrameDescriptor Parse(std::span<const std::uint8_t, kVs4DescriptorBytes> bytes);
  friend bool operator==(const Vs4FrameDescriptor&, const Vs4FrameDescriptor&) = default;
};

struct Vs4IndexEntry {
  std::uint32_t dwOffset = 0;
  std::uint32_t dwKind = 0;
  friend bool operator==(const Vs4IndexEntry&, const Vs4IndexEntry&) = default;
};

// The server address text split at "." into four bytes; anything but four decimal numbers of
// 0..255 (a host name) gives zeros.
std::array<std::uint8_t, 4> ServerAddressBytes(const std::string& address);

// Appends "/" to recordPath itself when it does not end in one, then returns
// recordPath + prefix + YYMMDD "T" hhmmss "_" + the first four characters of the session id +
// ".vs4". The session id part keeps letters, digits, '-' and '_' only (others become '_'),
// since it comes from the server and must not name another folder.
std::string BuildRecordFileName(std::string& recordPath, RecordKind kind, std::uint8_t videoFormat,
                                const SystemTime& localTime, const std::string& sessionId);

// Prefix of a record file name ("ALARM_MP4_", "USER_MJPEG_", ...).
const char* RecordFilePrefix(RecordKind kind, std::uint8_t videoFormat);

// What a file name built by BuildRecordFileName tells (with the "_2", "_3", ... of a record
// started in the same second as another): the recorder, the video format (4 or 0) and the local
// time, read with the year 2000 + YY. Nothing for a name of another form or an impossible time.
struct RecordFileName {
  RecordKind kind = RecordKind::kUser;
  std::uint8_t videoFormat = 0;
  SystemTime time{};
};
std::optional<RecordFileName> ParseRecordFileName(std::string_view fileName);

// A whole record file as read back.
struct Vs4Frame {
  Vs4FrameDescriptor descriptor;
  std::vector<std::uint8_t> bytes;
  std::uint64_t offset = 0;  // of its descriptor
};

struct Vs4File {
  Vs4FileHeader header;
  std::vector<Vs4Frame> frames;
  std::vector<Vs4IndexEntry> index;
  std::uint32_t trailer = 0;
};

enum class Vs4ReadError {
  kNone,
  kTooShort,       // shorter than header and trailer
  kCountMismatch,  // header count and trailer differ, or exceed the file
  kFramePastEnd,   // a descriptor or its bytes run into the index
  kIndexMismatch,  // an index entry does not point at its frame
  kTooManyFrames,  // more than the format allows
};

const char* Vs4ReadErrorName(Vs4ReadError error);

// Reads and checks a whole record file: frames walked from the header, index and trailer at the
// end, every entry's offset matching its frame. Bounded by the bytes given.
std::optional<Vs4File> ReadVs4(std::span<const std::uint8_t> bytes, Vs4ReadError* error = nullptr);

// The frame kind (as the ring files it and the index holds it) and the 90 kHz time stamp of a
// frame, from its own bytes: audio (stream id 0xC.) 0, JPEG (0xD.) 3, MPEG-4 (0xE.) the VOP
// coding type + 1 (a P-VOP, 2, when the type cannot be read). Only the frame's header is read
// for a stamp of audio and JPEG, whose data may hold bytes that look like one. Nothing for a
// frame that is none of these.
struct Vs4FrameBytesInfo {
  std::uint32_t kind = 0;
  std::optional<std::uint32_t> pts;
  bool video = false;
};
std::optional<Vs4FrameBytesInfo> ReadFrameBytesInfo(std::span<const std::uint8_t> frame);

// Whether a header is one a recorder writes at the start of a record and leaves so until the
// record is finished: frame count 0, equal start and end seconds, a record kind of 1 to 3, a
// known format tag, a resolution code of 0 to 5.
bool IsRecordingHeader(const Vs4FileHeader& header);
// Whether a header is one a recorder writes when it finishes a record: as while recording, but
// with the frame count (at most 18,000) and an end second not before the start second; not a
// recording header.
bool IsFinishedHeader(const Vs4FileHeader& header);

// Whether t is a time the ring files: a calendar date and time within the layout's years (1601
// to 30827), with the day-of-week field 0 (the ring does not fill it in, whatever the date's day
// of the week) and the milliseconds 0.
bool IsRecordTime(const SystemTime& t);

// Whether bytes, the first bytes.size() (at most 48) of a descriptor, are those a recorder
// writes for frame `number` of a record of formatTag: the number and the tag, a length of 4 to
// 102,400, a resolution code of 0 to 5, the reserved bytes 0 and a time the ring files. A field
// with one right value is checked as far as its bytes are there, any other only when whole.
bool IsRecordDescriptor(std::span<const std::uint8_t> bytes, std::uint32_t number,
                        std::uint32_t formatTag);

// The frame index and the trailer of a record of these index entries, as its end holds them.
void Vs4IndexAndTrailerBytes(std::span<const Vs4IndexEntry> index, std::vector<std::uint8_t>& out);

// The whole frames from the start of a record file: each descriptor one a recorder writes for
// the next frame (IsRecordDescriptor), its frame within the file and starting as a frame of the
// stream does, at most 18,000 of them. The walk ends at the first frame that is not whole.
struct Vs4WholeFrames {
  std::vector<Vs4IndexEntry> index;     // one entry per whole frame, as a finished file holds them
  std::uint64_t end = kVs4HeaderBytes;  // where the last whole frame ends
  SystemTime lastStoreTime{};           // of the last whole frame
};
// Reads `out.size()` bytes at `offset`; false when they are not all there.
using Vs4ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;
Vs4WholeFrames ScanWholeFrames(const Vs4FileHeader& header, std::uint64_t fileBytes,
                               const Vs4ReadAt& read);
Vs4WholeFrames ScanWholeFrames(std::span<const std::uint8_t> file);

// A power cut can leave the writes the disk had not stored yet as zeros up to the file's size.
// A recorder's last pass writes one descriptor and one frame, and a block the cut left unwritten
// reads as zeros to its end: so a zero-filled tail of a record cut short is at most a descriptor
// and the longest frame, rounded up to 4 KiB file-system blocks. More zeros are no cut write.
inline constexpr std::uint64_t kVs4FileSystemBlockBytes = 4096;
inline constexpr std::uint64_t kVs4MaxZeroTailBytes =
    (kVs4DescriptorBytes + kVs4MaxFrameBytes + kVs4FileSystemBlockBytes - 1) /
    kVs4FileSystemBlockBytes * kVs4FileSystemBlockBytes;

// What a kill, a crash or a power cut left after the last whole frame of a record.
enum class Vs4Cut {
  kBetweenFrames,  // nothing (or zeros only)
  kInDescriptor,   // the first bytes of the next frame's descriptor
  kInFrame,        // the next frame's descriptor and the first bytes of its frame
  kInFinish,       // the first bytes of the index and trailer a finish cut short had written
  kTailLost,       // a finished header, and of the index and trailer after the whole frames it
                   // counts nothing, zeros or their first bytes: a power cut kept the header of
                   // a stop but not all of its tail
};

// Why a file with a recorder's header is not a record cut short.
enum class Vs4Damage {
  kNone,      // it is one
  kHeader,    // the header is not one a recorder writes (its first-frame time, reserved bytes)
  kTail,      // the bytes after the last whole frame are none a cut write leaves
  kZeroTail,  // more zeros after the last whole frame than the last writes leave
  kSeconds,   // finished, its end second would pass what the header's seconds can hold
  kWritten,   // a finished header whose index and trailer are written: no cut (a finished
              // record, or one damaged elsewhere)
  kCount,     // a finished header that counts other than the whole frames that follow it
};

// A file with a recorder's header looked at by its tail: a record cut short, and how it is
// finished, or why it is not one. A recording header is finished with its whole frames and the
// end second they were filed by; a finished header is kept as it is, its index and trailer
// written again after the whole frames it counts.
struct Vs4CutRecord {
  Vs4Damage damage = Vs4Damage::kHeader;
  Vs4Cut cut = Vs4Cut::kBetweenFrames;
  Vs4FileHeader finished;           // the header as the finish writes it: frame count, end second
  Vs4WholeFrames whole;             // the frames the finish keeps
  std::uint64_t tailBytes = 0;      // after the last whole frame, which the finish cuts away
  std::uint64_t zeroTailBytes = 0;  // zeros at the end of the file
  // Cut in its finish after all of the index and trailer of its whole frames (a finish that had
  // synced its tail but not written its header yet): only the header is still to be written.
  bool endWritten = false;
  bool IsCut() const { return damage == Vs4Damage::kNone; }
};
Vs4CutRecord ClassifyCutRecord(std::span<const std::uint8_t, kVs4HeaderBytes> header,
                               std::uint64_t fileBytes, const Vs4ReadAt& read);
Vs4CutRecord ClassifyCutRecord(std::span<const std::uint8_t> file);
// What makes the file no record cut short (with its whole frames), or how it was cut, in words.
std::string Vs4CutText(const Vs4CutRecord& record);

// What makes a record file that reads back still not a good record: what a player needs.
enum class Vs4Fault {
  kNoFrames,             // an empty record (the 80 bytes of a record stopped before any frame)
  kImplausibleInterval,  // a frame's interval beyond kVs4MaxInterval
  kSecondsBackwards,     // the header's end second before its start second
  kSecondsDisagree,      // the header's length (end - start) not that of its frames' times
  kUnexplainedInterval,  // an interval far longer than the time between the frames' filing,
                         // whose frame was filed sooner after its stamp than the frames before
  kIntervalsShort,       // the intervals add up to less than the span of the frames' stamps
};

struct Vs4Finding {
  Vs4Fault fault = Vs4Fault::kNoFrames;
  std::uint32_t frame = 0;  // the frame's number in the file (1 for the first); 0 for the file
  std::uint32_t value = 0;  // the interval, the header's length (s), the intervals' sum (ms)
  std::uint32_t other = 0;  // what it is measured against: seconds, ms of stamps
  friend bool operator==(const Vs4Finding&, const Vs4Finding&) = default;
};

// How far the header's length may lie beyond its frames' times: a record goes on a while after
// its last frame (a lost connection is seen after several seconds; a schedule record ends
// within 31 frames of its window's end).
inline constexpr std::uint32_t kVs4SecondsSlack = 60;
// How much longer than the time between two video frames' filing (local time, whole seconds)
// the interval of the second may be, and how much sooner after its stamp than the frames before
// it the second may be filed: the margin of a burst and the seconds' rounding. An interval past
// the first whose frame also came ahead by the second is a step of the device's clock; one whose
// frame came no sooner is a gap after frames held back, filed late in one burst.
inline constexpr std::uint32_t kVs4FilingMarginMs = 3000;

// The header's seconds against the times its frames were filed (lastFiled: the last frame's):
// the end not before the start, and their distance that from the first-frame time to the last
// frame (up to kVs4SecondsSlack more). Nothing when they agree.
std::optional<Vs4Finding> CheckVs4Seconds(const Vs4FileHeader& header, const SystemTime& lastFiled);

// The faults of a record file that reads back, file-wide ones first, then by frame; none for a
// good record.
std::vector<Vs4Finding> CheckVs4Record(const Vs4File& file);
// One line naming the fault and the values that make it one.
std::string Vs4FindingText(const Vs4Finding& finding);
