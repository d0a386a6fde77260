#include "media/alarm_db/alarm_database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "app/trace.h"
#include "net/cgi_url.h"
#include "net/penta_send_command.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/save_queue.h"

namespace {

void PutU16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  PutU16(out, at, static_cast<std::uint16_t>(v));
  PutU16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t GetU16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::uint32_t GetU32(std::span<const std::uint8_t> in, std::size_t at) {
  return GetU16(in, at) | (static_cast<std::uint32_t>(GetU16(in, at + 2)) << 16);
}

template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

template <std::size_t N>
void CopyText(std::array<char, N>& field, const std::string& text, std::size_t room) {
  std::fill(field.begin(), field.end(), '\0');
  std::memcpy(field.data(), text.data(), std::min(text.size(), room));
}

// The most a database file can hold: bytes beyond it belong to no record.
constexpr std::size_t kAlarmDataMaxFileBytes =
    kAlarmDataHeaderBytes + std::size_t{kAlarmDataMaxRecords} * kAlarmDataRecordBytes;

// How many times a rewrite puts its file in place while the file it displaces holds records
// added meanwhile. Only copies that went on without the lock add them, each with a rewrite of
// its own, so a second swap finds its own first file nearly always; the bound ends a rewrite
// that other copies keep outrunning (eight of them appending without a pause took up to 30).
constexpr int kAlarmDataSwapRounds = 8;

// The record count of a database file's bytes, when they are one.
std::optional<std::size_t> RecordCount(std::span<const std::uint8_t> bytes, AlarmDataError* error) {
  auto fail = [error](AlarmDataError e) -> std::optional<std::size_t> {
    if (error != nullptr) {
      *error = e;
    }
    return std::nullopt;
  };
  if (bytes.size() < kAlarmDataHeaderBytes) {
    return fail(AlarmDataError::kUnreadable);
  }
  if (GetU16(bytes, 0) != kAlarmDataMagic) {
    return fail(AlarmDataError::kBadMagic);
  }
  const std::size_t count = GetU16(bytes, 2);
  if ((bytes.size() - kAlarmDataHeaderBytes) / kAlarmDataRecordBytes < count) {
    return fail(AlarmDataError::kTruncated);
  }
  if (error != nullptr) {
    *error = AlarmDataError::kNone;
  }
  return count;
}

std::span<const std::uint8_t, kAlarmDataRecordBytes> RecordAt(std::span<const std::uint8_t> bytes,
                                                              std::size_t i) {
  return bytes.subspan(kAlarmDataHeaderBytes + i * kAlarmDataRecordBytes)
      .first<kAlarmDataRecordBytes>();
}

std::string_view NameOf(std::span<const char> field) {
  return {field.data(), strnlen(field.data(), field.size())};
}

// The file name an entry's bytes hold.
std::string_view NameOf(std::span<const std::uint8_t, kAlarmDataRecordBytes> record) {
  return NameOf(std::span(reinterpret_cast<const char*>(record.data()) + 20, kAlarmDataPathBytes));
}

// The name of a record file when it surely tells that file from every other (AlarmRecordsToEnter).
std::optional<std::string_view> SureName(std::string_view name) {
  if (name.empty() || name.size() >= kAlarmDataPathBytes - 1) {
    return std::nullopt;
  }
  return name;
}

// A valid database file's bytes cut to its list (what lies beyond the count is no record).
std::vector<std::uint8_t> ListOf(std::vector<std::uint8_t> bytes) {
  bytes.resize(kAlarmDataHeaderBytes + GetU16(bytes, 2) * kAlarmDataRecordBytes);
  return bytes;
}

std::vector<std::uint8_t> EmptyList() {
  std::vector<std::uint8_t> list(kAlarmDataHeaderBytes);
  PutU16(list, 0, kAlarmDataMagic);
  return list;
}

// Appends records to a list's bytes (room must be left for them) and counts them in.
void AddToList(std::vector<std::uint8_t>* list, std::span<const AlarmDataRecord> records) {
  const std::size_t count = GetU16(*list, 2) + records.size();
  list->reserve(kAlarmDataHeaderBytes + count * kAlarmDataRecordBytes);
  for (const AlarmDataRecord& record : records) {
    const auto bytes = record.Bytes();
    list->insert(list->end(), bytes.begin(), bytes.end());
  }
  PutU16(*list, 2, static_cast<std::uint16_t>(count));
}

// Records compared whole.
using RecordBytes = std::array<std::uint8_t, kAlarmDataRecordBytes>;

struct RecordBytesHash {
  std::size_t operator()(const RecordBytes& bytes) const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
};

// Every record of records that is not among known (records compared whole, each known one
// standing for one equal record), in records' order.
std::vector<AlarmDataRecord> RecordsNotAmong(std::span<const AlarmDataRecord> known,
                                             std::span<const AlarmDataRecord> records) {
  std::unordered_map<RecordBytes, std::size_t, RecordBytesHash> unmatched;
  unmatched.reserve(known.size());
  for (const AlarmDataRecord& record : known) {
    ++unmatched[record.Bytes()];
  }
  std::vector<AlarmDataRecord> result;
  for (const AlarmDataRecord& record : records) {
    const auto found = unmatched.find(record.Bytes());
    if (found != unmatched.end() && found->second != 0) {
      --found->second;
      continue;
    }
    result.push_back(record);
  }
  return result;
}

}  // namespace

