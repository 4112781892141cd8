/*
 * Allocates ZeroedMemory: on Linux from an anonymous mapping, which the kernel hands out
 * zero-filled, with large blocks aligned to 2 MiB and marked for huge pages; elsewhere from
 * calloc, which also zeroes.
 */
#include "analysis/ngram_table.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelmora {

#if defined(__linux__)

// A large array gets one huge page more, so that a huge-page-aligned stretch holds it.
ZeroedMemory::ZeroedMemory(std::size_t bytes) : bytes_(bytes) {
    // Zero bytes allocate nothing and leave data() null.
    if (bytes == 0)
        return;
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const bool huge = bytes >= kHugePage;
    // For 5 MiB this maps 7 MiB, so rounding the start up to a 2 MiB boundary still leaves 5 MiB,
    // and only the 4 MiB of whole huge pages are advised.
    mapped_ = bytes + (huge ? kHugePage : 0);
    mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        throw std::bad_alloc();
    }
    auto start = reinterpret_cast<std::uintptr_t>(mapping_);
    if (huge) {
        start = (start + kHugePage - 1) & ~(kHugePage - 1);
        madvise(reinterpret_cast<void*>(start), bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    }
    // data_ may point inside the mapping, so mapping_ and mapped_ keep the whole of it for munmap.
    data_ = reinterpret_cast<void*>(start);
}

ZeroedMemory::~ZeroedMemory() {
    if (mapping_)
        munmap(mapping_, mapped_);
}

#else

ZeroedMemory::ZeroedMemory(std::size_t bytes) : bytes_(bytes) {
    if (bytes == 0)
        return;
    mapping_ = data_ = std::calloc(bytes, 1);
    if (!data_)
        throw std::bad_alloc();
}

ZeroedMemory::~ZeroedMemory() {
    std::free(mapping_);
}

#endif

} // namespace pelmora
