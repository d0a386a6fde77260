#include "media/record/recorder.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/trace.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace {

constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

SystemTime ToSystemTime(const platform::LocalTime& t) {
  return {static_cast<std::uint16_t>(t.year),
          static_cast<std::uint16_t>(t.month),
          0,
          static_cast<std::uint16_t>(t.day),
          static_cast<std::uint16_t>(t.hour),
          static_cast<std::uint16_t>(t.minute),
          static_cast<std::uint16_t>(t.second),
          0};
}

// The names of a recorder's threads: its own, and its finisher's (15 characters at most, as
// debuggers show them).
struct ThreadNames {
  const char* recorder;
  const char* finisher;
};

ThreadNames NamesOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kAlarm:
      return {"Alarm_Record_Thread", "Alarm_Finish"};
    case RecordKind::kUser:
      return {"User_Record_Thread", "User_Finish"};
    case RecordKind::kSchedule:
      return {"Schedule_Record_Thread", "Schedule_Finish"};
  }
  return {"Record_Thread", "Record_Finish"};
}

const char* ThreadName(RecordKind kind) {
  return NamesOf(kind).recorder;
}

std::size_t Prev(std::size_t slot) {
  return slot == 0 ? kRecordSlots - 1 : slot - 1;
}
std::size_t Next(std::size_t slot) {
  return slot + 1 == kRecordSlots ? 0 : slot + 1;
}

}  // namespace

RecorderEnvironment RecorderEnvironment::Defaults() {
  RecorderEnvironment env;
  env.tickCount = [] { return platform::TickCount(); };
  env.localTime = [] { return ToSystemTime(platform::GetLocalTime()); };
  env.nowSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  env.sessionId = [] { return std::string(); };
  env.serverAddress = [] { return std::string(); };
  env.avOption = [] { return std::uint8_t{3}; };
  env.freeDiskBytes = FreeDiskBytes;
  env.programDir = [] { return platform::ProgramFolder().string(); };
  env.showMessage = [](std::string_view text, std::uint32_t flags) {
    platform::ShowMessageBox(text, {}, flags);
  };
  return env;
}

std::string RecordCreateFailedText(std::string_view text, const std::string& folder) {
  return std::string(text) + "\n" + folder;
}

bool CheckDiskFreeSpace(const std::string& path, const RecorderEnvironment& env) {
  const std::uint64_t freeBytes = env.freeDiskBytes ? env.freeDiskBytes(path) : FreeDiskBytes(path);
  return (freeBytes >> 20) > (kMinFreeRecordBytes >> 20);
}

CRecorder::CRecorder(RecordKind kind, RecorderEnvironment env)
    : m_kind(kind), m_env(std::move(env)), m_finisher(NamesOf(kind).finisher) {}

CRecorder::~CRecorder() {
  ExitThread(5000);
}

bool CRecorder::CreateThread(std::uint8_t videoFormat) {
  if ((videoFormat != 0 && videoFormat != 4) || m_env.ring == nullptr) {
    return false;
  }
  m_byVideoFormat = videoFormat;
  const std::lock_guard lock(m_threadLock);
  {
    // A new session's thread takes records again.
    const std::lock_guard open(m_openLock);
    m_bTakesRecords = true;
  }
  return m_Thread.Start(ThreadName(m_kind),
                        [this](platform::StopToken stop) { return ThreadBody(stop); });
}

bool CRecorder::ExitThread(std::uint32_t timeoutMs) {
  if (!m_Thread.IsStarted()) {
    return true;
  }
  const bool ended = m_Thread.StopAndJoin(timeoutMs);
  if (!ended) {
    const std::lock_guard lock(m_threadLock);
    m_threadGivenUp = true;
  }
  DebugPrint("ExitLoginResource: %s 0x%x is exit with code %u\n", m_Thread.Name().c_str(), 0u,
             ended ? 0u : 31u);
  return ended;
}

