// The alarm sound the main window plays while an alarm is shown: on the alarm's start the sound
// file of the settings is loaded and PlayAudioWavThread plays it until the alarm's end (or a
// click on the window) tells it to stop.
//
// A sound thread that did not end within kAlarmSoundStopMs (media/audio/alarm_wav.h) is given
// up. It plays on from its own share of the sound it was started with, so the next alarm loads
// and plays its sound on a new thread all the same.
//
// GUI thread; each call waits at most kAlarmSoundStopMs for the old thread.
#pragma once

namespace app {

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
