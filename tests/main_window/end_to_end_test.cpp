// The program's start-up with the real engine threads and the real main window offscreen,
// against the fake servers: the decoded picture shows in the video rectangle, the rates follow,
// and after the server ends the stream the re-login shows its texts and the picture returns.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/engine_threads.h"
#include "app/kavelin_app.h"
#include "app/kernel_threads.h"
#include "app/relogin_thread.h"
#include "app/stream_stand_ins.h"
#include "codec/context/mpeg4_decoder_context.h"
#include "codec/jpeg_frame/jpeg_frame.h"
#include "fakes/await.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/mpeg4_vol.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "headless_login_window.h"
#include "main_window_fixture.h"
#include "media/alarm_db/alarm_database.h"
#include "media/compose.h"
#include "media/frame_info_block.h"
#include "media/media_hooks.h"
#include "media/other_size_watch.h"
#include "media/receiver_report.h"
#include "media/record/recorder.h"
#include "media/record/vs4_format.h"
#include "media/recording_hooks.h"
#include "platform/testing/fake_message_box.h"
#include "platform/testing/manual_clock.h"
#include "program_run_fixture.h"
#include "ui/common/message_ids.h"
#include "ui/common/string_table.h"
#include "ui/main/kavelin_main_window.h"
#include "ui/main/main_window_texts.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace main_window_test {
namespace {

using namespace mainwin;
using fakes::Await;
using fakes::Events;
using fakes::HoldsFor;
using fakes::kAwaitLimit;
using fakes::PassTimedWait;
using Picture = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

class EndToEndTest : public ProgramRunTest {
 protected:
  // Runs the program on the stream (video format decodeType, "AvSwitch Option" 1) with the reply
  // given, `first` run first in the program's script, until the session runs audio only for its
  // pictures, which the stream brings: the message once, which says so, the login window never
  // again, the stream asked for audio after its video, and the option chosen, 1, still the one
  // saved after Close. (A program that ended the session there would be refused at its third
  // login, which the web server does not take.)
  void ExpectTheSessionGoesOnAudioOnly(
      fakes::FakeStreamServer& stream, int decodeType, const std::string& reply,
      const std::string& message, const std::function<void()>& first = [] {}) {
    stream.SetAudioClip(fakes::AudioClip(64, 512));
    fakes::FakeVideoServer web;
    web.SetStreamReply(reply);
    std::atomic<int> logins{0};
    web.SetLoginCheck([&](const std::string&, const std::string&) { return ++logins <= 2; });
    WriteSettings(web.WebPort(), decodeType, 1);
    AudioOnlyWatch audioOnly(stream, 2);
    int face = -1;
    RunProgram([&](CKavelinDlg& window) {
      first();
      if (HasFatalFailure())
        return;
      ASSERT_TRUE(Await("the session going on audio only", [&] { return audioOnly.Runs(); }));
      face = window.Button(IDC_AV_SWITCH)->CurrentState();
    });
    ASSERT_EQ(m_box->Count(), 1u);
    EXPECT_EQ(m_box->Shown()[0].text, message + " The session is audio only.");
    EXPECT_EQ(face, 1);
    EXPECT_EQ(m_login->Runs(), 1);
    EXPECT_EQ(logins.load(), 2);
    const auto requests = stream.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].commands.front(), decodeType == 0 ? "Jpeg" : "Mpeg4");
    EXPECT_EQ(requests[1].commands.front(), "Audio");
    ExpectSavedOption(1);
  }

  // The "AvSwitch Option" Setting.ini holds.
  void ExpectSavedOption(int option) {
    EXPECT_EQ(SavedOption(), std::to_string(option))
        << fakes::TempFolder::Read(m_folder / "Setting.ini");
  }

  // True when the video rectangle shows one of the pictures, pixel for pixel.
  static bool ShowsOneOf(CKavelinDlg& window, const std::vector<Picture>& pictures, int width,
                         int height) {
    const QImage shot = window.grab().toImage();
    const QPoint origin = window.VideoRect().topLeft();
    for (const Picture& picture : pictures) {
      bool same = true;
      for (int y = 0; y < height && same; y += 3) {
        const std::uint8_t* row =
            picture.data() + static_cast<std::size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width && same; x += 3) {
          same = shot.pixelColor(origin + QPoint(x, y)) ==
                 QColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
      }
      if (same)
        return true;
    }
    return false;
  }
};

TEST_F(EndToEndTest, Mpeg4OverUdpShowsThePictureAndItsRates) {
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_FALSE(clip.empty());
  // Every picture of the clip, decoded in order.
  std::vector<Picture> pictures;
  CMpeg4DecoderContext reference;
  ASSERT_EQ(reference.AllocateBuffers(), 1);
  ASSERT_TRUE(reference.Open(176, 144, 0));
  for (const fakes::ClipFrame& frame : clip) {
    Picture picture(176 * 144 * 3);
    ASSERT_TRUE(reference.DecodeFrame(
        frame.frame.data(), static_cast<std::uint32_t>(frame.frame.size()), 1, 0, 0, 176, 144));
    ASSERT_EQ(reference.CopyImage(picture), 1);
    pictures.push_back(std::move(picture));
  }
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(clip);
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 4, 0);

  RunProgram([&](CKavelinDlg& window) {
    ASSERT_TRUE(
        Await("a picture of the clip", [&] { return ShowsOneOf(window, pictures, 176, 144); }));
    EXPECT_EQ(window.VideoRect(), QRect(96, 132, 176, 144));
    // Two seconds of measuring, without waiting for them.
    g_lpApp->m_dwStreamStartTick = g_lpApp->m_dwStreamStartTick.load() - 2000;
    ASSERT_TRUE(Await("the rates on the status line",
                      [&] { return window.StatusText().startsWith("FR:"); }));
    EXPECT_TRUE(window.StatusText().contains(" fps DR:")) << window.StatusText().toStdString();
  });
  ASSERT_FALSE(stream.Requests().empty());
  EXPECT_TRUE(stream.Requests().front().udp);
  EXPECT_EQ(stream.Requests().front().commands.front(), "Mpeg4");
}

