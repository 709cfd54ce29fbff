// output.cpp - the buffered standard streams.
#include "host/output.h"

#include "host/failure.h"
#include "platform/syserror.h"

namespace {

// The length of text up to its last whole UTF-8 character.
size_t wholeCharacters(const std::string& text) {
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
    return text.size();
}

// "cannot write standard output: No space left on device".
std::string writeFailure() {
    const std::string reason = platformLastErrorText();
    return "cannot write standard output" + (reason.empty() ? "" : ": " + reason);
}

} // namespace

void Output::setUtf8(bool bUtf8) {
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
    buf_.erase(0, n);
}

void Output::write(const char* lpData, size_t n) {
    switch (platformWrite(stream_, lpData, n, bUtf8_)) {
    case WriteStatus::Written:
        return;
    case WriteStatus::Closed:
        buf_.clear();
        if (stream_ == StdStream::Output)
            throw OutputClosed{};
        return;
    case WriteStatus::Failed:
        buf_.clear();
        if (stream_ == StdStream::Output)
            throw CommandError(writeFailure());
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

void printMessage(std::string_view text) {
    Output& err = standardError();
    err.put("sepatext: ");
    err.put(text);
    err.put('\n');
    err.flush();
}
