// Pre-record ring: slots, descriptors, intervals across sessions, resolution codes, and the
// hand-over to the recorders through their FreeSem and StartSem.
#include "media/record_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fakes/joining_thread.h"
#include "fakes/wait_until.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

RecordContext Context() {
  RecordContext c;
  c.videoFormat = 4;
  c.frameWidth = 704;
  c.frameHeight = 576;
  c.selectedChannel = 2;
  c.now = SystemTime{2026, 12, 3, 9, 22, 30, 15, 789};
  return c;
}

RecordFrame Video(const Bytes& bytes, std::uint32_t pts, std::uint32_t kind = kKindMpeg4P) {
  RecordFrame f;
  f.bytes = bytes;
  f.pts = pts;
  f.kind = kind;
  return f;
}

class SystemBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_ring.Allocate()); }
  CSystemBuffer m_ring;
};

TEST_F(SystemBufferTest, DescriptorOfAVideoFrame) {
  const Bytes first(100, 0x11);
  const Bytes second(5000, 0x22);
  ASSERT_TRUE(m_ring.Store(Video(first, 90000, kKindMpeg4I), Context()));
  ASSERT_TRUE(m_ring.Store(Video(second, 90000 + 3003), Context()));
  EXPECT_EQ(m_ring.NextSlot(), 2);
  EXPECT_EQ(m_ring.NewestSlot(), 1);

  const Vs4FrameDescriptor& d0 = m_ring.Descriptor(0);
  EXPECT_EQ(d0.dwLength, 100u);
  EXPECT_EQ(d0.dwInterval, kNoPreviousFrame);
  EXPECT_EQ(m_ring.Kind(0), kKindMpeg4I);
  const Vs4FrameDescriptor& d1 = m_ring.Descriptor(1);
  EXPECT_EQ(d1.dwInterval, 33u);
  EXPECT_EQ(d1.dwFormatTag, kFormatTagMpeg4);
  EXPECT_EQ(d1.byResolution, 3);
  EXPECT_EQ(d1.byChannel, 2);
  EXPECT_EQ(d1.StoreTime, (SystemTime{2026, 12, 0, 9, 22, 30, 15, 0}));
  EXPECT_EQ(m_ring.Kind(1), kKindMpeg4P);
  const auto frame = m_ring.Frame(1);
  EXPECT_EQ(Bytes(frame.begin(), frame.end()), second);

  const auto bytes = d1.Bytes();
  const Bytes expected = {0,  0, 0,  0, 0x88, 0x13, 0, 0, 33,   0,    0,  0, 0xEF, 0xCD, 0xAB, 0x89,
                          3,  0, 2,  0, 0,    0,    0, 0, 0xEA, 0x07, 12, 0, 0,    0,    9,    0,
                          22, 0, 30, 0, 15,   0,    0, 0, 0,    0,    0,  0, 0,    0,    0,    0};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

TEST_F(SystemBufferTest, AudioBlockKeepsTheDecoderStateAndNoInterval) {
  RecordFrame audio;
  const Bytes block(320, 0x33);
  audio.bytes = block;
  audio.isAudio = true;
  audio.kind = kKindAudio;
  audio.audioState = {7, 0, 0, 0, 0x34, 0x12, 0, 0};
  ASSERT_TRUE(m_ring.Store(Video(Bytes(10), 1000), Context()));
  ASSERT_TRUE(m_ring.Store(audio, Context()));
  ASSERT_TRUE(m_ring.Store(Video(Bytes(10), 1000 + 9000), Context()));
  EXPECT_EQ(m_ring.Descriptor(1).dwInterval, 0u);
  EXPECT_EQ(m_ring.Descriptor(1).dwAdpcmStepIndex, 7u);
  EXPECT_EQ(m_ring.Descriptor(1).dwAdpcmPrediction, 0x1234u);
  const auto bytes = m_ring.Descriptor(1).Bytes();
  EXPECT_TRUE(std::equal(bytes.begin() + 40, bytes.end(), audio.audioState.begin()));
  EXPECT_EQ(m_ring.Kind(1), kKindAudio);
  // Audio does not move the video time line.
  EXPECT_EQ(m_ring.Descriptor(2).dwInterval, 100u);
}

TEST_F(SystemBufferTest, AfterAFullTurnSlotZeroHoldsTheOldestFrame) {
  for (std::uint32_t i = 0; i < kRecordSlots; ++i) {
    ASSERT_TRUE(m_ring.Store(Video(Bytes(1, static_cast<std::uint8_t>(i)), i * 3000), Context()));
  }
  EXPECT_EQ(m_ring.NextSlot(), 0);
  EXPECT_EQ(m_ring.NewestSlot(), kRecordSlots - 1);
  EXPECT_EQ(m_ring.Frame(0)[0], 0);
  ASSERT_TRUE(m_ring.Store(Video(Bytes(1, 0xFF), 999999), Context()));
  EXPECT_EQ(m_ring.NextSlot(), 1);
  EXPECT_EQ(m_ring.Frame(0)[0], 0xFF);
}

TEST_F(SystemBufferTest, IntervalCarriesAcrossSessions) {
  ASSERT_TRUE(m_ring.Store(Video(Bytes(4), 9000), Context()));
  // A re-login keeps the ring object (it lives with the data block); the next video frame's
  // interval is measured from the last one filed.
  RecordContext jpeg = Context();
  jpeg.videoFormat = 0;
  ASSERT_TRUE(m_ring.Store(Video(Bytes(4), 18000, kKindJpeg), jpeg));
  EXPECT_EQ(m_ring.Descriptor(1).dwInterval, 100u);
  EXPECT_EQ(m_ring.Descriptor(1).dwFormatTag, kFormatTagJpeg);
}

// A new stream (a re-login, an AV SWITCH) starts its stamps where its device puts them: anew,
// on from the last stream's, or far from them. Stamps that go on by the device's clock (they step
// by the time between the two frames' arrival, within kStampStepMarginMs either way) measure the
// outage to the tick; others say nothing of it, and its first frame's interval is the time
// between the two frames' arrival. Either way the outage keeps its length in a record that goes
// on across the streams, and the ticks the intervals before left over (66 after two steps of
// 3,003) are kept: the frame after it plays them. The last frame before the outage came at
// 1,066 ms; the one after the new stream's first comes 33 ms after it, a step of 3,003 later.
TEST_F(SystemBufferTest, TheFirstFrameOfANewStreamKeepsTheOutageAndTheTicksLeftOver) {
  constexpr std::uint32_t kLastPts = 906006;
  constexpr std::uint32_t kOnBy5001 = kLastPts + 450030;  // 5,000.33 ms after the last frame
  const struct Case {
    const char* name;
    std::uint32_t firstPts;   // of the new stream
    std::uint32_t arrivalMs;  // of its first frame
    std::uint32_t interval;   // of its first frame
    std::uint32_t next;       // of the frame after it
  } cases[] = {
      {"stamps begun anew", 0, 6066, 5000, 34},
      {"stamps an hour ahead", kLastPts + 3600u * 90000u, 6066, 5000, 34},
      {"stamps set back a thousand seconds", kLastPts - 1000u * 90000u, 6066, 5000, 34},
      {"stamps going on, the frame 3 ms late", kOnBy5001, 6069, 5001, 33},
      {"stamps going on, the last frame before 1.9 s late", kOnBy5001, 1066 + 3100, 5001, 33},
      {"stamps 2.1 s beyond the arrival", kOnBy5001, 1066 + 2900, 2900, 34},
      {"stamps 2.1 s short of the arrival", kOnBy5001, 1066 + 7100, 7100, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSystemBuffer ring;
    ASSERT_TRUE(ring.Allocate());
    RecordContext context = Context();
    const auto store = [&](std::uint32_t pts, std::uint32_t arrivalMs, bool first) {
      context.arrivalMs = arrivalMs;
      context.firstOfStream = first;
      ASSERT_TRUE(ring.Store(Video(Bytes(4), pts), context));
    };
    store(900000, 1000, true);
    store(903003, 1033, false);
    store(kLastPts, 1066, false);
    store(c.firstPts, c.arrivalMs, true);
    store(c.firstPts + 3003, c.arrivalMs + 33, false);
    EXPECT_EQ(ring.Descriptor(0).dwInterval, kNoPreviousFrame);
    EXPECT_EQ(ring.Descriptor(2).dwInterval, 33u);
    EXPECT_EQ(ring.Descriptor(3).dwInterval, c.interval);
    EXPECT_EQ(ring.Descriptor(4).dwInterval, c.next);
  }
}

// The player waits a frame's interval before showing it. Stamps that step back (a looping clip
// starting over, the device's clock set back) or forward far beyond the time between the frames'
// arrival (the device's clock set forward: a time server, summer time) give the last forward
// interval, never the step itself (the unsigned wrap of a step back is about 13 hours); forward
// steps that the computer's clock saw pass too, across the stamps' own 32-bit wrap as well, stay
// as they are. The frames arrive 40 ms apart unless a case says otherwise.
TEST(SystemBufferIntervalTest, StepsOfTheDevicesClockGiveTheLastForwardInterval) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> pts;
    std::vector<std::uint32_t> intervals;
    std::vector<std::uint32_t> arrivals{};  // ms; empty: 40 ms apart
  };
  constexpr std::uint32_t kHour = 3600u * 90000u;
  const Case cases[] = {
      {"clip starting over",
       {0, 3003, 6006, 9009, 0, 3003},
       {kNoPreviousFrame, 33, 33, 34, 34, 33}},
      {"clock set back an hour",
       {900000000, 900003600, 900003600 - kHour, 900007200 - kHour},
       {kNoPreviousFrame, 40, 40, 40}},
      {"paced at 5 a second",
       {500000, 518000, 536000, 100, 18100},
       {kNoPreviousFrame, 200, 200, 200, 200},
       {0, 200, 400, 600, 800}},
      {"back before any forward step", {90000, 45000, 48003}, {kNoPreviousFrame, 0, 33}},
      {"a step back of one tick", {90000, 93003, 93002}, {kNoPreviousFrame, 33, 33}},
      {"forward across the stamps' wrap", {0xFFFFF000u, 0x00000B00u}, {kNoPreviousFrame, 76}},
      // Half the stamps' range less one tick forward is still a forward step; half the range
      // is a step back.
      {"half the range",
       {1000, 4003, 4003 + 0x80000000u},
       {kNoPreviousFrame, 33, 33},
       {0, 33, 0x80000000u / 90}},
      {"longest forward step, with the time passing",
       {1000, 1000 + 0x7FFFFFFFu},
       {kNoPreviousFrame, 0x7FFFFFFFu / 90},
       {5, 5 + 0x7FFFFFFFu / 90}},
      {"six hours of no stream (a lost connection)",
       {1000, 4003, 4003 + 6 * kHour, 7006 + 6 * kHour},
       {kNoPreviousFrame, 33, 6u * 3600u * 1000u, 33},
       {0, 33, 33 + 6u * 3600u * 1000u, 66 + 6u * 3600u * 1000u}},
      {"clock set an hour forward",
       {1000, 4003, 7006 + kHour, 10009 + kHour, 13012 + kHour},
       {kNoPreviousFrame, 33, 33, 33, 34}},
      {"clock set two minutes forward while the frames came in a burst",
       {1000, 4003, 7006 + 120u * 90000u, 10009 + 120u * 90000u},
       {kNoPreviousFrame, 33, 33, 33},
       {0, 1, 2, 3}},
      {"a burst of frames the rings held back keeps their stamps",
       {90000, 90000 + 18000, 90000 + 36000, 90000 + 54000},
       {kNoPreviousFrame, 200, 200, 200},
       {0, 900, 901, 902}},
      {"a forward step within the margin of the time passed",
       {1000, 1000 + 4999u * 90u},
       {kNoPreviousFrame, 4999},
       {0, 3000}},
      {"a forward step past the margin of the time passed",
       {1000, 4003, 4003 + 5001u * 90u},
       {kNoPreviousFrame, 33, 33},
       {0, 40, 3040}},
  };
  for (const Case& c : cases) {
    CSystemBuffer ring;
    ASSERT_TRUE(ring.Allocate());
    std::vector<std::uint32_t> got;
    for (std::size_t i = 0; i < c.pts.size(); ++i) {
      RecordContext context = Context();
      context.arrivalMs = c.arrivals.empty() ? static_cast<std::uint32_t>(40 * i) : c.arrivals[i];
      ASSERT_TRUE(ring.Store(Video(Bytes(4), c.pts[i]), context)) << c.name;
      got.push_back(ring.Descriptor(ring.NewestSlot()).dwInterval);
      EXPECT_LE(got.back(), kVs4MaxInterval) << c.name;
    }
    EXPECT_EQ(got, c.intervals) << c.name;
  }
}

