#pragma once
#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose resize leaves the new elements unset, for buffers a read fills at once.
template <class T>
struct CUnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = CUnsetAllocator<U>;
    };
    CUnsetAllocator() noexcept = default;
    template <class U>
    CUnsetAllocator(const CUnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A file's bytes as read whole, or the part of them kept.
using tagFileBytes = std::vector<unsigned char, CUnsetAllocator<unsigned char>>;
