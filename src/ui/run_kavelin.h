// The program: the Qt application, the message box service, the sound device, the media
// engine's threads and the recorders, the login and main windows; then start-up and shut-down
// as the application object runs them.
#pragma once

#include <functional>
#include <memory>

#include "app/app_seams.h"
#include "platform/clock.h"

namespace ui {

// Windows to run in place of the program's own (tests pass stand-ins); null takes the program's.
struct KavelinWindows {
  std::shared_ptr<app::ILoginWindow> login;
  std::shared_ptr<app::IMainWindow> main;
};

// The bound of the end a signal asks for (platform::EndBound): the clock it is counted on and
// how the process ends past it. Empty members take the program's own: the application's clock
// (app::Clock) and platform::EndBySignal. Tests pass their own.
struct EndBoundParts {
  platform::IClock* clock = nullptr;
  std::function<void(int signal)> endProcess;
};

// Runs the program and returns its exit code. Makes the QApplication unless one exists. TERM,
// HUP and INT end the program as Close ends it (platform/end_signals.h); the signal that did, 0
// when none, goes to *endingSignal, for the process to end by it once this returns. An end that
// has not come platform::kEndBoundMs after the signal is cut: the trace and the standard error
// say so, and endBound's endProcess ends the process by the signal.
int RunKavelin(int argc, char** argv, KavelinWindows windows = {}, int* endingSignal = nullptr,
               EndBoundParts endBound = {});

}  // namespace ui
