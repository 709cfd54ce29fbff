// fields.cpp - field names and --select.
#include "host/fields.h"

#include "host/cli.h"
#include "host/text.h"
#include "platform/process.h"

#include <algorithm>

namespace {

// Field numbers are 16-bit.
constexpr int kLargestFieldNumber = 32767;

// The names listed in an answer to an unknown name.
constexpr size_t kNamesListed = 12;

// Strips blanks and tabs only. Text made of nothing else gives "", and past that check the search
// from the end is sure to find a character.
std::string trimmed(const std::string& s) {
    const size_t nFirst = s.find_first_not_of(" \t");
    if (nFirst == std::string::npos)
        return {};
    return s.substr(nFirst, s.find_last_not_of(" \t") - nFirst + 1);
}

// The empty string and signed numbers such as "-3" or "+3" do not count as digits.
bool isDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A number of digits only; -1 otherwise, and past the largest field
// number (kLargestFieldNumber + 1 then).
long numberOf(const std::string& s) {
    if (!isDigits(s))
        return -1;
    // For zeros alone the search finds nothing, and min turns that into the length, so "000"
    // yields 0 below.
    const size_t nFirst = std::min(s.find_first_not_of('0'), s.size());
    // More than six significant digits are past the limit anyway; stopping here keeps std::stol
    // from throwing on a long string. Leading zeros do not count: "00000012" is 12, while "40000"
    // is capped to 32768.
    if (s.size() - nFirst > 6)
        return kLargestFieldNumber + 1;
    const long n = nFirst == s.size() ? 0 : std::stol(s.substr(nFirst));
    return std::min<long>(n, kLargestFieldNumber + 1);
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters stay as they are and the locale
// plays no part.
std::string lowered(const std::string& s) {
    std::string t = s;
    for (char& c : t)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// Edits that turn a into b (insertions, deletions, changes), case aside.
size_t distance(const std::string& a, const std::string& b) {
    const std::string x = lowered(a);
    const std::string y = lowered(b);
    // One row of the edit table is kept and overwritten. After pass i, row[j] is the number of
    // edits from the first i bytes of a to the first j bytes of b; "nme" against "name" ends at 1.
    // It counts bytes, so one accented letter can cost more than one edit.
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t nDiagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            // The old value is saved before it is overwritten, because the next column needs it as
            // its diagonal.
            const size_t nAbove = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, nDiagonal + (x[i - 1] != y[j - 1])});
            nDiagonal = nAbove;
        }
    }
    return row[y.size()];
}

} // namespace

// Names are stored at number - 1, so field numbers must start at 1. Numbers the row skips get
// empty names, and a number that occurs twice keeps the later text.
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

// A field within the names row returns its stored name even when that is empty; only numbers past
// the row get a generated one, such as "Field 5" after three names.
std::string FieldNames::name(int n) const {
    if (n >= 1 && static_cast<size_t>(n) <= names_.size())
        return names_[static_cast<size_t>(n) - 1];
    return prefix_ + " " + std::to_string(n);
}

// Compares exactly, case included, and the first of several equal names wins. Stored names are
// tried before generated ones. Returns 0 when nothing matches; nFields of 0 means the count is not
// known.
int FieldNames::find(const std::string& utf8Name, int nFields) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (dosToUtf8(names_[i]) == utf8Name)
            return static_cast<int>(i) + 1;
    // A generated name: the word, a blank and a number past the names row.
    const std::string word = dosToUtf8(prefix_) + " ";
    if (utf8Name.compare(0, word.size(), word) != 0)
        return 0;
    const std::string digits = utf8Name.substr(word.size());
    // A leading zero is refused, so "Field 07" is no second spelling of "Field 7". With nothing
    // after the blank, numberOf gives -1, which the range test below rejects.
    const long n = digits[0] == '0' ? -1 : numberOf(digits);
    // Numbers covered by the names row are excluded, since those fields do not carry generated
    // names: with three names "Field 2" is not found but "Field 4" may be.
    const bool bInRange = n > static_cast<long>(names_.size()) && n <= kLargestFieldNumber &&
                          (nFields == 0 || n <= nFields);
    return bInRange ? static_cast<int>(n) : 0;
}

std::string FieldNames::unknownName(const std::string& utf8Name, int nFields) const {
    std::vector<std::string> known;
    for (const std::string& n : names_)
        if (!n.empty())
            known.push_back(dosToUtf8(n));
    const std::string word = dosToUtf8(prefix_);
    // This is also reached when a names row exists but all its names are empty; the hint about
    // --names is then left out.
    if (known.empty()) {
        // Without a names row every field has a generated name.
        std::string s = "the fields are named " + word + " 1";
        s += nFields > 1    ? " to " + word + " " + std::to_string(nFields)
             : nFields == 1 ? ""
                            : ", " + word + " 2, ...";
        return s + (bNamesRow_ ? "" : "; --names takes the names from the first row");
    }
    const std::string* lpClosest = &known.front();
    size_t nBest = distance(utf8Name, known.front());
    // Only a strictly smaller distance replaces the choice, so on a tie the earlier field is
    // suggested.
    for (const std::string& k : known)
        if (const size_t d = distance(utf8Name, k); d < nBest)
            nBest = d, lpClosest = &k;
    std::string s = "the closest is '" + *lpClosest + "' (the fields: ";
    for (size_t i = 0; i < known.size() && i < kNamesListed; ++i)
        s += (i > 0 ? ", " : "") + known[i];
    if (known.size() > kNamesListed)
        s += ", and " + std::to_string(known.size() - kNamesListed) + " more";
    return s + ")";
}

