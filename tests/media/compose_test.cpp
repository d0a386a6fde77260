// Compose thread: frames placed in the receive rings come out of the decoded rings decoded as
// the decoder gives them when fed the fixture directly, with their timing; the MPEG-4 form
// waits for its first I-VOP; audio blocks too long for a play block are refused.
#include "media/compose.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "app/app_data.h"
#include "codec/context/mpeg4_decoder_context.h"
#include "codec/jpeg_frame/jpeg_frame.h"
#include "fakes/mpeg4_vol.h"
#include "fakes/stream_app_block.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "media/audio/wave_out_player.h"
#include "media/frame_info_block.h"
#include "media/other_size_watch.h"
#include "media/stream_receiver.h"
#include "platform/testing/manual_clock.h"

namespace {

// The decoder opened as the program opens it at login: every P-VOP from the last I-VOP, the
// structure of the server's stream and of the fixture clips.
constexpr std::uint32_t kProgramReferenceMode = 1;

using fakes::ByteVector;
using fakes::ClipFrame;

// Puts a frame into the next image receive slot as a receiver would.
bool Receive(CAppData& app, const ByteVector& frame) {
  return fakes::ReceiveImageFrame(app, frame, 10000);
}

struct Shown {
  ByteVector picture;
  ImageSlotInfo info;
};

// Takes the next decoded picture as the show thread would.
bool TakePicture(CAppData& app, const StreamSlotInfo& slots, std::size_t bytes, Shown& out,
                 std::uint16_t& read) {
  if (!app.JPEGImageBufferRelSemaphore->Wait(10000))
    return false;
  const std::uint8_t* p = app.m_pImageBuffer.get() + std::size_t{read} * kDecodedImageBytes;
  out.picture.assign(p, p + bytes);
  out.info = slots.image[read];
  read = static_cast<std::uint16_t>((read + 1) % kDecodedRingSlots);
  app.JPEGImageBufferSemaphore->Release(1);
  return true;
}

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::MakeStreamRings(m_app);
    m_stop = std::make_shared<platform::Event>(platform::ResetMode::Manual);
    m_setup.app = &m_app;
    m_setup.handles = app::TakeSessionHandles(m_app);
    m_setup.slotInfo = &m_slots;
    m_setup.endOfStreams = m_stop;
    m_setup.stats = &m_stats;
  }
  void TearDown() override {
    m_stop->Set();
    m_thread.Join(10000);
  }
  void Start() {
    m_thread.Start("compose",
                   [this](platform::StopToken stop) { return RunCompose(m_setup, stop); });
  }
  // The MPEG-4 form for pictures of width x height, its decoder opened as the program opens it.
  void UseMpeg4(std::uint16_t width, std::uint16_t height) {
    ASSERT_EQ(m_decoder.AllocateBuffers(), 1);
    ASSERT_TRUE(m_decoder.Open(width, height, kProgramReferenceMode));
    UseSize(width, height);
    m_app.m_wStreamMpeg4Width = width;
    m_app.m_wStreamMpeg4Height = height;
    m_setup.mpeg4 = true;
    m_setup.decoder = &m_decoder;
  }
  void UseJpeg(std::uint16_t width, std::uint16_t height) {
    UseSize(width, height);
    m_app.m_wStreamJpegWidth = width;
    m_app.m_wStreamJpegHeight = height;
    m_setup.mpeg4 = false;
  }
  void UseSize(std::uint16_t width, std::uint16_t height) {
    m_app.m_wFrameWidth = width;
    m_app.m_wFrameHeight = height;
  }

  CAppData m_app;
  CMpeg4DecoderContext m_decoder;
  StreamSlotInfo m_slots;
  ComposeStats m_stats;
  ComposeSetup m_setup;
  std::shared_ptr<platform::Event> m_stop;
  platform::Thread m_thread;
};

