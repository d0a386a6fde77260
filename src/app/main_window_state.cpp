/*
 * Small accessors that read and write fields of the application data block for the main window:
 * connection state, hot-point mode, the pending alarm sound, the published window, and the stream
 * counters.
 */
#include "app/main_window_state.h"

#include "app/app_data.h"
#include "app/engine_threads.h"

namespace app {

bool SessionUp(const CAppData& app) {
  return app.m_bConnected.load() != 0;
}

void SetHotPoint(CAppData& app, bool on) {
  // The mode (2 on, 1 off) and the flag are set together; HotPointOn reads only the mode.
  app.m_byHotPointMode = on ? 2 : 1;
  app.m_bHotPointOn = on ? 1 : 0;
}

bool HotPointOn(const CAppData& app) {
  return app.m_byHotPointMode.load() == 2;
}

void StopPendingAlarmSound(CAppData& app) {
  // The stop event is signalled only while a sound is pending, and the pending mark is cleared
  // after it.
  if (app.m_bAlarmWavPending.load() == 0)
    return;
  SignalEvent(app.m_hAlarmWavStopEvent);
  app.m_bAlarmWavPending = 0;
}

void PublishMainWindow(CAppData& app, CKavelinDlg& window, platform::WindowHandle handle) {
  app.m_hWndMainDialog = handle;
  app.lp_wndMainDialog = &window;
}

void WithdrawMainWindow(CAppData& app, const CKavelinDlg& window) {
  // Only the window that is currently published is withdrawn, so a window closing late cannot
  // clear its successor's registration.
  if (app.lp_wndMainDialog.load() != &window)
    return;
  app.lp_wndMainDialog = nullptr;
  app.m_hWndMainDialog = platform::kNoWindow;
}

// The start tick is recorded and all byte, rate and frame counters are zeroed.
void BeginStreamMeasures(CAppData& app, std::uint32_t tick) {
  app.m_dwStreamStartTick = tick;
  app.m_lReceivedBytes = 0;
  app.m_dwBitRate = 0;
  app.m_dwDisplayedFrames = 0;
  app.m_dwShownFrames = 0;
  app.m_dwFrameCountSnapshot = 0;
  app.m_dwReceiverCounterB = 0;
}

}  // namespace app
