// CCopyProgramDlg: copies the installed program, its data files and its skin bitmaps from the
// program folder to another folder, showing the progress. The copy runs once, on the GUI
// thread, half a second after the dialog opens; OK is enabled when it is done. The progress counts
// the files that are in place: files that could not be copied are traced, leave it short of
// 100 %, and their number and what kept them out are told at the end: the folder that could not
// be made or written, or the file's name with the system's reason. The files the program writes
// only when it first saves them are not counted while they do not exist.
#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ui/common/ui_dialog.h"

class QLabel;
class QProgressBar;

namespace ui::login {

inline constexpr int IDC_COPY_PROGRESS = 1354;
inline constexpr int IDC_COPY_PERCENT = 1355;
inline constexpr int kCopyTimer = 0x1000;
inline constexpr int kCopyDelayMs = 500;
// The program file of the installation.
inline constexpr const char* kProgramFileName = "kavelin";

// The files of an installation, relative to the program folder ("/" separated): the program,
// its settings and data files, and every skin bitmap.
std::vector<std::string> CopyProgramFileList();
// The percentage of count files of which done are in place: done x 100 / count, below 100 while
// any is not.
int CopiedPercent(std::size_t done, std::size_t count);
// "%3d%%".
QString CopyPercentText(int percent);
// The names a failure message lists before it only counts the rest.
inline constexpr std::size_t kListedFailures = 10;
// What kept a file out: a reason of its own, or its folder of the destination, which could not
// be made or into which no file could be written.
enum class CopyCause { kFile, kFolderNotMade, kFolderNotWritten };
// A file that could not be copied, and the system's reason.
struct CopyFailure {
  std::string file;
  std::error_code error;
  CopyCause cause = CopyCause::kFile;
  std::string folder;  // the folder of the two folder causes, ending in "/"
};
// A folder of the destination that could not be made, and the system's reason.
struct CopyFolderError {
  std::string folder;  // ending in "/"
  std::error_code error;
  bool operator==(const CopyFolderError&) const = default;
};
// The message after a copy of `total` files in which the `failed` ones could not be copied:
// "N of the M files could not be copied.", then below it the folders that kept files out, by
// cause and reason ("This folder could not be made: Not a directory." and the folder on a line
// of its own), then the names of the files that failed for a reason of their own, one a line
// (the first kListedFailures, then "and K more"). The reason is the system's text of the error:
// once on the first line when no folder is told and every file has the same ("...could not be
// copied: Permission denied."), else after each name ("a.txt: Permission denied").
QString CopyFailureText(std::size_t total, const std::vector<CopyFailure>& failed);
// Copies from onto to, replacing a file that is there; the error when it could not.
using CopyFileCall = std::function<std::error_code(const std::filesystem::path& from,
                                                   const std::filesystem::path& to)>;
std::error_code CopyFileOver(const std::filesystem::path& from, const std::filesystem::path& to);
// The files the program writes only when it first saves them (the settings, the address book):
// absent from the program folder they are skipped, not counted as failures.
bool WrittenOnFirstUse(const std::string& file);

}  // namespace ui::login

class CCopyProgramDlg : public ui::UiDialog {
  Q_OBJECT

 public:
  CCopyProgramDlg(std::filesystem::path source, std::filesystem::path destination,
                  QWidget* parent = nullptr,
                  std::vector<std::string> files = ui::login::CopyProgramFileList(),
                  ui::login::CopyFileCall copyFile = ui::login::CopyFileOver);

  const std::filesystem::path& Source() const { return m_source; }
  const std::filesystem::path& Destination() const { return m_destination; }
  QString PercentText() const;
  int ProgressValue() const;
  bool IsDone() const { return m_bDone; }
  std::size_t FailedCount() const { return m_failed.size(); }
  std::vector<std::string> Failed() const;
  std::size_t FileCount() const { return m_files.size(); }
  // The first folder of the destination that could not be made, and why (none by default): a
  // file that then finds no folder to go into is told by that folder and its reason, not as a
  // file or folder that is missing.
  void SetFolderError(ui::login::CopyFolderError error) { m_folderError = std::move(error); }
  const ui::login::CopyFolderError& FolderError() const { return m_folderError; }

  // The window at a percentage, without copying (for the gallery).
  void InitForPicture(int percent);

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;

 private:
  void Copy();
  // The failure of one file, or nothing when it is in place.
  std::optional<ui::login::CopyFailure> CopyOne(const std::string& file) const;
  void ShowPercent(int percent);

  std::filesystem::path m_source;
  std::filesystem::path m_destination;
  std::vector<std::string> m_files;
  ui::login::CopyFileCall m_copyFile;
  ui::login::CopyFolderError m_folderError;
  QProgressBar* m_pProgress = nullptr;
  QLabel* m_pPercent = nullptr;
  std::vector<ui::login::CopyFailure> m_failed;
  bool m_bDone = false;
};