bool CRecorder::OpenFile(std::string& recordPath, std::uint8_t videoFormat, bool replacingFull,
                         int* error, bool startThread) {
  if (error != nullptr) {
    *error = 0;
  }
  const std::lock_guard open(m_openLock);
  if (!m_bTakesRecords) {
    DebugPrint("OpenRecordFile: %s takes no new record: its records have ended\n",
               ThreadName(m_kind));
    return false;
  }
  if (m_env.programEnds && m_env.programEnds()) {
    DebugPrint("OpenRecordFile: %s takes no new record: the program ends\n", ThreadName(m_kind));
    return false;
  }
  if (m_bFileOpen.load() && !replacingFull) {
    DebugPrint("OpenRecordFile: the previous record is still open\n");
    return false;
  }
  // The record begins here, before its file is made (which may be held up).
  const SystemTime now = m_env.localTime();
  const std::uint32_t nowTick = m_env.tickCount();
  const std::string name =
      BuildRecordFileName(recordPath, m_kind, videoFormat, now, m_env.sessionId());
  std::string used;
  int createError = 0;
  auto sink = CreateUniqueRecordFile(name, &used, &createError);
  if (!sink) {
    DebugPrint("OpenRecordFile: %s cannot be created (errno %d)\n", name.c_str(), createError);
    if (error != nullptr) {
      *error = createError;
    }
    return false;
  }
  {
    const std::lock_guard lock(m_toldLock);
    m_toldFolder.clear();
  }
  m_strRecordPath = recordPath;
  m_byVideoFormat = videoFormat;
  m_strFileName = used;
  m_openTime = now;
  m_openTick = nowTick;
  m_Writer->Start(std::move(sink));
  m_lastStatus = Vs4Status::kOk;
  m_bHeaderPending = true;
  m_bFileOpen = true;
  if (startThread) {
    m_StartEvent.Set();
  }
  return true;
}

void CRecorder::TakeNoNewRecords() {
  const std::lock_guard open(m_openLock);
  m_bTakesRecords = false;
}

void CRecorder::TellCreateFailed(std::string_view text, const std::string& folder, int error) {
  const std::string shown = platform::WithTrailingSlash(folder);
  {
    const std::lock_guard lock(m_toldLock);
    if (m_toldFolder == shown) {
      return;
    }
    m_toldFolder = shown;
  }
  DebugPrint("%s: no record file can be created in %s (errno %d)\n", ThreadName(m_kind),
             shown.c_str(), error);
  if (m_env.showMessage) {
    m_env.showMessage(RecordCreateFailedText(text, shown),
                      platform::MB_OK | platform::MB_ICONERROR);
  }
}

bool CRecorder::StopRecord() {
  if (!m_bFileOpen.load()) {
    return true;
  }
  {
    // Between sessions (the streams rebuilt for a re-login) no thread would see the stop until
    // the next session, and would then end the record with none of its frames: the file is
    // finished here, with what it holds, and nothing is left to start or stop.
    const std::lock_guard lock(m_threadLock);
    if (!m_Thread.IsRunning() && !m_threadGivenUp) {
      m_StartEvent.Reset();
      m_InterruptEvent.Reset();
      if (m_bFileOpen.load()) {
        Finish();
      }
      return true;
    }
  }
  m_StopDoneEvent.Reset();
  m_InterruptEvent.Set();
  if (m_StopDoneEvent.Wait(kStopRecordWaitMs)) {
    return true;
  }
  return !m_bFileOpen.load();
}

bool CRecorder::EndRecords() {
  TakeNoNewRecords();
  return StopRecord();
}

void CRecorder::TakeStoredFrame(const CSystemBuffer& ring) {
  {
    const std::lock_guard lock(m_headerMutex);
    if (m_bRecording.load() != 0) {
      if (m_Header.byResolution == kVs4ResolutionPending) {
        FillHeader(ring.Descriptor(ring.NewestSlot()));
      }
      m_StartSem.Release();
      return;
    }
  }
  m_FreeSem.Release();
}