// Intervals are whole milliseconds; the ticks a step leaves over are carried to the next frame,
// so the intervals of a record add up to the span of its stamps and a record plays at its own
// pace (at 30 frames a second, cut to 33 ms each, 10 minutes would play 6 seconds short). Audio
// blocks in between change nothing.
TEST(SystemBufferIntervalTest, IntervalsAddUpToTheStampsSpan) {
  for (const std::uint32_t step : {3003u, 750u, 1500u, 3600u}) {
    CSystemBuffer ring;
    ASSERT_TRUE(ring.Allocate());
    RecordFrame audio;
    const Bytes block(16);
    audio.bytes = block;
    audio.isAudio = true;
    const std::uint32_t first = 123456;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < 18000; ++i) {
      RecordContext context = Context();
      context.arrivalMs = i * step / 90;
      ASSERT_TRUE(ring.Store(Video(Bytes(4), first + i * step), context));
      const std::uint32_t interval = ring.Descriptor(ring.NewestSlot()).dwInterval;
      if (i == 0) {
        ASSERT_EQ(interval, kNoPreviousFrame);
        continue;
      }
      ASSERT_TRUE(interval == step / 90 || interval == step / 90 + 1) << step << " " << i;
      sum += interval;
      ASSERT_TRUE(ring.Store(audio, context));
    }
    EXPECT_EQ(sum, std::uint64_t{17999} * step / 90) << step;
  }
}

