/*
 * Paces the live stream's decoded pictures and audio blocks off the main timer ticks. Each loop
 * waits for its tick, takes a filled slot of the decoded ring from a "Rel" semaphore, uses it and
 * hands the slot back by releasing the matching semaphore. The picture loop also waits for
 * FinishShowImageJobEvent first, so a slot stays the current picture until its show job ends.
 * DecideShow, ShowSpacing and NextShowStart choose from a slot's interval and the backlog when a
 * picture is shown and keep the show clock on a steady grid.
 */
#include "media/show_pacing.h"

#include <algorithm>

#include "app/app_data.h"
#include "app/kernel_threads.h"
#include "app/trace.h"
#include "media/audio/wave_out_player.h"

namespace {

// Intervals at or above these are shown at once without timing: 133 ms with avSwitchOption 1, 2500
// ms with any other option.
constexpr std::uint16_t kVideoOnlyShowAtOnceMs = 133;
constexpr std::uint16_t kShowAtOnceMs = 2500;

// Every handle and buffer the picture loop touches must be present, or RunShowImageData returns 0
// without waiting on anything.
bool Ready(const PacingSetup& s) {
  const CAppData* app = s.app;
  const app::SessionHandles& h = s.handles;
  return app != nullptr && s.slotInfo != nullptr && h.ReceiverStartedEvent && h.ShowStopEvent &&
         h.FinishShowImageJobEvent && h.JPEGImageBufferSemaphore && h.JPEGImageBufferRelSemaphore &&
         h.MainTimerTickEvent[0] && app->m_pImageBuffer && app->m_pFrameInfoBlocks;
}

}  // namespace

// Above kCatchUpBacklog waiting slots the interval is halved to drain the backlog; for example, 41
// ms becomes 20 ms under integer division.
std::uint16_t ShowSpacing(std::uint16_t interval, std::uint32_t waiting) {
  return waiting > kCatchUpBacklog ? static_cast<std::uint16_t>(interval / 2) : interval;
}

// Checks run in order: the no-previous-picture marker, then a long interval, then the elapsed
// ticks. Example: interval 40, a small backlog, last 1000; at now 1035 the 35 ms elapsed give
// kWait, and at 1041 the result is kNowRestartClock.
ShowDecision DecideShow(std::uint16_t interval, std::uint8_t avSwitchOption, std::uint32_t waiting,
                        std::uint32_t last, std::uint32_t now) {
  if (interval == kNoPreviousPicture)
    return ShowDecision::kFirstAfterDelay;
  if ((avSwitchOption == 1 && interval >= kVideoOnlyShowAtOnceMs) ||
      (avSwitchOption != 1 && interval >= kShowAtOnceMs)) {
    return ShowDecision::kNow;
  }
  return platform::TickElapsed(last, now) >= ShowSpacing(interval, waiting)
             ? ShowDecision::kNowRestartClock
             : ShowDecision::kWait;
}

// Moves the clock by one spacing so shows stay on a grid, unless now is a whole spacing past that
// due time. Example: last 1000, spacing 40: at now 1045, due 1040 is only 5 behind and is kept; at
// 1090 it is 50 behind and the clock restarts at 1090.
std::uint32_t NextShowStart(std::uint16_t spacing, std::uint32_t last, std::uint32_t now) {
  const std::uint32_t due = last + spacing;
  return platform::TickElapsed(due, now) < std::max<std::uint32_t>(spacing, 1) ? due : now;
}

