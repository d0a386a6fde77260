/*
 * Binds each of SysConfEngine's functions to the program's engine, for the configuration windows
 * to call. The requests pass their stop token straight to the network senders and return the
 * senders' results unchanged. The actions work on the application object g_lpApp. Where they check
 * it, a missing object means no recorder is running, an AV option of 0, or no schedule handed on.
 */
#include "ui/config/engine/sys_conf_engine.h"

#include "app/app_data.h"
#include "app/kernel_threads.h"
#include "app/pause_streams.h"
#include "app/recorder_stops.h"
#include "media/alarm_db/alarm_database.h"
#include "media/record/recorder.h"
#include "net/config_records.h"
#include "net/server_log.h"
#include "net/session_command.h"
#include "platform/save_queue.h"

namespace ports {

SysConfEngine SysConfEngine::Defaults() {
  SysConfEngine engine;
  engine.loadConfigRecords = [](const platform::StopToken& stop) {
    return FetchConfigRecords(stop);
  };
  engine.setRecord = [](std::uint8_t option, std::span<const std::uint8_t> record, int refresh,
                        const platform::StopToken& stop) {
    // An empty record goes to SetSysCfg as a null pointer with size 0, never as the data pointer
    // of an empty span.
    return SetSysCfg(option, record.empty() ? nullptr : record.data(),
                     static_cast<std::uint32_t>(record.size()), refresh, stop);
  };
  engine.sessionCommand = [](CgiIndex cgiIndex, const std::string& session,
                             const platform::StopToken& stop) {
    return net::SendSessionCommand(cgiIndex, session, stop);
  };
  engine.fetchOnlineUsers = [](const std::string& session, const platform::StopToken& stop) {
    return FetchOnlineUsers(session, stop);
  };
  engine.fetchMotionRecord = [](const platform::StopToken& stop) {
    return FetchMotionRecord(stop);
  };
  engine.downloadLog = [](std::uint32_t maximum, const std::string& session,
                          net::LogDownload& download,
                          const std::function<void(std::uint32_t, std::uint32_t)>& progress,
                          const platform::StopToken& stop) {
    return net::DownloadServerLog(maximum, session, download, progress, stop);
  };
  engine.eraseLog = [](const std::string& session, const platform::StopToken& stop) {
    return net::EraseServerLog(session, stop);
  };
  engine.reloadAlarmDatabase = [] { g_AlarmDatabase.ReadAllOn(platform::ProgramSaves()); };
  engine.reportConnectionLost = [] {
    // The kernel code is narrowed to the byte that MessageTrigger takes.
    MessageTrigger(static_cast<std::uint8_t>(kKernelConnectionLost));
  };
  engine.pauseStreams = [](std::uint8_t option) { PauseStreams(option); };
  engine.avOption = [] {
    // The option is an atomic, so it is read with one load even while other threads write the
    // settings.
    return g_lpApp ? g_lpApp->m_SettingINI.m_byAvSwitchOption.load() : std::uint8_t{0};
  };
  engine.userRecordRunning = [] { return g_lpApp && g_lpApp->m_UserRecord.HasOpenFile(); };
  // Bound directly, with no check of g_lpApp here.
  engine.stopUserRecord = app::StopUserRecord;
  engine.stopAlarmAndScheduleRecords = app::StopAlarmAndScheduleRecords;
  engine.alarmRecordRunning = [] { return g_lpApp && g_lpApp->m_AlarmRecord.HasOpenFile(); };
  engine.setSchedule = [](const ScheduleTable& table) {
    if (!g_lpApp)
      return;
    // Each slot becomes one entry: start and end are copied, and any nonzero used becomes true
    // (used 2 gives true).
    std::array<ScheduleEntry, kScheduleSlotCount> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ScheduleSlot& slot = table.m_Slots[i];
      entries[i] = {slot.start, slot.end, slot.used != 0};
    }
    std::string recordPath;
    {
      // The record path is copied under the settings' text lock so that a concurrent writer cannot
      // change it mid-copy. The lock is released before SetSchedule, so the recorder never runs
      // under it.
      const std::lock_guard lock(g_lpApp->m_SettingINI.m_TextLock);
      recordPath = g_lpApp->m_SettingINI.m_strRecordPath;
    }
    g_lpApp->m_SchRecord.SetSchedule(entries, std::move(recordPath));
  };
  return engine;
}

}  // namespace ports