// Five hundred new streams at 30 frames a second, their stamps begun anew each time, after
// outages of up to a minute: the intervals the stamps measure add up to their span however many
// streams the ticks left over were carried across (dropped at each new stream, they would cost
// half a millisecond a stream), and each stream's first frame holds its outage. The play clock
// sums both, and an audio block lies where the video frame before it lies.
TEST(SystemBufferIntervalTest, TheTicksLeftOverAreCarriedAcrossEveryNewStream) {
  CSystemBuffer ring;
  ASSERT_TRUE(ring.Allocate());
  std::mt19937 random(20261213);
  std::uniform_int_distribution<std::uint32_t> outageMs(1, 60000);
  std::uniform_int_distribution<std::uint32_t> frames(2, 12);
  RecordFrame audio;
  const Bytes block(16);
  audio.bytes = block;
  audio.isAudio = true;
  PlayPosition clock;
  std::uint64_t stampMs = 0;
  std::uint32_t streamStart = 5000;  // when the stream's first frame came (ms)
  std::uint32_t outage = 0;          // since the last stream's last frame came
  for (int stream = 0; stream < 500; ++stream) {
    const std::uint32_t count = frames(random);
    for (std::uint32_t i = 0; i < count; ++i) {
      RecordContext context = Context();
      context.arrivalMs = streamStart + i * 3003 / 90;
      context.firstOfStream = i == 0;
      ASSERT_TRUE(ring.Store(Video(Bytes(4), i * 3003), context));
      const std::uint32_t interval = ring.Descriptor(ring.NewestSlot()).dwInterval;
      if (i > 0) {
        ASSERT_TRUE(interval == 33 || interval == 34) << stream << " " << i;
        clock.stampTicks += 3003;
        stampMs += interval;
      } else if (stream > 0) {
        ASSERT_EQ(interval, outage) << stream;
        clock.otherMs += interval;
        ++clock.others;
      }
      ASSERT_EQ(ring.PlayTime(ring.NewestSlot()), clock) << stream << " " << i;
      ASSERT_TRUE(ring.Store(audio, context));
      ASSERT_EQ(ring.PlayTime(ring.NewestSlot()), clock) << stream << " " << i;
    }
    outage = outageMs(random);
    streamStart += (count - 1) * 3003 / 90 + outage;
  }
  EXPECT_EQ(stampMs, clock.stampTicks / 90);
}

