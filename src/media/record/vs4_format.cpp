#include "media/record/vs4_format.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/utility.h"
#include "codec/context/mpeg4_decoder_context.h"
#include "codec/context/stream_scanners.h"
#include "media/frame_scan.h"
#include "platform/folders.h"

namespace {

class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : m_out(out) {}
  void U8(std::uint8_t v) { m_out[m_at++] = v; }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Time(const SystemTime& t) {
    for (std::uint8_t b : t.Bytes()) {
      U8(b);
    }
  }
  void Skip(std::size_t n) { m_at += n; }

 private:
  std::span<std::uint8_t> m_out;
  std::size_t m_at = 0;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : m_in(in) {}
  std::uint8_t U8() { return m_in[m_at++]; }
  std::uint16_t U16() {
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  SystemTime Time() {
    SystemTime t;
    t.wYear = U16();
    t.wMonth = U16();
    t.wDayOfWeek = U16();
    t.wDay = U16();
    t.wHour = U16();
    t.wMinute = U16();
    t.wSecond = U16();
    t.wMilliseconds = U16();
    return t;
  }
  void Skip(std::size_t n) { m_at += n; }

 private:
  std::span<const std::uint8_t> m_in;
  std::size_t m_at = 0;
};

std::uint32_t LoadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return ByteReader(b.subspan(at, 4)).U32();
}

}  // namespace

std::array<std::uint8_t, kVs4HeaderBytes> Vs4FileHeader::Bytes() const {
  std::array<std::uint8_t, kVs4HeaderBytes> out{};
  ByteWriter w(out);
  w.U32(dwFrameCount);
  w.U32(dwStartSecond);
  w.U32(dwEndSecond);
  for (std::uint8_t b : abyServerAddress) {
    w.U8(b);
  }
  w.U8(byResolution);
  w.U8(byRecordKind);
  w.Skip(30);
  w.Time(FirstFrameTime);
  w.Skip(4);
  w.U32(dwFormatTag);
  w.U8(byAvOption);
  return out;
}

Vs4FileHeader Vs4FileHeader::Parse(std::span<const std::uint8_t, kVs4HeaderBytes> bytes) {
  Vs4FileHeader h;
  ByteReader r(bytes);
  h.dwFrameCount = r.U32();
  h.dwStartSecond = r.U32();
  h.dwEndSecond = r.U32();
  for (auto& b : h.abyServerAddress) {
    b = r.U8();
  }
  h.byResolution = r.U8();
  h.byRecordKind = r.U8();
  r.Skip(30);
  h.FirstFrameTime = r.Time();
  r.Skip(4);
  h.dwFormatTag = r.U32();
  h.byAvOption = r.U8();
  return h;
}

std::array<std::uint8_t, kVs4DescriptorBytes> Vs4FrameDescriptor::Bytes() const {
  std::array<std::uint8_t, kVs4DescriptorBytes> out{};
  ByteWriter w(out);
  w.U32(dwNumber);
  w.U32(dwLength);
  w.U32(dwInterval);
  w.U32(dwFormatTag);
  w.U8(byResolution);
  w.U8(0);
  w.U8(byChannel);
  w.U8(0);
  w.U32(0);
  w.Time(StoreTime);
  w.U32(dwAdpcmStepIndex);
  w.U32(dwAdpcmPrediction);
  return out;
}

Vs4FrameDescriptor Vs4FrameDescriptor::Parse(
    std::span<const std::uint8_t, kVs4DescriptorBytes> bytes) {
  Vs4FrameDescriptor d;
  ByteReader r(bytes);
  d.dwNumber = r.U32();
  d.dwLength = r.U32();
  d.dwInterval = r.U32();
  d.dwFormatTag = r.U32();
  d.byResolution = r.U8();
  r.Skip(1);
  d.byChannel = r.U8();
  r.Skip(5);
  d.StoreTime = r.Time();
  d.dwAdpcmStepIndex = r.U32();
  d.dwAdpcmPrediction = r.U32();
  return d;
}

std::array<std::uint8_t, 4> ServerAddressBytes(const std::string& address) {
  std::array<std::uint8_t, 4> out{};
  const char* p = address.data();
  const char* end = p + address.size();
  for (std::size_t i = 0; i < 4; ++i) {
    unsigned value = 256;
    const auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc{} || value > 255 || next == p || next - p > 3) {
      return {};
    }
    out[i] = static_cast<std::uint8_t>(value);
    p = next;
    if (i < 3) {
      if (p == end || *p != '.') {
        return {};
      }
      ++p;
    }
  }
  return p == end ? out : std::array<std::uint8_t, 4>{};
}

