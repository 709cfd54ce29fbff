// sniff_reason.cpp - explaining a NOT_RECOGNIZED answer.
//
// Recognition reads at most 32000 bytes and examines all but the last 4 of
// them: a control byte (0 to 6, 14 to 31) anywhere there rejects the file,
// and some line must end with CR there. The host repeats those tests to say
// which one failed.
#include "host/sniff_reason.h"

#include "platform/leadbyte.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kSampleSize = 32000;
constexpr size_t kLookAhead = 4;

bool isRejectedControl(unsigned char c) {
    return c <= 6 || (c >= 14 && c <= 31);
}

std::string hexByte(unsigned char c) {
    char sz[8];
    std::snprintf(sz, sizeof sz, "0x%02X", c);
    return sz;
}

} // namespace

std::string explainNotRecognized(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::vector<char> sample(kSampleSize);
    in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    const size_t n = static_cast<size_t>(in.gcount());
    if (n == 0)
        return "the file is empty";
    if (n <= kLookAhead)
        return "too short (" + std::to_string(n) + " bytes)";

    const size_t scanned = n - kLookAhead;
    const LeadByteTable& lead = platformLeadBytes();
    bool bCr = false;
    for (size_t i = 0; i < scanned; ++i) {
        const unsigned char c = static_cast<unsigned char>(sample[i]);
        if (lead.isLead(c) && i + 1 < n) {
            ++i;
            continue;
        }
        if (isRejectedControl(c)) {
            std::string s = "a control byte " + hexByte(c) + " at offset " + std::to_string(i);
            if (c == 0)
                s += " (binary data)";
            else if (c == 26)
                s += " (an end-of-file mark before the end)";
            return s;
        }
        bCr = bCr || c == '\r';
    }
    if (bCr)
        return {};

    bool bCrLater = false;
    bool bLf = false;
    for (size_t i = 0; i < n; ++i) {
        bCrLater = bCrLater || sample[i] == '\r';
        bLf = bLf || sample[i] == '\n';
    }
    if (!bCrLater && bLf)
        return "lines end with LF alone, not with CR LF";
    if (bCrLater && n < kSampleSize)
        return "its first line end (CR) is in its last 4 bytes, which recognition does not "
               "examine";
    return "no line end (CR) in its first " + std::to_string(bCrLater ? scanned : n) + " bytes";
}