void CRecorder::FillHeader(const Vs4FrameDescriptor& d) {
  m_Header = Vs4FileHeader{};
  m_Header.byAvOption = m_env.avOption ? m_env.avOption() : 0;
  m_Header.abyServerAddress =
      ServerAddressBytes(m_env.serverAddress ? m_env.serverAddress() : std::string());
  m_Header.byResolution = d.byResolution;
  m_Header.FirstFrameTime = d.StoreTime;
  m_Header.dwFormatTag = d.dwFormatTag;
}

void CRecorder::BeginRecord(RecorderState state) {
  m_state = state;
  const std::lock_guard lock(m_headerMutex);
  m_bRecording = 1;
}

void CRecorder::LeaveRecording() {
  const std::lock_guard lock(m_headerMutex);
  m_bRecording = 0;
  // Handed over after the pass looked for it: not this record's any more.
  m_StartSem.Wait(0);
}

bool CRecorder::WaitForStart(const platform::StopToken& stop) {
  platform::Waitable* ends = m_env.endOfStreams;
  const std::uint32_t got =
      ends != nullptr
          ? platform::WaitAny({&m_StartEvent, ends, &stop.StopEvent()}, platform::kInfinite)
          : platform::WaitAny({&m_StartEvent, &stop.StopEvent()}, platform::kInfinite);
  return got == 0;
}

RecorderState CRecorder::StartState() {
  return RecorderState::kPreRecord;
}

void CRecorder::WriteSlot(std::size_t slot, bool first) {
  const CSystemBuffer& ring = *m_env.ring;
  const Vs4Status status = m_Writer->WriteFrame(ring.Descriptor(slot), ring.Frame(slot),
                                                ring.Kind(slot), first, ring.PlayTime(slot));
  if (status == Vs4Status::kWriteFailed) {
    m_lastStatus = status;
    m_state = RecorderState::kStop;
  }
}

bool CRecorder::HoldRing(bool& held) {
  // The compose thread hands this recording recorder the next frame (StartSem) and keeps its
  // FreeSem, or finds FreeSem free and waits for it: either way no slot changes until the pass
  // releases FreeSem.
  const std::uint32_t got = platform::WaitAny({&m_StartSem, &m_FreeSem}, kPreRecordRingWaitMs);
  if (got == 0) {
    return true;
  }
  held = got == 1;
  const CSystemBuffer& ring = *m_env.ring;
  bool markFirst = true;
  if (held && (ring.Descriptor(ring.NewestSlot()).dwFormatTag != FormatTag(m_byVideoFormat) ||
               PreRecordStart(markFirst) == kNoSlot)) {
    // No frame of this session's stream to start at: the record ends with none, as before its
    // first frame.
    m_state = RecorderState::kStop;
  }
  return false;
}

std::size_t CRecorder::PreRecordStart(bool& markFirst) const {
  const CSystemBuffer& ring = *m_env.ring;
  const std::uint32_t wanted = m_byVideoFormat == 4 ? kFrameKindMpeg4Key : kFrameKindJpeg;
  const std::size_t newest = ring.NewestSlot();
  markFirst = true;
  if (m_kind == RecordKind::kAlarm) {
    const auto* alarm = static_cast<const CAlarmRecord*>(this);
    const bool wrapped = alarm->FillCount() > kRecordSlots;
    markFirst = wrapped;
    // Before the ring has wrapped, slots 0 .. newest; after, from the oldest forward.
    std::size_t slot = wrapped ? ring.NextSlot() : 0;
    const std::size_t count = wrapped ? kRecordSlots : newest + 1;
    for (std::size_t i = 0; i < count; ++i, slot = Next(slot)) {
      if (ring.Kind(slot) == wanted && ring.Descriptor(slot).dwLength > 0) {
        return slot;
      }
    }
    return kNoSlot;
  }
  // Backward from the newest frame: the latest frame the player can start at.
  std::size_t slot = newest;
  for (std::size_t i = 0; i < kRecordSlots; ++i, slot = Prev(slot)) {
    if (ring.Kind(slot) == wanted && ring.Descriptor(slot).dwLength > 0) {
      return slot;
    }
  }
  return kNoSlot;
}

