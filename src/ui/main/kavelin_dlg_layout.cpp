// CKavelinDlg: the layout by skin and panel state, the panel refresh by device and rights, the
// skin switches, full screen and the size-change message.
#include <QApplication>
#include <array>
#include <utility>

#include "app/app_data.h"
#include "app/app_seams.h"
#include "app/main_window_state.h"
#include "app/trace.h"
#include "media/frame_header.h"
#include "ui/common/skinned_window.h"
#include "ui/common/string_table.h"
#include "ui/main/kavelin_dlg.h"
#include "ui/main/table_rect_qt.h"
#include "ui/main/time_stamp_wnd.h"

using namespace mainwin;

namespace {

constexpr int kCornerEllipse = 15;

// The bitmap set of a skin index: NTSC full 1, half 0, quarter 4; PAL full 3, half 2, quarter 5.
std::uint8_t BitmapSetOf(int skin) {
  // The index is checked before it reads the table, so a skin outside 0 to kSkinCount - 1 (for
  // example -1) reads entry 0 and gets bitmap set 1.
  static constexpr std::array<std::uint8_t, kSkinCount> kSets = {1, 0, 3, 2, 4, 5};
  return kSets[static_cast<std::size_t>(skin >= 0 && skin < kSkinCount ? skin : 0)];
}

}  // namespace

// The layout record of the stored skin index; skin 0 is used while no app data exists.
const SkinLayoutRecord& CKavelinDlg::Skin() const {
  return SkinRecord(g_lpApp ? g_lpApp->m_wSkinIndex.load() : 0);
}

// The skin mode is reduced modulo kLayoutSkinCount so it can always index the per-layout
// rectangles (rec.rects, BarButtonRect).
int CKavelinDlg::LayoutSkin() const {
  return g_lpApp ? g_lpApp->m_bySkinMode.load() % kLayoutSkinCount : 0;
}

// The device of the selected channel: channel 1 reads m_byChannel1Device, and any other selection
// reads channel 2's. The value passes through CheckedDeviceType before it is used to pick a panel
// table entry.
std::uint8_t CKavelinDlg::CurrentDeviceType() const {
  if (!g_lpApp)
    return 0;
  const CSettingINI& settings = g_lpApp->m_SettingINI;
  const std::uint8_t type =
      settings.m_bySelectedChannel == 1 ? settings.m_byChannel1Device : settings.m_byChannel2Device;
  return CheckedDeviceType(type);
}

bool CKavelinDlg::InFullScreen() const {
  return g_lpApp && g_lpApp->m_bFullScreen.load() != 0;
}

QRect CKavelinDlg::WorkAreaRect() const {
  return m_rcWorkArea;
}

QRect CKavelinDlg::VideoRect() const {
  return ToQRect(Skin().Video());
}

// The size is fixed first, and the rounded mask is rebuilt for that size on every call. Centring
// uses integer halves: for a 1920x1080 work area and an 800x600 window, the window moves to (560,
// 240).
void CKavelinDlg::PlaceWindow(const TableRect& rect, bool centre) {
  const int w = rect.Width();
  const int h = rect.Height();
  setFixedSize(w, h);
  if (centre) {
    // Integer halves of the work area, its origin not added.
    move((m_rcWorkArea.width() - w) / 2, (m_rcWorkArea.height() - h) / 2);
  }
  setMask(ui::RoundRectRegion(w, h, kCornerEllipse, kCornerEllipse));
}

void CKavelinDlg::HideCommandButtons() {
  for (CVtxButton* button : m_CommandButtons) {
    if (button != nullptr)
      button->hide();
  }
}

// Each slot of the device's entry is laid out against the button in the same place of
// m_CommandButtons. A slot without kFlagShown is hidden before any other step. A shown slot gets
// the rectangle of the current layout skin even when the rights test then hides it, so it is
// already in place if the rights change.
void CKavelinDlg::LayOutPanel(int deviceType, SlotRightsTest test) {
  if (!g_lpApp)
    return;
  const CAppData& app = *g_lpApp;
  const int layoutSkin = LayoutSkin();
  const std::uint16_t level = app.m_wUserLevelShown.load();
  const std::uint8_t authority = RightsRow(app.m_byUserRightsRow.load()).authority;
  const panel::PanelDeviceEntry& entry = panel::PanelEntry(deviceType);
  for (int k = 0; k < panel::kSlotCount; ++k) {
    const panel::PanelButtonRecord& rec = entry.buttons[static_cast<std::size_t>(k)];
    CVtxButton* button = m_CommandButtons[static_cast<std::size_t>(k)];
    if (button == nullptr)
      continue;
    if (!(rec.flags & panel::kFlagShown)) {
      button->hide();
      continue;
    }
    const auto& r = rec.rects[static_cast<std::size_t>(layoutSkin)];
    button->setGeometry(r.left, r.top, r.Width(), r.Height());
    button->setVisible(SlotVisibleByRights(rec.flags, level, authority, test));
    button->setEnabled((rec.flags & panel::kFlagEnabled) != 0);
  }
}