CAlarmDatabase g_AlarmDatabase;

std::array<std::uint8_t, kAlarmDataRecordBytes> AlarmDataRecord::Bytes() const {
  std::array<std::uint8_t, kAlarmDataRecordBytes> out{};
  const auto time = StartTime.Bytes();
  std::copy(time.begin(), time.end(), out.begin() + 4);
  std::memcpy(out.data() + 20, szFileName.data(), kAlarmDataPathBytes);
  PutU32(out, 280, dwFrames);
  std::memcpy(out.data() + 284, szServer.data(), kAlarmDataServerBytes);
  return out;
}

AlarmDataRecord AlarmDataRecord::Parse(std::span<const std::uint8_t, kAlarmDataRecordBytes> bytes) {
  AlarmDataRecord r;
  std::array<std::uint16_t, 8> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = GetU16(bytes, 4 + 2 * i);
  }
  r.StartTime = {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
  std::memcpy(r.szFileName.data(), bytes.data() + 20, kAlarmDataPathBytes);
  r.dwFrames = GetU32(bytes, 280);
  std::memcpy(r.szServer.data(), bytes.data() + 284, kAlarmDataServerBytes);
  return r;
}

std::string AlarmDataRecord::FileName() const {
  return TextOf(szFileName);
}
std::string AlarmDataRecord::Server() const {
  return TextOf(szServer);
}
void AlarmDataRecord::SetFileName(const std::string& path) {
  CopyText(szFileName, path, kAlarmDataPathBytes - 1);
}
void AlarmDataRecord::SetServer(const std::string& server) {
  CopyText(szServer, server, kAlarmDataServerBytes);
}

std::optional<std::vector<AlarmDataRecord>> ParseAlarmData(std::span<const std::uint8_t> bytes,
                                                           AlarmDataError* error) {
  const std::optional<std::size_t> count = RecordCount(bytes, error);
  if (!count) {
    return std::nullopt;
  }
  std::vector<AlarmDataRecord> records;
  records.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    records.push_back(AlarmDataRecord::Parse(RecordAt(bytes, i)));
  }
  return records;
}

std::vector<AlarmDataRecord> AlarmListToWriteBack(std::span<const AlarmDataRecord> edited,
                                                  std::span<const AlarmDataRecord> loaded,
                                                  std::span<const AlarmDataRecord> current) {
  std::vector<AlarmDataRecord> result(edited.begin(), edited.end());
  const std::vector<AlarmDataRecord> added = RecordsNotAmong(loaded, current);
  result.insert(result.end(), added.begin(), added.end());
  return result;
}

