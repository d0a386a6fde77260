#include "media/record_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "app/trace.h"
#include "media/stamp_interval.h"

namespace {

struct ReaderHolder {
  std::mutex lock;
  RecordBufferReaders readers;
};

ReaderHolder& Readers() {
  static ReaderHolder holder;
  return holder;
}

}  // namespace

std::uint8_t ResolutionCode(std::uint16_t width, std::uint16_t height) {
  struct Size {
    std::uint16_t w, h;
  };
  constexpr std::array<Size, 6> kSizes{
      {{352, 240}, {704, 480}, {352, 288}, {704, 576}, {176, 112}, {176, 144}}};
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    if (kSizes[i].w == width && kSizes[i].h == height)
      return static_cast<std::uint8_t>(i);
  }
  return 0;
}

std::uint32_t FormatTag(std::uint8_t videoFormat) {
  if (videoFormat == 0)
    return kFormatTagJpeg;
  if (videoFormat == 4)
    return kFormatTagMpeg4;
  return 0;
}

bool CSystemBuffer::Allocate() {
  if (!m_pFrames)
    m_pFrames.reset(new (std::nothrow) std::uint8_t[kRecordSlots * kRecordSlotBytes]);
  if (!m_pDescriptors)
    m_pDescriptors.reset(new (std::nothrow) Vs4FrameDescriptor[kRecordSlots]);
  if (!m_pKinds)
    m_pKinds.reset(new (std::nothrow) Vs4IndexEntry[kRecordSlots]);
  return IsAllocated();
}

bool CSystemBuffer::Free() {
  m_pFrames.reset();
  m_pDescriptors.reset();
  m_pKinds.reset();
  return true;
}

std::span<const std::uint8_t> CSystemBuffer::Frame(std::size_t slot) const {
  const std::size_t length = std::min<std::size_t>(m_pDescriptors[slot].dwLength, kRecordSlotBytes);
  return {m_pFrames.get() + slot * kRecordSlotBytes, length};
}

namespace {

// Latencies are kept in thousandths of a stamp tick, so that the floor's slow rise adds up.
constexpr std::int64_t kLatencyPerTick = 1000;
constexpr std::int64_t kLatencyPerMs = kLatencyPerTick * kStampTicksPerMs;
// The floor rises at most a millisecond a second (1,000 ppm): far more than a device's clock
// drifts, while a stall of seconds lifts it by a few milliseconds only.
constexpr std::int64_t kFloorRisePerMs = kLatencyPerMs / 1000;
// Beyond any latency a 32-bit tick count measures.
constexpr std::int64_t kLatencyAboveFloorLimit = std::int64_t{UINT32_MAX} * kLatencyPerMs;

}  // namespace

std::uint32_t CSystemBuffer::VideoInterval(std::uint32_t pts, std::uint32_t arrivalMs) {
  const std::uint32_t ticks = pts - m_previousVideoPts;
  const std::uint32_t arrived = arrivalMs - m_previousArrivalMs;
  // The player waits a frame's interval before showing it: a step of the device's clock must
  // not become a pause of the record, and a real gap (a lost connection, a re-login, a stall
  // whose frames the device dropped) must keep its length. A difference beyond half the stamps'
  // range is a step back (the unsigned difference would be about 13 hours): the clock set back.
  // A forward step is the clock set forward (a time server, the change to summer time) when it
  // outruns the time passed between the two frames' arrival by more than kStampStepMarginMs and
  // the frame came ahead of real time: its latency lies more than kAheadOfRealTimeMarginMs below
  // the floor. A step of the clock moves the stamps against the computer's clock for good; a gap
  // does not, however soon after the late frames of a stall its first frame came. Either step
  // gets the last forward interval, the stream's frame time as last measured, so playback keeps
  // its pace; before any forward step 0 (shown at once, as the live display does). The floor
  // moves with the stamps by the step, so the frames after it are measured as before it.
  if (static_cast<std::int32_t>(ticks) < 0)
    return OtherInterval(m_lastForwardInterval);
  const std::int64_t aboveFloor = m_latencyAboveFloor + std::int64_t{arrived} * kLatencyPerMs -
                                  std::int64_t{ticks} * kLatencyPerTick;
  const bool outrunsArrival =
      ticks / kStampTicksPerMs > std::uint64_t{arrived} + kStampStepMarginMs;
  const bool aheadOfRealTime = aboveFloor < -std::int64_t{kAheadOfRealTimeMarginMs} * kLatencyPerMs;
  if (outrunsArrival && aheadOfRealTime) {
    DebugPrint("PutFrameToRecordBuffer : the stamps step %u ms forward in %u ms \n",
               ticks / kStampTicksPerMs, arrived);
    return OtherInterval(m_lastForwardInterval);
  }
  m_latencyAboveFloor = std::clamp<std::int64_t>(
      aboveFloor - std::int64_t{arrived} * kFloorRisePerMs, 0, kLatencyAboveFloorLimit);
  m_lastForwardInterval = CarriedMilliseconds(ticks, m_intervalCarry);
  m_playClock.stampTicks += ticks;
  return m_lastForwardInterval;
}

std::uint32_t CSystemBuffer::OtherInterval(std::uint32_t ms) {
  m_playClock.otherMs += ms;
  ++m_playClock.others;
  return ms;
}

