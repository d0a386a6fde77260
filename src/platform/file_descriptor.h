// A file descriptor closed on every path out, and positioned reads and writes on one that go on
// after interrupted and short transfers.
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

// True when every byte was read (written) at offset.
bool ReadAllAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out);
bool WriteAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace platform