std::optional<std::vector<std::size_t>> AlarmRecordsToEnter(
    std::span<const std::uint8_t> file, std::span<const AlarmDataRecord> records) {
  const std::optional<std::size_t> count = RecordCount(file, nullptr);
  if (!count) {
    return std::nullopt;
  }
  std::vector<std::size_t> fate(records.size());
  std::unordered_map<std::string_view, std::size_t> named;
  for (std::size_t i = 0; i < records.size(); ++i) {
    fate[i] = i;
    if (const auto name = SureName(NameOf(records[i].szFileName))) {
      fate[i] = named.emplace(*name, i).first->second;
    }
  }
  // The file looked through once for the names of a batch of a few: no set of its 65,535 names.
  if (!named.empty()) {
    for (std::size_t k = 0; k < *count; ++k) {
      if (const auto found = named.find(NameOf(RecordAt(file, k))); found != named.end()) {
        fate[found->second] = kAlarmEntryHeld;
      }
    }
  }
  for (std::size_t& first : fate) {
    if (first != kAlarmEntryHeld && fate[first] == kAlarmEntryHeld) {
      first = kAlarmEntryHeld;
    }
  }
  return fate;
}

void CAlarmDatabase::SetProgramDir(std::string dir) {
  std::lock_guard lock(m_folderMutex);
  m_strProgramDir = platform::WithTrailingSlash(std::move(dir));
}

std::string CAlarmDatabase::Folder() const {
  std::lock_guard lock(m_folderMutex);
  return m_strProgramDir;
}

std::string CAlarmDatabase::FullName() const {
  return Folder() + kAlarmDataFileName;
}

void CAlarmDatabase::SetRenameCall(RenameCall call) {
  std::lock_guard lock(m_mutex);
  m_calls.rename = std::move(call);
}

void CAlarmDatabase::SetSyncCall(SyncCall call) {
  std::lock_guard lock(m_mutex);
  m_calls.sync = std::move(call);
}

platform::IClock& CAlarmDatabase::Clock() const {
  platform::IClock* clock = m_clock;
  return clock != nullptr ? *clock : platform::RealClock();
}

void CAlarmDatabase::SetRecordStartTime(const SystemTime& time) {
  std::lock_guard lock(m_mutex);
  m_Record.StartTime = time;
}

void CAlarmDatabase::SetRecordFileName(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_Record.SetFileName(path);
}

std::optional<AlarmDataFileRead> CAlarmDatabase::ReadValid(const AlarmDataFile& file,
                                                           AlarmDataError* error) {
  int err = 0;
  std::optional<AlarmDataFileRead> read = file.Read(kAlarmDataMaxFileBytes, &err);
  if (!read) {
    *error = err == ENOENT ? AlarmDataError::kMissing : AlarmDataError::kUnreadable;
    return std::nullopt;
  }
  if (!RecordCount(read->bytes, error)) {
    return std::nullopt;
  }
  return read;
}