// A record's interval from one of its frames to the next, by their places on the play clock:
// where only stamps measured the time between them (one step, or steps of frames the record did
// not take) their ticks are carried on; where some of it was measured otherwise (an outage by
// the frames' arrival, a frame time for a step of the device's clock) the stamps' part is
// rounded and the carry left for the intervals the stamps measure next.
TEST(PlayIntervalTest, StampsCarryTheirTicksAndOtherMeasuresLeaveTheCarry) {
  const struct Case {
    const char* name;
    PlayPosition from, to;
    std::uint32_t carry;
    std::uint64_t interval;
    std::uint32_t carryAfter;
  } cases[] = {
      {"a step of stamps", {0, 0, 0}, {3003, 0, 0}, 0, 33, 33},
      {"a step of stamps, 66 ticks carried", {0, 0, 0}, {3003, 0, 0}, 66, 34, 9},
      {"three steps of frames not taken", {1000, 7, 1}, {10009, 7, 1}, 66, 100, 75},
      {"an outage by the frames' arrival", {1000, 7, 1}, {1000, 5007, 2}, 66, 5000, 66},
      {"an outage and a step, rounded down", {1000, 7, 1}, {4003, 5007, 2}, 66, 5033, 66},
      {"an outage and two steps, rounded up", {1000, 7, 1}, {7006, 5007, 2}, 66, 5067, 66},
      {"a frame time for a step of the clock", {1000, 7, 1}, {1000, 40, 2}, 89, 33, 89},
      {"no time at all", {1000, 7, 1}, {1000, 7, 1}, 89, 0, 89},
      {"a day of stamps", {0, 0, 0}, {86400ull * 90000 + 45, 0, 0}, 50, 86400001, 5},
  };
  for (const Case& c : cases) {
    std::uint32_t carry = c.carry;
    EXPECT_EQ(PlayInterval(c.from, c.to, carry), c.interval) << c.name;
    EXPECT_EQ(carry, c.carryAfter) << c.name;
  }
}

