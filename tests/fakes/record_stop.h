// A record stopped as the RECORD button, the session's end or the program's end stops it, for a
// test that is not about the stop's own half-second wait. StopRecord waits that long for the
// recorder's thread to hand the file over and says false when it did not; on a busy machine or
// under a sanitizer the thread may hand it over a moment later. These steps await the hand-over
// (and the finish) instead of asserting it within the wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "fakes/await.h"
#include "media/record/recorder.h"

namespace fakes {

// The open record is handed over to be finished: the recorder has no open file.
inline ::testing::AssertionResult AwaitRecordHandedOver(CRecorder& recorder) {
  return Await("the record handed over to be finished", [&] { return !recorder.HasOpenFile(); });
}

// StopRecord, then the hand-over awaited.
inline ::testing::AssertionResult StopRecordAwaited(CRecorder& recorder) {
  recorder.StopRecord();  // false only when the thread hands the file over past the stop's wait
  return AwaitRecordHandedOver(recorder);
}

// EndRecords, then the hand-over awaited.
inline ::testing::AssertionResult EndRecordsAwaited(CRecorder& recorder) {
  recorder.EndRecords();  // StopRecord's result, as above
  return AwaitRecordHandedOver(recorder);
}

// StopRecord, the hand-over, then every file the recorder handed over is finished.
inline ::testing::AssertionResult StopRecordAndFinish(CRecorder& recorder) {
  if (auto handed = StopRecordAwaited(recorder); !handed)
    return handed;
  if (!recorder.WaitForFinishes(static_cast<std::uint32_t>(kAwaitLimit.count())))
    return ::testing::AssertionFailure() << "the records handed over were not finished";
  return ::testing::AssertionSuccess();
}

}  // namespace fakes