TEST_F(ComposeTest, Mpeg4PicturesMatchTheDecoderFedDirectlyAndStartAtTheFirstIVop) {
  const ByteVector m4v = fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v");
  const std::vector<ClipFrame> clip = fakes::Mpeg4Clip(m4v);
  ASSERT_EQ(clip.size(), 30u);
  UseMpeg4(176, 144);
  Start();

  // The reference: the second GOP's frames fed straight to a decoder of its own.
  CMpeg4DecoderContext reference;
  ASSERT_EQ(reference.AllocateBuffers(), 1);
  ASSERT_TRUE(reference.Open(176, 144, kProgramReferenceMode));
  const std::size_t bytes = 176 * 144 * 3;
  std::uint16_t read = 0;
  // Start in the middle of the first GOP: its P-VOPs are dropped until the I-VOP of GOP 1.
  for (std::size_t i = 5; i < 20; ++i)
    ASSERT_TRUE(Receive(m_app, clip[i].frame));
  // The stamps are 3,003 ticks (33.37 ms) apart: the intervals carry the fraction from picture
  // to picture (33 or 34) and add up to the stamps' span, so the pictures keep the stream's pace.
  std::uint32_t shownSpan = 0;
  for (std::size_t i = 10; i < 20; ++i) {
    ByteVector expected(bytes);
    ASSERT_TRUE(reference.DecodeFrame(
        clip[i].frame.data(), static_cast<std::uint32_t>(clip[i].frame.size()), 1, 0, 0, 176, 144));
    ASSERT_EQ(reference.CopyImage(expected), 1);
    Shown shown;
    ASSERT_TRUE(TakePicture(m_app, m_slots, bytes, shown, read)) << "frame " << i;
    EXPECT_EQ(shown.picture, expected) << "frame " << i;
    if (i == 10) {
      EXPECT_EQ(shown.info.wInterval, kNoPreviousPicture);
    } else {
      EXPECT_TRUE(shown.info.wInterval == 33 || shown.info.wInterval == 34) << "frame " << i;
      shownSpan += shown.info.wInterval;
      EXPECT_EQ(shownSpan, (clip[i].pts - clip[10].pts) / 90) << "frame " << i;
    }
    EXPECT_EQ(shown.info.dwTimeStamp, clip[i].pts / 90);
  }
  EXPECT_EQ(m_stats.dropped.load(), 5u);
  EXPECT_EQ(m_stats.pictures.load(), 10u);
  EXPECT_EQ(m_app.ImageSocketBufferSem->Count(), 29u);
}

TEST_F(ComposeTest, JpegPicturesMatchTheJpegLayer) {
  const ByteVector mjpeg = fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg");
  const std::vector<ClipFrame> clip = fakes::JpegClip(mjpeg);
  ASSERT_GE(clip.size(), 3u);
  UseJpeg(352, 288);
  Start();
  const std::size_t bytes = 352 * 288 * 3;
  std::uint16_t read = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(Receive(m_app, clip[i].frame));
    ByteVector expected(kJpegFrameSlotBytes);
    ASSERT_EQ(DecodeJpegFrame(clip[i].elementary, expected, 352, 288), 1);
    expected.resize(bytes);
    Shown shown;
    ASSERT_TRUE(TakePicture(m_app, m_slots, bytes, shown, read));
    EXPECT_EQ(shown.picture, expected) << "frame " << i;
    EXPECT_EQ(shown.info.wInterval, i == 0 ? kNoPreviousPicture : 33);
    // The information block of a JPEG frame is kept with the picture.
    EXPECT_EQ(m_app.m_pFrameInfoBlocks[i * kFrameInfoBlockBytes + 72], 'S');
  }
}

