#include "media/record/unfinished_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

#include "app/app_seams.h"
#include "media/alarm_db/alarm_database.h"
#include "media/record/vs4_writer.h"
#include "platform/file_descriptor.h"
#include "platform/thread.h"

namespace {

using platform::FileDescriptor;
using platform::ReadAllAt;

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool IsPermissionError(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

// The header of the record of no frame that an alarm record cut before its first write
// becomes: as the recorder writes one for an alarm over before its first frame, its time and
// kind from the file's name, the session's values from the settings. Its tick seconds are not
// known: 0.
Vs4FileHeader EmptyAlarmHeader(const RecordFileName& name, const RecordSettings& settings) {
  Vs4FileHeader header;
  header.abyServerAddress = ServerAddressBytes(settings.serverAddress);
  header.byResolution = 0;
  header.byRecordKind = static_cast<std::uint8_t>(RecordKind::kAlarm);
  header.FirstFrameTime = name.time;
  header.dwFormatTag = name.videoFormat == 4 ? kVs4FormatMpeg4 : kVs4FormatJpeg;
  header.byAvOption = settings.avOption;
  return header;
}

// One record file, looked at and acted on through one descriptor: opened without following a
// link and without waiting (a FIFO renamed over a record file must not hold up the start-up),
// for writing when the program may write it, and locked when it is.
class OpenedRecord {
 public:
  // Opens the file and, with lock and when it may write it, takes its lock.
  OpenedRecord(const std::string& path, const RecordFileCalls& calls, bool lock = true)
      : m_path(path), m_file(Open(path, calls)) {
    if (lock) {
      Lock(calls);
    }
  }

  // Why it cannot be looked at, or "" when it can.
  std::string LookError() const {
    if (m_file.Get() < 0) {
      return m_openError == ELOOP ? "a symbolic link"
                                  : "cannot be opened (" + ErrorText(m_openError) + ")";
    }
    if (!m_stat) {
      return "cannot be looked at (" + ErrorText(m_statError) + ")";
    }
    if (!S_ISREG(m_stat->st_mode)) {
      return "not a regular file";
    }
    return {};
  }

  // Takes the lock of a file it may look at; m_locked false when another copy of the program
  // holds it (EWOULDBLOCK). Any other refusal leaves the file not to be written, with the reason.
  void Lock(const RecordFileCalls& calls) {
    if (!m_writable || !LookError().empty()) {
      return;
    }
    if (calls.flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0) {
      return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
      m_locked = false;
      return;
    }
    m_writable = false;
    m_writeError = "cannot be locked (" + ErrorText(error) + ")";
  }
  // False when another copy of the program holds the file's lock.
  bool Locked() const { return m_locked; }

  int Fd() const { return m_file.Get(); }
  std::uint64_t Size() const { return static_cast<std::uint64_t>(m_stat->st_size); }
  // Why the file may not be written, or "" when it may.
  const std::string& WriteError() const { return m_writeError; }

  // Removes the file when its name still names the file locked; the name's file may have been
  // replaced since it was opened, and the system removes by name only.
  UnfinishedResult Remove(std::string& reason) const {
    struct stat now {};
    if (::lstat(m_path.c_str(), &now) != 0 || now.st_dev != m_stat->st_dev ||
        now.st_ino != m_stat->st_ino) {
      reason = "its name names another file now";
      return UnfinishedResult::kLeftAlone;
    }
    if (::unlink(m_path.c_str()) != 0) {
      reason = "cannot be removed (" + ErrorText(errno) + ")";
      return UnfinishedResult::kFailed;
    }
    return UnfinishedResult::kRemoved;
  }

 private:
  int Open(const std::string& path, const RecordFileCalls& calls) {
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    int fd = calls.open(path, O_RDWR | kFlags, 0);
    m_writable = fd >= 0;
    if (fd < 0) {
      m_openError = errno;
      m_writeError = "may not be written (" + ErrorText(m_openError) + ")";
      if (IsPermissionError(m_openError)) {
        // Looked at all the same, to be named only when it is a record cut short.
        fd = calls.open(path, O_RDONLY | kFlags, 0);
        m_openError = fd < 0 ? errno : 0;
      }
    }
    if (fd >= 0) {
      struct stat info {};
      if (::fstat(fd, &info) == 0) {
        m_stat = info;
        if (m_writable && info.st_nlink > 1) {
          // A cut write of the program never has another name: finishing it would change a
          // file somebody else keeps under a name of their own.
          m_writable = false;
          m_writeError = "has another name as well (" + std::to_string(info.st_nlink) + " links)";
        }
      } else {
        m_statError = errno;
      }
    }
    return fd;
  }

  std::string m_path;
  bool m_writable = false;
  bool m_locked = true;
  int m_openError = 0;
  int m_statError = 0;
  std::string m_writeError;
  std::optional<struct stat> m_stat;
  FileDescriptor m_file;
};

// What a look at one file found, and what finishing it writes.
enum class FinishWrite {
  kNothing,     // the file is left as it is (record.result tells why)
  kRemove,      // a user or schedule record of no frame
  kEnd,         // index and trailer after the whole frames, then the header
  kEmptyAlarm,  // a 0-byte alarm record becomes the record of no frame
};

struct Examined {
  UnfinishedRecord record;  // result: kFinished or kRemoved for what the writes will do
  FinishWrite write = FinishWrite::kNothing;
  Vs4WholeFrames whole;
  // The header says the record was finished (its tail did not reach the disk): it stays as it is.
  bool headerFinished = false;
  // The index and trailer of the whole frames are there in full: only the header is missing.
  bool endWritten = false;
};

// A record file's bytes as its look reads them: a small record (up to 4 KiB) all with one read,
// of a larger one the header, then what else is asked for. A finished record is told by a few
// bytes at its end, so that a folder of many costs little more than their headers.
class RecordBytes {
 public:
  RecordBytes(int fd, std::uint64_t size)
      : m_fd(fd),
        m_bytes(std::span(m_buffer).first(size <= kSmall ? static_cast<std::size_t>(size)
                                                         : kVs4HeaderBytes)) {
    if (!ReadAllAt(fd, 0, m_bytes)) {
      m_bytes = {};
    }
  }
  // The header was read.
  bool HasHeader() const { return m_bytes.size() >= kVs4HeaderBytes; }
  std::span<const std::uint8_t, kVs4HeaderBytes> Header() const {
    return std::span<const std::uint8_t>(m_bytes).first<kVs4HeaderBytes>();
  }
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset) {
      return ReadAllAt(m_fd, offset, out);
    }
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

 private:
  static constexpr std::size_t kSmall = 4096;
  std::array<std::uint8_t, kSmall> m_buffer{};
  int m_fd;
  std::span<std::uint8_t> m_bytes;  // of m_buffer, as read
};

// A 0-byte file: a record of the program's own naming cut before its first write.
Examined ExamineEmptyFile(const OpenedRecord& file, UnfinishedRecord record,
                          const RecordSettings& settings) {
  Examined examined;
  const auto name = ParseRecordFileName(std::filesystem::path(record.path).filename().string());
  if (!name) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "0 bytes, and not named as the program names its records";
  } else if (!file.WriteError().empty()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "a record cut before its first write, but it " + file.WriteError();
  } else if (name->kind != RecordKind::kAlarm) {
    record.result = UnfinishedResult::kRemoved;
    examined.write = FinishWrite::kRemove;
  } else {
    record.header = EmptyAlarmHeader(*name, settings);
    record.result = UnfinishedResult::kFinished;
    record.reason = "cut before its first write: the record of no frame";
    examined.write = FinishWrite::kEmptyAlarm;
  }
  examined.record = std::move(record);
  return examined;
}

