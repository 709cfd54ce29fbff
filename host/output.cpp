// output.cpp - the buffered standard streams.
#include "host/output.h"

#include "host/failure.h"
#include "platform/syserror.h"

#include <cstdio>

namespace {

// The length of text up to its last whole UTF-8 character.
size_t wholeCharacters(const std::string& text) {
    // Steps back over continuation bytes (10xxxxxx) to the last lead byte. For 61 E2 82 the lead
    // E2 needs 3 bytes and has 2, so the result is 1 and E2 82 waits for the next piece; once AC
    // follows, all 4 bytes count.
    size_t n = text.size();
    size_t nBack = 0;
    while (n > 0 && nBack < 4) {
        const auto c = static_cast<unsigned char>(text[n - 1]);
        if ((c & 0xC0) != 0x80) {
            // A lead byte: whole when its sequence is complete.
            const size_t nNeed = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return nBack + 1 >= nNeed ? text.size() : n - 1;
        }
        --n;
        ++nBack;
    }
    // Empty text, or a tail without a lead byte, which is not UTF-8. It goes out whole, so that
    // the buffer cannot grow for ever.
    return text.size();
}

// "cannot write standard output: No space left on device".
std::string writeFailure() {
    const std::string reason = platformLastErrorText();
    return "cannot write standard output" + (reason.empty() ? "" : ": " + reason);
}

} // namespace

void Output::setUtf8(bool bUtf8) {
    // write() passes one bUtf8_ for the whole buffer, so bytes put under the old setting must
    // leave before it changes.
    if (bUtf8 != bUtf8_)
        flush();
    bUtf8_ = bUtf8;
}

void Output::flush() {
    if (!buf_.empty())
        write(buf_.data(), buf_.size());
    buf_.clear();
}

void Output::flushWhole() {
    const size_t n = bUtf8_ ? wholeCharacters(buf_) : buf_.size();
    write(buf_.data(), n);
    // An unfinished character, at most three bytes, stays at the front for the next put to
    // complete.
    buf_.erase(0, n);
}

void Output::write(const char* lpData, size_t n) {
    switch (platformWrite(stream_, lpData, n, bUtf8_)) {
    case WriteStatus::Written:
        return;
    case WriteStatus::Closed:
        // Emptied before the throw, so that the flush main makes while reporting does not send the
        // same bytes again.
        buf_.clear();
        if (stream_ == StdStream::Output)
            throw OutputClosed{};
        return;
    case WriteStatus::Failed:
        buf_.clear();
        if (stream_ == StdStream::Output)
            throw CommandError(writeFailure());
        // A failed write to standard error is dropped: there is nowhere left to report it.
        return;
    }
}

Output& standardOutput() {
    static Output out(StdStream::Output);
    return out;
}

Output& standardError() {
    static Output err(StdStream::Error);
    return err;
}

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char sz[8];
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(sz, sizeof sz, "\\x%02X", c);
            out += sz;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            std::snprintf(sz, sizeof sz, "\\u%04X", static_cast<unsigned char>(text[++i]));
            out += sz;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void printMessage(std::string_view text) {
    Output& err = standardError();
    err.put("sepatext: ");
    err.put(printableText(text));
    err.put('\n');
    err.flush();
}
