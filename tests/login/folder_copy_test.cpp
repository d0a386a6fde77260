// The folder browser on a temporary tree (labels, real-name paths, lazy filling, what selects an
// item and what enables OK, the path taken on close), its image strip, the copy dialog copying
// into a temporary folder, and the login window's copy button.
#include "ui/common/destination_path_dlg.h"
#include "ui/login/copy_program_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "fakes/hand_ticks.h"
#include "login_test_support.h"
#include "ui/common/folder_images.h"
#include "ui/common/program_files.h"
#include "ui/common/testing/scripted_modal_runner.h"
#include "ui/common/vtx_button.h"
#include "ui/login/login_dialog.h"
#include "ui/login/login_layout.h"

namespace {

using login_test::RunModalWith;
using namespace ui;
using namespace ui::login;
namespace fs = std::filesystem;

// The browser's top level at a temporary folder.
class TempRoot final : public IFolderSource {
 public:
  explicit TempRoot(std::string path) : m_path(std::move(path)) {}
  std::vector<FolderRoot> Roots() override {
    return {{QStringLiteral("/"), m_path, kImageFixedDrive}};
  }
  std::vector<std::string> SubFolders(const std::string& path) override {
    return FileSystemFolders()->SubFolders(path);
  }

 private:
  std::string m_path;
};

class FolderBrowserTest : public login_test::LoginUiTest {
 protected:
  void SetUp() override {
    LoginUiTest::SetUp();
    m_root = m_tree.Dir();
    for (const char* folder :
         {"BMP/LOGIN", "Records", "MPEG4 Telvora", "zeta", "alpha", "empty", "caf\xe9"}) {
      fs::create_directories(m_tree.Path() / folder);
    }
    fakes::TempFolder::Write(m_tree / "file.txt", "not a folder");
  }
  std::unique_ptr<CDestinationPathDlg> Browser() {
    return std::make_unique<CDestinationPathDlg>(nullptr, std::make_shared<TempRoot>(m_root));
  }
  static QStringList Labels(QTreeWidgetItem* item) {
    QStringList labels;
    for (int i = 0; i < item->childCount(); ++i)
      labels << item->child(i)->text(0);
    return labels;
  }
  static bool OkEnabled(CDestinationPathDlg& browser) {
    return browser.GetDlgItem(ui::IDOK)->isEnabled();
  }

  fakes::TempFolder m_tree;
  std::string m_root;
};

TEST_F(FolderBrowserTest, LabelsFollowTheirRuleAndPathsTheRealNames) {
  const struct {
    const char* name;
    const char* label;
  } cases[] = {{"BMP", "Bmp"},
               {"LOGIN", "Login"},
               {"MPEG4 Telvora", "MPEG4 Telvora"},
               {"123", "123"},
               {"README.TXT", "Readme.txt"},
               {"", ""},
               {"abc", "abc"},
               {"aBC", "aBC"},
               {"\xc3\x84"
                "BC",
                "\xc3\x84"
                "bc"}};
  for (const auto& c : cases)
    EXPECT_EQ(FolderLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;

  auto browser = Browser();
  browser->InitForPicture();
  QTreeWidget* tree = browser->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("/"));
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Network Neighborhood"));
  EXPECT_EQ(tree->topLevelItem(1), browser->NetworkItem());
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->childCount(), 0);  // nothing read before it is opened
  root->setExpanded(true);
  EXPECT_EQ(Labels(root), (QStringList{"alpha", "Bmp", QString::fromUtf8("caf\xef\xbf\xbd"),
                                       "empty", "MPEG4 Telvora", "Records", "zeta"}));
  EXPECT_EQ(browser->PathOf(root), m_root);
  QTreeWidgetItem* bmp = browser->FindChild(root, "BMP");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(browser->PathOf(bmp), m_root + "BMP/");
  bmp->setExpanded(true);
  ASSERT_EQ(Labels(bmp), QStringList{"Login"});
  EXPECT_EQ(browser->PathOf(bmp->child(0)), m_root + "BMP/LOGIN/");
  QTreeWidgetItem* latin1 = browser->FindChild(root, "caf\xe9");
  ASSERT_NE(latin1, nullptr);
  EXPECT_EQ(browser->PathOf(latin1), m_root + "caf\xe9/");
  EXPECT_TRUE(fs::is_directory(browser->PathOf(latin1)));
}

