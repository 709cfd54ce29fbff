// records.h - one record as the command holds it between engine calls.
#pragma once

#include "delimfae/reading/bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The largest number of fields a row may have: field numbers are 16-bit.
constexpr uint64_t kMaxFields = reading::MAX_FIELD_NUM;

// The non-empty fields of one record, each with its field number and its
// text in the file's code page. The texts share one buffer, each followed
// by a zero byte, and clear() keeps the capacity, so reading record after
// record into the same buffer allocates only while records grow.
class RecordBuffer {
  public:
    void clear() {
        bytes_.clear();
        fields_.clear();
    }
    void add(int16_t wFieldNum, const char* lpText, size_t nLen) {
        fields_.push_back({wFieldNum, bytes_.size(), nLen});
        bytes_.append(lpText, nLen);
        bytes_.push_back('\0');
    }
    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    int16_t number(size_t i) const { return fields_[i].wFieldNum; }
    std::string_view text(size_t i) const {
        return std::string_view(bytes_.data() + fields_[i].nOffset, fields_[i].nLength);
    }
    // The text, zero-terminated.
    const char* cText(size_t i) const { return bytes_.data() + fields_[i].nOffset; }
    // The index of field number n (the numbers rise), -1 when the record
    // has none.
    long find(int16_t wFieldNum) const {
        size_t lo = 0;
        size_t hi = fields_.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (fields_[mid].wFieldNum < wFieldNum)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < fields_.size() && fields_[lo].wFieldNum == wFieldNum ? static_cast<long>(lo)
                                                                         : -1;
    }
    // The number of the last field, 0 for an empty record.
    int16_t lastNumber() const { return fields_.empty() ? 0 : fields_.back().wFieldNum; }

  private:
    struct Slot {
        int16_t wFieldNum;
        size_t nOffset;
        size_t nLength;
    };
    std::string bytes_;
    std::vector<Slot> fields_;
};

// One field of a file's map: its number and name, in the file's code page.
struct MapField {
    int16_t wFieldNum;
    std::string name;
};
