// The alarm database file, the online-user reply body and the names in the program folder: any
// bytes must be parsed or refused without reading outside them. The same bytes also drive the
// list the alarm-log page writes back and which records of a batch an append enters, whose rules
// are checked on every input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/alarm_db/alarm_database.h"

namespace {

void Check(bool condition) {
  if (!condition)
    std::abort();
}

// A name taken for a rewrite's temporary file is exactly the name such a rewrite writes.
void CheckTempFileName(std::span<const std::uint8_t> bytes) {
  const std::string_view name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const std::optional<int> pid = AlarmDataTempFilePid(name))
    Check(*pid > 0 &&
          name == std::string(kAlarmDataFileName) + "." + std::to_string(*pid) + ".tmp");
}

// Few distinct records, so that equal ones meet: kinds 0..9 of file name and frames.
constexpr std::size_t kKinds = 10;

AlarmDataRecord RecordOf(std::size_t kind) {
  AlarmDataRecord record;
  record.SetFileName(std::string(1, static_cast<char>('a' + kind % 5)));
  record.dwFrames = static_cast<std::uint32_t>(kind / 5);
  return record;
}

std::size_t KindOf(const AlarmDataRecord& record) {
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    if (record == RecordOf(kind))
      return kind;
  }
  std::abort();  // no record of the lists given
}

using Counts = std::array<std::size_t, kKinds>;

Counts CountsOf(std::span<const std::size_t> kinds) {
  Counts counts{};
  for (const std::size_t kind : kinds)
    ++counts[kind];
  return counts;
}

// The page loaded a list and deleted some of it; the file now holds that list with some entries
// deleted by another copy and others appended. The list written back is the edited list, then
// every entry of the file beyond what the page loaded (counted record by record), in the file's
// order.
void CheckWriteBack(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2)
    return;
  const std::size_t loadedCount = std::min<std::size_t>(bytes[0] % 16, bytes.size() - 2);
  // A few records show every rule; more only take time.
  const std::size_t appendedCount = std::min<std::size_t>(bytes.size() - 2 - loadedCount, 16);
  std::vector<std::size_t> loaded, edited, current;
  for (std::size_t i = 0; i < loadedCount; ++i) {
    const std::uint8_t byte = bytes[2 + i];
    loaded.push_back(byte % kKinds);
    if ((bytes[1] >> (i % 8)) & 1)
      edited.push_back(loaded.back());
    if (!((byte >> 6) & 1))
      current.push_back(loaded.back());
  }
  for (std::size_t i = 0; i < appendedCount; ++i)
    current.push_back(bytes[2 + loadedCount + i] % kKinds);
  auto records = [](const std::vector<std::size_t>& kinds) {
    std::vector<AlarmDataRecord> out;
    for (const std::size_t kind : kinds)
      out.push_back(RecordOf(kind));
    return out;
  };

  const std::vector<AlarmDataRecord> result =
      AlarmListToWriteBack(records(edited), records(loaded), records(current));
  std::vector<std::size_t> written;
  for (const AlarmDataRecord& record : result)
    written.push_back(KindOf(record));
  Check(written.size() >= edited.size() &&
        std::equal(edited.begin(), edited.end(), written.begin()));
  const std::span<const std::size_t> added = std::span(written).subspan(edited.size());
  // In the file's order.
  std::size_t at = 0;
  for (const std::size_t kind : added) {
    while (at < current.size() && current[at] != kind)
      ++at;
    Check(at < current.size());
    ++at;
  }
  const Counts inFile = CountsOf(current);
  const Counts wasLoaded = CountsOf(loaded);
  const Counts kept = CountsOf(added);
  for (std::size_t kind = 0; kind < kKinds; ++kind)
    Check(kept[kind] == (inFile[kind] > wasLoaded[kind] ? inFile[kind] - wasLoaded[kind] : 0));
}

// An append of a batch against the file's list: a record is held when, and only when, an entry
// names its file by the whole name; the others of one whole name are entered once, by the first
// of them; a name that is empty or fills its field names no file for sure and is always entered.
void CheckEntering(std::span<const std::uint8_t> bytes) {
  const auto list = ParseAlarmData(bytes);
  std::vector<AlarmDataRecord> batch;
  for (std::size_t i = 0; list && i < std::min<std::size_t>(list->size(), 3); ++i) {
    batch.push_back((*list)[i]);
    batch.push_back((*list)[i]);
  }
  for (const std::string& name : {std::string("a"), std::string(), std::string(300, 'c')}) {
    batch.emplace_back().SetFileName(name);
    batch.emplace_back().SetFileName(name);
  }
  const auto fate = AlarmRecordsToEnter(bytes, batch);
  Check(fate.has_value() == list.has_value());
  if (!fate)
    return;
  Check(fate->size() == batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::string name = batch[i].FileName();
    const bool sure = !name.empty() && name.size() < kAlarmDataPathBytes - 1;
    const bool named = sure && std::any_of(list->begin(), list->end(), [&](const auto& entry) {
                         return entry.FileName() == name;
                       });
    const std::size_t first = (*fate)[i];
    Check((first == kAlarmEntryHeld) == named);
    if (first == kAlarmEntryHeld)
      continue;
    Check(first <= i && (*fate)[first] == first);
    Check(first == i || (sure && batch[first].FileName() == name));
    for (std::size_t j = 0; sure && j < i; ++j)
      Check(batch[j].FileName() != name || first <= j);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  AlarmDataError error{};
  if (auto records = ParseAlarmData(bytes, &error)) {
    for (const auto& record : *records) {
      (void)record.FileName();
      (void)record.Server();
    }
  }
  static CAlarmDatabase database;
  database.StoreOnlineUsers(bytes);
  CheckTempFileName(bytes);
  CheckWriteBack(bytes);
  CheckEntering(bytes);
  return 0;
}