TEST_F(FolderBrowserTest, AFirstExpansionSelectsAndOkFollowsTheSelection) {
  auto browser = Browser();
  browser->InitForPicture();
  QTreeWidgetItem* root = browser->Tree()->topLevelItem(0);
  root->setExpanded(true);
  EXPECT_EQ(browser->SelectedItem(), root);
  // An empty folder: nothing inserted, still selected.
  QTreeWidgetItem* empty = browser->FindChild(root, "empty");
  empty->setExpanded(true);
  EXPECT_EQ(empty->childCount(), 0);
  EXPECT_EQ(browser->SelectedItem(), empty);
  // A folder with children is selected on its first expansion only.
  QTreeWidgetItem* bmp = browser->FindChild(root, "BMP");
  bmp->setExpanded(true);
  EXPECT_EQ(browser->SelectedItem(), bmp);
  QTreeWidgetItem* alpha = browser->FindChild(root, "alpha");
  browser->Tree()->setCurrentItem(alpha);
  bmp->setExpanded(false);
  bmp->setExpanded(true);
  EXPECT_EQ(browser->SelectedItem(), alpha);
  EXPECT_EQ(bmp->childCount(), 1);
  // The network cannot be chosen; opening it shows nothing and selects it.
  EXPECT_TRUE(OkEnabled(*browser));
  browser->NetworkItem()->setExpanded(true);
  EXPECT_EQ(browser->NetworkItem()->childCount(), 0);
  EXPECT_EQ(browser->SelectedItem(), browser->NetworkItem());
  EXPECT_FALSE(OkEnabled(*browser));
  browser->Tree()->setCurrentItem(bmp->child(0));
  EXPECT_TRUE(OkEnabled(*browser));
}

TEST_F(FolderBrowserTest, ThePathIsTakenFromTheSelectionWhenTheDialogEnds) {
  const struct {
    const char* name;
    const char* select;  // nullptr: nothing selected
    int button;
    std::string path;
  } cases[] = {
      {"nothing selected", nullptr, ui::IDOK, "/start/path"},
      {"cancel after a selection", "Records", ui::IDCANCEL, m_root + "Records/"},
      {"ok", "MPEG4 Telvora", ui::IDOK, m_root + "MPEG4 Telvora/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto browser = Browser();
    browser->SetPath("/start/path");
    const int result = RunModalWith(*browser, [&] {
      QTreeWidgetItem* root = browser->Tree()->topLevelItem(0);
      if (c.select != nullptr) {
        root->setExpanded(true);
        browser->Tree()->setCurrentItem(browser->FindChild(root, c.select));
      }
      qobject_cast<QPushButton*>(browser->GetDlgItem(c.button))->click();
    });
    EXPECT_EQ(result, c.button);
    EXPECT_EQ(browser->GetPath(), c.path);
  }
}

TEST_F(FolderBrowserTest, OpensAtTheStartPathWithoutSelectingIt) {
  auto browser = Browser();
  browser->SetPath(m_root + "BMP/LOGIN");
  const int result = RunModalWith(*browser, [&] {
    QTreeWidgetItem* root = browser->Tree()->topLevelItem(0);
    QTreeWidgetItem* bmp = browser->FindChild(root, "BMP");
    ASSERT_NE(bmp, nullptr);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(bmp->isExpanded());
    EXPECT_EQ(browser->Tree()->currentItem(), bmp->child(0));
    EXPECT_EQ(browser->SelectedItem(), nullptr);
    browser->EndDialog(ui::IDCANCEL);
  });
  EXPECT_EQ(result, ui::IDCANCEL);
  EXPECT_EQ(browser->GetPath(), m_root + "BMP/LOGIN");
}

TEST(FolderImagesTest, TheStripHoldsFifteenMaskedImages) {
  const QPixmap strip = FolderImageStrip();
  EXPECT_EQ(strip.size(), QSize(255, 16));
  for (int i = 0; i < kFolderImageCount; ++i) {
    const QImage image = FolderImage(i).pixmap(17, 16).toImage();
    ASSERT_FALSE(image.isNull()) << i;
    EXPECT_EQ(image.size(), QSize(17, 16)) << i;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x)
        drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    // Each image draws something and leaves its white ground transparent.
    EXPECT_GT(drawn, 20) << i;
    EXPECT_LT(drawn, 17 * 16) << i;
  }
  EXPECT_TRUE(FolderImage(15).isNull());
  EXPECT_TRUE(FolderImage(-1).isNull());
}