std::uint32_t CSystemBuffer::StreamStartInterval(std::uint32_t pts, std::uint32_t arrivalMs) {
  // A new stream's stamps start where its device puts them: anew at each stream, on from the
  // last stream's by the device's clock, or anywhere. Stamps that go on measure the outage
  // between the streams as the frames around it are measured, to the tick: they are taken when
  // they step forward by the time between the two frames' arrival, within kStampStepMarginMs
  // either way (the last frame before the outage may have come late, after a stall).
  // Other stamps say nothing of the time between the streams: the outage (a re-login, an
  // AV SWITCH) keeps its length by the frames' arrival, and the stamps' latency floor begins
  // afresh. The ticks the intervals before left over are kept either way: they are time the
  // record has not yet played, and the next interval plays them.
  const std::uint32_t ticks = pts - m_previousVideoPts;
  const std::uint32_t arrived = arrivalMs - m_previousArrivalMs;
  const std::int64_t stampsBeyondArrival =
      std::int64_t{ticks / kStampTicksPerMs} - std::int64_t{arrived};
  if (static_cast<std::int32_t>(ticks) >= 0 &&
      std::abs(stampsBeyondArrival) <= std::int64_t{kStampStepMarginMs}) {
    return VideoInterval(pts, arrivalMs);
  }
  m_latencyAboveFloor = 0;
  return OtherInterval(std::min<std::uint32_t>(arrived, kVs4MaxInterval));
}

bool CSystemBuffer::Store(const RecordFrame& frame, const RecordContext& context) {
  if (!IsAllocated() || frame.bytes.size() > kRecordSlotBytes)
    return false;
  const std::uint16_t slot = m_wNextSlot.load();
  Vs4FrameDescriptor d{};
  std::memcpy(m_pFrames.get() + std::size_t{slot} * kRecordSlotBytes, frame.bytes.data(),
              frame.bytes.size());
  d.dwLength = static_cast<std::uint32_t>(frame.bytes.size());
  d.dwFormatTag = FormatTag(context.videoFormat);
  d.byResolution = ResolutionCode(context.frameWidth, context.frameHeight);
  d.byChannel = context.selectedChannel;
  d.StoreTime = context.now;
  d.StoreTime.wDayOfWeek = 0;
  d.StoreTime.wMilliseconds = 0;
  if (!frame.isAudio) {
    d.dwInterval = !m_havePreviousVideo    ? kNoPreviousFrame
                   : context.firstOfStream ? StreamStartInterval(frame.pts, context.arrivalMs)
                                           : VideoInterval(frame.pts, context.arrivalMs);
    m_havePreviousVideo = true;
    m_previousVideoPts = frame.pts;
    m_previousArrivalMs = context.arrivalMs;
  } else {
    const auto word = [&](std::size_t at) {
      return static_cast<std::uint32_t>(frame.audioState[at]) |
             static_cast<std::uint32_t>(frame.audioState[at + 1]) << 8 |
             static_cast<std::uint32_t>(frame.audioState[at + 2]) << 16 |
             static_cast<std::uint32_t>(frame.audioState[at + 3]) << 24;
    };
    d.dwAdpcmStepIndex = word(0);
    d.dwAdpcmPrediction = word(4);
  }
  m_pDescriptors[slot] = d;
  m_pKinds[slot].dwKind = frame.kind;
  m_playPositions[slot] = m_playClock;
  m_wNextSlot = static_cast<std::uint16_t>(slot + 1 == kRecordSlots ? 0 : slot + 1);
  return true;
}

void SetRecordBufferReaders(RecordBufferReaders readers) {
  ReaderHolder& holder = Readers();
  const std::lock_guard guard(holder.lock);
  holder.readers = std::move(readers);
}

RecordBufferReaders GetRecordBufferReaders() {
  ReaderHolder& holder = Readers();
  const std::lock_guard guard(holder.lock);
  return holder.readers;
}

int PutFrameToRecordBuffer(CSystemBuffer& ring, const RecordFrame& frame,
                           const RecordContext& context, platform::Waitable* stop) {
  const RecordBufferReaders readers = GetRecordBufferReaders();
  std::size_t taken = 0;
  for (; taken < readers.size(); ++taken) {
    if (!readers[taken])
      continue;
    platform::Waitable& freeSem = readers[taken]->FreeSem();
    const std::uint32_t got = stop ? platform::WaitAny({stop, &freeSem}, platform::kInfinite)
                                   : (freeSem.Wait() ? 1u : platform::kWaitFailed);
    if (got != 1)
      break;
  }
  const auto giveBack = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (readers[i])
        readers[i]->FreeSem().Release(1);
    }
  };
  if (taken < readers.size()) {
    giveBack(taken);
    return 0;
  }
  if (!ring.Store(frame, context)) {
    giveBack(readers.size());
    return 0;
  }
  for (const auto& reader : readers) {
    if (reader)
      reader->CountStoredFrame();
  }
  for (const auto& reader : readers) {
    if (!reader)
      continue;
    if (reader->IsRecording()) {
      reader->TakeStoredFrame(ring);
    } else {
      reader->FreeSem().Release(1);
    }
  }
  return 1;
}