void CRecorder::PreRecord() {
  bool markFirst = true;
  const std::size_t start = PreRecordStart(markFirst);
  if (start == kNoSlot) {
    return;
  }
  const std::size_t newest = m_env.ring->NewestSlot();
  // Up to and including the newest frame, so that the key frame found is never left out.
  for (std::size_t slot = start, first = 1;; slot = Next(slot), first = 0) {
    WriteSlot(slot, first != 0 && markFirst);
    if (slot == newest || m_state.load() == RecorderState::kStop) {
      break;
    }
  }
}

void CRecorder::Finish(bool goesOn) {
  LeaveRecording();
  RecordEnd end;
  end.endSecond = m_env.tickCount() / 1000;
  {
    const std::lock_guard lock(m_headerMutex);
    if (m_Header.byResolution == kVs4ResolutionPending) {
      // No frame came (an alarm over before its first frame): the header tells the session's
      // picture as the ring last held it and when the record began.
      const CSystemBuffer* ring = m_env.ring;
      const Vs4FrameDescriptor* newest =
          ring != nullptr && ring->IsAllocated() ? &ring->Descriptor(ring->NewestSlot()) : nullptr;
      if (newest != nullptr && newest->dwFormatTag == FormatTag(m_byVideoFormat)) {
        FillHeader(*newest);
      } else {
        FillHeader(Vs4FrameDescriptor{.dwFormatTag = FormatTag(m_byVideoFormat)});
      }
      m_Header.FirstFrameTime = m_openTime;
    }
    if (m_bHeaderPending) {
      m_Header.dwStartSecond = m_openTick / 1000;
    }
    end.header = m_Header;
    m_Header.byResolution = kVs4ResolutionPending;
  }
  end.header.byRecordKind = static_cast<std::uint8_t>(m_kind);
  end.endSecond = std::max(end.endSecond, end.header.dwStartSecond);
  end.headerPending = std::exchange(m_bHeaderPending, false);
  end.path = m_strFileName;
  if (m_kind == RecordKind::kAlarm) {
    end.entry.programDir =
        m_env.programDir ? m_env.programDir() : platform::ProgramFolder().string();
    end.entry.settings = {m_env.serverAddress ? m_env.serverAddress() : std::string(),
                          m_env.avOption ? m_env.avOption() : std::uint8_t{3}};
  }
  const std::uint32_t frames = m_Writer->FrameCount();
  end.writer = std::exchange(m_Writer, std::make_unique<CVs4Writer>());
  // The rest waits for the disk: the finisher does it, off the pass the compose thread waits for.
  m_finisher.HandOver(
      [this, handed = std::make_shared<RecordEnd>(std::move(end))] { FinishHandedOver(*handed); });
  AfterFinish(goesOn, frames);
  m_state = RecorderState::kIdle;
  if (goesOn) {
    return;  // the next file opens at once
  }
  m_bFileOpen = false;
  m_StopDoneEvent.Set();
  AfterClose();
}

void CRecorder::FinishHandedOver(RecordEnd& end) {
  CVs4Writer& writer = *end.writer;
  if (end.headerPending) {
    // As while recording first, so that a cut in what follows leaves a record cut short, never
    // a file that no header names.
    Vs4FileHeader recording = end.header;
    recording.dwEndSecond = recording.dwStartSecond;
    writer.WriteHeader(recording);
  }
  Vs4Status status = Vs4Status::kOk;
  if (m_kind == RecordKind::kAlarm) {
    // Its header waits for its entry: the file looks cut short until the alarm list holds it.
    status = writer.FinishTail();
    // The tails of the files this recorder left unentered before were synced as this one's
    // was: the finish then writes and syncs their headers only.
    const TailsOnDisk tails =
        status == Vs4Status::kOk ? TailsOnDisk::kSynced : TailsOnDisk::kUnknown;
    if (EnterAlarmRecords(&end.path, end.entry, tails) == UnfinishedResult::kFailed) {
      status = Vs4Status::kWriteFailed;
    }
  } else {
    status = writer.Finish(end.header, end.endSecond);
    if (writer.FramesKept() == 0) {
      RemoveEmptyFile(end.path);
    }
  }
  Vs4Status ok = Vs4Status::kOk;
  if (status != Vs4Status::kOk) {
    m_lastStatus.compare_exchange_strong(ok, status);
  }
  m_filesFinished.fetch_add(1);
}