TEST(CopyProgramTest, PercentagesAndTheirText) {
  const struct {
    std::size_t done;
    std::size_t count;
    int percent;
    const char* text;
  } cases[] = {{1, 720, 0, "  0%"}, {360, 720, 50, " 50%"}, {720, 720, 100, "100%"},
               {1, 3, 33, " 33%"},  {2, 3, 66, " 66%"},     {1, 1, 100, "100%"},
               {0, 720, 0, "  0%"}, {719, 720, 99, " 99%"}, {0, 0, 100, "100%"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CopiedPercent(c.done, c.count), c.percent) << c.done << "/" << c.count;
    EXPECT_EQ(CopyPercentText(c.percent), QString::fromLatin1(c.text));
  }
}

TEST(CopyProgramTest, TheListNamesTheProgramItsFilesAndEverySkinBitmap) {
  const std::vector<std::string> files = CopyProgramFileList();
  ASSERT_GT(files.size(), 100u);
  EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 5),
            (std::vector<std::string>{"kavelin", "Setting.ini", "CtrlFile.ini", "IPRecord.dat",
                                      "alarm.wav"}));
  // The skin bitmaps, as the build draws them beside the programs.
  const fs::path programs = QCoreApplication::applicationDirPath().toStdString();
  for (std::size_t i = 5; i < files.size(); ++i) {
    EXPECT_EQ(files[i].find('\\'), std::string::npos) << files[i];
    EXPECT_TRUE(files[i].rfind("BMP/", 0) == 0) << files[i];
    EXPECT_TRUE(fs::exists(programs / files[i])) << files[i];
  }
  EXPECT_NE(std::find(files.begin(), files.end(), "BMP/LOGIN/running.bmp"), files.end());
}

// A file that could not be copied for a reason of its own.
CopyFailure OwnFailure(std::string file, std::error_code error) {
  return {std::move(file), error, CopyCause::kFile, {}};
}

class CopyDialogTest : public login_test::LoginUiTest {
 protected:
  void SetUp() override {
    LoginUiTest::SetUp();
    fs::create_directories(m_source.Path() / "BMP");
    fakes::TempFolder::Write(m_source / "a.txt", "new a");
    fakes::TempFolder::Write(m_source / "b.txt", "new b");
    fakes::TempFolder::Write(m_source.Path() / "BMP" / "c.bmp", "picture");
  }
  // Runs the copy (its timer fired by hand), which ends at percent, and closes with OK.
  int RunCopy(CCopyProgramDlg& copy, int percent = 100) {
    return RunModalWith(copy, [&] {
      EXPECT_EQ(copy.PercentText(), QStringLiteral("  0%"));
      EXPECT_EQ(copy.ProgressValue(), 0);
      EXPECT_FALSE(copy.GetDlgItem(ui::IDOK)->isEnabled());
      EXPECT_EQ(copy.Timers().Interval(kCopyTimer), 500);
      m_ticks.Fire(copy, kCopyTimer);
      EXPECT_FALSE(copy.Timers().IsRunning(kCopyTimer));
      EXPECT_TRUE(copy.IsDone());
      EXPECT_EQ(copy.PercentText(), CopyPercentText(percent));
      EXPECT_EQ(copy.ProgressValue(), percent);
      ASSERT_TRUE(copy.GetDlgItem(ui::IDOK)->isEnabled());
      qobject_cast<QPushButton*>(copy.GetDlgItem(ui::IDOK))->click();
    });
  }
  // The failure boxes are error boxes.
  void ExpectErrorBoxes() {
    for (const auto& shown : m_box->Shown())
      EXPECT_EQ(shown.flags, platform::MB_OK | platform::MB_ICONERROR) << shown.text;
  }

