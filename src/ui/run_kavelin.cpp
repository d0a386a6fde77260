#include "ui/run_kavelin.h"

#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <optional>
#include <string>

#include "app/kavelin_app.h"
#include "app/trace.h"
#include "media/media_hooks.h"
#include "media/recording_hooks.h"
#include "platform/audio_alsa/alsa_audio_out.h"
#include "platform/display.h"
#include "platform/end_signals.h"
#include "platform/message_box.h"
#include "ui/common/app_style.h"
#include "ui/common/end_request_watch.h"
#include "ui/common/held_keys.h"
#include "ui/common/qt_message_box.h"
#include "ui/login/login_window.h"
#include "ui/main/kavelin_dlg.h"
#include "ui/main/kavelin_main_window.h"

namespace ui {
namespace {

// Past the end's bound: said on the standard error first (a plain write, which takes no lock a
// held thread could keep), then in the trace, and the process ends.
void EndOverrun(int signal, const std::function<void(int)>& endProcess) {
  const std::string text = FormatDebugText(
      "the program did not end within %u s of signal %d; it ends now, and its next start "
      "finishes the records this cuts \n",
      platform::kEndBoundMs / 1000u, signal);
  const std::string said = "kavelin: " + text;
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said.data(), said.size());
  app::TraceLine("RunKavelin : " + text);
  if (endProcess)
    endProcess(signal);
  else
    platform::EndBySignal(signal);
}

}  // namespace

int RunKavelin(int argc, char** argv, KavelinWindows windows, int* endingSignal,
               EndBoundParts endBound) {
  // Caught before anything else runs: a signal during start-up ends the program at its first
  // window instead of killing it. The end it asks for is bounded from its arrival on, whatever
  // the program's threads are doing then.
  platform::EndSignals endSignals;
  platform::EndBound bound(endBound.clock != nullptr ? *endBound.clock : app::Clock(),
                           platform::kEndBoundMs,
                           [endProcess = std::move(endBound.endProcess)](int signal) {
                             EndOverrun(signal, endProcess);
                           });
  std::optional<QApplication> application;
  if (QApplication::instance() == nullptr)
    application.emplace(argc, argv);
  // The windows Qt draws itself (message boxes, choosers, the sheets) take the skin's colours.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    InstallAppStyle(*app);
  // A held key is one press in every window and message box of the program.
  InstallHeldKeyFilter();

  platform::SetMessageBox(std::make_shared<QtMessageBox>());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    platform::SetDisplayCaps(platform::DisplayCaps{qRound(screen->logicalDotsPerInchX()),
                                                   qRound(screen->logicalDotsPerInchY())});
  platform::InstallAlsaAudioOut();
  InstallMediaEngineThreads();
  InstallRecorders();

  // The ports every window's requests go through, bound to the program's engine once, here;
  // the windows hand them on to the dialogs they open. The program's own login and main windows
  // are installed where no stand-in is given.
  const ports::LoginEngine loginPort = ports::LoginEngine::Defaults();
  const ports::MainWindowEngine mainWindowPort = ports::MainWindowEngine::Defaults();
  const ports::SysConfEngine sysConfPort = ports::SysConfEngine::Defaults();
  app::SetLoginWindow(windows.login ? windows.login : login::MakeLoginWindow(loginPort));
  app::SetMainWindow(windows.main ? windows.main
                                  : MakeKavelinMainWindow(mainWindowPort, sysConfPort));

  // The main window's Close is the program's end: it is asked once and never forced.
  EndRequestWatch endWatch(endSignals, [](const QWidget& window) {
    return qobject_cast<const CKavelinDlg*>(&window) != nullptr;
  });

  theApp.InitInstance();  // false once the main window has closed: no loop runs after it
  const int code = theApp.ExitInstance();
  if (endingSignal != nullptr)
    *endingSignal = platform::EndSignals::FirstArrived();

  app::SetMainWindow(nullptr);
  app::SetLoginWindow(nullptr);
  platform::SetMessageBox(nullptr);
  platform::SetDisplayCaps(std::nullopt);
  return code;
}

}  // namespace ui
