// The standard out-of-memory stop: name the requested size, then abort at once.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Prints the size and aborts rather than throwing std::bad_alloc, so no allocation failure ever
// unwinds.
[[noreturn]] void allocation_failed(std::size_t size) {
  std::fprintf(stderr, "memory allocation of %zu bytes failed\n", size);
  std::abort();
}

void* allocate(std::size_t size) {
  // A zero-byte request still asks for one byte, because malloc(0) may return null, which would
  // look like a failure.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) allocation_failed(size);
  return block;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc needs a size that is a multiple of the alignment; for size 10 and alignment 16,
  // (10+15)/16*16 gives 16.
  std::size_t rounded = (size + align - 1) / align * align;
  // A zero size rounds to zero, so one alignment's worth is requested instead.
  void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded);
  if (block == nullptr) allocation_failed(size);
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
// Every form frees with std::free, which matches both malloc and aligned_alloc; the size and
// alignment arguments are not needed.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