  const std::vector<std::string> m_files = {"a.txt", "b.txt", "BMP/c.bmp", "missing.txt"};
  fakes::TempFolder m_source;
  fakes::TempFolder m_destination;
  fakes::HandTicks m_ticks;
};

TEST_F(CopyDialogTest, CopiesOverwritesAndTellsWhatWasNotCopied) {
  fs::create_directories(m_destination.Path() / "BMP");
  fakes::TempFolder::Write(m_destination / "a.txt", "old a, longer than the new one");
  CCopyProgramDlg copy(m_source.Path(), m_destination.Path(), nullptr, m_files);
  EXPECT_EQ(RunCopy(copy, 75), ui::IDOK);
  EXPECT_EQ(fakes::TempFolder::Read(m_destination / "a.txt"), "new a");
  EXPECT_EQ(fakes::TempFolder::Read(m_destination / "b.txt"), "new b");
  EXPECT_EQ(fakes::TempFolder::Read(m_destination.Path() / "BMP" / "c.bmp"), "picture");
  EXPECT_EQ(copy.FailedCount(), 1u);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"1 of the 4 files could not be copied: No such file "
                                              "or directory.\n\nmissing.txt"});
  ExpectErrorBoxes();
}

TEST_F(CopyDialogTest, AMissingDestinationCopiesNothingAndSaysWhy) {
  CCopyProgramDlg copy(m_source.Path(), m_destination.Path() / "not-there", nullptr, m_files);
  EXPECT_EQ(RunCopy(copy, 0), ui::IDOK);
  EXPECT_EQ(copy.FailedCount(), 4u);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"4 of the 4 files could not be copied: No such file "
                                              "or directory.\n\na.txt\nb.txt\nBMP/c.bmp\n"
                                              "missing.txt"});
  ExpectErrorBoxes();
}

// A folder the program may not write (its write bit off; an ordinary user's copy is refused by
// the system): nothing is copied, the progress stays at what is in place, and the box names the
// folders with the system's reason, and a file that failed for a reason of its own by its name
// and that reason. Run as root, which may write any folder, a refusal of the copy (EACCES)
// through the call stands in for the system's. A file that is there and cannot be overwritten
// is the file's own failure, not its folder's.
TEST_F(CopyDialogTest, AFolderItCannotWriteIsToldWithTheReasonAndTheCopyIsNotComplete) {
  fs::create_directories(m_destination.Path() / "BMP");
  // The folders are writable again at the end, however the test ends, so they can be removed.
  struct ReadOnlyFolders {
    std::vector<fs::path> folders;
    ~ReadOnlyFolders() {
      std::error_code ignored;
      for (const fs::path& folder : folders)
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, ignored);
    }
  } const readOnly{{m_destination.Path() / "BMP", m_destination.Path()}};
  for (const fs::path& folder : readOnly.folders)
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
  const CopyFileCall refused = [](const fs::path& from, const fs::path& to) -> std::error_code {
    std::error_code error;
    const bool writable = (fs::status(to.parent_path(), error).permissions() &
                           fs::perms::owner_write) != fs::perms::none;
    if (::geteuid() == 0 && fs::exists(from) && !writable)
      return std::make_error_code(std::errc::permission_denied);
    return CopyFileOver(from, to);
  };
  {
    CCopyProgramDlg copy(m_source.Path(), m_destination.Path(), nullptr, m_files, refused);
    EXPECT_EQ(RunCopy(copy, 0), ui::IDOK);
  }
  {
    const std::vector<std::string> present(m_files.begin(), m_files.begin() + 3);
    CCopyProgramDlg copy(m_source.Path(), m_destination.Path(), nullptr, present, refused);
    EXPECT_EQ(RunCopy(copy, 0), ui::IDOK);
  }
  EXPECT_FALSE(fs::exists(m_destination / "a.txt"));
  EXPECT_FALSE(fs::exists(m_destination.Path() / "BMP" / "c.bmp"));

  // The folders writable, a file in one that is not: that file is told by its name.
  for (const fs::path& folder : readOnly.folders)
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  fakes::TempFolder::Write(m_destination / "b.txt", "old b");
  fs::permissions(m_destination / "b.txt", fs::perms::owner_write | fs::perms::group_write,
                  fs::perm_options::remove);
  const CopyFileCall fileRefused = [](const fs::path& from, const fs::path& to) -> std::error_code {
    std::error_code error;
    const bool writable =
        (fs::status(to, error).permissions() & fs::perms::owner_write) != fs::perms::none;
    if (::geteuid() == 0 && fs::exists(to) && !writable)
      return std::make_error_code(std::errc::permission_denied);
    return CopyFileOver(from, to);
  };
  {
    const std::vector<std::string> present(m_files.begin(), m_files.begin() + 3);
    CCopyProgramDlg copy(m_source.Path(), m_destination.Path(), nullptr, present, fileRefused);
    EXPECT_EQ(RunCopy(copy, 66), ui::IDOK);
  }
  EXPECT_EQ(fakes::TempFolder::Read(m_destination / "a.txt"), "new a");
  EXPECT_EQ(fakes::TempFolder::Read(m_destination / "b.txt"), "old b");

  const std::string folders = "These folders could not be written: Permission denied.\n" +
                              m_destination.Dir() + "\n" + m_destination.Dir() + "BMP/";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "4 of the 4 files could not be copied.\n\n" + folders +
                             "\n\nmissing.txt: No such file or directory",
                         "3 of the 3 files could not be copied.\n\n" + folders,
                         "1 of the 3 files could not be copied: Permission denied.\n\nb.txt"}));
  ExpectErrorBoxes();
}

