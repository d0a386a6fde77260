// vs4dump passes a good record and the empty record (with its note) only: header seconds its
// frames do not bear out, intervals no gap of the stream explains or that fall short of the
// stamps, and a damaged layout each give exit status 1 and a line naming the fault; a record cut
// short is told apart from a damaged file, with its whole frames.
#include "vs4dump_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fakes/stream_packets.h"
#include "media/record/record_sink.h"
#include "media/record/vs4_format.h"
#include "media/record/vs4_writer.h"
#include "media/stamp_interval.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A record file in memory.
class MemorySink final : public IRecordSink {
 public:
  explicit MemorySink(Bytes& bytes) : m_bytes(bytes) {}
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (m_bytes.size() < offset + bytes.size())
      m_bytes.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  bool Truncate(std::uint64_t size) override {
    m_bytes.resize(size);
    return true;
  }
  bool Close() override { return true; }

 private:
  Bytes& m_bytes;
};

// One video frame of a record: its stamp, its interval as filed, and the second (of the minute
// 22:45) it was filed at.
struct FrameSpec {
  std::uint32_t pts = 0;
  std::uint32_t interval = 0;
  std::uint16_t filed = 7;
};

// n frames `step` ticks apart from 90000, intervals carried as the recorder files them (the
// first 65535), filed one second apart every `perSecond` frames.
std::vector<FrameSpec> Regular(std::size_t n, std::uint32_t step = 3003,
                               std::size_t perSecond = 30) {
  std::vector<FrameSpec> frames;
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    frames.push_back({static_cast<std::uint32_t>(90000 + i * step),
                      i == 0 ? kVs4NoPreviousFrame : CarriedMilliseconds(step, carry),
                      static_cast<std::uint16_t>(7 + i / perSecond)});
  }
  return frames;
}

const SystemTime kFirstFrameTime{2026, 12, 0, 9, 22, 45, 7, 0};

