#include "app/kavelin_app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

#include "app/app_data.h"
#include "app/app_seams.h"
#include "app/engine_threads.h"
#include "app/ip_record.h"
#include "app/kernel_threads.h"
#include "app/login_pass.h"
#include "app/program_end.h"
#include "app/relogin_thread.h"
#include "app/trace.h"
#include "app/utility.h"
#include "codec/context/mpeg4_decoder_context.h"
#include "media/alarm_db/alarm_database.h"
#include "media/compose.h"
#include "media/frame_assembler.h"
#include "media/frame_header.h"
#include "media/frame_info_block.h"
#include "media/record/unfinished_records.h"
#include "media/stream_receiver.h"
#include "net/blocking_socket.h"
#include "net/ctrl_file.h"
#include "net/open_sessions.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/save_queue.h"

CKavelinApp theApp;

namespace {

using app::ThreadIdFormat;
using platform::ThreadPriority;

// Stop time-outs of the login and process threads, in milliseconds.
constexpr std::uint32_t kPlayAudioWavStopMs = 10;
constexpr std::uint32_t kReceiverStopMs = 500;
constexpr std::uint32_t kComposeStopMs = 30;
constexpr std::uint32_t kShowStopMs = 1000;
constexpr std::uint32_t kPlayAudioStopMs = 100;
constexpr std::uint32_t kReportStopMs = 100;
constexpr std::uint32_t kConnectionStopMs = 30;
constexpr std::uint32_t kKernelStopMs = 20;
constexpr std::uint32_t kInitTerminateStopMs = 500;
// Time shut-down gives threads it had to give up before it frees the memory they may touch.
constexpr std::uint32_t kAbandonedGraceMs = 2000;

struct Lifecycle {
  // Login resources are built and taken down by start-up, shut-down and the init and
  // terminate threads; never two of them at once.
  std::recursive_mutex resourceLock;
  std::atomic<bool> shuttingDown{false};
  std::unique_ptr<CMpeg4DecoderContext> decoder;
  platform::Ticker mainTimer;
};

Lifecycle& State() {
  static Lifecycle state;
  return state;
}

EventHandle NewEvent(platform::ResetMode mode = platform::ResetMode::Auto) {
  return std::make_shared<platform::Event>(mode, false);
}

template <typename T>
std::unique_ptr<T[]> Allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

void Close(EventHandle& field) {
  app::StoreHandle(field, nullptr);
}

// Starts a thread from a media factory; false when the factory gives no body or the thread
// cannot be created.
bool StartMedia(const app::ThreadFactory& factory, ThreadHandle& field, std::uint32_t& id,
                const char* name, ThreadPriority priority = ThreadPriority::Normal) {
  if (!factory) {
    return false;
  }
  return app::StartEngineThread(field, id, name, factory(), priority);
}

// The login window until a login opens the main window (a user level of 100, a re-login under
// way, shows it again); false when it is cancelled.
bool RunLoginWindow(CAppData& app) {
  for (;;) {
    const auto login = app::LoginWindow();
    if (!login) {
      return false;
    }
    app::LoginDialogFields fields;
    {
      const std::lock_guard lock(app.m_SettingINI.m_TextLock);
      fields.host = app.m_SettingINI.m_strServerAddress;
      fields.userName = app.m_SettingINI.m_strUserName;
    }
    fields.password = kDefaultLoginPassword;
    fields.port = std::to_string(app.m_SettingINI.m_wWebPort);
    fields.bitRate = kLoginBitRateText;
    if (login->DoModal(fields) != platform::IDOK) {
      return false;
    }
    if (app.m_wUserLevel.load() != kUserLevelReLogin) {
      return true;
    }
  }
}

// "W x H", kept on one line of a box (no-break spaces around the x).
std::string PictureSizeText(std::uint16_t width, std::uint16_t height) {
  return std::to_string(width) + "\u00A0x\u00A0" + std::to_string(height);
}

// Says why a session ended for its picture, once, and makes the next session start afresh.
void EndRefusedSession(CAppData& app) {
  // The session is over whether or not its streams started: the server is told.
  net::Sessions().TellAllEnded();
  platform::ShowMessageBox(PictureTooLargeText(app.m_wRefusedWidth, app.m_wRefusedHeight), {},
                           platform::MB_OK | platform::MB_ICONERROR);
  app.m_bPictureRefused = 0;
}

// The session's AV option for a login from the login window: the one the operator chose, or
// audio only when the stream reply announced a picture the window cannot show (the main window
// says so as it opens). The stream state follows the option.
void TakeSessionOption(CAppData& app) {
  const std::uint8_t before = app.m_SettingINI.m_byAvSwitchOption;
  ResumeChosenAvSwitchOption(app);
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  StreamSize(app, width, height);
  if (!SessionPictureFits(app.m_SettingINI.m_byAvSwitchOption, app.m_byVideoFormat.load(), width,
                          height)) {
    app::TraceLine(FormatDebugText(
        "CKavelinApp::InitInstance : the stream size %ux%u is not one this program can show; the "
        "session is audio only \n",
        static_cast<unsigned>(width), static_cast<unsigned>(height)));
    GoAudioOnly(app);
  }
  if (app.m_SettingINI.m_byAvSwitchOption != before) {
    ResetStreamState();
  }
}

// How often the wait for the stream threads of the session before looks whether the program's
// end has begun.
constexpr std::uint32_t kSessionThreadsLookMs = 100;

// Waits until every stream thread a teardown gave up has ended, before the next session: such a
// thread still runs on the session's semaphores, rings and ring indexes, which must not be
// freed, made anew or reset under it. The wait has no limit of its own but the program's end:
// false once that has begun (a TERM while the thread hangs), and the program ends without a next
// session, keeping what the thread may still use (ExitInstance).
bool WaitUntilSessionThreadsEnd() {
  if (app::AbandonedThreadCount(app::ThreadGroup::kSession) == 0) {
    return true;
  }
  app::TraceLine(
      "CKavelinApp::InitInstance : a stream thread of the session before still runs; waiting "
      "for it \n");
  while (!app::WaitForAbandonedThreads(kSessionThreadsLookMs, app::ThreadGroup::kSession)) {
    if (app::EndStopsHere("CKavelinApp::InitInstance", "the stream thread is not waited for"))
      return false;
  }
  return true;
}

// Alarm records cut short that the alarm list could not take (a folder not writable, a full
// disk) stay unfinished until a start can enter them: said on the standard error as well, since
// the operator may not read the trace.
void TellAlarmRecordsNotEntered(const char* routine, std::size_t count) {
  if (count == 0) {
    return;
  }
  const std::string text = FormatDebugText(
      "CKavelinApp::%s : %zu alarm records could not be entered in %s; they stay unfinished "
      "until a start can enter them \n",
      routine, count, g_AlarmDatabase.FullName().c_str());
  app::TraceLine(text);
  std::fprintf(stderr, "kavelin: %s", text.c_str());
}

// The temporary files that writes of the settings, the address book and the command file left
// when a kill, a crash or a power cut cut them (platform::WriteFileAtomically).
void RemoveWriteLeftovers(const std::string& settingsFile) {
  const std::filesystem::path program = platform::ProgramFolder();
  for (const std::filesystem::path& file : {std::filesystem::path(settingsFile),
                                            app::IPRecordPath(program), program / "CtrlFile.ini"}) {
    for (const std::string& name : platform::RemoveAtomicWriteLeftovers(file)) {
      app::TraceLine("CKavelinApp::InitInstance : " + name +
                     ", left by a write of the program that was cut, is removed \n");
    }
  }
}

}  // namespace

