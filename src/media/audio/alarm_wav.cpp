/*
 * Loads a RIFF WAVE alarm sound and plays it in a loop. ReadWholeFile reads the file whole,
 * ParseAlarmWav checks its chunk sizes and copies the format fields and "data" bytes into an
 * AlarmWaveData, and LoadAlarmWav keeps the result in a new shared AlarmWaveBlock.
 * PlayAudioWavThread holds its own share of that block, opens an output device with its format and
 * queues the buffers filled by FillAlarmWaveBuffer. It refills each buffer the device marks done,
 * until a stop event resets the device. The block's position carries over between refills, so each
 * buffer continues where the previous one ended.
 */
#include "media/audio/alarm_wav.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/trace.h"
#include "platform/folders.h"

namespace {

constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kFormatBytes = 16;
// 64 << 20 is 67,108,864 bytes. A larger file is refused before anything is read.
constexpr std::size_t kMaxAlarmWavBytes = 64u << 20;  // a sound, not a film

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  // Little-endian: the bytes 0x40 0x1F give 0x1F40 = 8000. There is no bounds check, so callers
  // check the span's length first.
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Only the four tag characters are compared, not the literal's terminating NUL. The caller must
// ensure four bytes exist at `at`.
bool TagIs(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the size cannot be found, which is refused with the oversize case.
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxAlarmWavBytes) {
    return std::nullopt;
  }
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

const char* WavParseResultName(WavParseResult result) {
  switch (result) {
    case WavParseResult::kOk:
      return "ok";
    case WavParseResult::kNotRiffWave:
      return "not a RIFF WAVE file";
    case WavParseResult::kBadFormatChunk:
      return "bad format chunk";
    case WavParseResult::kNoDataChunk:
      return "no data chunk";
    case WavParseResult::kEmptyData:
      return "empty data chunk";
    case WavParseResult::kChunkPastEnd:
      return "chunk past the end of the file";
  }
  return "?";
}

WavParseResult ParseAlarmWav(std::span<const std::uint8_t> file, AlarmWaveData* out) {
  if (file.size() < kRiffHeaderBytes || !TagIs(file, 0, "RIFF") || !TagIs(file, 8, "WAVE")) {
    return WavParseResult::kNotRiffWave;
  }
  std::size_t at = kRiffHeaderBytes;
  // The subtraction cannot underflow because at (12) is no more than the size checked above.
  if (file.size() - at < kChunkHeaderBytes) {
    return WavParseResult::kBadFormatChunk;
  }
  // Held in 64 bits so that adding the pad byte below cannot overflow.
  const std::uint64_t formatSize = U32(file, at + 4);
  at += kChunkHeaderBytes;
  if (formatSize < kFormatBytes || formatSize > file.size() - at) {
    return WavParseResult::kBadFormatChunk;
  }
  AlarmWaveData wave;
  wave.format.formatTag = U16(file, at);
  wave.format.channels = U16(file, at + 2);
  wave.format.samplesPerSec = U32(file, at + 4);
  wave.format.avgBytesPerSec = U32(file, at + 8);
  wave.format.blockAlign = U16(file, at + 12);
  wave.format.bitsPerSample = U16(file, at + 14);
  // Odd chunk sizes are followed by a pad byte, so a 17-byte format chunk advances at by 18. This
  // can leave at one past the end, and the loop guard then ends with kNoDataChunk.
  at += static_cast<std::size_t>(formatSize + (formatSize & 1));

  while (at < file.size()) {
    if (file.size() - at < kChunkHeaderBytes) {
      return WavParseResult::kChunkPastEnd;
    }
    const std::uint64_t size = U32(file, at + 4);
    const bool isData = TagIs(file, at, "data");
    at += kChunkHeaderBytes;
    // The size is checked against the bytes left before any data is copied or skipped.
    if (size > file.size() - at) {
      return WavParseResult::kChunkPastEnd;
    }
    if (isData) {
      if (size == 0) {
        return WavParseResult::kEmptyData;
      }
      wave.samples.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                          file.begin() + static_cast<std::ptrdiff_t>(at + size));
      // With a null out, the call only validates the file.
      if (out != nullptr) {
        *out = std::move(wave);
      }
      return WavParseResult::kOk;
    }
    at += static_cast<std::size_t>(size + (size & 1));
  }
  return WavParseResult::kNoDataChunk;
}