// A user record of MPEG-4 frames: header seconds start..end, the frames as given; finished, or
// left as the recorder leaves it while it records.
Bytes Record(const std::vector<FrameSpec>& frames, std::uint32_t start, std::uint32_t end,
             bool finish = true) {
  Bytes bytes;
  CVs4Writer writer;
  writer.Start(std::make_unique<MemorySink>(bytes));
  Vs4FileHeader header;
  header.dwStartSecond = header.dwEndSecond = start;
  header.abyServerAddress = {10, 1, 2, 3};
  header.byResolution = 5;
  header.byRecordKind = 2;
  header.dwFormatTag = kVs4FormatMpeg4;
  header.byAvOption = 1;
  header.FirstFrameTime = kFirstFrameTime;
  EXPECT_EQ(writer.WriteHeader(header), Vs4Status::kOk);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Vs4FrameDescriptor d;
    d.dwInterval = frames[i].interval;
    d.dwFormatTag = kVs4FormatMpeg4;
    d.byResolution = 5;
    d.StoreTime = kFirstFrameTime;
    d.StoreTime.wSecond = frames[i].filed;
    const Bytes vop = {0,
                       0,
                       1,
                       0xB6,
                       static_cast<std::uint8_t>(i == 0 ? 0x00 : 0x40),
                       0x5A,
                       static_cast<std::uint8_t>(i)};
    const Bytes frame = fakes::BuildFrame(fakes::kStreamIdMpeg4, frames[i].pts, vop, 32, false);
    EXPECT_EQ(writer.WriteFrame(d, frame, i == 0 ? kFrameKindMpeg4Key : 2), Vs4Status::kOk);
  }
  if (finish) {
    EXPECT_EQ(writer.Finish(header, end), Vs4Status::kOk);
  }
  return bytes;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Vs4DumpTest, PassesAGoodRecordAndNamesEveryFaultOfABadOne) {
  // A step back of one frame's 3,003 ticks written as the unsigned wrap.
  const std::uint32_t wrapped = (0u - 3003u) / 90;
  ASSERT_GT(wrapped, kVs4MaxInterval);
  Bytes cut = Record(Regular(3), 100, 100);
  cut.resize(cut.size() - 1);

  std::vector<FrameSpec> wraps = Regular(5);
  wraps[2].interval = wrapped;
  wraps[2].pts = wraps[1].pts - 3003;
  wraps[4].interval = kVs4MaxInterval + 1;
  // The device's clock set an hour forward between frames 3 and 4: the hour written as the
  // interval, though the frames were filed within the same second.
  std::vector<FrameSpec> stepped = Regular(6);
  for (std::size_t i = 3; i < stepped.size(); ++i)
    stepped[i].pts += 3600u * 90000u;
  stepped[3].interval = 3600033;
  // A real gap: the stream stopped for two minutes (frames filed two minutes apart).
  std::vector<FrameSpec> gap = Regular(6);
  for (std::size_t i = 3; i < gap.size(); ++i) {
    gap[i].pts += 120u * 90000u;
    gap[i].filed = static_cast<std::uint16_t>(gap[i].filed + 120);
  }
  gap[3].interval = 120033;
  // A stall: frames 60..74 held back 5 s and filed late in one burst with the first frame after
  // a 5 s gap of the stream (its frames dropped), all in the same second; the gap kept whole.
  std::vector<FrameSpec> stall = Regular(120);
  for (std::size_t i = 60; i < stall.size(); ++i) {
    if (i >= 75)
      stall[i].pts += 5u * 90000u;
    stall[i].filed = static_cast<std::uint16_t>(i < 75 ? 14 : 14 + (i - 75) / 30);
  }
  stall[75].interval = 5033;
  // Intervals cut to whole milliseconds: 33 for every 3,003 ticks.
  std::vector<FrameSpec> cutShort = Regular(301);
  for (std::size_t i = 1; i < cutShort.size(); ++i)
    cutShort[i].interval = 33;

  struct Case {
    const char* name;
    Bytes file;
    int status;
    std::vector<std::string> faults;  // the lines expected on the error output, in order
  };
  const Case cases[] = {
      {"good record, 301 frames over 10 s", Record(Regular(301), 1000, 1010), 0, {}},
      {"a record that ran on 50 s after its last frame", Record(Regular(31), 1000, 1051), 0, {}},
      {"a two-minute gap of the stream", Record(gap, 1000, 1120), 0, {}},
      {"a gap after a stall, filed in one burst", Record(stall, 1000, 1008), 0, {}},
      {"empty record", Record({}, 100, 100), 0, {"vs4dump: f.vs4: no frames: an empty record"}},
      {"steps back as a wrap",
       Record(wraps, 100, 100),
       1,
       {"vs4dump: f.vs4: frame 3: interval " + std::to_string(wrapped) +
            " ms is past the longest forward step of the time stamps (23860929 ms): a step "
            "back taken as a wrap",
        "vs4dump: f.vs4: frame 5: interval 23860930 ms is past the longest forward step of the "
        "time stamps (23860929 ms): a step back taken as a wrap"}},
      {"start second 0 (a header filled afresh after the record began)",
       Record(Regular(211), 0, 1013),
       1,
       {"vs4dump: f.vs4: seconds: the header's length is 1013 s, its frames were filed over 7 s"}},
      {"a header shorter than its frames",
       Record(Regular(211), 1000, 1003),
       1,
       {"vs4dump: f.vs4: seconds: the header's length is 3 s, its frames were filed over 7 s"}},
      {"end before start",
       Record(Regular(3), 1000, 990),
       1,
       {"vs4dump: f.vs4: seconds: the end second 990 is before the start second 1000"}},
      {"the device's clock set forward",
       Record(stepped, 100, 100),
       1,
       {"vs4dump: f.vs4: frame 4: interval 3600033 ms, but it was filed 0 s after the frame "
        "before: a step of the device's clock"}},
      {"intervals cut to whole milliseconds",
       Record(cutShort, 1000, 1010),
       1,
       {"vs4dump: f.vs4: intervals: they add up to 9900 ms for 10010 ms of time stamps: the "
        "record plays fast"}},
      {"its trailer cut short after it was finished",
       cut,
       1,
       {"vs4dump: f.vs4: unfinished: a record whose stop's index and trailer did not all reach "
        "the disk, with 3 whole frames and 27 bytes after them; the program finishes it at its "
        "next start"}},
      {"not a record", Bytes(10, 0), 1, {"vs4dump: f.vs4: too short"}},
      {"garbage", Bytes(3000, 0xA5), 1, {"vs4dump: f.vs4: too many frames"}},
  };
  for (const Case& c : cases) {
    const vs4dump::Report report = vs4dump::DumpVs4("f.vs4", c.file, false);
    EXPECT_EQ(report.status, c.status) << c.name;
    std::string expected;
    for (const std::string& line : c.faults)
      expected += line + "\n";
    EXPECT_EQ(report.err, expected) << c.name;
  }
}

