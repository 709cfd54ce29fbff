// sniff_reason.cpp - explaining a NOT_RECOGNIZED answer, and telling
// tab-separated lines from comma-separated ones.
//
// Recognition reads at most 32000 bytes and examines all but the last 4 of
// them: a control byte (0 to 6, 14 to 31) anywhere there rejects the file,
// and some line must end with CR there. The host repeats those tests to say
// which one failed.
#include "host/sniff_reason.h"

#include "host/encoding.h"
#include "platform/leadbyte.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kLookAhead = 4;

// The tests run on unsigned values. 7 to 13 pass, so TAB (9), LF (10) and CR (13) do not count
// against a file.
bool isRejectedControl(unsigned char c) {
    return c <= 6 || (c >= 14 && c <= 31);
}

std::string hexByte(unsigned char c) {
    char sz[8];
    std::snprintf(sz, sizeof sz, "0x%02X", c);
    return sz;
}

bool startsWith(const std::vector<char>& s, std::initializer_list<unsigned char> bytes) {
    size_t i = 0;
    // The size is tested before the byte is taken, so a sample shorter than the mark is simply no
    // match.
    for (unsigned char b : bytes)
        if (i >= s.size() || static_cast<unsigned char>(s[i++]) != b)
            return false;
    return true;
}

// The sample decodes as UTF-8 (a character cut off at its end allowed);
// *lpbWide tells whether it holds a character beyond ASCII.
bool decodesAsUtf8(const std::vector<char>& sample, bool* lpbWide) {
    std::u32string text;
    const Decoded d =
        Encoding::find("utf-8")->decoder()->decode(sample.data(), sample.size(), false, &text);
    *lpbWide = false;
    for (char32_t c : text)
        *lpbWide = *lpbWide || c >= 0x80;
    return !d.bInvalid;
}

// Which --encoding reads a file whose lines end with LF alone.
std::string encodingFor(const std::vector<char>& sample) {
    // The UTF-16 marks come first: neither 0xFF nor 0xFE can occur in UTF-8, so such a sample
    // would otherwise fall through to the advice about single-byte encodings.
    if (startsWith(sample, {0xFF, 0xFE}) || startsWith(sample, {0xFE, 0xFF}))
        return "--encoding utf-16 reads it";
    bool bWide = false;
    if (decodesAsUtf8(sample, &bWide))
        return "--encoding utf-8 reads it";
    return "--encoding with the file's encoding (such as cp850 or latin1) reads it";
}

// Text as it looks in two or four bytes a character: every other byte 0 in
// its first line.
bool looksWide(const std::vector<char>& s) {
    size_t nZero = 0;
    const size_t n = std::min<size_t>(s.size(), 64);
    for (size_t i = 0; i < n; ++i)
        nZero += s[i] == 0;
    return n >= 8 && nZero * 3 >= n;
}

} // namespace

Sample sampleOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Sample sample;
    if (!in)
        return sample;
    sample.bytes.resize(kSampleSize + 1);
    in.read(sample.bytes.data(), static_cast<std::streamsize>(sample.bytes.size()));
    sample.bytes.resize(static_cast<size_t>(in.gcount()));
    sample.bWhole = sample.bytes.size() <= kSampleSize;
    if (!sample.bWhole)
        sample.bytes.resize(kSampleSize);
    return sample;
}

std::string explainNotRecognized(const std::string& path) {
    return explainNotRecognized(sampleOf(path), [](uint64_t n) { return n; });
}

std::string explainNotRecognized(const Sample& given, const SampleOffsets& offsets) {
    const std::vector<char>& sample = given.bytes;
    const size_t n = sample.size();
    if (n == 0)
        return "the file is empty";
    const std::string oneLine = "; --from csv or --from tsv reads it";
    if (n <= kLookAhead)
        return "too short (" + std::to_string(offsets(n)) + " bytes)" + oneLine;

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
            std::string s =
                "a control byte " + hexByte(c) + " at offset " + std::to_string(offsets(i));
            if (startsWith(sample, {0xFF, 0xFE}) || startsWith(sample, {0xFE, 0xFF}))
                return s + " (it begins with a UTF-16 byte-order mark: --encoding utf-16 reads it)";
            if (c == 0 && looksWide(sample))
                return s + " (a NUL byte, as in text of two or four bytes a character: "
                           "--encoding utf-16le or utf-16be reads it)";
            if (c == 0)
                s += " (a NUL byte, as in binary data)";
            else if (c == 26)
                s += " (an end-of-file mark before the end)";
            s += ", which recognition refuses; --from csv or --from tsv reads the file as it is";
            if (c == 0)
                s += " (convert refuses a field that holds a NUL; --cut-at-nul cuts it there)";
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
        return "lines end with LF alone, not with CR LF; " + encodingFor(sample);
    if (bCrLater && n < kSampleSize)
        return "its first line end (CR) is in its last 4 bytes, which recognition does not "
               "examine" +
               oneLine;
    return "no line end (CR) in its first " + std::to_string(offsets(bCrLater ? scanned : n)) +
           " bytes" + oneLine;
}

std::string tabsAgree(const Sample& s) {
    const std::vector<char>& b = s.bytes;
    // The lines the sample holds whole: those ended by a line end in it,
    // and the last one too when the sample is the whole file. Empty lines
    // count for nothing.
    size_t nLines = 0;
    size_t nTabs = 0;
    size_t nCommasMin = 0;
    size_t nCommasMax = 0;
    bool bAgree = true;
    size_t nLineTabs = 0;
    size_t nLineCommas = 0;
    size_t nLineBytes = 0;
    auto endLine = [&] {
        if (nLineBytes == 0)
            return;
        if (nLines == 0) {
            nTabs = nLineTabs;
            nCommasMin = nCommasMax = nLineCommas;
        }
        bAgree = bAgree && nLineTabs == nTabs;
        nCommasMin = std::min(nCommasMin, nLineCommas);
        nCommasMax = std::max(nCommasMax, nLineCommas);
        ++nLines;
        nLineTabs = nLineCommas = nLineBytes = 0;
    };
    for (size_t i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (c == '\r' || c == '\n') {
            // CR LF and LF CR end one line, as the engine reads them.
            if (i + 1 < b.size() && (b[i + 1] == '\r' || b[i + 1] == '\n') && b[i + 1] != c)
                ++i;
            endLine();
            continue;
        }
        ++nLineBytes;
        nLineTabs += c == '\t';
        nLineCommas += c == ',';
    }
    if (s.bWhole)
        endLine();
    if (!bAgree || nTabs == 0 || nCommasMin == nCommasMax)
        return {};
    return std::string(s.bWhole ? "its " : "its first ") + std::to_string(nLines) +
           " lines each hold " + std::to_string(nTabs) + (nTabs == 1 ? " TAB" : " TABs") +
           ", and from " + std::to_string(nCommasMin) + " to " + std::to_string(nCommasMax) +
           " commas";
}

std::string encodingHint(const std::string& path, const std::string& shown) {
    const std::vector<char> sample = sampleOf(path).bytes;
    if (startsWith(sample, {0xEF, 0xBB, 0xBF}))
        return shown + " begins with a UTF-8 byte-order mark, read here as code page 850 text; "
                       "--encoding utf-8 reads it as UTF-8";
    bool bWide = false;
    if (decodesAsUtf8(sample, &bWide) && bWide)
        return shown + " looks like UTF-8 text, read here as code page 850; --encoding utf-8 "
                       "reads it as UTF-8";
    return {};
}