// The stream side for a JPEG session: the clip for "Jpeg" requests (the MPEG-4 one for others),
// a frame every 20 ms for as long as a test runs.
void ServeJpeg(fakes::FakeStreamServer& stream, const std::vector<fakes::ClipFrame>& clip) {
  stream.SetVideoClip(fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v")));
  stream.SetJpegClip(clip);
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
}

// The JPEG clip's pictures at 352 x 288, decoded.
std::vector<Picture> DecodedJpegPictures(const std::vector<fakes::ClipFrame>& clip) {
  std::vector<Picture> pictures;
  for (const fakes::ClipFrame& frame : clip) {
    Picture picture(kJpegFrameSlotBytes);
    EXPECT_EQ(DecodeJpegFrame(frame.elementary, picture, 352, 288), 1);
    picture.resize(352 * 288 * 3);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

TEST_F(EndToEndTest, JpegOverTcpComesBackAfterTheServerEndsTheStream) {
  const auto clip = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  ASSERT_FALSE(clip.empty());
  const std::vector<Picture> pictures = DecodedJpegPictures(clip);
  fakes::FakeStreamServer stream;
  ServeJpeg(stream, clip);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 0, 1);

  RunProgram([&](CKavelinDlg& window) {
    ASSERT_TRUE(
        Await("a picture of the clip", [&] { return ShowsOneOf(window, pictures, 352, 288); }));
    // The session has run for longer than a short one (which the re-login would first wait
    // after): the re-login starts at once.
    g_lpApp->m_dwSessionStartTick = g_lpApp->m_dwSessionStartTick.load() - kShortSessionMs;
    stream.EndStreams();
    ASSERT_TRUE(
        Await("the re-login's login", [&] { return web.RequestsTo("/Login.cgi").size() >= 2; }));
    const std::uint32_t framesAtReLogin = g_lpApp->m_dwDisplayedFrames.load();
    ASSERT_TRUE(Await("the clip shown again in the session after the re-login", [&] {
      return stream.Requests().size() >= 2 &&
             g_lpApp->m_dwDisplayedFrames.load() > framesAtReLogin + 5 &&
             g_lpApp->m_bConnected.load() != 0 && ShowsOneOf(window, pictures, 352, 288);
    }));
  });
  ASSERT_GE(stream.Requests().size(), 2u);
  for (const auto& request : stream.Requests()) {
    EXPECT_FALSE(request.udp);
    EXPECT_EQ(request.commands.front(), "Jpeg");
  }
  EXPECT_EQ(web.RequestsTo("/Login.cgi").size(), 2u);
  EXPECT_EQ(m_login->Runs(), 1);
}

// Every status text the window paints, in order: a text replaced before the next paint was
// never shown. Read on the GUI thread, looked at from the fake server's.
class ShownTexts final : public QObject {
 public:
  explicit ShownTexts(CKavelinDlg& window) : m_window(&window) {
    Note();
    window.installEventFilter(this);
  }
  ~ShownTexts() override {
    if (m_window)
      m_window->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      Note();
    return false;
  }
  std::vector<std::string> Texts() const {
    const std::lock_guard lock(m_lock);
    return m_texts;
  }
  std::size_t Count(const std::string& text) const {
    const auto texts = Texts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }
  // The text painted last ("" before any).
  std::string Last() const {
    const std::lock_guard lock(m_lock);
    return m_texts.empty() ? std::string() : m_texts.back();
  }

 private:
  void Note() {
    const std::string text = m_window->StatusText().toStdString();
    const std::lock_guard lock(m_lock);
    if (!text.empty() && (m_texts.empty() || m_texts.back() != text))
      m_texts.push_back(text);
  }
  QPointer<CKavelinDlg> m_window;  // the window ends before the test does
  mutable std::mutex m_lock;
  std::vector<std::string> m_texts;
};

// The status line's texts with the loss of each "Image is damaged!! Lose N%" (a whole percentage
// 1..100, as the receiver report's LosePercent) noted in `losses` and written as N; a text the
// same as the one before it counts once.
std::vector<std::string> WithLossAsN(const std::vector<std::string>& texts,
                                     std::vector<int>* losses = nullptr) {
  const std::string damaged = "Image is damaged!! Lose ";
  std::vector<std::string> result;
  for (const std::string& text : texts) {
    std::string noted = text;
    if (text.rfind(damaged, 0) == 0 && text.back() == '%') {
      const int loss = std::atoi(text.c_str() + damaged.size());
      EXPECT_EQ(text, damaged + std::to_string(loss) + "%");
      EXPECT_GE(loss, 1);
      EXPECT_LE(loss, 100);
      if (losses != nullptr)
        losses->push_back(loss);
      noted = damaged + "N%";
    }
    if (result.empty() || result.back() != noted)
      result.push_back(noted);
  }
  return result;
}

// The LosePercent a receiver report tells (none when it counted no packet).
std::optional<int> LossOf(const std::string& datagram) {
  const std::size_t at = datagram.find("LosePercent: ");
  if (at == std::string::npos)
    return std::nullopt;
  return std::atoi(datagram.c_str() + at + 13);
}

// The LosePercent values of the receiver reports the server received.
std::vector<int> ReportedLosses(const fakes::FakeVideoServer& web) {
  std::vector<int> losses;
  for (const std::string& datagram : web.Datagrams()) {
    if (const std::optional<int> loss = LossOf(datagram))
      losses.push_back(*loss);
  }
  return losses;
}

// Every loss the status line showed is one a receiver report told the server.
void ExpectReportedLosses(const std::vector<int>& shown, const fakes::FakeVideoServer& web) {
  const std::vector<int> reported = ReportedLosses(web);
  for (const int loss : shown)
    EXPECT_NE(std::find(reported.begin(), reported.end(), loss), reported.end()) << loss;
}

// The engine's clock for a receiver that takes a stream: it moves in steps of at most 2 s, each
// once the receiver has taken bytes since the step before. A wait for the next packet then never
// spans a whole receive time-out (5 s over UDP, 7 s over TCP), which would end the stream as
// silence does.
class ReceiverClock {
 public:
  explicit ReceiverClock(platform::testing::ManualClock& clock) : m_clock(clock) {}

  // Moves the clock on to `to` ms past where it stood at the start.
  ::testing::AssertionResult AdvanceTo(std::uint32_t to) {
    constexpr std::uint32_t kStepMs = 2000;
    while (m_moved < to) {
      if (m_bytesAtStep) {
        const std::int64_t before = *m_bytesAtStep;
        auto taken = Await("bytes the receiver takes at " + std::to_string(m_moved) + " ms",
                           [&] { return g_lpApp->m_lReceivedBytes.load() > before; });
        if (!taken)
          return taken;
      }
      const std::uint32_t step = std::min(kStepMs, to - m_moved);
      m_clock.Advance(step);
      m_moved += step;
      m_bytesAtStep = g_lpApp->m_lReceivedBytes.load();  // read after the step
    }
    return ::testing::AssertionSuccess();
  }

 private:
  platform::testing::ManualClock& m_clock;
  std::uint32_t m_moved = 0;
  std::optional<std::int64_t> m_bytesAtStep;
};

// Runs a stream that forms no picture to the receiver's give-up, which comes once more than 10 s
// of the engine's clock have passed since the stream began, where the clock still stands. The
// receiver report's periods run on the same clock: at the end of each the clock stops until the
// report has gone out, the report thread waits its next period and the status line shows the
// loss the report told. Every report of the session is then sent and told before the stream is
// given up, however late the report thread runs.
::testing::AssertionResult RunToTheGiveUp(platform::testing::ManualClock& clock,
                                          const fakes::FakeVideoServer& web,
                                          const ShownTexts& shown) {
  auto begun =
      fakes::AwaitWaitBegun(clock, kReceiverReportPeriodMs, "the receiver report's first period");
  if (!begun)
    return begun;
  constexpr std::uint32_t kGiveUpMs = 10001;  // past the receivers' 10 s without a picture
  ReceiverClock steps(clock);
  for (std::uint32_t end = kReceiverReportPeriodMs; end < kGiveUpMs;
       end += kReceiverReportPeriodMs) {
    const std::size_t sent = web.Datagrams().size();
    if (auto moved = steps.AdvanceTo(end); !moved)
      return moved;
    const std::string report = "the report of the period ending at " + std::to_string(end) + " ms";
    auto told = Await(report + " and the report thread's next period", [&] {
      return web.Datagrams().size() > sent && fakes::WaitBegun(clock, kReceiverReportPeriodMs);
    });
    if (!told)
      return told;
    const std::optional<int> loss = LossOf(web.Datagrams().back());
    if (loss.value_or(0) > 0) {
      const std::string text = DamagedStreamText(static_cast<std::uint32_t>(*loss));
      if (auto painted = Await("\"" + text + "\" on the status line after " + report,
                               [&] { return shown.Last() == text; });
          !painted)
        return painted;
    }
  }
  return steps.AdvanceTo(kGiveUpMs);
}

// A UDP stream whose frames never complete is given up after 10 s of the engine's clock; the
// re-login, once refused and then accepted, asks for the stream over TCP. Every text the status
// line shows on the way follows what happens: the damaged stream's loss, the re-login's own
// texts, and once it has logged in what it waits for, until the rates replace it.
//
// The engine's clock moves only once the thread the move is meant for waits where the move
// reaches it; a move made a moment early is lost, and the time-out it was for never comes.
TEST_F(EndToEndTest, UdpGivenUpLogsInAgainOverTcpAndTheStatusLineFollows) {
  platform::testing::ManualClock clock(1000000);
  app::SetClock(&clock);
  const auto clip = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  ASSERT_FALSE(clip.empty());
  const std::vector<Picture> pictures = DecodedJpegPictures(clip);
  fakes::FakeStreamServer stream;
  ServeJpeg(stream, clip);
  // Over UDP every third packet is lost: no frame completes.
  fakes::StreamFaults lossy;
  lossy.udpOnly = true;
  for (std::uint32_t packet = 1; packet < 60000; packet += 3)
    lossy.drop.insert(packet);
  stream.SetFaults(lossy);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  std::unique_ptr<ShownTexts> shown;
  std::atomic<ShownTexts*> watching{nullptr};  // the same, for the fake server's thread
  // Logins: the login window's is accepted, the re-login's first refused; its second is
  // answered once the status line has shown "Start login" again.
  std::atomic<int> logins{0};
  web.SetLoginCheck([&](const std::string&, const std::string&) {
    const int n = ++logins;
    if (n == 2)
      return false;
    if (n == 3)
      fakes::WaitUntil([&] {
        const ShownTexts* texts = watching.load();
        return texts != nullptr && texts->Count("Start login") >= 2;
      });
    return true;
  });
  WriteSettings(web.WebPort(), 0, 0);

  // The connection poller sleeps a second on the clock once the main window opens, then ends
  // (the server sets no life time). The first step toward the give-up waits for that sleep and
  // ends it, so that the re-login's waits are the only timed ones later.
  constexpr std::uint32_t kPollerFirstSleepMs = 1000;
  RunProgram([&](CKavelinDlg& window) {
    shown = std::make_unique<ShownTexts>(window);
    watching = shown.get();
    const auto last = [&] { return shown->Last(); };
    ASSERT_TRUE(
        Await("a frame given up, \"Start to get image!!\" and the poller's first sleep", [&] {
          return g_lpApp->m_dwLostPackets.load() > 0 && last() == "Start to get image!!" &&
                 clock.NextTimeout() == kPollerFirstSleepMs;
        }));
    // The frame the receiver began before the first step is the one whose time runs out.
    ASSERT_TRUE(RunToTheGiveUp(clock, web, *shown));
    ASSERT_TRUE(Await("\"Start login\" and the re-login's first login refused",
                      [&] { return last() == "Start login" && logins.load() == 2; }));
    ASSERT_TRUE(PassTimedWait(clock, kReLoginPauseMs, "the re-login's pause after the refusal"));
    ASSERT_TRUE(Await("the failure told",
                      [&] { return last() == "Login process is failed,wait a moment !!"; }));
    ASSERT_TRUE(PassTimedWait(clock, ReLoginBackOffMs(0), "the re-login's back-off"));
    ASSERT_TRUE(Await("the time elapsed told", [&] { return last() == "ESCAPED TIME:  00:02"; }));
    ASSERT_TRUE(PassTimedWait(clock, kReLoginAfterStatusMs, "the re-login's pause after it"));
    ASSERT_TRUE(Await("the stream asked for over TCP", [&] {
      return stream.Requests().size() >= 2 && !stream.Requests().back().udp;
    }));
    ASSERT_TRUE(
        Await("a picture of the clip", [&] { return ShowsOneOf(window, pictures, 352, 288); }));
    EXPECT_EQ(window.StatusText().toStdString(), "Start to get image!!");
    ASSERT_TRUE(Await("\"Start to get image!!\" on the status line",
                      [&] { return last() == "Start to get image!!"; }));
    clock.Advance(2000);  // two seconds of measuring
    ASSERT_TRUE(Await("the rates on the status line", [&] { return last().rfind("FR:", 0) == 0; }));
  });
  app::SetClock(nullptr);
  ASSERT_NE(shown, nullptr);
  auto texts = shown->Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().substr(0, 3), "FR:");
  texts.back() = "FR:";
  std::vector<int> losses;
  EXPECT_EQ(
      WithLossAsN(texts, &losses),
      (std::vector<std::string>{"Start to get image!!", "Image is damaged!! Lose N%", "Start login",
                                "Login process is failed,wait a moment !!", "ESCAPED TIME:  00:02",
                                "Start login", "Start to get image!!", "FR:"}));
  ExpectReportedLosses(losses, web);
  const auto requests = stream.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_TRUE(requests.front().udp);
  EXPECT_FALSE(requests.back().udp);
  EXPECT_EQ(requests.back().commands.front(), "Jpeg");
  EXPECT_EQ(logins.load(), 3);
  watching = nullptr;
  shown.reset();
}

// A TCP stream with every fifth packet cut short (its first half sent): the large key frames
// never come whole, so the small predicted frames that do come make no picture. After 10 s of
// the engine's clock without a picture the stream is told as one that forms no frame at all:
// the receiver gives it up, and the re-login (logging in at once after a session of more than
// a few seconds) asks for it again, its status texts following "Start to get image!!". The
// receiver reports sent meanwhile count the frames the cuts broke, and the status line shows
// that loss: the stream comes, damaged. Once logged in again it says what it waits for.
TEST_F(EndToEndTest, TcpStreamOfPacketsCutShortEndsInAReLoginAndItsLossIsReported) {
  platform::testing::ManualClock clock(1000000);
  app::SetClock(&clock);
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_704x576.m4v")));
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  fakes::StreamFaults faults;
  faults.cutEvery = 5;
  stream.SetFaults(faults);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port(), "704x576"));
  std::unique_ptr<ShownTexts> shown;
  std::atomic<ShownTexts*> watching{nullptr};  // the same, for the fake server's thread
  std::mutex lock;
  std::vector<std::uint32_t> loginTicks;  // on the engine's clock
  // The re-login's login is answered once the status line has shown "Start login".
  web.SetLoginCheck([&](const std::string&, const std::string&) {
    std::size_t logins = 0;
    {
      const std::lock_guard guard(lock);
      loginTicks.push_back(clock.Ticks());
      logins = loginTicks.size();
    }
    if (logins == 2) {
      fakes::WaitUntil([&] {
        const ShownTexts* texts = watching.load();
        return texts != nullptr && texts->Count("Start login") >= 1;
      });
    }
    return true;
  });
  WriteSettings(web.WebPort(), 4, 1);

  RunProgram([&](CKavelinDlg& window) {
    shown = std::make_unique<ShownTexts>(window);
    watching = shown.get();
    ASSERT_TRUE(Await("a frame lost and \"Start to get image!!\" on the status line", [&] {
      return g_lpApp->m_dwLostPackets.load() > 0 && shown->Last() == "Start to get image!!";
    }));
    ASSERT_TRUE(RunToTheGiveUp(clock, web, *shown));
    ASSERT_TRUE(Await(
        "the stream asked for again and \"Start to get image!!\" after the re-login",
        [&] { return stream.Requests().size() >= 2 && shown->Last() == "Start to get image!!"; }));
  });
  app::SetClock(nullptr);
  ASSERT_NE(shown, nullptr);
  std::vector<int> losses;
  EXPECT_EQ(WithLossAsN(shown->Texts(), &losses),
            (std::vector<std::string>{"Start to get image!!", "Image is damaged!! Lose N%",
                                      "Start login", "Start to get image!!"}));
  ExpectReportedLosses(losses, web);
  EXPECT_EQ(m_box->Count(), 0u);
  EXPECT_EQ(web.RequestsTo("/Login.cgi").size(), 2u);
  {
    // Such a stream gets a login every 10 s of the clock at the most (a storm would be more than
    // 5 in 30 s).
    const std::lock_guard guard(lock);
    ASSERT_EQ(loginTicks.size(), 2u);
    EXPECT_GT(loginTicks[1] - loginTicks[0], 10000u);  // the receivers' limit without a picture
  }
  const auto requests = stream.Requests();
  ASSERT_GE(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_FALSE(request.udp);
    EXPECT_EQ(request.commands.front(), "Mpeg4");
  }
  // The reports of the first session (every 5 s of the clock) tell of frames lost.
  const std::vector<int> reported = ReportedLosses(web);
  EXPECT_TRUE(std::ranges::any_of(reported, [](int loss) { return loss > 0; }));
  watching = nullptr;
  shown.reset();
}