// A record the program left unfinished (no index, no trailer, frame count 0) is told apart from
// a damaged file, at any point it was cut, with the whole frames it holds.
TEST(Vs4DumpTest, TellsARecordCutShortWithItsWholeFrames) {
  const Bytes live = Record(Regular(5), 700, 700, false);
  const Bytes finished = Record(Regular(5), 700, 700);
  const std::size_t frameBytes = (live.size() - kVs4HeaderBytes) / 5;  // every frame alike
  struct Case {
    std::size_t size;
    std::size_t whole;
  };
  const Case cases[] = {{live.size(), 5},
                        {live.size() - 1, 4},
                        {kVs4HeaderBytes + 2 * frameBytes + 20, 2},
                        {kVs4HeaderBytes + 10, 0},
                        {kVs4HeaderBytes, 0}};
  for (const Case& c : cases) {
    const Bytes file(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(c.size));
    const vs4dump::Report report = vs4dump::DumpVs4("u.vs4", file, true);
    EXPECT_EQ(report.status, 1) << c.size;
    EXPECT_EQ(report.err, "vs4dump: u.vs4: unfinished: a record cut short, with " +
                              std::to_string(c.whole) + " whole frames and " +
                              std::to_string(c.size - kVs4HeaderBytes - c.whole * frameBytes) +
                              " bytes after them; the program finishes it at its next start\n")
        << c.size;
    EXPECT_EQ(Lines(report.out), 2u + c.whole) << c.size;
  }
  // The same frames finished, a byte of the index changed: damaged, not unfinished.
  Bytes damaged = finished;
  damaged[damaged.size() - 10] ^= 0x55;
  EXPECT_EQ(vs4dump::DumpVs4("d.vs4", damaged, false).err, "vs4dump: d.vs4: index mismatch\n");
  // Garbage behind a recording header: damaged, not a cut; and a header of no recorder over
  // frames.
  Bytes noFrames = live;
  std::fill(noFrames.begin() + kVs4HeaderBytes, noFrames.end(), 0xA5);
  EXPECT_EQ(vs4dump::DumpVs4("g.vs4", noFrames, false).err,
            "vs4dump: g.vs4: damaged: 0 whole frames, then " +
                std::to_string(live.size() - kVs4HeaderBytes) +
                " bytes after them that no cut write leaves\n");
  Bytes otherKind = live;
  otherKind[17] = 7;
  EXPECT_EQ(vs4dump::DumpVs4("k.vs4", otherKind, false).err,
            "vs4dump: k.vs4: frame count mismatch\n");
}

