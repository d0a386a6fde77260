// The program's end, once begun, starts nothing new. It begins with Close (the main window's end
// that ends the program: its close box, the window manager's close, the life time's end) and with
// TERM, HUP or INT. From then on no re-login starts or goes on, no session is built, no stream is
// asked for and no recorder opens a record, whatever the engine's threads meet meanwhile (a stream
// lost or given up after 10 s without a frame or a picture, an alarm, a schedule window, a
// CONNECT): the end takes down the session that runs and finishes the records that are open, and
// a session or record begun during it would only be cut or left empty by it.
#pragma once

namespace app {

// Begins the end, before anything is taken down (GUI thread). A re-login under way is asked to
// stop at once (its waits and requests end where they are); under the lock the kernel thread
// holds from its look at the end to its start of a re-login, so none starts after this. A second
// call does nothing.
void BeginProgramEnd();

// True once the end has begun: BeginProgramEnd, or an end signal that has arrived (told by the
// signal's handler itself, so that a GUI thread held elsewhere does not hold the end's start
// back).
bool ProgramEndBegun();

// ProgramEndBegun for a thread that would start or go on with something: once the end has begun
// the trace says that `routine` goes no further ("<routine> : the program ends; <what> \n") and
// the answer is true.
bool EndStopsHere(const char* routine, const char* what);

}  // namespace app
