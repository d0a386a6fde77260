/*
 * Checks the message-box layer and the recording main-window sink. It covers the default answer a
 * box style gives and the stderr path taken when no box is installed. It also covers a scoped fake
 * that answers from a script on any thread and stops receiving boxes once its scope ends, and a
 * sink that records each window call as text in call order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/message_box.h"
#include "platform/sync.h"
#include "platform/testing/fake_message_box.h"
#include "platform/testing/recording_main_window_sink.h"

namespace platform {
namespace {

using testing::FakeMessageBox;
using testing::RecordingMainWindowSink;
using testing::ScopedMessageBox;

// The default is the first button of the style; icon flags combined into the same value do not
// change it.
TEST(MessageBoxTest, DefaultAnswerIsTheFirstButton) {
  EXPECT_EQ(DefaultAnswer(MB_OK), IDOK);
  EXPECT_EQ(DefaultAnswer(MB_OKCANCEL | MB_ICONQUESTION), IDOK);
  EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_ICONWARNING), IDYES);
  EXPECT_EQ(DefaultAnswer(MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(DefaultAnswer(MB_RETRYCANCEL), IDRETRY);
}

TEST(MessageBoxTest, WithoutGuiTheTextGoesToStderr) {
  ::testing::internal::CaptureStderr();
  // With no box installed the call does not wait for a user: it prints the text to stderr and
  // returns the style's default answer, IDYES for MB_YESNO.
  const int answer = ShowMessageBox("Disk is full", "Kavelin", MB_YESNO);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDYES);
  EXPECT_NE(err.find("Disk is full"), std::string::npos);
}

TEST(MessageBoxTest, InstalledBoxRecordsAndAnswersFromScript) {
  auto fake = std::make_shared<FakeMessageBox>();
  {
    ScopedMessageBox scope(fake);
    // One scripted answer: the first box gets IDNO, and every box after it falls back to the
    // default answer.
    fake->ScriptAnswers({IDNO});
    EXPECT_EQ(ShowMessageBox("Overwrite?", "", MB_YESNO), IDNO);
    EXPECT_EQ(ShowMessageBox("Again?", "Title", MB_YESNO), IDYES);  // script used up
    // A box shown from another thread still reaches the installed fake; given no flags, it is
    // recorded with MB_OK.
    std::thread worker([] { ShowMessageBox("from a worker"); });
    worker.join();
  }
  const auto shown = fake->Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "Overwrite?");
  EXPECT_EQ(shown[0].answer, IDNO);
  EXPECT_EQ(shown[1].caption, "Title");
  EXPECT_EQ(shown[2].flags, MB_OK);
  // The scope restored the previous box: the fake sees nothing more.
  ::testing::internal::CaptureStderr();
  // Stderr is captured here only to keep the fallback's printed text out of the test output.
  ShowMessageBox("after");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake->Count(), 3u);
}

TEST(MainWindowSinkTest, RecordsCallsInOrderAndRunsShowImageHook) {
  RecordingMainWindowSink sink;
  IMainWindowSink& window = sink;
  Event finished;
  // The hook sets an event, so the test waits for ShowImage on the second thread before joining it
  // and reading the calls.
  sink.SetShowImageHook([&] { finished.Set(); });
  window.ClearStatusText();
  window.ShowStatusText("Life time is Up.Application shutdown later");
  window.RefreshRecordButton();
  window.SetConnectButtonState(1);
  window.ExitFullScreen();
  window.RefreshPanelButtons();
  // The recording sink answers ApplyResolutionMode(2) with 1.
  EXPECT_EQ(window.ApplyResolutionMode(2), 1);
  window.ArrangeControls();
  window.ShowStreamTimeControl(false);
  window.ModifyMainDialogSize();
  window.CloseConfigSheet();
  window.SnapshotNotTaken();
  std::thread kernel([&] { window.ShowImage(); });
  EXPECT_TRUE(finished.Wait(10000));
  kernel.join();
  // A bool argument is recorded as an integer: false appears as 0.
  EXPECT_EQ(sink.Calls(),
            (std::vector<std::string>{
                "ClearStatusText()", "ShowStatusText(Life time is Up.Application shutdown later)",
                "RefreshRecordButton()", "SetConnectButtonState(1)", "ExitFullScreen()",
                "RefreshPanelButtons()", "ApplyResolutionMode(2)", "ArrangeControls()",
                "ShowStreamTimeControl(0)", "ModifyMainDialogSize()", "CloseConfigSheet()",
                "SnapshotNotTaken()", "ShowImage()"}));
  EXPECT_EQ(sink.StatusText(), "Life time is Up.Application shutdown later");
  EXPECT_EQ(sink.CountOf("Set"), 1u);
  // Thirteen calls are recorded, so a wait for 13 succeeds with a zero time limit, while a wait
  // for 14 runs out its limit and fails.
  EXPECT_TRUE(sink.WaitForCount(13, 0));
  EXPECT_FALSE(sink.WaitForCount(14, 10));
  sink.Clear();
  EXPECT_EQ(sink.Count(), 0u);
}

}  // namespace
}  // namespace platform