// A video stream as the device makes it and the receiver completes it: the device's stamps and
// the computer's clock (both in 90 kHz ticks, so that 30 frames a second stay exact), and when
// each frame came (ms): 40 ms after it was made unless a step says otherwise.
class StreamScript {
 public:
  explicit StreamScript(std::uint32_t step = 3003) : m_step(step) {}

  struct Frame {
    std::uint32_t pts;
    std::uint32_t arrivalMs;
    std::uint32_t stepTicks;  // what its interval must be: this step's milliseconds (or one more)
  };

  // Frames made one step apart on both clocks (the device's running `ppm` fast, or slow when
  // negative), each coming `jitter()` ms later than the latency.
  StreamScript& Frames(int count, std::int64_t ppm = 0,
                       const std::function<std::uint32_t()>& jitter = {}) {
    for (int i = 0; i < count; ++i) {
      Add(Arrival() + (jitter ? jitter() : 0));
      Advance(ppm);
    }
    return *this;
  }
  // The device sends nothing for a while and drops the `dropped` frames it makes: the next
  // frame comes when it was made (`shiftMs` later).
  StreamScript& Pause(std::uint32_t dropped, std::int32_t shiftMs = 0) {
    Drop(dropped);
    Add(static_cast<std::uint32_t>(static_cast<std::int64_t>(Arrival()) + shiftMs));
    Advance();
    return *this;
  }
  // A stall: `count` frames made in time are held back, the device drops the `dropped` frames
  // after them, and the held ones come in a burst, one millisecond apart, the last of them
  // `beforeNextMs` before the next frame, which comes when it was made.
  StreamScript& Held(int count, std::uint32_t dropped, std::uint32_t beforeNextMs) {
    const std::uint64_t nextMade = m_made + std::uint64_t{m_step} * (count + dropped);
    const auto last = static_cast<std::uint32_t>(nextMade / 90 + kLatencyMs - beforeNextMs);
    for (int i = 0; i < count; ++i) {
      Add(last - static_cast<std::uint32_t>(count - 1 - i));
      Advance();
    }
    return Pause(dropped);
  }
  // The device's clock is set `seconds` forward (back when negative): its stamps jump, the
  // frames go on a step apart, and the frame after the jump must get a frame time.
  StreamScript& ClockStep(std::int64_t seconds) {
    m_pts += static_cast<std::uint32_t>(seconds * 90000);
    m_clockStepped = true;
    return *this;
  }

