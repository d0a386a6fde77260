// Records cut short. A record file whose writer ended without finishing it (a crash, a kill, a
// power cut, or the program ending abnormally with a user record left open across DISCONNECT)
// holds its header, still saying frame count 0, and its whole frames with their descriptors,
// but no index, no trailer and no counts: no player can index it. The frames are on disk; at
// its next start the program finishes such files of its record folder in the record format:
// the whole frames kept, a frame cut short dropped, then the index, the trailer and the
// header's frame count and end second, as a stop would have written them. An alarm record so
// finished is entered in the alarm database. A file another running copy of the program still
// writes holds its lock (CreateRecordFile) and is left alone, as is every file whose header is
// not one a recorder writes while recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/record/vs4_format.h"

enum class UnfinishedResult {
  kNotUnfinished,  // a finished record, or not a record file of this program: left as it is
  kInUse,          // another copy of the program writes it: left as it is
  kFinished,       // finished with its whole frames
  kRemoved,        // a user or schedule record of no whole frame: removed, as a stop removes it
  kFailed,         // could not be opened for writing or written
};

struct UnfinishedRecord {
  std::string path;
  UnfinishedResult result = UnfinishedResult::kNotUnfinished;
  Vs4FileHeader header;            // as finished
  std::uint64_t droppedBytes = 0;  // of a frame cut short
};

// Finishes the record file at path when it is a record cut short.
UnfinishedRecord FinishUnfinishedRecord(const std::string& path);

// Start-up: finishes every record cut short among the ".vs4" files of folder, enters the alarm
// records among them in the alarm database of programDir, and traces each. Returns what it
// found, finished or not.
std::vector<UnfinishedRecord> FinishUnfinishedRecords(const std::string& folder,
                                                      const std::string& programDir);
