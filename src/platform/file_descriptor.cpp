/*
 * Wraps POSIX descriptors: FileDescriptor closes its descriptor on destruction unless Close
 * already did, and Flock, ReadAllAt and WriteAllAt retry calls a signal interrupts, the last two
 * through AllAt, which loops pread or pwrite until the span is used up.
 */
#include "platform/file_descriptor.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Runs transfer(data, size, offset) until the whole span is done; false on an error or an end
// of file first.
template <typename Byte, typename Transfer>
bool AllAt(std::uint64_t offset, std::span<Byte> bytes, Transfer transfer) {
  // Each pass moves the span and offset by the bytes done; e.g. 10 bytes at offset 100 with 4 done
  // next asks for 6 at 104.
  while (!bytes.empty()) {
    const ssize_t n = transfer(bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Zero counts as failure, so an end of file cannot make the loop spin.
    if (n <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

bool FileDescriptor::Close() {
  const int fd = m_fd;
  // Cleared before closing, so the destructor never closes the number again, even when close
  // fails.
  m_fd = -1;
  return fd < 0 || ::close(fd) == 0;
}

int Flock(int fd, int operation) {
  int result = -1;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool ReadAllAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  return AllAt(offset, out, [fd](std::uint8_t* data, std::size_t size, off_t at) {
    return ::pread(fd, data, size, at);
  });
}

bool WriteAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return AllAt(offset, bytes, [fd](const std::uint8_t* data, std::size_t size, off_t at) {
    return ::pwrite(fd, data, size, at);
  });
}

}  // namespace platform
