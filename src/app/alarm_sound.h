// The alarm sound the main window plays while an alarm is shown: on the alarm's start the sound
// file of the settings is loaded and PlayAudioWavThread plays it until the alarm's end (or a
// click on the window) tells it to stop.
//
// A sound thread that did not end within kAlarmSoundStopMs (media/audio/alarm_wav.h) is given
// up. It plays on from its own share of the sound it was started with, so the next alarm loads
// and plays its sound on a new thread all the same.
//
// GUI thread; each call waits at most kAlarmSoundStopMs for the old thread, and for a reload
// under way on the kernel thread (which waits as long for the thread it ends).
#pragma once

#include <mutex>

namespace app {

// Held through every load of the alarm sound together with the change of its thread and events:
// the alarm's start and end here (GUI thread) and the kernel thread's reload (mailbox code 4,
// ReloadAlarmSound) load the one sound of the data block, replace its events and end its thread;
// one of them never copies the sound while the other replaces it.
std::mutex& AlarmSoundLock();

class AlarmSound {
 public:
  // The alarm began: the old sound thread is told to stop and ended (or given up), the sound file
  // of the settings (or the program folder's alarm.wav) is loaded, and a new thread plays it
  // with fresh buffer-done and stop events. False, and nothing started, when there is no data
  // block, the sound cannot be loaded or its thread cannot start.
  bool Start();
  // The alarm ended: a pending sound is told to stop and its thread is ended (or given up).
  void Stop();

 private:
  static void EndThread();
};

}  // namespace app
