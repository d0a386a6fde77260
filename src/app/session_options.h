// The session's AV option against what the server and the window can give it. A session that asks
// for video and cannot have it goes on audio only, which needs no picture, and the option the
// operator chose stays theirs: pictures the window cannot show (announced in the stream reply, or
// brought by the stream), a video stream the server refuses. An AV SWITCH becomes the operator's
// choice once its session has shown a picture; one whose session cannot have its video, or ends
// before its first picture, goes back to where it started. The engine's threads and the window
// both take these roads; the window says why (WM_SESSIONAUDIOONLY, WM_AVSWITCHREFUSED,
// WM_VIDEOREFUSED and the boxes of the pictures).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window_message.h"

class CAppData;

// The "AvSwitch Option" of an audio-only session.
inline constexpr std::uint8_t kAvOptionAudioOnly = 2;

// True for the "AvSwitch Option" values that ask for the video stream: 1 (video) and 3 (video
// and audio).
constexpr bool AsksForVideo(std::uint8_t avSwitchOption) {
  return avSwitchOption == 1 || avSwitchOption == 3;
}
// True for those that ask for the audio stream: 2 (audio) and 3.
constexpr bool AsksForAudio(std::uint8_t avSwitchOption) {
  return avSwitchOption == 2 || avSwitchOption == 3;
}

// The option the operator had chosen before the AV SWITCH under way; 0 with none.
std::uint8_t OptionChosenBeforeSwitch(const CAppData& app);
// True while the session an AV SWITCH logs into (m_byAvSwitchedFrom) has shown no picture: the
// switch's re-login under way, or its session's streams running without one yet. Pictures that
// turn out not to be showable, a video stream the server refuses, or an end before the first
// picture then undo that switch.
bool SwitchShowedNoPicture(const CAppData& app);
// No AV SWITCH is under way any more: the option it started from and the choice before it go.
void ForgetSwitch(CAppData& app);

// A session that asks for video and cannot have it goes on audio only. The option the operator
// chose stays theirs; when an AV SWITCH led to this video (SwitchShowedNoPicture), the switch is
// undone: the option chosen is the one before it. The operator gets the option chosen back at the
// next login they start (ResumeChosenAvSwitchOption) or by AV SWITCH. A snapshot asked for and not
// served yet is given up. False, and nothing changed, for a session that asks for no video.
bool GoAudioOnly(CAppData& app);
// Back to the option the AV SWITCH under way started from (m_byAvSwitchedFrom), with the choice
// made before it; a snapshot kept across the switch goes when that option is audio only.
void GoBackToOptionBeforeSwitch(CAppData& app);
// A login the operator starts (the login window, CONNECT) begins from the option they chose: a
// session that ran audio only for its video asks for it again, no AV SWITCH is under way, and the
// streams the server refused before are asked for afresh.
void ResumeChosenAvSwitchOption(CAppData& app);
// The operator's choice as the window's end saves it: an AV SWITCH to video whose session has not
// shown a picture yet (its video refused, not come yet, or not showable) is not that choice, the
// option chosen before it is.
void SettleChosenAvSwitchOption(CAppData& app);

// The streams of m_byStreamsRefused and m_byStreamsArrived.
inline constexpr std::uint8_t kStreamBitVideo = 1;
inline constexpr std::uint8_t kStreamBitAudio = 2;
// The device refused the start of the session's stream (a receiver tells it before it reports the
// stream lost); its first packet, or the operator starting a login or pressing AV SWITCH, takes
// that back.
void NoteStreamRefused(CAppData& app, std::uint8_t stream);
void NoteStreamArrived(CAppData& app, std::uint8_t stream);
void ForgetStreamRefusals(CAppData& app);

// Posted to the main window when a session that asked for video goes on without it: wParam the
// video format, lParam the kVideo... flags. The session's option has changed already (to audio
// only, or back to the option an AV SWITCH started from); the window shows its face and says why.
inline constexpr std::uint32_t WM_VIDEOREFUSED = platform::WM_USER + 0x21;  // 0x421
inline constexpr platform::LParam kVideoRefusedByServer = 1;                // else: no picture came
inline constexpr platform::LParam kVideoSwitchUndone = 2;

// True when a lost session's next login goes elsewhere (LeaveVideoItCannotHave would change its
// option): the server refused the video the session asked for and not its audio, or the session
// an AV SWITCH logged into ended before its first picture. That login comes at once, not after the
// waits of a session lost soon after it started: it asks for something else.
bool NextLoginLeavesTheVideo(const CAppData& app);
// The re-login's step after the stream reply: a session that asks for video it cannot have, as
// NextLoginLeavesTheVideo tells, goes back to the option its AV SWITCH started from (audio only
// when the server refused the video, which that option would ask for too) or on audio only, and
// the window is told (WM_VIDEOREFUSED). False when the session goes on as it is.
bool LeaveVideoItCannotHave(CAppData& app);
// When the server refused every stream the session asks for and the next login would ask for
// them again: the status line that says so ("The video server refuses the JPEG video and the
// audio."), which the re-login shows in place of a failed login's words before its wait.
std::optional<std::string> RefusedStreamsText(const CAppData& app);

// "The video server refuses the JPEG video stream." ("the MPEG-4 video stream" for format 4, "the
// video stream" for a format the stream request names none for).
std::string VideoRefusedText(std::uint8_t videoFormat);
// "The video server sent no picture of the JPEG video stream."
std::string NoVideoPictureText(std::uint8_t videoFormat);
