/*
 * Records each IMainWindowSink call as text such as "SetConnectButtonState(1)" in m_calls under
 * m_mutex and notifies m_called. Tests can then list the calls, count them, filter them by prefix
 * or wait for a number of them. ShowImage and RefreshRecordButton also run hooks a test may set.
 * StatusText returns the text from the last ShowStatusText, or empty after ClearStatusText.
 */
#include "platform/testing/recording_main_window_sink.h"

#include <chrono>

namespace platform::testing {

void RecordingMainWindowSink::Record(std::string call) {
  {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  // Notified after the lock is released; WaitForCount re-checks the count itself.
  m_called.notify_all();
}

void RecordingMainWindowSink::RunHook(const std::function<void()>& hook) {
  // The hook is copied under the lock and run without it, so a hook that calls into the sink does
  // not take m_mutex twice and may be replaced meanwhile.
  std::function<void()> copy;
  {
    std::lock_guard lock(m_mutex);
    copy = hook;
  }
  if (copy) {
    copy();
  }
}

void RecordingMainWindowSink::ShowImage() {
  Record("ShowImage()");
  // Recorded before the hook runs, so the hook already sees this call in Calls.
  RunHook(m_showImageHook);
}

void RecordingMainWindowSink::ShowStatusText(const std::string& text) {
  {
    std::lock_guard lock(m_mutex);
    // Stored separately from the recorded call, for StatusText.
    m_statusText = text;
  }
  Record("ShowStatusText(" + text + ")");
}

void RecordingMainWindowSink::ClearStatusText() {
  {
    std::lock_guard lock(m_mutex);
    m_statusText.clear();
  }
  Record("ClearStatusText()");
}

void RecordingMainWindowSink::ArrangeControls() {
  Record("ArrangeControls()");
}

void RecordingMainWindowSink::RefreshPanelButtons() {
  Record("RefreshPanelButtons()");
}

void RecordingMainWindowSink::ExitFullScreen() {
  Record("ExitFullScreen()");
}

int RecordingMainWindowSink::ApplyResolutionMode(int mode) {
  Record("ApplyResolutionMode(" + std::to_string(mode) + ")");
  // Returns 1 as the interface describes, whatever the mode.
  return 1;
}

void RecordingMainWindowSink::ModifyMainDialogSize() {
  Record("ModifyMainDialogSize()");
}

void RecordingMainWindowSink::SetConnectButtonState(int state) {
  Record("SetConnectButtonState(" + std::to_string(state) + ")");
}

void RecordingMainWindowSink::ShowStreamTimeControl(bool show) {
  // The flag is recorded as "1" or "0".
  Record(std::string("ShowStreamTimeControl(") + (show ? "1" : "0") + ")");
}

void RecordingMainWindowSink::RefreshRecordButton() {
  Record("RefreshRecordButton()");
  RunHook(m_refreshRecordButtonHook);
}

void RecordingMainWindowSink::CloseConfigSheet() {
  Record("CloseConfigSheet()");
}

void RecordingMainWindowSink::SnapshotNotTaken() {
  Record("SnapshotNotTaken()");
}

void RecordingMainWindowSink::SetShowImageHook(std::function<void()> hook) {
  std::lock_guard lock(m_mutex);
  m_showImageHook = std::move(hook);
}

void RecordingMainWindowSink::SetRefreshRecordButtonHook(std::function<void()> hook) {
  std::lock_guard lock(m_mutex);
  m_refreshRecordButtonHook = std::move(hook);
}

std::vector<std::string> RecordingMainWindowSink::Calls() {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

// A prefix such as "ShowStatusText(" matches every status call whatever its text.
std::vector<std::string> RecordingMainWindowSink::CallsStartingWith(const std::string& prefix) {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> matching;
  for (const std::string& call : m_calls) {
    if (call.starts_with(prefix)) {
      matching.push_back(call);
    }
  }
  return matching;
}

std::size_t RecordingMainWindowSink::Count() {
  std::lock_guard lock(m_mutex);
  return m_calls.size();
}

std::size_t RecordingMainWindowSink::CountOf(const std::string& prefix) {
  // Filters a copy of the calls and counts it, taking the lock once.
  return CallsStartingWith(prefix).size();
}

std::string RecordingMainWindowSink::StatusText() {
  std::lock_guard lock(m_mutex);
  return m_statusText;
}

bool RecordingMainWindowSink::WaitForCount(std::size_t count, std::uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  // False when timeoutMs passes first; calls made before the wait began count toward the total.
  return m_called.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_calls.size() >= count; });
}

void RecordingMainWindowSink::Clear() {
  std::lock_guard lock(m_mutex);
  // Only the calls are cleared; the status text and the hooks stay.
  m_calls.clear();
}

}  // namespace platform::testing