  // The intervals the ring gives the frames, filed in order.
  std::vector<std::uint32_t> Intervals() const {
    CSystemBuffer ring;
    EXPECT_TRUE(ring.Allocate());
    std::vector<std::uint32_t> got;
    for (const Frame& f : m_frames) {
      RecordContext context = Context();
      context.arrivalMs = f.arrivalMs;
      EXPECT_TRUE(ring.Store(Video(Bytes(4), f.pts), context));
      got.push_back(ring.Descriptor(ring.NewestSlot()).dwInterval);
    }
    return got;
  }
  const std::vector<Frame>& Script() const { return m_frames; }

 private:
  static constexpr std::uint32_t kLatencyMs = 40;
  std::uint32_t Arrival() const { return static_cast<std::uint32_t>(m_made / 90) + kLatencyMs; }
  void Add(std::uint32_t arrivalMs) {
    const std::uint32_t step = m_frames.empty() ? 0
                               : m_clockStepped ? m_step
                                                : m_pts - m_frames.back().pts;
    m_frames.push_back({m_pts, arrivalMs, step});
    m_clockStepped = false;
  }
  void Advance(std::int64_t ppm = 0) {
    m_pts += m_step;
    // A device's clock running fast makes its step in less of the computer's time.
    m_madeMillionths += std::int64_t{m_step} * (1000000 - ppm);
    m_made += static_cast<std::uint64_t>(m_madeMillionths / 1000000);
    m_madeMillionths %= 1000000;
  }
  void Drop(std::uint32_t frames) {
    m_pts += m_step * frames;
    m_made += std::uint64_t{m_step} * frames;
  }

  std::uint32_t m_step;
  std::uint32_t m_pts = 123456789;
  std::uint64_t m_made = 9000000;  // the computer's clock when the next frame is made
  std::int64_t m_madeMillionths = 0;
  bool m_clockStepped = false;
  std::vector<Frame> m_frames;
};

// Each frame's interval is its step's whole milliseconds or one more (the carried ticks); a
// frame after a step of the device's clock gets the stream's frame time; the first gets none.
void ExpectIntervals(const std::string& name, const StreamScript& script,
                     const std::vector<std::uint32_t>& got) {
  const auto& frames = script.Script();
  ASSERT_EQ(got.size(), frames.size()) << name;
  EXPECT_EQ(got[0], kNoPreviousFrame) << name;
  for (std::size_t i = 1; i < got.size(); ++i) {
    const std::uint32_t ms = frames[i].stepTicks / 90;
    ASSERT_TRUE(got[i] == ms || got[i] == ms + 1)
        << name << ": frame " << i << " got " << got[i] << " for " << ms;
  }
}
void ExpectIntervals(const std::string& name, const StreamScript& script) {
  ExpectIntervals(name, script, script.Intervals());
}

// A real gap keeps its length, however soon after the frames before it its first frame came:
// after a stall whose frames the device dropped, the frames it held come late, in a burst, and
// the first one after the gap comes when it was made, no earlier. A step of the device's clock
// moves its stamps against the computer's clock for good and gets a frame time: forward or back,
// during a burst, and forward again after a step back. 30 frames a second; a 3.003 s gap is the
// step over 89 dropped frames.
TEST(SystemBufferIntervalTest, AGapKeepsItsLengthAndAStepOfTheDevicesClockGetsAFrameTime) {
  struct Case {
    const char* name;
    StreamScript script;
  };
  const Case cases[] = {
      {"a 3.003 s gap, its frame 3,000 ms after the one before",
       StreamScript().Frames(60).Pause(89, -3).Frames(30)},
      {"a 3.003 s gap after a stall, its frame 900 ms after the burst",
       StreamScript().Frames(60).Held(30, 89, 900).Frames(30)},
      {"a 3.003 s gap after a stall, its frame 1 ms after the burst",
       StreamScript().Frames(60).Held(30, 89, 1).Frames(30)},
      {"ten minutes' gap after a stall", StreamScript().Frames(60).Held(5, 17999, 1).Frames(30)},
      {"a stall that drops nothing", StreamScript().Frames(60).Held(60, 0, 1).Frames(30)},
      {"clock set an hour forward", StreamScript().Frames(60).ClockStep(3600).Frames(30)},
      {"clock set two minutes forward", StreamScript().Frames(60).ClockStep(120).Frames(30)},
      {"clock set a minute back", StreamScript().Frames(60).ClockStep(-60).Frames(30)},
      {"clock set a minute back, then a minute forward again",
       StreamScript().Frames(60).ClockStep(-60).Frames(100).ClockStep(60).Frames(30)},
      {"clock set a minute back, then half a minute forward",
       StreamScript().Frames(60).ClockStep(-60).Frames(100).ClockStep(30).Frames(30)},
      {"clock set two minutes forward while a stall's frames come in a burst",
       StreamScript().Frames(60).ClockStep(120).Held(10, 0, 1).Frames(30)},
      {"a gap after a step of the clock",
       StreamScript().Frames(60).ClockStep(120).Frames(100).Held(30, 89, 1).Frames(30)},
  };
  for (const Case& c : cases)
    ExpectIntervals(c.name, c.script);
}

