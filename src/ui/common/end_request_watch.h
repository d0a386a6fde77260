// The GUI thread's side of the end signals (platform/end_signals.h). Once TERM, HUP or INT has
// asked the program to end, the windows end from the top as a person would end them: each modal
// window on top is closed through its own close road (a dialog's Cancel, a message box's Escape,
// the main window's Close, which finishes the records, writes the settings and tells the device
// the session ends; the login window's Cancel), one after another, until start-up runs out of
// windows and the program ends as after Close (an open menu is closed first). A window opened
// meanwhile (a message box a Cancel raised) is closed the same way when it comes up; a login
// under way at the login window opens no main window, as no session starts once the end has
// begun. A dialog whose close road has not ended it within kForcedEndMs is ended with Cancel, so
// that no modal loop holds the end back for ever; the window whose close is the program's own end
// (the main window, whose Close waits for its engine's steps, each within its limit) is never
// forced.
//
// The first signal begins the program's end before any window closes: from then on nothing new
// starts (app/program_end.h). A signal that comes while the program is ending changes nothing:
// ending at once would cut the records the end is finishing, and the end is bounded as a whole
// (platform::EndBound, from the first signal's arrival: past it the process ends anyway).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>

#include "platform/end_signals.h"

namespace ui {

inline constexpr int kEndStepMs = 50;
inline constexpr std::chrono::milliseconds kForcedEndMs{5000};

class EndRequestWatch final : public QObject {
 public:
  // isProgramEnd: true for the window whose close is the program's own end (never forced).
  // Made on the GUI thread, after the application object.
  EndRequestWatch(platform::EndSignals& endSignals,
                  std::function<bool(const QWidget&)> isProgramEnd);

  // The signal that asked the program to end; 0 while none has.
  int Signal() const { return m_signal; }

 private:
  void OnSignalArrived();
  // Closes the window on top, or forces one that did not close within kForcedEndMs.
  void EndTopWindow();

  platform::EndSignals& m_signals;
  std::function<bool(const QWidget&)> m_isProgramEnd;
  QSocketNotifier* m_notifier = nullptr;  // child object
  QTimer m_steps;
  int m_signal = 0;
  // The window last asked to close, and when.
  QPointer<QWidget> m_asked;
  std::chrono::steady_clock::time_point m_askedAt{};
};

}  // namespace ui