// A picture's or a sound block's data may hold bytes that read as a start code with a time
// stamp (00 00 01 E0 and a PES header): the frame's own stamp, in its header, is the one taken.
TEST_F(ComposeTest, TimeStampsComeFromTheFrameHeaderNotFromThePictureOrTheSound) {
  const ByteVector mjpeg = fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg");
  const std::vector<ClipFrame> clip = fakes::JpegClip(mjpeg);
  ASSERT_GE(clip.size(), 3u);
  CWaveOutPlayer player;
  ASSERT_TRUE(player.AllocateBuffers());
  UseJpeg(352, 288);
  m_setup.player = &player;
  Start();
  constexpr std::uint32_t kStep = 3600;  // 40 ms
  const std::uint32_t wild = 0x12345678;
  std::uint16_t read = 0;
  for (std::uint32_t i = 0; i < 3; ++i) {
    // The lookalike in a comment segment behind the start-of-image marker.
    ByteVector picture = clip[i].elementary;
    const ByteVector lookalike = fakes::BuildFrame(fakes::kStreamIdMpeg4, wild, {}, 28, false);
    const ByteVector segment = {0xFF, 0xFE, 0x00, static_cast<std::uint8_t>(lookalike.size() + 2)};
    picture.insert(picture.begin() + 2, lookalike.begin(), lookalike.end());
    picture.insert(picture.begin() + 2, segment.begin(), segment.end());
    ASSERT_TRUE(Receive(m_app, fakes::BuildFrame(fakes::kStreamIdJpeg, 90000 + i * kStep, picture,
                                                 kJpegPictureOffset, true)));
    Shown shown;
    ASSERT_TRUE(TakePicture(m_app, m_slots, 352 * 288 * 3, shown, read)) << "picture " << i;
    EXPECT_EQ(shown.info.wInterval, i == 0 ? kNoPreviousPicture : 40) << "picture " << i;
    EXPECT_EQ(shown.info.dwTimeStamp, 1000 + i * 40) << "picture " << i;
  }
  // A sound block whose ADPCM bytes hold the lookalike.
  ByteVector sound(256, 0x11);
  const ByteVector lookalike = fakes::BuildFrame(fakes::kStreamIdMpeg4, wild, {}, 28, false);
  std::copy(lookalike.begin(), lookalike.end(), sound.begin() + 40);
  const ByteVector block = fakes::BuildFrame(fakes::kStreamIdAudio, 5760, sound, 64, false);
  ASSERT_TRUE(m_app.AudioSocketBufferSem->Wait(10000));
  std::memcpy(m_app.m_pAudioSocketBuffer.get(), block.data(), block.size());
  m_app.m_pAudioSocketLength[0] = static_cast<std::uint32_t>(block.size());
  m_app.m_wAudioSocketWriteIndex = 1;
  m_app.AudioSocketBufferRelSemaphore->Release(1);
  ASSERT_TRUE(m_app.JPEGAudioBufferRelSemaphore->Wait(10000));
  EXPECT_EQ(m_slots.audio[0].dwTimeStamp, 64u);
  EXPECT_EQ(m_stats.decodeErrors.load(), 0u);
}

