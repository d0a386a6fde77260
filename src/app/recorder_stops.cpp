/*
 * Each stop goes through g_lpApp and does nothing when it is null; only StopUserRecord calls
 * StopRecord, the others call EndRecords.
 */
#include "app/recorder_stops.h"

#include "app/app_data.h"
#include "media/record/recorder.h"

namespace app {

void StopUserRecord() {
  if (g_lpApp)
    g_lpApp->m_UserRecord.StopRecord();
}

void StopAlarmAndScheduleRecords() {
  if (!g_lpApp)
    return;
  g_lpApp->m_AlarmRecord.EndRecords();
  g_lpApp->m_SchRecord.EndRecords();
}

void StopRecorders() {
  if (!g_lpApp)
    return;
  g_lpApp->m_AlarmRecord.EndRecords();
  g_lpApp->m_UserRecord.EndRecords();
  g_lpApp->m_SchRecord.EndRecords();
}

}  // namespace app