// Serves key frames of these stream headers (and the start of a VOP) over and over, 20 ms apart.
void ServeKeyFramesOf(fakes::FakeStreamServer& stream, const fakes::ByteVector& headers) {
  stream.SetVideoClip(KeyFramesOf(headers));
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
}

// A normal stream reply, but MPEG-4 pictures whose VOL says 1280 x 720, more than the decoder
// takes: the session goes on audio only, which the message says once.
TEST_F(EndToEndTest, PictureTheClientCannotShowInTheStreamMakesTheSessionAudioOnly) {
  // The headers of a 1280 x 720 I-VOP (visual object sequence, visual object, video object, its
  // VOL, a GOV), the VOP start code and the start of the VOP.
  const fakes::ByteVector vol1280 = {
      0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x89, 0x13, 0x00, 0x00, 0x01, 0x00,
      0x00, 0x00, 0x01, 0x20, 0x00, 0xC4, 0x8D, 0x88, 0x00, 0xCD, 0x28, 0x04, 0x5A, 0x14, 0x43,
      0x00, 0x00, 0x01, 0xB3, 0x00, 0x10, 0x07, 0x00, 0x00, 0x01, 0xB6, 0x10, 0x63, 0x00};
  fakes::FakeStreamServer stream;
  ServeKeyFramesOf(stream, vol1280);
  ExpectTheSessionGoesOnAudioOnly(stream, 4, StreamReply(stream.Port()),
                                  PictureTooLargeText(1280, 720));
}

// The clip with every other picture's own header saying width x height (with `every` n, the
// second of each n pictures only); the pictures of the session's size that are left, decoded.
std::vector<Picture> EveryOtherJpegOfSize(std::vector<fakes::ClipFrame>& clip, std::uint16_t width,
                                          std::uint16_t height, std::size_t every = 2) {
  const std::vector<Picture> pictures = DecodedJpegPictures(clip);
  std::vector<Picture> left;
  for (std::size_t n = 0; n < clip.size(); ++n) {
    fakes::ClipFrame& frame = clip[n];
    if (n % every != 1) {
      left.push_back(pictures[n]);
      continue;
    }
    frame.elementary = fakes::WithJpegFrameSize(frame.elementary, width, height);
    frame.frame = fakes::BuildFrame(fakes::kStreamIdJpeg, frame.pts, frame.elementary,
                                    kJpegPictureOffset, true);
  }
  return left;
}

