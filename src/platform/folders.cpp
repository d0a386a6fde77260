/*
 * Finds the program and Desktop folders, with test overrides held in one mutex-guarded static, and
 * offers small file helpers. WriteFileAtomically writes a hidden temporary named with the process
 * id, locked while it is written, syncs it and renames it over the target.
 * RemoveAtomicWriteLeftovers scans the target's folder and uses AtomicWriteTempPid to find such
 * temporaries. It deletes those whose process is gone, and those of the earlier naming that are
 * old enough, as long as no one holds a lock on them.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/disk_sync.h"
#include "platform/file_descriptor.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Guarded by mutex; an empty path means no override is set.
struct FolderOverrides {
  std::mutex mutex;
  fs::path program;
  fs::path desktop;
};

FolderOverrides& Overrides() {
  static FolderOverrides overrides;
  return overrides;
}

fs::path HomeFolder() {
  // An empty HOME is treated as unset, so the password database is tried next.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

// Unlike AllAt, only a negative result ends the loop; a short write goes on with the rest from the
// current file position.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

fs::path ProgramFolder() {
  {
    // The lock covers only the override check and is released before the filesystem queries.
    std::lock_guard lock(Overrides().mutex);
    if (!Overrides().program.empty()) {
      return Overrides().program;
    }
  }
  std::error_code error;
  // When the link to the running executable cannot be read, the current working folder is returned
  // instead.
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) {
    return fs::current_path(error);
  }
  return exe.parent_path();
}

void SetProgramFolder(const fs::path& folder) {
  std::lock_guard lock(Overrides().mutex);
  Overrides().program = folder;
}

fs::path DesktopFolder() {
  {
    std::lock_guard lock(Overrides().mutex);
    if (!Overrides().desktop.empty()) {
      return Overrides().desktop;
    }
  }
  if (const char* xdg = std::getenv("XDG_DESKTOP_DIR"); xdg != nullptr && *xdg != '\0') {
    return xdg;
  }
  return HomeFolder() / "Desktop";
}

void SetDesktopFolder(const fs::path& folder) {
  std::lock_guard lock(Overrides().mutex);
  Overrides().desktop = folder;
}

bool FileExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool CreateFolders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // Errors of create_directories are ignored: a folder that already existed, or one another
  // process made meanwhile, still counts as success.
  return IsDirectory(folder);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    return std::nullopt;
  }
  struct stat info {};
  // Only regular files are read; a folder, pipe or device is refused.
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (got == 0) {
      return data;
    }
    // Checked before appending, so a file of exactly maxBytes is accepted; e.g. maxBytes 100 with
    // 90 held and 20 more read fails.
    if (data.size() + static_cast<std::size_t>(got) > maxBytes) {
      return std::nullopt;
    }
    data.insert(data.end(), chunk, chunk + got);
  }
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') {
    folder.push_back('/');
  }
  return folder;
}

bool WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> data) {
  // The temporary lies in the target's folder so that the rename stays within one file system.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // E.g. for /d/a.cfg in process 42 this gives /d/.a.cfg.42.XXXXXX, which mkostemp fills in and
  // opens.
  std::string pattern =
      (folder / ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".XXXXXX"))
          .string();
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.Get() < 0) {
    return false;
  }
  // While it is written (its sync may take long on a slow disk): a start on another machine that
  // shares the folder, where the process id names no process, sees the lock and leaves it.
  (void)Flock(fd.Get(), LOCK_EX | LOCK_NB);
  const fs::path temporary = pattern;
  struct stat existing {};
  // Keeps the permission bits of an existing target; a new file gets 0644 rather than mkostemp's
  // 0600.
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd.Get(), mode) == 0;
  ok = ok && WriteAll(fd.Get(), data) && SyncToDisk(fd.Get(), SyncKind::kAll);
  // Close runs even after an earlier failure and its result counts, since a late write error may
  // only show there.
  ok = fd.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Makes the rename itself durable; a failure here leaves a complete file either way.
  if (FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      dir.Get() >= 0) {
    (void)SyncToDisk(dir.Get(), SyncKind::kAll);
  }
  return true;
}

// Parses ".<target>.", then optionally "<pid>.", then six letters or digits; e.g. for a.cfg,
// ".a.cfg.42.Ab3xYz" gives 42, ".a.cfg.Ab3xYz" gives 0, and ".a.cfg.042.Ab3xYz" gives nothing.
std::optional<int> AtomicWriteTempPid(std::string_view name, std::string_view target) {
  constexpr std::size_t kRandomChars = 6;  // what mkstemp puts in place of its XXXXXX
  const std::string prefix = "." + std::string(target) + ".";
  if (name.size() < prefix.size() + kRandomChars || name.substr(0, prefix.size()) != prefix) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(prefix.size());
  const std::string_view random = rest.substr(rest.size() - kRandomChars);
  const auto isLetterOrDigit = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (!std::all_of(random.begin(), random.end(), isLetterOrDigit)) {
    return std::nullopt;
  }
  rest.remove_suffix(kRandomChars);
  if (rest.empty()) {
    return 0;  // the earlier naming
  }
  if (rest.back() != '.') {
    return std::nullopt;
  }
  rest.remove_suffix(1);
  int pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // A leading zero, a non-digit, an overflow or a non-positive id is refused, so only the decimal
  // text to_string gives for a real id passes.
  if (rest.empty() || rest.front() == '0' || error != std::errc() ||
      end != rest.data() + rest.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

namespace {

// Whether a process of id pid runs here, or may (one of another user's answers EPERM).
bool ProcessMayRun(int pid) {
  // Signal 0 only checks for the process; any failure other than ESRCH, such as EPERM, counts as
  // possibly running.
  return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Removes the file at path when it is a regular file that nobody holds a lock on, changed at
// least minimumAge seconds ago, and its name still names the file looked at.
bool RemoveUnlockedLeftover(const fs::path& path, std::int64_t minimumAge) {
  // For writing, as a lock on a network share needs.
  const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps the open from blocking on a FIFO;
  // every check must pass before the lock is tried.
  struct stat opened {};
  if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      static_cast<std::int64_t>(std::time(nullptr)) - opened.st_mtime < minimumAge ||
      Flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  // The device and inode from lstat must match the opened file, so a different file moved to the
  // name meanwhile is not the one unlinked.
  struct stat named {};
  return ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino && ::unlink(path.c_str()) == 0;
}

}  // namespace

std::vector<std::string> RemoveAtomicWriteLeftovers(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string target = path.filename().string();
  std::vector<std::string> removed;
  std::error_code error;
  // An iteration error ends the scan quietly; the names removed so far are still returned.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::optional<int> pid = AtomicWriteTempPid(name, target);
    // Names of a process that may still run are skipped; 0 (earlier naming) goes on to the age
    // test instead.
    if (!pid || (*pid != 0 && ProcessMayRun(*pid))) {
      continue;
    }
    // A leftover named by a process id needs no age, since its process is gone; one of the earlier
    // naming must be unchanged for kAtomicWriteLeftoverAgeSeconds.
    if (RemoveUnlockedLeftover(it->path(), *pid == 0 ? kAtomicWriteLeftoverAgeSeconds : 0)) {
      removed.push_back(name);
    }
  }
  return removed;
}

std::optional<std::uint64_t> DiskFreeBytes(const fs::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize; e.g. 1000 blocks
  // of 4096 bytes give 4096000.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace platform