std::uint32_t RunShowImageData(const PacingSetup& s, const platform::StopToken& stop) {
  if (!Ready(s))
    return 0;
  CAppData& app = *s.app;
  const app::SessionHandles& h = s.handles;
  platform::IClock& clock = s.clock ? *s.clock : platform::RealClock();
  platform::Waitable* const stopEvent = &stop.StopEvent();
  // Index 0 means the receiver has started; ShowStopEvent or a stop request ends the thread before
  // any picture.
  if (clock.WaitAny({h.ReceiverStartedEvent.get(), h.ShowStopEvent.get(), stopEvent},
                    platform::kInfinite) != 0) {
    return 0;
  }
  std::uint16_t read = 0;
  bool inHand = false;
  std::uint32_t last = clock.Ticks();
  // Bounded by the session: every wait ends on ShowStopEvent or the stop request.
  while (true) {
    // Indices 0 and 1 are the stop events and 2 is the tick; a timeout loops back so the stop
    // events are looked at again.
    const std::uint32_t tick = clock.WaitAny(
        {h.ShowStopEvent.get(), stopEvent, h.MainTimerTickEvent[0].get()}, kTickWaitMs);
    if (tick == 0 || tick == 1)
      return 0;
    if (tick != 2)
      continue;
    // inHand keeps a taken slot across kWait retries, so one slot never takes the semaphore twice.
    if (!inHand) {
      if (clock.WaitAny({h.ShowStopEvent.get(), h.JPEGImageBufferRelSemaphore.get(), stopEvent},
                        platform::kInfinite) != 1) {
        return 0;
      }
      inHand = true;
    }
    const ImageSlotInfo& info = s.slotInfo->image[read];
    const std::uint32_t now = clock.Ticks();
    const std::uint32_t waiting = h.JPEGImageBufferRelSemaphore->Count();
    const std::uint16_t spacing = ShowSpacing(info.wInterval, waiting);
    switch (DecideShow(info.wInterval, s.avSwitchOption, waiting, last, now)) {
      case ShowDecision::kFirstAfterDelay:
        // The first picture waits kFirstPictureDelayMs, and its clock starts after that delay.
        if (clock.WaitAny({h.ShowStopEvent.get(), stopEvent}, kFirstPictureDelayMs) !=
            platform::kWaitTimeout) {
          return 0;
        }
        last = clock.Ticks();
        break;
      case ShowDecision::kNowRestartClock:
        last = NextShowStart(spacing, last, now);
        break;
      case ShowDecision::kNow:
        break;
      case ShowDecision::kWait:
        DebugPrint("Show_Image_Data_Thread: Find out timestamp, Continue \n");
        // Early: sleep until the picture is due, then take the next tick as before, instead of
        // looking again on every tick in between.
        if (clock.WaitAny({h.ShowStopEvent.get(), stopEvent},
                          spacing - platform::TickElapsed(last, now)) != platform::kWaitTimeout) {
          return 0;
        }
        continue;
    }
    app.m_dwDisplayedFrames.fetch_add(1);
    app.m_dwShownFrames.fetch_add(1);
    app.m_dwVideoTime = info.dwTimeStamp;
    app.m_pCurrentPicture = app.m_pImageBuffer.get() + std::size_t{read} * kDecodedImageBytes;
    app.m_pCurrentFrameInfo =
        app.m_pFrameInfoBlocks.get() + std::size_t{read} * kFrameInfoBlockBytes;
    read = static_cast<std::uint16_t>((read + 1) % kDecodedRingSlots);
    inHand = false;
    if (s.imageReady)
      s.imageReady();
    // The slot is released back to the producer only after its show job ends, so a shown picture
    // is not overwritten.
    if (clock.WaitAny({h.ShowStopEvent.get(), h.FinishShowImageJobEvent.get(), stopEvent},
                      platform::kInfinite) != 1) {
      return 0;
    }
    h.JPEGImageBufferSemaphore->Release(1);
  }
}