UnfinishedResult CRecorder::EnterAlarmRecords(const std::string* path, const AlarmEntryPlace& place,
                                              TailsOnDisk tails) {
  const std::lock_guard lock(m_unenteredLock);
  std::vector<std::string> paths = m_unentered;  // the older first, as the list keeps them
  if (path != nullptr) {
    paths.push_back(*path);
  }
  if (paths.empty()) {
    return UnfinishedResult::kNotUnfinished;
  }
  UnfinishedResult result = UnfinishedResult::kNotUnfinished;
  m_unentered.clear();
  m_unenteredPlace = place;
  for (const UnfinishedRecord& record : FinishRecordFiles(paths, place.programDir, place.settings,
                                                          RecordFileCalls::System(), tails)) {
    if (record.result == UnfinishedResult::kNotEntered) {
      m_unentered.push_back(record.path);
    }
    if (path != nullptr && record.path == *path) {
      result = record.result;
    }
  }
  if (result == UnfinishedResult::kNotEntered) {
    DebugPrint(
        "%s: %s was not entered in the alarm database: left unfinished until it can be "
        "(%zu such records)\n",
        ThreadName(m_kind), path->c_str(), m_unentered.size());
  }
  return result;
}

bool CRecorder::OpenNextFile() {
  std::string path = m_strRecordPath;
  int error = 0;
  if (OpenFile(path, m_byVideoFormat, true, &error)) {
    return true;
  }
  TellCreateFailed(
      m_kind == RecordKind::kSchedule ? kScheduleCreateFailedText : kUserCreateFailedText, path,
      error);
  m_bFileOpen = false;
  m_StopDoneEvent.Set();
  AfterClose();
  return false;
}

// A record that ends before its first frame (stopped at once, no key frame in the ring yet, a
// disk that took none) is no recording: an empty file that reads back would pass for one.
void CRecorder::RemoveEmptyFile(const std::string& path) {
  int error = 0;
  if (RemoveRecordFile(path, &error)) {
    DebugPrint("%s: %s holds no frame and is removed\n", ThreadName(m_kind), path.c_str());
  } else {
    DebugPrint("%s: %s holds no frame and cannot be removed (errno %d)\n", ThreadName(m_kind),
               path.c_str(), error);
  }
}

std::uint32_t CRecorder::LeaveThread() {
  if (m_kind == RecordKind::kUser) {
    return 0;
  }
  TakeNoNewRecords();
  if (m_bFileOpen.load()) {
    m_StartEvent.Reset();
    Finish();
  }
  return 0;
}

