#include "ui/login/copy_program_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <system_error>

#include "app/ip_record.h"
#include "app/setting_ini.h"
#include "app/trace.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/save_queue.h"
#include "skin/skin_bitmap_list.h"

namespace ui::login {

std::vector<std::string> CopyProgramFileList() {
  std::vector<std::string> files = {kProgramFileName, CSettingINI::kFileName, "CtrlFile.ini",
                                    app::kIPRecordFileName, CSettingINI::kAlarmWavName};
  for (const skin::SkinBitmap& bitmap : skin::AllSkinBitmaps()) {
    std::string name = bitmap.path;
    for (char& c : name) {
      if (c == '\\')
        c = '/';
    }
    files.push_back(std::move(name));
  }
  return files;
}

int CopiedPercent(std::size_t done, std::size_t count) {
  return count == 0 ? 100 : static_cast<int>(done * 100 / count);
}

QString CopyPercentText(int percent) {
  return QStringLiteral("%1%").arg(percent, 3);
}

namespace {

QString ReasonText(const std::error_code& error) {
  return QString::fromStdString(error.message());
}

// The folders that kept files out, a paragraph for each cause and reason: "This folder could
// not be made: Not a directory." over the folder, or "These folders ..." over one a line.
QStringList FolderParagraphs(const std::vector<CopyFailure>& failed) {
  struct Paragraph {
    CopyCause cause;
    std::error_code error;
    std::vector<std::string> folders;
  };
  std::vector<Paragraph> paragraphs;
  for (const CopyFailure& failure : failed) {
    if (failure.cause == CopyCause::kFile)
      continue;
    auto paragraph = std::find_if(paragraphs.begin(), paragraphs.end(), [&](const Paragraph& p) {
      return p.cause == failure.cause && p.error == failure.error;
    });
    if (paragraph == paragraphs.end())
      paragraph = paragraphs.insert(paragraphs.end(), {failure.cause, failure.error, {}});
    if (std::find(paragraph->folders.begin(), paragraph->folders.end(), failure.folder) ==
        paragraph->folders.end()) {
      paragraph->folders.push_back(failure.folder);
    }
  }
  QStringList texts;
  for (const Paragraph& paragraph : paragraphs) {
    QString text = paragraph.folders.size() == 1 ? QStringLiteral("This folder could not be ")
                                                 : QStringLiteral("These folders could not be ");
    text += paragraph.cause == CopyCause::kFolderNotMade ? QStringLiteral("made: ")
                                                         : QStringLiteral("written: ");
    text += ReasonText(paragraph.error) + QStringLiteral(".");
    for (const std::string& folder : paragraph.folders)
      text += QStringLiteral("\n") + QString::fromStdString(folder);
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

QString CopyFailureText(std::size_t total, const std::vector<CopyFailure>& failed) {
  std::vector<CopyFailure> own;
  std::copy_if(failed.begin(), failed.end(), std::back_inserter(own),
               [](const CopyFailure& f) { return f.cause == CopyCause::kFile; });
  const bool oneReason = own.size() == failed.size() && !own.empty() &&
                         std::all_of(own.begin(), own.end(), [&](const CopyFailure& f) {
                           return f.error == own.front().error;
                         });
  QStringList paragraphs = {
      QStringLiteral("%1 of the %2 files could not be copied").arg(failed.size()).arg(total) +
      (oneReason ? QStringLiteral(": %1.").arg(ReasonText(own.front().error))
                 : QStringLiteral("."))};
  paragraphs += FolderParagraphs(failed);
  QStringList names;
  const std::size_t listed = std::min(own.size(), kListedFailures);
  for (std::size_t i = 0; i < listed; ++i) {
    names.push_back(QString::fromStdString(own[i].file) +
                    (oneReason ? QString() : QStringLiteral(": ") + ReasonText(own[i].error)));
  }
  if (own.size() > listed)
    names.push_back(QStringLiteral("and %1 more").arg(own.size() - listed));
  if (!names.isEmpty())
    paragraphs.push_back(names.join(QLatin1Char('\n')));
  return paragraphs.join(QStringLiteral("\n\n"));
}

std::error_code CopyFileOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  return error;
}

bool WrittenOnFirstUse(const std::string& file) {
  return file == CSettingINI::kFileName || file == app::kIPRecordFileName;
}

}  // namespace ui::login

using namespace ui::login;

CCopyProgramDlg::CCopyProgramDlg(std::filesystem::path source, std::filesystem::path destination,
                                 QWidget* parent, std::vector<std::string> files,
                                 CopyFileCall copyFile)
    : ui::UiDialog(parent),
      m_source(std::move(source)),
      m_destination(std::move(destination)),
      m_files(std::move(files)),
      m_copyFile(std::move(copyFile)) {
  setWindowTitle(QStringLiteral("Copy Program"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(10);
  auto* row = new QHBoxLayout;
  m_pProgress = new QProgressBar(this);
  m_pProgress->setRange(0, 100);
  m_pProgress->setTextVisible(false);
  m_pProgress->setMinimumWidth(260);
  m_pPercent = new QLabel(this);
  // Room for "100%" in a fixed-width font, so the text does not move as it counts.
  QFont mono = m_pPercent->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  m_pPercent->setFont(mono);
  m_pPercent->setMinimumWidth(m_pPercent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
  row->addWidget(m_pProgress);
  row->addWidget(m_pPercent);
  layout->addLayout(row);
  RegisterControl(IDC_COPY_PROGRESS, m_pProgress, ui::ControlRegistry::Tooltip::None);
  RegisterControl(IDC_COPY_PERCENT, m_pPercent, ui::ControlRegistry::Tooltip::None);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  RegisterControl(ui::IDOK, ok, ui::ControlRegistry::Tooltip::None);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  layout->addWidget(buttons);
  setFixedSize(sizeHint());
}

QString CCopyProgramDlg::PercentText() const {
  return m_pPercent->text();
}

int CCopyProgramDlg::ProgressValue() const {
  return m_pProgress->value();
}

std::vector<std::string> CCopyProgramDlg::Failed() const {
  std::vector<std::string> files;
  for (const CopyFailure& failure : m_failed)
    files.push_back(failure.file);
  return files;
}

void CCopyProgramDlg::InitForPicture(int percent) {
  ui::UiDialog::OnInitDialog();
  ShowPercent(percent);
  if (QWidget* ok = GetDlgItem(ui::IDOK))
    ok->setEnabled(percent >= 100);
}

bool CCopyProgramDlg::OnInitDialog() {
  ui::UiDialog::OnInitDialog();
  // 1.-3. Nothing copied yet; the copy half a second later; OK only after it.
  m_pProgress->setValue(0);
  m_pPercent->setText(QStringLiteral("  0%"));
  SetTimer(kCopyTimer, kCopyDelayMs);
  if (QWidget* ok = GetDlgItem(ui::IDOK))
    ok->setEnabled(false);
  return true;
}

void CCopyProgramDlg::OnTimer(int id) {
  if (id != kCopyTimer)
    return;
  // The copy runs once.
  KillTimer(kCopyTimer);
  Copy();
}

void CCopyProgramDlg::ShowPercent(int percent) {
  m_pPercent->setText(CopyPercentText(percent));
  m_pProgress->setValue(percent);
  // Shown at once: the copy holds the GUI thread until it is done.
  m_pPercent->repaint();
  m_pProgress->repaint();
}

namespace {

// A refusal to write: a file that is not there and is refused so could not be made in its folder.
bool WriteRefused(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

}  // namespace

std::optional<CopyFailure> CCopyProgramDlg::CopyOne(const std::string& file) const {
  const std::filesystem::path source = m_source / file;
  const std::filesystem::path destination = m_destination / file;
  std::error_code error;
  // A destination that is the source itself is already in place: copying it onto itself
  // would truncate it.
  if (std::filesystem::equivalent(source, destination, error))
    return std::nullopt;
  error = m_copyFile(source, destination);
  if (!error)
    return std::nullopt;
  // What the operator can act on is the folder: one that could not be made leaves its files
  // nowhere to go, and one that refuses a new file refuses them all.
  std::error_code ignored;
  const std::string folder = platform::WithTrailingSlash(destination.parent_path().string());
  if (m_folderError.error && folder.starts_with(m_folderError.folder) &&
      !std::filesystem::is_directory(folder, ignored)) {
    return CopyFailure{file, m_folderError.error, CopyCause::kFolderNotMade, m_folderError.folder};
  }
  if (WriteRefused(error) && !std::filesystem::exists(destination, ignored))
    return CopyFailure{file, error, CopyCause::kFolderNotWritten, folder};
  return CopyFailure{file, error, CopyCause::kFile, {}};
}

void CCopyProgramDlg::Copy() {
  m_failed.clear();
  // The address book as its dialog left it: a save of it still on the program's save queue is
  // waited for here, within the wait for the copy the operator asked for.
  platform::ProgramSaves().WaitUntilDone();
  // The settings and the address book exist only once the program has saved them: before
  // that there is nothing of them to copy, which is no failure, and they are not counted among
  // the files to copy (the progress and the failure box count only those).
  std::vector<std::string> toCopy;
  for (const std::string& file : m_files) {
    std::error_code absent;
    if (!WrittenOnFirstUse(file) || std::filesystem::exists(m_source / file, absent))
      toCopy.push_back(file);
  }
  for (std::size_t i = 0; i < toCopy.size(); ++i) {
    if (std::optional<CopyFailure> failure = CopyOne(toCopy[i])) {
      DebugPrint("CCopyProgramDlg : %s was not copied (%s)\n", toCopy[i].c_str(),
                 failure->error.message().c_str());
      m_failed.push_back(std::move(*failure));
    }
    // The files in place so far: a file that failed holds the progress back.
    ShowPercent(CopiedPercent(i + 1 - m_failed.size(), toCopy.size()));
  }
  if (toCopy.empty())
    ShowPercent(CopiedPercent(0, 0));
  m_bDone = true;
  if (QWidget* ok = GetDlgItem(ui::IDOK))
    ok->setEnabled(true);
  if (!m_failed.empty()) {
    platform::ShowMessageBox(CopyFailureText(toCopy.size(), m_failed).toStdString(), {},
                             platform::MB_OK | platform::MB_ICONERROR);
  }
}
