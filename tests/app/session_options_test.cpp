// The session's AV option against what the server and the window can give it: the option pair's
// store, where the login after a lost session goes when the server refused its video or an AV
// SWITCH's session brought no picture, what the status line says when the server refused every
// stream, and the option the window's end saves.
#include "app/session_options.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_data.h"
#include "platform/testing/recording_window.h"

namespace {

using Pair = AvSwitchOptions::Pair;

// A reader on another thread sees the session's option and the one chosen of one store, never one
// of a store and the other of the store before it, while a writer goes to and fro between a
// session that runs the option chosen and one that runs audio only for its video.
TEST(AvSwitchOptionsTest, AReaderSeesBothOfOneStore) {
  AvSwitchOptions options;
  options = 1;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200000; ++i) {
      options.Store(i % 2 == 0 ? Pair{2, 3} : Pair{1, 1});
      options.Update([](Pair p) { return p.session == 1 ? Pair{3, 3} : Pair{2, 3}; });
    }
    done = true;
  });
  std::size_t mixed = 0;
  std::size_t reads = 0;
  while (!done.load() || reads == 0) {
    const Pair seen = options.Both();
    mixed += seen == Pair{2, 3} || seen == Pair{1, 1} || seen == Pair{3, 3} ? 0 : 1;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(mixed, 0u) << "of " << reads;
  // The field reads as the session's option; an assignment sets both.
  options = 2;
  EXPECT_EQ(options.Both(), (Pair{2, 2}));
  EXPECT_EQ(std::uint8_t{options}, 2);
}

// Where an AV SWITCH stands: its re-login under way, the option it started from and the choice
// made before it (0: no switch), and the pictures its session has shown.
struct SwitchState {
  std::uint32_t avSwitched = 0;
  std::uint8_t from = 0;
  std::uint8_t fromChosen = 0;
  std::uint32_t picturesShown = 0;
};

class SessionOptionsTest : public ::testing::Test {
 protected:
  SessionOptionsTest() {
    m_app->m_hWndMainDialog = m_window.Handle();
    m_app->m_byVideoFormat = 0;
  }
  void Set(Pair options, const SwitchState& state) {
    m_app->m_SettingINI.m_byAvSwitchOption.Store(options);
    m_app->m_bAvSwitched = state.avSwitched;
    m_app->m_byAvSwitchedFrom = state.from;
    m_app->m_byAvSwitchedFromChosen = state.fromChosen;
    m_app->m_dwDisplayedFrames = state.picturesShown;
  }
  std::unique_ptr<CAppData> m_app = std::make_unique<CAppData>();
  platform::testing::RecordingWindow m_window;
};

// The login after a lost session: the server refused its video and not its audio, or the session
// an AV SWITCH logged into (its re-login done) brought no picture: it goes elsewhere at once, and
// the window is told how. A switch goes back to where it started (audio only when the server
// refused the video, which that option would ask for too), the choice before it restored; a
// session of no switch goes audio only with the choice kept. The server that refused every
// stream the session asks for is logged into again for the same, and the status line says so.
struct LeaveCase {
  const char* name;
  Pair options;
  std::uint8_t refused;
  SwitchState state;
  bool leaves;
  Pair after;
  platform::LParam told;         // WM_VIDEOREFUSED's flags (when it leaves)
  const char* status = nullptr;  // RefusedStreamsText, or null
};

class LeaveVideoTest : public SessionOptionsTest,
                       public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveVideoTest, GoesWhereTheNextLoginCan) {
  const LeaveCase& c = GetParam();
  CAppData& app = *m_app;
  Set(c.options, c.state);
  app.m_byStreamsRefused = c.refused;
  app.m_bSnapshotRequest = 1;
  EXPECT_EQ(NextLoginLeavesTheVideo(app), c.leaves);
  const std::optional<std::string> status = RefusedStreamsText(app);
  EXPECT_EQ(status.value_or("none"), c.status != nullptr ? c.status : "none");
  EXPECT_EQ(LeaveVideoItCannotHave(app), c.leaves);
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption.Both(), c.after);
  const auto told = m_window.MessagesWithId(WM_VIDEOREFUSED);
  if (!c.leaves) {
    EXPECT_TRUE(told.empty());
    return;
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].wParam, 0u);
  EXPECT_EQ(told[0].lParam, c.told);
  EXPECT_EQ(app.m_byAvSwitchedFrom.load(), 0);
  // A snapshot asked for goes with the video; a session back in video keeps it.
  EXPECT_EQ(app.m_bSnapshotRequest.load(), AsksForVideo(c.after.session) ? 1u : 0u);
}

constexpr std::uint8_t kV = kStreamBitVideo;
constexpr std::uint8_t kA = kStreamBitAudio;
constexpr platform::LParam kRefused = kVideoRefusedByServer;
constexpr platform::LParam kUndone = kVideoSwitchUndone;
constexpr platform::LParam kRefusedUndone = kRefused | kUndone;

