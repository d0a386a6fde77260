// The recorders' stops as the windows and the lost-connection road ask for them, in one place:
// each is the recorders' StopRecord, which waits up to kStopRecordWaitMs (500 ms) per recorder
// for its thread to end the record and hand its file over to be finished; the finish itself,
// which waits for the disk, waits for nobody here. Nothing happens without a data block.
#pragma once

namespace app {

// The user recorder's record ends.
void StopUserRecord();
// The session ends (its teardown for a re-login or DISCONNECT): the alarm and the schedule
// recorders' records end, in that order, and neither opens a new one before the next session's
// threads start (EndRecords), so a frame still carrying the alarm meanwhile records nothing.
void StopAlarmAndScheduleRecords();
// The program ends (the main window's end): every record ends, the alarm, the user and the
// schedule recorder's in that order, and no recorder opens a new one (EndRecords).
void StopRecorders();

}  // namespace app
