// fields.cpp - field names and --select.
#include "host/fields.h"

#include "host/cli.h"
#include "host/row_scan.h"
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

Selection::Selection(const std::string& spec, const std::string& command) : command_(command) {
    const std::string text = platformArgumentAsUtf8(spec);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        Item item;
        const size_t dash = part.find('-');
        if (fieldNumber(part) != 0) {
            item.nFrom = item.nTo = fieldNumber(part);
        } else if (dash != std::string::npos && dash > 0 && fieldNumber(part.substr(0, dash)) &&
                   (dash + 1 == part.size() || fieldNumber(part.substr(dash + 1)))) {
            item.nFrom = fieldNumber(part.substr(0, dash));
            item.nTo = dash + 1 == part.size() ? 0 : fieldNumber(part.substr(dash + 1));
            if (item.nTo != 0 && item.nTo < item.nFrom)
                usageError(command_, "--select: the range " + part + " runs backwards");
        } else if (part.empty()) {
            usageError(command_, "--select: an empty item in '" + text + "'");
        } else {
            item.name = part;
        }
        items_.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

bool Selection::needsFieldCount() const {
    for (const Item& i : items_)
        if (i.nFrom != 0 && i.nTo == 0)
            return true;
    return false;
}

std::vector<int> Selection::resolve(const FieldNames& names, int nFields) const {
    std::vector<int> columns;
    for (const Item& item : items_) {
        if (item.nFrom == 0) {
            int nFound = 0;
            const int nLast = std::max(nFields, names.namedCount());
            for (int n = 1; n <= nLast && nFound == 0; ++n)
                if (dosToUtf8(names.name(n)) == item.name)
                    nFound = n;
            if (nFound == 0)
                usageError(command_, "--select: no field is named '" + item.name + "'");
            columns.push_back(nFound);
            continue;
        }
        const int nTo = item.nTo == 0 ? nFields : item.nTo;
        if (nFields > 0 && nTo > nFields)
            usageError(command_, "--select: there is no field " + std::to_string(nTo) +
                                     " (the file has " + std::to_string(nFields) + ")");
        for (int n = item.nFrom; n <= nTo; ++n)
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
