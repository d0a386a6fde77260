#include "ui/common/end_request_watch.h"

#include <QApplication>
#include <QDialog>

#include "app/app_seams.h"
#include "app/program_end.h"
#include "app/trace.h"
#include "ui/common/ui_dialog.h"

namespace ui {

EndRequestWatch::EndRequestWatch(platform::EndSignals& endSignals,
                                 std::function<bool(const QWidget&)> isProgramEnd)
    : m_signals(endSignals), m_isProgramEnd(std::move(isProgramEnd)) {
  m_steps.setInterval(kEndStepMs);
  connect(&m_steps, &QTimer::timeout, this, [this] { EndTopWindow(); });
  if (m_signals.IsActive()) {
    m_notifier =
        new QSocketNotifier(static_cast<qintptr>(m_signals.ReadFd()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnSignalArrived(); });
  }
}

void EndRequestWatch::OnSignalArrived() {
  const int signal = m_signals.TakeArrived();
  if (signal == 0)
    return;
  if (m_signal != 0) {
    app::TraceLine(FormatDebugText(
        "EndRequestWatch : signal %d while the program ends; the end goes on \n", signal));
    return;
  }
  m_signal = signal;
  app::TraceLine(FormatDebugText("EndRequestWatch : signal %d asks the program to end \n", signal));
  // Before any window closes: nothing new starts from here on.
  app::BeginProgramEnd();
  m_steps.start();
  EndTopWindow();
}

void EndRequestWatch::EndTopWindow() {
  // An open menu goes first, as a press elsewhere closes it.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return;
  }
  // No modal window: start-up is between two windows (or before the first); the next one is
  // closed when it comes up.
  QWidget* top = QApplication::activeModalWidget();
  if (top == nullptr)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (top != m_asked.data()) {
    m_asked = top;
    m_askedAt = now;
    // Our dialogs, and the main window, end through their close box's road; Qt's own dialogs
    // (message boxes, choosers) as by Escape, which every one of them takes.
    auto* dialog = qobject_cast<QDialog*>(top);
    if (dialog != nullptr && qobject_cast<UiDialog*>(top) == nullptr)
      dialog->reject();
    else
      top->close();
    return;
  }
  if ((m_isProgramEnd && m_isProgramEnd(*top)) || now - m_askedAt < kForcedEndMs)
    return;
  m_askedAt = now;
  app::TraceLine("EndRequestWatch : a window did not end by its own road; ended with Cancel \n");
  if (auto* ours = qobject_cast<UiDialog*>(top))
    ours->EndDialog(IDCANCEL);
  else if (auto* dialog = qobject_cast<QDialog*>(top))
    dialog->done(QDialog::Rejected);
  else
    top->hide();
}

}  // namespace ui