void CKavelinDlg::ShowPanelButtons(bool panelUp, bool panelDown) {
  // Without app data the guest row decides; each arrow shows only when it is asked for and its row
  // allows its id.
  const int row = g_lpApp ? g_lpApp->m_byUserRightsRow.load() : kGuestRow;
  if (m_PanelUp != nullptr)
    m_PanelUp->setVisible(panelUp && RightsAllow(row, IDC_PANELUP));
  if (m_PanelDown != nullptr)
    m_PanelDown->setVisible(panelDown && RightsAllow(row, IDC_PANELDOWN));
}

void CKavelinDlg::UpdatePanelArea() {
  const SkinLayoutRecord& skin = Skin();
  // Only the panel part is repainted: it starts the video rectangle's bottom below the open
  // window's top. Example: open top 0, height 600 and video bottom 480 give a rect at y 480, 120
  // high.
  const TableRect open = skin.OpenWindow();
  update(QRect(open.left, open.top + skin.Video().bottom, open.Width(),
               open.Height() - skin.Video().bottom));
}

int CKavelinDlg::ArrangeControls() {
  // Nothing is placed before the panel arrows exist; the result is 1 on every path.
  if (!g_lpApp || m_PanelUp == nullptr)
    return 1;
  const SkinLayoutRecord& skin = Skin();
  const int layoutSkin = LayoutSkin();
  // 1.-3.
  for (int i = 0; i < kTitleButtonCount; ++i)
    m_TitleButtons[static_cast<std::size_t>(i)]->setGeometry(ToQRect(skin.TitleButton(i)));
  for (int i = 0; i < kToolbarButtonCount; ++i)
    m_BarButtons[static_cast<std::size_t>(i)]->setGeometry(ToQRect(BarButtonRect(layoutSkin, i)));
  m_Power->setGeometry(ToQRect(skin.Power()));
  m_PanelUp->setGeometry(ToQRect(skin.PanelUp()));
  m_PanelDown->setGeometry(ToQRect(skin.PanelDown()));
  if (m_pTimeStampWnd != nullptr) {
    const TableRect strip = skin.Strip();
    // The time-stamp box sits 19 pixels above the strip's top.
    m_pTimeStampWnd->move(strip.left, strip.top - 19);
  }
  // 4.-6. The window keeps its place and takes the size of the panel state.
  if (!m_bPanelOpen) {
    PlaceWindow(skin.ClosedWindow(), false);
    HideCommandButtons();
  } else {
    PlaceWindow(skin.OpenWindow(), false);
    LayOutPanel(CurrentDeviceType(), SlotRightsTest::kLevelAndAuthority);
  }
  // 7.
  update();
  UpdateTimeStampVisibility();
  return 1;
}

int CKavelinDlg::ApplyResolutionMode(int) {
  return 1;
}

int CKavelinDlg::EnablePanelControls(int mode) {
  // Only 0 and 1 act: 1 shows the toolbar buttons and 0 hides them. Any other mode leaves them as
  // they are.
  if (mode != 0 && mode != 1)
    return 1;
  for (CVtxButton* button : m_BarButtons) {
    if (button != nullptr)
      button->setVisible(mode == 1);
  }
  return 1;
}

void CKavelinDlg::SelectSkin(int skin) {
  // The caller must have app data, since g_lpApp is dereferenced unchecked. Both bitmap bytes take
  // the same set; m_bySkinB then drives the time-stamp rules here and in the strip painter.
  CAppData& app = *g_lpApp;
  app.m_wSkinIndex = static_cast<std::uint16_t>(skin);
  app.m_bySkinMode = static_cast<std::uint8_t>(LayoutSkinOf(skin));
  app.m_bySkinA = BitmapSetOf(skin);
  app.m_bySkinB = BitmapSetOf(skin);
}

int CKavelinDlg::SetSkin(const std::string& prefix) {
  {
    // The bitmaps load under m_layoutLock; the controls are arranged after the lock is released.
    const std::lock_guard lock(m_layoutLock);
    LoadPanelBitmaps(prefix);
  }
  return ArrangeControls();
}