bool CAlarmDatabase::Rewrite(const AlarmDataFile& file, const AlarmDataLock& lock,
                             std::vector<std::uint8_t> list,
                             const std::optional<AlarmDataFileStamp>& read,
                             std::span<const AlarmDataRecord> readRecords) {
  // The records whose place in the list is settled: those read (kept, or deleted on purpose),
  // those this rewrite writes, and those taken from a file it displaced. Only needed once another
  // copy is found to have written meanwhile.
  std::optional<std::vector<AlarmDataRecord>> known;
  std::optional<AlarmDataFileStamp> expected = read;
  bool fileExists = read.has_value();
  for (int round = 1;; ++round) {
    AlarmDataFileStamp placed;
    const AlarmDataFile::Placed put = file.Put(list, fileExists, &placed);
    if (put == AlarmDataFile::Placed::kFailed) {
      return false;
    }
    if (put == AlarmDataFile::Placed::kNew) {
      break;
    }
    // The file displaced is under the temporary name now. Another copy that went on without
    // the lock may have put its list in place since this rewrite read the file: its records
    // would be lost with it.
    std::vector<std::uint8_t> bytes;
    const AlarmDataFile::Displaced displaced =
        file.ReadDisplaced(expected, kAlarmDataMaxFileBytes, &bytes);
    if (displaced == AlarmDataFile::Displaced::kSameAsRead ||
        displaced == AlarmDataFile::Displaced::kGone) {
      file.RemoveTemp();
      break;
    }
    const auto other = displaced == AlarmDataFile::Displaced::kRead
                           ? ParseAlarmData(bytes)
                           : std::optional<std::vector<AlarmDataRecord>>{};
    if (!other) {
      // No valid database, put there meanwhile: it is not replaced.
      file.PutBack();
      DebugPrint("CAlarmDatabase: %s is no valid database, not written\n", file.Path().c_str());
      return false;
    }
    file.RemoveTemp();
    if (!known) {
      known.emplace(readRecords.begin(), readRecords.end());
      const auto written = ParseAlarmData(list).value_or(std::vector<AlarmDataRecord>{});
      const std::vector<AlarmDataRecord> own = RecordsNotAmong(*known, written);
      known->insert(known->end(), own.begin(), own.end());
    }
    std::vector<AlarmDataRecord> added = RecordsNotAmong(*known, *other);
    if (added.empty()) {
      break;
    }
    const std::size_t room = kAlarmDataMaxRecords - GetU16(list, 2);
    if (round == kAlarmDataSwapRounds || room == 0) {
      DebugPrint("CAlarmDatabase: %s: %zu records another copy added meanwhile not kept\n",
                 file.Path().c_str(), added.size());
      break;
    }
    if (added.size() > room) {
      DebugPrint("CAlarmDatabase: %s full, %zu records another copy added meanwhile not kept\n",
                 file.Path().c_str(), added.size() - room);
      added.resize(room);
    }
    DebugPrint("CAlarmDatabase: %s: %zu records another copy added meanwhile taken in\n",
               file.Path().c_str(), added.size());
    AddToList(&list, added);
    known->insert(known->end(), added.begin(), added.end());
    expected = std::move(placed);
    fileExists = true;
  }
  // Until the folder is synced, a power cut may undo the rename while what the caller writes
  // next (a record's finished header) survives.
  if (!file.SyncFolder()) {
    return false;
  }
  file.RemoveLeftoverTempFiles(lock);
  return true;
}

bool CAlarmDatabase::AppendRecord(std::uint32_t frames, const std::string& server) {
  std::lock_guard lock(m_mutex);
  AlarmDataRecord record = m_Record;
  record.dwFrames = frames;
  record.SetServer(server);
  return AppendLocked(std::span(&record, 1)).front();
}

std::vector<bool> CAlarmDatabase::AppendRecords(std::span<const AlarmDataRecord> records) {
  std::lock_guard lock(m_mutex);
  return AppendLocked(records);
}

