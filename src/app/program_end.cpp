/*
 * Sets a one-shot end flag in the data block and asks the re-login thread to stop; ProgramEndBegun
 * reads that flag or the first end signal, and EndStopsHere adds a trace line to that check.
 */
#include "app/program_end.h"

#include <mutex>
#include <string>

#include "app/app_data.h"
#include "app/engine_threads.h"
#include "app/trace.h"
#include "platform/end_signals.h"

namespace app {

void BeginProgramEnd() {
  if (!g_lpApp) {
    return;
  }
  CAppData& app = *g_lpApp;
  const std::lock_guard reLoginStart(app.m_reLoginStartLock);
  // exchange returns the old value, so only the first call passes.
  if (app.m_bEndBegun.exchange(true)) {
    return;
  }
  TraceLine("BeginProgramEnd : the program ends; no re-login, session or record starts \n");
  RequestEngineThreadStop(app.h_ReLoginThread);
}

bool ProgramEndBegun() {
  // The signal is checked first, so the answer holds even without a data block.
  return platform::EndSignals::FirstArrived() != 0 || (g_lpApp && g_lpApp->m_bEndBegun.load());
}

bool EndStopsHere(const char* routine, const char* what) {
  if (!ProgramEndBegun()) {
    return false;
  }
  TraceLine(std::string(routine) + " : the program ends; " + what + " \n");
  return true;
}

}  // namespace app