const char* RecordFilePrefix(RecordKind kind, std::uint8_t videoFormat) {
  const bool mpeg4 = videoFormat == 4;
  switch (kind) {
    case RecordKind::kAlarm:
      return mpeg4 ? "ALARM_MP4_" : "ALARM_MJPEG_";
    case RecordKind::kUser:
      return mpeg4 ? "USER_MP4_" : "USER_MJPEG_";
    case RecordKind::kSchedule:
      return mpeg4 ? "SCH_MP4_" : "SCH_MJPEG_";
  }
  return "";
}

namespace {

bool IsSessionIdChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '_';
}

// The two-digit group at `at`, or nothing.
std::optional<std::uint16_t> TwoDigits(std::string_view text, std::size_t at) {
  if (text.size() < at + 2 || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>((text[at] - '0') * 10 + (text[at + 1] - '0'));
}

}  // namespace

std::optional<RecordFileName> ParseRecordFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".vs4";
  if (!name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  name.remove_suffix(kSuffix.size());
  RecordFileName parsed;
  bool prefixed = false;
  for (const RecordKind kind : {RecordKind::kAlarm, RecordKind::kUser, RecordKind::kSchedule}) {
    for (const std::uint8_t format : {std::uint8_t{4}, std::uint8_t{0}}) {
      const std::string_view prefix = RecordFilePrefix(kind, format);
      if (!prefixed && name.starts_with(prefix)) {
        parsed.kind = kind;
        parsed.videoFormat = format;
        name.remove_prefix(prefix.size());
        prefixed = true;
      }
    }
  }
  // YYMMDD "T" hhmmss "_"
  constexpr std::size_t kTimeChars = 14;
  if (!prefixed || name.size() < kTimeChars || name[6] != 'T' || name[13] != '_') {
    return std::nullopt;
  }
  std::array<std::uint16_t, 6> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto value = TwoDigits(name, i < 3 ? 2 * i : 2 * i + 1);
    if (!value) {
      return std::nullopt;
    }
    fields[i] = *value;
  }
  parsed.time = {static_cast<std::uint16_t>(2000 + fields[0]),
                 fields[1],
                 0,
                 fields[2],
                 fields[3],
                 fields[4],
                 fields[5],
                 0};
  // Up to four characters of the session id, then the number of a second record of the second.
  std::string_view rest = name.substr(kTimeChars);
  const std::size_t mark = rest.rfind('_');
  if (mark != std::string_view::npos && mark + 1 < rest.size() && rest.size() - mark <= 5 &&
      rest.find_first_not_of("0123456789", mark + 1) == std::string_view::npos) {
    rest = rest.substr(0, mark);
  }
  if (rest.size() > 4 || !std::all_of(rest.begin(), rest.end(), IsSessionIdChar) ||
      !IsRecordTime(parsed.time)) {
    return std::nullopt;
  }
  return parsed;
}

std::string BuildRecordFileName(std::string& recordPath, RecordKind kind, std::uint8_t videoFormat,
                                const SystemTime& localTime, const std::string& sessionId) {
  recordPath = platform::WithTrailingSlash(std::move(recordPath));
  std::string session = sessionId.substr(0, 4);
  for (char& c : session) {
    if (!IsSessionIdChar(c)) {
      c = '_';
    }
  }
  return recordPath + RecordFilePrefix(kind, videoFormat) + FormatTwoDigits(localTime.wYear % 100) +
         FormatTwoDigits(localTime.wMonth) + FormatTwoDigits(localTime.wDay) + "T" +
         FormatTwoDigits(localTime.wHour) + FormatTwoDigits(localTime.wMinute) +
         FormatTwoDigits(localTime.wSecond) + "_" + session + ".vs4";
}

const char* Vs4ReadErrorName(Vs4ReadError error) {
  switch (error) {
    case Vs4ReadError::kNone:
      return "ok";
    case Vs4ReadError::kTooShort:
      return "too short";
    case Vs4ReadError::kCountMismatch:
      return "frame count mismatch";
    case Vs4ReadError::kFramePastEnd:
      return "frame past the end";
    case Vs4ReadError::kIndexMismatch:
      return "index mismatch";
    case Vs4ReadError::kTooManyFrames:
      return "too many frames";
  }
  return "?";
}