Selection::Selection(const std::string& columns, const std::string& command) : command_(command) {
    const std::string text = platformArgumentAsUtf8(columns);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // At the last item comma is npos, and substr cuts the oversized length down to the rest of
        // the text.
        const std::string part = trimmed(text.substr(start, comma - start));
        if (part.empty())
            usageError(command_, "--select: an empty item in '" + text + "'");
        // A range of numbers is checked at once; names wait for the file.
        const size_t dash = part.find('-');
        if (dash != std::string::npos) {
            // Only a range with two numeric ends can be refused here, such as "7-3". A name or an
            // open end gives -1 and passes on to resolve.
            const long a = numberOf(trimmed(part.substr(0, dash)));
            const long b = numberOf(trimmed(part.substr(dash + 1)));
            if (a > 0 && b > 0 && b < a)
                usageError(command_, "--select: the range " + part + " runs backwards");
        }
        items_.push_back(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

// Without a names row, items can only be numbers, ranges or generated names, which are checked
// against the count. With one, any digit or dash may mean the same, so "addr2" asks for the count
// even if it proves to be a name, while "city" does not.
bool Selection::needsFieldCount(bool bNamesRow) const {
    if (!bNamesRow)
        return true;
    for (const std::string& item : items_)
        if (item.find_first_of("0123456789-") != std::string::npos)
            return true;
    return false;
}

// Each item is tried whole first, then as a range, so a field named "e-mail" is not split. The
// result keeps the order given and any repeats: "3,1-2,3" becomes 3, 1, 2, 3.
std::vector<int> Selection::resolve(const FieldNames& names, int nFields) const {
    auto refuse = [&](const std::string& message) { usageError(command_, "--select: " + message); };
    auto pastLast = [&](long n) {
        if (nFields > 0 && n > nFields)
            refuse("there is no field " + std::to_string(n) + " (the file has " +
                   std::to_string(nFields) + (nFields == 1 ? " field)" : " fields)"));
        if (n > kLargestFieldNumber)
            refuse("there is no field " + std::to_string(n) + " (a field's number is at most " +
                   std::to_string(kLargestFieldNumber) + ")");
    };
    // The field an end of an item names: a number from 1 (one past the
    // fields may still be a name), or a name; 0 when it is neither.
    auto field = [&](const std::string& s) -> long {
        // A number within the file's fields wins over a field of that name. In a file of five
        // fields "2020" is out of range and is looked up as a name instead.
        const long n = numberOf(s);
        if (n > 0 && (nFields == 0 || n <= nFields) && n <= kLargestFieldNumber)
            return n;
        return names.find(s, nFields);
    };
    // The reason an end names no field, for the message.
    auto noField = [&](const std::string& s) {
        const long n = numberOf(s);
        if (n == 0)
            refuse("0 is no field number: fields are numbered from 1");
        if (n > 0)
            pastLast(n);
        refuse("no field is named '" + s + "'; " + names.unknownName(s, nFields));
    };
    std::vector<int> columns;
    for (const std::string& item : items_) {
        if (const long n = field(item); n != 0) {
            columns.push_back(static_cast<int>(n));
            continue;
        }
        // A range: the first dash whose both sides name fields (an open end
        // runs to the last field).
        long nFrom = 0;
        long nTo = 0;
        // Later dashes are tried because names may hold them: for fields "first-name" and "city",
        // "first-name-city" fails at the first dash and resolves at the second.
        for (size_t dash = item.find('-'); dash != std::string::npos && nFrom == 0;
             dash = item.find('-', dash + 1)) {
            const std::string b = trimmed(item.substr(dash + 1));
            const long nA = field(trimmed(item.substr(0, dash)));
            // With the count unknown an open end becomes 0, which leaves the range unresolved and
            // leads to the refusal below that asks for the number of fields.
            const long nB = b.empty() ? nFields : field(b);
            if (nA != 0 && nB != 0)
                nFrom = nA, nTo = nB;
        }
        if (nFrom == 0) {
            // A range of numbers says which end names no field; anything
            // else is a name (names may hold dashes).
            const size_t dash = item.find('-');
            const std::string a = trimmed(item.substr(0, dash));
            // Only an item that starts with a number is explained end by end: in a file of five
            // fields "2-99" is refused for field 99, while "x-99" is reported as one unknown name.
            if (dash == std::string::npos || numberOf(a) < 0)
                noField(item);
            const std::string b = trimmed(item.substr(dash + 1));
            if (field(a) == 0)
                noField(a);
            if (b.empty())
                refuse("the range " + item + " needs the number of fields");
            noField(b);
        }
        if (nTo < nFrom)
            refuse("the range " + item + " runs backwards");
        for (long n = nFrom; n <= nTo; ++n)
            columns.push_back(static_cast<int>(n));
    }
    return columns;
}

// Fields are renumbered by their place in columns. One the record lacks becomes an empty field
// with bKeepEmpty; otherwise its number is left as a gap: columns 4 and 2 with only field 2
// present give a single field numbered 2.
void selectFields(const RecordBuffer& in, const std::vector<int>& columns, bool bKeepEmpty,
                  RecordBuffer* lpOut) {
    // The output is cleared before the input is read, so the two must be different buffers.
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
