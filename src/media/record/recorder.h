// The three recorders (alarm, user, schedule). Each owns one worker thread that copies frames
// out of the pre-record ring in lock-step with the compose thread (FreeSem / StartSem), writes
// them into a .vs4 file through CVs4Writer and ends the file on a stop, at the frame limit, on a
// full disk, at the end of a schedule window or (alarm, schedule) at the end of the streams.
// The pass that ends a file only hands its writer over to the recorder's finisher
// (CRecordFinisher), which finishes it as long as the disk needs (tail, sync, alarm entry,
// header, close, removal of a file of no frame): no sync and no alarm-list append stands in the
// pass the compose thread waits for, nor in a stop a window waits for. An alarm record's file is
// closed with its tail on the disk and still looking cut short, then entered and finished with
// FinishRecordFiles, together with the alarm records this recorder could not enter before; one
// the alarm list cannot take stays cut short on the disk (the next start enters it), and its
// name is kept to try again at the next alarm's end and at the program's end.
//
// Sound behaviour: a failed write finishes the record with a status (the file stays valid); a
// stop that does not complete in time reports false; a new record never opens while this
// recorder's writer is open (a file still being finished is another's); two records started
// within one second get distinct files; a user or schedule
// record that ends with no frame leaves no file (an empty file would read back as a record),
// while an alarm record of no frame keeps its 80-byte file, since the alarm happened and its
// list names the file; a record file is locked while it is written (the start-up step that
// finishes records cut short leaves it alone); the user and schedule records go on in their
// next file within the pass that filled the last one, so no frame falls between the two; a
// record folder where no file can be created is told once until a record opens again, and the
// recorders stay ready for the next start; once a session's records have ended (EndRecords, or
// the alarm and schedule threads' end with the streams) no record opens before the next
// session's thread starts, so a packet still carrying the alarm while the streams end leaves no
// file that no thread would finish; and none opens at all once the program's end has begun.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "media/record/record_finisher.h"
#include "media/record/unfinished_records.h"
#include "media/record/vs4_format.h"
#include "media/record/vs4_writer.h"
#include "media/record_buffer.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"

inline constexpr std::uint64_t kMinFreeRecordBytes = 100ull << 20;
inline constexpr std::uint32_t kStopRecordWaitMs = 500;
// How long a record stopped before its first pass waits for the ring, to write its pre-record.
inline constexpr std::uint32_t kPreRecordRingWaitMs = 100;
inline constexpr const char* kDiskFullText = "The size of disk is not enough for record data";
inline constexpr const char* kScheduleCreateFailedText = "Create schedule record file is failed";
inline constexpr const char* kAlarmCreateFailedText = "Create alarm record file is failed";
inline constexpr const char* kUserCreateFailedText = "Create record file is failed";

// The text telling that a record file could not be created: the recorder's text, then the folder
// on a line of its own.
std::string RecordCreateFailedText(std::string_view text, const std::string& folder);

// What the recorders take from the rest of the program. Defaults use the real clock, disk and
// message box; tests replace them.
struct RecorderEnvironment {
  CSystemBuffer* ring = nullptr;
  platform::Event* endOfStreams = nullptr;  // set when the session's streams end
  std::function<std::uint32_t()> tickCount;
  std::function<SystemTime()> localTime;
  std::function<std::int64_t()> nowSeconds;  // for the schedule windows
  // The schedule's once-a-second poll waits on it; the real clock when null.
  platform::IClock* clock = nullptr;
  std::function<std::string()> sessionId;
  std::function<std::string()> serverAddress;
  std::function<std::uint8_t()> avOption;
  std::function<std::uint64_t(const std::string&)> freeDiskBytes;
  // A message box: its text and flags (platform::MB_*).
  std::function<void(std::string_view text, std::uint32_t flags)> showMessage;
  // User recorder: its record has ended (a stop, a full disk, a failed write, shut-down), told
  // once its file is handed over to be finished (HasOpenFile false), for the RECORD button; not
  // when the record goes on in a new file at the frame limit.
  std::function<void()> onUserRecordClosed;
  // Alarm recorder: its record has ended and its file (frames written) is handed over to be
  // finished, for the headers: the next alarm may start, whatever the disk still does with this
  // one.
  std::function<void(std::uint32_t frames)> onAlarmRecordEnded;
  // Alarm recorder: the folder of the alarm list its records are entered in; the program folder
  // when empty.
  std::function<std::string()> programDir;
  // True once the program's end has begun: no record opens from then on (the end finishes the
  // open ones). Never, when empty.
  std::function<bool()> programEnds;