// A stop whose header reached the disk but not all of its index and trailer (a power cut right
// after it): the record is told as unfinished, with the whole frames its header counts, which
// the program finishes at its next start. Its header counting other than its whole frames, or
// any other tail, is told by the layout.
TEST(Vs4DumpTest, TellsAStopWhoseTailDidNotReachTheDisk) {
  const Bytes finished = Record(Regular(5), 700, 703);
  const Bytes live = Record(Regular(5), 700, 700, false);
  const std::size_t tail = finished.size() - live.size();
  ASSERT_EQ(tail, 5u * 8u + 4u);
  const auto headerOver = [&](std::size_t framesEnd) {
    Bytes bytes(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(framesEnd));
    std::copy_n(finished.begin(), kVs4HeaderBytes, bytes.begin());
    return bytes;
  };
  const auto withZeros = [](Bytes bytes, std::size_t from, std::size_t count) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), count, 0);
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes file;
    const char* says;  // after "vs4dump: f.vs4: "
  };
  const std::string lost =
      "unfinished: a record whose stop's index and trailer did not all "
      "reach the disk, with 5 whole frames and ";
  const Case cases[] = {
      {"no index, no trailer", headerOver(live.size()), "0 bytes after them"},
      {"index and trailer zeros", withZeros(finished, live.size(), tail), "44 bytes after them"},
      {"the trailer zeros", withZeros(finished, finished.size() - 4, 4), "44 bytes after them"},
      {"half the index", Bytes(finished.begin(), finished.end() - 24), "20 bytes after them"},
      {"the index, no trailer", Bytes(finished.begin(), finished.end() - 4), "40 bytes after them"},
  };
  for (const Case& c : cases) {
    const vs4dump::Report report = vs4dump::DumpVs4("f.vs4", c.file, false);
    EXPECT_EQ(report.status, 1) << c.name;
    EXPECT_EQ(report.err,
              "vs4dump: f.vs4: " + lost + c.says + "; the program finishes it at its next start\n")
        << c.name;
    EXPECT_EQ(Lines(report.out), 2u) << c.name;
  }
  Bytes countsFour = headerOver(live.size());
  countsFour[0] = 4;
  Bytes longZeros = finished;
  std::fill(longZeros.end() - static_cast<std::ptrdiff_t>(tail), longZeros.end(), 0);
  longZeros.push_back(0);
  Bytes garbage = finished;
  garbage[live.size() + 3] = 0x77;
  garbage.resize(garbage.size() - 1);
  const Case damaged[] = {
      {"a header of 4 frames over 5", countsFour, "frame count mismatch"},
      {"more zeros than index and trailer", longZeros, "frame count mismatch"},
      {"an index entry that is none of its frames", garbage, "frame count mismatch"},
  };
  for (const Case& c : damaged) {
    const vs4dump::Report report = vs4dump::DumpVs4("f.vs4", c.file, false);
    EXPECT_EQ(report.status, 1) << c.name;
    EXPECT_EQ(report.err, "vs4dump: f.vs4: " + std::string(c.says) + "\n") << c.name;
  }
}

// A record cut short that the program may not write (another owner's, read-only), or that it
// leaves under this name, is told with why the program will not finish it.
TEST(Vs4DumpTest, SaysWhyTheProgramWillNotFinishARecordCutShort) {
  const Bytes live = Record(Regular(3), 700, 700, false);
  const vs4dump::Report report =
      vs4dump::DumpVs4("r.vs4", live, false, "may not be written (Permission denied)");
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err,
            "vs4dump: r.vs4: unfinished: a record cut short, with 3 whole frames and 0 bytes after "
            "them; the program will not finish it: may not be written (Permission denied)\n");
  // A good record is good, whoever may write it.
  EXPECT_EQ(vs4dump::DumpVs4("g.vs4", Record(Regular(3), 700, 700), false, "a symbolic link").err,
            "");
}

TEST(Vs4DumpTest, PrintsTheHeaderAndWithFramesALinePerFrame) {
  const Bytes file = Record(Regular(3), 1234, 1234);
  const vs4dump::Report brief = vs4dump::DumpVs4("f.vs4", file, false);
  EXPECT_EQ(brief.out,
            "frames 3, seconds 1234..1234, server 10.1.2.3, kind 2, resolution 5, av 1, format "
            "MPEG-4\nfirst frame 2026-12-09 22:45:07\n");
  EXPECT_EQ(brief.err, "");
  const vs4dump::Report full = vs4dump::DumpVs4("f.vs4", file, true);
  ASSERT_EQ(Lines(full.out), 2u + 3u);
  EXPECT_NE(full.out.find("     1 at         76 length     40 kind 1 interval 65535 "
                          "2026-12-09 22:45:07\n"),
            std::string::npos)
      << full.out;
  EXPECT_NE(full.out.find("     3 at        252 length     40 kind 2 interval    33 "),
            std::string::npos)
      << full.out;
  EXPECT_EQ(full.status, 0);
  // The empty record is dumped too, and passes with its note.
  const vs4dump::Report empty = vs4dump::DumpVs4("f.vs4", Record({}, 5, 5), true);
  EXPECT_EQ(Lines(empty.out), 2u);
  EXPECT_EQ(empty.out.substr(0, 9), "frames 0,");
  EXPECT_EQ(empty.status, 0);
}

