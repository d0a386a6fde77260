// vs4dump [--frames] FILE: checks a .vs4 record file and prints its header, and with --frames
// one line per frame (number, offset, length, kind, interval, time). Exit status 1 when the
// file cannot be read, is not a valid record file (a record cut short is told as such, with its
// whole frames; a file with a recorder's header and another tail as damaged), or is not a good
// record, each fault named on its own line; 0 for a good record and for the empty record of 80
// bytes, told with its note; 2 for a command line it does not take. --help says what each check
// means.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vs4dump: cannot open %s\n", file);
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const vs4dump::Report report = vs4dump::DumpVs4(file, bytes, frames);
  std::fputs(report.out.c_str(), stdout);
  std::fputs(report.err.c_str(), stderr);
  return report.status;
}