  static RecorderEnvironment Defaults();
};

// More than 100 MB free on the volume of path.
bool CheckDiskFreeSpace(const std::string& path, const RecorderEnvironment& env);

enum class RecorderState : std::uint8_t { kIdle = 0, kPreRecord = 1, kRecording = 2, kStop = 3 };

class CRecorder : public IRecordBufferReader {
 public:
  CRecorder(RecordKind kind, RecorderEnvironment env);
  ~CRecorder() override;
  CRecorder(const CRecorder&) = delete;
  CRecorder& operator=(const CRecorder&) = delete;

  // Starts the thread for video format 4 (MPEG-4) or 0 (JPEG); false for other formats and
  // before the environment names the pre-record ring.
  bool CreateThread(std::uint8_t videoFormat);
  // Asks the thread to stop and waits up to timeoutMs; false when it did not end in time.
  bool ExitThread(std::uint32_t timeoutMs = 1000);
  // Waits up to timeoutMs for the thread to end without asking it anything (one ExitThread gave
  // up included): true when no thread runs.
  bool WaitForThreadEnd(std::uint32_t timeoutMs) { return m_Thread.Join(timeoutMs); }

  // Ends the open record: true once its file is handed over to be finished (closed for this
  // recorder), false when that did not happen within 500 ms. True at once when no file is open.
  // Without a running thread (between two sessions) the file is handed over from the caller's
  // thread.
  bool StopRecord();
  // The session's records end (its teardown, or the program's end): from now until the next
  // CreateThread no record opens, so a frame still carrying the alarm after this stop opens
  // nothing; then the open record is finished as StopRecord finishes it. StopRecord's result.
  bool EndRecords();
  // Asks the recorder to finish its open record and returns at once: for callers on a stream
  // thread, which must not wait for the disk.
  void RequestStop() {
    if (m_bFileOpen.load()) {
      m_InterruptEvent.Set();
    }
  }

  // IRecordBufferReader
  platform::Semaphore& FreeSem() override { return m_FreeSem; }
  bool IsRecording() override { return m_bRecording.load() != 0; }
  // Fills a header still to be filled and hands the frame to the thread; a record that ended
  // since the caller asked IsRecording takes no frame, and FreeSem is given back here.
  void TakeStoredFrame(const CSystemBuffer& ring) override;

  bool HasOpenFile() const { return m_bFileOpen.load(); }
  // The file of the last record (removed when that record ended with no frame).
  const std::string& LastFileName() const { return m_strFileName; }
  Vs4Status LastStatus() const { return m_lastStatus.load(); }
  // Files handed over and finished since the recorder was made.
  std::uint32_t FilesFinished() const { return m_filesFinished.load(); }
  // Waits up to timeoutMs (platform::kInfinite: without limit) until every file handed over is
  // finished; true when none is left.
  bool WaitForFinishes(std::uint32_t timeoutMs) { return m_finisher.WaitUntilDone(timeoutMs); }
  // While no thread runs (a stop on the caller's thread may be reading it).
  void SetEnvironment(RecorderEnvironment env) {
    const std::lock_guard lock(m_threadLock);
    m_env = std::move(env);
  }