void AnnouncedSize(const CAppData& app, std::uint8_t videoFormat, std::uint16_t& width,
                   std::uint16_t& height) {
  if (videoFormat == 0) {
    width = app.m_wStreamJpegWidth;
    height = app.m_wStreamJpegHeight;
  } else {
    width = app.m_wStreamMpeg4Width;
    height = app.m_wStreamMpeg4Height;
  }
}

void TakeAnnouncedSizes(CAppData& app, std::uint8_t videoFormat) {
  if (videoFormat == 0) {
    app.m_wFrameWidth = app.m_wJpegWidth;
    app.m_wFrameHeight = app.m_wJpegHeight;
  } else if (videoFormat == 4) {
    app.m_wFrameWidth = app.m_wMpeg4Width;
    app.m_wFrameHeight = app.m_wMpeg4Height;
  }
  app.m_wStreamMpeg4Width = app.m_wMpeg4Width;
  app.m_wStreamMpeg4Height = app.m_wMpeg4Height;
  app.m_wStreamJpegWidth = app.m_wJpegWidth;
  app.m_wStreamJpegHeight = app.m_wJpegHeight;
}

void StreamSize(const CAppData& app, std::uint16_t& width, std::uint16_t& height) {
  AnnouncedSize(app, app.m_byVideoFormat.load(), width, height);
}

bool StreamSizeFits(std::uint8_t videoFormat, std::uint16_t width, std::uint16_t height) {
  if (videoFormat == 4) {
    return width > 0 && height > 0 && width <= kMp4DecMaxWidth && height <= kMp4DecMaxHeight;
  }
  if (videoFormat == 0) {
    return std::size_t{width} * height * 3 <= kDecodedImageBytes;
  }
  return true;
}

bool WindowShowsSize(std::uint16_t width, std::uint16_t height) {
  const StreamLayout layout = ClassifyStreamSize(width, height);
  return layout.width == width && layout.height == height;
}

bool SessionPictureFits(std::uint8_t avSwitchOption, std::uint8_t videoFormat, std::uint16_t width,
                        std::uint16_t height) {
  if (!AsksForVideo(avSwitchOption)) {
    return true;
  }
  if (!StreamSizeFits(videoFormat, width, height)) {
    return false;
  }
  const bool jpegSizeUnknown = videoFormat == 0 && width == 0 && height == 0;
  return (videoFormat != 0 && videoFormat != 4) || jpegSizeUnknown ||
         WindowShowsSize(width, height);
}

std::string PictureTooLargeText(std::uint16_t width, std::uint16_t height) {
  return "The video server sends a picture of " + PictureSizeText(width, height) +
         ", which this program cannot show.";
}

