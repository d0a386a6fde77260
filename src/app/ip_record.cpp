/*
 * Converts the address book between its 400-byte little-endian records and IPRecord entries, and
 * holds one such file for a dialog. ReadIPRecords checks each record's three check words before
 * decoding its texts and port, and WriteIPRecords builds a zero-filled image and fills it field by
 * field. CIPRecordFile::Open must come before Save: it creates the file when missing, reads what
 * the save queue still holds for it before the disk copy, and marks it held only when every record
 * parses. Save writes through the writer given at construction, and only while held.
 */
#include "app/ip_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/app_seams.h"
#include "platform/folders.h"
#include "platform/save_queue.h"

namespace app {
namespace {

// Each text starts 4 bytes after its check word and spans kIPRecordTextBytes; the user name, for
// example, covers 4..131 and ends just before the address check at 132.
constexpr std::size_t kUserAt = 4;
constexpr std::size_t kAddressCheckAt = 132;
constexpr std::size_t kAddressAt = 136;
constexpr std::size_t kRemarkCheckAt = 264;
constexpr std::size_t kRemarkAt = 268;
constexpr std::size_t kPortAt = 396;
// A file larger than this many records is not an address book.
constexpr std::size_t kMaxFileBytes = 4u << 20;

// Low byte first: bytes 0x78 0x56 0x34 0x12 give 0x12345678. The caller keeps at+3 inside the
// record.
std::uint32_t ReadU32(std::span<const std::uint8_t> record, std::size_t at) {
  return static_cast<std::uint32_t>(record[at]) |
         (static_cast<std::uint32_t>(record[at + 1]) << 8) |
         (static_cast<std::uint32_t>(record[at + 2]) << 16) |
         (static_cast<std::uint32_t>(record[at + 3]) << 24);
}

void WriteU32(std::span<std::uint8_t> record, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stops at the first NUL in the 128-byte field; a field without one yields all 128 bytes.
std::string ReadText(std::span<const std::uint8_t> record, std::size_t at) {
  const auto field = record.subspan(at, kIPRecordTextBytes);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

// No NUL is written here: the end of a shorter text comes from the image WriteIPRecords
// zero-fills, and a text of 128 bytes or more fills the field without one.
void WriteText(std::span<std::uint8_t> record, std::size_t at, std::string_view text) {
  const std::size_t length = std::min(text.size(), kIPRecordTextBytes);
  std::memcpy(record.data() + at, text.data(), length);
}

}  // namespace

std::optional<std::vector<IPRecord>> ReadIPRecords(std::span<const std::uint8_t> bytes) {
  std::vector<IPRecord> records;
  // Integer division drops a partial tail: 1000 bytes give 2 records and the last 200 bytes are
  // ignored. Empty input gives an empty list, not nullopt.
  const std::size_t count = bytes.size() / kIPRecordBytes;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto record = bytes.subspan(i * kIPRecordBytes, kIPRecordBytes);
    // One wrong check word rejects the whole image, not only that record.
    if (ReadU32(record, 0) != kIPRecordUseCheck ||
        ReadU32(record, kAddressCheckAt) != kIPRecordAddressCheck ||
        ReadU32(record, kRemarkCheckAt) != kIPRecordRemarkCheck) {
      return std::nullopt;
    }
    IPRecord entry;
    entry.user = ReadText(record, kUserAt);
    entry.address = ReadText(record, kAddressAt);
    entry.remark = ReadText(record, kRemarkAt);
    // Bytes 0x50 0x00 give port 80; bytes 398 and 399 are not read.
    entry.port = static_cast<std::uint16_t>(record[kPortAt] | (record[kPortAt + 1] << 8));
    records.push_back(std::move(entry));
  }
  return records;
}

std::vector<std::uint8_t> WriteIPRecords(std::span<const IPRecord> records) {
  std::vector<std::uint8_t> bytes(records.size() * kIPRecordBytes, 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto record = std::span<std::uint8_t>(bytes).subspan(i * kIPRecordBytes, kIPRecordBytes);
    const IPRecord& entry = records[i];
    WriteU32(record, 0, kIPRecordUseCheck);
    WriteText(record, kUserAt, entry.user);
    WriteU32(record, kAddressCheckAt, kIPRecordAddressCheck);
    WriteText(record, kAddressAt, entry.address);
    WriteU32(record, kRemarkCheckAt, kIPRecordRemarkCheck);
    WriteText(record, kRemarkAt, entry.remark);
    record[kPortAt] = static_cast<std::uint8_t>(entry.port & 0xFF);
    record[kPortAt + 1] = static_cast<std::uint8_t>(entry.port >> 8);
  }
  return bytes;
}

std::optional<std::uint16_t> ParseIPRecordPort(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  // At most five digits keeps the value at or below 99999 before the range check; leading zeros
  // pass, so "070" gives 70.
  if (text.empty() || text.size() > 5)
    return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

CIPRecordFile::CIPRecordFile() : CIPRecordFile(&platform::WriteFileAtomically) {}

CIPRecordFile::CIPRecordFile(Writer writer) : m_writer(std::move(writer)) {}

CIPRecordFile::Writer CIPRecordFile::QueuedWriter() {
  return [](const std::filesystem::path& path, std::span<const std::uint8_t> image) {
    // True as soon as the image is queued; a failed disk write only reaches the trace through this
    // callback, never Save's result.
    platform::ProgramSaves().WriteFile(path, {image.begin(), image.end()}, [](bool written) {
      if (!written)
        TraceLine("Write the record file is failed \n");
    });
    return true;
  };
}

CIPRecordFile::OpenResult CIPRecordFile::Open(const std::filesystem::path& path) {
  m_path = path;
  m_records.clear();
  m_held = false;
  // Opened for reading and writing, created when missing, as the dialog needs to write it back.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    TraceLine("Create File failed \n");
    return OpenResult::CannotOpen;
  }
  ::close(fd);
  // Queued bytes come first, so reopening right after a save sees that save rather than the older
  // file on disk.
  std::optional<std::vector<std::uint8_t>> bytes = platform::ProgramSaves().PendingBytes(path);
  if (!bytes)
    bytes = platform::ReadWholeFile(path, kMaxFileBytes);
  if (!bytes)
    return OpenResult::Bad;
  auto records = ReadIPRecords(*bytes);
  if (!records)
    return OpenResult::Bad;
  m_records = std::move(*records);
  m_held = true;
  return OpenResult::Opened;
}

bool CIPRecordFile::Save(std::span<const IPRecord> records) {
  // After a failed Open nothing is held and Save reports success without writing, so a bad file is
  // left as it is.
  if (!m_held)
    return true;
  const std::vector<std::uint8_t> image = WriteIPRecords(records);
  if (!m_writer || !m_writer(m_path, image)) {
    TraceLine("Write the record file is failed \n");
    return false;
  }
  return true;
}

std::filesystem::path IPRecordPath(const std::filesystem::path& programFolder) {
  return programFolder / kIPRecordFileName;
}

}  // namespace app
