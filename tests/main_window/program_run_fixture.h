// A fixture for the tests that run the program from its start-up to its end with the real engine
// threads and the real main window offscreen, against the fake servers: the settings file it
// starts from, the stream reply, the run itself with a script whose steps await what they look
// at, the compose threads' counts, the option the end saved, and a watch for a session that has
// gone on audio only.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_seams.h"
#include "app/kavelin_app.h"
#include "app/kernel_threads.h"
#include "fakes/await.h"
#include "fakes/fake_stream_server.h"
#include "fakes/stream_packets.h"
#include "fakes/temp_folder.h"
#include "media/compose.h"
#include "media/frame_info_block.h"
#include "media/media_hooks.h"
#include "platform/window_message.h"
#include "program_seams_test.h"
#include "ui/main/kavelin_dlg.h"

namespace main_window_test {

// The JPEG clip of 352 x 288 with every picture's own header saying width x height.
inline std::vector<fakes::ClipFrame> JpegClipSaying(std::uint16_t width, std::uint16_t height) {
  auto clip = fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  for (fakes::ClipFrame& frame : clip) {
    frame.elementary = fakes::WithJpegFrameSize(frame.elementary, width, height);
    frame.frame = fakes::BuildFrame(fakes::kStreamIdJpeg, frame.pts, frame.elementary,
                                    kJpegPictureOffset, true);
  }
  return clip;
}

// Four key frames of these stream headers (and the start of a VOP), a frame's time apart.
inline std::vector<fakes::ClipFrame> KeyFramesOf(const fakes::ByteVector& headers) {
  std::vector<fakes::ClipFrame> clip(4);
  for (std::uint32_t i = 0; i < clip.size(); ++i) {
    clip[i].elementary = headers;
    clip[i].key = true;
    clip[i].pts = 3003u * i;
    clip[i].frame = fakes::BuildFrame(fakes::kStreamIdMpeg4, clip[i].pts, headers, 32, false);
  }
  return clip;
}

class ProgramRunTest : public ProgramSeamsTest<::testing::Test> {
 protected:
  ProgramRunTest() : ProgramSeamsTest(QRect(0, 0, 1280, 800)) {}

  void WriteSettings(std::uint16_t webPort, int decodeType, int transmissionType,
                     int avOption = 1) {
    fakes::TempFolder::Write(
        m_folder / "Setting.ini",
        "[ZRC604]\nServer Name=127.0.0.1\nServerPort=" + std::to_string(webPort) +
            "\nAvSwitch Option=" + std::to_string(avOption) +
            "\nSelected Channel=1\nDecode Type=" + std::to_string(decodeType) +
            "\nTransmission Type=" + std::to_string(transmissionType) + "\n");
  }

  // The stream reply with the MPEG-4 and the JPEG picture sizes "WxH".
  static std::string StreamReply(std::uint16_t streamPort, const std::string& mpeg4Size = "176x144",
                                 const std::string& jpegSize = "352x288") {
    const auto size = [](const std::string& format, const std::string& wxh) {
      const std::size_t x = wxh.find('x');
      return format + "-WIDTH=" + wxh.substr(0, x) + ";" + format + "-HEIGHT=" + wxh.substr(x + 1) +
             ";";
    };
    return "VIDEO-FORMAT=4;USER-LEVEL=30;LIFE-TIME=-1;DEVICE-ID0=1;DEVICE-TYPE0=2;"
           "BAUD-RATE0=9600;DEVICE-ID1=2;DEVICE-TYPE1=8;BAUD-RATE1=4800;" +
           size("MPEG4", mpeg4Size) + size("JPEG", jpegSize) +
           "STREAM-PORT=" + std::to_string(streamPort) + ";";
  }