int CKavelinDlg::RefreshPanelButtons() {
  // A refresh before the panel arrows exist does nothing and still returns 1.
  if (!g_lpApp || m_PanelUp == nullptr)
    return 1;
  CAppData& app = *g_lpApp;
  // 1. The panel keys' faces for the standard and the resolution mode.
  if (const char* prefix =
          PanelLoaderPrefix(app.m_byVideoStandard.load(), app.m_SettingINI.m_nImageResolution))
    LoadPanelBitmaps(prefix);
  // 2.
  const std::uint8_t type = CurrentDeviceType();
  // Channel 1 uses PTZ flag slot 0, and every other selection uses slot 1.
  const std::size_t port = app.m_SettingINI.m_bySelectedChannel == 1 ? 0 : 1;
  // 3.-4. Tooltips, the two-word labels by their flags, and AV SWITCH's face by the option.
  if (app.lp_wndMainDialog.load() == nullptr) {
    ::app::TraceLine("KavelinDlg : g_lpApp->lp_wndMainDialog is error");
  } else {
    const panel::PanelDeviceEntry& entry = panel::PanelEntry(type);
    for (int k = 0; k < panel::kSlotCount; ++k) {
      const panel::PanelButtonRecord& rec = entry.buttons[static_cast<std::size_t>(k)];
      if (CVtxButton* button = m_CommandButtons[static_cast<std::size_t>(k)])
        button->setToolTip(ui::LoadString(rec.textId));
    }
    const auto word = [](int id, bool first) {
      const QString label = ui::LoadString(id);
      return first ? ui::FirstWord(label) : ui::SecondWord(label);
    };
    // The two-state keys show the word and the face of their flag (the faces were reloaded in
    // their first state above).
    const std::array<std::pair<int, bool>, 3> twoStateKeys = {
        {{IDC_PTZ_CONTROL, app.m_abPtzControl[port].load() != 0},
         {IDC_TURBO, app.m_bTurboOn.load() != 0},
         {IDC_RETR, app.m_bRetrOn.load() != 0}}};
    // For example, TURBO on shows the second word of its label and face 1; TURBO off shows the
    // first word and face 0.
    for (const auto& [id, on] : twoStateKeys) {
      SetToolTipText(id, word(id, on));
      SetButtonState(id, on ? 1 : 0);
    }
    ShowAvOptionFace();
  }
  // 5.-6.
  const bool noPanel = panel::PanelEntry(type).trailer.flags & panel::kTrailerNoPanel;
  if (!noPanel) {
    if (!m_bPanelOpen) {
      HideCommandButtons();
      ShowPanelButtons(true, false);
    } else {
      LayOutPanel(type, SlotRightsTest::kLevelAndAuthority);
      ShowPanelButtons(false, true);
    }
  } else if (!m_bPanelOpen) {
    LayOutPanel(type, SlotRightsTest::kAuthorityOnly);
    ShowPanelButtons(false, true);
  } else {
    m_bPanelOpen = false;
    PlaceWindow(Skin().ClosedWindow(), false);
    HideCommandButtons();
    m_PanelDown->hide();
    m_PanelUp->hide();
  }
  // 7. The hot point is on for the PTZ layout 8 only.
  const bool hotPoint = type == 8;
  app::SetHotPoint(app, hotPoint);
  // 8.
  UpdatePanelArea();
  return 1;
}

void CKavelinDlg::OnPanelUp() {
  // The flag is flipped, not set. The window takes the open size, the down arrow replaces the up
  // arrow, and the keys are laid out for the current device.
  m_bPanelOpen = !m_bPanelOpen;
  PlaceWindow(Skin().OpenWindow(), false);
  m_PanelDown->show();
  m_PanelUp->hide();
  LayOutPanel(CurrentDeviceType(), SlotRightsTest::kLevelAndAuthority);
  UpdatePanelArea();
}

void CKavelinDlg::OnPanelDown() {
  // The flag is flipped here as well. The window takes the closed size, and the keys are hidden.
  m_bPanelOpen = !m_bPanelOpen;
  PlaceWindow(Skin().ClosedWindow(), false);
  m_PanelDown->hide();
  m_PanelUp->show();
  HideCommandButtons();
  UpdatePanelArea();
}

void CKavelinDlg::OnTitleFullScreen() {
  // Full screen is refused in audio only (option 2). The press only sets the flags; the resize is
  // left to ApplyFullScreenLayout.
  if (!g_lpApp || g_lpApp->m_SettingINI.m_byAvSwitchOption == 2)
    return;
  g_lpApp->m_bFullScreen = 1;
  m_bFullScreenRelayout = true;
  if (m_pTimeStampWnd != nullptr)
    m_pTimeStampWnd->hide();
}

