#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace pelmora {

/** A strong 64-bit mix (MurmurHash3's finaliser): keys made of small ids spread over every bit. */
inline std::uint64_t mix64(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

/**
 * An array of zero bytes from the system, on huge pages where it is large enough: a table probed
 * at random misses the address cache on nearly every probe with small pages.
 */
class ZeroedMemory {
public:
    ZeroedMemory() = default;
    explicit ZeroedMemory(std::size_t bytes);
    ~ZeroedMemory();
    ZeroedMemory(ZeroedMemory&& o) noexcept { swap(o); }
    ZeroedMemory& operator=(ZeroedMemory&& o) noexcept {
        swap(o);
        return *this;
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    void* data() const { return data_; }
    std::size_t bytes() const { return bytes_; }

private:
    void swap(ZeroedMemory& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(bytes_, o.bytes_);
        std::swap(mapping_, o.mapping_);
        std::swap(mapped_, o.mapped_);
    }
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
    void* mapping_ = nullptr; // what the system gave, around data_
    std::size_t mapped_ = 0;
};

/** An n-gram counted so far: where it was last seen, how often, and in how many documents. */
struct NgramEntry {
    std::uint64_t key;
    std::uint32_t document; // of the latest occurrence
    std::uint32_t token;    // the latest occurrence's first token in its document
    std::uint32_t count;    // 0 marks a free slot
    std::uint32_t range;    // documents seen
};
static_assert(std::is_trivially_copyable<NgramEntry>::value, "entries live in zeroed memory");

/**
 * Counts n-grams by 64-bit key in one flat open-addressing array, probed from mix64(key), which
 * the caller computes once and passes along. A key may stand for more than one n-gram (a hash of
 * its tokens); add() then asks the caller whether an entry holds the same tokens, so counts stay
 * exact. Occurrences must come in ascending document order for the range to hold.
 */
class NgramTable {
public:
    NgramTable() { reset(kFirstCapacity); }

    std::size_t size() const { return size_; }
    std::size_t bytes() const { return memory_.bytes(); }
    /** Whether the table takes, or would take on its next new entry, more than `limit` bytes. */
    bool beyond(std::size_t limit) const {
        const bool growing = (size_ + 1) * 10 > (mask_ + 1) * 7;
        return (growing ? 2 : 1) * bytes() > limit;
    }

    /** Asks for a home slot ahead of add(). */
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(slots_ + home(hash)); }

    /** One occurrence at (document, token); same(entry) tells whether an entry with this key holds the same n-gram. */
    template <typename Same>
    void add(std::uint64_t key, std::uint64_t hash, std::uint32_t document, std::uint32_t token, Same same) {
        for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
            NgramEntry& e = slots_[i];
            if (e.count == 0) {
                e = {key, document, token, 1, 1};
                if (++size_ * 10 > (mask_ + 1) * 7)
                    grow();
                return;
            }
            if (e.key == key && same(e)) {
                ++e.count;
                if (e.document != document) {
                    ++e.range;
                    e.document = document;
                    e.token = token;
                }
                return;
            }
        }
    }

    template <typename F> void for_each(F f) const {
        for (std::size_t i = 0; i <= mask_; ++i)
            if (slots_[i].count)
                f(slots_[i]);
    }

    /** Empties the table and gives its memory back. */
    void clear() { reset(kFirstCapacity); }

private:
    static constexpr std::size_t kFirstCapacity = std::size_t(1) << 12;

    std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

    void reset(std::size_t capacity) {
        memory_ = ZeroedMemory(capacity * sizeof(NgramEntry));
        slots_ = static_cast<NgramEntry*>(memory_.data());
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t s = capacity; s > 1; s >>= 1)
            --shift_;
        size_ = 0;
    }

    void grow() {
        ZeroedMemory old = std::move(memory_);
        const NgramEntry* old_slots = slots_;
        const std::size_t old_capacity = mask_ + 1;
        reset(old_capacity * 2);
        for (std::size_t k = 0; k < old_capacity; ++k) {
            const NgramEntry& e = old_slots[k];
            if (!e.count)
                continue;
            std::size_t i = home(mix64(e.key));
            while (slots_[i].count)
                i = (i + 1) & mask_;
            slots_[i] = e;
            ++size_;
        }
    }

    ZeroedMemory memory_;
    NgramEntry* slots_ = nullptr;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
};

/**
 * A count-min sketch of one row of two-bit saturating counters: tells, without false negatives,
 * whether a key may have come up at least 2 or 3 times, so that keys seen once need no entry.
 */
class NgramSketch {
public:
    explicit NgramSketch(std::size_t cells_wanted) {
        std::size_t cells = 64;
        shift_ = 58;
        while (cells < cells_wanted) {
            cells <<= 1;
            --shift_;
        }
        memory_ = ZeroedMemory(cells / 4);
        words_ = static_cast<std::uint64_t*>(memory_.data());
    }

    std::size_t bytes() const { return memory_.bytes(); }
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(words_ + (cell(hash) >> 5)); }

    void add(std::uint64_t hash) {
        const std::size_t c = cell(hash);
        std::uint64_t& word = words_[c >> 5];
        const int bit = static_cast<int>(c & 31) * 2;
        if (((word >> bit) & 3) != 3)
            word += std::uint64_t(1) << bit;
    }

    /** The key's count, or more when keys share a cell; 3 stands for 3 or more. */
    int at_least(std::uint64_t hash) const {
        const std::size_t c = cell(hash);
        return static_cast<int>((words_[c >> 5] >> ((c & 31) * 2)) & 3);
    }

private:
    // Another mapping of the hash than the table's home slot, so that neighbours there rarely share a cell.
    std::size_t cell(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    ZeroedMemory memory_;
    std::uint64_t* words_ = nullptr;
    int shift_ = 58;
};

} // namespace pelmora