std::uint32_t CRecorder::ThreadBody(const platform::StopToken& stop) {
  bool nextFile = false;  // the last file filled up and the record goes on in the next one
  for (;;) {
    if (!nextFile) {
      if (!WaitForStart(stop)) {
        return LeaveThread();
      }
      if (!m_bFileOpen.load()) {
        continue;  // nothing to record into
      }
      BeginRecord(StartState());
    }
    nextFile = false;
    for (bool finished = false; !finished;) {
      platform::Waitable* ends = m_env.endOfStreams;
      const std::uint32_t got =
          ends != nullptr
              ? platform::WaitAny({&m_InterruptEvent, &stop.StopEvent(), &m_StartSem, ends},
                                  platform::kInfinite)
              : platform::WaitAny({&m_InterruptEvent, &stop.StopEvent(), &m_StartSem},
                                  platform::kInfinite);
      bool gotFrame = got == 2;
      bool stopAfterPass = false;
      if (got == 0 || got == 1 || got == 3) {
        // A frame already handed over is written before the record stops, so no frame that
        // was stored while recording is lost.
        gotFrame = m_StartSem.Wait(0);
        if (m_kind == RecordKind::kUser && got == 3) {
          // The streams ended: the file stays open for the session after the re-login.
          if (gotFrame && m_state.load() == RecorderState::kRecording && !m_bHeaderPending) {
            WriteSlot(m_env.ring->NewestSlot(), false);
          }
          LeaveRecording();
          m_FreeSem.Release();
          break;
        }
        if (got == 3) {
          // The alarm and schedule records end with the streams; none opens after.
          TakeNoNewRecords();
        }
        stopAfterPass = true;
        bool ringHeld = false;
        if (!gotFrame && m_state.load() == RecorderState::kPreRecord) {
          // Stopped before its first pass (an alarm over, or the program ending, right after
          // the record opened): the pre-record it was opened for is written all the same.
          gotFrame = HoldRing(ringHeld);
        }
        if (!gotFrame && !ringHeld) {
          m_state = RecorderState::kStop;
        }
      } else if (!gotFrame) {
        return LeaveThread();
      }
      if (m_state.load() != RecorderState::kStop && !CheckDiskFreeSpace(m_strRecordPath, m_env)) {
        if (m_env.showMessage) {
          m_env.showMessage(kDiskFullText, platform::MB_OK);
        }
        m_state = RecorderState::kStop;
      }
      if (m_state.load() != RecorderState::kStop && m_env.avOption && m_env.avOption() == 2) {
        m_state = RecorderState::kRecording;
      }
      if (m_state.load() != RecorderState::kStop && WindowPassed()) {
        m_state = RecorderState::kStop;
      }
      if (m_state.load() != RecorderState::kStop && m_bHeaderPending) {
        Vs4FileHeader header;
        {
          const std::lock_guard lock(m_headerMutex);
          if (m_Header.byResolution == kVs4ResolutionPending) {
            FillHeader(m_env.ring->Descriptor(m_env.ring->NewestSlot()));
          }
          m_Header.byRecordKind = static_cast<std::uint8_t>(m_kind);
          // From the record's start: a pass held up since (the process stopped, a disk that
          // did not answer) writes frames filed before the hold and after it.
          m_Header.dwStartSecond = m_Header.dwEndSecond = m_openTick / 1000;
          header = m_Header;
        }
        if (m_Writer->WriteHeader(header) != Vs4Status::kOk) {
          m_lastStatus = Vs4Status::kWriteFailed;
          m_state = RecorderState::kStop;
        }
        m_bHeaderPending = false;
      }
      switch (m_state.load()) {
        case RecorderState::kPreRecord:
          PreRecord();
          if (m_state.load() == RecorderState::kPreRecord) {
            m_state = RecorderState::kRecording;
          }
          break;
        case RecorderState::kRecording:
          if (gotFrame) {
            WriteSlot(m_env.ring->NewestSlot(), false);
          }
          break;
        default:
          break;
      }
      if (stopAfterPass) {
        m_state = RecorderState::kStop;
      }
      bool goesOn = false;
      if (m_state.load() == RecorderState::kRecording && m_Writer->FrameCount() >= kVs4MaxFrames) {
        // The file is full. It is finished in this pass, and a record that goes on has its next
        // file before the compose thread hands over another frame: none is left out between
        // the two files.
        goesOn = GoesOnInNextFile();
        if (goesOn) {
          DebugPrint("Continue Record!!\n");
        }
        m_state = RecorderState::kStop;
      }
      if (m_state.load() == RecorderState::kStop) {
        Finish(goesOn);
        nextFile = goesOn && OpenNextFile();
        if (nextFile) {
          // Before the ring is given back: the next frame stored is handed to the new file.
          BeginRecord(StartState());
        }
        finished = true;
      }
      m_FreeSem.Release();
    }
  }
}

