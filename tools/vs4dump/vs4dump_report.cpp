/*
 * Builds the text report and exit status that vs4dump gives for a record file. DumpVs4 first reads
 * the whole buffer with ReadVs4. On success it prints the header, then one line per frame if
 * asked, then one error line per CheckVs4Record finding. On a failed read with a full header, a
 * recording header or a tail that ClassifyCutRecord accepts as a cut goes to DumpUnfinished;
 * anything else reports the read error by name. DumpOversized judges a file too big to load from
 * its header and a read callback only, and every text goes through Append.
 */
#include "vs4dump_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "media/record/vs4_format.h"

namespace vs4dump {

namespace {

[[gnu::format(printf, 2, 3)]] void Append(std::string& to, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) {
    // vsnprintf returns the length it would have written, which can exceed the 512-byte buffer, so
    // the count is clamped to the 511 bytes actually written. A 600-character line therefore
    // appends 511 bytes and never reads past the buffer; a zero or negative result appends
    // nothing.
    to.append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
  }
}

void AppendTime(std::string& to, const SystemTime& t) {
  // The widths pad but do not truncate, so a year above 9999 prints in full.
  Append(to, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
         t.wSecond);
}

void AppendHeader(std::string& to, const Vs4FileHeader& h) {
  // Any format tag other than the two known ones prints as "?" rather than failing. The format
  // ends mid-line with "first frame ", which the time below completes, so the header is always
  // exactly two lines.
  Append(to,
         "frames %u, seconds %u..%u, server %u.%u.%u.%u, kind %u, resolution %u, av %u, "
         "format %s\nfirst frame ",
         h.dwFrameCount, h.dwStartSecond, h.dwEndSecond, h.abyServerAddress[0],
         h.abyServerAddress[1], h.abyServerAddress[2], h.abyServerAddress[3], h.byRecordKind,
         h.byResolution, h.byAvOption,
         h.dwFormatTag == kVs4FormatMpeg4  ? "MPEG-4"
         : h.dwFormatTag == kVs4FormatJpeg ? "JPEG"
                                           : "?");
  AppendTime(to, h.FirstFrameTime);
  to += '\n';
}

// The kind is passed apart from the descriptor because callers take it from the index entry. The
// offset is widened to unsigned long long so it matches %llu on every platform.
void AppendFrame(std::string& to, const Vs4FrameDescriptor& d, std::uint64_t offset,
                 std::uint32_t kind) {
  Append(to, "%6u at %10llu length %6u kind %u interval %5u ", d.dwNumber,
         static_cast<unsigned long long>(offset), d.dwLength, kind, d.dwInterval);
  AppendTime(to, d.StoreTime);
  to += '\n';
}

// A file whose header a recorder writes and which does not read back: a record cut short, its
// whole frames listed and counted, when its tail is what a cut write leaves; else damaged.
Report DumpUnfinished(const std::string& name, std::span<const std::uint8_t> bytes, bool frames,
                      const Vs4CutRecord& cut, const std::string& finishRefusal) {
  Report report;
  // Both outcomes, damaged or unfinished, are failures, so the status is set before branching.
  report.status = 1;
  if (!cut.IsCut()) {
    // A tail that no cut explains prints no header at all, only the damaged line with the cut's
    // own text.
    Append(report.err, "vs4dump: %s: damaged: %s\n", name.c_str(), Vs4CutText(cut).c_str());
    return report;
  }
  // ReadVs4 failed, so the header is parsed again from the raw bytes; the caller has already
  // checked that at least kVs4HeaderBytes are present.
  AppendHeader(report.out, Vs4FileHeader::Parse(bytes.first<kVs4HeaderBytes>()));
  if (frames) {
    for (std::size_t i = 0; i < cut.whole.index.size(); ++i) {
      // The first frame always starts right after the header, whatever the index entry holds;
      // later frames use their entry's offset.
      const std::uint64_t offset = i == 0 ? kVs4HeaderBytes : cut.whole.index[i].dwOffset;
      // This relies on each whole frame's descriptor lying inside bytes, because a fixed-size
      // first<> on a shorter span is undefined.
      const auto d = Vs4FrameDescriptor::Parse(
          bytes.subspan(static_cast<std::size_t>(offset)).first<kVs4DescriptorBytes>());
      AppendFrame(report.out, d, offset, cut.whole.index[i].dwKind);
    }
  }
  // Only kTailLost, a stop whose header reached the disk, gets the stop wording; every other cut
  // kind reads as a record cut short.
  const std::string what = cut.cut == Vs4Cut::kTailLost
                               ? "a record whose stop's index and trailer did not all reach the "
                                 "disk"
                               : "a record cut short";
  // An empty refusal means the program would finish the file at its next start; any other text is
  // quoted as the reason it will not.
  const std::string then = finishRefusal.empty()
                               ? "the program finishes it at its next start"
                               : "the program will not finish it: " + finishRefusal;
  Append(report.err,
         "vs4dump: %s: unfinished: %s, with %zu whole frames and %llu bytes after them; %s\n",
         name.c_str(), what.c_str(), cut.whole.index.size(),
         static_cast<unsigned long long>(cut.tailBytes), then.c_str());
  return report;
}

}  // namespace

