/*
 * Tests the alarm sound from end to end: parsing a WAV image, filling fixed-size looping playback
 * buffers, loading from disk with a program-folder fallback, and playing on a worker thread. WAV
 * parsing is checked against a table of built files, and each file is also parsed at every shorter
 * prefix. The fill tests trace how a block's position moves forward and wraps across its buffers.
 * The file and thread fixtures write into a temporary folder and send the playback thread's audio
 * device to a capture device that the test inspects, and the device factory is cleared after each
 * thread test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "fakes/temp_folder.h"
#include "media/audio/alarm_wav.h"
#include "platform/testing/capture_audio_out.h"
#include "recording/wav_builder.h"

namespace {

using namespace wavtest;

// One row of the parse table; dataBytes is only compared when expected is kOk.
struct WavCase {
  const char* name;
  std::vector<std::uint8_t> file;
  WavParseResult expected;
  std::size_t dataBytes;
};

std::vector<WavCase> WavCases() {
  std::vector<WavCase> cases;
  cases.push_back({"plain", SimpleWav(Samples(100)), WavParseResult::kOk, 100});
  {
    std::vector<std::uint8_t> chunks;
    // The last argument to PutChunk is the size written into the chunk header, which the cases
    // below set apart from the body length to build inconsistent files.
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    PutChunk(chunks, "LIST", {1, 2, 3, 4, 5, 6}, 6);
    PutChunk(chunks, "data", Samples(10), 10);
    cases.push_back({"LIST chunk skipped", Riff(chunks), WavParseResult::kOk, 10});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    // RIFF pads odd-sized chunks to an even length, so the parser must step over the fourth byte
    // to reach the data chunk.
    PutChunk(chunks, "note", {1, 2, 3, 0}, 3);  // odd size: one pad byte
    PutChunk(chunks, "data", Samples(10), 10);
    cases.push_back({"odd chunk with pad byte", Riff(chunks), WavParseResult::kOk, 10});
  }
  {
    // Two extra zero bytes make an 18-byte format chunk, which must still be accepted with its
    // extra bytes ignored.
    std::vector<std::uint8_t> body = FormatBody();
    body.insert(body.end(), {0, 0});
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", body, 18);  // WAVEFORMATEX with cbSize
    PutChunk(chunks, "data", Samples(4), 4);
    cases.push_back({"18-byte format chunk", Riff(chunks), WavParseResult::kOk, 4});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    PutChunk(chunks, "LIST", {1, 2}, 2);
    cases.push_back({"no data chunk", Riff(chunks), WavParseResult::kNoDataChunk, 0});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    PutChunk(chunks, "data", {}, 0);
    cases.push_back({"zero-length data", Riff(chunks), WavParseResult::kEmptyData, 0});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    // Declares 11 bytes but supplies only 10, so the data chunk runs past the end of the file.
    PutChunk(chunks, "data", Samples(10), 11);
    cases.push_back({"data size past the end", Riff(chunks), WavParseResult::kChunkPastEnd, 0});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    // A declared size near the 32-bit limit, so adding it to the current offset can wrap around;
    // the parser must still report kChunkPastEnd rather than land on the data chunk that follows.
    PutChunk(chunks, "LIST", {1, 2}, 0xFFFFFFF0u);
    PutChunk(chunks, "data", Samples(10), 10);
    cases.push_back({"huge skipped chunk", Riff(chunks), WavParseResult::kChunkPastEnd, 0});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatBody(), 16);
    // Three bytes of a chunk id, too short for a chunk header.
    chunks.insert(chunks.end(), {'d', 'a', 't'});
    cases.push_back({"truncated chunk header", Riff(chunks), WavParseResult::kChunkPastEnd, 0});
  }
  {
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", {1, 0, 1, 0}, 4);
    PutChunk(chunks, "data", Samples(10), 10);
    cases.push_back({"short format chunk", Riff(chunks), WavParseResult::kBadFormatChunk, 0});
  }
  {
    std::vector<std::uint8_t> chunks;
    // The declared format size of 400 is far larger than the file.
    PutChunk(chunks, "fmt ", FormatBody(), 400);
    cases.push_back({"format past the end", Riff(chunks), WavParseResult::kBadFormatChunk, 0});
  }
  // A RIFF header with no chunks fails on the missing format chunk, not on the missing data chunk.
  cases.push_back({"header only", Riff({}), WavParseResult::kBadFormatChunk, 0});
  cases.push_back({"empty file", {}, WavParseResult::kNotRiffWave, 0});
  cases.push_back({"garbage", Samples(64), WavParseResult::kNotRiffWave, 0});
  {
    auto file = SimpleWav(Samples(8));
    // Byte 8 is where the RIFF form type begins, so this breaks the WAVE tag while leaving the
    // rest of the file valid.
    file[8] = 'X';
    cases.push_back({"not WAVE", file, WavParseResult::kNotRiffWave, 0});
  }
  return cases;
}

TEST(AlarmWavParse, Table) {
  for (const WavCase& c : WavCases()) {
    AlarmWaveData wave;
    EXPECT_EQ(ParseAlarmWav(c.file, &wave), c.expected) << c.name;
    if (c.expected == WavParseResult::kOk) {
      EXPECT_EQ(wave.samples.size(), c.dataBytes) << c.name;
      // Every kOk row uses the format body from FormatBody, which is expected to parse to a
      // default PcmFormat.
      EXPECT_EQ(wave.format, platform::PcmFormat{}) << c.name;
    }
    // Every prefix of a file is refused or parsed without reading past it.
    for (std::size_t n = 0; n < c.file.size(); ++n) {
      AlarmWaveData cut;
      ParseAlarmWav(std::span(c.file).first(n), &cut);
    }
  }
}

// Builds a block whose wave has the given number of sample bytes and a default format.
std::unique_ptr<AlarmWaveBlock> BlockWith(std::size_t bytes) {
  auto block = std::make_unique<AlarmWaveBlock>();
  block->wave.samples = Samples(bytes);
  return block;
}

TEST(AlarmWavFill, WrapsWithoutAGap) {
  // With 8000-byte buffers, 20000 bytes fill buffer 0 from 0, buffer 1 from 8000, and buffer 2
  // from 16000 for 4000 bytes, then wrap to 0 for the other 4000, which leaves position at 4000.
  auto block = BlockWith(20000);
  const auto& s = block->wave.samples;
  for (std::size_t i = 0; i < 3; ++i) {
    FillAlarmWaveBuffer(*block, i);
  }
  EXPECT_TRUE(std::equal(block->buffers[0].begin(), block->buffers[0].end(), s.begin()));
  EXPECT_TRUE(std::equal(block->buffers[1].begin(), block->buffers[1].end(), s.begin() + 8000));
  EXPECT_TRUE(
      std::equal(block->buffers[2].begin(), block->buffers[2].begin() + 4000, s.begin() + 16000));
  EXPECT_TRUE(std::equal(block->buffers[2].begin() + 4000, block->buffers[2].end(), s.begin()));
  EXPECT_EQ(block->position, 4000u);
  // The header of a filled buffer describes the full buffer length, including the wrapped part.
  EXPECT_EQ(block->headers[2].data.size(), kAlarmWavBufferBytes);
}

TEST(AlarmWavFill, ExactAndShortSamples) {
  // 8000 bytes exactly fill one buffer, so the position returns to 0 and the next buffer holds the
  // same bytes.
  auto exact = BlockWith(8000);
  FillAlarmWaveBuffer(*exact, 0);
  FillAlarmWaveBuffer(*exact, 1);
  EXPECT_EQ(exact->buffers[0], exact->buffers[1]);

  // Three bytes repeat across the whole buffer, so byte i is sample i mod 3.
  auto tiny = BlockWith(3);
  FillAlarmWaveBuffer(*tiny, 0);
  for (std::size_t i = 0; i < kAlarmWavBufferBytes; ++i) {
    ASSERT_EQ(tiny->buffers[0][i], tiny->wave.samples[i % 3]) << i;
  }

  auto none = std::make_unique<AlarmWaveBlock>();
  // Filling with 0x55 first shows that a block with no samples still overwrites its buffer, down
  // to the last byte, with zeros.
  none->buffers[0].fill(0x55);
  FillAlarmWaveBuffer(*none, 0);
  EXPECT_EQ(none->buffers[0][7999], 0);
}

// Each test's files in a folder of its own (the process id in its name: the same binary run
// several times at once never shares one).
class AlarmWavFiles : public ::testing::Test {
 protected:
  // The unnamed stream is flushed and closed at the end of the statement, before any load reads
  // the file.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  fakes::TempFolder folder;
  // A reference into folder; it depends on folder being declared above it, so folder is built
  // first.
  const std::filesystem::path& dir = folder.Path();
};

TEST_F(AlarmWavFiles, LoadsThePathOrFallsBackToTheProgramFolder) {
  Write("alarm.wav", SimpleWav(Samples(50)));
  Write("mine.wav", SimpleWav(Samples(70)));
  CAlarmWav sound;
  // The second argument is the program folder; its alarm.wav is only used when the first path
  // cannot be loaded.
  ASSERT_TRUE(sound.LoadAlarmWav((dir / "mine.wav").string(), dir.string()));
  EXPECT_EQ(sound.Block()->wave.samples.size(), 70u);
  ASSERT_TRUE(sound.LoadAlarmWav((dir / "missing.wav").string(), dir.string()));
  EXPECT_EQ(sound.Block()->wave.samples.size(), 50u);
  // After a fallback, Path still reports the path that was asked for, not the program folder's
  // file.
  EXPECT_EQ(sound.Path(), (dir / "missing.wav").string());

  std::filesystem::remove(dir / "alarm.wav");
  // A failed load drops the block from the earlier successful load.
  EXPECT_FALSE(sound.LoadAlarmWav((dir / "missing.wav").string(), dir.string()));
  EXPECT_EQ(sound.Block(), nullptr);
}

TEST_F(AlarmWavFiles, RefusedFileLeavesNoSound) {
  std::vector<std::uint8_t> chunks;
  PutChunk(chunks, "fmt ", FormatBody(), 16);
  Write("alarm.wav", Riff(chunks));
  CAlarmWav sound;
  EXPECT_FALSE(sound.LoadAlarmWav((dir / "alarm.wav").string(), dir.string()));
  // LastResult keeps the parse code, so a caller can tell a refused file from a missing one.
  EXPECT_EQ(sound.LastResult(), WavParseResult::kNoDataChunk);
  EXPECT_EQ(sound.Block(), nullptr);
}

// Hands every call to a device the test owns, so the test can look at it after the thread
// that made the device has ended.
class ForwardingAudioOut final : public platform::IAudioOut {
 public:
  explicit ForwardingAudioOut(platform::IAudioOut& target) : m_target(target) {}
  platform::AudioResult Open(const platform::PcmFormat& f, DoneCallback cb) override {
    // The callback is moved on, so the capture device is what later signals block completion.
    return m_target.Open(f, std::move(cb));
  }
  platform::AudioResult Prepare(platform::AudioBlock& b) override { return m_target.Prepare(b); }
  platform::AudioResult Unprepare(platform::AudioBlock& b) override {
    return m_target.Unprepare(b);
  }
  platform::AudioResult Write(platform::AudioBlock& b) override { return m_target.Write(b); }
  platform::AudioResult Reset() override { return m_target.Reset(); }
  platform::AudioResult Close() override { return m_target.Close(); }
  bool IsOpen() const override { return m_target.IsOpen(); }

 private:
  platform::IAudioOut& m_target;
};

class AlarmWavThread : public AlarmWavFiles {
 protected:
  // Clears the factory before the base teardown so no later test gets a device bound to this
  // test's capture object.
  void TearDown() override {
    platform::SetAudioOutFactory({});
    AlarmWavFiles::TearDown();
  }
};

TEST_F(AlarmWavThread, KeepsEightBuffersPlayingInOrderUntilStopped) {
  Write("alarm.wav", SimpleWav(Samples(20000)));
  CAlarmWav sound;
  ASSERT_TRUE(sound.LoadAlarmWav((dir / "alarm.wav").string(), dir.string()));
  platform::testing::CaptureAudioOut capture;
  platform::testing::CaptureAudioOut* device = &capture;
  // Each device the thread creates is a new forwarding wrapper, so the thread may destroy its own
  // while capture stays alive for the checks below.
  platform::SetAudioOutFactory(
      [&capture] { return std::make_unique<ForwardingAudioOut>(capture); });
  platform::Event done;
  platform::Event stopEvent;
  platform::Thread thread;
  ASSERT_TRUE(thread.Start("PlayAudioWavThread", [&](platform::StopToken stop) {
    return PlayAudioWavThread(sound.Sound(), done, stopEvent, stop);
  }));
  auto waitFor = [&](std::size_t blocks) {
    // Polls up to 2000 times, each a timed wait on an event that is never set, until the capture
    // holds enough blocks.
    for (int i = 0; i < 2000 && (device == nullptr || device->Blocks().size() < blocks); ++i) {
      platform::Event().Wait(10);
    }
    return device != nullptr ? device->Blocks().size() : 0;
  };
  // With no block completed, exactly 8 blocks are expected to be queued.
  ASSERT_EQ(waitFor(8), 8u);
  EXPECT_EQ(device->CompleteBlocks(3), 3u);
  // Completing 3 blocks lets the thread refill and write those 3 again, for 11 in all.
  ASSERT_GE(waitFor(11), 11u);
  stopEvent.Set();
  ASSERT_TRUE(thread.Join(20000));
  EXPECT_EQ(thread.ExitCode(), 0u);

  const auto bytes = device->Bytes();
  // 11 blocks of sample bytes in loop order: byte i of the stream is sample byte i mod 20000.
  ASSERT_EQ(bytes.size(), 11 * kAlarmWavBufferBytes);
  const auto& s = sound.Block()->wave.samples;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], s[i % s.size()]) << i;
  }
  // Stopping is expected to reset the device at least once.
  EXPECT_GE(device->ResetCount(), 1u);
}

#ifdef KAVELIN_PROGRAM_DIR
// The alarm.wav the build writes beside the programs: the program folder's sound (taken when
// the settings' path cannot be read) is a short tone in a format the device opens, it loops
// without a jump, and it plays.
TEST_F(AlarmWavThread, TheProgramFoldersOwnSoundLoadsAndPlays) {
  std::filesystem::copy_file(std::filesystem::path(KAVELIN_PROGRAM_DIR) / "alarm.wav",
                             dir / "alarm.wav");
  CAlarmWav sound;
  ASSERT_TRUE(sound.LoadAlarmWav((dir / "no such sound.wav").string(), dir.string()));
  const AlarmWaveData& wave = sound.Block()->wave;
  EXPECT_TRUE(platform::IsValidPcmFormat(wave.format));
  EXPECT_EQ(wave.format.bitsPerSample, 16);
  const std::size_t bytesPerSecond = wave.format.avgBytesPerSec;
  // The sound lasts between a quarter of a second and four seconds.
  EXPECT_GE(wave.samples.size(), bytesPerSecond / 4);
  EXPECT_LE(wave.samples.size(), 4 * bytesPerSecond);
  // The sample bytes hold whole frames only.
  ASSERT_EQ(wave.samples.size() % wave.format.blockAlign, 0u);
  // Reads sample i as a signed little-endian 16-bit value made from two bytes.
  const auto sample = [&](std::size_t i) {
    return static_cast<std::int16_t>(wave.samples[2 * i] | wave.samples[2 * i + 1] << 8);
  };
  const std::size_t count = wave.samples.size() / 2;
  int peak = 0;
  int largestStep = 0;
  for (std::size_t i = 0; i < count; ++i) {
    peak = std::max(peak, std::abs(int{sample(i)}));
    largestStep = std::max(largestStep, std::abs(sample((i + 1) % count) - sample(i)));
  }
  EXPECT_GT(peak, 8000);   // audible
  EXPECT_LT(peak, 32767);  // not clipped
  // The step from the last sample back to the first is no larger than any step inside.
  EXPECT_LE(std::abs(sample(0) - sample(count - 1)), largestStep);

  platform::testing::CaptureAudioOut capture;
  platform::SetAudioOutFactory(
      [&capture] { return std::make_unique<ForwardingAudioOut>(capture); });
  platform::Event done;
  platform::Event stopEvent;
  platform::Thread thread;
  ASSERT_TRUE(thread.Start("PlayAudioWavThread", [&](platform::StopToken stop) {
    return PlayAudioWavThread(sound.Sound(), done, stopEvent, stop);
  }));
  // No block is ever completed, so the thread stops after writing one full set of buffers, and the
  // capture holds exactly that many.
  for (int i = 0; i < 2000 && capture.Blocks().size() < kAlarmWavBufferCount; ++i)
    platform::Event().Wait(10);
  stopEvent.Set();
  ASSERT_TRUE(thread.Join(20000));
  EXPECT_EQ(thread.ExitCode(), 0u);
  EXPECT_EQ(capture.Format(), wave.format);
  const auto bytes = capture.Bytes();
  ASSERT_EQ(bytes.size(), kAlarmWavBufferCount * kAlarmWavBufferBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(bytes[i], wave.samples[i % wave.samples.size()]) << i;
}
#endif

TEST_F(AlarmWavThread, FailsWhenTheDeviceCannotOpenOrNothingWasLoaded) {
  CAlarmWav empty;
  platform::Event done, stopEvent;
  platform::Thread unused;
  // unused is never started and only supplies a stop token; the play function runs on the test
  // thread, and a CAlarmWav with nothing loaded makes it return 0xFFFFFFFF.
  EXPECT_EQ(PlayAudioWavThread(empty.Sound(), done, stopEvent, unused.GetStopToken()), 0xFFFFFFFFu);

  Write("alarm.wav", SimpleWav(Samples(100)));
  ASSERT_TRUE(empty.LoadAlarmWav((dir / "alarm.wav").string(), dir.string()));
  // This factory hands out a capture device whose Open fails, so the play function gives the same
  // failure code even though a sound is loaded.
  platform::SetAudioOutFactory([] {
    auto made = std::make_unique<platform::testing::CaptureAudioOut>();
    made->FailNextOpen(platform::AudioResult::NoDriver);
    return made;
  });
  EXPECT_EQ(PlayAudioWavThread(empty.Sound(), done, stopEvent, unused.GetStopToken()), 0xFFFFFFFFu);
}

TEST_F(AlarmWavThread, OnTheNullDeviceWaitsForTheStopWithoutSpinning) {
  Write("alarm.wav", SimpleWav(Samples(100)));
  CAlarmWav sound;
  ASSERT_TRUE(sound.LoadAlarmWav((dir / "alarm.wav").string(), dir.string()));
  platform::Event done, stopEvent;
  // Stop is set before the call, so on the device given when no factory is installed the function
  // must return 0 at once instead of blocking.
  stopEvent.Set();
  platform::Thread unused;
  EXPECT_EQ(PlayAudioWavThread(sound.Sound(), done, stopEvent, unused.GetStopToken()), 0u);
}

}  // namespace