// A destination folder that could not be made: the files that find no folder are told by that
// folder and the reason it was not made, not as missing; a file of a folder that is there keeps
// its own.
TEST_F(CopyDialogTest, AFolderThatCouldNotBeMadeIsNamedWithItsReason) {
  const std::string notThere = m_destination.Dir() + "not-there/";
  CCopyProgramDlg copy(m_source.Path(), notThere, nullptr, m_files);
  copy.SetFolderError({notThere, std::make_error_code(std::errc::permission_denied)});
  EXPECT_EQ(RunCopy(copy, 0), ui::IDOK);
  CCopyProgramDlg partly(m_source.Path(), m_destination.Path(), nullptr, m_files);
  partly.SetFolderError(
      {m_destination.Dir() + "BMP/", std::make_error_code(std::errc::read_only_file_system)});
  EXPECT_EQ(RunCopy(partly, 50), ui::IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "4 of the 4 files could not be copied.\n\nThis folder could not be "
                         "made: Permission denied.\n" +
                             notThere,
                         "2 of the 4 files could not be copied.\n\nThis folder could not be "
                         "made: Read-only file system.\n" +
                             m_destination.Dir() +
                             "BMP/\n\nmissing.txt: No such file or "
                             "directory"}));
}

TEST(CopyProgramTest, TheFailureMessageNamesTheFilesTheReasonAndCountsBeyondTen) {
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
  std::vector<CopyFailure> failed;
  for (int i = 1; i <= 12; ++i)
    failed.push_back(OwnFailure("BMP/f" + std::to_string(i) + ".bmp", denied));
  EXPECT_EQ(CopyFailureText(422, {OwnFailure("alarm.wav", denied)}),
            QStringLiteral("1 of the 422 files could not be copied: Permission denied.\n\n"
                           "alarm.wav"));
  EXPECT_EQ(CopyFailureText(422, std::vector<CopyFailure>(failed.begin(), failed.begin() + 10)),
            QStringLiteral("10 of the 422 files could not be copied: Permission denied.\n\n"
                           "BMP/f1.bmp\nBMP/f2.bmp\nBMP/f3.bmp\nBMP/f4.bmp\nBMP/f5.bmp\n"
                           "BMP/f6.bmp\nBMP/f7.bmp\nBMP/f8.bmp\nBMP/f9.bmp\nBMP/f10.bmp"));
  EXPECT_EQ(CopyFailureText(422, failed),
            QStringLiteral("12 of the 422 files could not be copied: Permission denied.\n\n"
                           "BMP/f1.bmp\nBMP/f2.bmp\nBMP/f3.bmp\nBMP/f4.bmp\nBMP/f5.bmp\n"
                           "BMP/f6.bmp\nBMP/f7.bmp\nBMP/f8.bmp\nBMP/f9.bmp\nBMP/f10.bmp\n"
                           "and 2 more"));
  // Reasons that differ: each name with its own.
  failed[1].error = full;
  const QString eachWithItsOwn = QStringLiteral(
      "BMP/f1.bmp: Permission denied\nBMP/f2.bmp: No space left on device\n"
      "BMP/f3.bmp: Permission denied\nBMP/f4.bmp: Permission denied\n"
      "BMP/f5.bmp: Permission denied\nBMP/f6.bmp: Permission denied\n"
      "BMP/f7.bmp: Permission denied\nBMP/f8.bmp: Permission denied\n"
      "BMP/f9.bmp: Permission denied\nBMP/f10.bmp: Permission denied\n"
      "and 2 more");
  EXPECT_EQ(CopyFailureText(422, failed),
            QStringLiteral("12 of the 422 files could not be copied.\n\n") + eachWithItsOwn);
  // Files kept out by their folders: each folder once, by cause and reason, before the names of
  // the files that failed for reasons of their own, which alone are listed and counted on.
  const std::error_code exists = std::make_error_code(std::errc::file_exists);
  const std::string top = "/media/USB/MPEG4 Telvora/";
  std::vector<CopyFailure> folders = {
      {"kavelin", denied, CopyCause::kFolderNotWritten, top},
      {"BMP/LOGIN/a.bmp", exists, CopyCause::kFolderNotMade, top + "BMP/LOGIN/"},
      {"alarm.wav", denied, CopyCause::kFolderNotWritten, top},
      {"BMP/LOGIN/b.bmp", exists, CopyCause::kFolderNotMade, top + "BMP/LOGIN/"}};
  EXPECT_EQ(CopyFailureText(422, folders),
            QStringLiteral("4 of the 422 files could not be copied.\n\n"
                           "This folder could not be written: Permission denied.\n"
                           "/media/USB/MPEG4 Telvora/\n\n"
                           "This folder could not be made: File exists.\n"
                           "/media/USB/MPEG4 Telvora/BMP/LOGIN/"));
  folders.push_back({"BMP/x.bmp", denied, CopyCause::kFolderNotWritten, top + "BMP/"});
  folders.insert(folders.end(), failed.begin(), failed.end());
  EXPECT_EQ(CopyFailureText(422, folders),
            QStringLiteral("17 of the 422 files could not be copied.\n\n"
                           "These folders could not be written: Permission denied.\n"
                           "/media/USB/MPEG4 Telvora/\n/media/USB/MPEG4 Telvora/BMP/\n\n"
                           "This folder could not be made: File exists.\n"
                           "/media/USB/MPEG4 Telvora/BMP/LOGIN/\n\n") +
                eachWithItsOwn);
}