std::optional<Vs4File> ReadVs4(std::span<const std::uint8_t> bytes, Vs4ReadError* error) {
  auto fail = [error](Vs4ReadError e) -> std::optional<Vs4File> {
    if (error != nullptr) {
      *error = e;
    }
    return std::nullopt;
  };
  if (bytes.size() < kVs4HeaderBytes + kVs4TrailerBytes) {
    return fail(Vs4ReadError::kTooShort);
  }
  Vs4File file;
  file.header = Vs4FileHeader::Parse(bytes.first<kVs4HeaderBytes>());
  file.trailer = LoadU32(bytes, bytes.size() - kVs4TrailerBytes);
  const std::uint64_t count = file.header.dwFrameCount;
  if (count > kVs4IndexCapacity) {
    return fail(Vs4ReadError::kTooManyFrames);
  }
  const std::uint64_t tail = count * kVs4IndexEntryBytes + kVs4TrailerBytes;
  if (file.trailer != count || tail > bytes.size() - kVs4HeaderBytes) {
    return fail(Vs4ReadError::kCountMismatch);
  }
  const std::uint64_t indexAt = bytes.size() - tail;
  std::uint64_t at = kVs4HeaderBytes;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (indexAt - at < kVs4DescriptorBytes) {
      return fail(Vs4ReadError::kFramePastEnd);
    }
    Vs4Frame frame;
    frame.offset = at;
    frame.descriptor = Vs4FrameDescriptor::Parse(
        bytes.subspan(static_cast<std::size_t>(at)).first<kVs4DescriptorBytes>());
    at += kVs4DescriptorBytes;
    if (frame.descriptor.dwLength > indexAt - at) {
      return fail(Vs4ReadError::kFramePastEnd);
    }
    const auto body = bytes.subspan(static_cast<std::size_t>(at), frame.descriptor.dwLength);
    frame.bytes.assign(body.begin(), body.end());
    at += frame.descriptor.dwLength;
    file.frames.push_back(std::move(frame));
  }
  if (at != indexAt) {
    return fail(Vs4ReadError::kFramePastEnd);
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t p = static_cast<std::size_t>(indexAt + i * kVs4IndexEntryBytes);
    Vs4IndexEntry entry{LoadU32(bytes, p), LoadU32(bytes, p + 4)};
    const std::uint64_t expected = i == 0 ? 0 : file.frames[i].offset;
    if (entry.dwOffset != expected) {
      return fail(Vs4ReadError::kIndexMismatch);
    }
    file.index.push_back(entry);
  }
  if (error != nullptr) {
    *error = Vs4ReadError::kNone;
  }
  return file;
}

std::optional<Vs4FrameBytesInfo> ReadFrameBytesInfo(std::span<const std::uint8_t> frame) {
  if (frame.size() < 4 || frame[0] != 0 || frame[1] != 0 || frame[2] != 1) {
    return std::nullopt;
  }
  const std::uint8_t high = frame[3] >> 4;
  Vs4FrameBytesInfo info;
  switch (high) {
    case kAudioStreamId:
      info.kind = kFrameKindAudio;
      break;
    case kJpegStreamId:
      info.kind = kFrameKindJpeg;
      info.video = true;
      break;
    case kMpeg4StreamId:
      info.kind = 2;  // a P-VOP unless the VOP header says otherwise
      info.video = true;
      break;
    default:
      return std::nullopt;
  }
  const std::size_t scanned = FrameScanBytes(high, frame.size());
  std::uint32_t pts = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t vopType = 0;
  const std::uint32_t found = ScanMpegStream(frame.data(), static_cast<std::int32_t>(scanned), &pts,
                                             &width, &height, nullptr, &vopType);
  if ((found & kScanFoundTimeStamp) != 0) {
    info.pts = pts;
  }
  if (high == kMpeg4StreamId && (found & kScanFoundVopType) != 0 && vopType != 0) {
    info.kind = vopType;
  }
  return info;
}

namespace {

// The fields a recorder writes the same while recording and when finished.
bool IsRecorderHeaderKind(const Vs4FileHeader& h) {
  return h.byRecordKind >= 1 && h.byRecordKind <= 3 && h.byResolution <= 5 &&
         (h.dwFormatTag == kVs4FormatJpeg || h.dwFormatTag == kVs4FormatMpeg4);
}

}  // namespace

bool IsRecordingHeader(const Vs4FileHeader& h) {
  return h.dwFrameCount == 0 && h.dwStartSecond == h.dwEndSecond && IsRecorderHeaderKind(h);
}

bool IsFinishedHeader(const Vs4FileHeader& h) {
  return h.dwFrameCount <= kVs4MaxFrames && h.dwStartSecond <= h.dwEndSecond &&
         IsRecorderHeaderKind(h) && !IsRecordingHeader(h);
}

