// quoting.cpp - the quoting rule of written fields and names.
#include "delimfae/quoting.h"

#include "platform/leadbyte.h"

namespace {

constexpr unsigned char TAB = 9, LF = 10, CR = 13, BLANK = 32, QUOTE = 34, COMMA = 44;

constexpr bool forcesQuotes(unsigned char c) {
    return c == TAB || c == LF || c == CR || c == QUOTE || c == COMMA;
}

} // namespace

bool needsQuotes(const char* lpText, uint32_t lLimit) {
    if (!lpText || lLimit == 0)
        return false;
    const LeadByteTable& lead = platformLeadBytes();
    const auto* p = reinterpret_cast<const unsigned char*>(lpText);
    bool bLastIsBlank = false;
    for (uint32_t lWalked = 0; *p != 0 && lWalked < lLimit; ++lWalked) {
        // A lead byte and its trail byte are one character that matches
        // nothing; a lead byte right before the zero stands alone.
        if (lead.isLead(*p) && p[1] != 0) {
            p += 2;
            bLastIsBlank = false;
            continue;
        }
        const unsigned char c = *p++;
        if (forcesQuotes(c) || (c == BLANK && lWalked == 0))
            return true;
        bLastIsBlank = c == BLANK;
    }
    return bLastIsBlank;
}

bool fieldNeedsQuotes(const FieldValue& value) {
    if (value.wType != 1 || value.lDataSize == 0)
        return false;
    return needsQuotes(value.lpText, value.lDataSize);
}
