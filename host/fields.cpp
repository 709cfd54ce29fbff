// fields.cpp - field names and --select.
#include "host/fields.h"

#include "host/cli.h"
#include "host/records.h"
#include "host/text.h"
#include "platform/process.h"

#include <algorithm>

void FieldNames::setNamesRow(const RecordBuffer& row) {
    names_.clear();
    bNamesRow_ = true;
    for (size_t i = 0; i < row.size(); ++i) {
        const auto n = static_cast<size_t>(row.number(i));
        if (names_.size() < n)
            names_.resize(n);
        names_[n - 1] = std::string(row.text(i));
    }
}

std::string FieldNames::name(int n) const {
    if (n >= 1 && static_cast<size_t>(n) <= names_.size())
        return names_[static_cast<size_t>(n) - 1];
    return prefix_ + " " + std::to_string(n);
}

int FieldNames::find(const std::string& utf8Name, int nFields) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (dosToUtf8(names_[i]) == utf8Name)
            return static_cast<int>(i) + 1;
    // A generated name: the word, a blank and a number past the names row.
    const std::string word = dosToUtf8(prefix_) + " ";
    if (utf8Name.compare(0, word.size(), word) != 0)
        return 0;
    const std::string digits = utf8Name.substr(word.size());
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int n = std::stoi(digits);
    const bool bInRange = n > static_cast<int>(names_.size()) &&
                          n <= static_cast<int>(kMaxFields) && (nFields == 0 || n <= nFields);
    return bInRange && digits[0] != '0' ? n : 0;
}

namespace {

// A whole number of digits only, from 1 to the largest field number; 0
// otherwise.
int fieldNumber(const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int n = std::stoi(s);
    return n >= 1 && n <= static_cast<int>(kMaxFields) ? n : 0;
}

} // namespace

Selection::Selection(const std::string& columns, const std::string& command) : command_(command) {
    const std::string text = platformArgumentAsUtf8(columns);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        if (part.empty())
            usageError(command_, "--select: an empty item in '" + text + "'");
        // A range of numbers is checked at once; names wait for the file.
        const size_t dash = part.find('-');
        if (dash != std::string::npos && fieldNumber(part.substr(0, dash)) != 0 &&
            fieldNumber(part.substr(dash + 1)) != 0 &&
            fieldNumber(part.substr(dash + 1)) < fieldNumber(part.substr(0, dash)))
            usageError(command_, "--select: the range " + part + " runs backwards");
        items_.push_back(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

bool Selection::needsFieldCount() const {
    for (const std::string& item : items_)
        if (item.back() == '-')
            return true;
    return false;
}

std::vector<int> Selection::resolve(const FieldNames& names, int nFields) const {
    // A number or a name; 0 when it is neither.
    auto field = [&](const std::string& s) {
        const int n = fieldNumber(s);
        return n != 0 ? n : names.find(s, nFields);
    };
    auto check = [&](int n) {
        if (nFields > 0 && n > nFields)
            usageError(command_, "--select: there is no field " + std::to_string(n) +
                                     " (the file has " + std::to_string(nFields) + ")");
    };
    std::vector<int> columns;
    for (const std::string& item : items_) {
        if (const int n = field(item); n != 0) {
            check(n);
            columns.push_back(n);
            continue;
        }
        // A range: the first dash whose both sides name fields (an open end
        // runs to the last field).
        int nFrom = 0;
        int nTo = 0;
        for (size_t dash = item.find('-'); dash != std::string::npos && nFrom == 0;
             dash = item.find('-', dash + 1)) {
            const int a = field(item.substr(0, dash));
            const int b = dash + 1 == item.size() ? nFields : field(item.substr(dash + 1));
            if (a != 0 && b != 0)
                nFrom = a, nTo = b;
        }
        if (nFrom == 0)
            usageError(command_, fieldNumber(item.substr(0, item.find('-'))) != 0
                                     ? "--select: there is no field " + item
                                     : "--select: no field is named '" + item + "'");
        if (nTo < nFrom)
            usageError(command_, "--select: the range " + item + " runs backwards");
        check(nTo);
        for (int n = nFrom; n <= nTo; ++n)
            columns.push_back(n);
    }
    return columns;
}

void selectFields(const RecordBuffer& in, const std::vector<int>& columns, bool bKeepEmpty,
                  RecordBuffer* lpOut) {
    lpOut->clear();
    for (size_t k = 0; k < columns.size(); ++k) {
        const auto wNumber = static_cast<int16_t>(k + 1);
        const long i = in.find(static_cast<int16_t>(columns[k]));
        if (i >= 0)
            lpOut->add(wNumber, in.text(static_cast<size_t>(i)).data(),
                       in.text(static_cast<size_t>(i)).size());
        else if (bKeepEmpty)
            lpOut->add(wNumber, "", 0);
    }
}