// A file of a header and more.
Examined ExamineRecord(const OpenedRecord& file, UnfinishedRecord record) {
  Examined examined;
  const std::uint64_t size = file.Size();
  const RecordBytes bytes(file.Fd(), size);
  if (!bytes.HasHeader()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "shorter than a record's header";
    examined.record = std::move(record);
    return examined;
  }
  const Vs4FileHeader header = Vs4FileHeader::Parse(bytes.Header());
  const bool recording = IsRecordingHeader(header);
  const Vs4ReadAt read = [&bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
    return bytes.Read(offset, out);
  };
  std::array<std::uint8_t, kVs4TrailerBytes> trailer{};
  if ((!recording && !IsFinishedHeader(header)) ||
      (recording && size == kVs4HeaderBytes + kVs4TrailerBytes && read(kVs4HeaderBytes, trailer) &&
       trailer == decltype(trailer){})) {
    examined.record = std::move(record);
    return examined;  // the 80 bytes of a record of no frame, or none of ours
  }
  const Vs4CutRecord cut = ClassifyCutRecord(bytes.Header(), size, read);
  examined.headerFinished = !recording;
  if (!cut.IsCut() && !recording) {
    // A finished record (its tail written), or one damaged otherwise than a cut leaves it.
    examined.record = std::move(record);
    return examined;
  }
  if (!cut.IsCut()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "damaged: " + Vs4CutText(cut);
  } else if (!file.WriteError().empty()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "a record cut short with " + std::to_string(cut.whole.index.size()) +
                    " whole frames (" + Vs4CutText(cut) + "), but it " + file.WriteError();
  } else {
    record.header = cut.finished;
    record.droppedBytes = cut.tailBytes;
    record.reason = Vs4CutText(cut);
    examined.whole = cut.whole;
    examined.endWritten = cut.endWritten;
    if (cut.whole.index.empty() &&
        header.byRecordKind != static_cast<std::uint8_t>(RecordKind::kAlarm) &&
        size < kVs4HeaderBytes + kVs4DescriptorBytes) {
      // A header and at most part of a descriptor: as a stop leaves a record of no frame, no file.
      record.result = UnfinishedResult::kRemoved;
      examined.write = FinishWrite::kRemove;
    } else {
      record.result = UnfinishedResult::kFinished;
      examined.write = FinishWrite::kEnd;
    }
  }
  examined.record = std::move(record);
  return examined;
}

