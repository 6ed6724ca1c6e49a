// Every object of the program lives on the engine heap. Blocks with an extended alignment
// come from aligned_alloc instead, and their delete forms free them the same way, so the
// two families never mix.
#include <cstdlib>
#include <new>
#include "engine/Memory.h"

namespace {
// Loops because a new-handler may free some memory and return, after which the allocation is worth
// another try. It ends with a block, with whatever the handler throws, or with bad_alloc once no
// handler is installed.
void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        if (void* p = FastAlloc(size)) return p;
        // Read afresh on each round, since a handler may install another one or remove itself.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    // operator new must give a non-null pointer even for zero bytes, while aligned_alloc may
    // answer null for them, which the loop would take for a failure.
    if (size == 0) size = 1;
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (size > static_cast<std::size_t>(-1) - align) throw std::bad_alloc();
    // Size 100 with alignment 64 gives 163 / 64 = 2 blocks, so 128 bytes. The check above keeps
    // this sum from wrapping round to a small size.
    const std::size_t rounded = (size + align - 1) / align * align;
    for (;;) {
        if (void* p = std::aligned_alloc(align, rounded)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Catches everything, not just bad_alloc: a handler may throw another type, and an exception
    // leaving a noexcept function ends the program.
    try { return AllocateOrThrow(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return AllocateOrThrow(size); } catch (...) { return nullptr; }
}

void operator delete(void* p) noexcept { FastFree(p); }
void operator delete[](void* p) noexcept { FastFree(p); }
// The sized forms ignore the size; the pointer alone goes to FastFree, as in the plain forms.
void operator delete(void* p, std::size_t) noexcept { FastFree(p); }
void operator delete[](void* p, std::size_t) noexcept { FastFree(p); }
// The nothrow delete forms are called when a constructor throws after the matching nothrow new, so
// they must free the same way.
void operator delete(void* p, const std::nothrow_t&) noexcept { FastFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FastFree(p); }

// The compiler picks the align_val_t forms for types aligned more strictly than plain new
// guarantees.
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try { return AllocateAlignedOrThrow(size, alignment); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try { return AllocateAlignedOrThrow(size, alignment); } catch (...) { return nullptr; }
}

// Every aligned form must end in std::free, the partner of aligned_alloc; FastFree belongs to
// FastAlloc's blocks.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