// An MPEG-4 picture larger than the decoder takes, by its VOL, and a JPEG picture larger than a
// decoded-image slot, by its frame header, are dropped and told once, with the size; a JPEG
// picture of another size than the session's that a slot holds is dropped without a word (the
// session goes on); the pictures that fit go on as before.
TEST_F(ComposeTest, PicturesLargerThanTheClientCanShowAreDroppedAndTold) {
  struct Told {
    std::uint16_t width, height;
  };
  std::vector<Told> told;
  m_setup.pictureTooLarge = [&](std::uint16_t w, std::uint16_t h) { told.push_back({w, h}); };
  // MPEG-4: the headers of a 1280 x 720 I-VOP (visual object sequence, visual object, video
  // object, its VOL, a GOV), the VOP start code and the start of the VOP.
  const ByteVector vol1280 = {0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x89, 0x13,
                              0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x00, 0xC4, 0x8D,
                              0x88, 0x00, 0xCD, 0x28, 0x04, 0x5A, 0x14, 0x43, 0x00, 0x00, 0x01,
                              0xB3, 0x00, 0x10, 0x07, 0x00, 0x00, 0x01, 0xB6, 0x10, 0x63, 0x00};
  const ByteVector mjpeg = fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg");
  const std::vector<ClipFrame> jpegClip = fakes::JpegClip(mjpeg);
  ASSERT_FALSE(jpegClip.empty());
  const std::vector<ClipFrame> mpeg4Clip =
      fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  UseMpeg4(176, 144);
  Start();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        Receive(m_app, fakes::BuildFrame(fakes::kStreamIdMpeg4, 3003u * i, vol1280, 32, false)));
  ASSERT_TRUE(Receive(m_app, mpeg4Clip[0].frame));
  Shown shown;
  std::uint16_t read = 0;
  ASSERT_TRUE(TakePicture(m_app, m_slots, 176 * 144 * 3, shown, read));
  EXPECT_EQ(m_stats.tooLarge.load(), 3u);
  EXPECT_EQ(m_stats.pictures.load(), 1u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].width, 1280);
  EXPECT_EQ(told[0].height, 720);

  // JPEG, in a compose thread of its own.
  m_stop->Set();
  ASSERT_TRUE(m_thread.Join(10000));
  m_stop->Reset();
  told.clear();
  m_stats.tooLarge = 0;
  m_stats.decodeErrors = 0;
  UseJpeg(352, 288);
  Start();
  const struct {
    std::uint16_t width, height;
  } headers[] = {{1280, 720}, {704, 576}, {65535, 65535}, {1024, 512}, {1025, 512}, {1920, 1080}};
  std::uint32_t pts = 0;
  for (const auto& header : headers) {
    const fakes::ByteVector jpeg =
        fakes::WithJpegFrameSize(jpegClip[0].elementary, header.width, header.height);
    ASSERT_TRUE(Receive(
        m_app, fakes::BuildFrame(fakes::kStreamIdJpeg, pts, jpeg, kJpegPictureOffset, true)));
    pts += 3003;
  }
  ASSERT_TRUE(Receive(m_app, jpegClip[1].frame));
  ASSERT_TRUE(TakePicture(m_app, m_slots, 352 * 288 * 3, shown, read));
  EXPECT_EQ(m_stats.tooLarge.load(), 4u);
  EXPECT_EQ(m_stats.decodeErrors.load(), 2u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].width, 1280);
  EXPECT_EQ(told[0].height, 720);
  EXPECT_EQ(m_app.JPEGImageBufferSemaphore->Count(), 19u);
}

// A layer of 4096 or more a side is too large, as any above 720 x 576: dropped and told with its
// own size. (Read modulo 4096, 4800 x 576 came through as 704 x 576, passed the size check and
// gave a black picture with no message.)
TEST_F(ComposeTest, LayerSizesBeyondTwelveBitsAreTooLargeNotWrapped) {
  struct Told {
    std::uint16_t width, height;
  };
  std::vector<Told> told;
  m_setup.pictureTooLarge = [&](std::uint16_t w, std::uint16_t h) { told.push_back({w, h}); };
  UseMpeg4(704, 576);
  Start();
  for (std::uint32_t i = 0; i < 2; ++i)
    ASSERT_TRUE(
        Receive(m_app, fakes::BuildFrame(fakes::kStreamIdMpeg4, 3003u * i,
                                         fakes::KeyFrameHeadersOfSize(4800, 576), 32, false)));
  const std::vector<ClipFrame> clip =
      fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_704x576.m4v"));
  ASSERT_FALSE(clip.empty());
  ASSERT_TRUE(Receive(m_app, clip[0].frame));
  Shown shown;
  std::uint16_t read = 0;
  ASSERT_TRUE(TakePicture(m_app, m_slots, 704 * 576 * 3, shown, read));
  EXPECT_EQ(m_stats.tooLarge.load(), 2u);
  EXPECT_EQ(m_stats.decodeErrors.load(), 0u);
  EXPECT_EQ(m_stats.pictures.load(), 1u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].width, 4800);
  EXPECT_EQ(told[0].height, 576);
}