// Looks at the file through its open and locked descriptor; nothing is written.
Examined Examine(const OpenedRecord& file, const std::string& path,
                 const RecordSettings& settings) {
  UnfinishedRecord record;
  record.path = path;
  if (std::string error = file.LookError(); !error.empty() || !file.Locked()) {
    Examined examined;
    examined.record = std::move(record);
    examined.record.result =
        error.empty() ? UnfinishedResult::kInUse : UnfinishedResult::kLeftAlone;
    examined.record.reason = std::move(error);
    return examined;
  }
  return file.Size() == 0 ? ExamineEmptyFile(file, std::move(record), settings)
                          : ExamineRecord(file, std::move(record));
}

bool EntersAlarmRecord(const Examined& examined) {
  return examined.write != FinishWrite::kNothing &&
         examined.record.result == UnfinishedResult::kFinished &&
         examined.record.header.byRecordKind == static_cast<std::uint8_t>(RecordKind::kAlarm);
}

// A record file to finish, open and locked from its look to its last write.
struct Finishing {
  std::size_t at = 0;  // its place among the paths
  std::unique_ptr<OpenedRecord> file;
  Examined examined;
  std::unique_ptr<IRecordSink> sink;
  bool synced = false;  // its last sync succeeded
  int syncError = 0;

  UnfinishedRecord& Record() { return examined.record; }
  bool ToWrite() const {
    return examined.write != FinishWrite::kNothing && examined.write != FinishWrite::kRemove &&
           examined.record.result == UnfinishedResult::kFinished;
  }
  // What a 0-byte alarm record or a record cut before its index and trailer still needs; a
  // record whose finish was cut after them has them already.
  bool WritesTail() const {
    return ToWrite() && (examined.write == FinishWrite::kEmptyAlarm || !examined.endWritten);
  }
  // A record whose header says finished keeps it as it is; a 0-byte alarm record's header,
  // written before its trailer, is the finished one of no frame already.
  bool WritesHeader() const {
    return ToWrite() && examined.write == FinishWrite::kEnd && !examined.headerFinished;
  }
  void Fail(int error) {
    examined.record.result = UnfinishedResult::kFailed;
    examined.record.reason = "not written (" + ErrorText(error) + ")";
  }
};