namespace {

// Checks on the bytes of a little-endian field as far as they are there.
class FieldBytes {
 public:
  explicit FieldBytes(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  bool Has(std::size_t at, std::size_t size) const { return m_bytes.size() >= at + size; }
  std::uint32_t Value(std::size_t at, std::size_t size) const {
    std::uint32_t v = 0;
    for (std::size_t i = size; i-- > 0;) {
      v = (v << 8) | m_bytes[at + i];
    }
    return v;
  }
  // The bytes that are there are those of value.
  bool Is(std::size_t at, std::size_t size, std::uint32_t value) const {
    for (std::size_t i = 0; i < size && at + i < m_bytes.size(); ++i) {
      if (m_bytes[at + i] != static_cast<std::uint8_t>(value >> (8 * i))) {
        return false;
      }
    }
    return true;
  }
  // The field lies in [low, high] when it is whole.
  bool Within(std::size_t at, std::size_t size, std::uint32_t low, std::uint32_t high) const {
    if (!Has(at, size)) {
      return true;
    }
    const std::uint32_t v = Value(at, size);
    return v >= low && v <= high;
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};

constexpr std::uint32_t DaysInMonth(std::uint32_t year, std::uint32_t month) {
  constexpr std::array<std::uint8_t, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The 16 bytes of a SYSTEMTIME, as far as they are there, as the ring files it.
bool RecordTimeBytes(std::span<const std::uint8_t> bytes) {
  const FieldBytes t(bytes);
  if (!t.Within(0, 2, 1601, 30827) || !t.Within(2, 2, 1, 12) || !t.Is(4, 2, 0) ||
      !t.Within(6, 2, 1, 31) || !t.Within(8, 2, 0, 23) || !t.Within(10, 2, 0, 59) ||
      !t.Within(12, 2, 0, 59) || !t.Is(14, 2, 0)) {
    return false;
  }
  return !t.Has(0, 8) || t.Value(6, 2) <= DaysInMonth(t.Value(0, 2), t.Value(2, 2));
}

// The first bytes of a frame, as far as they are there: a start code of a sound block, a JPEG
// or an MPEG-4 picture (the rule ReadFrameBytesInfo reads the kind by).
bool FrameStartBytes(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 4> start = {0, 0, 1, 0xC0};
  const std::size_t present = std::min(bytes.size(), start.size());
  std::copy_n(bytes.begin(), present, start.begin());
  return ReadFrameBytesInfo(start).has_value();
}

}  // namespace

bool IsRecordTime(const SystemTime& t) {
  return RecordTimeBytes(t.Bytes());
}

bool IsRecordDescriptor(std::span<const std::uint8_t> bytes, std::uint32_t number,
                        std::uint32_t formatTag) {
  bytes = bytes.first(std::min(bytes.size(), kVs4DescriptorBytes));
  const FieldBytes d(bytes);
  constexpr std::size_t kTimeAt = 24;
  const auto time = bytes.size() > kTimeAt ? bytes.subspan(kTimeAt) : bytes.last(0);
  return d.Is(0, 4, number) && d.Within(4, 4, 4, kVs4MaxFrameBytes) && d.Is(12, 4, formatTag) &&
         d.Within(16, 1, 0, 5) && d.Is(17, 1, 0) && d.Is(19, 1, 0) && d.Is(20, 4, 0) &&
         RecordTimeBytes(time.first(std::min<std::size_t>(time.size(), 16)));
}

void Vs4IndexAndTrailerBytes(std::span<const Vs4IndexEntry> index, std::vector<std::uint8_t>& out) {
  out.resize(index.size() * kVs4IndexEntryBytes + kVs4TrailerBytes);
  ByteWriter w(out);
  for (const Vs4IndexEntry& entry : index) {
    w.U32(entry.dwOffset);
    w.U32(entry.dwKind);
  }
  w.U32(static_cast<std::uint32_t>(index.size()));
}

Vs4WholeFrames ScanWholeFrames(const Vs4FileHeader& header, std::uint64_t fileBytes,
                               const Vs4ReadAt& read) {
  Vs4WholeFrames whole;
  // The frame's first bytes tell its kind: its header and, for MPEG-4, the VOP header behind
  // the stream headers of a key frame.
  constexpr std::size_t kKindBytes = 512;
  std::array<std::uint8_t, kVs4DescriptorBytes> head{};
  std::vector<std::uint8_t> start(kKindBytes);
  std::uint64_t at = kVs4HeaderBytes;
  while (whole.index.size() < kVs4MaxFrames && fileBytes >= at &&
         fileBytes - at >= kVs4DescriptorBytes && read(at, head)) {
    const auto number = static_cast<std::uint32_t>(whole.index.size() + 1);
    if (!IsRecordDescriptor(head, number, header.dwFormatTag)) {
      break;
    }
    const Vs4FrameDescriptor d = Vs4FrameDescriptor::Parse(head);
    const std::uint64_t body = at + kVs4DescriptorBytes;
    if (d.dwLength > fileBytes - body) {
      break;
    }
    const std::size_t kindBytes = std::min<std::size_t>(d.dwLength, kKindBytes);
    if (!read(body, std::span(start).first(kindBytes))) {
      break;
    }
    const auto info = ReadFrameBytesInfo(std::span(start).first(kindBytes));
    if (!info) {
      break;  // not a frame of the stream
    }
    whole.index.push_back({whole.index.empty() ? 0u : static_cast<std::uint32_t>(at), info->kind});
    whole.lastStoreTime = d.StoreTime;
    at = body + d.dwLength;
    whole.end = at;
  }
  return whole;
}

namespace {

Vs4ReadAt ReadFromBytes(std::span<const std::uint8_t> file) {
  return [file](std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > file.size() || out.size() > file.size() - offset) {
      return false;
    }
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
}

// What lies after the last whole frame (tail, its zero-filled end already measured; end, the
// index and trailer of the whole frames): the cut it is, or nothing when no cut write leaves it.
std::optional<Vs4Cut> TailCut(std::span<const std::uint8_t> tail, std::size_t nonZero,
                              const Vs4WholeFrames& whole, std::span<const std::uint8_t> end,
                              std::uint32_t formatTag, std::uint64_t* zeroTail) {
  *zeroTail = tail.size() - nonZero;
  if (nonZero == 0) {
    return Vs4Cut::kBetweenFrames;
  }
  const auto next = static_cast<std::uint32_t>(whole.index.size() + 1);
  const bool roomForNext = whole.index.size() < kVs4MaxFrames;
  if (roomForNext && tail.size() >= kVs4DescriptorBytes &&
      IsRecordDescriptor(tail.first(kVs4DescriptorBytes), next, formatTag)) {
    // The next frame's descriptor, then as much of its frame as was written, unwritten bytes
    // reading as zeros: the frame ends past what is there.
    const Vs4FrameDescriptor d = Vs4FrameDescriptor::Parse(tail.first<kVs4DescriptorBytes>());
    const std::size_t written = nonZero > kVs4DescriptorBytes ? nonZero - kVs4DescriptorBytes : 0;
    const auto frame = tail.subspan(kVs4DescriptorBytes);
    if (written >= d.dwLength || (written > 0 && !FrameStartBytes(frame))) {
      return std::nullopt;
    }
    *zeroTail = tail.size() - std::max<std::size_t>(nonZero, kVs4DescriptorBytes);
    return Vs4Cut::kInFrame;
  }
  if (nonZero <= end.size() && std::equal(tail.begin(), tail.begin() + nonZero, end.begin())) {
    return Vs4Cut::kInFinish;
  }
  if (roomForNext && nonZero < kVs4DescriptorBytes &&
      IsRecordDescriptor(tail.first(nonZero), next, formatTag)) {
    return Vs4Cut::kInDescriptor;
  }
  return std::nullopt;
}

// Whether the file of a finished header ends in the index and trailer a finish writes: the
// trailer its frame count, and the last index entry pointing at the last frame's descriptor (of
// the last number), which ends where the index begins. Two small reads, the file's last 12 bytes
// and that descriptor, so that a finished record is told without walking its frames. A tail a
// power cut lost leaves there zeros, the first bytes of the index or the last frame's bytes,
// whose "last entry" points at no descriptor of the last number ending right before them.
bool TailWritten(const Vs4FileHeader& header, std::uint64_t fileBytes, const Vs4ReadAt& read) {
  const std::uint32_t frames = header.dwFrameCount;
  const std::uint64_t tail = std::uint64_t{frames} * kVs4IndexEntryBytes + kVs4TrailerBytes;
  if (fileBytes < kVs4HeaderBytes + tail) {
    return false;
  }
  const std::uint64_t indexAt = fileBytes - tail;
  // The last index entry (when there is one) and the trailer.
  std::array<std::uint8_t, kVs4IndexEntryBytes + kVs4TrailerBytes> end{};
  const auto last = std::span(end).last(frames == 0 ? kVs4TrailerBytes : end.size());
  if (!read(fileBytes - last.size(), last) || LoadU32(end, kVs4IndexEntryBytes) != frames) {
    return false;
  }
  if (frames == 0) {
    return indexAt == kVs4HeaderBytes;
  }
  // Entry 0 holds offset 0, every later one the offset of its frame's descriptor.
  const std::uint32_t lastEntry = LoadU32(end, 0);
  if ((frames == 1) != (lastEntry == 0)) {
    return false;
  }
  const std::uint64_t lastAt = frames == 1 ? kVs4HeaderBytes : lastEntry;
  std::array<std::uint8_t, kVs4DescriptorBytes> head{};
  if (lastAt < kVs4HeaderBytes || lastAt + kVs4DescriptorBytes > indexAt || !read(lastAt, head)) {
    return false;
  }
  const Vs4FrameDescriptor d = Vs4FrameDescriptor::Parse(head);
  return d.dwNumber == frames && lastAt + kVs4DescriptorBytes + d.dwLength == indexAt;
}

// The header's end second once its frames are kept: the record ran until its last frame was
// filed (not earlier when the computer's clock was set back meanwhile).
std::optional<std::uint32_t> FinishedEndSecond(const Vs4FileHeader& header,
                                               const Vs4WholeFrames& whole) {
  if (whole.index.empty()) {
    return header.dwStartSecond;
  }
  const std::int64_t filed =
      CalendarSeconds(whole.lastStoreTime) - CalendarSeconds(header.FirstFrameTime);
  const std::int64_t end = std::int64_t{header.dwStartSecond} + std::max<std::int64_t>(filed, 0);
  if (end > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(end);
}

// Reads what follows the last whole frame into tail; nonZero is its length without the zeros
// that end it. False when the read failed.
bool ReadTail(const Vs4CutRecord& record, const Vs4ReadAt& read, std::vector<std::uint8_t>& tail,
              std::size_t& nonZero) {
  tail.resize(static_cast<std::size_t>(record.tailBytes));
  if (!read(record.whole.end, tail)) {
    return false;
  }
  nonZero = tail.size();
  while (nonZero > 0 && tail[nonZero - 1] == 0) {
    --nonZero;
  }
  return true;
}

// A finished header over its whole frames: cut short when they are as many as it counts and
// what follows them is nothing, zeros or the first bytes of their index and trailer, never
// longer than those (the last writes of a stop). The header stays as it is.
Vs4CutRecord ClassifyTailLost(Vs4CutRecord record, const Vs4ReadAt& read) {
  if (record.whole.index.size() != record.finished.dwFrameCount) {
    record.damage = Vs4Damage::kCount;
    return record;
  }
  std::vector<std::uint8_t> end;
  Vs4IndexAndTrailerBytes(record.whole.index, end);
  record.damage = Vs4Damage::kTail;
  // Read whole when it may be told as zeros past the last writes.
  if (record.tailBytes > end.size() + kVs4MaxZeroTailBytes) {
    return record;
  }
  std::vector<std::uint8_t> tail;
  std::size_t nonZero = 0;
  if (!ReadTail(record, read, tail, nonZero)) {
    return record;
  }
  record.zeroTailBytes = tail.size() - nonZero;
  if (tail.size() > end.size()) {
    if (nonZero == 0) {
      record.damage = Vs4Damage::kZeroTail;
    }
    return record;
  }
  if (!std::equal(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(nonZero), end.begin())) {
    return record;
  }
  if (tail == end) {
    record.damage = Vs4Damage::kWritten;
    return record;
  }
  record.cut = Vs4Cut::kTailLost;
  record.damage = Vs4Damage::kNone;
  return record;
}

}  // namespace

Vs4CutRecord ClassifyCutRecord(std::span<const std::uint8_t, kVs4HeaderBytes> headerBytes,
                               std::uint64_t fileBytes, const Vs4ReadAt& read) {
  Vs4CutRecord record;
  const Vs4FileHeader header = Vs4FileHeader::Parse(headerBytes);
  record.finished = header;
  const auto written = header.Bytes();  // its reserved bytes zero, as a recorder writes them
  const bool recording = IsRecordingHeader(header);
  if ((!recording && !IsFinishedHeader(header)) || !IsRecordTime(header.FirstFrameTime) ||
      !std::equal(written.begin(), written.end(), headerBytes.begin())) {
    record.damage = Vs4Damage::kHeader;
    return record;
  }
  if (!recording && TailWritten(header, fileBytes, read)) {
    record.damage = Vs4Damage::kWritten;
    return record;
  }
  record.whole = ScanWholeFrames(header, fileBytes, read);
  record.tailBytes = fileBytes - record.whole.end;
  if (!recording) {
    return ClassifyTailLost(record, read);
  }
  // The longest tail a cut leaves: the next frame's descriptor and all but a byte of its
  // frame, or the index and trailer of 18,000 frames, then a zero-filled tail.
  constexpr std::uint64_t kLongestTail =
      std::max<std::uint64_t>(kVs4DescriptorBytes + kVs4MaxFrameBytes,
                              kVs4MaxFrames * kVs4IndexEntryBytes + kVs4TrailerBytes) +
      kVs4MaxZeroTailBytes;
  record.damage = Vs4Damage::kTail;
  if (record.tailBytes > kLongestTail) {
    return record;
  }
  std::vector<std::uint8_t> tail;
  std::size_t nonZero = 0;
  if (!ReadTail(record, read, tail, nonZero)) {
    return record;
  }
  std::vector<std::uint8_t> indexAndTrailer;
  Vs4IndexAndTrailerBytes(record.whole.index, indexAndTrailer);
  const auto cut = TailCut(tail, nonZero, record.whole, indexAndTrailer, header.dwFormatTag,
                           &record.zeroTailBytes);
  if (!cut) {
    return record;
  }
  record.cut = *cut;
  record.endWritten = record.cut == Vs4Cut::kInFinish && std::ranges::equal(tail, indexAndTrailer);
  if (record.zeroTailBytes > kVs4MaxZeroTailBytes) {
    record.damage = Vs4Damage::kZeroTail;
    return record;
  }
  // What the finish writes into the header must read back as vs4dump checks it.
  const auto end = FinishedEndSecond(header, record.whole);
  record.finished.dwFrameCount = static_cast<std::uint32_t>(record.whole.index.size());
  record.finished.dwEndSecond = end.value_or(header.dwEndSecond);
  if (!end || (!record.whole.index.empty() &&
               CheckVs4Seconds(record.finished, record.whole.lastStoreTime))) {
    record.damage = Vs4Damage::kSeconds;
    return record;
  }
  record.damage = Vs4Damage::kNone;
  return record;
}

Vs4CutRecord ClassifyCutRecord(std::span<const std::uint8_t> file) {
  if (file.size() < kVs4HeaderBytes) {
    return {};
  }
  return ClassifyCutRecord(file.first<kVs4HeaderBytes>(), file.size(), ReadFromBytes(file));
}

std::string Vs4CutText(const Vs4CutRecord& record) {
  const std::string frames = std::to_string(record.whole.index.size()) + " whole frames";
  const std::string after = std::to_string(record.tailBytes) + " bytes after them";
  switch (record.damage) {
    case Vs4Damage::kHeader:
      return "its header is not one a recorder writes (its first-frame time or reserved bytes)";
    case Vs4Damage::kTail:
      return frames + ", then " + after + " that no cut write leaves";
    case Vs4Damage::kZeroTail:
      return frames + ", then " + after + ", " + std::to_string(record.zeroTailBytes) +
             " of them zeros, more than the last writes leave";
    case Vs4Damage::kSeconds:
      return frames + " filed over more seconds than its header can count from its start second";
    case Vs4Damage::kWritten:
      return "its header counts its frames and its index and trailer are written";
    case Vs4Damage::kCount:
      return "its header counts " + std::to_string(record.finished.dwFrameCount) + " frames, " +
             frames + " follow it";
    case Vs4Damage::kNone:
      break;
  }
  switch (record.cut) {
    case Vs4Cut::kBetweenFrames:
      return "cut after its last whole frame";
    case Vs4Cut::kInDescriptor:
      return "cut in the next frame's descriptor";
    case Vs4Cut::kInFrame:
      return "cut in the next frame";
    case Vs4Cut::kInFinish:
      return "cut while it was being finished";
    case Vs4Cut::kTailLost:
      return "finished, but the index and trailer after its frames did not all reach the disk";
  }
  return {};
}

Vs4WholeFrames ScanWholeFrames(std::span<const std::uint8_t> file) {
  if (file.size() < kVs4HeaderBytes) {
    return {};
  }
  const Vs4FileHeader header = Vs4FileHeader::Parse(file.first<kVs4HeaderBytes>());
  return ScanWholeFrames(header, file.size(), ReadFromBytes(file));
}

std::optional<Vs4Finding> CheckVs4Seconds(const Vs4FileHeader& h, const SystemTime& lastFiled) {
  if (h.dwEndSecond < h.dwStartSecond) {
    return Vs4Finding{Vs4Fault::kSecondsBackwards, 0, h.dwEndSecond, h.dwStartSecond};
  }
  const std::int64_t filed = CalendarSeconds(lastFiled) - CalendarSeconds(h.FirstFrameTime);
  const std::int64_t length = std::int64_t{h.dwEndSecond} - h.dwStartSecond;
  if (filed < 0) {
    return std::nullopt;  // the computer's clock was set back while recording: nothing to measure
  }
  if (length + 2 < filed || length > filed + kVs4SecondsSlack) {
    return Vs4Finding{Vs4Fault::kSecondsDisagree, 0, static_cast<std::uint32_t>(length),
                      static_cast<std::uint32_t>(std::min<std::int64_t>(filed, UINT32_MAX))};
  }
  return std::nullopt;
}

namespace {

// Over the pairs of video frames whose interval is their stamps' step (within the millisecond
// carried over), the intervals must add up to the stamps' span: intervals cut to whole
// milliseconds make the record play fast. Steps the recorder gave another interval (the
// device's clock stepping) are left out.
void CheckIntervalSum(const Vs4File& file, std::vector<Vs4Finding>& findings) {
  std::uint64_t intervals = 0;
  std::uint64_t ticks = 0;
  std::optional<std::uint32_t> previous;
  for (const Vs4Frame& frame : file.frames) {
    const auto info = ReadFrameBytesInfo(frame.bytes);
    if (!info || !info->video) {
      continue;
    }
    const std::uint32_t interval = frame.descriptor.dwInterval;
    if (previous && info->pts && interval != kVs4NoPreviousFrame) {
      const std::uint32_t step = *info->pts - *previous;
      if (static_cast<std::int32_t>(step) >= 0 && interval + 1 >= step / 90 &&
          interval <= step / 90 + 1) {
        intervals += interval;
        ticks += step;
      }
    }
    previous = info->pts;
  }
  const std::uint64_t span = ticks / 90;
  if (intervals + 2 < span) {
    findings.push_back({Vs4Fault::kIntervalsShort, 0,
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(intervals, UINT32_MAX)),
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(span, UINT32_MAX))});
  }
}

// How long after its own stamp each video frame was filed, against the least of that seen so
// far. A frame held back (a stall of the connection, a compose thread running behind) is filed
// late and lies above that floor, and so does the first frame after a real gap in the stream:
// it cannot be filed before it was made. A frame whose stamp the device's clock set forward lies
// below it by the step. A step back of the stamps starts the floor afresh.
class FilingLatency {
 public:
  // How far (ms) the frame filed at `filed` (whole seconds) with stamp `pts` lies below the
  // floor of the frames before it (negative above it); nothing for a frame of no stamp.
  std::optional<std::int64_t> AheadOfFloorMs(std::int64_t filed, std::optional<std::uint32_t> pts) {
    if (!pts) {
      return std::nullopt;
    }
    bool stepBack = false;
    if (m_previousPts) {
      const auto step = static_cast<std::int32_t>(*pts - *m_previousPts);
      stepBack = step < 0;
      m_stampTicks += step;
    }
    m_previousPts = pts;
    const std::int64_t late = filed * 1000 - m_stampTicks / 90;
    const std::optional<std::int64_t> floor = stepBack ? std::nullopt : m_floor;
    m_floor = floor ? std::min(*floor, late) : late;
    return floor ? std::optional<std::int64_t>(*floor - late) : std::nullopt;
  }

 private:
  std::optional<std::uint32_t> m_previousPts;
  std::int64_t m_stampTicks = 0;
  std::optional<std::int64_t> m_floor;
};

}  // namespace

std::vector<Vs4Finding> CheckVs4Record(const Vs4File& file) {
  std::vector<Vs4Finding> findings;
  if (file.frames.empty()) {
    findings.push_back({Vs4Fault::kNoFrames, 0, 0});
    return findings;
  }
  if (const auto seconds = CheckVs4Seconds(file.header, file.frames.back().descriptor.StoreTime)) {
    findings.push_back(*seconds);
  }
  CheckIntervalSum(file, findings);
  std::optional<std::int64_t> previousFiled;
  FilingLatency latency;
  for (std::size_t i = 0; i < file.frames.size(); ++i) {
    const Vs4FrameDescriptor& d = file.frames[i].descriptor;
    const auto number = static_cast<std::uint32_t>(i + 1);
    if (d.dwInterval > kVs4MaxInterval) {
      findings.push_back({Vs4Fault::kImplausibleInterval, number, d.dwInterval});
    }
    const auto info = ReadFrameBytesInfo(file.frames[i].bytes);
    const bool video = info ? info->video : d.dwInterval != 0;
    if (!video) {
      continue;
    }
    const std::int64_t filed = CalendarSeconds(d.StoreTime);
    const std::optional<std::int64_t> ahead =
        latency.AheadOfFloorMs(filed, info ? info->pts : std::nullopt);
    if (previousFiled && d.dwInterval != kVs4NoPreviousFrame && d.dwInterval <= kVs4MaxInterval &&
        filed >= *previousFiled &&
        d.dwInterval > (filed - *previousFiled) * 1000 + kVs4FilingMarginMs &&
        (!ahead || *ahead > kVs4FilingMarginMs)) {
      findings.push_back(
          {Vs4Fault::kUnexplainedInterval, number, d.dwInterval,
           static_cast<std::uint32_t>(std::min<std::int64_t>(filed - *previousFiled, UINT32_MAX))});
    }
    previousFiled = filed;
  }
  return findings;
}

std::string Vs4FindingText(const Vs4Finding& finding) {
  const auto n = [](std::uint32_t v) { return std::to_string(v); };
  switch (finding.fault) {
    case Vs4Fault::kNoFrames:
      return "no frames: an empty record";
    case Vs4Fault::kImplausibleInterval:
      return "frame " + n(finding.frame) + ": interval " + n(finding.value) +
             " ms is past the longest forward step of the time stamps (" + n(kVs4MaxInterval) +
             " ms): a step back taken as a wrap";
    case Vs4Fault::kSecondsBackwards:
      return "seconds: the end second " + n(finding.value) + " is before the start second " +
             n(finding.other);
    case Vs4Fault::kSecondsDisagree:
      return "seconds: the header's length is " + n(finding.value) +
             " s, its frames were filed over " + n(finding.other) + " s";
    case Vs4Fault::kUnexplainedInterval:
      return "frame " + n(finding.frame) + ": interval " + n(finding.value) +
             " ms, but it was filed " + n(finding.other) +
             " s after the frame before: a step of the device's clock";
    case Vs4Fault::kIntervalsShort:
      return "intervals: they add up to " + n(finding.value) + " ms for " + n(finding.other) +
             " ms of time stamps: the record plays fast";
  }
  return "?";
}
