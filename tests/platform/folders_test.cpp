/*
 * Exercises the platform file helpers: locating the program and desktop folders, creating folders,
 * reading a whole file within a size limit, replacing a file atomically, and clearing leftovers
 * from interrupted writes, plus free disk space. Atomic replacement writes a temporary file, syncs
 * it, renames it over the target and then syncs the folder. Several tests intercept the syncs
 * through SetSyncCall. The temporary names carry the writer's process id, which AtomicWriteTempPid
 * reads back and RemoveAtomicWriteLeftovers uses to decide what it may delete. The folder and sync
 * overrides apply to the whole process, so each test clears them with an empty value before it
 * ends.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/other_process.h"
#include "fakes/temp_folder.h"
#include "platform/disk_sync.h"

namespace platform {
namespace {

using fakes::TempFolder;

// Copies the characters byte for byte, so the result compares directly with what ReadWholeFile
// returns.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(FoldersTest, ProgramFolderIsTheExecutablesFolderUnlessSet) {
  const auto real = ProgramFolder();
  EXPECT_TRUE(IsDirectory(real));
  TempFolder folder;
  SetProgramFolder(folder.Path());
  EXPECT_EQ(ProgramFolder(), folder.Path());
  // An empty path removes the override and the executable's own folder comes back.
  SetProgramFolder({});
  EXPECT_EQ(ProgramFolder(), real);
}

TEST(FoldersTest, DesktopFolderFromXdgThenHome) {
  const char* savedXdg = std::getenv("XDG_DESKTOP_DIR");
  const std::string xdg = savedXdg ? savedXdg : "";
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";

  // XDG_DESKTOP_DIR wins while it is set; once it is unset the result is HOME plus "/Desktop".
  setenv("XDG_DESKTOP_DIR", "/tmp/xdg-desk", 1);
  EXPECT_EQ(DesktopFolder(), std::filesystem::path("/tmp/xdg-desk"));
  unsetenv("XDG_DESKTOP_DIR");
  setenv("HOME", "/home/operator", 1);
  EXPECT_EQ(DesktopFolder(), std::filesystem::path("/home/operator/Desktop"));
  // An injected folder takes precedence over both environment variables until it is cleared.
  SetDesktopFolder("/tmp/injected");
  EXPECT_EQ(DesktopFolder(), std::filesystem::path("/tmp/injected"));
  SetDesktopFolder({});

  // XDG_DESKTOP_DIR is set again only if it existed before, because it was already unset above.
  if (savedXdg) {
    setenv("XDG_DESKTOP_DIR", xdg.c_str(), 1);
  }
  if (savedHome) {
    setenv("HOME", home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(FoldersTest, ExistsDirectoryAndCreate) {
  TempFolder folder;
  const auto nested = folder / "a/b/c";
  EXPECT_FALSE(FileExists(nested));
  EXPECT_TRUE(CreateFolders(nested));
  EXPECT_TRUE(IsDirectory(nested));
  // Creating a folder that already exists still counts as success.
  EXPECT_TRUE(CreateFolders(nested));  // already there
  TempFolder::Write(folder / "file", "x");
  EXPECT_TRUE(FileExists(folder / "file"));
  EXPECT_FALSE(IsDirectory(folder / "file"));
  // Creation fails when part of the path is a regular file.
  EXPECT_FALSE(CreateFolders(folder / "file" / "sub"));
}

TEST(FoldersTest, ReadWholeFileBoundsAndFailures) {
  TempFolder folder;
  TempFolder::Write(folder / "data", "hello");
  EXPECT_EQ(ReadWholeFile(folder / "data"), Bytes("hello"));
  // The limit is inclusive: a 5-byte file reads with a limit of 5 and fails with a limit of 4.
  EXPECT_EQ(ReadWholeFile(folder / "data", 5), Bytes("hello"));
  EXPECT_FALSE(ReadWholeFile(folder / "data", 4).has_value());  // larger than allowed
  TempFolder::Write(folder / "empty", "");
  // An empty file gives an empty vector rather than no value, so it can be told apart from a
  // missing file.
  EXPECT_EQ(ReadWholeFile(folder / "empty"), std::vector<std::uint8_t>());
  EXPECT_FALSE(ReadWholeFile(folder / "missing").has_value());
  EXPECT_FALSE(ReadWholeFile(folder.Path()).has_value());  // a folder
}

TEST(FoldersTest, WriteFileAtomicallyReplacesWholeAndKeepsMode) {
  TempFolder folder;
  const auto file = folder / "IPRecord.dat";
  ASSERT_TRUE(WriteFileAtomically(file, Bytes("first version, long")));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The shorter second write leaves nothing of the longer first content, and the 0640 mode set in
  // between carries over to the new file.
  ASSERT_TRUE(WriteFileAtomically(file, Bytes("second")));
  EXPECT_EQ(TempFolder::Read(file), "second");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // no temporary file left
}

TEST(FoldersTest, WriteFileAtomicallyFailureLeavesOldFile) {
  TempFolder folder;
  EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "f", Bytes("x")));
  // The target is a folder: rename fails, nothing left behind.
  CreateFolders(folder / "dir");
  // Renaming onto a folder fails, and the folder stays as it was.
  EXPECT_FALSE(WriteFileAtomically(folder / "dir", Bytes("x")));
  EXPECT_TRUE(IsDirectory(folder / "dir"));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// The name a descriptor of this process was opened by.
std::string NameOf(int fd) {
  std::error_code error;
  // The error_code overload does not throw; on failure the path is empty, so the name is empty
  // too.
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error)
      .filename()
      .string();
}

// The file's data is on the disk before it takes the old file's name, and the rename is synced
// in its folder after: a power cut leaves the old file or the new one whole. The temporary file
// is named with the writing process.
TEST(FoldersTest, WriteFileAtomicallySyncsTheFileThenTheRenameInItsFolder) {
  TempFolder folder;
  const auto file = folder / "Setting.ini";
  TempFolder::Write(file, "old");
  std::mutex lock;
  std::vector<std::string> log;
  // Each sync is logged with the kind of object synced, the name it was opened by, and the
  // target's content at that moment.
  SetSyncCall([&](int fd, SyncKind kind) {
    struct stat info {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    const std::lock_guard guard(lock);
    log.push_back(std::string(S_ISDIR(info.st_mode) ? "folder " : "file ") + NameOf(fd) + " " +
                  TempFolder::Read(file));
    EXPECT_EQ(kind, SyncKind::kAll);
    return 0;
  });
  EXPECT_TRUE(WriteFileAtomically(file, Bytes("new")));
  SetSyncCall({});
  ASSERT_EQ(log.size(), 2u);
  // Removes the 5-character "file " prefix and the 4-character " old" suffix; for example, "file
  // .Setting.ini.4321.aB3xZ9 old" gives ".Setting.ini.4321.aB3xZ9".
  const std::string temp = log[0].substr(5, log[0].size() - 5 - 4);
  EXPECT_EQ(AtomicWriteTempPid(temp, "Setting.ini"), ::getpid()) << temp;
  // The first sync is on the temporary file while the target still reads "old", so the data is on
  // disk before the rename.
  EXPECT_EQ(log[0], "file " + temp + " old");
  // The second sync is on the folder, made after the rename, when the target already reads "new".
  EXPECT_EQ(log[1], "folder " + folder.Path().filename().string() + " new");
}

// A sync that fails (a disk that gave up) leaves the old file as it was and no temporary file.
TEST(FoldersTest, WriteFileAtomicallyWhoseSyncFailsLeavesTheOldFile) {
  TempFolder folder;
  const auto file = folder / "IPRecord.dat";
  TempFolder::Write(file, "old");
  SetSyncCall([](int, SyncKind) {
    errno = EIO;
    return -1;
  });
  EXPECT_FALSE(WriteFileAtomically(file, Bytes("new")));
  SetSyncCall({});
  EXPECT_EQ(TempFolder::Read(file), "old");
  // Only the original file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(FoldersTest, AtomicWriteTempPidReadsOnlyTheNamesOfTheWrite) {
  // A name with a process id gives that id; the pid-less earlier naming gives 0, even when its
  // suffix is all digits; any other name, or a leading zero, a sign, an overflowing id or an empty
  // id, gives no value.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {".Setting.ini.4321.aB3xZ9", 4321},
      {".Setting.ini.aB3xZ9", 0},  // the earlier naming
      {".Setting.ini.123456", 0},
      {".Setting.ini.4321.aB3xZ", std::nullopt},
      {".Setting.ini.4321.aB3-Z9", std::nullopt},
      {".Setting.ini.04321.aB3xZ9", std::nullopt},
      {".Setting.ini.-4321.aB3xZ9", std::nullopt},
      {".Setting.ini.99999999999.aB3xZ9", std::nullopt},
      {".Setting.ini.x.aB3xZ9", std::nullopt},
      {".Setting.ini..aB3xZ9", std::nullopt},
      {"Setting.ini.4321.aB3xZ9", std::nullopt},
      {".Setting.ini", std::nullopt},
      {".Setting.ini.bak", std::nullopt},
      {".CtrlFile.ini.4321.aB3xZ9", std::nullopt},
  };
  for (const auto& [name, pid] : cases) {
    EXPECT_EQ(AtomicWriteTempPid(name, "Setting.ini"), pid) << name;
  }
}

// A start removes what cut writes of the file left: the temporary files of processes that no
// longer run, and those of the earlier naming that have not changed for long. Never one a
// process that runs may still be writing (its own, another's, one locked by a writer on another
// machine), nor anything that is no regular file or is not the file's.
TEST(FoldersTest, RemoveAtomicWriteLeftoversRemovesOnlyWhatCutWritesLeft) {
  TempFolder folder;
  const pid_t child = fakes::EndedProcessId();
  ASSERT_GT(child, 0);
  const std::string ended = std::to_string(child);  // a process that ran and no longer does
  const std::string self = std::to_string(::getpid());
  // Writes a file and, when an age is given, moves its access and modification times back by that
  // many seconds.
  const auto make = [&](const std::string& name, std::time_t age = 0) {
    TempFolder::Write(folder / name, "x");
    if (age != 0) {
      const timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
      EXPECT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    }
  };
  make("Setting.ini");
  make(".Setting.ini." + ended + ".aB3xZ9");
  make(".Setting.ini." + ended + ".Locked");
  make(".Setting.ini." + self + ".aB3xZ9");
  // Process 1 is running, so its temporary file is kept.
  make(".Setting.ini.1.aB3xZ9");  // init runs
  // An earlier-naming leftover is removed only when it is older than
  // kAtomicWriteLeftoverAgeSeconds; the 5-second one below is kept.
  make(".Setting.ini.OldOne", kAtomicWriteLeftoverAgeSeconds + 60);
  make(".Setting.ini.NewOne", 5);
  make(".CtrlFile.ini." + ended + ".aB3xZ9");
  make("Setting.ini.bak", kAtomicWriteLeftoverAgeSeconds + 60);
  // A folder and a symbolic link are kept even though their names match a process that has ended.
  std::filesystem::create_directory(folder / (".Setting.ini." + ended + ".Folder"));
  std::filesystem::create_symlink(folder / "Setting.ini",
                                  folder / (".Setting.ini." + ended + ".Linked"));
  const int held = ::open((folder / (".Setting.ini." + ended + ".Locked")).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // An exclusive lock on a file named for a process that has ended marks a writer that may still
  // be active, so that file is kept.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Returns the names it removed; the list is sorted because directory order is not fixed.
  std::vector<std::string> removed = RemoveAtomicWriteLeftovers(folder / "Setting.ini");
  ::close(held);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed,
            (std::vector<std::string>{".Setting.ini." + ended + ".aB3xZ9", ".Setting.ini.OldOne"}));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"Setting.ini",
                                       ".Setting.ini." + ended + ".Locked",
                                       ".Setting.ini." + self + ".aB3xZ9",
                                       ".Setting.ini.1.aB3xZ9",
                                       ".Setting.ini.NewOne",
                                       ".CtrlFile.ini." + ended + ".aB3xZ9",
                                       "Setting.ini.bak",
                                       ".Setting.ini." + ended + ".Folder",
                                       ".Setting.ini." + ended + ".Linked"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST(FoldersTest, DiskFreeBytes) {
  TempFolder folder;
  const auto free = DiskFreeBytes(folder.Path());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  // A path that does not exist gives no value instead of a byte count.
  EXPECT_FALSE(DiskFreeBytes(folder / "missing").has_value());
}

}  // namespace
}  // namespace platform