// The alarm records among the batch get their entries with one rewrite of the alarm list; one
// the list could not take is left as it is, cut short, for a later try or the next start.
void EnterAlarmRecords(std::span<Finishing> batch, const std::string& programDir,
                       const RecordSettings& settings) {
  std::vector<AlarmDataRecord> entries;
  std::vector<Finishing*> entered;  // the files of entries, in their order
  for (Finishing& finishing : batch) {
    if (!EntersAlarmRecord(finishing.examined)) {
      continue;
    }
    const UnfinishedRecord& record = finishing.Record();
    AlarmDataRecord& entry = entries.emplace_back();
    entry.StartTime = record.header.FirstFrameTime;
    entry.SetFileName(record.path);
    entry.dwFrames = record.header.dwFrameCount;
    entry.SetServer(AlarmEntryServer(record.header.abyServerAddress, settings.serverAddress));
    entered.push_back(&finishing);
  }
  if (entries.empty()) {
    return;
  }
  g_AlarmDatabase.SetProgramDir(programDir);
  const std::vector<bool> held = g_AlarmDatabase.AppendRecords(entries);
  for (std::size_t k = 0; k < entered.size(); ++k) {
    if (!held[k]) {
      UnfinishedRecord& record = entered[k]->Record();
      UnfinishedRecord notEntered;
      notEntered.path = std::move(record.path);
      notEntered.result = UnfinishedResult::kNotEntered;
      record = std::move(notEntered);
      entered[k]->examined.write = FinishWrite::kNothing;
    }
  }
}

// Syncs the files all at once, each by its own sync on a thread of its own: on a disk whose
// every sync takes long (a USB disk, a network share) a round takes about one sync's time
// however many files it syncs. A sync of the whole file system (syncfs) is no stand-in: a FUSE
// file system (an NTFS disk, sshfs) and an SMB share pass on only a file's own sync to where
// its bytes are kept, and it would wait for every other program's writes as well.
void SyncAll(std::span<Finishing* const> files) {
  const auto sync = [](Finishing& finishing) {
    finishing.synced = finishing.sink->Sync();
    finishing.syncError = finishing.synced ? 0 : errno;
  };
  std::vector<std::unique_ptr<platform::Thread>> threads;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    Finishing& finishing = *files[i];
    auto& thread = threads.emplace_back(std::make_unique<platform::Thread>());
    if (!thread->Start("RecordSync", [&finishing, &sync](const platform::StopToken&) {
          sync(finishing);
          return 0u;
        })) {
      sync(finishing);
    }
  }
  if (!files.empty()) {
    sync(*files.back());
  }
  for (const auto& thread : threads) {
    thread->Join();
  }
}

// Writes what the batch's looks found: every file's tail, one sync round, every header, one
// more. Per file the order of a stop holds: its index and trailer on the disk before the header
// that makes it look finished (and a record of no frame's header before its trailer). tails:
// whether the tails found complete are on the disk already.
void WriteBatch(std::span<Finishing> batch, const RecordFileCalls& calls, TailsOnDisk tails) {
  std::vector<Finishing*> round;
  std::vector<std::uint8_t> scratch;
  for (Finishing& finishing : batch) {
    if (finishing.examined.write == FinishWrite::kRemove) {
      UnfinishedRecord& record = finishing.Record();
      record.result = finishing.file->Remove(record.reason);
      continue;
    }
    if (!finishing.ToWrite()) {
      continue;
    }
    const int fd = finishing.file->Fd();
    finishing.sink = calls.sinkOver ? calls.sinkOver(fd) : RecordSinkOver(fd);
    if (!finishing.WritesTail()) {
      if (tails == TailsOnDisk::kUnknown) {
        round.push_back(&finishing);  // left by an earlier run: synced before the header
      }
      finishing.synced = true;
      continue;
    }
    IRecordSink& sink = *finishing.sink;
    const Examined& examined = finishing.examined;
    // A 0-byte alarm record gets its header first: cut from here on, it is a record cut short
    // after its header, which the next start finishes.
    if ((examined.write == FinishWrite::kEmptyAlarm &&
         !sink.WriteAt(0, examined.record.header.Bytes())) ||
        !WriteVs4Tail(sink, examined.whole.end, examined.whole.index, scratch, false)) {
      finishing.Fail(errno);
      continue;
    }
    round.push_back(&finishing);
  }
  SyncAll(round);
  round.clear();
  for (Finishing& finishing : batch) {
    if (!finishing.ToWrite()) {
      continue;
    }
    if (!finishing.synced) {
      finishing.Fail(finishing.syncError);
    } else if (finishing.WritesHeader()) {
      if (!finishing.sink->WriteAt(0, finishing.Record().header.Bytes())) {
        finishing.Fail(errno);
      } else {
        round.push_back(&finishing);
      }
    }
  }
  SyncAll(round);
  for (Finishing* finishing : round) {
    if (!finishing->synced) {
      finishing->Fail(finishing->syncError);
    }
  }
}