// A JPEG stream where odd pictures' own headers say 704 x 576, a size a decoded-image slot holds
// but not the session's, among pictures of the session's size (every other picture, or one of
// each loop of the clip): the odd ones are dropped and never told, however long they keep
// coming (here past the two seconds after which pictures of another size alone are told), the
// session stays, and the pictures of the session's size show.
class OddJpegPicturesTest : public EndToEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OddJpegPicturesTest, AreDroppedWithoutAWordAndTheSessionStays) {
  auto clip = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  ASSERT_GE(clip.size(), 3u);
  const std::vector<Picture> shownPictures =
      EveryOtherJpegOfSize(clip, 704, 576, GetParam() ? 2 : clip.size());
  fakes::FakeStreamServer stream;
  ServeJpeg(stream, clip);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 0, 1);
  ComposeStats stats;
  CountComposeInto(stats);

  RunProgram([&](CKavelinDlg& window) {
    ASSERT_TRUE(Await("a picture of another size", [&] { return stats.otherSize.load() > 0; }));
    // The session's clock is the real one: the odd pictures keep coming past the time after
    // which pictures of another size alone are told. That time is only where the awaited step
    // begins: an odd picture the compose thread dropped after it (a busy machine drops them
    // later, never fewer) and pictures of the session's size shown.
    const auto firstOdd = SteadyClock::now();
    std::optional<std::uint32_t> oddAtTellTime;
    ASSERT_TRUE(Await("an odd picture past the telling time, and the session's pictures", [&] {
      if (!oddAtTellTime &&
          SteadyClock::now() - firstOdd > std::chrono::milliseconds(kOtherSizeTellMs + 500))
        oddAtTellTime = stats.otherSize.load();
      return oddAtTellTime && stats.otherSize.load() > *oddAtTellTime &&
             g_lpApp->m_dwDisplayedFrames.load() > 5 && ShowsOneOf(window, shownPictures, 352, 288);
    }));
  });
  EXPECT_GT(stats.otherSize.load(), 1u);
  EXPECT_EQ(m_box->Count(), 0u);
  EXPECT_EQ(m_login->Runs(), 1);
  EXPECT_EQ(web.RequestsTo("/Login.cgi").size(), 1u);
  EXPECT_EQ(stream.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Odd, OddJpegPicturesTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "EveryOtherPicture" : "OnePictureOfEachLoop";
});

// A JPEG stream whose reply announces a size that fits, but where every other picture's own
// header says 1920 x 1080, more than a decoded-image slot holds: the session goes on audio only,
// which the message says once.
TEST_F(EndToEndTest, JpegPictureLargerThanASlotMakesTheSessionAudioOnly) {
  auto clip = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  ASSERT_GE(clip.size(), 2u);
  EveryOtherJpegOfSize(clip, 1920, 1080);
  fakes::FakeStreamServer stream;
  ServeJpeg(stream, clip);
  ExpectTheSessionGoesOnAudioOnly(stream, 0, StreamReply(stream.Port()),
                                  PictureTooLargeText(1920, 1080));
}

// The MPEG-4 clip at 176 x 144 and every picture of it, decoded in order.
std::vector<Picture> DecodedPictures(const std::vector<fakes::ClipFrame>& clip) {
  std::vector<Picture> pictures;
  CMpeg4DecoderContext reference;
  EXPECT_EQ(reference.AllocateBuffers(), 1);
  EXPECT_TRUE(reference.Open(176, 144, 0));
  for (const fakes::ClipFrame& frame : clip) {
    Picture picture(176 * 144 * 3);
    EXPECT_TRUE(reference.DecodeFrame(
        frame.frame.data(), static_cast<std::uint32_t>(frame.frame.size()), 1, 0, 0, 176, 144));
    EXPECT_EQ(reference.CopyImage(picture), 1);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// AV SWITCH pressed twice within seconds, the server up: each press ends the streams on purpose
// and the re-login logs in again at once, never after the waits of a lost server, so the status
// line never says that the login failed.
TEST_F(EndToEndTest, AvSwitchTwiceInARowLogsInAgainAtOnceEachTime) {
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  const std::vector<Picture> pictures = DecodedPictures(clip);
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(clip);
  stream.SetLoops(1000);
  stream.SetFrameInterval(std::chrono::milliseconds(33));
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 4, 0);
  const QString failed = QString::fromStdString(ShowStatusText(kStatusFailed, 0).value_or(""));
  ASSERT_FALSE(failed.isEmpty());

  std::unique_ptr<ShownTexts> shown;
  const auto press = [](CKavelinDlg& window) {
    QTest::mouseClick(window.Button(IDC_AV_SWITCH), Qt::LeftButton);
  };
  RunProgram([&](CKavelinDlg& window) {
    shown = std::make_unique<ShownTexts>(window);
    ASSERT_TRUE(
        Await("a picture of the clip", [&] { return ShowsOneOf(window, pictures, 176, 144); }));
    press(window);
    ASSERT_TRUE(Await("the switched session logged in and its video arriving", [&] {
      return web.RequestsTo("/Login.cgi").size() >= 2 && stream.Requests().size() >= 2 &&
             g_lpApp->m_bAvSwitched.load() == 0 && g_lpApp->m_bStreamsStarted.load() != 0;
    }));
    press(window);
    ASSERT_TRUE(Await("the second switch logged in", [&] {
      return web.RequestsTo("/Login.cgi").size() >= 3 && g_lpApp->m_bAvSwitched.load() == 0;
    }));
    EXPECT_EQ(g_lpApp->m_SettingINI.m_byAvSwitchOption, 2);
  });
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Count(failed.toStdString()), 0u);
  shown.reset();
  EXPECT_EQ(m_box->Count(), 0u);
}

// A server whose pictures the window cannot show in either format (1280 x 720 in the stream
// reply for MPEG-4 and JPEG alike), in an audio-only session: AV SWITCH to video says why and the
// session stays audio only. Refused at the press when the session's reply gave that size, with
// its stream going on and no new login; when the server changed its size after the session's
// login, refused by the switch's re-login, which logs in audio only again. Either way the option
// saved at the end is still 2, and the next start logs in audio only, without a box. (A program
// that ended the session at the switch and saved option 1 would be refused at every login after:
// the server takes four logins here, so that such a program ends.)
TEST_F(EndToEndTest, AvSwitchToPicturesTheWindowCannotShowKeepsTheAudioOnlySession) {
  const std::string refusedText =
      "The video server sends a picture of 1280\u00A0x\u00A0720, which this program cannot show. "
      "The "
      "session stays audio only.";
  for (const bool sizeChangesLater : {false, true}) {
    SCOPED_TRACE(sizeChangesLater ? "the size changes after the login" : "the size of the login");
    fakes::FakeStreamServer stream;
    stream.SetAudioClip(fakes::AudioClip(64, 512));
    stream.SetFrameInterval(std::chrono::milliseconds(20));
    stream.SetLoops(1000);
    fakes::FakeVideoServer web;
    const std::string refusedReply = StreamReply(stream.Port(), "1280x720", "1280x720");
    web.SetStreamReply(sizeChangesLater ? StreamReply(stream.Port()) : refusedReply);
    std::atomic<int> logins{0};
    web.SetLoginCheck([&](const std::string&, const std::string&) { return ++logins <= 4; });
    WriteSettings(web.WebPort(), 0, 1, 2);
    m_login = std::make_shared<HeadlessLoginWindow>();
    app::SetLoginWindow(m_login);
    const std::size_t boxesBefore = m_box->Count();
    const std::size_t sessions = sizeChangesLater ? 2 : 1;

    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("the audio-only session's stream", [&] {
        return g_lpApp->m_bStreamsStarted.load() != 0 && stream.FramesSent() > 10;
      }));
      web.SetStreamReply(refusedReply);
      QTest::mouseClick(window.Button(IDC_AV_SWITCH), Qt::LeftButton);
      // The audio stream of the session goes on (over TCP, to its receiver).
      const auto goesOn = [&] {
        return stream.Requests().size() == sessions && g_lpApp->m_bAvSwitched.load() == 0 &&
               g_lpApp->m_bStreamsStarted.load() != 0;
      };
      ASSERT_TRUE(Await("the switch over and the session's stream running", goesOn));
      const std::uint32_t sentBefore = stream.FramesSent();
      ASSERT_TRUE(Await("30 more frames of the session's stream",
                        [&] { return goesOn() && stream.FramesSent() > sentBefore + 30; }));
    });
    ASSERT_EQ(m_box->Count(), boxesBefore + 1);
    EXPECT_EQ(m_box->Shown().back().text, refusedText);
    EXPECT_EQ(logins.load(), static_cast<int>(sessions));
    ASSERT_EQ(stream.Requests().size(), sessions);
    for (const auto& request : stream.Requests())
      EXPECT_EQ(request.commands.front(), "Audio");
    EXPECT_EQ(m_login->Runs(), 1);
    const std::string saved = fakes::TempFolder::Read(m_folder / "Setting.ini");
    EXPECT_NE(saved.find("AvSwitch Option=2"), std::string::npos) << saved;

    // The next start: the login works, the session is audio only again.
    RunProgram([&](CKavelinDlg&) {
      ASSERT_TRUE(Await("the next start's stream", [&] {
        return g_lpApp->m_bStreamsStarted.load() != 0 && stream.Requests().size() > sessions;
      }));
    });
    EXPECT_EQ(m_login->Runs(), 2);
    EXPECT_EQ(logins.load(), static_cast<int>(sessions) + 1);
    EXPECT_EQ(m_box->Count(), boxesBefore + 1);
    ASSERT_EQ(stream.Requests().size(), sessions + 1);
    EXPECT_EQ(stream.Requests().back().commands.front(), "Audio");
  }
}

