#include "app/session_options.h"

#include "app/app_data.h"
#include "app/app_seams.h"
#include "app/trace.h"

namespace {

// The session an AV SWITCH logged into ended (or is being logged into again after its loss)
// without having shown a picture, its re-login done: the switch's video never came.
bool SwitchEndedWithoutPicture(const CAppData& app) {
  return app.m_bAvSwitched.load() == 0 && SwitchShowedNoPicture(app) &&
         AsksForVideo(app.m_SettingINI.m_byAvSwitchOption);
}

// The server refused the session's video and took (or was not asked for) its audio: the
// audio-only session has what the server gives.
bool OnlyVideoRefused(const CAppData& app) {
  const std::uint8_t refused = app.m_byStreamsRefused.load();
  return (refused & kStreamBitVideo) != 0 && (refused & kStreamBitAudio) == 0;
}

// "the JPEG video", "the MPEG-4 video", or "the video".
std::string VideoName(std::uint8_t videoFormat) {
  return videoFormat == 0 ? "the JPEG video" : videoFormat == 4 ? "the MPEG-4 video" : "the video";
}

}  // namespace

void GoBackToOptionBeforeSwitch(CAppData& app) {
  const std::uint8_t from = app.m_byAvSwitchedFrom.load();
  app.m_SettingINI.SetAvSwitchOption(from, OptionChosenBeforeSwitch(app));
  // Back in audio only, no picture serves a snapshot kept across the switch.
  if (!AsksForVideo(from))
    app.m_bSnapshotRequest = 0;
}

std::uint8_t OptionChosenBeforeSwitch(const CAppData& app) {
  const std::uint8_t chosen = app.m_byAvSwitchedFromChosen.load();
  return chosen != 0 ? chosen : app.m_byAvSwitchedFrom.load();
}

bool SwitchShowedNoPicture(const CAppData& app) {
  return app.m_byAvSwitchedFrom.load() != 0 &&
         (app.m_bAvSwitched.load() != 0 || app.m_dwDisplayedFrames.load() == 0);
}

void ForgetSwitch(CAppData& app) {
  app.m_byAvSwitchedFrom = 0;
  app.m_byAvSwitchedFromChosen = 0;
}

bool GoAudioOnly(CAppData& app) {
  const std::uint8_t before = SwitchShowedNoPicture(app) ? OptionChosenBeforeSwitch(app) : 0;
  const AvSwitchOptions::Pair was =
      app.m_SettingINI.m_byAvSwitchOption.Update([before](AvSwitchOptions::Pair options) {
        if (!AsksForVideo(options.session))
          return options;
        return AvSwitchOptions::Pair{kAvOptionAudioOnly, before != 0 ? before : options.chosen};
      });
  if (!AsksForVideo(was.session))
    return false;
  ForgetSwitch(app);
  // A snapshot asked for and not served yet goes: the audio-only session shows no picture, and
  // a later session's first picture is not the one asked for.
  app.m_bSnapshotRequest = 0;
  return true;
}

void ResumeChosenAvSwitchOption(CAppData& app) {
  app.m_SettingINI.m_byAvSwitchOption.Update([](AvSwitchOptions::Pair options) {
    return AvSwitchOptions::Pair{options.chosen, options.chosen};
  });
  ForgetSwitch(app);
  ForgetStreamRefusals(app);
}

void SettleChosenAvSwitchOption(CAppData& app) {
  const AvSwitchOptions::Pair options = app.m_SettingINI.m_byAvSwitchOption.Both();
  if (AsksForVideo(options.session) && SwitchShowedNoPicture(app))
    app.m_SettingINI.SetAvSwitchOption(options.session, OptionChosenBeforeSwitch(app));
}

void NoteStreamRefused(CAppData& app, std::uint8_t stream) {
  app.m_byStreamsRefused.fetch_or(stream);
}

void NoteStreamArrived(CAppData& app, std::uint8_t stream) {
  app.m_byStreamsArrived.fetch_or(stream);
  app.m_byStreamsRefused.fetch_and(static_cast<std::uint8_t>(~stream));
}

void ForgetStreamRefusals(CAppData& app) {
  app.m_byStreamsRefused = 0;
}

bool NextLoginLeavesTheVideo(const CAppData& app) {
  return AsksForVideo(app.m_SettingINI.m_byAvSwitchOption) &&
         (OnlyVideoRefused(app) || SwitchEndedWithoutPicture(app));
}

bool LeaveVideoItCannotHave(CAppData& app) {
  if (!NextLoginLeavesTheVideo(app))
    return false;
  const bool refused = (app.m_byStreamsRefused.load() & kStreamBitVideo) != 0;
  const bool switchUndone = SwitchEndedWithoutPicture(app);
  // A switch whose video never came goes back to where it started; when the server refused the
  // video, an option before it that asks for video would be refused too: audio only.
  if (switchUndone && !refused && AsksForVideo(app.m_byAvSwitchedFrom.load())) {
    GoBackToOptionBeforeSwitch(app);
  } else {
    GoAudioOnly(app);
  }
  ForgetSwitch(app);
  const std::uint8_t format = app.m_byVideoFormat.load();
  app::TraceLine(FormatDebugText(
      "ReLoginThread : the video stream (format %u) %s; the session's AV option is %u \n",
      static_cast<unsigned>(format),
      refused ? "is refused by the server" : "brought no picture after an AV SWITCH",
      static_cast<unsigned>(app.m_SettingINI.m_byAvSwitchOption.load())));
  platform::PostMessage(
      app.m_hWndMainDialog.load(), WM_VIDEOREFUSED, format,
      (refused ? kVideoRefusedByServer : 0) | (switchUndone ? kVideoSwitchUndone : 0));
  return true;
}

std::optional<std::string> RefusedStreamsText(const CAppData& app) {
  const std::uint8_t option = app.m_SettingINI.m_byAvSwitchOption;
  const std::uint8_t asked = static_cast<std::uint8_t>(
      (AsksForVideo(option) ? kStreamBitVideo : 0) | (AsksForAudio(option) ? kStreamBitAudio : 0));
  const std::uint8_t refused = app.m_byStreamsRefused.load();
  if (asked == 0 || (refused & asked) != asked || NextLoginLeavesTheVideo(app))
    return std::nullopt;
  // Short enough for the status line of the half-size skins.
  const std::string video = VideoName(app.m_byVideoFormat.load());
  const bool videoRefused = (refused & kStreamBitVideo) != 0;
  const bool audioRefused = (refused & kStreamBitAudio) != 0;
  return "The video server refuses " +
         (videoRefused && audioRefused ? video + " and the audio"
          : videoRefused               ? video
                                       : std::string("the audio")) +
         ".";
}

std::string VideoRefusedText(std::uint8_t videoFormat) {
  return "The video server refuses " + VideoName(videoFormat) + " stream.";
}

std::string NoVideoPictureText(std::uint8_t videoFormat) {
  return "The video server sent no picture of " + VideoName(videoFormat) + " stream.";
}
