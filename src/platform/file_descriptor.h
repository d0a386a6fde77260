// A file descriptor closed on every path out, and positioned reads and writes on one that go on
// after interrupted and short transfers; an advisory lock taken the same way.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  // Closes now; false when the close reports an error (a late write failure).
  bool Close();

 private:
  int m_fd;
};

// flock(2) on fd, tried again while a signal interrupts it: 0, or -1 with errno set.
int Flock(int fd, int operation);

// True when every byte was read (written) at offset.
bool ReadAllAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out);
bool WriteAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace platform