// The stream side of a server that announces 352 x 288 pictures in both formats but sends
// others: MPEG-4 pictures of 704 x 576, JPEG pictures of 800 x 600 (by their own headers); sound
// for audio requests.
void ServePicturesOfAnotherSize(fakes::FakeStreamServer& stream) {
  stream.SetVideoClip(fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_704x576.m4v")));
  stream.SetJpegClip(JpegClipSaying(800, 600));
  stream.SetAudioClip(fakes::AudioClip(64, 512));
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
}

// An audio-only session whose server announces pictures the window shows but sends pictures of
// another size: AV SWITCH to video passes the press (the announced size fits), and once the
// pictures turn out not to be showable the switch is undone: the message once, which says that
// the session is audio only, the session audio only again, and "AvSwitch Option=2" saved, so
// that the next start logs in audio only without a box. Both formats. (A program that ended the
// session there with option 1 saved would be refused at every login after: the server takes four
// logins here, so that such a program ends.)
TEST_F(EndToEndTest, AvSwitchToPicturesOfAnotherSizeGoesBackToAudioOnlyAndKeepsItsOption) {
  for (const int format : {4, 0}) {
    SCOPED_TRACE(format == 4 ? "MPEG-4" : "JPEG");
    fakes::FakeStreamServer stream;
    ServePicturesOfAnotherSize(stream);
    fakes::FakeVideoServer web;
    web.SetStreamReply(StreamReply(stream.Port(), "352x288", "352x288"));
    std::atomic<int> logins{0};
    web.SetLoginCheck([&](const std::string&, const std::string&) { return ++logins <= 4; });
    WriteSettings(web.WebPort(), format, 1, 2);
    m_login = std::make_shared<HeadlessLoginWindow>();
    app::SetLoginWindow(m_login);
    const std::size_t boxesBefore = m_box->Count();
    platform::testing::ManualClock clock(1000000);
    app::SetClock(&clock);
    ComposeStats stats;
    CountComposeInto(stats);

    AudioOnlyWatch audioOnly(stream, 3);
    int face = -1;
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("the audio-only session's stream", [&] {
        return g_lpApp->m_bStreamsStarted.load() != 0 && stream.FramesSent() > 10;
      }));
      QTest::mouseClick(window.Button(IDC_AV_SWITCH), Qt::LeftButton);
      // The pictures of the switch arrive: two seconds of them.
      ASSERT_TRUE(Await("a picture of the switch's stream, of another size",
                        [&] { return stats.otherSize.load() > 0; }));
      EXPECT_EQ(g_lpApp->m_SettingINI.m_byAvSwitchOption, 1);
      clock.Advance(kOtherSizeTellMs);
      ASSERT_TRUE(Await("the session back to audio only", [&] { return audioOnly.Runs(); }));
      face = window.Button(IDC_AV_SWITCH)->CurrentState();
    });
    app::SetClock(nullptr);
    ASSERT_EQ(m_box->Count(), boxesBefore + 1);
    EXPECT_EQ(m_box->Shown().back().text,
              (format == 4 ? PictureSizeDiffersText(704, 576, 352, 288)
                           : PictureSizeDiffersText(800, 600, 352, 288)) +
                  " The session is audio only.");
    EXPECT_EQ(face, 1);
    EXPECT_EQ(stats.pictures.load(), 0u);
    EXPECT_EQ(m_login->Runs(), 1);
    EXPECT_EQ(logins.load(), 3);
    const auto requests = stream.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].commands.front(), "Audio");
    EXPECT_EQ(requests[1].commands.front(), format == 4 ? "Mpeg4" : "Jpeg");
    EXPECT_EQ(requests[2].commands.front(), "Audio");
    ExpectSavedOption(2);

    // The next start: the login works, the session is audio only, nothing to say.
    RunProgram([&](CKavelinDlg&) {
      ASSERT_TRUE(Await("the next start's stream", [&] {
        return g_lpApp->m_bStreamsStarted.load() != 0 && stream.Requests().size() > 3;
      }));
    });
    EXPECT_EQ(m_login->Runs(), 2);
    EXPECT_EQ(m_box->Count(), boxesBefore + 1);
    ASSERT_EQ(stream.Requests().size(), 4u);
    EXPECT_EQ(stream.Requests().back().commands.front(), "Audio");
  }
}

// A Setting.ini whose "AvSwitch Option" asks for video (1, or 3; saved against another server or
// by an earlier build), and a server whose pictures the window cannot show in either format
// (1280 x 720 in the stream reply): the login from the login window goes on audio only, and the
// main window says so as it opens. The option saved stays the one chosen, so that once the server
// sends pictures the window shows, the next start shows them. Both formats. (A program that
// refused these logins would go back to the login window each time: the server takes three
// logins here, so that such a program ends.)
TEST_F(EndToEndTest, SavedVideoOptionAndPicturesTheWindowCannotShowLogInAudioOnly) {
  struct Case {
    int format;
    int option;
  };
  for (const Case c : {Case{4, 1}, Case{0, 3}}) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.option));
    const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    const auto jpeg = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
    fakes::FakeStreamServer stream;
    ServeJpeg(stream, jpeg);
    stream.SetAudioClip(fakes::AudioClip(64, 512));
    fakes::FakeVideoServer web;
    web.SetStreamReply(StreamReply(stream.Port(), "1280x720", "1280x720"));
    std::atomic<int> logins{0};
    web.SetLoginCheck([&](const std::string&, const std::string&) { return ++logins <= 3; });
    WriteSettings(web.WebPort(), c.format, 1, c.option);
    m_login = std::make_shared<HeadlessLoginWindow>();
    app::SetLoginWindow(m_login);
    const std::size_t boxesBefore = m_box->Count();

    AudioOnlyWatch audioOnly(stream, 1);
    int face = -1;
    std::uint8_t sessionOption = 0;
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("the session audio only and the message that says why",
                        [&] { return audioOnly.Runs() && m_box->Count() > boxesBefore; }));
      face = window.Button(IDC_AV_SWITCH)->CurrentState();
      sessionOption = g_lpApp->m_SettingINI.m_byAvSwitchOption;
    });
    ASSERT_EQ(m_box->Count(), boxesBefore + 1);
    EXPECT_EQ(m_box->Shown().back().text,
              "The video server sends a picture of 1280\u00A0x\u00A0720, which this program "
              "cannot show. The session is audio only.");
    EXPECT_EQ(face, 1);
    EXPECT_EQ(sessionOption, 2);
    EXPECT_EQ(m_login->Runs(), 1);
    EXPECT_EQ(logins.load(), 1);
    ASSERT_EQ(stream.Requests().size(), 1u);
    EXPECT_EQ(stream.Requests()[0].commands.front(), "Audio");
    ExpectSavedOption(c.option);

    // The server sends pictures the window shows: the next start shows them, with the option
    // saved, and says nothing.
    web.SetStreamReply(StreamReply(stream.Port()));
    const std::vector<Picture> pictures =
        c.format == 4 ? DecodedPictures(clip) : DecodedJpegPictures(jpeg);
    const int side = c.format == 4 ? 176 : 352;
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("a picture of the clip", [&] {
        return ShowsOneOf(window, pictures, side, side == 176 ? 144 : 288);
      }));
    });
    EXPECT_EQ(m_login->Runs(), 2);
    EXPECT_EQ(m_box->Count(), boxesBefore + 1);
    std::vector<std::string> commands;
    for (const auto& request : stream.Requests())
      commands.push_back(request.commands.front());
    std::sort(commands.begin() + 1, commands.end());
    const std::string video = c.format == 4 ? "Mpeg4" : "Jpeg";
    const std::vector<std::string> expected =
        c.option == 3 ? std::vector<std::string>{"Audio", "Audio", video}
                      : std::vector<std::string>{"Audio", video};
    EXPECT_EQ(commands, expected);
    ExpectSavedOption(c.option);
  }
}