// The watch on pictures of another size than the session's, by the injected clock's ticks: told
// once, when such pictures have kept coming for two seconds with no picture of the session's
// size decoded between; a single one, a burst within two seconds, or odd pictures among good
// ones never.
TEST(OtherSizeWatchTest, TellsOncePicturesOfAnotherSizeKeepComingForTwoSeconds) {
  struct Picture {
    bool other;  // of another size; else one of the session's size, decoded
    std::uint32_t ms;
    bool told;  // what OtherSize gives (false for the session's pictures)
  };
  struct Case {
    const char* name;
    std::vector<Picture> pictures;
  };
  const std::uint32_t late = 0xFFFFF000u;  // the tick count wraps on the way
  const Case cases[] = {
      {"OneOddPicture", {{true, 0, false}, {false, 40, false}, {false, 80, false}}},
      {"BurstWithinTwoSeconds", {{true, 0, false}, {true, 500, false}, {true, 1999, false}}},
      {"KeptComingForTwoSeconds",
       {{true, 0, false}, {true, 1000, false}, {true, 2000, true}, {true, 3000, false}}},
      {"OddPicturesAmongGoodOnes",
       {{true, 0, false},
        {false, 100, false},
        {true, 2500, false},
        {false, 2600, false},
        {true, 5000, false},
        {false, 5100, false}}},
      {"AGoodPictureStartsTheWatchAgain",
       {{true, 0, false},
        {true, 1500, false},
        {false, 1600, false},
        {true, 1700, false},
        {true, 3600, false},
        {true, 3700, true}}},
      {"AcrossTheTickWrap",
       {{true, late, false}, {true, late + 1999, false}, {true, late + 2000, true}}},
  };
  for (const Case& c : cases) {
    OtherSizeWatch watch;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      const Picture& p = c.pictures[i];
      if (p.other) {
        EXPECT_EQ(watch.OtherSize(p.ms), p.told) << c.name << " picture " << i;
      } else {
        watch.PictureDecoded();
      }
    }
  }
}

