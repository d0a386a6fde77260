#include "media/alarm_db/alarm_data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/trace.h"
#include "platform/disk_sync.h"
#include "platform/file_descriptor.h"

namespace {

// The stamp of the file open as fd, which it keeps open (through a descriptor of its own).
bool Stamp(int fd, AlarmDataFileStamp* stamp) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return false;
  }
  stamp->open = std::make_shared<platform::FileDescriptor>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  stamp->device = info.st_dev;
  stamp->inode = info.st_ino;
  stamp->size = info.st_size;
  stamp->modifiedNs = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
  return stamp->open->Get() >= 0;
}

// Reads fd from where it stands to its end or to maxBytes, whichever comes first.
bool ReadAll(int fd, std::size_t sizeHint, std::size_t maxBytes, std::vector<std::uint8_t>* out) {
  // Room for the most there can be, so that a list grown by its caller is not copied again (only
  // what is used is ever touched); a byte more than the size the file had, so that its end is met
  // without another pass.
  out->reserve(maxBytes);
  out->resize(std::min(sizeHint + 1, maxBytes));
  std::size_t got = 0;
  for (;;) {
    if (got == out->size()) {
      if (got == maxBytes) {
        break;
      }
      out->resize(std::min(got + std::max<std::size_t>(got, 1 << 16), maxBytes));
    }
    const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  out->resize(got);
  return true;
}

// Opens path for reading when it names a regular file (no FIFO: one nothing writes into would hold
// the open or the read for ever); else -1 with errno set (EINVAL for no regular file).
int OpenRegular(const std::string& path, int extraFlags, struct stat* info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    return -1;
  }
  if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Removes name, the temporary file of another process's rewrite, when that process ended in its
// rewrite (a crash, a kill, a power cut). Called only while this process holds the lock file, so
// no copy that took it is in a rewrite. The file is kept
// - when a process of its id runs here, or may (another user's): also an unrelated process that
//   got the id of the ended one, until it ends in turn, as nothing tells it from another copy of
//   the program; a leftover kept a while longer does no harm, a live rewrite's file removed would;
// - when some process holds a lock on it: its writer runs where the id means nothing here (on
//   another machine sharing the folder, in another process-id namespace);
// - when it is no regular file or cannot be opened for writing.
void RemoveIfLeftOver(const std::string& dir, const std::string& name, int pid) {
  if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) {
    return;
  }
  const std::string path = dir + name;
  // For writing, as a lock on a network share needs.
  const platform::FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      platform::Flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    return;
  }
  // The name still names the file locked.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return;
  }
  if (::unlink(path.c_str()) == 0) {
    DebugPrint("CAlarmDatabase: %s removed, left by process %d, which no longer runs\n",
               path.c_str(), pid);
  }
}

}  // namespace

AlarmDataLock::AlarmDataLock(const std::string& path, platform::IClock& clock, std::uint32_t since,
                             std::uint32_t waitMs)
    : m_file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  if (m_file.Get() < 0) {
    DebugPrint("CAlarmDatabase: lock file %s not opened (errno %d)\n", path.c_str(), errno);
    return;
  }
  for (;;) {
    if (platform::Flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0) {
      m_held = true;
      return;
    }
    if (errno != EWOULDBLOCK) {
      DebugPrint("CAlarmDatabase: lock file %s not locked (errno %d)\n", path.c_str(), errno);
      return;
    }
    const std::uint32_t waited = platform::TickElapsed(since, clock.Ticks());
    if (waited >= waitMs) {
      DebugPrint(
          "CAlarmDatabase: lock file %s held by another process for %u ms, going on without it\n",
          path.c_str(), waited);
      return;
    }
    clock.Sleep(std::min(kAlarmDataLockRetryMs, waitMs - waited));
  }
}

void AlarmDataLock::Release() {
  m_file.Close();
  m_held = false;
}