// A session of the saved video option whose server, after a loss, answers the re-login with
// pictures the window cannot show (1280 x 720): the re-login goes on audio only and the window
// says so; the option chosen stays 1. CONNECT after DISCONNECT, a login the operator starts,
// asks for the pictures again: once the server sends pictures the window shows, they show.
// Both formats. (A program that ended the session at the re-login would be refused at the login
// window after: the server takes three logins here.)
TEST_F(EndToEndTest, ReLoginToPicturesTheWindowCannotShowGoesOnAudioOnlyAndConnectAsksAgain) {
  for (const int format : {4, 0}) {
    SCOPED_TRACE(format == 4 ? "MPEG-4" : "JPEG");
    const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    const auto jpeg = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
    const std::vector<Picture> pictures =
        format == 4 ? DecodedPictures(clip) : DecodedJpegPictures(jpeg);
    const int width = format == 4 ? 176 : 352;
    const int height = format == 4 ? 144 : 288;
    fakes::FakeStreamServer stream;
    ServeJpeg(stream, jpeg);
    stream.SetAudioClip(fakes::AudioClip(64, 512));
    fakes::FakeVideoServer web;
    web.SetStreamReply(StreamReply(stream.Port()));
    std::atomic<int> logins{0};
    web.SetLoginCheck([&](const std::string&, const std::string&) { return ++logins <= 3; });
    WriteSettings(web.WebPort(), format, 1, 1);
    m_login = std::make_shared<HeadlessLoginWindow>();
    app::SetLoginWindow(m_login);
    const std::size_t boxesBefore = m_box->Count();

    AudioOnlyWatch audioOnly(stream, 2);
    int audioFace = -1;
    std::uint8_t chosen = 0;
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("a picture of the clip",
                        [&] { return ShowsOneOf(window, pictures, width, height); }));
      web.SetStreamReply(StreamReply(stream.Port(), "1280x720", "1280x720"));
      // The session has run for longer than a short one: the re-login starts at once.
      g_lpApp->m_dwSessionStartTick = g_lpApp->m_dwSessionStartTick.load() - kShortSessionMs;
      stream.EndStreams();
      ASSERT_TRUE(Await("the re-login's session audio only and the message that says why",
                        [&] { return audioOnly.Runs() && m_box->Count() > boxesBefore; }));
      audioFace = window.Button(IDC_AV_SWITCH)->CurrentState();
      chosen = g_lpApp->m_SettingINI.ChosenAvSwitchOption();
      EXPECT_EQ(g_lpApp->m_SettingINI.m_byAvSwitchOption, 2);
      web.SetStreamReply(StreamReply(stream.Port()));
      QTest::mouseClick(window.Button(IDC_CONNECT), Qt::LeftButton);
      ASSERT_TRUE(Await("DISCONNECT done", [&] { return !window.IsWaiting(); }));
      QTest::mouseClick(window.Button(IDC_CONNECT), Qt::LeftButton);
      ASSERT_TRUE(Await("the clip again after CONNECT", [&] {
        return stream.Requests().size() >= 3 && ShowsOneOf(window, pictures, width, height);
      }));
      EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 2);
    });
    ASSERT_EQ(m_box->Count(), boxesBefore + 1);
    EXPECT_EQ(m_box->Shown().back().text,
              "The video server sends a picture of 1280\u00A0x\u00A0720, which this program "
              "cannot show. The session is audio only.");
    EXPECT_EQ(audioFace, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(m_login->Runs(), 1);
    EXPECT_EQ(logins.load(), 3);
    const auto requests = stream.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string video = format == 4 ? "Mpeg4" : "Jpeg";
    EXPECT_EQ(requests[0].commands.front(), video);
    EXPECT_EQ(requests[1].commands.front(), "Audio");
    EXPECT_EQ(requests[2].commands.front(), video);
    ExpectSavedOption(1);
  }
}

TEST_F(EndToEndTest, DisconnectStopsTheStreamsAndConnectLogsInAgain) {
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_FALSE(clip.empty());
  const std::vector<Picture> pictures = DecodedPictures(clip);
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(clip);
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 4, 0);

  std::size_t requestsBefore = 0;
  RunProgram([&](CKavelinDlg& window) {
    ASSERT_TRUE(
        Await("a picture of the clip", [&] { return ShowsOneOf(window, pictures, 176, 144); }));
    QTest::mouseClick(window.Button(IDC_CONNECT), Qt::LeftButton);
    EXPECT_EQ(window.StatusText(), "DISCONNECT!!");
    EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 1);
    ASSERT_TRUE(Await("DISCONNECT done", [&] { return !window.IsWaiting(); }));
    EXPECT_EQ(g_lpApp->m_bConnected.load(), 0u);
    const std::uint32_t framesAtRest = g_lpApp->m_dwDisplayedFrames.load();
    // A quarter of a second without a frame, then CONNECT.
    EXPECT_TRUE(HoldsFor("no frame and \"DISCONNECT!!\" on the status line",
                         std::chrono::milliseconds(250), [&] {
                           return g_lpApp->m_dwDisplayedFrames.load() == framesAtRest &&
                                  window.StatusText() == "DISCONNECT!!";
                         }));
    requestsBefore = web.Requests().size();
    QTest::mouseClick(window.Button(IDC_CONNECT), Qt::LeftButton);
    EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 0);
    ASSERT_TRUE(Await("the clip again after CONNECT", [&] {
      return g_lpApp->m_bConnected.load() != 0 && stream.Requests().size() >= 2 &&
             g_lpApp->m_dwDisplayedFrames.load() > 5 && ShowsOneOf(window, pictures, 176, 144);
    }));
  });
  // After CONNECT: a login, then the stream request.
  std::vector<std::string> after;
  const auto requests = web.Requests();
  for (std::size_t i = requestsBefore; i < requests.size(); ++i)
    after.push_back(requests[i].path);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0], "/Login.cgi");
  EXPECT_EQ(after[1], "/RequestStream.cgi");
}

// The server's stream ends while its picture shows; the re-login's login is accepted, but its
// stream request is answered only 30 s later. DISCONNECT (or Close) meanwhile ends the re-login:
// the session it opened is told ended, as the first one was by its receiver report, so the
// server keeps neither against its limit of users.
class SlowStreamRequestTest : public EndToEndTest {
 protected:
  void Run(bool disconnect) {
    const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    ASSERT_FALSE(clip.empty());
    fakes::FakeStreamServer stream;
    stream.SetVideoClip(clip);
    stream.SetFrameInterval(std::chrono::milliseconds(20));
    stream.SetLoops(1000);
    fakes::FakeVideoServer web;
    web.NumberSessions();
    std::atomic<int> streamRequests{0};
    web.SetHandler("/RequestStream.cgi",
                   [&, reply = StreamReply(stream.Port())](const fakes::RecordedRequest&) {
                     fakes::FakeReply answer = fakes::FakeReply::Text(reply);
                     if (++streamRequests > 1)
                       answer.delay = std::chrono::seconds(30);
                     return answer;
                   });
    WriteSettings(web.WebPort(), 4, 1);
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("frames shown", [&] { return g_lpApp->m_dwDisplayedFrames.load() > 5; }));
      // A session longer than a short one: the re-login logs in at once.
      g_lpApp->m_dwSessionStartTick = g_lpApp->m_dwSessionStartTick.load() - kShortSessionMs;
      stream.EndStreams();
      ASSERT_TRUE(
          Await("the re-login's stream request", [&] { return streamRequests.load() >= 2; }));
      EXPECT_EQ(web.OpenSessions(), (std::vector<std::string>{"S2"}));
      if (!disconnect) {
        QTest::mouseClick(window.Button(IDC_TITLE_CLOSE), Qt::LeftButton);
        return;
      }
      QTest::mouseClick(window.Button(IDC_CONNECT), Qt::LeftButton);
      // Told at DISCONNECT, while the window stays.
      ASSERT_TRUE(Await("DISCONNECT done and no session open",
                        [&] { return !window.IsWaiting() && web.Sessions().Open() == 0; }));
    });
    EXPECT_EQ(web.Sessions().opened, 2u);
    EXPECT_TRUE(web.WaitForSessionsEnded(2, std::chrono::seconds(20)));
  }
};

TEST_F(SlowStreamRequestTest, DisconnectTellsTheReLoginsSessionEnded) {
  Run(true);
}

