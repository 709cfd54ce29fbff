// handletable.h - opaque, checked handle values for the layer's objects.
//
// A handle names a slot of a table: its value is an address inside a
// region reserved with no access rights, offset by the slot's index and a
// generation count. Such a value is never a valid address (touching it
// faults), never null, and a freed or made-up value is recognised and
// refused without being dereferenced: the generation changes each time a
// slot is freed, and freed slots are reused oldest first, and only once
// enough of them wait, so that a stale handle is not soon taken for a new
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// The tables that take their values from the reserved region.
enum class HandleKind : unsigned { Heap = 0, File = 1, Waitable = 2 };
constexpr unsigned kHandleKinds = 3;

// Start of the part of the reserved region that belongs to one kind of
// handle; 0 when the region could not be reserved.
uintptr_t platformHandleRegion(HandleKind kind);

// Slots of T addressed by handles. Not synchronised: callers hold their
// own lock around every call and every use of a found slot.
template <class T> class HandleTable {
  public:
    static constexpr unsigned kGenerationBits = 8;
    static constexpr uint32_t kMaxSlots = 1u << 16;
    static constexpr uintptr_t kRegionSize = uintptr_t{kMaxSlots} << kGenerationBits;

    explicit HandleTable(HandleKind kind) : kind_(kind) {}

    // Stores the value in a free slot; null when the table is full (then
    // *lpbFull, when given, is true), out of memory or the region could not
    // be reserved (then it is false). Never throws (T's move must not
    // either).
    void* insert(T value, bool* lpbFull = nullptr) noexcept {
        if (lpbFull)
            *lpbFull = false;
        const uintptr_t base = region();
        if (base == 0)
            return nullptr;
        uint32_t index;
        if (reusesOnInsert()) {
            index = free_.front();
            free_.pop_front();
        } else if (slots_.size() < kMaxSlots) {
            index = static_cast<uint32_t>(slots_.size());
            try {
                slots_.emplace_back();
            } catch (...) {
                return nullptr; // no memory for the table itself
            }
        } else {
            if (lpbFull)
                *lpbFull = true;
            return nullptr;
        }
        Slot& s = slots_[index];
        s.value = std::move(value);
        s.bUsed = true;
        return reinterpret_cast<void*>(base + ((uintptr_t{index} << kGenerationBits) | s.uGen));
    }

    // True when the next insert takes a new slot, which may need memory.
    bool growsOnInsert() const noexcept { return !reusesOnInsert() && slots_.size() < kMaxSlots; }

    // The value a live handle names; null for any other value.
    T* find(const void* h) noexcept {
        Slot* s = slotOf(h);
        return s ? &s->value : nullptr;
    }

    // Frees the slot of a live handle, handing its value back; false for
    // any other value.
    bool erase(const void* h, T* lpOut = nullptr) noexcept {
        Slot* s = slotOf(h);
        if (!s)
            return false;
        if (lpOut)
            *lpOut = std::move(s->value);
        s->value = T{};
        s->bUsed = false;
        s->uGen = static_cast<uint8_t>(s->uGen + 1);
        try {
            free_.push_back(static_cast<uint32_t>(s - slots_.data()));
        } catch (...) {
            // Without room in the free list the slot is simply never reused.
        }
        return true;
    }

  private:
    // Freed slots wait until this many are free before one is reused.
    static constexpr size_t kReuseAfter = 256;

    bool reusesOnInsert() const noexcept {
        return !free_.empty() && (free_.size() >= kReuseAfter || slots_.size() >= kMaxSlots);
    }

    struct Slot {
        T value{};
        uint8_t uGen = 0;
        bool bUsed = false;
    };

    uintptr_t region() {
        if (base_ == 0)
            base_ = platformHandleRegion(kind_);
        return base_;
    }

    Slot* slotOf(const void* h) {
        const uintptr_t v = reinterpret_cast<uintptr_t>(h);
        if (base_ == 0 || v < base_ || v - base_ >= kRegionSize)
            return nullptr;
        const uintptr_t off = v - base_;
        const size_t index = off >> kGenerationBits;
        if (index >= slots_.size())
            return nullptr;
        Slot& s = slots_[index];
        if (!s.bUsed || s.uGen != (off & ((1u << kGenerationBits) - 1)))
            return nullptr;
        return &s;
    }

    HandleKind kind_;
    uintptr_t base_ = 0;
    std::vector<Slot> slots_;
    std::deque<uint32_t> free_;
};
