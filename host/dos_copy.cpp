// dos_copy.cpp - making the engine's copy of IN, whole or a part at a time.
#include "host/dos_copy.h"

#include "host/failure.h"
#include "host/text.h"

#include <emmintrin.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

constexpr size_t kPiece = 1 << 20;
// The start of IN kept for offsets: more than the bytes of the first
// 32000 characters in any encoding.
constexpr size_t kHead = 1 << 18;

// The variable that names the folder for temporary files, as it is set
// ("TMPDIR=/scratch"), or the one to set.
std::string tempVariable() {
    for (const char* lpszName : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* lpszValue = std::getenv(lpszName); lpszValue && *lpszValue)
            return std::string(lpszName) + "=" + lpszValue + " names it";
    return "TMPDIR names another";
}

std::string writeReason() {
    const int nErr = errno;
    if (nErr == ENOSPC)
        return "the disk is full";
    return nErr != 0 ? std::strerror(nErr) : "write fault";
}

bool allAscii(const char* p, size_t n) {
    __m128i high = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p + i);
        high = _mm_or_si128(
            high, _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                               _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3))));
        if ((i & 0xFFFF) == 0 && _mm_movemask_epi8(high) != 0)
            return false;
    }
    if (_mm_movemask_epi8(high) != 0)
        return false;
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

bool readsAsItIs(const std::string& path, const Encoding& from) {
    if (!from.readsAsciiAsItself())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false; // reading it says why
    std::string buf(kPiece, '\0');
    bool bAscii = true;
    for (;;) {
        checkInterrupted();
        const size_t n = std::fread(buf.data(), 1, buf.size(), f);
        if (n == 0 || !allAscii(buf.data(), n)) {
            bAscii = n == 0 && !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return bAscii;
}

TempFile newCopyFile(const std::string& shown) {
    try {
        return newTempFile(".dos");
    } catch (const CommandError& e) {
        throw CommandError("cannot copy " + shown +
                           " for the engine, which reads it through a copy in the folder for "
                           "temporary files: " +
                           e.what() + " (" + tempVariable() + ")");
    }
}

DosCopy::DosCopy(const std::string& in, const std::string& shown,
                 const std::optional<Encoding>& from, std::optional<char> standIn, std::string path,
                 ByteProgress progress)
    : shown_(shown), from_(from), standIn_(standIn), path_(std::move(path)),
      progress_(std::move(progress)), buf_(kPiece, '\0') {
    if (in == "-")
        source_ = std::make_unique<StdinSource>();
    else
        source_ = std::make_unique<FileSource>(in, shown_);
    if (from_)
        conv_ = std::make_unique<ToDos>(*from_, standIn_.value_or('?'), shown_);
}

DosCopy::~DosCopy() {
    if (file_)
        std::fclose(file_);
}

void DosCopy::fail() const {
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    throw CommandError("cannot copy " + shown_ + " for the engine into " + folder +
                       " (the folder for temporary files; " + tempVariable() + "): " + writeReason());
}

void DosCopy::write(const char* lpData, size_t n) {
    if (!file_) {
        errno = 0;
        file_ = std::fopen(path_.c_str(), bStarted_ ? "ab" : "wb");
        if (!file_)
            fail();
        bStarted_ = true;
    }
    errno = 0;
    if (n > 0 && std::fwrite(lpData, 1, n, file_) != n)
        fail();
}

// The engine opens the copy only when it is closed: on Windows it reads no
// file another holds open.
void DosCopy::closeFile() {
    if (!file_)
        return;
    std::FILE* f = file_;
    file_ = nullptr;
    errno = 0;
    const bool bFlushed = std::fflush(f) == 0;
    if (std::fclose(f) != 0 || !bFlushed) {
        if (errno == 0)
            errno = EIO;
        fail();
    }
}

void DosCopy::fill(uint64_t nBytes) {
    if (bEnd_)
        return;
    const uint64_t nGoal = nBytes == 0 ? std::numeric_limits<uint64_t>::max() : nTaken_ + nBytes;
    std::string out;
    while (!bEnd_ && nTaken_ < nGoal) {
        checkInterrupted();
        // A character longer than the piece in hand (a line, where the
        // system converts a line at a time) grows the buffer.
        if (nHeld_ == buf_.size())
            buf_.resize(2 * buf_.size());
        size_t nAsk = buf_.size() - nHeld_;
        if (nBytes != 0)
            nAsk = static_cast<size_t>(
                std::min<uint64_t>(nAsk, std::max<uint64_t>(nGoal - nTaken_, 1 << 16)));
        const size_t nGot = source_->read(buf_.data() + nHeld_, nAsk);
        if (head_.size() < kHead)
            head_.append(buf_.data() + nHeld_, std::min(nGot, kHead - head_.size()));
        nRead_ += nGot;
        const size_t nHave = nHeld_ + nGot;
        const bool bLast = nGot == 0;
        size_t nUsed = nHave;
        if (conv_) {
            out.clear();
            nUsed = conv_->convert(buf_.data(), nHave, bLast, &out);
            write(out.data(), out.size());
        } else {
            write(buf_.data(), nHave);
        }
        std::memmove(buf_.data(), buf_.data() + nUsed, nHave - nUsed);
        nHeld_ = nHave - nUsed;
        nTaken_ += nUsed;
        bEnd_ = bLast;
        if (progress_)
            progress_(nRead_);
    }
    closeFile();
    if (conv_ && !standIn_ && !conv_->lacking().empty())
        throw CommandError("cannot read " + shown_ + ": " +
                           (bEnd_ ? std::string("it holds")
                                  : "its first " + std::to_string(nTaken_) + " bytes hold") +
                           " characters that code page 850, the engine's, has no place for: " +
                           conv_->lacking().describe(SIZE_MAX) +
                           " (--replace CHAR reads each of them as CHAR, such as --replace '?')");
}

std::string DosCopy::replacedSummary() const {
    if (!conv_ || !standIn_ || conv_->lacking().empty())
        return {};
    const LackingCharacters& l = conv_->lacking();
    return "; " + std::to_string(l.total()) + (l.total() == 1 ? " character" : " characters") +
           " replaced by '" + dosToUtf8(std::string(1, *standIn_)) + "' (" + l.describe(5) + ")";
}

uint64_t DosCopy::inputOffset(uint64_t nCopy) const {
    if (!conv_)
        return nCopy;
    // The shortest start of IN that converts into nCopy bytes or more.
    auto converted = [&](size_t n) {
        ToDos probe(*from_, '?', shown_);
        std::string out;
        try {
            probe.convert(head_.data(), n, n == head_.size() && bEnd_ && nRead_ == n, &out);
        } catch (const CommandError&) {
            return std::numeric_limits<size_t>::max();
        }
        return out.size();
    };
    size_t lo = 0;
    size_t hi = head_.size();
    if (converted(hi) < nCopy)
        return nCopy;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (converted(mid) >= nCopy)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
