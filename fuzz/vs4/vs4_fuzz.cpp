// Record files read back: any bytes must be read or refused without reading outside the file,
// checked as a record, walked and told by their tail as a record cut short.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/record/vs4_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Vs4ReadError error{};
  if (const auto file = ReadVs4(bytes, &error)) {
    for (const Vs4Finding& finding : CheckVs4Record(*file)) {
      Vs4FindingText(finding);
    }
  }
  ScanWholeFrames(bytes);
  const Vs4CutRecord cut = ClassifyCutRecord(bytes);
  Vs4CutText(cut);
  ReadFrameBytesInfo(bytes);
  return 0;
}
