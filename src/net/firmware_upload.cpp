/*
 * Uploads a firmware image to the server in blocks of kFirmwareBlockBytes, each block sent as the
 * body of one upgrade CGI request. ReadFirmwareFile loads the whole file first. UploadFirmware
 * then sends the blocks in order: the first carries Start and the total size, the last carries
 * Finished, and the upload ends at the first block that is not accepted or when a stop is
 * requested. SendFirmwareAbort sends the separate abort request, which names the session as
 * Cookie.
 */
#include "net/firmware_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "net/cgi_reply.h"
#include "net/cgi_url.h"
#include "net/penta_send_command.h"
#include "platform/file_descriptor.h"

namespace net {
namespace {

using platform::FileDescriptor;

FirmwareFileStatus ReadWhole(int fd, std::vector<std::uint8_t>& data) {
  struct stat info {};
  // Only a regular, non-empty file no larger than kFirmwareMaxBytes is read, and the size from
  // fstat sizes the buffer once.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<std::uint64_t>(info.st_size) > kFirmwareMaxBytes) {
    return FirmwareFileStatus::ReadFailed;
  }
  data.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    // A read interrupted by a signal is retried, and short reads loop until the buffer is full.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return FirmwareFileStatus::ReadFailed;  // an error, or the file shrank under us
    done += static_cast<std::size_t>(n);
  }
  return FirmwareFileStatus::Read;
}

}  // namespace

std::uint32_t FirmwareBlockCount(std::uint64_t size) {
  // Rounds up, so one byte over a whole block gives 2 blocks, while size 0 gives 0 blocks;
  // UploadFirmware then sends nothing and reports Finished.
  return static_cast<std::uint32_t>((size + kFirmwareBlockBytes - 1) / kFirmwareBlockBytes);
}

int FirmwareProgress(std::uint64_t size, std::uint64_t remaining) {
  if (size == 0 || remaining > size)
    return 0;
  // For example, size 1000 with 250 remaining gives 75; a remaining count above the size gives 0
  // instead of a negative value.
  return static_cast<int>((size - remaining) * 100 / size);
}

CCgiUrl FirmwareBlockUrl(std::uint32_t block, std::uint32_t blockCount, std::uint64_t size,
                         const std::string& sessionId) {
  CCgiUrl url(CgiIndex::kCgiUpgradeFirmware);
  // A one-block image is both first and last, but block 0 is tested first, so it goes out marked
  // Start only and never Finished.
  if (block == 0) {
    url.AddParam("Upgrade", "Start");
    url.AddIntParam("FileSize", static_cast<int>(size));
  } else if (block + 1 == blockCount) {
    url.AddParam("Upgrade", "Finished");
  }
  AddSessionId(url, sessionId);
  return url;
}

CCgiUrl FirmwareAbortUrl(const std::string& sessionId) {
  CCgiUrl url(CgiIndex::kCgiUpgradeFirmware);
  url.AddParam("Upgrade", "Abort");
  AddSessionId(url, sessionId, "Cookie");
  return url;
}

FirmwareFileStatus ReadFirmwareFile(const std::filesystem::path& path,
                                    std::vector<std::uint8_t>& data) {
  data.clear();
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0)
    return FirmwareFileStatus::OpenFailed;
  const FirmwareFileStatus status = ReadWhole(file.Get(), data);
  // A failed read leaves data empty rather than partly filled.
  if (status != FirmwareFileStatus::Read)
    data.clear();
  return status;
}

FirmwareUploadResult UploadFirmware(std::span<const std::uint8_t> data,
                                    const std::string& sessionId, INetEnvironment& environment,
                                    const std::function<void(int percent)>& onProgress,
                                    const platform::StopToken& stop) {
  FirmwareUploadResult result;
  const std::uint64_t size = data.size();
  const std::uint32_t blocks = FirmwareBlockCount(size);
  std::uint64_t offset = 0;
  for (std::uint32_t block = 0; block < blocks; ++block) {
    if (stop.StopRequested()) {
      result.end = FirmwareUploadEnd::Stopped;
      return result;
    }
    // The last block takes whatever is left, which is shorter than a full block when the size is
    // not a multiple of it.
    const std::uint64_t length = std::min<std::uint64_t>(size - offset, kFirmwareBlockBytes);
    const CCgiUrl url = FirmwareBlockUrl(block, blocks, size, sessionId);
    CgiExchange exchange = MakeCgiExchange(url, kFirmwareTimeoutSeconds, stop);
    exchange.body =
        data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    const int sent = SendCgiRequest(exchange, environment);
    // Checking again after the send makes a request cut short by the stop report Stopped instead
    // of BlockFailed.
    if (stop.StopRequested()) {
      result.end = FirmwareUploadEnd::Stopped;
      return result;
    }
    if (sent != kCgiAccepted) {
      result.end = FirmwareUploadEnd::BlockFailed;
      result.failedResult = sent;
      return result;
    }
    offset += length;
    ++result.blocksSent;
    // Progress is reported after each accepted block; after the last one nothing remains, so the
    // value is 100.
    if (onProgress)
      onProgress(FirmwareProgress(size, size - offset));
  }
  result.end = FirmwareUploadEnd::Finished;
  return result;
}

int SendFirmwareAbort(const std::string& sessionId, INetEnvironment& environment,
                      const platform::StopToken& stop) {
  const CCgiUrl url = FirmwareAbortUrl(sessionId);
  return SendCgiRequest(MakeCgiExchange(url, kFirmwareTimeoutSeconds, stop), environment);
}

}  // namespace net