Report DumpVs4(const std::string& name, std::span<const std::uint8_t> bytes, bool frames,
               const std::string& finishRefusal) {
  Report report;
  Vs4ReadError error{};
  const auto file = ReadVs4(bytes, &error);
  if (!file) {
    // A buffer shorter than a header cannot be a record cut short, so it goes straight to the read
    // error; 10 bytes gives "too short".
    if (bytes.size() >= kVs4HeaderBytes) {
      const Vs4FileHeader header = Vs4FileHeader::Parse(bytes.first<kVs4HeaderBytes>());
      const Vs4CutRecord cut = ClassifyCutRecord(bytes);
      // A finished header over a tail that no cut leaves is told by its layout.
      if (IsRecordingHeader(header) || cut.IsCut()) {
        return DumpUnfinished(name, bytes, frames, cut, finishRefusal);
      }
    }
    Append(report.err, "vs4dump: %s: %s\n", name.c_str(), Vs4ReadErrorName(error));
    report.status = 1;
    return report;
  }
  AppendHeader(report.out, file->header);
  if (frames) {
    for (std::size_t i = 0; i < file->frames.size(); ++i) {
      const Vs4Frame& f = file->frames[i];
      // The index entry at i is paired with frame i, which relies on ReadVs4 having matched the
      // index length to the frames.
      AppendFrame(report.out, f.descriptor, f.offset, file->index[i].dwKind);
    }
  }
  // Every finding prints a line, but only a finding other than kNoFrames sets status 1, so an
  // empty record keeps status 0.
  for (const Vs4Finding& finding : CheckVs4Record(*file)) {
    Append(report.err, "vs4dump: %s: %s\n", name.c_str(), Vs4FindingText(finding).c_str());
    // The record of no frame is a note: the program keeps one for an alarm over before its
    // first frame, and one for a record cut short before its first whole frame.
    if (finding.fault != Vs4Fault::kNoFrames) {
      report.status = 1;
    }
  }
  return report;
}

Report DumpOversized(const std::string& name, std::span<const std::uint8_t> header,
                     std::uint64_t fileBytes, const Vs4ReadAt& read) {
  Report report;
  // An oversized file always fails; only the wording depends on its header.
  report.status = 1;
  // The header span may be empty or short when the file holds no full header; that case falls
  // through to "too large".
  if (header.size() >= kVs4HeaderBytes &&
      IsRecordingHeader(Vs4FileHeader::Parse(header.first<kVs4HeaderBytes>()))) {
    // This overload reads only what it needs of the tail through read, not the whole file. Its
    // result is always reported as damaged, so an oversized file is never told as unfinished.
    const Vs4CutRecord cut = ClassifyCutRecord(header.first<kVs4HeaderBytes>(), fileBytes, read);
    Append(report.err, "vs4dump: %s: damaged: %s\n", name.c_str(), Vs4CutText(cut).c_str());
    return report;
  }
  Append(report.err, "vs4dump: %s: too large for a record (%llu bytes)\n", name.c_str(),
         static_cast<unsigned long long>(fileBytes));
  return report;
}

// The help tells the zero-filled tail a cut leaves in bytes.
static_assert(kVs4MaxZeroTailBytes == 106496);

// Returns a string literal with static storage, so the caller must not free it. Its 106,496-byte
// figure is the one the static_assert above ties to kVs4MaxZeroTailBytes.
const char* HelpText() {
  return "usage: vs4dump [--frames] FILE\n"
         "Checks a .vs4 record file and prints its header; with --frames also one line per\n"
         "frame: its number, offset, length, kind, interval (ms) and the local time it was\n"
         "filed. Each fault found is told on a line of its own on the error output. Exit status\n"
         "0 for a good record or an empty one (told with its note), 1 for a file that cannot be\n"
         "read, is not a record, is damaged, unfinished or not a good record, 2 for a command\n"
         "line it does not take.\n"
         "\n"
         "What is checked:\n"
         "  layout      the header's frame count, the frames' descriptors and lengths, the\n"
         "              index and the trailer agree; a file where they do not is damaged\n"
         "              (\"too short\", \"frame count mismatch\", \"frame past the end\",\n"
         "              \"index mismatch\", \"too many frames\")\n"
         "  unfinished  a record cut short (a crash, a kill, a power cut): its header still\n"
         "              says frame count 0 and it has no index; after its last whole frame it\n"
         "              holds nothing, part of the next frame's descriptor, the descriptor and\n"
         "              part of that frame, or part of the index of a finish cut short, and at\n"
         "              most 106,496 zero bytes a power cut left unwritten. Or a record whose\n"
         "              header a stop finished, counting exactly its whole frames, after which\n"
         "              the index and trailer are missing, zeros or cut short (a power cut right\n"
         "              after the stop). Told with its whole frames, which the program keeps\n"
         "              when it finishes the file at its next start, or why it will not finish\n"
         "              it (a file it may not write, a symbolic link, a file with another name\n"
         "              as well), as far as the user running vs4dump may tell. A file of a\n"
         "              recording header and any other tail is \"damaged\": the program leaves\n"
         "              it as it is\n"
         "  no frames   an empty record of 80 bytes (an alarm that ended before its first\n"
         "              frame keeps one, for the alarm list): a note, status 0\n"
         "  seconds     the header's start and end seconds, whose distance a player shows as\n"
         "              the record's length: the end not before the start, and the distance\n"
         "              that of the times the frames were filed, from the header's first-frame\n"
         "              time to the last frame (up to 60 s more: a record runs on a while after\n"
         "              its last frame)\n"
         "  intervals   each frame's interval, which a player waits before it shows the frame:\n"
         "              none past the longest forward step of the time stamps (a step back\n"
         "              taken as a wrap); none more than 3 s longer than the time between the\n"
         "              filing of the frame and of the video frame before it while the frame\n"
         "              was filed more than 3 s sooner after its stamp than those before it (a\n"
         "              step of the device's clock; a gap after frames held back in a stall and\n"
         "              filed late in one burst is no fault); and their sum not\n"
         "              short of the span of the frames' own time stamps (intervals cut to whole\n"
         "              milliseconds: the record plays fast)\n";
}

}  // namespace vs4dump