std::uint32_t RunPlayAudioData(const PacingSetup& s, const platform::StopToken& stop) {
  CAppData* appPointer = s.app;
  const app::SessionHandles& h = s.handles;
  if (appPointer == nullptr || s.slotInfo == nullptr || !h.EndofPlayAudioEvent ||
      !h.JPEGAudioBufferSemaphore || !h.JPEGAudioBufferRelSemaphore || !h.MainTimerTickEvent[1]) {
    return 0;
  }
  CAppData& app = *appPointer;
  platform::IClock& clock = s.clock ? *s.clock : platform::RealClock();
  platform::Waitable* const stopEvent = &stop.StopEvent();
  if (s.player)
    s.player->Open();
  // Every exit after Open goes through finish, so the player is always closed.
  const auto finish = [&] {
    if (s.player)
      s.player->Close();
    return 0u;
  };
  std::uint16_t read = 0;
  std::uint32_t playSlot = 0;
  bool inHand = false;
  while (true) {
    // Checked before waiting so an end already signalled stops the loop at once.
    if (h.EndofPlayAudioEvent->IsSet() || stop.StopRequested())
      return finish();
    const std::uint32_t tick = clock.WaitAny(
        {h.EndofPlayAudioEvent.get(), stopEvent, h.MainTimerTickEvent[1].get()}, kTickWaitMs);
    if (tick == 0 || tick == 1)
      return finish();
    if (tick != 2)
      continue;
    if (!inHand) {
      if (clock.WaitAny(
              {h.EndofPlayAudioEvent.get(), h.JPEGAudioBufferRelSemaphore.get(), stopEvent},
              platform::kInfinite) != 1) {
        return finish();
      }
      inHand = true;
    }
    app.m_dwAudioTime = s.slotInfo->audio[read].dwTimeStamp;
    if (s.avSwitchOption != 1 && s.player) {
      // The block's samples: two per ADPCM byte behind the 64-byte header. The compose thread
      // refuses shorter frames and longer blocks, so the count neither wraps nor passes a block.
      const std::uint32_t frameLength = app.m_wAudioFrameLength.load();
      // (frameLength − 64) ADPCM bytes give twice as many two-byte samples, 4·frameLength − 256
      // bytes; for example, a length of 100 gives 144.
      const std::uint32_t bytes = frameLength >= kAudioDataOffset ? frameLength * 4 - 256 : 0;
      if (bytes > 0 && bytes <= CWaveOutPlayer::kBlockBytes) {
        s.player->Play(playSlot, read, static_cast<std::uint16_t>(bytes));
      }
      // playSlot moves only when audio is handed to the player, apart from read.
      playSlot = (playSlot + 1) % kDecodedRingSlots;
      if (s.avSwitchOption == 3) {
        DebugPrint("Play_Audio_Data: AV Diff = %d \n",
                   static_cast<int>(app.m_dwAudioTime.load() - app.m_dwVideoTime.load()));
      }
    }
    read = static_cast<std::uint16_t>((read + 1) % kDecodedRingSlots);
    inHand = false;
    h.JPEGAudioBufferSemaphore->Release(1);
    if (s.avSwitchOption == 2 && s.imageReady)
      s.imageReady();
  }
}

// g_lpApp must be set. avSwitchOption is read once here, so a change takes effect only when the
// thread next starts.
PacingSetup PacingSetupFromApp() {
  PacingSetup s;
  s.app = g_lpApp.get();
  s.handles = app::TakeSessionHandles(*g_lpApp);
  s.slotInfo = &SlotInfo();
  s.avSwitchOption = g_lpApp->m_SettingINI.m_byAvSwitchOption;
  s.player = LiveAudioPlayer();
  s.imageReady = [] { MessageTrigger(static_cast<std::uint8_t>(kKernelImageReady)); };
  return s;
}

std::uint32_t Show_Image_Data_Thread(platform::StopToken stop) {
  PacingSetup s = PacingSetupFromApp();
  // The image-ready trigger is replaced by one that carries this thread's stop token.
  s.imageReady = [stop] { MessageTrigger(static_cast<std::uint8_t>(kKernelImageReady), stop); };
  return RunShowImageData(s, stop);
}

std::uint32_t Thread_Play_Audio_Data(platform::StopToken stop) {
  PacingSetup s = PacingSetupFromApp();
  s.imageReady = [stop] { MessageTrigger(static_cast<std::uint8_t>(kKernelImageReady), stop); };
  return RunPlayAudioData(s, stop);
}