void CKavelinDlg::ApplyFullScreenLayout() {
  // This acts only while full screen is set. The mask becomes the whole rectangle, and the
  // geometry takes the work area with its origin, unlike PlaceWindow's centring.
  if (!InFullScreen())
    return;
  const int w = m_rcWorkArea.width();
  const int h = m_rcWorkArea.height();
  setMask(QRegion(0, 0, w, h));
  setFixedSize(w, h);
  setGeometry(m_rcWorkArea);
  raise();
  for (CVtxButton* button : m_TitleButtons)
    button->hide();
  for (CVtxButton* button : m_ChannelButtons)
    button->hide();
  EnablePanelControls(0);
  m_Power->hide();
  m_PanelUp->hide();
  m_PanelDown->hide();
  HideCommandButtons();
  if (m_pTimeStampWnd != nullptr)
    m_pTimeStampWnd->hide();
  update();
}

void CKavelinDlg::ExitFullScreen() {
  if (!g_lpApp || m_PanelUp == nullptr)
    return;
  CAppData& app = *g_lpApp;
  // 1.-5.
  app.m_bFullScreen = 0;
  m_bFullScreenRelayout = false;
  for (CVtxButton* button : m_TitleButtons)
    button->show();
  ApplyResolutionMode(app.m_SettingINI.m_nImageResolution);
  const std::uint8_t code = app.m_byDeviceType.load();
  // POWER returns only for device codes 'q' or 's' at user level 30; otherwise it stays hidden as
  // full screen left it.
  if ((code == 'q' || code == 's') && app.m_wUserLevelShown.load() == 30)
    m_Power->show();
  EnablePanelControls(1);
  // 6. The window of the panel state (a device without a panel has it closed), centred.
  const std::uint8_t type = CurrentDeviceType();
  // A device without a panel always comes back closed, whatever the flag held before full screen.
  if (panel::PanelEntry(type).trailer.flags & panel::kTrailerNoPanel)
    m_bPanelOpen = false;
  PlaceWindow(m_bPanelOpen ? Skin().OpenWindow() : Skin().ClosedWindow(), true);
  ShowPanelButtons(!m_bPanelOpen, m_bPanelOpen);
  // 7.-8.
  ApplyRights();
  if (m_bPanelOpen)
    LayOutPanel(type, SlotRightsTest::kLevelAndAuthority);
  update();
}

void CKavelinDlg::UpdateTimeStampVisibility() {
  if (m_pTimeStampWnd == nullptr || !g_lpApp)
    return;
  const std::uint8_t mode = g_lpApp->m_bySkinB.load();
  // The box shows only outside full screen, with skin B mode 0 or 2, while g_bAlarmClear is 0.
  // With modes 1 and 3 the strip painter draws the time itself.
  const bool alarm = g_bAlarmClear.load() == 0;
  m_pTimeStampWnd->setVisible(!InFullScreen() && (mode == 0 || mode == 2) && alarm);
}

void CKavelinDlg::CheckFrameWidthFits() {
  if (!g_lpApp || InFullScreen())
    return;
  // Placed once: a window already at the closed size is not pulled back to the centre with
  // every picture.
  const int frameWidth = g_lpApp->m_wFrameWidth.load();
  const TableRect closed = Skin().ClosedWindow();
  // Example: a 704-wide frame in a 640-wide window that is not yet the closed size places the
  // window at the closed size and centres it. Other frame widths never move it.
  if ((frameWidth == 640 || frameWidth == 704 || frameWidth == 720) && width() < frameWidth &&
      size() != QSize(closed.Width(), closed.Height()))
    PlaceWindow(closed, true);
}

void CKavelinDlg::OnModifyMainDialogSize() {
  if (!g_lpApp)
    return;
  CAppData& app = *g_lpApp;
  // The RESOLUTION button that would show the next face is never made: it is skipped.
  const auto nextResolutionFace = [this] {
    if (CVtxButton* resolution = Button(IDC_RESOLUTION))
      resolution->ShowNextFrame();
  };
  // Size code 4 picks skin 0 with resolution 1, and code 3 picks skin 1 with resolution 0. Any
  // other code only repaints.
  switch (app.m_byVideoSizeCode.load()) {
    case 4:
      SelectSkin(0);
      SetSkin(SkinFilePrefix(0));
      app.m_SettingINI.m_nImageResolution = 1;
      nextResolutionFace();
      break;
    case 3:
      SelectSkin(1);
      SetSkin(SkinFilePrefix(1));
      app.m_SettingINI.m_nImageResolution = 0;
      nextResolutionFace();
      break;
    default:
      break;
  }
  update();
}

void CKavelinDlg::OnResolution() {
  if (!g_lpApp)
    return;
  std::atomic<std::int32_t>& mode = g_lpApp->m_SettingINI.m_nImageResolution;
  // Modes 1 and 2 swap; any other mode stays. Only the setting changes, with no relayout or
  // repaint here.
  if (mode == 1) {
    mode = 2;
  } else if (mode == 2) {
    mode = 1;
  }
}
