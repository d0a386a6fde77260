/*
 * Builds the configuration records and stream reply that a simulated server presents for one
 * ServedStreams. ServedConfig starts from SampleConfig and calls ServeAddress to write the
 * loopback address, mask, gateway, DNS server and both ports into the IP and DNS records. It then
 * calls ServePictures to write the size codes, 16-pixel unit counts and scale code of both
 * pictures into PENTA. ServedOffRowConfig does only the address part, on OffRowConfig.
 * ServedStreamReply reads the attached devices out of the sample RS485 record and joins them with
 * the served sizes and stream port into semicolon-ended key=value text.
 */
#include "fakes/served_config.h"

#include <algorithm>

#include "net/config_record_layout.h"

namespace fakes {
namespace {

using Record = std::vector<std::uint8_t>;

// The device's size codes: widths 704 and 720 are 0, 640 is 1, 352 is 2, 176 is 4, others 3;
// heights of 480 and 576 lines are 0, others 1. Sizes travel in 16-pixel units.
std::uint8_t WidthCode(int width) {
  switch (width) {
    case 704:
    case 720:
      return 0;
    case 640:
      return 1;
    case 352:
      return 2;
    case 176:
      return 4;
    default:
      return 3;
  }
}

std::uint8_t HeightCode(int height) {
  return height == 480 || height == 576 ? 0 : 1;
}

std::uint8_t Units(int size) {
  // Rounds up to whole 16-pixel units, so 288 gives (288+15)/16 = 18 and 350 gives 22. The clamp
  // holds the count in one byte: any size above 4080 gives 255, and a negative size gives 0.
  return static_cast<std::uint8_t>(std::clamp((size + 15) / 16, 0, 255));
}

// The scale code of the MPEG-4 width over the JPEG width (in units); none for other ratios.
int ScaleCode(int mpeg4Units, int jpegUnits) {
  if (jpegUnits <= 0)
    return -1;
  // The ratio is an integer quotient: 704 over 352 gives units 44/22 = 2 and code 1. A JPEG wider
  // than the MPEG-4 picture gives 0, which is raised to 1 and so code 0. Ratios of 5 or more give
  // -1.
  switch (std::max(1, mpeg4Units / jpegUnits)) {
    case 1:
    case 3:
      return 0;
    case 2:
      return 1;
    case 4:
      return 3;
    default:
      return -1;
  }
}

void Put(Record& r, std::size_t at, const std::array<std::uint8_t, 4>& bytes) {
  std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutU16(Record& r, std::size_t at, std::uint16_t value) {
  // Low byte first: port 5000 (0x1388) is stored as 0x88 then 0x13.
  r[at] = static_cast<std::uint8_t>(value);
  r[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void ServeAddress(ConfigRecords& records, const ServedStreams& served) {
  Record& ip = records["IP"];
  Put(ip, cfg::ip::kServerAddress, kServedAddress);
  Put(ip, cfg::ip::kNetMask, kServedNetMask);
  Put(ip, cfg::ip::kGateway, kServedGateway);
  PutU16(ip, cfg::ip::kWebPort, served.webPort);
  PutU16(ip, cfg::ip::kStreamPort, served.streamPort);
  Put(records["DNS"], cfg::dns::kServer, kServedDns);
}

void ServePictures(Record& penta, const ServedStreams& served) {
  using namespace cfg::penta;
  penta[kMpeg4WidthCode] = WidthCode(served.mpeg4Width);
  penta[kMpeg4HeightCode] = HeightCode(served.mpeg4Height);
  penta[kMpeg4WidthUnits] = Units(served.mpeg4Width);
  penta[kMpeg4HeightUnits] = Units(served.mpeg4Height);
  penta[kJpegWidthCode] = WidthCode(served.jpegWidth);
  penta[kJpegHeightCode] = HeightCode(served.jpegHeight);
  penta[kJpegWidthUnits] = Units(served.jpegWidth);
  penta[kJpegHeightUnits] = Units(served.jpegHeight);
  // The scale is computed from the unit bytes just written, so clamped values are what count. When
  // no code fits, both scale bytes keep the sample record's values.
  if (const int scale = ScaleCode(penta[kMpeg4WidthUnits], penta[kJpegWidthUnits]); scale >= 0) {
    penta[kScaleCode] = static_cast<std::uint8_t>(scale);
    penta[kScaleCodeCopy] = static_cast<std::uint8_t>(scale);
  }
}

std::string Number(const Record& r, std::size_t at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    value |= static_cast<std::uint32_t>(r[at + i]) << (8 * i);
  return std::to_string(value);
}

}  // namespace

ConfigRecords ServedConfig(const ServedStreams& served) {
  ConfigRecords records = SampleConfig();
  ServeAddress(records, served);
  ServePictures(records["PENTA"], served);
  return records;
}

ConfigRecords ServedOffRowConfig(const ServedStreams& served) {
  ConfigRecords records = OffRowConfig();
  ServeAddress(records, served);
  return records;
}

std::string ServedStreamReply(const ServedStreams& served, bool jpeg, int userLevel) {
  // The attached devices as the RS485 record gives them.
  using namespace cfg::rs485;
  // The devices come from the plain sample record, not from any served record. This matches
  // ServedConfig, which leaves RS485 untouched.
  const Record rs485 = SampleConfig().at("RS485");
  return std::string("VIDEO-FORMAT=") + (jpeg ? "0" : "4") +
         ";USER-LEVEL=" + std::to_string(userLevel) +
         ";LIFE-TIME=-1;DEVICE-ID0=" + Number(rs485, kPort1Id, 1) +
         ";DEVICE-TYPE0=" + Number(rs485, kPort1Type, 1) +
         ";BAUD-RATE0=" + Number(rs485, kPort1Baud, 4) +
         ";DEVICE-ID1=" + Number(rs485, kPort2Id, 1) +
         ";DEVICE-TYPE1=" + Number(rs485, kPort2Type, 1) +
         ";BAUD-RATE1=" + Number(rs485, kPort2Baud, 4) +
         ";MPEG4-WIDTH=" + std::to_string(served.mpeg4Width) +
         ";MPEG4-HEIGHT=" + std::to_string(served.mpeg4Height) +
         ";JPEG-WIDTH=" + std::to_string(served.jpegWidth) +
         ";JPEG-HEIGHT=" + std::to_string(served.jpegHeight) +
         ";STREAM-PORT=" + std::to_string(served.streamPort) + ";";
}

}  // namespace fakes
