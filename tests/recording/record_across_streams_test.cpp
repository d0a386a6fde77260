// A user record going on across re-logins, DISCONNECT/CONNECTs and device restarts
// (CUserRecord::Interrupt): every interval of the record is the time between its two frames,
// each outage's included, also when the ring alone took the new stream's first frames before the
// recorder's next thread recorded again, and the intervals the stamps measure add up to their
// span however many streams the record holds, as vs4dump checks it (CheckVs4Record).
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fakes/record_stop.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "media/record/recorder.h"
#include "media/record/vs4_format.h"
#include "media/record_buffer.h"

namespace {

constexpr std::uint32_t kStep = 3003;  // 30 frames a second: 33.37 ms
constexpr std::uint32_t kLatencyMs = 40;

// How a new stream's stamps start: anew (a device restart, or a device that stamps each stream
// from 0), on from the last stream's by the device's clock, or far from them (the device's clock
// set meanwhile).
enum class Stamps { kAnew, kGoingOn, kClockSet };

// A device streaming at 30 frames a second and the computer's clock it is received by: each
// frame made one step after the one before (the clock is kept in stamp ticks, so the steps stay
// exact), completed kLatencyMs after it was made, stamped by the device's clock. Frame bytes
// carry the frame's number, so that a record's frames can be told when they were made.
class Device {
 public:
  struct Frame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t pts = 0;
    std::uint32_t arrivalMs = 0;
    bool key = false;
    bool firstOfStream = false;
  };

  Frame Next() {
    Frame f;
    f.pts = static_cast<std::uint32_t>(m_madeTicks) + m_stampOffset;
    f.arrivalMs = static_cast<std::uint32_t>(m_madeTicks / 90) + kLatencyMs;
    f.key = m_inStream % 10 == 0;
    f.firstOfStream = m_inStream == 0;
    std::array<std::uint8_t, sizeof m_number> number{};
    std::memcpy(number.data(), &m_number, number.size());
    f.bytes = fakes::BuildFrame(fakes::kStreamIdMpeg4, f.pts, number, 32, false);
    m_made[m_number] = {m_madeTicks, m_stampRuns};
    ++m_number;
    ++m_inStream;
    m_madeTicks += kStep;
    return f;
  }

  // The stream ends; the next one starts after outageMs with its stamps as given.
  void NewStream(std::uint32_t outageMs, Stamps stamps, std::uint32_t clockStepTicks = 0) {
    m_madeTicks += std::uint64_t{outageMs} * 90 - kStep;
    if (stamps == Stamps::kAnew)
      m_stampOffset = 0u - static_cast<std::uint32_t>(m_madeTicks);
    else if (stamps == Stamps::kClockSet)
      m_stampOffset += clockStepTicks;
    if (stamps != Stamps::kGoingOn)
      ++m_stampRuns;
    m_inStream = 0;
  }

  // The computer's time (ms) the last frame was completed at.
  std::uint32_t NowMs() const {
    return static_cast<std::uint32_t>((m_madeTicks - kStep) / 90) + kLatencyMs;
  }
  // When the frame whose bytes are given was made (ticks), and the number of the run of stamps
  // it belongs to: its stream's, and the streams' before it whose stamps went on.
  struct Made {
    std::uint64_t ticks = 0;
    std::uint32_t stampRun = 0;
  };
  Made MadeOf(const std::vector<std::uint8_t>& bytes) const {
    std::uint32_t number = 0;
    std::memcpy(&number, bytes.data() + 32, sizeof number);
    return m_made.at(number);
  }

 private:
  std::uint64_t m_madeTicks = 3600ull * 1000 * 90;  // an hour after midnight
  std::uint32_t m_stampOffset = 0;
  std::uint32_t m_number = 0;
  std::uint32_t m_inStream = 0;
  std::uint32_t m_stampRuns = 0;
  std::map<std::uint32_t, Made> m_made;
};

// The local time ms after midnight of a day.
SystemTime LocalTimeAt(std::uint32_t ms) {
  const std::uint32_t s = ms / 1000;
  return SystemTime{2026,
                    12,
                    0,
                    13,
                    static_cast<std::uint16_t>(s / 3600),
                    static_cast<std::uint16_t>(s / 60 % 60),
                    static_cast<std::uint16_t>(s % 60),
                    0};
}

class RecordAcrossStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("kavelin_across_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    ASSERT_TRUE(m_ring.Allocate());
    RecorderEnvironment env = RecorderEnvironment::Defaults();
    env.ring = &m_ring;
    env.endOfStreams = &m_endOfStreams;
    env.sessionId = [] { return std::string("AC12"); };
    env.serverAddress = [] { return std::string("10.1.2.3"); };
    env.localTime = [this] { return LocalTimeAt(m_device.NowMs()); };
    env.tickCount = [this] { return m_device.NowMs(); };
    env.freeDiskBytes = [](const std::string&) { return std::uint64_t{1} << 40; };
    env.showMessage = [](std::string_view, std::uint32_t) {};
    m_user = std::make_shared<CUserRecord>(env);
    SetRecordBufferReaders({nullptr, m_user, nullptr});
    ASSERT_TRUE(m_user->CreateThread(4));
  }
  void TearDown() override {
    SetRecordBufferReaders({});
    m_user->ExitThread(10000);
    std::filesystem::remove_all(m_dir);
  }

  // Files the device's next frames as a session's compose thread files them.
  void File(int frames) {
    for (int i = 0; i < frames; ++i) {
      const Device::Frame f = m_device.Next();
      RecordFrame frame;
      frame.bytes = f.bytes;
      frame.pts = f.pts;
      frame.kind = f.key ? kKindMpeg4I : kKindMpeg4P;
      RecordContext context;
      context.frameWidth = 704;
      context.frameHeight = 576;
      context.now = LocalTimeAt(f.arrivalMs);
      context.arrivalMs = f.arrivalMs;
      context.firstOfStream = f.firstOfStream;
      ASSERT_EQ(PutFrameToRecordBuffer(m_ring, frame, context, nullptr), 1);
    }
  }

  // RECORD pressed: a record with its pre-record.
  void StartRecord() {
    std::string path = m_dir.string();
    ASSERT_TRUE(m_user->OpenRecordFile(path, 4));
    ASSERT_TRUE(fakes::WaitUntil([&] { return m_user->IsRecording(); }));
  }

  // The session's streams end (the user record stays open) and the next session's stream starts
  // after outageMs: its first ringOnly frames come before its recorder thread records again.
  void Relogin(std::uint32_t outageMs, Stamps stamps, int ringOnly,
               std::uint32_t clockStepTicks = 0) {
    ASSERT_TRUE(fakes::WaitUntil([&] { return m_user->FreeSem().Count() == 1; }));
    // The thread leaves on the end of the streams alone, as at a teardown (a stop request
    // before it would finish the record).
    m_endOfStreams.Set();
    ASSERT_TRUE(fakes::WaitUntil([&] { return m_user->WaitForThreadEnd(0); }));
    ASSERT_TRUE(m_user->ExitThread(10000));
    ASSERT_TRUE(m_user->HasOpenFile());
    m_endOfStreams.Reset();
    m_device.NewStream(outageMs, stamps, clockStepTicks);
    File(ringOnly);
    ASSERT_TRUE(m_user->CreateThread(4));
    ASSERT_TRUE(m_user->Interrupt());
    ASSERT_TRUE(fakes::WaitUntil([&] { return m_user->IsRecording(); }));
  }

  // RECORD pressed again: the record as read back.
  Vs4File StopAndRead() {
    EXPECT_TRUE(fakes::WaitUntil([&] { return m_user->FreeSem().Count() == 1; }));
    EXPECT_TRUE(fakes::StopRecordAwaited(*m_user));
    // The stop hands the file over; it is finished off the frames' path.
    EXPECT_TRUE(m_user->WaitForFinishes(10000));
    std::ifstream in(m_user->LastFileName(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Vs4ReadError error{};
    std::optional<Vs4File> file = ReadVs4(bytes, &error);
    EXPECT_TRUE(file.has_value()) << Vs4ReadErrorName(error);
    return file.value_or(Vs4File{});
  }

  // Every interval after the first is the time between the making of its frame and of the
  // frame before it, within the whole milliseconds the arrival is measured in and the rounding of
  // the frames the record did not take; at every frame, the intervals so far between two frames
  // of one run of stamps add up to their time within a millisecond, however many new streams lay
  // between them; and the record passes vs4dump's checks.
  void ExpectEveryIntervalKeepsItsTime(const Vs4File& file) {
    ASSERT_GT(file.frames.size(), 1u);
    EXPECT_EQ(file.frames[0].descriptor.dwInterval, kVs4NoPreviousFrame);
    int wrong = 0;
    std::uint64_t stampedMs = 0;
    std::uint64_t stampedTicks = 0;
    const auto stampedMissing = [&] {
      return stampedTicks / 90.0 - static_cast<double>(stampedMs);
    };
    for (std::size_t i = 1; i < file.frames.size() && wrong < 5; ++i) {
      const Device::Made before = m_device.MadeOf(file.frames[i - 1].bytes);
      const Device::Made made = m_device.MadeOf(file.frames[i].bytes);
      const double ms = static_cast<double>(made.ticks - before.ticks) / 90.0;
      const std::uint32_t interval = file.frames[i].descriptor.dwInterval;
      if (std::abs(interval - ms) > 1.5) {
        ++wrong;
        ADD_FAILURE() << "frame " << i + 1 << ": interval " << interval << " ms for " << ms
                      << " ms";
      }
      if (made.stampRun == before.stampRun) {
        stampedMs += interval;
        stampedTicks += made.ticks - before.ticks;
        if (std::abs(stampedMissing()) >= 1.0) {
          ++wrong;
          ADD_FAILURE() << "frame " << i + 1 << ": the intervals the stamps measured so far miss "
                        << stampedMissing() << " ms of their time";
        }
      }
    }
    for (const Vs4Finding& finding : CheckVs4Record(file))
      ADD_FAILURE() << Vs4FindingText(finding);
  }

  std::filesystem::path m_dir;
  CSystemBuffer m_ring;
  platform::Event m_endOfStreams{platform::ResetMode::Manual};
  Device m_device;
  std::shared_ptr<CUserRecord> m_user;
};

// A re-login of 5 s in the middle of a record by hand: the new stream's first frames come
// before the recorder's next thread records again, or after; its stamps begin anew or go on.
// The record misses the frames the ring alone took, and its next frame waits the outage and
// theirs.
TEST_F(RecordAcrossStreamsTest, AnOutageKeepsItsLengthWhenTheRingAloneTookTheNewStreamsFirst) {
  const struct Case {
    Stamps stamps;
    int ringOnly;
  } cases[] = {
      {Stamps::kAnew, 0},    {Stamps::kAnew, 1},    {Stamps::kAnew, 3},
      {Stamps::kGoingOn, 0}, {Stamps::kGoingOn, 1}, {Stamps::kGoingOn, 3},
  };
  File(15);
  StartRecord();
  File(15);
  for (const Case& c : cases) {
    Relogin(5000, c.stamps, c.ringOnly);
    File(20);
  }
  ExpectEveryIntervalKeepsItsTime(StopAndRead());
}

// Five hundred re-logins, DISCONNECT/CONNECTs and device restarts in one record by hand, after
// outages of 1 to 30 s: stamps begun anew, going on, or set far (an hour either way); up to three
// of each new stream's first frames taken by the ring alone.
TEST_F(RecordAcrossStreamsTest, ARecordAcrossFiveHundredNewStreamsKeepsEveryMillisecond) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<std::uint32_t> outageMs(1000, 30000);
  std::uniform_int_distribution<int> stamps(0, 3);
  std::uniform_int_distribution<int> ringOnly(0, 3);
  std::uniform_int_distribution<int> frames(4, 12);
  constexpr std::uint32_t kHour = 3600u * 90000u;
  File(15);
  StartRecord();
  File(15);
  for (int stream = 0; stream < 500; ++stream) {
    const int kind = stamps(random);
    Relogin(outageMs(random), kind < 2 ? static_cast<Stamps>(kind) : Stamps::kClockSet,
            ringOnly(random), kind == 2 ? kHour : 0u - kHour);
    File(frames(random));
  }
  const Vs4File file = StopAndRead();
  EXPECT_GT(file.frames.size(), 2500u);
  ExpectEveryIntervalKeepsItsTime(file);
}

}  // namespace
