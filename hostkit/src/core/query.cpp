#include "hostkit/query.hpp"

#include <cstdint>
#include <optional>

namespace hostkit {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// "+" is a blank; "%" with two hex digits is that byte, any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      bytes += ' ';
      continue;
    }
    if (c == '%' && i + 2 < text.size()) {
      auto high = hex_digit(text[i + 1]);
      auto low = hex_digit(text[i + 2]);
      if (high && low) {
        bytes += static_cast<char>(*high << 4 | *low);
        i += 2;
        continue;
      }
    }
    bytes += c;
  }
  return bytes;
}

// Keeps well-formed UTF-8 and puts one U+FFFD for each maximal ill-formed subsequence, as
// the UTF-8 decoder of the Encoding standard does.
std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t needed = 0;
    std::uint8_t lower = 0x80, upper = 0xBF;
    if (lead < 0x80) {
      text += bytes[i++];
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;  // no overlong forms
      if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;  // no overlong forms
      if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
      text += REPLACEMENT_CHARACTER;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end - i <= needed && end < bytes.size()) {
      auto next = static_cast<std::uint8_t>(bytes[end]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++end;
    }
    if (end - i == needed + 1) {
      text.append(bytes.substr(i, needed + 1));
    } else {
      // The bytes read so far form one ill-formed sequence; the byte that broke it starts
      // the next one.
      text += REPLACEMENT_CHARACTER;
    }
    i = end;
  }
  return text;
}

std::string decode_component(std::string_view text) {
  return replace_invalid_utf8(percent_decode(text));
}

}  // namespace

void QueryPairs::iterator::advance() {
  std::string_view part;
  while (part.empty()) {
    if (rest_.empty()) {
      done_ = true;
      return;
    }
    std::size_t amp = rest_.find('&');
    part = rest_.substr(0, amp);
    rest_ = amp == std::string_view::npos ? std::string_view() : rest_.substr(amp + 1);
  }
  std::size_t equals = part.find('=');
  current_.key = decode_component(part.substr(0, equals));
  current_.value =
      equals == std::string_view::npos ? std::string() : decode_component(part.substr(equals + 1));
  done_ = false;
}

}  // namespace hostkit
