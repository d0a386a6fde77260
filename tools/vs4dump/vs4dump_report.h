// What vs4dump prints for a record file, and its exit status: the file's layout is checked
// (ReadVs4), then whether it is a good record (CheckVs4Record). A file that passes is one the
// player can play: it has frames, its header's seconds agree with them, and its intervals keep
// the stream's pace; the empty record of 80 bytes passes with its note. A file that does not
// read back but whose header is a recorder's while recording is told apart as a record cut
// short, with its whole frames counted, when what follows them is what a cut write leaves, and
// as damaged otherwise; so is a file whose header a stop finished, when the index and trailer
// after the whole frames it counts are missing, zeros or cut short. Of a record cut short it
// says whether the program finishes it at its next start or leaves it as it is, and why.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "media/record/vs4_format.h"

namespace vs4dump {

struct Report {
  std::string out;  // the header, and with frames one line per frame
  std::string err;  // one line per fault: "vs4dump: NAME: ..."
  int status = 0;  // 0 a good or empty record; 1 a file that cannot be read or is not a good record
};

// The report on the bytes of the file called name. finishRefusal: why the program's start-up
// finish leaves the file as it is whatever it holds (FinishRefusal), "" when it would finish it.
Report DumpVs4(const std::string& name, std::span<const std::uint8_t> bytes, bool frames,
               const std::string& finishRefusal = {});

// The largest file a record can be: as many frames as its index holds, each the longest. A
// larger file (a sparse one of gigabytes) is not read whole.
inline constexpr std::uint64_t kLargestRecordBytes =
    kVs4HeaderBytes +
    std::uint64_t{kVs4IndexCapacity} *
        (kVs4DescriptorBytes + kVs4MaxFrameBytes + kVs4IndexEntryBytes) +
    kVs4TrailerBytes;

// The report on a file larger than that, of fileBytes bytes, from its header (header, when the
// file holds one) and what read gives of its tail: damaged when the header is a recorder's
// while recording, else too large for a record.
Report DumpOversized(const std::string& name, std::span<const std::uint8_t> header,
                     std::uint64_t fileBytes, const Vs4ReadAt& read);

// The command line's use and what each check means, for --help.
const char* HelpText();

}  // namespace vs4dump
