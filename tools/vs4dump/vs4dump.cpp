// vs4dump [--frames] FILE: checks a .vs4 record file and prints its header, and with --frames
// one line per frame (number, offset, length, kind, interval, time). Exit status 1 when the
// file cannot be read, is not a valid record file (a record cut short is told as such, with its
// whole frames; a file with a recorder's header and another tail as damaged), or is not a good
// record, each fault named on its own line; 0 for a good record and for the empty record of 80
// bytes, told with its note; 2 for a command line it does not take. --help says what each check
// means. A file larger than any record is not read whole: its header and tail tell it. Of a
// record cut short it says whether the program's start-up finish would write it (looked at as
// the finish looks, without its lock).
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "media/record/unfinished_records.h"
#include "platform/file_descriptor.h"
#include "vs4dump_report.h"

int main(int argc, char** argv) {
  bool frames = false;
  bool optionsEnd = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnd && arg == "--frames") {
      frames = true;
    } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      std::fputs(vs4dump::HelpText(), stdout);
      return 0;
    } else if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if ((!optionsEnd && arg.size() > 1 && arg[0] == '-') || file != nullptr) {
      std::fprintf(stderr, "vs4dump: %s: %s\nusage: vs4dump [--frames] FILE (--help: the checks)\n",
                   argv[i], file != nullptr ? "one file at a time" : "unknown option");
      return 2;
    } else {
      file = argv[i];
    }
  }
  if (file == nullptr) {
    std::fprintf(stderr, "usage: vs4dump [--frames] FILE (--help: the checks)\n");
    return 2;
  }
  const platform::FileDescriptor fd(::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
    std::fprintf(stderr, "vs4dump: cannot open %s\n", file);
    return 1;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const auto read = [&fd](std::uint64_t offset, std::span<std::uint8_t> out) {
    return platform::ReadAllAt(fd.Get(), offset, out);
  };
  vs4dump::Report report;
  if (size > vs4dump::kLargestRecordBytes) {
    std::array<std::uint8_t, kVs4HeaderBytes> header{};
    const bool whole = read(0, header);
    report = vs4dump::DumpOversized(
        file, whole ? std::span<const std::uint8_t>(header) : std::span<const std::uint8_t>(), size,
        read);
  } else {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!read(0, bytes)) {
      std::fprintf(stderr, "vs4dump: cannot read %s\n", file);
      return 1;
    }
    report = vs4dump::DumpVs4(file, bytes, frames, FinishRefusal(file));
  }
  std::fputs(report.out.c_str(), stdout);
  std::fputs(report.err.c_str(), stderr);
  return report.status;
}