void FillAlarmWaveBuffer(AlarmWaveBlock& block, std::size_t index) {
  platform::AudioBlock& header = block.headers[index];
  auto& buffer = block.buffers[index];
  // The done flag is cleared before the refill, so the play loop does not refill this buffer again
  // until the device hands it back.
  header.flags.fetch_and(~platform::kBlockDone);
  const auto& samples = block.wave.samples;
  if (samples.empty()) {
    buffer.fill(0);
  } else {
    std::size_t copied = 0;
    while (copied < buffer.size()) {
      // Wrap example with 10,000 sample bytes and position 6,000: the first piece copies 4,000
      // bytes, position wraps to 0, and the next piece copies 4,000 more. Position ends at 4,000.
      if (block.position >= samples.size()) {
        block.position = 0;
      }
      const std::size_t piece = std::min(buffer.size() - copied, samples.size() - block.position);
      std::memcpy(buffer.data() + copied, samples.data() + block.position, piece);
      copied += piece;
      block.position += static_cast<std::uint32_t>(piece);
    }
  }
  header.data = std::span<const std::uint8_t>(buffer);
}

bool CAlarmWav::LoadAlarmWav(const std::string& path, const std::string& programDir) {
  m_strPath = path;
  // The old block is released first, so after any failure Block() and Sound() return null.
  m_pBlock.reset();
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    // An empty program folder names the working folder's file.
    const std::string folder =
        programDir.empty() ? programDir : platform::WithTrailingSlash(programDir);
    bytes = ReadWholeFile(folder + "alarm.wav");
  }
  if (!bytes) {
    // An unreadable file is reported with the same result as a non-WAVE file.
    m_lastResult = WavParseResult::kNotRiffWave;
    return false;
  }
  auto block = std::make_shared<AlarmWaveBlock>();
  m_lastResult = ParseAlarmWav(*bytes, &block->wave);
  if (m_lastResult != WavParseResult::kOk) {
    DebugPrint("LoadAlarmWav: %s refused: %s\n", path.c_str(), WavParseResultName(m_lastResult));
    return false;
  }
  m_pBlock = std::move(block);
  return true;
}

std::uint32_t PlayAudioWavThread(std::shared_ptr<AlarmWaveBlock> sound, platform::Event& doneEvent,
                                 platform::Event& stopEvent, const platform::StopToken& stop) {
  constexpr std::uint32_t kFailed = 0xFFFFFFFFu;
  AlarmWaveBlock* block = sound.get();
  if (block == nullptr) {
    return kFailed;
  }
  auto device = platform::CreateAudioOut();
  if (device->Open(block->wave.format, [&doneEvent](platform::AudioBlock&) { doneEvent.Set(); }) !=
      platform::AudioResult::NoError) {
    DebugPrint("waveOutOpen function is failed\n");
    return kFailed;
  }
  // On the null device nothing is queued, because it would return every buffer at once.
  const bool silent = dynamic_cast<platform::NullAudioOut*>(device.get()) != nullptr;
  if (!silent) {
    for (std::size_t i = 0; i < kAlarmWavBufferCount; ++i) {
      // The flags are cleared before the first fill, so no stale done bit survives from a previous
      // run.
      block->headers[i].flags = 0;
      FillAlarmWaveBuffer(*block, i);
      device->Prepare(block->headers[i]);
      device->Write(block->headers[i]);
    }
  }
  for (;;) {
    // The null device gives every buffer back at once; refilling it would only spin.
    const std::uint32_t got =
        silent
            ? 1 + platform::WaitAny({&stopEvent, &stop.StopEvent()}, platform::kInfinite)
            : platform::WaitAny({&doneEvent, &stopEvent, &stop.StopEvent()}, platform::kInfinite);
    // Any result other than doneEvent, including a stop request, ends playback.
    if (got != 0) {
      break;
    }
    for (std::size_t i = 0; i < kAlarmWavBufferCount; ++i) {
      if (block->headers[i].IsDone()) {
        FillAlarmWaveBuffer(*block, i);
        device->Write(block->headers[i]);
      }
    }
  }
  // The device is reset first so it gives back every queued buffer before the headers are
  // unprepared and the device closed.
  device->Reset();
  for (auto& header : block->headers) {
    device->Unprepare(header);
  }
  device->Close();
  return 0;
}