std::vector<bool> CAlarmDatabase::AppendLocked(std::span<const AlarmDataRecord> records) {
  std::vector<bool> held(records.size(), false);
  const AlarmDataFile file(Folder(), m_calls);
  const AlarmDataLock lock = file.Lock(Clock(), Clock().Ticks(), kAlarmDataAppendLockWaitMs);
  AlarmDataError error = AlarmDataError::kNone;
  std::optional<AlarmDataFileRead> read = ReadValid(file, &error);
  if (!read && error != AlarmDataError::kMissing) {
    DebugPrint("CAlarmDatabase::AppendRecord: existing file refused, record not added\n");
    return held;
  }
  // A record file the list names already is not entered again: the alarm recorder and the
  // start-up finish enter a record before its file looks finished, so a kill in between leaves
  // an entry whose file the next start finishes and would enter a second time.
  std::vector<std::uint8_t> list = read ? ListOf(std::move(read->bytes)) : EmptyList();
  const std::vector<std::size_t> fate = *AlarmRecordsToEnter(list, records);
  const std::size_t room = kAlarmDataMaxRecords - GetU16(list, 2);
  std::vector<AlarmDataRecord> fresh;
  std::vector<bool> entering(records.size(), false);  // by the index of the first of its file
  std::size_t full = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (fate[i] != i) {
      continue;
    }
    if (fresh.size() == room) {
      ++full;
      continue;
    }
    entering[i] = true;
    fresh.push_back(records[i]);
    fresh.back().dwFrames = std::min(records[i].dwFrames, kAlarmDataMaxFrames);
  }
  if (full != 0) {
    DebugPrint("CAlarmDatabase::AppendRecord: database full, %zu records not added\n", full);
  }
  bool appended = false;
  if (!fresh.empty()) {
    AddToList(&list, fresh);
    appended = Rewrite(file, lock, std::move(list),
                       read ? std::optional(std::move(read->stamp)) : std::nullopt, {});
  }
  // What the list held already is on the disk for good once its folder is: synced with the
  // rewrite, else here (the rename that put it there may be another copy's, not synced yet).
  const bool heldAlready =
      appended || std::count(fate.begin(), fate.end(), kAlarmEntryHeld) == 0 || file.SyncFolder();
  for (std::size_t i = 0; i < records.size(); ++i) {
    held[i] = fate[i] == kAlarmEntryHeld ? heldAlready : appended && entering[fate[i]];
  }
  return held;
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::LoadList(AlarmDataError* error) {
  const std::uint32_t since = Clock().Ticks();
  std::lock_guard lock(m_mutex);
  return LoadLocked(error, since, true);
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::LoadListForPage(AlarmDataError* error) {
  const std::uint32_t since = Clock().Ticks();
  // Looked at before the file is read: a write-back over by then is in the file read.
  const std::vector<std::shared_ptr<const PageEdits>> writeBacks = WriteBacksNotOver();
  AlarmDataError local = AlarmDataError::kNone;
  std::optional<std::vector<AlarmDataRecord>> records;
  if (std::unique_lock lock(m_mutex, std::try_to_lock); lock.owns_lock()) {
    records = LoadLocked(&local, since, false);
  } else {
    // A rewrite of this process holds the list, maybe for seconds of syncs on a slow disk. Put in
    // place whole (written and synced before its rename), the file is a whole list whenever it is
    // read.
    static const AlarmDataFileCalls kNoCalls;
    if (const std::optional<AlarmDataFileRead> read =
            ReadValid(AlarmDataFile(Folder(), kNoCalls), &local)) {
      records = ParseAlarmData(read->bytes);
    } else if (local == AlarmDataError::kMissing) {
      records.emplace();
      local = AlarmDataError::kNone;
    }
  }
  if (records) {
    for (const std::shared_ptr<const PageEdits>& edits : writeBacks) {
      *records = AlarmListToWriteBack(edits->edited, edits->loaded, *records);
    }
  }
  if (error != nullptr) {
    *error = local;
  }
  m_LoadedList = records.value_or(std::vector<AlarmDataRecord>{});
  return records;
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::LoadLocked(AlarmDataError* error,
                                                                       std::uint32_t since,
                                                                       bool createMissing) {
  const AlarmDataFile file(Folder(), m_calls);
  const AlarmDataLock lock = file.Lock(Clock(), since, kAlarmDataListLockWaitMs);
  AlarmDataError local = AlarmDataError::kNone;
  std::optional<std::vector<AlarmDataRecord>> records;
  if (const std::optional<AlarmDataFileRead> read = ReadValid(file, &local)) {
    records = ParseAlarmData(read->bytes);
  } else if (local == AlarmDataError::kMissing &&
             (!createMissing || Rewrite(file, lock, EmptyList(), std::nullopt, {}))) {
    records.emplace();
    local = AlarmDataError::kNone;
  }
  if (error != nullptr) {
    *error = local;
  }
  return records;
}

bool CAlarmDatabase::ReadAll() {
  if (m_bListChanged == 0) {
    m_List.clear();
    m_LoadedList.clear();
    return true;
  }
  if (!WriteBack(m_List, m_LoadedList)) {
    return false;
  }
  m_bListChanged = 0;
  m_List.clear();
  m_LoadedList.clear();
  return true;
}

void CAlarmDatabase::ReadAllOn(platform::SaveQueue& saves) {
  if (m_bListChanged == 0) {
    m_List.clear();
    m_LoadedList.clear();
    return;
  }
  auto edits =
      std::make_shared<const PageEdits>(PageEdits{std::move(m_List), std::move(m_LoadedList)});
  m_List.clear();
  m_LoadedList.clear();
  m_bListChanged = 0;
  {
    std::lock_guard lock(m_writeBackMutex);
    m_WriteBacks.push_back(edits);
  }
  saves.Post([this, edits] {
    WriteBack(edits->edited, edits->loaded);
    // Only once the write-back is over (put in place, or failed): a page that loads before
    // shows the list as it leaves it, one that loads after reads it in the file.
    std::lock_guard lock(m_writeBackMutex);
    std::erase(m_WriteBacks, edits);
  });
}

std::vector<std::shared_ptr<const CAlarmDatabase::PageEdits>> CAlarmDatabase::WriteBacksNotOver()
    const {
  std::lock_guard lock(m_writeBackMutex);
  return m_WriteBacks;
}

bool CAlarmDatabase::WriteBack(std::span<const AlarmDataRecord> edited,
                               std::span<const AlarmDataRecord> loaded) {
  const std::uint32_t since = Clock().Ticks();
  std::unique_lock lock(m_mutex);
  const AlarmDataFile file(Folder(), m_calls);
  AlarmDataLock folderLock = file.Lock(Clock(), since, kAlarmDataListLockWaitMs);
  AlarmDataError error = AlarmDataError::kNone;
  const std::optional<AlarmDataFileRead> read = ReadValid(file, &error);
  if (!read) {
    if (error == AlarmDataError::kBadMagic) {
      return false;
    }
    if (error != AlarmDataError::kMissing) {
      folderLock.Release();
      lock.unlock();
      platform::ShowMessageBox("Read alarm database file is failed", {}, platform::MB_OK);
      return false;
    }
  }
  const std::vector<AlarmDataRecord> current =
      read ? ParseAlarmData(read->bytes).value_or(std::vector<AlarmDataRecord>{})
           : std::vector<AlarmDataRecord>{};
  const std::vector<AlarmDataRecord> result = AlarmListToWriteBack(edited, loaded, current);
  if (result.size() > kAlarmDataMaxRecords) {
    return false;
  }
  std::vector<std::uint8_t> list = EmptyList();
  AddToList(&list, result);
  return Rewrite(file, folderLock, std::move(list),
                 read ? std::optional(read->stamp) : std::nullopt, current);
}

bool CAlarmDatabase::StoreOnlineUsers(std::span<const std::uint8_t> body) {
  m_OnlineUsers = {};
  if (body.size() > kOnlineUserCount * kOnlineUserBytes) {
    return false;
  }
  std::array<std::uint8_t, kOnlineUserCount * kOnlineUserBytes> table{};
  std::copy(body.begin(), body.end(), table.begin());
  for (std::size_t i = 0; i < kOnlineUserCount; ++i) {
    const std::span<const std::uint8_t> entry =
        std::span(table).subspan(i * kOnlineUserBytes, kOnlineUserBytes);
    OnlineUser& user = m_OnlineUsers[i];
    std::memcpy(user.szName.data(), entry.data(), user.szName.size());
    user.dwAddress = GetU32(entry, 16);
    user.dwLevel = GetU32(entry, 20);
    std::copy(entry.begin() + 24, entry.end(), user.abyOther.begin());
    m_byUsed[i] = user.szName[0] != '\0' ? 1 : 0;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> FetchOnlineUsers(const std::string& sessionId,
                                                          const platform::StopToken& stop) {
  CCgiUrl url(CgiIndex::kCgiGetOnlineUser);
  net::AddSessionId(url, sessionId);
  std::vector<std::uint8_t> reply(kPentaReplyCapacity);
  std::uint32_t length = 0;
  net::CgiExchange exchange = net::MakeCgiExchange(url, kOnlineUserTimeoutSeconds, stop);
  exchange.reply = reply;
  exchange.replyLength = &length;
  if (net::SendCgiRequest(exchange) != 1) {
    return std::nullopt;
  }
  reply.resize(std::min<std::size_t>(length, reply.size()));
  return reply;
}

bool CAlarmDatabase::QueryDevice(const std::string& sessionId, bool reportFailure) {
  const std::optional<std::vector<std::uint8_t>> reply = FetchOnlineUsers(sessionId);
  if (!reply) {
    if (reportFailure)
      platform::ShowMessageBox("Send command to device is failed !!", {}, platform::MB_OK);
    return false;
  }
  return StoreOnlineUsers(*reply);
}