bool RefusePicture(std::uint16_t width, std::uint16_t height) {
  if (!g_lpApp || g_lpApp->m_bPictureRefused.exchange(1) != 0) {
    return false;
  }
  g_lpApp->m_wRefusedWidth = width;
  g_lpApp->m_wRefusedHeight = height;
  return true;
}

std::string PictureSizeDiffersText(std::uint16_t width, std::uint16_t height,
                                   std::uint16_t announcedWidth, std::uint16_t announcedHeight) {
  const std::string announced =
      announcedWidth == 0 && announcedHeight == 0
          ? " without announcing its size"
          : " instead of the " + PictureSizeText(announcedWidth, announcedHeight) + " it announced";
  return "The video server sends a picture of " + PictureSizeText(width, height) + announced +
         ", which this program cannot show.";
}

void ResetStreamState() {
  if (!g_lpApp) {
    return;
  }
  CAppData& app = *g_lpApp;
  app.m_wImageSocketWriteIndex = 0;
  app.m_wImageSocketReadIndex = 0;
  app.m_wAudioSocketWriteIndex = 0;
  app.m_wAudioSocketReadIndex = 0;
  app.m_wStagingIndex = 0;
  app.m_wImageBufferWriteIndex = 0;
  app.m_wAudioPlayWriteIndex = 0;
  app.m_VideoFrameHeader.m_bAlarmRecordStarted = 0;
  app.m_AudioFrameHeader.m_bAlarmRecordStarted = 0;
  const std::uint8_t option = app.m_SettingINI.m_byAvSwitchOption;
  if (option == 2) {
    app.m_AudioFrameHeader.m_bRecordOnAlarm = 1;
  } else if (option == 1 || option == 3) {
    app.m_AudioFrameHeader.m_bRecordOnAlarm = 0;
  }
  if (const auto hooks = app::MediaHooks(); hooks.resetStreamHeaders) {
    hooks.resetStreamHeaders(option);
  }
}

void SignalMainWindowOpened() {
  if (!g_lpApp) {
    return;
  }
  app::SignalEvent(g_lpApp->StartToGetJpegImageEvent);
  app::SignalEvent(g_lpApp->StartToGetAudioEvent);
  app::SignalEvent(g_lpApp->m_hConnectionStartEvent);
}

std::uint32_t StartMainTimer() {
  if (!g_lpApp) {
    return 0;
  }
  CAppData& app = *g_lpApp;
  EventHandle show = app::LoadHandle(app.MainTimerTickEvent[0]);
  EventHandle audio = app::LoadHandle(app.MainTimerTickEvent[1]);
  // The tick events are periodic: one that was last taken a period ago or more counts as set,
  // as it would be with the timer setting it every period. The timer itself runs only while the
  // show or the audio-play thread waits for a tick taken less than a period before, and sleeps
  // otherwise: a waiting thread gets its tick within the period all the same, and the stretches
  // between pictures cost no wake-ups.
  auto demand = std::make_shared<platform::Event>();
  const auto period = std::chrono::milliseconds(app.m_wTimerResolution);
  for (const EventHandle& tick : {show, audio}) {
    if (tick) {
      tick->SetPeriod(period);
      tick->SetWaitSignal(demand);
    }
  }
  const auto onTick = [show, audio] {
    if (show) {
      show->Set();
    }
    if (audio) {
      audio->Set();
    }
  };
  const auto wanted = [show, audio] {
    return (show && show->HasWaiters()) || (audio && audio->HasWaiters());
  };
  const bool started =
      State().mainTimer.StartOnDemand(app.m_wTimerResolution, onTick, wanted, std::move(demand));
  if (!started) {
    return 0;
  }
  app.m_uMainTimerId = 1;
  return 1;
}

void StopMainTimer() {
  State().mainTimer.Stop();
  if (g_lpApp) {
    g_lpApp->m_uMainTimerId = 0;
    for (const auto& field : g_lpApp->MainTimerTickEvent) {
      if (const EventHandle tick = app::LoadHandle(field)) {
        tick->SetPeriod(std::chrono::steady_clock::duration::zero());
        tick->SetWaitSignal(nullptr);
      }
    }
  }
}

int CKavelinApp::GetLocalAddress() {
  std::string address = LocalAddressText.Get();
  FormatDottedIp(address);
  LocalAddressText.Set(address);
  return 1;
}

int CKavelinApp::InitApplicationData() {
  State().shuttingDown = false;
  g_lpApp = std::make_unique<CAppData>();
  const int loaded = LoadCtrlFile();
  MatchCtrlFileDevices();
  SessionIdBuffer.Clear();
  // The engine's ticker keeps 1 ms periods; there is no coarser limit to ask for.
  g_lpApp->m_wTimerResolution = TimerResolution(1, 1000000);
  return loaded;
}

int CKavelinApp::LoadLanguageResource() {
  if (g_lpApp) {
    g_lpApp->m_wLanguageId = 1033;
  }
  return 1;
}

int CKavelinApp::GetDisplayCaps() {
  // Both resolutions are read, as the display reports them; the scale follows the horizontal.
  const platform::DisplayCaps caps = platform::ReadDisplayCaps();
  if (g_lpApp) {
    g_lpApp->m_fDisplayScale =
        static_cast<float>(caps.horizontalDpi / static_cast<double>(platform::kDefaultDotsPerInch));
  }
  return 1;
}

