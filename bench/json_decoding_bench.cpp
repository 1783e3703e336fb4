// Decoding of a call's JSON text by the shape of its values, from 1 KiB to the largest call
// a page may send. A decode must cost the same per byte at every size, and the memory it
// holds at its peak is reported per byte of text ("peak_per_byte").
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "core/bridge_wire.hpp"

namespace {

// While `counting`, the bytes taken from operator new and not yet given back, and the most
// of them at any moment; malloc_usable_size tells what each block really takes. Only an
// untimed decode is counted, so the timings pay nothing for it.
std::atomic<bool> counting{false};
std::atomic<std::ptrdiff_t> live_bytes{0};
std::atomic<std::ptrdiff_t> peak_bytes{0};

void note_allocated(std::ptrdiff_t size) {
  std::ptrdiff_t now = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::ptrdiff_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Replaced for the whole benchmark program. Not inlined, so the compiler never sees a
// delete of the standard library's reach a free() of a block it thinks came from new.
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    note_allocated(static_cast<std::ptrdiff_t>(malloc_usable_size(block)));
  }
  return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  if (counting.load(std::memory_order_relaxed)) {
    live_bytes.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(block)),
                         std::memory_order_relaxed);
  }
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// A JSON array of `element(i)` for i = 0, 1, ... holding about `size` bytes.
template <class Element>
std::string array_of(std::size_t size, Element element) {
  std::string text = "[";
  text.reserve(size + 64);
  for (std::size_t i = 0; text.size() < size; ++i) {
    if (i > 0) text += ',';
    text += element(i);
  }
  text += ']';
  return text;
}

std::string numbers(std::size_t size) {
  return array_of(size, [](std::size_t i) { return std::to_string(i * 7919 % 100'000); });
}

std::string empty_objects(std::size_t size) {
  return array_of(size, [](std::size_t) { return std::string("{}"); });
}

std::string strings(std::size_t size) {
  return array_of(size, [](std::size_t i) { return "\"name-" + std::to_string(i % 10'000) + '"'; });
}

std::string nested_arrays(std::size_t size) {
  return array_of(size, [](std::size_t i) {
    std::string n = std::to_string(i % 10);
    return "[" + n + ",[" + n + ",[" + n + ",[]]]]";
  });
}

void decode(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));

  // One decode outside the timing, for the most memory it holds at once.
  live_bytes.store(0);
  peak_bytes.store(0);
  counting.store(true);
  bool decodes = hostkit::core::decode_call_json(text).has_value();
  counting.store(false);
  if (!decodes) {
    state.SkipWithError("the payload does not decode");
    return;
  }
  double peak_per_byte = static_cast<double>(peak_bytes.load()) / static_cast<double>(text.size());

  // Each round decodes and frees the value, as every call's payload is in the end.
  for (auto _ : state) {
    auto value = hostkit::core::decode_call_json(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["peak_per_byte"] = peak_per_byte;
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(KiB)->Arg(MiB)->Arg(64 * MiB)->Unit(benchmark::kMillisecond);
}

void BM_DecodeNumbers(benchmark::State& state) { decode(state, numbers); }
BENCHMARK(BM_DecodeNumbers)->Apply(sizes);

void BM_DecodeEmptyObjects(benchmark::State& state) { decode(state, empty_objects); }
BENCHMARK(BM_DecodeEmptyObjects)->Apply(sizes);

void BM_DecodeStrings(benchmark::State& state) { decode(state, strings); }
BENCHMARK(BM_DecodeStrings)->Apply(sizes);

void BM_DecodeNestedArrays(benchmark::State& state) { decode(state, nested_arrays); }
BENCHMARK(BM_DecodeNestedArrays)->Apply(sizes);

}  // namespace
