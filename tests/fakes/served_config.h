// What a simulated video server serves as one device: the pictures of its two streams, its
// address and ports, and the configuration records and stream reply that agree with them (a
// device's PENTA record gives the sizes it streams, its IP record the address and ports it is
// reached on). vsim serves these; the tests that check the windows against vsim take them here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fakes/sample_config.h"

namespace fakes {

// The network settings of a server on the loopback, as its LAN search answer and its records
// give them.
inline constexpr std::array<std::uint8_t, 4> kServedAddress = {127, 0, 0, 1};
inline constexpr std::array<std::uint8_t, 4> kServedNetMask = {255, 0, 0, 0};
inline constexpr std::array<std::uint8_t, 4> kServedGateway = {127, 0, 0, 1};
inline constexpr std::array<std::uint8_t, 4> kServedDns = {127, 0, 0, 1};

struct ServedStreams {
  // The bundled clips: a PAL MPEG-4 picture and a PAL JPEG picture.
  int mpeg4Width = 704;
  int mpeg4Height = 576;
  int jpegWidth = 352;
  int jpegHeight = 288;
  std::uint16_t webPort = 80;
  std::uint16_t streamPort = 5000;
};

// The sample configuration as such a server holds it: the PENTA record's MPEG-4 and JPEG sizes
// (their codes and 16-pixel units, and the scale code of the two widths) are the served
// pictures', the IP record's address, mask, gateway and ports and the DNS record's server the
// served ones.
ConfigRecords ServedConfig(const ServedStreams& served);
// OffRowConfig with the served address and ports; its picture sizes stay the ones no row of
// the pages stands for.
ConfigRecords ServedOffRowConfig(const ServedStreams& served);

// The stream reply of such a server: the announced format (JPEG or MPEG-4), the user level, no
// life time, the two attached devices of the RS485 record, both picture sizes and the stream
// port.
std::string ServedStreamReply(const ServedStreams& served, bool jpeg, int userLevel);

}  // namespace fakes