int CKavelinApp::InitialSemaphore() {
  const std::lock_guard lock(State().resourceLock);
  CAppData& app = *g_lpApp;
  const auto make = [](std::uint32_t initial, std::uint32_t maximum) {
    return std::make_shared<platform::Semaphore>(initial, maximum);
  };
  app::StoreHandle(app.ImageSocketBufferSem, make(29, 29));
  app::StoreHandle(app.ImageSocketBufferRelSemaphore, make(0, 29));
  app::StoreHandle(app.AudioSocketBufferSem, make(29, 29));
  app::StoreHandle(app.AudioSocketBufferRelSemaphore, make(0, 29));
  app::StoreHandle(app.JPEGImageBufferSemaphore, make(19, 19));
  app::StoreHandle(app.JPEGImageBufferRelSemaphore, make(0, 19));
  app::StoreHandle(app.JPEGAudioBufferSemaphore, make(19, 19));
  app::StoreHandle(app.JPEGAudioBufferRelSemaphore, make(0, 19));
  if (const auto hooks = app::MediaHooks(); hooks.createRecorders) {
    hooks.createRecorders();
  }
  return 1;
}

int CKavelinApp::FreeSemaphore() {
  const std::lock_guard lock(State().resourceLock);
  if (!g_lpApp) {
    return 1;
  }
  CAppData& app = *g_lpApp;
  for (SemaphoreHandle* field : {&app.ImageSocketBufferSem, &app.ImageSocketBufferRelSemaphore,
                                 &app.AudioSocketBufferSem, &app.AudioSocketBufferRelSemaphore,
                                 &app.JPEGImageBufferSemaphore, &app.JPEGImageBufferRelSemaphore,
                                 &app.JPEGAudioBufferSemaphore, &app.JPEGAudioBufferRelSemaphore}) {
    app::StoreHandle(*field, nullptr);
  }
  if (const auto hooks = app::MediaHooks(); hooks.freeRecorders) {
    hooks.freeRecorders();
  }
  return 1;
}

int CKavelinApp::AllocateSystemBuffer() {
  CAppData& app = *g_lpApp;
  Lifecycle& state = State();
  if (!state.decoder) {
    state.decoder = CreateDecoderContext(0);
    if (state.decoder) {
      state.decoder->AllocateBuffers();
    }
    app.m_pDecoderContext = state.decoder.get();
  }
  app.m_pImageSocketBuffer = Allocate<std::uint8_t>(kReceiveSlots * kReceiveSlotBytes);
  app.m_pImageSocketLength = Allocate<std::uint32_t>(kReceiveSlots);
  app.m_pAudioSocketBuffer = Allocate<std::uint8_t>(kReceiveSlots * kReceiveSlotBytes);
  app.m_pAudioSocketLength = Allocate<std::uint32_t>(kReceiveSlots);
  app.m_imageSocketCompletedMs = Allocate<std::uint32_t>(kReceiveSlots);
  app.m_audioSocketCompletedMs = Allocate<std::uint32_t>(kReceiveSlots);
  app.m_pStagingBuffer = Allocate<std::uint8_t>(kDecodedRingSlots * kDecodedImageBytes);
  app.m_pImageBuffer = Allocate<std::uint8_t>(kDecodedRingSlots * kDecodedImageBytes);
  app.m_pFrameInfoBlocks = Allocate<std::uint8_t>(kDecodedRingSlots * kFrameInfoBlockBytes);
  if (const auto hooks = app::MediaHooks(); hooks.allocateRecorderBuffers) {
    hooks.allocateRecorderBuffers();
  }
  app.m_pPaintBuffer = Allocate<std::uint8_t>(kDecodedImageBytes);
  if (!app.m_pStagingBuffer || !app.m_pImageBuffer) {
    return 0;
  }
  ResetStreamState();
  return 1;
}

int CKavelinApp::FreeSystemBuffer() {
  if (!g_lpApp) {
    return 1;
  }
  CAppData& app = *g_lpApp;
  app.m_pCurrentPicture = nullptr;
  app.m_pCurrentFrameInfo = nullptr;
  app.m_pImageSocketBuffer.reset();
  app.m_pImageSocketLength.reset();
  app.m_pAudioSocketBuffer.reset();
  app.m_pAudioSocketLength.reset();
  app.m_imageSocketCompletedMs.reset();
  app.m_audioSocketCompletedMs.reset();
  app.m_pStagingBuffer.reset();
  app.m_pImageBuffer.reset();
  app.m_pFrameInfoBlocks.reset();
  app.m_pShowImageBuffer.reset();
  app.m_pPaintBuffer.reset();
  if (const auto hooks = app::MediaHooks(); hooks.freeRecorderBuffers) {
    hooks.freeRecorderBuffers();
  }
  return 1;
}