// The two clocks drift apart slowly (a device's clock 100 ppm fast or slow) and the frames come
// with a latency that varies by 60 ms: over an hour no frame is taken for a step of the clock,
// and the intervals add up to the stamps' span. A clock that ran slow for a day and is set
// right by a time server has stepped: the floor rose with the latency.
TEST(SystemBufferIntervalTest, DriftOfTheDevicesClockIsNoStepAndIsFollowed) {
  std::mt19937 random(20261212);
  std::uniform_int_distribution<std::uint32_t> late(0, 60);
  const auto jitter = [&] { return late(random); };
  constexpr int kHourOfFrames = 30 * 3600;
  for (const std::int64_t ppm : {100, -100}) {
    StreamScript script;
    script.Frames(kHourOfFrames, ppm, jitter);
    const std::vector<std::uint32_t> got = script.Intervals();
    ExpectIntervals("an hour at " + std::to_string(ppm) + " ppm", script, got);
    const std::uint64_t sum = std::accumulate(got.begin() + 1, got.end(), std::uint64_t{0});
    EXPECT_EQ(sum, std::uint64_t{kHourOfFrames - 1} * 3003 / 90) << ppm;
  }
  // 100 ppm slow for a day leaves the device's clock 8.6 s behind; two frames a second keep the
  // day short.
  StreamScript day(45000);
  day.Frames(2 * 86400, -100).ClockStep(8).Frames(30);
  ExpectIntervals("a slow clock set right after a day", day);
}

TEST_F(SystemBufferTest, RefusesAFrameLongerThanASlot) {
  const Bytes slotFull(kRecordSlotBytes, 1);
  const Bytes tooLong(kRecordSlotBytes + 1, 1);
  EXPECT_TRUE(m_ring.Store(Video(slotFull, 0), Context()));
  EXPECT_FALSE(m_ring.Store(Video(tooLong, 0), Context()));
  EXPECT_EQ(m_ring.NextSlot(), 1);
}

TEST(SystemBufferLifeTest, StoreNeedsTheBlocksAndFreeClearsThem) {
  CSystemBuffer ring;
  EXPECT_FALSE(ring.IsAllocated());
  EXPECT_FALSE(ring.Store(Video(Bytes(4), 0), Context()));
  ASSERT_TRUE(ring.Allocate());
  EXPECT_TRUE(ring.Allocate());  // a second call keeps the blocks
  EXPECT_TRUE(ring.Free());
  EXPECT_FALSE(ring.IsAllocated());
  EXPECT_TRUE(ring.Free());
}

