// decode_call_json over arbitrary text, held against the JSON library's own parser, and
// over an array that repeats the text until it is large. A decode whose cost grows faster
// than its text runs past scripts/fuzz's per-input time limit on that array and becomes a
// finding; the memory a decode holds at once must stay within a fixed multiple of its text.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bridge_wire.hpp"
#include "fuzz_check.hpp"

namespace {

using hostkit::core::MAX_JSON_DEPTH;
using nlohmann::json;

constexpr std::string_view NOT_JSON = "the call's payload is not valid JSON";
constexpr std::string_view TOO_DEEP = "the call's payload is nested too deeply";

// The repeating array holds at least this much text: enough that a decode costing n² steps
// takes far longer than the time limit, and a linear one a few milliseconds.
constexpr std::size_t LARGE_TEXT = 256 * 1024;

// The most a decode may hold at once. The dearest text is an array of empty objects: 3
// bytes an object, each taking a map (48 bytes) and a slot (16) in an array that may be
// growing into twice its room, about 33 bytes a byte at the worst moment. The parser's own
// needs stay under a few kilobytes whatever the text.
constexpr std::size_t BYTES_PER_BYTE = 40;
constexpr std::size_t FIXED_BYTES = 16 * 1024;

// Bytes allocated and not yet freed since the last watch began, and the most at once.
std::atomic<bool> watching{false};
std::atomic<std::ptrdiff_t> held{0};
std::atomic<std::ptrdiff_t> most_held{0};

void on_malloc(const volatile void*, std::size_t size) {
  if (!watching.load(std::memory_order_relaxed)) return;
  std::ptrdiff_t now = held += static_cast<std::ptrdiff_t>(size);
  std::ptrdiff_t most = most_held.load(std::memory_order_relaxed);
  while (now > most && !most_held.compare_exchange_weak(most, now)) {
  }
}

// Called before the block is given back, so its size can still be asked.
void on_free(const volatile void* block) {
  if (!watching.load(std::memory_order_relaxed) || block == nullptr) return;
  held -= static_cast<std::ptrdiff_t>(__sanitizer_get_allocated_size(block));
}

// Decodes `text` and checks the most memory the decode held at once.
std::expected<json, std::string> watched_decode(std::string_view text) {
  held = 0;
  most_held = 0;
  watching = true;
  auto decoded = hostkit::core::decode_call_json(text);
  watching = false;
  fuzz::require(
      most_held <= static_cast<std::ptrdiff_t>(BYTES_PER_BYTE * text.size() + FIXED_BYTES),
      "a decode holds memory in proportion to its text");
  return decoded;
}

// How many arrays and objects deep the value is, counted up to one past the limit.
std::size_t depth(const json& value, std::size_t level = 0) {
  if (!value.is_structured()) return level;
  std::size_t deepest = level + 1;
  if (deepest > MAX_JSON_DEPTH) return deepest;
  for (const json& inner : value) deepest = std::max(deepest, depth(inner, level + 1));
  return deepest;
}

// The decoder accepts what the library's parser accepts, to the same value, unless it is
// too deep or holds a NUL byte (where the library stops reading).
json check_against_library(std::string_view text) {
  auto decoded = watched_decode(text);
  if (text.find('\0') != std::string_view::npos) {
    fuzz::require(!decoded && decoded.error() == NOT_JSON, "a text with a NUL byte is not JSON");
    return json(json::value_t::discarded);
  }
  json library = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (decoded) {
    fuzz::require(!library.is_discarded() && *decoded == library,
                  "a decoded value is the one the library's parser reads");
    fuzz::require(depth(*decoded) <= MAX_JSON_DEPTH, "a decoded value is within the depth limit");
    return *std::move(decoded);
  }
  if (decoded.error() == TOO_DEEP) {
    fuzz::require(library.is_discarded() || depth(library) > MAX_JSON_DEPTH,
                  "only a text nested too deeply is refused as such");
  } else {
    fuzz::require(decoded.error() == NOT_JSON, "a refusal is one of the decoder's own");
    fuzz::require(library.is_discarded(), "only text the library refuses is not valid JSON");
  }
  return json(json::value_t::discarded);
}

// "[<text>,<text>,...]" of at least LARGE_TEXT bytes decodes to as many copies of the
// text's value, or is too deep when the text alone is at the limit.
void check_repeated(std::string_view text, const json& value) {
  std::size_t copies = std::max<std::size_t>(1, LARGE_TEXT / (text.size() + 1));
  std::string repeated = "[";
  repeated.reserve(copies * (text.size() + 1) + 1);
  for (std::size_t i = 0; i < copies; ++i) {
    if (i > 0) repeated += ',';
    repeated += text;
  }
  repeated += ']';

  auto decoded = watched_decode(repeated);
  if (depth(value) == MAX_JSON_DEPTH) {
    fuzz::require(!decoded && decoded.error() == TOO_DEEP, "one level more is too deep");
    return;
  }
  fuzz::require(decoded && decoded->is_array() && decoded->size() == copies &&
                    std::ranges::all_of(*decoded, [&](const json& copy) { return copy == value; }),
                "an array of copies decodes to the copies");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  json value = check_against_library(text);
  if (!value.is_discarded()) check_repeated(text, value);
  return 0;
}