int CKavelinApp::InitProcessResource() {
  CAppData& app = *g_lpApp;
  State().shuttingDown = false;
  app::StoreHandle(app.h_KernelMessageSemaphore, std::make_shared<platform::Semaphore>(0, 1));
  app::StoreHandle(app.h_FeedBackMessageTriggerSemaphore,
                   std::make_shared<platform::Semaphore>(1, 1));
  for (EventHandle* field :
       {&app.h_Process_Notify_TerminateEvent, &app.m_hTerminateDoneEvent,
        &app.Process_Notify_InitEvent, &app.m_hInitDoneEvent,
        &app.NotifyGetJPEGImageThreadResetEvent, &app.ReceiverResetDoneImageEvent,
        &app.NotifyGetAudioThreadResetEvent, &app.ReceiverResetDoneAudioEvent,
        &app.MainTimerTickEvent[0], &app.MainTimerTickEvent[1]}) {
    app::StoreHandle(*field, NewEvent());
  }
  OpenMailbox();
  const bool terminate =
      app::StartEngineThread(app.h_Process_Terminate_Thread, app.h_Process_Terminate_ThreadId,
                             "Terminate", Process_Terminate_Thread);
  const bool init = app::StartEngineThread(app.h_Process_Init_Thread, app.h_Process_Init_ThreadId,
                                           "Init", Process_Init_Thread);
  app::StoreHandle(app.m_hConnectionStartEvent, NewEvent());
  app::StoreHandle(app.m_hConnectionStopEvent, NewEvent());
  const bool kernel =
      app::StartEngineThread(app.h_Process_KernelMessageThread, app.h_Process_KernelMessageThreadId,
                             "KernelMessage", Process_KernelMessageThread);
  app::StartEngineThread(app.ConnectionThread, app.ConnectionThreadId, "Connection",
                         Polling_Net_Connection);
  if (!terminate || !init || !kernel) {
    app::TraceLine("InitProcessResource : Create resource failed, error \n");
  }
  return 1;
}

int CKavelinApp::ExitProcessResource() {
  if (!g_lpApp) {
    return 1;
  }
  CAppData& app = *g_lpApp;
  State().shuttingDown = true;
  app::SignalEvent(app.m_hConnectionStopEvent);
  StopMainTimer();
  Close(app.MainTimerTickEvent[0]);
  Close(app.MainTimerTickEvent[1]);
  // The kernel thread is told to end through the mailbox; the lock is waited for with a limit,
  // as the kernel thread may have ended without giving it back or be busy with a re-login.
  if (IsMailboxOpen() && !PostKernelMessage(kKernelEnd, kMailboxLockAtExitMs)) {
    app::TraceLine("ExitProcessResource : the kernel thread did not take the end message \n");
  }
  CloseMailbox();
  FreeCtrlFileDevices();
  app::StopEngineThread("ExitProcessResource", "ConnectionThread", app.ConnectionThread,
                        app.ConnectionThreadId, kConnectionStopMs);
  app::StopEngineThread("ExitProcessResource", "h_Process_KernelMessageThread",
                        app.h_Process_KernelMessageThread, app.h_Process_KernelMessageThreadId,
                        kKernelStopMs, {.idFormat = ThreadIdFormat::Decimal});
  app::StopEngineThread("ExitProcessResource", "h_LoginThread", app.h_LoginThread,
                        app.h_LoginThreadId, app::kLoginStopMs,
                        {.idFormat = ThreadIdFormat::Decimal});
  app::StopEngineThread("ExitProcessResource", "h_ReLoginThread", app.h_ReLoginThread,
                        app.h_ReLoginThreadId, kReLoginStopMs,
                        {.idFormat = ThreadIdFormat::Decimal});
  app.m_hMemDC = nullptr;  // the main window frees its own paint surface
  for (EventHandle* field :
       {&app.h_Process_Notify_TerminateEvent, &app.m_hTerminateDoneEvent,
        &app.Process_Notify_InitEvent, &app.m_hInitDoneEvent,
        &app.NotifyGetJPEGImageThreadResetEvent, &app.ReceiverResetDoneImageEvent,
        &app.NotifyGetAudioThreadResetEvent, &app.ReceiverResetDoneAudioEvent}) {
    Close(*field);
  }
  app::StoreHandle(app.h_KernelMessageSemaphore, nullptr);
  app::StoreHandle(app.h_FeedBackMessageTriggerSemaphore, nullptr);
  app::StopEngineThread("ExitProcessResource", "Process_Init_Thread", app.h_Process_Init_Thread,
                        app.h_Process_Init_ThreadId, kInitTerminateStopMs, {.traced = false});
  app::StopEngineThread("ExitProcessResource", "Process_Terminate_Thread",
                        app.h_Process_Terminate_Thread, app.h_Process_Terminate_ThreadId,
                        kInitTerminateStopMs, {.traced = false});
  Close(app.m_hConnectionStartEvent);
  Close(app.m_hConnectionStopEvent);
  return 1;
}

