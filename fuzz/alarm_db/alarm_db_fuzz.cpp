// The alarm database file, the online-user reply body and the names in the program folder: any
// bytes must be parsed or refused without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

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
  return 0;
}
