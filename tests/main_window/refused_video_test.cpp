// The program against a device that accepts the login, the stream request and the start of the
// audio stream but refuses the start of the JPEG video stream (it serves MPEG-4 only): over TCP it
// answers the start with a refusal and closes the connection, over UDP it ignores it. The session
// goes on audio only with a box that says why, and the program does not log in again and again
// into the refusal; an AV SWITCH into that video goes back to the audio-only option it started
// from; the option saved is always the one the operator chose.
// Before any Qt header: its "slots" is a macro, and a word of the receiver's setup.
#include "media/stream_receiver.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_data.h"
#include "app/kernel_threads.h"
#include "app/session_options.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/stream_packets.h"
#include "platform/testing/manual_clock.h"
#include "program_run_fixture.h"
#include "ui/common/message_ids.h"
#include "ui/main/main_window_texts.h"

namespace main_window_test {
namespace {

using mainwin::IDC_AV_SWITCH;

// The first command of each stream request from `from` on ("Jpeg", "Audio", ...).
std::vector<std::string> AskedFor(const fakes::FakeStreamServer& stream, std::size_t from = 0) {
  std::vector<std::string> commands;
  const auto requests = stream.Requests();
  for (std::size_t i = from; i < requests.size(); ++i)
    commands.push_back(requests[i].commands.front());
  return commands;
}

bool Asked(const fakes::FakeStreamServer& stream, const std::string& command) {
  const std::vector<std::string> commands = AskedFor(stream);
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The program against a device that serves MPEG-4 pictures and sound and refuses every start of
// the JPEG stream, on the engine's clock, which moves only when a test moves it.
class RefusedVideoTest : public ProgramRunTest {
 protected:
  RefusedVideoTest() {
    m_stream.SetVideoClip(
        fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v")));
    m_stream.SetAudioClip(fakes::AudioClip(64, 512));
    m_stream.SetFrameInterval(std::chrono::milliseconds(20));
    m_stream.SetLoops(1000);
    m_stream.RefuseStarts({"Jpeg"});
    m_web.SetStreamReply(StreamReply(m_stream.Port()));
    m_web.SetLoginCheck([this](const std::string&, const std::string&) {
      const std::lock_guard lock(m_lock);
      m_requestsAtLogin.push_back(m_stream.Requests().size());
      return true;
    });
  }
  void SetUp() override {
    ProgramRunTest::SetUp();
    app::SetClock(&m_clock);
  }
  void TearDown() override {
    app::SetClock(nullptr);
    ProgramRunTest::TearDown();
  }

  // JPEG asked for over UDP (else TCP) with the "AvSwitch Option" given.
  void WriteJpegSettings(bool udp, int option) {
    WriteSettings(m_web.WebPort(), 0, udp ? 0 : 1, option);
  }

  // The logins the device took so far, and how many stream requests it had had before each.
  std::vector<std::size_t> RequestsAtLogins() const {
    const std::lock_guard lock(m_lock);
    return m_requestsAtLogin;
  }
  int Logins() const { return static_cast<int>(RequestsAtLogins().size()); }

  // True once the session runs audio only, logged into `logins` times, its sound going on: 30
  // frames more after it was first seen so.
  bool AudioOnlyRuns(int logins) {
    const std::vector<std::string> asked = AskedFor(m_stream);
    if (Logins() != logins || g_lpApp->m_SettingINI.m_byAvSwitchOption != kAvOptionAudioOnly ||
        g_lpApp->m_bStreamsStarted.load() == 0 || g_lpApp->m_bAvSwitched.load() != 0 ||
        asked.empty() || asked.back() != "Audio") {
      m_sentAtAudioOnly.reset();
      return false;
    }
    if (!m_sentAtAudioOnly)
      m_sentAtAudioOnly = m_stream.FramesSent();
    return m_stream.FramesSent() > *m_sentAtAudioOnly + 30;
  }

  platform::testing::ManualClock m_clock{1000000};
  fakes::FakeStreamServer m_stream;
  fakes::FakeVideoServer m_web;
  std::optional<std::uint32_t> m_sentAtAudioOnly;

 private:
  mutable std::mutex m_lock;
  std::vector<std::size_t> m_requestsAtLogin;
};

// JPEG chosen in Login Setting against the device that serves MPEG-4 only, "AvSwitch Option" 3
// (over TCP and UDP) or 1 (over TCP): the video start is refused, the box says so once, and the
// session goes on audio only with the sound the device gives, logged into once more and then no
// more; the option saved is still the one chosen. Over UDP the device's silence tells the refusal
// once the sound has come and the video start has waited as long as a video stream may go without
// a frame (the engine's clock moved past it once).
struct LoginCase {
  const char* name;
  bool udp;
  int option;
};

class RefusedVideoAtLoginTest : public RefusedVideoTest,
                                public ::testing::WithParamInterface<LoginCase> {};

TEST_P(RefusedVideoAtLoginTest, GoesOnAudioOnlyWithABoxAndLogsInNoMore) {
  const LoginCase& c = GetParam();
  WriteJpegSettings(c.udp, c.option);
  bool clockMoved = false;
  int face = -1;
  RunProgramUntil("the refusal's box and the session on audio only", [&](CKavelinDlg& window) {
    if (c.udp && !clockMoved && Asked(m_stream, "Jpeg") &&
        (g_lpApp->m_byStreamsArrived.load() & kStreamBitAudio) != 0) {
      m_clock.Advance(kNoFrameLimitMs);
      clockMoved = true;
    }
    if (m_box->Count() == 0 || !AudioOnlyRuns(2))
      return false;
    face = window.Button(IDC_AV_SWITCH)->CurrentState();
    return true;
  });
  ASSERT_EQ(m_box->Count(), 1u);
  EXPECT_EQ(m_box->Shown()[0].text,
            "The video server refuses the JPEG video stream. The session is audio only.");
  EXPECT_EQ(face, 1);
  EXPECT_EQ(m_login->Runs(), 1);
  const std::vector<std::size_t> requestsAtLogins = RequestsAtLogins();
  ASSERT_EQ(requestsAtLogins.size(), 2u);
  // The first session asked for the JPEG video; the second only for sound.
  const std::vector<std::string> asked = AskedFor(m_stream);
  const auto secondSession = asked.begin() + static_cast<std::ptrdiff_t>(requestsAtLogins[1]);
  EXPECT_NE(std::find(asked.begin(), secondSession, "Jpeg"), secondSession);
  for (const std::string& command : AskedFor(m_stream, requestsAtLogins[1]))
    EXPECT_EQ(command, "Audio");
  EXPECT_EQ(SavedOption(), std::to_string(c.option));
}

INSTANTIATE_TEST_SUITE_P(Logins, RefusedVideoAtLoginTest,
                         ::testing::Values(LoginCase{"TcpVideoAndAudio", false, 3},
                                           LoginCase{"UdpVideoAndAudio", true, 3},
                                           LoginCase{"TcpVideoOnly", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// An audio-only session ("AvSwitch Option" 2) on the same device: AV SWITCH asks for the JPEG
// video (option 1), which the device refuses. The session goes back to audio only with a box that
// says so, and "AvSwitch Option=2" is saved, so that the next start logs in audio only without a
// box. Over TCP the refusal comes at once; over UDP the start goes unanswered through its four
// sends of 5 s on the engine's clock (the switch's session has no sound to show the device up).
// Closed while the switch's start is still unanswered, the program saves 2 as well: a switch whose
// session has shown no picture is not the operator's choice yet.
struct SwitchCase {
  const char* name;
  bool udp;
  bool closeBeforeTheAnswer;
};

class AvSwitchIntoRefusedVideoTest : public RefusedVideoTest,
                                     public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AvSwitchIntoRefusedVideoTest, GoesBackToAudioOnlyAndSavesIt) {
  const SwitchCase& c = GetParam();
  WriteJpegSettings(c.udp, 2);

  enum class Phase { kAudio, kSwitched, kDone } phase = Phase::kAudio;
  std::size_t jpegStarts = 0;  // over UDP: the sends of the switch's start the clock let go by
  RunProgramUntil("the switch's end", [&](CKavelinDlg& window) {
    switch (phase) {
      case Phase::kAudio:
        if (AudioOnlyRuns(1)) {
          QTest::mouseClick(window.Button(IDC_AV_SWITCH), Qt::LeftButton);
          phase = Phase::kSwitched;
        }
        break;
      case Phase::kSwitched: {
        const std::vector<std::string> asked = AskedFor(m_stream);
        const auto starts =
            static_cast<std::size_t>(std::count(asked.begin(), asked.end(), "Jpeg"));
        if (c.closeBeforeTheAnswer && starts > 0)
          return true;
        if (c.udp && starts > jpegStarts) {
          m_clock.Advance(kUdpReceiveSeconds * 1000);
          jpegStarts = starts;
        }
        if (m_box->Count() == 1 && AudioOnlyRuns(3))
          phase = Phase::kDone;
        break;
      }
      case Phase::kDone:
        break;
    }
    return phase == Phase::kDone;
  });
  EXPECT_EQ(SavedOption(), "2");
  if (c.closeBeforeTheAnswer) {
    EXPECT_EQ(m_box->Count(), 0u);
    return;
  }
  ASSERT_EQ(m_box->Count(), 1u);
  EXPECT_EQ(m_box->Shown()[0].text,
            c.udp ? "The video server sent no picture of the JPEG video stream. The session "
                    "stays audio only."
                  : "The video server refuses the JPEG video stream. The session stays audio "
                    "only.");
  EXPECT_EQ(Logins(), 3);
  const std::vector<std::string> asked = AskedFor(m_stream);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "Audio");
  EXPECT_EQ(asked.back(), "Audio");

  // The next start: audio only again, no box.
  const std::size_t before = m_stream.Requests().size();
  m_sentAtAudioOnly.reset();
  RunProgramUntil("the next start's session on audio only",
                  [&](CKavelinDlg&) { return AudioOnlyRuns(4); });
  EXPECT_EQ(m_login->Runs(), 2);
  EXPECT_EQ(m_box->Count(), 1u);
  for (const std::string& command : AskedFor(m_stream, before))
    EXPECT_EQ(command, "Audio");
}

INSTANTIATE_TEST_SUITE_P(Switches, AvSwitchIntoRefusedVideoTest,
                         ::testing::Values(SwitchCase{"Tcp", false, false},
                                           SwitchCase{"Udp", true, false},
                                           SwitchCase{"UdpClosedBeforeTheAnswer", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace main_window_test