std::string TraceText(const UnfinishedRecord& record) {
  const std::string head = "FinishUnfinishedRecords : " + record.path;
  switch (record.result) {
    case UnfinishedResult::kFinished:
      return head + " finished (" + std::to_string(record.header.dwFrameCount) + " frames, " +
             record.reason + ", " + std::to_string(record.droppedBytes) +
             " bytes after them cut away) \n";
    case UnfinishedResult::kRemoved:
      return head + " held no frame and is removed \n";
    case UnfinishedResult::kInUse:
      return head + " is in use by another copy of the program, left alone \n";
    case UnfinishedResult::kLeftAlone:
      return head + " left alone: " + record.reason + " \n";
    case UnfinishedResult::kFailed:
      return head + " could not be finished: " + record.reason + " \n";
    case UnfinishedResult::kNotEntered:
      return head +
             " is an alarm record the alarm database could not take: left unfinished, to "
             "be entered and finished later \n";
    case UnfinishedResult::kNotUnfinished:
      break;
  }
  return {};
}

}  // namespace

std::string AlarmEntryServer(const std::array<std::uint8_t, 4>& headerAddress,
                             const std::string& settingsServer) {
  if (ServerAddressBytes(settingsServer) == headerAddress) {
    return settingsServer;
  }
  if (headerAddress == std::array<std::uint8_t, 4>{}) {
    return {};  // a host name, but not the settings' server (theirs is an address)
  }
  return std::to_string(headerAddress[0]) + "." + std::to_string(headerAddress[1]) + "." +
         std::to_string(headerAddress[2]) + "." + std::to_string(headerAddress[3]);
}

std::string FinishRefusal(const std::string& path, const RecordFileCalls& calls) {
  const OpenedRecord file(path, calls, false);
  std::string error = file.LookError();
  return error.empty() ? file.WriteError() : error;
}

UnfinishedRecord FinishUnfinishedRecord(const std::string& path, const RecordSettings& settings,
                                        const RecordFileCalls& calls) {
  Finishing finishing;
  finishing.file = std::make_unique<OpenedRecord>(path, calls);
  finishing.examined = Examine(*finishing.file, path, settings);
  WriteBatch(std::span(&finishing, 1), calls, TailsOnDisk::kUnknown);
  return std::move(finishing.Record());
}

std::vector<UnfinishedRecord> FinishRecordFiles(std::span<const std::string> paths,
                                                const std::string& programDir,
                                                const RecordSettings& settings,
                                                const RecordFileCalls& calls, TailsOnDisk tails) {
  // The files to write are kept open and locked from their look to their last write, so that no
  // other copy finishes one meanwhile, up to kFilesAtOnce of them: a folder of more records cut
  // short is finished in batches of so many, each with one rewrite of the alarm list and two sync
  // rounds.
  constexpr std::size_t kFilesAtOnce = 128;
  std::vector<std::optional<UnfinishedRecord>> found(paths.size());  // in the order of paths
  std::vector<Finishing> batch;
  const auto finishBatch = [&] {
    EnterAlarmRecords(batch, programDir, settings);
    WriteBatch(batch, calls, tails);
    for (Finishing& finishing : batch) {
      found[finishing.at] = std::move(finishing.Record());
    }
    batch.clear();
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto file = std::make_unique<OpenedRecord>(paths[i], calls);
    Examined examined = Examine(*file, paths[i], settings);
    if (examined.write == FinishWrite::kNothing) {
      if (examined.record.result != UnfinishedResult::kNotUnfinished) {
        found[i] = std::move(examined.record);
      }
      continue;
    }
    Finishing& finishing = batch.emplace_back();
    finishing.at = i;
    finishing.file = std::move(file);
    finishing.examined = std::move(examined);
    if (batch.size() == kFilesAtOnce) {
      finishBatch();
    }
  }
  finishBatch();
  std::vector<UnfinishedRecord> results;
  for (std::optional<UnfinishedRecord>& record : found) {
    if (!record)
      continue;
    app::TraceLine(TraceText(*record));
    results.push_back(std::move(*record));
  }
  return results;
}

std::vector<UnfinishedRecord> FinishUnfinishedRecords(const std::string& folder,
                                                      const std::string& programDir,
                                                      const RecordSettings& settings,
                                                      const RecordFileCalls& calls) {
  std::vector<std::string> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".vs4") {
      paths.push_back(it->path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return FinishRecordFiles(paths, programDir, settings, calls, TailsOnDisk::kUnknown);
}