constexpr SwitchState kNoSwitch{};
constexpr const char* kBoth = "The video server refuses the JPEG video and the audio.";
constexpr const char* kAudio = "The video server refuses the audio.";

INSTANTIATE_TEST_SUITE_P(
    Sessions, LeaveVideoTest,
    ::testing::Values(
        LeaveCase{"VideoRefusedAudioTaken", {3, 3}, kV, kNoSwitch, true, {2, 3}, kRefused},
        LeaveCase{"VideoOnlyRefused", {1, 1}, kV, kNoSwitch, true, {2, 1}, kRefused},
        LeaveCase{"VideoAndAudioRefused", {3, 3}, kV | kA, kNoSwitch, false, {3, 3}, 0, kBoth},
        LeaveCase{"AudioOnlyAfterBothRefused", {2, 3}, kV | kA, kNoSwitch, false, {2, 3}, 0, kBoth},
        LeaveCase{"AudioOnlyRefused", {2, 2}, kA, kNoSwitch, false, {2, 2}, 0, kAudio},
        LeaveCase{"AudioRefusedVideoTaken", {3, 3}, kA, kNoSwitch, false, {3, 3}, 0},
        LeaveCase{"NothingRefused", {3, 3}, 0, kNoSwitch, false, {3, 3}, 0},
        LeaveCase{"SwitchFromAudioOnlyNoPicture", {1, 1}, 0, {0, 2, 2, 0}, true, {2, 2}, kUndone},
        LeaveCase{
            "SwitchFromAudioOnlyRefused", {1, 1}, kV, {0, 2, 2}, true, {2, 2}, kRefusedUndone},
        LeaveCase{"SwitchFromVideoNoPicture", {1, 1}, 0, {0, 3, 3, 0}, true, {3, 3}, kUndone},
        LeaveCase{"SwitchFromVideoRefused", {1, 1}, kV, {0, 3, 3}, true, {2, 3}, kRefusedUndone},
        LeaveCase{"SwitchsOwnReLogin", {1, 1}, 0, {1, 2, 2, 0}, false, {1, 1}, 0},
        LeaveCase{"SwitchThatShowedPictures", {1, 1}, 0, {0, 2, 2, 25}, false, {1, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream's first packet takes its refusal back; a login or AV SWITCH the operator starts asks
// afresh for everything, from the option they chose.
TEST_F(SessionOptionsTest, ArrivalAndTheOperatorsLoginForgetRefusals) {
  CAppData& app = *m_app;
  NoteStreamRefused(app, kStreamBitVideo);
  NoteStreamRefused(app, kStreamBitAudio);
  NoteStreamArrived(app, kStreamBitAudio);
  EXPECT_EQ(app.m_byStreamsRefused.load(), kStreamBitVideo);
  EXPECT_EQ(app.m_byStreamsArrived.load(), kStreamBitAudio);
  app.m_SettingINI.SetAvSwitchOption(2, 3);
  app.m_byAvSwitchedFrom = 2;
  ResumeChosenAvSwitchOption(app);
  EXPECT_EQ(app.m_byStreamsRefused.load(), 0);
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption.Both(), (Pair{3, 3}));
  EXPECT_EQ(app.m_byAvSwitchedFrom.load(), 0);
}

// The window's end saves the operator's choice: an AV SWITCH to video whose session has shown no
// picture yet is not that choice, the option before it is; one that showed pictures, or a switch
// to audio only, is.
TEST_F(SessionOptionsTest, TheEndSavesNoSwitchThatShowedNoPicture) {
  struct Case {
    Pair options;
    SwitchState state;
    std::uint8_t saved;
  };
  const Case cases[] = {
      {{1, 1}, {0, 2, 2, 0}, 2},   // 2 -> 1, its start not answered yet
      {{1, 1}, {1, 2, 2, 0}, 2},   // 2 -> 1, its re-login under way
      {{3, 3}, {0, 2, 3, 0}, 3},   // 2 -> 3 after 3 -> 2 (the choice before both)
      {{1, 1}, {0, 2, 2, 25}, 1},  // 2 -> 1, pictures shown
      {{2, 2}, {0, 3, 3, 0}, 2},   // 3 -> 2: audio only needs no picture
      {{2, 3}, {}, 3},             // audio only for its video, no switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state.from) + " -> " + std::to_string(c.options.session));
    CAppData& app = *m_app;
    Set(c.options, c.state);
    SettleChosenAvSwitchOption(app);
    EXPECT_EQ(app.m_SettingINI.ChosenAvSwitchOption(), c.saved);
    EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, c.options.session);
  }
}

}  // namespace