int CKavelinApp::InitLoginResource() {
  Lifecycle& state = State();
  const std::lock_guard lock(state.resourceLock);
  if (!g_lpApp || state.shuttingDown) {
    return 0;
  }
  // A re-login's rebuild, or a login at the login window, that meets the end: the end would
  // only cut the session, and its recorders would open records it leaves empty.
  if (app::EndStopsHere("CKavelinApp::InitLoginResource", "no new session"))
    return 0;
  CAppData& app = *g_lpApp;
  if (app::AbandonedThreadCount(app::ThreadGroup::kSession) != 0) {
    // A stream thread given up by the last teardown still uses the rings, their indexes and
    // the decoder, which this build would reset and hand to new threads.
    app::TraceLine(
        "CKavelinApp::InitLoginResource : a stream thread of the session before still runs \n");
    return 0;
  }
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  StreamSize(app, width, height);
  const std::uint8_t format = app.m_byVideoFormat.load();
  const std::uint8_t option = app.m_SettingINI.m_byAvSwitchOption;
  if (!SessionPictureFits(option, format, width, height)) {
    app::TraceLine(
        FormatDebugText("CKavelinApp::InitLoginResource : the stream size %ux%u is not one this "
                        "program can show \n",
                        static_cast<unsigned>(width), static_cast<unsigned>(height)));
    return 0;
  }
  const app::MediaEngineHooks hooks = app::MediaHooks();

  // 1. Events. The loss report is a level flag: set by the first report of a loss, it stays
  // set until the next rebuild replaces it.
  for (EventHandle* field :
       {&app.StartToGetJpegImageEvent, &app.StartToGetAudioEvent, &app.SyncAudioEvent,
        &app.StreamRequestSentEvent, &app.RTCPStopEvent, &app.ReceiverStartedEvent,
        &app.ShowStopEvent, &app.EndofPlayAudioEvent, &app.FinishShowImageJobEvent}) {
    app::StoreHandle(*field, NewEvent());
  }
  app::StoreHandle(app.h_NotifyMessageTriggerEvent, NewEvent(platform::ResetMode::Manual));
  app::StoreHandle(app.h_EndofGetJpegImageEvent, NewEvent(platform::ResetMode::Manual));

  // 2.-4. Receivers by transmission type and AV switch option, at the highest priority.
  const bool tcp = app.m_SettingINI.m_byTransmissionType != 0;
  const bool wantVideo = AsksForVideo(option);
  const bool wantAudio = AsksForAudio(option);
  // No stream of the session has arrived yet (a refusal of its video is told by the audio's).
  app.m_byStreamsArrived = 0;
  bool videoStarted = false;
  bool audioStarted = false;
  if (wantVideo) {
    videoStarted = StartMedia(tcp ? hooks.tcpGetImageData : hooks.udpGetImageData,
                              app.GetJpegImageThread, app.GetJpegImageThreadId,
                              tcp ? "TcpGetImageData" : "UdpGetImageData", ThreadPriority::Highest);
  }
  if (wantAudio) {
    audioStarted = StartMedia(tcp ? hooks.tcpGetAudio : hooks.udpGetAudio, app.h_GetAudioThread,
                              app.h_GetAudioThreadId, tcp ? "TcpGetAudio" : "UdpGetAudio",
                              ThreadPriority::Highest);
  }
  if ((wantVideo && !videoStarted) || (wantAudio && !audioStarted)) {
    app::TraceLine(
        option == 1 ? "CKavelinApp::InitInstance() : create the h_GetJpegImageThread failed, "
                      "error \n"
        : option == 2
            ? "CKavelinApp::InitInstance() : create the h_GetAudioThread failed,.error \n"
            : "CKavelinApp::InitInstance() : create the h_GetJpegImageThread, h_GetAudioThread "
              "failed,.error \n");
    return 0;
  }

  // 5. Compose thread and decoder by the video format.
  bool composeStarted = true;
  if (format == 0) {
    composeStarted = StartMedia(hooks.jpegCompose, app.ComposeImageDataThread,
                                app.ComposeImageDataThreadId, "JpegCompose");
  } else if (format == 4) {
    composeStarted = StartMedia(hooks.mpeg4Compose, app.ComposeImageDataThread,
                                app.ComposeImageDataThreadId, "Mpeg4Compose");
    const std::uint16_t mpeg4Width = app.m_wStreamMpeg4Width;
    const std::uint16_t mpeg4Height = app.m_wStreamMpeg4Height;
    // An audio-only session decodes no picture: its reply may give no picture size at all.
    if (wantVideo && state.decoder && !state.decoder->Open(mpeg4Width, mpeg4Height, 1)) {
      // No picture could ever be decoded: the operator is told with the message of a picture the
      // client cannot show, never left with a black picture for good. The main window makes the
      // session audio only on the message; before the window opens, start-up ends the session
      // itself.
      app::TraceLine(FormatDebugText(
          "CKavelinApp::InitLoginResource : the decoder cannot be opened at %ux%u \n",
          static_cast<unsigned>(mpeg4Width), static_cast<unsigned>(mpeg4Height)));
      const platform::WindowHandle window = app.m_hWndMainDialog.load();
      if (window != platform::kNoWindow) {
        platform::PostMessage(window, WM_PICTURETOOLARGE, mpeg4Width, mpeg4Height);
      } else {
        RefusePicture(mpeg4Width, mpeg4Height);
      }
    }
  }

  // 6.-9. Show and audio play at the highest priority, recorders, receiver report.
  const bool showStarted =
      StartMedia(hooks.showImageData, app.ShowImageDataThread, app.ShowImageDataThreadId,
                 "ShowImageData", ThreadPriority::Highest);
  const bool playStarted =
      StartMedia(hooks.playAudioData, app.PlayAudioThread, app.PlayAudioThreadId, "PlayAudioData",
                 ThreadPriority::Highest);
  if (hooks.startRecorderThreads) {
    hooks.startRecorderThreads(format);
  }
  const bool reportStarted =
      StartMedia(hooks.receiverReport, app.RTCPThread, app.RTCPThreadId, "RTCP");

  // 10.
  if (!composeStarted || !showStarted || !playStarted || !reportStarted) {
    app::TraceLine("CKavelinApp::InitInstance() : Create resource failed, error \n");
  }
  return 1;
}

