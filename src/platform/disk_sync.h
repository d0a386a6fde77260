// The one place the program asks the system to put what it wrote on the disk: a record's tail, a
// file written atomically and its folder. A sync may take as long as the disk needs (seconds on a
// network share or a USB disk): no thread that the live picture or a window waits for calls it.
// Tests and the benchmarks put a call of their own in its place, to make a sync slow, held or
// failing where a real disk cannot show it.
#pragma once

#include <functional>

namespace platform {

enum class SyncKind {
  kData,  // the file's bytes and size (fdatasync)
  kAll,   // also the rest of its metadata; for a folder, the names in it (fsync)
};

// fdatasync(2) or fsync(2) of fd, tried again while a signal interrupts it; true when it
// succeeded (errno set otherwise).
bool SyncToDisk(int fd, SyncKind kind);

// Replaces the system's call for the whole process (an empty function restores it). The call
// returns 0, or -1 with errno set, as the system's does.
using SyncCall = std::function<int(int fd, SyncKind kind)>;
void SetSyncCall(SyncCall call);

}  // namespace platform