// The program folder as the build leaves it: every file of the installation is there but the
// two the program writes when it first saves them, and the copy takes them all, the alarm sound
// too, with no failure told.
TEST_F(CopyDialogTest, TheBuildsProgramFolderCopiesWhole) {
  const fs::path programs = QCoreApplication::applicationDirPath().toStdString();
  const std::vector<std::string> files = CopyProgramFileList();
  std::vector<std::string> absent;
  for (const std::string& file : files) {
    if (!fs::exists(programs / file))
      absent.push_back(file);
  }
  std::vector<std::string> failures;
  std::vector<CopyFailure> told;
  std::size_t notWrittenYet = 0;
  for (const std::string& file : absent) {
    EXPECT_TRUE(file == "kavelin" || WrittenOnFirstUse(file)) << file;
    if (WrittenOnFirstUse(file)) {
      ++notWrittenYet;
    } else {
      failures.push_back(file);
      told.push_back(OwnFailure(file, std::make_error_code(std::errc::no_such_file_or_directory)));
    }
  }
  const std::size_t toCopy = files.size() - notWrittenYet;
  CCopyProgramDlg copy(programs, m_destination.Path(), nullptr, files);
  fs::create_directories(m_destination.Path() / "BMP" / "LOGIN");
  EXPECT_EQ(RunCopy(copy, CopiedPercent(toCopy - failures.size(), toCopy)), ui::IDOK);
  EXPECT_EQ(copy.Failed(), failures);
  EXPECT_EQ(fakes::TempFolder::Read(m_destination / "alarm.wav"),
            fakes::TempFolder::Read(programs / "alarm.wav"));
  EXPECT_EQ(Boxes(), told.empty()
                         ? std::vector<std::string>{}
                         : std::vector<std::string>{CopyFailureText(toCopy, told).toStdString()});
}