TEST_F(SlowStreamRequestTest, CloseTellsTheReLoginsSessionEnded) {
  Run(false);
}

TEST_F(EndToEndTest, RecordWritesARecordFileThatReadsBack) {
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_FALSE(clip.empty());
  const std::vector<Picture> pictures = DecodedPictures(clip);
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(clip);
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 4, 0);

  std::string file;
  RunProgram([&](CKavelinDlg& window) {
    ASSERT_TRUE(
        Await("a picture of the clip", [&] { return ShowsOneOf(window, pictures, 176, 144); }));
    QTest::mouseClick(window.Button(IDC_RECORD), Qt::LeftButton);
    EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORDING");
    EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 1);
    const std::uint32_t framesAtStart = g_lpApp->m_dwDisplayedFrames.load();
    ASSERT_TRUE(Await("40 frames shown while recording",
                      [&] { return g_lpApp->m_dwDisplayedFrames.load() > framesAtStart + 40; }));
    QTest::mouseClick(window.Button(IDC_RECORD), Qt::LeftButton);
    // The recorder's thread finishes the record: within the press, or (on a busy machine) a
    // moment later, when its close is told to the window.
    ASSERT_TRUE(Await("the record finished and RECORD on its button", [&] {
      return !g_lpApp->m_UserRecord.HasOpenFile() && window.Button(IDC_RECORD)->CurrentState() == 0;
    }));
    EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORD");
    file = g_lpApp->m_UserRecord.LastFileName();
  });
  ASSERT_FALSE(file.empty());
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Vs4ReadError error{};
  const auto record = ReadVs4(bytes, &error);
  ASSERT_TRUE(record) << Vs4ReadErrorName(error);
  EXPECT_GT(record->frames.size(), 10u);
}

// Close while an alarm records over TCP: the record open at Close is finished with its frames
// and entered in the alarm list, and a packet still carrying the alarm after Close's stop of the
// recorders, before the streams end, opens no record. The record folder then holds finished
// records only, and every entry names one of them. Here the streams go on after the stop until
// such a packet has come, as they do for a moment when the device sends fast or the receiver is
// behind on a TCP stream.
TEST_F(EndToEndTest, CloseDuringAnAlarmOverTcpLeavesItsRecordFinishedAndNoOther) {
  ports::MainWindowEngine engine = ports::MainWindowEngine::Defaults();
  engine.stopRecorders = [stop = engine.stopRecorders] {
    stop();
    // The stop's record entered, the headers take the next packet's alarm as a new one. (The
    // window is in its end: its events wait.)
    EXPECT_TRUE(Await(
        "the next packet's alarm taken as a new one",
        [] { return g_lpApp->m_VideoFrameHeader.m_bAlarmRecordStarted.load() != 0; }, kAwaitLimit,
        Events::kHold));
  };
  app::SetMainWindow(ui::MakeKavelinMainWindow(engine, ports::SysConfEngine::Defaults()));
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_FALSE(clip.empty());
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(clip);
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  stream.SetAlarmSpans({{0, 1000000}});
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  WriteSettings(web.WebPort(), 4, 1);

  std::string recordAtClose;
  RunProgram([&](CKavelinDlg& window) {
    CAlarmRecord& alarm = g_lpApp->m_AlarmRecord;
    ASSERT_TRUE(Await("an alarm record of 30 frames and more", [&] {
      return alarm.IsRecording() && g_lpApp->m_dwDisplayedFrames.load() >= 30;
    }));
    recordAtClose = alarm.LastFileName();
    QTest::mouseClick(window.Button(IDC_TITLE_CLOSE), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  });
  ASSERT_FALSE(recordAtClose.empty());

  const auto entries = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> entered;
  for (const AlarmDataRecord& entry : *entries)
    entered.push_back(entry.FileName());
  std::vector<std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(m_folder / "Desktop")) {
    const std::string path = item.path().string();
    files.push_back(path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Vs4ReadError error{};
    const auto record = ReadVs4(bytes, &error);
    ASSERT_TRUE(record) << path << ": " << Vs4ReadErrorName(error);
    EXPECT_GT(record->frames.size(), 10u) << path;
    EXPECT_EQ(std::count(entered.begin(), entered.end(), path), 1) << path;
  }
  // The alarm began with the stream and lasted to Close: one record, the one open at Close.
  EXPECT_EQ(files, std::vector<std::string>{recordAtClose});
  EXPECT_EQ(entered, std::vector<std::string>{recordAtClose});
}

// Close while an alarm records, and at the same moment the stream is lost (as after the program
// was held, when the receivers give the stream up as the end begins): the end starts nothing new.
// No re-login logs in again, no stream is asked for, no session is built and no alarm record
// opens; the record open at Close is the one record, finished and entered. Here the loss comes
// right after Close's stop of the recorders, and the end goes on only once the engine has taken
// the loss up (a re-login started by it, once it has logged in and started the streams again, and
// its session's alarm record, once that has opened).
TEST_F(EndToEndTest, CloseAsTheStreamIsLostStartsNoReLoginSessionOrRecord) {
  platform::testing::ManualClock clock(1000000);
  app::SetClock(&clock);
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_FALSE(clip.empty());
  fakes::FakeStreamServer stream;
  stream.SetVideoClip(clip);
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  stream.SetAlarmSpans({{0, 1000000}});
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port()));
  std::atomic<int> logins{0};
  web.SetLoginCheck([&](const std::string&, const std::string&) {
    ++logins;
    return true;
  });
  WriteSettings(web.WebPort(), 4, 1);

  std::string recordAtClose;
  ports::MainWindowEngine engine = ports::MainWindowEngine::Defaults();
  engine.stopRecorders = [stop = engine.stopRecorders, &stream, &recordAtClose] {
    stop();
    CAppData& app = *g_lpApp;
    // Without running the window's events: the window is in its end.
    const auto waitFor = [](std::string_view what, const std::function<bool()>& done) {
      return Await(what, done, kAwaitLimit, Events::kHold);
    };
    stream.EndStreams();
    const EventHandle lossReported = app::LoadHandle(app.h_NotifyMessageTriggerEvent);
    ASSERT_NE(lossReported, nullptr);
    ASSERT_TRUE(waitFor("the loss reported", [&] { return lossReported->IsSet(); }));
    // A message posted after the loss report is handled after it.
    ASSERT_TRUE(PostKernelMessage(kKernelFeedback, 20000));
    ASSERT_TRUE(waitFor("the loss taken up, and what it started (if anything) under way", [&] {
      const bool newRecord =
          app.m_AlarmRecord.HasOpenFile() && app.m_AlarmRecord.LastFileName() != recordAtClose;
      return !app::EngineThreadRunning(app.h_ReLoginThread) &&
             (stream.Requests().size() < 2 || newRecord);
    }));
  };
  app::SetMainWindow(ui::MakeKavelinMainWindow(engine, ports::SysConfEngine::Defaults()));

  RunProgram([&](CKavelinDlg& window) {
    CAlarmRecord& alarm = g_lpApp->m_AlarmRecord;
    ASSERT_TRUE(Await("an alarm record of 30 frames and more", [&] {
      return alarm.IsRecording() && g_lpApp->m_dwDisplayedFrames.load() >= 30;
    }));
    // A session of more than a few seconds: a re-login after its loss logs in at once.
    clock.Advance(kShortSessionMs);
    recordAtClose = alarm.LastFileName();
    QTest::mouseClick(window.Button(IDC_TITLE_CLOSE), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
  });
  app::SetClock(nullptr);
  ASSERT_FALSE(recordAtClose.empty());

  EXPECT_EQ(logins.load(), 1);
  EXPECT_EQ(web.RequestsTo("/RequestStream.cgi").size(), 1u);
  EXPECT_EQ(stream.Requests().size(), 1u);
  const auto entries = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> entered;
  for (const AlarmDataRecord& entry : *entries)
    entered.push_back(entry.FileName());
  std::vector<std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(m_folder / "Desktop"))
    files.push_back(item.path().string());
  EXPECT_EQ(files, std::vector<std::string>{recordAtClose});
  EXPECT_EQ(entered, std::vector<std::string>{recordAtClose});
  std::ifstream in(recordAtClose, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Vs4ReadError error{};
  const auto record = ReadVs4(bytes, &error);
  ASSERT_TRUE(record) << Vs4ReadErrorName(error);
  EXPECT_GT(record->frames.size(), 10u);
}