int CKavelinApp::ExitLoginResource() {
  const std::lock_guard lock(State().resourceLock);
  if (!g_lpApp) {
    return 1;
  }
  CAppData& app = *g_lpApp;
  const bool anyThread = app::EngineThreadRunning(app.h_PlayAudioWavThread) ||
                         app::EngineThreadRunning(app.GetJpegImageThread) ||
                         app::EngineThreadRunning(app.h_GetAudioThread) ||
                         app::EngineThreadRunning(app.ComposeImageDataThread) ||
                         app::EngineThreadRunning(app.ShowImageDataThread) ||
                         app::EngineThreadRunning(app.PlayAudioThread) ||
                         app::EngineThreadRunning(app.RTCPThread);
  // A receiver reports a lost connection when the end of the streams ends its wait; the
  // streams end on purpose here, so the report is dropped as one made while a loss is pending
  // (no re-login starts while the program shuts down or disconnects). A rebuild makes the
  // event anew.
  app::SignalEvent(app.h_NotifyMessageTriggerEvent);
  // 1. Stop requests to every stream thread; they get a moment to see them.
  for (const EventHandle* field :
       {&app.EndofPlayAudioEvent, &app.NotifyGetJPEGImageThreadResetEvent,
        &app.NotifyGetAudioThreadResetEvent, &app.ShowStopEvent, &app.h_EndofGetJpegImageEvent,
        &app.RTCPStopEvent}) {
    app::SignalEvent(*field);
  }
  if (anyThread) {
    platform::RealClock().Sleep(100);
  }
  // 2.
  constexpr const char* kRoutine = "ExitLoginResource";
  app::StopEngineThread(kRoutine, "PlayAudioWavThread", app.h_PlayAudioWavThread,
                        app.h_PlayAudioWavThreadId, kPlayAudioWavStopMs);
  // The stream threads are of the session: one given up here keeps its own handles (it took
  // them at its start), and the next session is not built before it has ended.
  const auto stopStream = [&](const char* name, ThreadHandle& field, std::uint32_t& id,
                              std::uint32_t timeoutMs) {
    app::StopEngineThread(kRoutine, name, field, id, timeoutMs,
                          {.group = app::ThreadGroup::kSession});
  };
  stopStream("GetJpegImageThread", app.GetJpegImageThread, app.GetJpegImageThreadId,
             kReceiverStopMs);
  stopStream("h_GetAudioThread", app.h_GetAudioThread, app.h_GetAudioThreadId, kReceiverStopMs);
  stopStream("ComposeImageDataThread", app.ComposeImageDataThread, app.ComposeImageDataThreadId,
             kComposeStopMs);
  // 3.
  Close(app.StartToGetJpegImageEvent);
  Close(app.StartToGetAudioEvent);
  Close(app.h_NotifyMessageTriggerEvent);
  app::ResetEvent(app.h_EndofGetJpegImageEvent);
  Close(app.h_EndofGetJpegImageEvent);
  // 4.
  stopStream("ShowImageDataThread", app.ShowImageDataThread, app.ShowImageDataThreadId,
             kShowStopMs);
  stopStream("PlayAudioThread", app.PlayAudioThread, app.PlayAudioThreadId, kPlayAudioStopMs);
  stopStream("RTCPThread", app.RTCPThread, app.RTCPThreadId, kReportStopMs);
  // 5.
  if (const auto hooks = app::MediaHooks(); hooks.endRecorderThreads) {
    hooks.endRecorderThreads();
  }
  // 6.
  for (EventHandle* field :
       {&app.EndofPlayAudioEvent, &app.ReceiverStartedEvent, &app.ShowStopEvent,
        &app.FinishShowImageJobEvent, &app.m_hAlarmWavEvent, &app.m_hAlarmWavStopEvent,
        &app.StreamRequestSentEvent, &app.RTCPStopEvent, &app.SyncAudioEvent}) {
    Close(*field);
  }
  return 1;
}