// The exit status by what the file is: 0 for a good record and for the record of no frame the
// program keeps on purpose (with its note); 1 for a record cut short, a damaged file, a file
// that is no record and a record with faults.
TEST(Vs4DumpTest, StatusByWhatTheFileIs) {
  const Bytes live = Record(Regular(4), 700, 700, false);
  Bytes damagedFirstFrame = live;
  damagedFirstFrame[kVs4HeaderBytes] = 9;  // the first frame's number
  Bytes longZeroTail = live;
  longZeroTail.resize(live.size() + kVs4MaxZeroTailBytes + 1);
  Bytes zeroTail = live;
  zeroTail.resize(live.size() + kVs4MaxZeroTailBytes);
  struct Case {
    const char* name;
    Bytes file;
    int status;
    const char* says;  // the start of the error output, after "vs4dump: f.vs4: "
  };
  const Case cases[] = {
      {"good record", Record(Regular(4), 700, 700), 0, ""},
      {"record of no frame", Record({}, 700, 700), 0, "no frames: an empty record"},
      {"cut after its last frame", live, 1, "unfinished: a record cut short, with 4 whole"},
      {"cut, then the zeros of a power cut", zeroTail, 1, "unfinished: a record cut short"},
      {"cut, then more zeros than a cut leaves", longZeroTail, 1,
       "damaged: 4 whole frames, then 106497 bytes after them, 106497 of them zeros"},
      {"its first frame damaged", damagedFirstFrame, 1, "damaged: 0 whole frames"},
      {"no record", Bytes(50, 1), 1, "too short"},
      {"a record with faults", Record(Regular(4), 1000, 990), 1, "seconds: the end second"},
  };
  for (const Case& c : cases) {
    const vs4dump::Report report = vs4dump::DumpVs4("f.vs4", c.file, false);
    EXPECT_EQ(report.status, c.status) << c.name;
    const std::string says =
        std::string(c.says).empty() ? "" : "vs4dump: f.vs4: " + std::string(c.says);
    EXPECT_EQ(report.err.substr(0, says.size()), says) << c.name << ": " << report.err;
  }
}

// A file larger than any record (a sparse one of a terabyte) is told from its header and size,
// reading no more than a cut's tail.
TEST(Vs4DumpTest, AFileLargerThanAnyRecordIsNotReadWhole) {
  const Bytes live = Record(Regular(2), 700, 700, false);
  const std::uint64_t size = std::uint64_t{1} << 40;
  std::uint64_t read = 0;
  const auto readAt = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
    read += out.size();
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = offset + i < live.size() ? live[offset + i] : 0;
    return true;
  };
  const std::span<const std::uint8_t> header(live.data(), kVs4HeaderBytes);
  const vs4dump::Report recording = vs4dump::DumpOversized("s.vs4", header, size, readAt);
  EXPECT_EQ(recording.status, 1);
  EXPECT_EQ(recording.err, "vs4dump: s.vs4: damaged: 2 whole frames, then " +
                               std::to_string(size - live.size()) +
                               " bytes after them that no cut write leaves\n");
  EXPECT_LT(read, 4096u);
  Bytes finished(header.begin(), header.end());
  finished[0] = 2;  // a frame count: no recording header
  const vs4dump::Report other = vs4dump::DumpOversized("s.vs4", finished, size, readAt);
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err, "vs4dump: s.vs4: too large for a record (1099511627776 bytes)\n");
  EXPECT_EQ(vs4dump::DumpOversized("s.vs4", {}, size, readAt).status, 1);
}

TEST(Vs4DumpTest, HelpSaysWhatEachCheckMeans) {
  const std::string help = vs4dump::HelpText();
  for (const char* check : {"layout", "unfinished", "no frames", "seconds", "intervals"})
    EXPECT_NE(help.find("\n  " + std::string(check)), std::string::npos) << check;
}

}  // namespace
