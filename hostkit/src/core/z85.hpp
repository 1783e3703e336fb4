// Z85: the ZeroMQ base-85 text encoding of byte strings whose length is a multiple of 4.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hostkit::core {

// Four bytes become five characters; the length must be a multiple of 4.
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace hostkit::core