 protected:
  // Creates the file for a new record under the kind's name and, with startThread, tells the
  // thread to record it; false when the recorder takes no new record (EndRecords, or its thread
  // left at the end of the streams), when a file is still open (unless it is the full file the
  // next one replaces) or when the file cannot be created, with the reason in *error (errno; 0
  // otherwise).
  bool OpenFile(std::string& recordPath, std::uint8_t videoFormat, bool replacingFull = false,
                int* error = nullptr, bool startThread = false);
  // No record opens from now until the next CreateThread.
  void TakeNoNewRecords();
  // The thread's end (the streams ended, a stop request, a failed wait). An alarm or schedule
  // record ends with the streams: such a recorder takes no new record from here until its next
  // thread, and a record opened since the thread last looked is finished here, so that no file
  // is left open with no thread to finish it. The user recorder keeps its open record for the
  // session after a re-login. Returns the thread's exit code.
  std::uint32_t LeaveThread();
  // Tells, once until a record opens again, that no record file could be created in folder.
  void TellCreateFailed(std::string_view text, const std::string& folder, int error);
  virtual bool WaitForStart(const platform::StopToken& stop);
  virtual RecorderState StartState();
  // At the frame limit: whether the record goes on in a next file (else it ends).
  virtual bool GoesOnInNextFile() { return false; }
  // After a file is handed over to be finished (frames written); goesOn when the record
  // continues in a next file.
  virtual void AfterFinish(bool /*goesOn*/, std::uint32_t /*frames*/) {}
  // After the file is closed and the recorder is idle again.
  virtual void AfterClose() {}
  virtual bool WindowPassed() { return false; }
  std::uint32_t ThreadBody(const platform::StopToken& stop);
  void BeginRecord(RecorderState state);
  // The record takes no more frames: a frame handed over meanwhile is dropped (the pass gives
  // its FreeSem back).
  void LeaveRecording();
  // Fills the header from the descriptor of the frame the record starts at. With the lock.
  void FillHeader(const Vs4FrameDescriptor& descriptor);
  // For a record stopped before its first frame was handed over: holds the ring still for this
  // pass. True when a frame was handed over meanwhile (the pass owns the ring as for any frame);
  // else held tells whether FreeSem was taken (the pass gives it back), and a ring holding no
  // frame of the session's format to start at sets the stop.
  bool HoldRing(bool& held);
  // The slot the pre-record starts at (the kind's rule), or kNoSlot; markFirst whether its
  // first frame gets the interval of no previous frame. With the ring held.
  std::size_t PreRecordStart(bool& markFirst) const;
  void PreRecord();
  // Ends the file and hands it over to be finished; with goesOn the record continues in a next
  // file opened at once.
  void Finish(bool goesOn = false);
  // What a file's end hands the finisher.
  // Where an alarm record is entered: the alarm list's folder, and the settings its entry and
  // header take (read when the record ends: the environment may change while a file is being
  // finished).
  struct AlarmEntryPlace {
    std::string programDir;
    RecordSettings settings;
  };
  struct RecordEnd {
    std::unique_ptr<CVs4Writer> writer;
    std::string path;
    Vs4FileHeader header;  // as finished, but for its frame count
    std::uint32_t endSecond = 0;
    bool headerPending = false;  // no pass wrote it: written as while recording first
    AlarmEntryPlace entry;       // an alarm record's
  };
  // On the finisher's thread.
  void FinishHandedOver(RecordEnd& end);
  // The alarm recorder's end of a file, on the finisher's thread (path) or at the program's end
  // (none): the file and those this recorder could not enter before are entered in the alarm
  // list in one rewrite and finished (FinishRecordFiles); those the list cannot take stay cut
  // short and are kept in m_unentered. Returns the result for path (kNotUnfinished when none).
  UnfinishedResult EnterAlarmRecords(const std::string* path, const AlarmEntryPlace& place,
                                     TailsOnDisk tails);
  // Opens the next file of a record that filled its file; false when it cannot be created.
  bool OpenNextFile();
  void RemoveEmptyFile(const std::string& path);
  void WriteSlot(std::size_t slot, bool first);