std::optional<int> AlarmDataTempFilePid(std::string_view name) {
  const std::string_view prefix = kAlarmDataFileName;
  const std::string_view suffix = ".tmp";
  if (name.size() <= prefix.size() + 1 + suffix.size() || !name.starts_with(prefix) ||
      name[prefix.size()] != '.' || !name.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(prefix.size() + 1, name.size() - prefix.size() - 1 - suffix.size());
  if (digits.front() < '1' || digits.front() > '9') {
    return std::nullopt;
  }
  int pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return pid;
}

AlarmDataFile::AlarmDataFile(const std::string& folder, const AlarmDataFileCalls& calls)
    : m_folder(folder),
      m_path(folder + kAlarmDataFileName),
      // Of this process's own: another copy's rewrite under a lock that could not be taken does
      // not write into it.
      m_temp(m_path + "." + std::to_string(::getpid()) + ".tmp"),
      m_calls(calls) {}

AlarmDataLock AlarmDataFile::Lock(platform::IClock& clock, std::uint32_t since,
                                  std::uint32_t waitMs) const {
  return AlarmDataLock(m_folder + kAlarmDataLockName, clock, since, waitMs);
}

std::optional<AlarmDataFileRead> AlarmDataFile::Read(std::size_t maxBytes, int* error) const {
  AlarmDataFileRead read;
  struct stat info {};
  const platform::FileDescriptor file(OpenRegular(m_path, 0, &info));
  if (file.Get() < 0 || !Stamp(file.Get(), &read.stamp) ||
      !ReadAll(file.Get(), static_cast<std::size_t>(info.st_size), maxBytes, &read.bytes)) {
    *error = errno;
    return std::nullopt;
  }
  return read;
}

int AlarmDataFile::Rename(const std::string& from, const std::string& to, unsigned flags) const {
  return m_calls.rename ? m_calls.rename(from.c_str(), to.c_str(), flags)
                        : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

int AlarmDataFile::Sync(int fd) const {
  if (m_calls.sync) {
    return m_calls.sync(fd);
  }
  // Through the program's one sync, so that a slow disk made for a test or a measure holds the
  // list's rewrite as it holds the records'.
  return platform::SyncToDisk(fd, platform::SyncKind::kAll) ? 0 : -1;
}

AlarmDataFile::Placed AlarmDataFile::Put(std::span<const std::uint8_t> bytes, bool fileExists,
                                         AlarmDataFileStamp* placed) const {
  // Made afresh: whatever has its name (a FIFO would hold the open, a symbolic link would have
  // its target written, the old file a swap left there) is no rewrite of this process's going on.
  ::unlink(m_temp.c_str());
  platform::FileDescriptor file(
      ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file.Get() < 0) {
    DebugPrint("CAlarmDatabase: %s not made (errno %d)\n", m_temp.c_str(), errno);
    return Placed::kFailed;
  }
  // Locked while written: a copy running elsewhere (another machine on a share) that sees it
  // leaves it alone although no process of this id runs there.
  (void)platform::Flock(file.Get(), LOCK_EX | LOCK_NB);
  const bool written = platform::WriteAllAt(file.Get(), 0, bytes) && Sync(file.Get()) == 0 &&
                       Stamp(file.Get(), placed);
  if (!file.Close() || !written) {
    DebugPrint("CAlarmDatabase: %s not written (errno %d)\n", m_temp.c_str(), errno);
    ::unlink(m_temp.c_str());
    return Placed::kFailed;
  }
  for (int tries = 0; tries < 3; ++tries) {
    if (Rename(m_temp, m_path, fileExists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
      return fileExists ? Placed::kSwapped : Placed::kNew;
    }
    if (errno == (fileExists ? ENOENT : EEXIST)) {
      fileExists = !fileExists;
      continue;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      break;
    }
    // A file system or kernel that cannot swap two files (some network shares): renamed over the
    // old one, whose records added meanwhile by a copy without the lock are then lost.
    DebugPrint("CAlarmDatabase: %s not swapped in (errno %d), renamed over the old file\n",
               m_path.c_str(), errno);
    if (std::rename(m_temp.c_str(), m_path.c_str()) == 0) {
      return Placed::kNew;
    }
    break;
  }
  DebugPrint("CAlarmDatabase: %s not put in place (errno %d)\n", m_path.c_str(), errno);
  ::unlink(m_temp.c_str());
  return Placed::kFailed;
}

AlarmDataFile::Displaced AlarmDataFile::ReadDisplaced(
    const std::optional<AlarmDataFileStamp>& expected, std::size_t maxBytes,
    std::vector<std::uint8_t>* bytes) const {
  struct stat info {};
  const platform::FileDescriptor file(OpenRegular(m_temp, O_NOFOLLOW, &info));
  AlarmDataFileStamp stamp;
  if (file.Get() < 0 || !Stamp(file.Get(), &stamp)) {
    return errno == ENOENT ? Displaced::kGone : Displaced::kNoList;
  }
  if (expected && stamp.SameFileAs(*expected)) {
    return Displaced::kSameAsRead;
  }
  return ReadAll(file.Get(), static_cast<std::size_t>(info.st_size), maxBytes, bytes)
             ? Displaced::kRead
             : Displaced::kNoList;
}

bool AlarmDataFile::PutBack() const {
  if (Rename(m_temp, m_path, RENAME_EXCHANGE) != 0) {
    DebugPrint("CAlarmDatabase: %s not put back from %s (errno %d)\n", m_path.c_str(),
               m_temp.c_str(), errno);
    return false;
  }
  RemoveTemp();
  return true;
}

void AlarmDataFile::RemoveTemp() const {
  ::unlink(m_temp.c_str());
}

bool AlarmDataFile::SyncFolder() const {
  const platform::FileDescriptor folder(
      ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0 || Sync(folder.Get()) != 0) {
    DebugPrint("CAlarmDatabase: folder %s not synced (errno %d)\n", m_folder.c_str(), errno);
    return false;
  }
  return true;
}

void AlarmDataFile::RemoveLeftoverTempFiles(const AlarmDataLock& lock) const {
  if (!lock.Held()) {
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_folder.c_str()), ::closedir);
  if (!dir) {
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (const std::optional<int> pid = AlarmDataTempFilePid(entry->d_name)) {
      RemoveIfLeftOver(m_folder, entry->d_name, *pid);
    }
  }
}