// Pictures of another size than the session's, through the compose thread: a JPEG picture whose
// own header says 800 x 600 in a 352 x 288 session, an MPEG-4 key frame of 704 x 576 in a
// 352 x 288 session and one of 712 x 568 in a 704 x 576 session. Each is dropped; once they
// have kept coming for two seconds of the thread's clock the size is told once, with the size
// the reply announced; never before, and never again.
TEST_F(ComposeTest, PicturesOfAnotherSizeAreToldOnceTheyKeepComing) {
  const std::vector<ClipFrame> jpegClip =
      fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  const std::vector<ClipFrame> clip704 =
      fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_704x576.m4v"));
  ASSERT_FALSE(jpegClip.empty());
  ASSERT_FALSE(clip704.empty());
  struct Told {
    std::uint16_t width, height, announcedWidth, announcedHeight;
    bool operator==(const Told&) const = default;
  };
  struct Case {
    const char* name;
    bool mpeg4;
    std::uint16_t width, height;  // the session's
    ByteVector picture;           // a frame of another size
    Told told;
  };
  const Case cases[] = {
      {"Jpeg800x600In352x288",
       false,
       352,
       288,
       fakes::BuildFrame(fakes::kStreamIdJpeg, 0,
                         fakes::WithJpegFrameSize(jpegClip[0].elementary, 800, 600),
                         kJpegPictureOffset, true),
       {800, 600, 352, 288}},
      {"Mpeg4704x576In352x288", true, 352, 288, clip704[0].frame, {704, 576, 352, 288}},
      {"Mpeg4712x568In704x576",
       true,
       704,
       576,
       fakes::BuildFrame(fakes::kStreamIdMpeg4, 0, fakes::KeyFrameHeadersOfSize(712, 568), 32,
                         false),
       {712, 568, 704, 576}},
  };
  std::mutex lock;
  std::vector<Told> told;
  m_setup.pictureSizeDiffers = [&](std::uint16_t w, std::uint16_t h, std::uint16_t aw,
                                   std::uint16_t ah) {
    const std::lock_guard guard(lock);
    told.push_back({w, h, aw, ah});
  };
  const auto toldNow = [&] {
    const std::lock_guard guard(lock);
    return told;
  };
  for (const Case& c : cases) {
    platform::testing::ManualClock clock;
    m_setup.clock = &clock;
    m_stats.otherSize = 0;
    told.clear();
    if (c.mpeg4)
      UseMpeg4(c.width, c.height);
    else
      UseJpeg(c.width, c.height);
    Start();
    // One picture at 0 ms, 1999 ms, 2000 ms and 2001 ms of the clock, each taken before the
    // clock moves on.
    std::uint32_t sent = 0;
    for (const std::uint32_t step : {0u, 1999u, 1u, 1u}) {
      clock.Advance(step);
      ASSERT_TRUE(Receive(m_app, c.picture)) << c.name;
      ++sent;
      ASSERT_TRUE(fakes::WaitUntil([&] { return m_stats.otherSize.load() == sent; })) << c.name;
      EXPECT_EQ(toldNow().size(), sent >= 3 ? 1u : 0u) << c.name << " picture " << sent;
    }
    EXPECT_EQ(toldNow(), std::vector<Told>{c.told}) << c.name;
    EXPECT_EQ(m_stats.pictures.load(), 0u) << c.name;
    EXPECT_TRUE(fakes::WaitUntil([&] { return m_app.JPEGImageBufferSemaphore->Count() == 19u; }))
        << c.name;
    m_stop->Set();
    ASSERT_TRUE(m_thread.Join(10000));
    m_stop->Reset();
    m_setup.clock = nullptr;
  }
}

// A frame filed in the pre-record ring carries the local time of the compose thread's clock.
TEST_F(ComposeTest, FiledFramesTakeTheLocalTimeOfTheInjectedClock) {
  const std::vector<ClipFrame> clip =
      fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  ASSERT_FALSE(clip.empty());
  CSystemBuffer ring;
  ASSERT_TRUE(ring.Allocate());
  platform::testing::ManualClock clock;
  clock.SetLocalTime(platform::LocalTime{2031, 7, 4, 17, 23, 5, 9, 321});
  UseJpeg(352, 288);
  m_setup.recordRing = &ring;
  m_setup.clock = &clock;
  Start();
  ASSERT_TRUE(Receive(m_app, clip[0].frame));
  Shown shown;
  std::uint16_t read = 0;
  ASSERT_TRUE(TakePicture(m_app, m_slots, 352 * 288 * 3, shown, read));
  EXPECT_EQ(ring.NextSlot(), 1);
  EXPECT_EQ(ring.Descriptor(0).StoreTime, (SystemTime{2031, 7, 0, 17, 23, 5, 9, 0}));
  EXPECT_EQ(ring.Descriptor(0).byResolution, 2);  // 352 x 288
}