  RecordKind m_kind;
  RecorderEnvironment m_env;
  // Guards the header and the recording flag's changes against the hand-over of a frame.
  std::mutex m_headerMutex;
  Vs4FileHeader m_Header;
  // The open file's writer; a fresh one once a file is handed over.
  std::unique_ptr<CVs4Writer> m_Writer = std::make_unique<CVs4Writer>();
  platform::Thread m_Thread;
  // Taken to start the thread and to finish a record on the caller's thread while none runs.
  std::mutex m_threadLock;
  // Taken by every open of a new record and by TakeNoNewRecords, so that no record opens once
  // the recorder was told to take none.
  std::mutex m_openLock;
  bool m_bTakesRecords = true;   // with m_openLock
  bool m_threadGivenUp = false;  // a thread that did not end in time (it may still run)
  platform::Semaphore m_FreeSem{1, 1};
  platform::Semaphore m_StartSem{0, 1};
  platform::Event m_StartEvent;
  platform::Event m_InterruptEvent;
  platform::Event m_StopDoneEvent;
  std::atomic<bool> m_bFileOpen{false};
  std::atomic<std::uint32_t> m_bRecording{0};
  std::atomic<RecorderState> m_state{RecorderState::kIdle};
  std::atomic<Vs4Status> m_lastStatus{Vs4Status::kOk};
  std::atomic<std::uint32_t> m_filesFinished{0};
  bool m_bHeaderPending = true;
  std::uint8_t m_byVideoFormat = 4;
  std::string m_strRecordPath;
  std::string m_strFileName;
  // When the open record's file was created: the header of a record that ends before its first
  // frame holds these.
  SystemTime m_openTime{};
  std::uint32_t m_openTick = 0;
  // The folder where creating a record file failed last, told already; empty once a record
  // opened again.
  std::mutex m_toldLock;
  std::string m_toldFolder;
  // Alarm recorder: the files the alarm list could not take, still cut short on the disk (a
  // hint only: the disk tells which still are).
  std::mutex m_unenteredLock;
  std::vector<std::string> m_unentered;  // with m_unenteredLock
  AlarmEntryPlace m_unenteredPlace;      // where they were last tried, with m_unenteredLock
  // Last: it finishes what it was handed (which uses the members above) before they go.
  CRecordFinisher m_finisher;
};

class CAlarmRecord final : public CRecorder {
 public:
  explicit CAlarmRecord(RecorderEnvironment env = RecorderEnvironment::Defaults())
      : CRecorder(RecordKind::kAlarm, std::move(env)) {}
  // The thread calls this class's overrides: it ends before they go away.
  ~CAlarmRecord() override { ExitThread(5000); }
  // Disk check (message 4068 when full), then a new file; false when none was opened.
  bool OpenRecordFile(std::string& path, std::uint8_t videoFormat);
  void CountStoredFrame() override;
  std::uint16_t FillCount() const { return m_wFillCount.load(); }
  // The program's end, once every file handed over is finished: the alarm records the alarm
  // list could not take are tried once more; returns how many it still cannot take (they stay
  // cut short, for the next start).
  std::size_t EnterUnenteredRecords();
  // The files the alarm list could not take so far.
  std::vector<std::string> UnenteredRecords();

 private:
  void AfterFinish(bool goesOn, std::uint32_t frames) override;
  std::atomic<std::uint16_t> m_wFillCount{0};
};

class CUserRecord final : public CRecorder {
 public:
  explicit CUserRecord(RecorderEnvironment env = RecorderEnvironment::Defaults())
      : CRecorder(RecordKind::kUser, std::move(env)) {}
  ~CUserRecord() override { ExitThread(5000); }
  // A new record file; false when a file is still open or none can be created (errno in
  // *error; 0 for a file still open).
  bool OpenRecordFile(std::string& path, std::uint8_t videoFormat, int* error = nullptr);
  // After a re-login: continue the open file without pre-record. False without an open file.
  bool Interrupt();

 private:
  RecorderState StartState() override;
  bool GoesOnInNextFile() override;
  void AfterClose() override;
};

struct ScheduleEntry {
  std::int64_t start = 0;  // seconds, inclusive
  std::int64_t end = 0;    // seconds, inclusive
  bool used = false;
};

class CSchRecord final : public CRecorder {
 public:
  explicit CSchRecord(RecorderEnvironment env = RecorderEnvironment::Defaults())
      : CRecorder(RecordKind::kSchedule, std::move(env)) {}
  ~CSchRecord() override { ExitThread(5000); }
  void SetSchedule(const std::array<ScheduleEntry, 10>& entries, std::string recordPath);

 private:
  bool WaitForStart(const platform::StopToken& stop) override;
  // While the window lasts.
  bool GoesOnInNextFile() override { return !WindowPassed(); }
  void AfterFinish(bool goesOn, std::uint32_t /*frames*/) override {
    if (!goesOn) {
      m_windowEnd = 0;
    }
  }
  bool WindowPassed() override;
  std::mutex m_scheduleMutex;
  std::array<ScheduleEntry, 10> m_entries{};
  std::string m_strScheduleRecordPath;
  std::int64_t m_windowEnd = 0;

  friend class CRecorder;
};
