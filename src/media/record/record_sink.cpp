/*
 * Writes record files through a descriptor-backed sink and manages how those files are created.
 * CreateRecordFile opens a file that must not exist yet, takes an exclusive flock on it, and
 * returns a sink that owns and later closes the descriptor. CreateUniqueRecordFile builds on the
 * EEXIST failure to try numbered names. The remaining helpers remove a file, check a folder before
 * any file is created in it, and report the volume's free bytes.
 */
#include "media/record/record_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/app_seams.h"
#include "platform/disk_sync.h"
#include "platform/file_descriptor.h"

namespace {

// Writes through a descriptor, which it closes or leaves to its owner.
class FileSink final : public IRecordSink {
 public:
  // A sink that does not own the descriptor gives m_owned -1, so Close leaves the caller's
  // descriptor open; m_fd still serves the writes.
  FileSink(int fd, bool owned) : m_owned(owned ? fd : -1), m_fd(fd) {}

  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    return m_fd >= 0 && platform::WriteAllAt(m_fd, offset, bytes);
  }

  bool Truncate(std::uint64_t size) override {
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(size)) == 0;
  }

  bool Sync() override {
    return m_fd >= 0 && platform::SyncToDisk(m_fd, platform::SyncKind::kData);
  }

  bool Close() override {
    // After Close, every WriteAt, Truncate and Sync fails at the m_fd check.
    m_fd = -1;
    return m_owned.Close();
  }

 private:
  platform::FileDescriptor m_owned;
  int m_fd;
};

}  // namespace

std::unique_ptr<IRecordSink> RecordSinkOver(int fd) {
  return std::make_unique<FileSink>(fd, false);
}

RecordFileCalls RecordFileCalls::System() {
  return {[](const std::string& path, int flags, unsigned mode) {
            int fd = -1;
            // open is tried again for as long as a signal interrupts it.
            do {
              fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
            } while (fd < 0 && errno == EINTR);
            return fd;
          },
          platform::Flock, RecordSinkOver};
}

std::unique_ptr<IRecordSink> CreateRecordFile(const std::string& path, int* error,
                                              const RecordFileCalls& calls) {
  // O_EXCL makes open fail with EEXIST when the name is taken, which is what
  // CreateUniqueRecordFile counts on.
  const int fd = calls.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error != nullptr) {
      *error = errno;
    }
    return nullptr;
  }
  // The sink owns the descriptor from here on, so the flock lasts until the sink closes it.
  auto sink = std::make_unique<FileSink>(fd, true);
  // Taken before the header is written: a finishing step that sees the file under its own lock
  // sees no bytes yet, and leaves it.
  if (calls.flock(fd, LOCK_EX) != 0) {
    const int lockError = errno;
    app::TraceLine("CreateRecordFile : " + path + " cannot be locked (" + std::strerror(lockError) +
                   "), recorded without a lock \n");
  }
  return sink;
}

std::unique_ptr<IRecordSink> CreateUniqueRecordFile(const std::string& path, std::string* usedPath,
                                                    int* error) {
  const std::string suffix = ".vs4";
  const bool hasSuffix = path.size() >= suffix.size() &&
                         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  const std::string stem = hasSuffix ? path.substr(0, path.size() - suffix.size()) : path;
  const std::string ext = hasSuffix ? suffix : "";
  int lastError = 0;
  // For "a/rec.vs4" the names tried are "a/rec.vs4", "a/rec_2.vs4" and so on up to
  // "a/rec_1000.vs4"; for "a/rec" they are "a/rec", "a/rec_2" and so on. Any error other than
  // EEXIST ends the search at once.
  for (int n = 1; n <= 1000; ++n) {
    const std::string candidate = n == 1 ? path : stem + "_" + std::to_string(n) + ext;
    if (auto sink = CreateRecordFile(candidate, &lastError)) {
      if (usedPath != nullptr) {
        *usedPath = candidate;
      }
      return sink;
    }
    if (lastError != EEXIST) {
      break;
    }
  }
  if (error != nullptr) {
    *error = lastError;
  }
  return nullptr;
}

bool RemoveRecordFile(const std::string& path, int* error) {
  if (::unlink(path.c_str()) == 0) {
    return true;
  }
  if (error != nullptr) {
    *error = errno;
  }
  return false;
}

int RecordFolderError(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    return errno;
  }
  if (!S_ISDIR(info.st_mode)) {
    return ENOTDIR;
  }
  // Creating a file needs write and search permission on the folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return errno;
  }
  return 0;
}

std::uint64_t FreeDiskBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) {
    return 0;
  }
  // Free blocks times the fragment size, for example 1000 blocks of 4096 bytes gives 4,096,000
  // bytes.
  return static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
}