// A compose thread running behind files frames long after the receiver completed them, in a
// burst: they are filed with the time they were completed, so a gap in the stream keeps its
// length. Twenty frames at 30 a second, five a stall held back that come in a burst, a 3.003 s
// gap whose first frame comes in time, then three more: all waiting in the receive ring before
// the thread starts, on a clock that stands still.
TEST_F(ComposeTest, FramesFiledLateAreFiledWithTheTimeTheyWereCompleted) {
  const std::vector<ClipFrame> clip =
      fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_EQ(clip.size(), 30u);
  CSystemBuffer ring;
  ASSERT_TRUE(ring.Allocate());
  platform::testing::ManualClock clock(5000);
  UseMpeg4(176, 144);
  m_setup.recordRing = &ring;
  m_setup.clock = &clock;
  constexpr std::uint32_t kStep = 3003;
  constexpr std::uint32_t kGapFrame = 25;
  // Each frame's stamp, and when it was made on the computer's clock (ms).
  std::vector<std::uint32_t> stamps;
  std::vector<std::uint32_t> made;
  for (std::uint32_t i = 0, pts = 900000; i < 29; ++i, pts += kStep) {
    if (i == kGapFrame)
      pts += 89 * kStep;
    stamps.push_back(pts);
    made.push_back(100000 + (pts - 900000) / 90);
  }
  for (std::uint32_t i = 0; i < 29; ++i) {
    ClipFrame frame = clip[i];
    fakes::RestampFrame(frame, stamps[i]);
    const bool held = i >= 20 && i < kGapFrame;
    const std::uint32_t completed = held ? made[kGapFrame] - (kGapFrame - i) : made[i];
    ASSERT_TRUE(fakes::ReceiveImageFrame(m_app, frame.frame, 10000, completed));
  }
  Start();
  std::uint16_t read = 0;
  for (int i = 0; i < 29; ++i) {
    Shown shown;
    ASSERT_TRUE(TakePicture(m_app, m_slots, 176 * 144 * 3, shown, read)) << i;
  }
  ASSERT_EQ(ring.NextSlot(), 29);
  EXPECT_EQ(ring.Descriptor(0).dwInterval, kNoPreviousFrame);
  for (std::uint32_t i = 1; i < 29; ++i) {
    const std::uint32_t interval = ring.Descriptor(i).dwInterval;
    if (i == kGapFrame) {
      EXPECT_EQ(interval, 3003u) << i;
    } else {
      EXPECT_TRUE(interval == 33 || interval == 34) << i << ": " << interval;
    }
  }
}

// Each session's compose thread starts a new stream in the pre-record ring: the first video
// frame of it that the ring stores is measured by its arrival, whatever its stamps (here begun
// anew), so that the outage between two sessions keeps its length in a record going on across
// it. A frame the ring refuses (here: the ring's blocks missing while the new stream's first
// frame is filed) leaves that to the next one. Four frames at 30 a second, 5 s of outage, then
// three frames of the next session's stream.
TEST_F(ComposeTest, EachSessionsFirstStoredFrameIsMeasuredByItsArrival) {
  const std::vector<ClipFrame> clip =
      fakes::JpegClip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_352x288.mjpeg"));
  ASSERT_GE(clip.size(), 3u);
  UseJpeg(352, 288);
  constexpr std::uint32_t kStep = 3003;
  constexpr std::uint32_t kOutageMs = 5000;
  for (const bool refuseFirst : {false, true}) {
    SCOPED_TRACE(refuseFirst ? "the new stream's first frame refused" : "every frame stored");
    CSystemBuffer ring;
    ASSERT_TRUE(ring.Allocate());
    m_setup.recordRing = &ring;
    // One session: its frames stamped from firstPts on, 33 ms apart from arrivalMs on.
    std::uint32_t pictures = m_stats.pictures.load();
    const auto session = [&](std::uint32_t frames, std::uint32_t firstPts,
                             std::uint32_t arrivalMs) {
      m_stop->Reset();
      Start();
      for (std::uint32_t i = 0; i < frames; ++i) {
        ClipFrame frame = clip[i % clip.size()];
        fakes::RestampFrame(frame, firstPts + i * kStep);
        ASSERT_TRUE(fakes::ReceiveImageFrame(m_app, frame.frame, 10000, arrivalMs + i * 33));
      }
      pictures += frames;
      ASSERT_TRUE(fakes::WaitUntil([&] { return m_stats.pictures.load() == pictures; }));
      m_stop->Set();
      ASSERT_TRUE(m_thread.Join(10000));
      m_setup.frameArrived = nullptr;
    };
    session(4, 900000, 10000);
    const std::uint32_t lastArrival = 10000 + 3 * 33;
    ASSERT_EQ(ring.NextSlot(), 4);
    int arrived = 0;
    if (refuseFirst) {
      m_setup.frameArrived = [&] {
        if (++arrived == 1)
          ring.Free();
        else if (arrived == 2)
          ring.Allocate();
      };
    }
    session(3, 0, lastArrival + kOutageMs);
    const std::uint32_t stored = refuseFirst ? 2 : 3;
    ASSERT_EQ(ring.NextSlot(), 4 + stored);
    const std::uint32_t firstStoredArrival = lastArrival + kOutageMs + (3 - stored) * 33;
    EXPECT_EQ(ring.Descriptor(4).dwInterval, firstStoredArrival - lastArrival);
    const std::uint32_t next = ring.Descriptor(5).dwInterval;
    EXPECT_TRUE(next == 33 || next == 34) << next;
  }
}

