// The kavelin program.
#include "platform/end_signals.h"
#include "ui/run_kavelin.h"

int main(int argc, char** argv) {
  int endingSignal = 0;
  const int code = ui::RunKavelin(argc, argv, {}, &endingSignal);
  // Ended on TERM, HUP or INT: the program has ended as Close ends it; the process ends by the
  // signal, as whoever sent it expects.
  if (endingSignal != 0)
    platform::EndBySignal(endingSignal);
  return code;
}