int CKavelinApp::InitInstance() {
  // Sockets, the controls and the registry key need no start-up on this platform.
  GetLocalAddress();
  if (InitApplicationData() == 0) {
    return 0;
  }
  CAppData& app = *g_lpApp;
  LoadLanguageResource();
  app.m_bMmxPresent = IsMmxPresent() ? 1 : 0;
  GetDisplayCaps();
  app.m_SettingINI.Load();
  if (AllocateSystemBuffer() == 0) {
    DebugPrint("CKavelinApp::InitInstance() : Allocate system buffer is failed \n");
    return 0;
  }
  InitialSemaphore();
  const std::string programDir = app.m_SettingINI.m_strProgramDir;
  PrepareRollingTrace(30, programDir);
  app.m_TraceFile.Open(programDir);
  RemoveWriteLeftovers(app.m_SettingINI.SettingFilePath());
  // Records a crash, a kill or a power cut left unfinished are finished before any new one.
  const std::vector<UnfinishedRecord> finished = FinishUnfinishedRecords(
      app.m_SettingINI.LockedText(app.m_SettingINI.m_strRecordPath), programDir,
      {app.m_SettingINI.LockedText(app.m_SettingINI.m_strServerAddress),
       app.m_SettingINI.m_byAvSwitchOption.load()});
  TellAlarmRecordsNotEntered("InitInstance",
                             static_cast<std::size_t>(std::count_if(
                                 finished.begin(), finished.end(), [](const UnfinishedRecord& r) {
                                   return r.result == UnfinishedResult::kNotEntered;
                                 })));

  // A session whose picture the client cannot show, announced in the stream reply or met in the
  // stream, goes on audio only; one whose decoder cannot be opened ends with the login window
  // again.
  for (;;) {
    if (!RunLoginWindow(app)) {
      return 0;
    }
    TakeSessionOption(app);
    if (InitProcessResource() == 0) {
      DebugPrint("Initial the process resource is failed \n");
      return 0;
    }
    if (InitLoginResource() == 0) {
      DebugPrint("Initial the login resource is failed\n");
      return 0;
    }
    if (app.m_bPictureRefused.load() == 0 && OpensMainWindow(app.m_wUserLevel.load())) {
      if (const auto window = app::MainWindow()) {
        window->DoModal();
      }
    }
    if (app.m_bPictureRefused.load() == 0) {
      return 0;
    }
    // The main window took the session down; the operator is told why at once. The next
    // session starts from fresh semaphores and rings, made only once every stream thread that
    // teardown gave up has ended, as a re-login's are (app/app_data.h).
    ExitLoginResource();
    ExitProcessResource();
    EndRefusedSession(app);
    if (!WaitUntilSessionThreadsEnd()) {
      return 0;
    }
    FreeSemaphore();
    InitialSemaphore();
    ResetStreamState();
  }
}

int CKavelinApp::ExitInstance() {
  if (ExitLoginResource() == 0) {
    DebugPrint("ExitLoginResource is failed \n");
    return 0;
  }
  if (ExitProcessResource() == 0) {
    DebugPrint("ExitProcessResource is failed\n");
    return 0;
  }
  // A thread that had to be given up (a compose thread that did not end within its 30 ms, say)
  // may still touch the stream buffers, the decoder and the data block: they are freed only once
  // every such thread has ended, else left to the end of the process. A recorder's own thread
  // given up (one held in a pass, by a disk that does not answer a write) uses the pre-record
  // ring and its recorder in the data block: it has the rest of the same time to end.
  const auto graceEnd =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kAbandonedGraceMs);
  const bool threadsEnded = app::WaitForAbandonedThreads(kAbandonedGraceMs);
  // Every session still open is told ended: one whose streams never started, one a login given
  // up at the end had just opened; and once more one told ended into an outage whose server has
  // not answered a login since.
  net::Sessions().TellAllEndedAtTheEnd();
  const app::MediaEngineHooks hooks = app::MediaHooks();
  if (hooks.recorderThreadsEnded) {
    hooks.recorderThreadsEnded(app::MillisecondsUntil(graceEnd));
  }
  if (threadsEnded && FreeSystemBuffer() == 0) {
    DebugPrint("Free the system buffer is failed \n");
    return 0;
  }
  // The saves the windows asked for (the address book, the alarm-log page's write-back) are done
  // off the window's thread; the end waits for them as it waits for the records.
  if (!platform::ProgramSaves().WaitUntilDone(0)) {
    app::TraceLine("CKavelinApp::ExitInstance : waiting for the saves still being written \n");
    platform::ProgramSaves().WaitUntilDone();
  }
  // The records ended above (a user record left open for a re-login that never came, finished
  // with FreeSystemBuffer, included) are finished off the window's thread; the end waits for
  // them, and tries the alarm records the alarm list could not take once more.
  if (hooks.finishRecords) {
    TellAlarmRecordsNotEntered("ExitInstance", hooks.finishRecords());
  }
  // Whether the recorder threads have ended is asked only now: FreeSystemBuffer keeps the ring
  // while one runs, and finishing a user record still open there may give up its thread too.
  const bool allEnded =
      threadsEnded && (!hooks.recorderThreadsEnded || hooks.recorderThreadsEnded(0));
  if (FreeSemaphore() == 0) {
    DebugPrint("Release semaphore is failed\n");
    return 0;
  }
  if (g_lpApp) {
    g_lpApp->m_hLanguageLibrary = nullptr;
    g_lpApp->m_pDecoderContext = nullptr;
  }
  if (allEnded) {
    State().decoder.reset();
  } else {
    app::TraceLine("CKavelinApp::ExitInstance : a stopped thread still runs; memory kept \n");
    static_cast<void>(State().decoder.release());
  }
  ReleaseRollingTrace();
  if (allEnded) {
    g_lpApp.reset();
  } else {
    static_cast<void>(g_lpApp.release());
  }
  return 0;
}