struct SizeCase {
  std::uint16_t w, h;
  std::uint8_t code;
};
class ResolutionCodeTest : public ::testing::TestWithParam<SizeCase> {};
TEST_P(ResolutionCodeTest, Table) {
  EXPECT_EQ(ResolutionCode(GetParam().w, GetParam().h), GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(Sizes, ResolutionCodeTest,
                         ::testing::Values(SizeCase{352, 240, 0}, SizeCase{704, 480, 1},
                                           SizeCase{352, 288, 2}, SizeCase{704, 576, 3},
                                           SizeCase{176, 112, 4}, SizeCase{176, 144, 5},
                                           SizeCase{640, 480, 0}, SizeCase{0, 0, 0},
                                           SizeCase{576, 704, 0}));

// A recorder stand-in: FreeSem (1 of 1), StartSem (0 of 1), and what the ring told it (and how
// often the composer asked for the FreeSem).
class FakeRecorder : public IRecordBufferReader {
 public:
  platform::Semaphore& FreeSem() override {
    ++m_freeAsked;
    return m_free;
  }
  bool IsRecording() override { return m_recording; }
  void TakeStoredFrame(const CSystemBuffer& ring) override {
    m_taken.push_back(ring.NewestSlot());
    m_start.Release(1);
  }
  void CountStoredFrame() override { ++m_counted; }

  platform::Semaphore m_free{1, 1};
  platform::Semaphore m_start{0, 1};
  std::atomic<bool> m_recording{false};
  std::vector<std::uint16_t> m_taken;
  int m_counted = 0;
  std::atomic<int> m_freeAsked{0};
};

class PutFrameTest : public SystemBufferTest {
 protected:
  void SetUp() override {
    SystemBufferTest::SetUp();
    for (auto& r : m_recorders)
      r = std::make_shared<FakeRecorder>();
    SetRecordBufferReaders({m_recorders[0], m_recorders[1], m_recorders[2]});
  }
  void TearDown() override { SetRecordBufferReaders({}); }
  std::array<std::shared_ptr<FakeRecorder>, 3> m_recorders;
  platform::Event m_stop{platform::ResetMode::Manual};
};

TEST_F(PutFrameTest, IdleRecordersGetTheirFreeSemBack) {
  EXPECT_EQ(PutFrameToRecordBuffer(m_ring, Video(Bytes(8), 0), Context(), &m_stop), 1);
  EXPECT_EQ(PutFrameToRecordBuffer(m_ring, Video(Bytes(8), 0), Context(), &m_stop), 1);
  for (const auto& r : m_recorders) {
    EXPECT_EQ(r->m_free.Count(), 1u);
    EXPECT_EQ(r->m_start.Count(), 0u);
    EXPECT_EQ(r->m_counted, 2);
  }
}

TEST_F(PutFrameTest, ARecordingRecorderHoldsTheNextFrameBackUntilItHasCopied) {
  FakeRecorder& user = *m_recorders[1];
  user.m_recording = true;
  ASSERT_EQ(PutFrameToRecordBuffer(m_ring, Video(Bytes(8), 0), Context(), &m_stop), 1);
  EXPECT_EQ(user.m_taken, (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(user.m_start.Count(), 1u);
  EXPECT_EQ(user.m_free.Count(), 0u);

  // The next frame waits for the user recorder's FreeSem: once the composer has asked for it
  // (and taken the one before), it can only go on when the recorder gives it back.
  const int asked = user.m_freeAsked.load();
  std::atomic<int> result{-1};
  fakes::JoiningThread composer(
      [&] { result = PutFrameToRecordBuffer(m_ring, Video(Bytes(8), 3000), Context(), &m_stop); },
      [&] { m_stop.Set(); });
  ASSERT_TRUE(fakes::WaitUntil([&] { return user.m_freeAsked.load() > asked; }));
  EXPECT_EQ(m_recorders[0]->m_free.Count(), 0u);
  EXPECT_EQ(result.load(), -1);
  EXPECT_EQ(m_ring.NextSlot(), 1);
  ASSERT_TRUE(user.m_start.Wait(0));
  user.m_free.Release(1);  // the recorder copied slot 0
  composer.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(user.m_taken, (std::vector<std::uint16_t>{0, 1}));
}

TEST_F(PutFrameTest, StopWhileWaitingGivesBackWhatWasTaken) {
  m_recorders[2]->m_free.Wait(0);  // the schedule recorder is busy copying
  m_stop.Set();
  EXPECT_EQ(PutFrameToRecordBuffer(m_ring, Video(Bytes(8), 0), Context(), &m_stop), 0);
  EXPECT_EQ(m_ring.NextSlot(), 0);
  EXPECT_EQ(m_recorders[0]->m_free.Count(), 1u);
  EXPECT_EQ(m_recorders[1]->m_free.Count(), 1u);
}

TEST_F(PutFrameTest, RefusedFrameGivesEveryFreeSemBack) {
  m_recorders[0]->m_recording = true;
  const Bytes tooLong(kRecordSlotBytes + 1);
  EXPECT_EQ(PutFrameToRecordBuffer(m_ring, Video(tooLong, 0), Context(), &m_stop), 0);
  for (const auto& r : m_recorders) {
    EXPECT_EQ(r->m_free.Count(), 1u);
    EXPECT_EQ(r->m_start.Count(), 0u);
  }
}

}  // namespace
