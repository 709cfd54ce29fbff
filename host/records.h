// records.h - one record as the command holds it between engine calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // The text of field number n, "" when the record has none.
    std::string_view textOf(int16_t wFieldNum) const {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].wFieldNum == wFieldNum)
                return text(i);
        return {};
    }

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