TEST(PictureIntervalTest, MillisecondsBetweenStampsAcrossTheWrapNeverBackwardsNorOverflowing) {
  struct Case {
    std::uint32_t previous, pts;
    std::uint16_t interval;
  };
  const Case cases[] = {
      {0, 3600, 40},          {0, 3003, 33},
      {90000, 90000, 0},      {0xFFFFFFFFu - 1000, 2599, 40},  // across the stamp's wrap
      {3600, 0, 0},                                            // a stamp behind the previous one
      {1000000, 10, 0},       {0, 90 * 2499, 2499},
      {0, 90 * 65534, 65534}, {0, 90 * 65535, 65534},  // never the "no previous picture" value
      {0, 0x7FFFFFFF, 65534},
  };
  for (const Case& c : cases) {
    std::uint32_t carry = 0;
    EXPECT_EQ(PictureInterval(c.previous, c.pts, carry), c.interval) << c.previous << " " << c.pts;
  }
  EXPECT_EQ(PayloadOffset(0xC), kAudioDataOffset);
  EXPECT_EQ(PayloadOffset(0xD), kJpegPictureOffset);
}

// The ticks a step leaves over its whole milliseconds go into the next step: at 30 and at 120
// frames a second (3,003 and 750 ticks) the intervals add up to the stamps' span, every one the
// step's whole milliseconds or one more; a step back neither counts nor spends the carry.
TEST(PictureIntervalTest, IntervalsAddUpToTheStampsSpan) {
  for (const std::uint32_t step : {3003u, 750u, 3600u, 1u}) {
    std::uint32_t carry = 0;
    std::uint64_t sum = 0;
    std::uint32_t pts = 0xFFFF0000u;  // the stamps wrap on the way
    const std::uint32_t first = pts;
    for (int i = 0; i < 1000; ++i) {
      const std::uint16_t interval = PictureInterval(pts, pts + step, carry);
      EXPECT_TRUE(interval == step / 90 || interval == step / 90 + 1) << step << " " << i;
      pts += step;
      sum += interval;
      ASSERT_EQ(sum, (pts - first) / 90) << step << " " << i;
    }
    const std::uint32_t before = carry;
    EXPECT_EQ(PictureInterval(pts, pts - 5 * step, carry), 0);
    EXPECT_EQ(carry, before);
  }
}

TEST_F(ComposeTest, FramesThatAreNotPicturesAreDroppedAndTheirSlotsComeBack) {
  UseMpeg4(176, 144);
  Start();
  const ByteVector garbage(500, 0x5A);
  const ByteVector jpegId =
      fakes::BuildFrame(fakes::kStreamIdJpeg, 0, ByteVector(64, 1), 32, false);
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(Receive(m_app, i % 2 ? garbage : jpegId));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (m_stats.dropped.load() < 40 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(m_stats.dropped.load(), 40u);
  EXPECT_EQ(m_stats.pictures.load(), 0u);
  EXPECT_EQ(m_app.JPEGImageBufferSemaphore->Count(), 19u);
}

}  // namespace