// A first run has not saved its settings nor its address book yet: the copy skips them without
// a word, but a settings file that is there and cannot be copied is still told.
TEST_F(CopyDialogTest, FilesNotWrittenYetAreNoFailure) {
  const std::vector<std::string> files = {"a.txt", "Setting.ini", "IPRecord.dat"};
  {
    CCopyProgramDlg copy(m_source.Path(), m_destination.Path(), nullptr, files);
    EXPECT_EQ(RunCopy(copy), ui::IDOK);
    EXPECT_TRUE(copy.Failed().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(fs::exists(m_destination / "Setting.ini"));
  }
  // Nothing copied of the two files there were to copy: the box and the progress count those
  // two, not the address book that is not there (no "2 of the 3", no 33 %).
  fakes::TempFolder::Write(m_source / "Setting.ini", "[ZRC604]\n");
  CCopyProgramDlg copy(m_source.Path(), m_destination.Path() / "not-there", nullptr, files);
  EXPECT_EQ(RunCopy(copy, 0), ui::IDOK);
  EXPECT_EQ(copy.Failed(), (std::vector<std::string>{"a.txt", "Setting.ini"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"2 of the 2 files could not be copied: No such file "
                                              "or directory.\n\na.txt\nSetting.ini"});
}

TEST_F(CopyDialogTest, TheSourceAsDestinationIsLeftWhole) {
  CCopyProgramDlg copy(m_source.Path(), m_source.Path(), nullptr, m_files);
  EXPECT_EQ(RunCopy(copy, 75), ui::IDOK);
  EXPECT_EQ(fakes::TempFolder::Read(m_source / "a.txt"), "new a");
  EXPECT_EQ(fakes::TempFolder::Read(m_source.Path() / "BMP" / "c.bmp"), "picture");
  EXPECT_EQ(copy.FailedCount(), 1u);  // the missing file only
}

class CopyButtonTest : public login_test::LoginUiTest {
 protected:
  void SetUp() override {
    LoginUiTest::SetUp();
    m_runner->ScriptHandler(QStringLiteral("CDestinationPathDlg"), [this](ui::UiDialog& dialog) {
      auto& browser = static_cast<CDestinationPathDlg&>(dialog);
      m_startPaths.push_back(browser.GetPath());
      browser.SetPath(m_chosen);
      return m_browserResult;
    });
    m_runner->ScriptHandler(QStringLiteral("CCopyProgramDlg"), [this](ui::UiDialog& dialog) {
      auto& copy = static_cast<CCopyProgramDlg&>(dialog);
      m_copies.emplace_back(copy.Source(), copy.Destination());
      m_folderErrors.push_back(copy.FolderError());
      if (!m_runCopy)
        return ui::IDOK;
      return RunModalWith(copy, [&] {
        m_ticks.Fire(copy, kCopyTimer);
        qobject_cast<QPushButton*>(copy.GetDlgItem(ui::IDOK))->click();
      });
    });
    m_dialog = std::make_unique<LoginDialog>(ports::LoginEngine::Defaults());
    m_dialog->InitForPicture();
  }
  void TearDown() override {
    m_dialog.reset();
    LoginUiTest::TearDown();
  }
  void ClickCopy() {
    auto* button = qobject_cast<CVtxButton*>(m_dialog->GetDlgItem(IDC_TOOL_COPY));
    ASSERT_NE(button, nullptr);
    button->click();
  }

  std::shared_ptr<ui::testing::ScriptedModalRunner> m_runner =
      std::make_shared<ui::testing::ScriptedModalRunner>();
  ui::testing::ScopedModalRunner m_scopedRunner{m_runner};
  std::unique_ptr<LoginDialog> m_dialog;
  fakes::TempFolder m_target;
  std::string m_chosen;
  int m_browserResult = ui::IDOK;
  std::vector<std::string> m_startPaths;
  std::vector<std::pair<fs::path, fs::path>> m_copies;
  std::vector<CopyFolderError> m_folderErrors;
  // The copy dialog runs, its timer fired by hand, instead of being answered at once.
  bool m_runCopy = false;
  fakes::HandTicks m_ticks;
};

TEST_F(CopyButtonTest, CreatesTheProgramFoldersAndCopiesIntoThem) {
  m_browserResult = ui::IDCANCEL;
  m_chosen = m_target.Dir();
  ClickCopy();
  EXPECT_TRUE(m_copies.empty());
  EXPECT_FALSE(fs::exists(m_target.Path() / "MPEG4 Telvora"));

  m_browserResult = ui::IDOK;
  m_chosen = m_target.Path().string();  // without its "/": one is added
  ClickCopy();
  ClickCopy();  // the folders exist by now: the copy still runs
  EXPECT_EQ(m_startPaths, (std::vector<std::string>{"/", "/", "/"}));
  EXPECT_TRUE(fs::is_directory(m_target.Path() / "MPEG4 Telvora" / "BMP" / "LOGIN"));
  ASSERT_EQ(m_copies.size(), 2u);
  for (const auto& [source, destination] : m_copies) {
    EXPECT_EQ(source, SettingsProgramFolder());
    EXPECT_EQ(destination.string(), m_target.Dir() + "MPEG4 Telvora/");
  }
  EXPECT_EQ(m_folderErrors, (std::vector<CopyFolderError>{{}, {}}));
}

// A folder where the program folder cannot be made (a file in the way, a folder gone since it
// was picked; a folder the operator may not write by hand): the copy still runs, is given that
// folder and the reason, and its box names the folder under the chosen one that could not be
// made, the system's reason after it, not the files that then found no folder.
TEST_F(CopyButtonTest, AProgramFolderThatCannotBeMadeIsNamedInTheBox) {
  fakes::TempFolder::Write(m_target / "plain", "a file, not a folder");
  m_runCopy = true;
  // Every file of the installation there is to copy finds no folder.
  std::size_t files = 0;
  for (const std::string& file : CopyProgramFileList())
    files += !WrittenOnFirstUse(file) || fs::exists(fs::path(SettingsProgramFolder()) / file);
  const std::string none = std::to_string(files) + " of the " + std::to_string(files) +
                           " files could not be copied.\n\n";
  struct Case {
    const char* chosen;
    std::errc error;
    const char* reason;
  };
  for (const Case& c :
       {Case{"plain", std::errc::not_a_directory, "Not a directory"},
        Case{"gone", std::errc::no_such_file_or_directory, "No such file or directory"}}) {
    SCOPED_TRACE(c.chosen);
    m_copies.clear();
    m_folderErrors.clear();
    const std::size_t boxesBefore = Boxes().size();
    m_chosen = (m_target.Path() / c.chosen).string();
    ClickCopy();
    ASSERT_EQ(m_copies.size(), 1u);
    const std::string folder = m_chosen + "/MPEG4 Telvora/";
    EXPECT_EQ(m_copies[0].second.string(), folder);
    EXPECT_EQ(m_folderErrors,
              (std::vector<CopyFolderError>{{folder, std::make_error_code(c.error)}}));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back(), none + "This folder could not be made: " + c.reason + ".\n" + folder);
  }
}

}  // namespace