// A server that goes away while its picture shows and comes back: the test ends its streams
// once a picture of the clip is on screen, and the re-login's login is answered only once the
// test has pressed what it presses while the server is gone (Pressed()).
class OutageTest : public EndToEndTest {
 protected:
  OutageTest() {
    stream.SetVideoClip(clip);
    stream.SetFrameInterval(std::chrono::milliseconds(20));
    stream.SetLoops(1000);
    web.SetStreamReply(StreamReply(stream.Port()));
    web.SetLoginCheck([this](const std::string&, const std::string&) {
      if (++logins == 2)
        fakes::WaitUntil([this] { return pressed.load(); });
      return true;
    });
  }
  void SetUp() override {
    EndToEndTest::SetUp();
    ASSERT_FALSE(clip.empty());
    WriteSettings(web.WebPort(), 4, 1);
  }
  bool ShowsTheClip(CKavelinDlg& window) const { return ShowsOneOf(window, pictures, 176, 144); }
  // The re-login waits for its login: the server is gone.
  bool ServerGone() const { return logins.load() == 2; }
  void Pressed() { pressed = true; }
  // The session after the re-login shows the clip again.
  bool ServerBack(CKavelinDlg& window) const {
    return stream.Requests().size() >= 2 && g_lpApp->m_bConnected.load() != 0 &&
           ShowsTheClip(window);
  }

  const std::vector<fakes::ClipFrame> clip =
      fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  const std::vector<Picture> pictures = DecodedPictures(clip);
  fakes::FakeStreamServer stream;
  fakes::FakeVideoServer web;

 private:
  std::atomic<int> logins{0};
  std::atomic<bool> pressed{false};
};

// RECORD pressed while the server is gone, once or twice, perhaps on a record that ran when the
// server went; then the session comes back and runs a while. Through the re-login the button
// shows whether a record is open; what the button and the user recorder show at the end, and
// the record file the presses made (or the one that ran).
class OutageRecordTest : public OutageTest {
 protected:
  struct Outcome {
    int buttonState = -1;
    bool fileOpen = true;
    bool fileLeft = false;  // a record of no frame leaves no file
    std::optional<Vs4File> record;
  };
  Outcome Run(int pressesDuringOutage, bool recordingWhenTheServerGoes = false) {
    Outcome outcome;
    std::string file;
    const auto expectFace = [](CKavelinDlg& window, bool open) {
      const QString label = ui::LoadString(IDC_RECORD);
      EXPECT_EQ(g_lpApp->m_UserRecord.HasOpenFile(), open);
      EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), open ? 1 : 0);
      EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(),
                open ? ui::SecondWord(label) : ui::FirstWord(label));
    };
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(Await("a picture of the clip", [&] { return ShowsTheClip(window); }));
      if (recordingWhenTheServerGoes) {
        QTest::mouseClick(window.Button(IDC_RECORD), Qt::LeftButton);
        file = g_lpApp->m_UserRecord.LastFileName();
        const std::uint32_t framesAtRecord = g_lpApp->m_dwDisplayedFrames.load();
        ASSERT_TRUE(Await("20 frames shown while recording", [&] {
          return g_lpApp->m_dwDisplayedFrames.load() > framesAtRecord + 20;
        }));
      }
      stream.EndStreams();
      ASSERT_TRUE(Await("the re-login waiting for its login", [&] { return ServerGone(); }));
      ProcessEvents();  // what the re-login queued for the window
      bool open = recordingWhenTheServerGoes;
      for (int i = 0; i < pressesDuringOutage; ++i) {
        expectFace(window, open);
        QTest::mouseClick(window.Button(IDC_RECORD), Qt::LeftButton);
        open = !open;
      }
      expectFace(window, open);
      EXPECT_EQ(m_box->Count(), 0u);
      file = g_lpApp->m_UserRecord.LastFileName();
      Pressed();
      ASSERT_TRUE(Await("the clip again after the re-login", [&] { return ServerBack(window); }));
      const std::uint32_t framesAtBack = g_lpApp->m_dwDisplayedFrames.load();
      ASSERT_TRUE(Await("40 frames shown after the re-login",
                        [&] { return g_lpApp->m_dwDisplayedFrames.load() > framesAtBack + 40; }));
      ProcessEvents();  // what the re-login queued for the window
      outcome.buttonState = window.Button(IDC_RECORD)->CurrentState();
      outcome.fileOpen = g_lpApp->m_UserRecord.HasOpenFile();
      // A record still open is stopped as its button stops it (its thread finishes it).
      if (outcome.fileOpen)
        QTest::mouseClick(window.Button(IDC_RECORD), Qt::LeftButton);
      EXPECT_TRUE(
          Await("the record finished", [] { return !g_lpApp->m_UserRecord.HasOpenFile(); }));
    });
    std::ifstream in(file, std::ios::binary);
    outcome.fileLeft = static_cast<bool>(in);
    if (outcome.fileLeft) {
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      Vs4ReadError error{};
      outcome.record = ReadVs4(bytes, &error);
      EXPECT_TRUE(outcome.record) << Vs4ReadErrorName(error);
    }
    return outcome;
  }
};

// One press: the recording goes on into the session that follows and holds its frames.
TEST_F(OutageRecordTest, RecordPressedDuringTheReLoginRecordsTheNextSessionsFrames) {
  const Outcome outcome = Run(1);
  EXPECT_EQ(outcome.buttonState, 1);
  EXPECT_TRUE(outcome.fileOpen);
  EXPECT_TRUE(outcome.fileLeft);
  ASSERT_TRUE(outcome.record);
  EXPECT_GT(outcome.record->frames.size(), 10u);
  EXPECT_EQ(outcome.record->header.abyServerAddress, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(outcome.record->header.dwFormatTag, kVs4FormatMpeg4);
}

// Pressed and pressed again: the record is finished then (it holds nothing, so no file is
// left), and the session that follows neither shows RECORDING nor records.
TEST_F(OutageRecordTest, RecordStoppedDuringTheReLoginStaysStopped) {
  const Outcome outcome = Run(2);
  EXPECT_EQ(outcome.buttonState, 0);
  EXPECT_FALSE(outcome.fileOpen);
  EXPECT_FALSE(outcome.fileLeft);
}

// A record running when the server goes stays open through the re-login, its button showing
// RECORDING all the while; a press then ends it with the frames recorded before the loss, and the
// session that comes back does not record.
TEST_F(OutageRecordTest, RecordRunningWhenTheServerGoesEndsAtAPressDuringTheReLogin) {
  const Outcome outcome = Run(1, true);
  EXPECT_EQ(outcome.buttonState, 0);
  EXPECT_FALSE(outcome.fileOpen);
  ASSERT_TRUE(outcome.record);
  EXPECT_GT(outcome.record->frames.size(), 10u);
}

// SNAPSHOT pressed while the server is gone (the re-login waits for its login) says the
// connection comes first, as without one, and the session that comes back saves no picture for
// it; pressed in that session, it saves one.
TEST_F(OutageTest, SnapshotDuringTheReLoginIsRefusedAndSavesNothingLater) {
  const std::filesystem::path shots = m_folder / "shots";
  std::filesystem::create_directories(shots);
  const auto shotCount = [&] {
    return std::distance(std::filesystem::directory_iterator(shots),
                         std::filesystem::directory_iterator());
  };

  RunProgram([&](CKavelinDlg& window) {
    ASSERT_TRUE(Await("a picture of the clip", [&] { return ShowsTheClip(window); }));
    {
      const std::lock_guard lock(g_lpApp->m_SettingINI.m_TextLock);
      g_lpApp->m_SettingINI.m_strSnapshotPath = shots.string() + "/";
    }
    stream.EndStreams();
    ASSERT_TRUE(Await("the re-login waiting for its login", [&] { return ServerGone(); }));
    QTest::mouseClick(window.Button(IDC_SNAPSHOT), Qt::LeftButton);
    EXPECT_EQ(m_box->Count(), 1u);
    EXPECT_EQ(g_lpApp->m_bSnapshotRequest.load(), 0u);
    Pressed();
    ASSERT_TRUE(Await("the clip again after the re-login", [&] { return ServerBack(window); }));
    const std::uint32_t framesAtBack = g_lpApp->m_dwDisplayedFrames.load();
    ASSERT_TRUE(Await("20 frames shown after the re-login",
                      [&] { return g_lpApp->m_dwDisplayedFrames.load() > framesAtBack + 20; }));
    EXPECT_EQ(shotCount(), 0);
    QTest::mouseClick(window.Button(IDC_SNAPSHOT), Qt::LeftButton);
    ASSERT_TRUE(
        Await("the snapshot taken", [&] { return g_lpApp->m_bSnapshotRequest.load() == 0; }));
  });
  ASSERT_EQ(m_box->Count(), 1u);
  EXPECT_EQ(m_box->Shown()[0].text, ui::LoadString(ui::kMsgConnectFirst).toStdString());
  EXPECT_EQ(shotCount(), 1);
}

}  // namespace
}  // namespace main_window_test
