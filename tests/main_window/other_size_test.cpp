// A stream whose pictures all have another size than the stream reply announced: they are
// dropped, and once they have kept coming for two seconds of the engine's clock the session goes
// on audio only, which the box says once, naming both sizes; the session is logged into once
// more, audio only, and the option chosen is still the one saved after Close. (A program that
// ended the session there would be refused at its third login, which the web server does not
// take.) The clock moves once, by the two seconds, after the compose thread has met the first
// such picture. Every layer of the picture's size: the JPEG picture's own header, the MPEG-4
// stream's layer in a stream of its own, and in the key frames of a stream made for the case.
#include <QTest>
#include <atomic>
#include <functional>
#include <string>

#include "app/app_data.h"
#include "app/session_options.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/mpeg4_vol.h"
#include "fakes/stream_packets.h"
#include "media/compose.h"
#include "media/frame_info_block.h"
#include "media/media_hooks.h"
#include "media/other_size_watch.h"
#include "platform/testing/manual_clock.h"
#include "program_run_fixture.h"
#include "ui/common/message_ids.h"

namespace main_window_test {
namespace {

using mainwin::IDC_AV_SWITCH;

// JPEG pictures of 800 x 600 (by their own headers), sound for audio requests.
void ServeJpeg800x600(fakes::FakeStreamServer& stream) {
  stream.SetVideoClip(fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v")));
  stream.SetJpegClip(JpegClipSaying(800, 600));
}

// The MPEG-4 clip of 704 x 576.
void ServeMpeg4704x576(fakes::FakeStreamServer& stream) {
  stream.SetVideoClip(fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_704x576.m4v")));
}

// Key frames whose layer says 712 x 568 (and the start of a VOP), over and over.
void ServeMpeg4712x568(fakes::FakeStreamServer& stream) {
  stream.SetVideoClip(KeyFramesOf(fakes::KeyFrameHeadersOfSize(712, 568)));
}

struct OtherSizeCase {
  const char* name;
  int decodeType;  // the format asked for: 0 JPEG, 4 MPEG-4
  std::function<void(fakes::FakeStreamServer&)> serve;
  const char* mpeg4Size;  // the sizes the stream reply announces
  const char* jpegSize;
  const char* sizes;  // the box's words for them
};

class OtherSizeTest : public ProgramRunTest, public ::testing::WithParamInterface<OtherSizeCase> {
 protected:
  void TearDown() override {
    app::SetClock(nullptr);
    ProgramRunTest::TearDown();
  }
  platform::testing::ManualClock m_clock{1000000};
};

TEST_P(OtherSizeTest, MakesTheSessionAudioOnly) {
  const OtherSizeCase& c = GetParam();
  app::SetClock(&m_clock);
  ComposeStats stats;
  CountComposeInto(stats);
  fakes::FakeStreamServer stream;
  c.serve(stream);
  stream.SetAudioClip(fakes::AudioClip(64, 512));
  stream.SetFrameInterval(std::chrono::milliseconds(20));
  stream.SetLoops(1000);
  fakes::FakeVideoServer web;
  web.SetStreamReply(StreamReply(stream.Port(), c.mpeg4Size, c.jpegSize));
  std::atomic<int> logins{0};
  web.SetLoginCheck([&](const std::string&, const std::string&) { return ++logins <= 2; });
  WriteSettings(web.WebPort(), c.decodeType, 1);
  AudioOnlyWatch audioOnly(stream, 2);
  bool moved = false;
  int face = -1;
  RunProgramUntil("the session going on audio only", [&](CKavelinDlg& window) {
    if (!moved && stats.otherSize.load() > 0) {
      m_clock.Advance(kOtherSizeTellMs);
      moved = true;
    }
    if (!audioOnly.Runs())
      return false;
    face = window.Button(IDC_AV_SWITCH)->CurrentState();
    return true;
  });
  EXPECT_TRUE(moved);
  EXPECT_GE(stats.otherSize.load(), 2u);
  EXPECT_EQ(stats.pictures.load(), 0u);
  ASSERT_EQ(m_box->Count(), 1u);
  EXPECT_EQ(m_box->Shown()[0].text, std::string("The video server sends a picture of ") + c.sizes +
                                        ", which this program cannot show. The session is audio "
                                        "only.");
  EXPECT_EQ(face, 1);
  EXPECT_EQ(m_login->Runs(), 1);
  EXPECT_EQ(logins.load(), 2);
  const auto requests = stream.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].commands.front(), c.decodeType == 0 ? "Jpeg" : "Mpeg4");
  EXPECT_EQ(requests[1].commands.front(), "Audio");
  EXPECT_EQ(SavedOption(), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OtherSizeTest,
    ::testing::Values(
        OtherSizeCase{"Jpeg800x600AnnouncedAs352x288", 0, ServeJpeg800x600, "176x144", "352x288",
                      "800\u00A0x\u00A0600 instead of the 352\u00A0x\u00A0288 it announced"},
        OtherSizeCase{"Mpeg4704x576AnnouncedAs352x288", 4, ServeMpeg4704x576, "352x288", "352x288",
                      "704\u00A0x\u00A0576 instead of the 352\u00A0x\u00A0288 it announced"},
        OtherSizeCase{"Mpeg4712x568AnnouncedAs704x576", 4, ServeMpeg4712x568, "704x576", "352x288",
                      "712\u00A0x\u00A0568 instead of the 704\u00A0x\u00A0576 it announced"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace main_window_test