  // The program's compose threads, counting what they do into `stats` (which must outlive the
  // program's run).
  static void CountComposeInto(ComposeStats& stats) {
    app::MediaEngineHooks hooks = app::MediaHooks();
    for (const bool mpeg4 : {false, true}) {
      (mpeg4 ? hooks.mpeg4Compose : hooks.jpegCompose) = [mpeg4, &stats]() -> app::ThreadBody {
        auto setup = std::make_shared<ComposeSetup>(ComposeSetupFromApp(mpeg4));
        setup->stats = &stats;
        return [setup](platform::StopToken stop) { return RunCompose(*setup, stop); };
      };
    }
    app::SetMediaHooks(hooks);
  }

  // Runs start-up to its end with `script` run once from the window's loop as soon as the main
  // window shows: its steps await what they look at (fakes::Await, which delivers the window's
  // events while it waits). The window is then closed through the life-time-over message, also
  // when a failed assertion ended the script early. A test that failed prints the program's trace
  // of the run: what the engine did tells why an awaited step did not come.
  void RunProgram(const std::function<void(CKavelinDlg&)>& script) {
    struct Trace {
      std::mutex lock;
      std::vector<std::string> lines;
    };
    const auto trace = std::make_shared<Trace>();  // a thread given up may still trace
    app::SetTraceObserver([trace](const std::string& line) {
      const std::lock_guard guard(trace->lock);
      trace->lines.push_back(line);
    });
    bool ran = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      CKavelinDlg* shown = nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<CKavelinDlg*>(widget); main && main->isVisible())
          shown = main;
      }
      if (shown == nullptr || ran)
        return;
      ran = true;
      timer.stop();
      const QPointer<CKavelinDlg> window(shown);
      script(*window);
      if (window)
        platform::PostMessage(window->Handle(), WM_LIFETIMEUP, 0, 0);
    });
    timer.start();
    EXPECT_EQ(theApp.InitInstance(), 0);
    timer.stop();
    theApp.ExitInstance();
    EXPECT_TRUE(ran) << "the main window never showed";
    app::SetTraceObserver(nullptr);
    if (this->HasFailure()) {
      const std::lock_guard guard(trace->lock);
      std::string text;
      for (const std::string& line : trace->lines)
        text += line.ends_with('\n') ? line : line + '\n';
      std::fprintf(stderr, "The program's trace:\n%s", text.c_str());
    }
  }

  // Runs the program with one awaited step: `until` is looked at (with the window's events
  // delivered between looks) until it holds, `what` naming it.
  void RunProgramUntil(std::string_view what, const std::function<bool(CKavelinDlg&)>& until) {
    RunProgram([&](CKavelinDlg& window) {
      ASSERT_TRUE(fakes::Await(what, [&] { return until(window); }));
    });
  }

  // The "AvSwitch Option" Setting.ini holds.
  std::string SavedOption() const {
    const std::string saved = fakes::TempFolder::Read(m_folder / "Setting.ini");
    const std::string key = "AvSwitch Option=";
    const std::size_t at = saved.find(key);
    if (at == std::string::npos)
      return {};
    return saved.substr(at + key.size(), saved.find_first_of("\r\n", at) - at - key.size());
  }

  // Watches the fake stream server for an audio-only session: Runs() is true once its stream
  // request number `requests` asks for audio, the streams run with no AV SWITCH under way, and 30
  // more frames went out after that.
  class AudioOnlyWatch {
   public:
    AudioOnlyWatch(fakes::FakeStreamServer& stream, std::size_t requests)
        : m_stream(stream), m_requests(requests) {}
    bool Runs() {
      const auto requests = m_stream.Requests();
      if (requests.size() != m_requests || requests.back().commands.front() != "Audio" ||
          g_lpApp->m_bStreamsStarted.load() == 0 || g_lpApp->m_bAvSwitched.load() != 0) {
        return false;
      }
      if (!m_sentBefore)
        m_sentBefore = m_stream.FramesSent();
      return m_stream.FramesSent() > *m_sentBefore + 30;
    }

   private:
    fakes::FakeStreamServer& m_stream;
    std::size_t m_requests;
    std::optional<std::uint32_t> m_sentBefore;
  };
};

}  // namespace main_window_test
