// Records cut short. A record file whose writer ended without finishing it (a crash, a kill, a
// power cut) holds its header, still saying frame count 0, and its whole frames with their
// descriptors, but no index, no trailer and no counts: no player can index it. At its next
// start the program finishes such files of its record folder as a stop would have: the whole
// frames kept, what the cut left after them dropped, then the index, the trailer and the
// header's frame count and end second. An alarm record so finished is entered in the alarm
// database before its file looks finished, and a file the list names already is not entered
// again: a start cut short leaves the next one every alarm record to finish and enter once. A
// record file of the program's own naming cut before its first write (0 bytes) is removed as a
// stop removes a record of no frame; an alarm one becomes the record of no frame (80 bytes) with
// its entry. A record of no frame looks finished once its trailer is written, so an alarm one's
// entry goes in before its trailer. A record whose header a stop finished but whose index and
// trailer a power cut lost (nothing, zeros or their first bytes after the whole frames its
// header counts) gets them written again under its header as it is. The program writes such a
// header only once the tail is on the disk, so that file was left by an earlier build, which
// entered a record after its header: an alarm one the list does not hold is entered.
//
// A file is finished only when what follows its last whole frame is what a cut write leaves
// (ClassifyCutRecord of the record format), and only through the descriptor it was looked at
// and locked through. Every other file is left byte for byte as it is and named in the trace
// with the reason: a damaged one, one that is not a regular file (a FIFO, a symbolic link), one
// the program may not write or cannot lock, one that has another name as well (a hard link: a
// cut write of the program never has one), one another running copy of the program writes (it
// holds its lock, CreateRecordFile). Finished records (also one with a finished header that
// is damaged otherwise than a cut leaves it) and files whose header is no recorder's are passed
// over without a word.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/record/record_sink.h"
#include "media/record/vs4_format.h"

enum class UnfinishedResult {
  kNotUnfinished,  // a finished record, or a file whose header no recorder writes
  kLeftAlone,      // damaged, no regular file, not to be written or locked: left as it is
  kInUse,          // another copy of the program holds its lock: left as it is
  kFinished,       // finished with its whole frames (an alarm one of 0 bytes: of no frame)
  kRemoved,        // a user or schedule record of no frame: removed, as a stop removes it
  kFailed,         // a write or the removal failed
  kNotEntered,     // an alarm record the alarm database could not take: left cut short
};

struct UnfinishedRecord {
  std::string path;
  UnfinishedResult result = UnfinishedResult::kNotUnfinished;
  std::string reason;              // why it was left alone or failed; how it was cut
  Vs4FileHeader header;            // as finished
  std::uint64_t droppedBytes = 0;  // after the last whole frame, cut away
};

// What the live recorder takes from the settings for a record's header and its alarm entry:
// the server address text ("Server Name") and the AV option, as start-up loaded them.
struct RecordSettings {
  std::string serverAddress;
  std::uint8_t avOption = 3;
};

// The server text of the alarm entry of a record finished at start-up. The live recorder
// enters the settings' server text and writes its address bytes into the header (zeros for a
// host name): the settings' text when it gives the header's bytes, else the header's address.
std::string AlarmEntryServer(const std::array<std::uint8_t, 4>& headerAddress,
                             const std::string& settingsServer);

// Finishes the record file at path when it is a record cut short (or a 0-byte one of the
// program's own naming).
UnfinishedRecord FinishUnfinishedRecord(const std::string& path,
                                        const RecordSettings& settings = {},
                                        const RecordFileCalls& calls = RecordFileCalls::System());

// Why the finish leaves the file at path as it is whatever it holds, as far as this process may
// tell (a symbolic link, no regular file, a file it may not write or that has another name as
// well), through the same calls but without taking the file's lock; "" when it would finish a
// record cut short there.
std::string FinishRefusal(const std::string& path,
                          const RecordFileCalls& calls = RecordFileCalls::System());

// Whether the index and trailer a file holds in full were synced to the disk before it is handed
// to FinishRecordFiles: by the live alarm end, which syncs its record's tail and closes the file
// before it enters and finishes it there. Those of a file an earlier run left are synced once
// more before its header is written.
enum class TailsOnDisk { kUnknown, kSynced };

// Finishes the records cut short among the files at paths and traces each file it finished,
// removed or left alone. The alarm records among them are entered in the alarm database of
// programDir in one rewrite first, then finished; one the database could not take is left cut
// short (kNotEntered), so that no record looks finished on the disk while its entry is not
// there. The files are written in rounds, not one after another: every tail, one round of
// syncs (all at once), every header, one more, so that a disk of slow syncs holds the finish
// about two syncs however many files it finishes. A file whose finish was cut after its index
// and trailer gets only its header. Returns what it found, finished or not, in the order of paths.
std::vector<UnfinishedRecord> FinishRecordFiles(
    std::span<const std::string> paths, const std::string& programDir,
    const RecordSettings& settings, const RecordFileCalls& calls = RecordFileCalls::System(),
    TailsOnDisk tails = TailsOnDisk::kUnknown);

// Start-up: finishes every record cut short among the ".vs4" files of folder and traces each file
// it finished, removed or left alone, as FinishRecordFiles does.
std::vector<UnfinishedRecord> FinishUnfinishedRecords(
    const std::string& folder, const std::string& programDir, const RecordSettings& settings,
    const RecordFileCalls& calls = RecordFileCalls::System());
