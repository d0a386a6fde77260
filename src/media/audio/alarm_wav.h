// The alarm sound: a RIFF WAVE file ("alarm.wav") loaded whole and played in a loop through
// eight 8,000-byte output buffers that are refilled as the device gives them back, until the
// alarm is cleared.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_out.h"
#include "platform/sync.h"
#include "platform/thread.h"

inline constexpr std::size_t kAlarmWavBufferCount = 8;
inline constexpr std::size_t kAlarmWavBufferBytes = 8000;

enum class WavParseResult {
  kOk,
  kNotRiffWave,     // shorter than the RIFF header, or not "RIFF" ... "WAVE"
  kBadFormatChunk,  // the first chunk is shorter than 16 format bytes or runs past the end
  kNoDataChunk,     // the chunks end without a "data" chunk
  kEmptyData,       // the "data" chunk holds no bytes
  kChunkPastEnd,    // a chunk's size runs past the end of the file
};

const char* WavParseResultName(WavParseResult result);

// What a wave file gives the player: the format of its first chunk and the "data" bytes.
struct AlarmWaveData {
  platform::PcmFormat format;
  std::vector<std::uint8_t> samples;
};

// Parses a whole wave file. The first chunk after the RIFF header is taken as the format
// chunk; later chunks are skipped (with their pad byte when the size is odd) up to "data".
// Every size is checked against the bytes given.
WavParseResult ParseAlarmWav(std::span<const std::uint8_t> file, AlarmWaveData* out);

// The eight output buffers and the play position in the samples. Each load makes a new block,
// played by one sound thread, which holds its own share of it while it runs.
struct AlarmWaveBlock {
  AlarmWaveData wave;
  std::uint32_t position = 0;
  std::array<platform::AudioBlock, kAlarmWavBufferCount> headers;
  std::array<std::array<std::uint8_t, kAlarmWavBufferBytes>, kAlarmWavBufferCount> buffers{};
};

// Fills buffer `index` with the next 8,000 sample bytes, wrapping to the start of the samples
// without a gap; silence when there are no samples. Points the header at the buffer.
void FillAlarmWaveBuffer(AlarmWaveBlock& block, std::size_t index);

class CAlarmWav {
 public:
  // Loads path, or programDir + "alarm.wav" when path cannot be read. False when neither file
  // can be read or the file read is refused by ParseAlarmWav; the previous sound is dropped
  // either way (a thread still playing it keeps its own share).
  bool LoadAlarmWav(const std::string& path, const std::string& programDir);
  const std::string& Path() const { return m_strPath; }
  WavParseResult LastResult() const { return m_lastResult; }
  AlarmWaveBlock* Block() { return m_pBlock.get(); }
  // The loaded sound (null when none), for the thread that is to play it.
  std::shared_ptr<AlarmWaveBlock> Sound() const { return m_pBlock; }

 private:
  std::string m_strPath;
  std::shared_ptr<AlarmWaveBlock> m_pBlock;
  WavParseResult m_lastResult = WavParseResult::kOk;
};

// Time the alarm sound thread gets to end once its stop event is set, before it is given up: it
// returns as soon as its device is reset, so the wait is short; the limit only bounds a stuck
// sound device.
inline constexpr std::uint32_t kAlarmSoundStopMs = 1000;

// Body of the alarm sound thread: opens the process's sound device with the sound's format,
// keeps the eight buffers playing, and on stopEvent (or the thread's stop request) resets the
// device and returns 0. Returns 0xFFFFFFFF (-1) when the device cannot be opened or there is no
// sound. doneEvent is set by the device whenever a buffer comes back. The thread holds its share
// of the sound until it returns, so a thread given up (it did not end within kAlarmSoundStopMs)
// plays on from the sound it had while the next one is loaded.
std::uint32_t PlayAudioWavThread(std::shared_ptr<AlarmWaveBlock> sound, platform::Event& doneEvent,
                                 platform::Event& stopEvent, const platform::StopToken& stop);
