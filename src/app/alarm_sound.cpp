/*
 * Starts and stops the alarm sound's playing thread, always under AlarmSoundLock. Start signals
 * the old stop event, ends the old thread, loads the settings' sound, stores fresh done and stop
 * events, hands the done event to the media hooks, then starts a thread on the loaded sound. Stop
 * stops a pending sound and ends the thread.
 */
#include "app/alarm_sound.h"

#include <memory>
#include <string>

#include "app/app_data.h"
#include "app/app_seams.h"
#include "app/engine_threads.h"
#include "app/main_window_state.h"
#include "app/trace.h"
#include "media/audio/alarm_wav.h"

namespace app {

std::mutex& AlarmSoundLock() {
  static std::mutex lock;
  return lock;
}

void AlarmSound::EndThread() {
  CAppData& app = *g_lpApp;
  StopEngineThread("OnAlarmSound", "h_PlayAudioWavThread", app.h_PlayAudioWavThread,
                   app.h_PlayAudioWavThreadId, kAlarmSoundStopMs);
}

void AlarmSound::Stop() {
  if (!g_lpApp)
    return;
  const std::lock_guard lock(AlarmSoundLock());
  StopPendingAlarmSound(*g_lpApp);
  EndThread();
}

bool AlarmSound::Start() {
  if (!g_lpApp)
    return false;
  CAppData& app = *g_lpApp;
  const std::lock_guard lock(AlarmSoundLock());
  // The old sound thread ends before its events are replaced; one given up keeps its own events
  // and its share of the old sound.
  SignalEvent(app.m_hAlarmWavStopEvent);
  EndThread();
  const CSettingINI& settings = app.m_SettingINI;
  const std::string path = settings.LockedText(settings.m_strAlarmWavPath);
  const std::string programDir = settings.LockedText(settings.m_strProgramDir);
  if (!app.m_AlarmWav.LoadAlarmWav(path, programDir))
    return false;
  // Both events are auto-reset and start unsignalled; the thread's closure holds its own shared
  // copies, so a thread given up later keeps them after the fields are replaced.
  auto done = std::make_shared<platform::Event>(platform::ResetMode::Auto, false);
  auto stopSound = std::make_shared<platform::Event>(platform::ResetMode::Auto, false);
  StoreHandle(app.m_hAlarmWavEvent, done);
  StoreHandle(app.m_hAlarmWavStopEvent, stopSound);
  if (const MediaEngineHooks hooks = MediaHooks(); hooks.setAlarmSoundEvent)
    hooks.setAlarmSoundEvent(done);
  const bool started = StartEngineThread(
      app.h_PlayAudioWavThread, app.h_PlayAudioWavThreadId, "PlayAudioWavThread",
      [sound = app.m_AlarmWav.Sound(), done, stopSound](platform::StopToken stop) {
        return PlayAudioWavThread(sound, *done, *stopSound, stop);
      });
  // On failure the new events stay stored, but m_bAlarmWavPending is not set.
  if (!started) {
    TraceLine("Create the h_PlayAudioWavThread failed, error \n");
    return false;
  }
  app.m_bAlarmWavPending = 1;
  return true;
}

}  // namespace app
