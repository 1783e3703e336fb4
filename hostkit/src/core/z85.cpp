/*
 * Encodes bytes as Z85 text, five characters from an 85-character alphabet for every four input
 * bytes.
 */
#include "core/z85.hpp"

#include <cassert>

namespace hostkit::core {
namespace {

constexpr char ALPHABET[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  assert(bytes.size() % 4 == 0);
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    // Each group is read as a big-endian 32-bit number and written most significant digit first:
    // bytes 0, 0, 0, 85 give the value 85 and the text "00010".
    std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                          (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    char group[5];
    for (int digit = 4; digit >= 0; --digit) {
      group[digit] = ALPHABET[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

}  // namespace hostkit::core