bool CAlarmRecord::OpenRecordFile(std::string& path, std::uint8_t videoFormat) {
  // A folder no file can be created in is told as such, not as a disk too full.
  if (const int error = RecordFolderError(path); error != 0) {
    TellCreateFailed(kAlarmCreateFailedText, path, error);
    return false;
  }
  if (!CheckDiskFreeSpace(path, m_env)) {
    if (m_env.showMessage) {
      m_env.showMessage(kDiskFullText, platform::MB_OK);
    }
    return false;
  }
  int error = 0;
  if (!OpenFile(path, videoFormat, false, &error, true)) {
    if (error != 0) {
      TellCreateFailed(kAlarmCreateFailedText, path, error);
    }
    return false;
  }
  return true;
}

void CAlarmRecord::CountStoredFrame() {
  if (m_wFillCount.load() < kRecordSlots + 1) {
    m_wFillCount.fetch_add(1);
  }
}

void CAlarmRecord::AfterFinish(bool /*goesOn*/, std::uint32_t frames) {
  if (m_env.onAlarmRecordEnded) {
    m_env.onAlarmRecordEnded(frames);
  }
}

std::size_t CAlarmRecord::EnterUnenteredRecords() {
  AlarmEntryPlace place;
  {
    const std::lock_guard lock(m_unenteredLock);
    place = m_unenteredPlace;
  }
  EnterAlarmRecords(nullptr, place, TailsOnDisk::kSynced);
  return UnenteredRecords().size();
}

std::vector<std::string> CAlarmRecord::UnenteredRecords() {
  const std::lock_guard lock(m_unenteredLock);
  return m_unentered;
}

bool CUserRecord::OpenRecordFile(std::string& path, std::uint8_t videoFormat, int* error) {
  return OpenFile(path, videoFormat, false, error, true);
}

bool CUserRecord::Interrupt() {
  if (!m_bFileOpen.load()) {
    return false;
  }
  m_state = RecorderState::kRecording;
  m_StartEvent.Set();
  return true;
}

RecorderState CUserRecord::StartState() {
  if (m_byVideoFormat == 0 || m_state.load() == RecorderState::kRecording) {
    return RecorderState::kRecording;
  }
  return RecorderState::kPreRecord;
}

bool CUserRecord::GoesOnInNextFile() {
  return true;
}

void CUserRecord::AfterClose() {
  if (m_env.onUserRecordClosed) {
    m_env.onUserRecordClosed();
  }
}

void CSchRecord::SetSchedule(const std::array<ScheduleEntry, 10>& entries, std::string recordPath) {
  std::lock_guard lock(m_scheduleMutex);
  m_entries = entries;
  m_strScheduleRecordPath = std::move(recordPath);
}

bool CSchRecord::WaitForStart(const platform::StopToken& stop) {
  for (;;) {
    platform::Waitable* ends = m_env.endOfStreams;
    platform::IClock& clock = m_env.clock != nullptr ? *m_env.clock : platform::RealClock();
    const std::uint32_t got = ends != nullptr ? clock.WaitAny({ends, &stop.StopEvent()}, 1000)
                                              : clock.WaitAny({&stop.StopEvent()}, 1000);
    if (got != platform::kWaitTimeout) {
      return false;
    }
    const std::int64_t now = m_env.nowSeconds();
    std::string path;
    std::int64_t end = 0;
    {
      std::lock_guard lock(m_scheduleMutex);
      for (const ScheduleEntry& entry : m_entries) {
        if (entry.used && entry.start <= now && now <= entry.end) {
          end = entry.end;
          path = m_strScheduleRecordPath;
          break;
        }
      }
    }
    if (path.empty()) {
      continue;
    }
    int error = 0;
    if (!OpenFile(path, m_byVideoFormat, false, &error)) {
      // Told once; the next polls try again, so the window is recorded once the folder can be
      // written.
      if (error != 0) {
        TellCreateFailed(kScheduleCreateFailedText, path, error);
      }
      continue;
    }
    m_windowEnd = end;
    return true;
  }
}

bool CSchRecord::WindowPassed() {
  return m_env.nowSeconds() > m_windowEnd;
}
