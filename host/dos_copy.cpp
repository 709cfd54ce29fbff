// dos_copy.cpp - making the engine's copy of IN, whole or a part at a time.
#include "host/dos_copy.h"

#include "host/failure.h"
#include "host/helpers.h"
#include "host/input.h"
#include "host/text.h"
#include "platform/processors.h"

#include <emmintrin.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// Pieces of this size are read, converted (in parts, by several threads)
// and written (while the next is made).
constexpr size_t kPiece = 1 << 20;
// Room before a piece for the bytes of a character cut off at the end of
// the one before.
constexpr size_t kReserve = 64;
// The most threads that look at a file's bytes at once.
constexpr uint64_t kMostReaders = 4;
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

// Writes one buffer at a time to a file on a helper thread (in turn, where
// no thread can be had).
class BackgroundWriter {
  public:
    // Writes [lpData, lpData + n) to f; the buffer must stay until wait().
    void start(std::FILE* f, const char* lpData, size_t n) {
        f_ = f;
        lpData_ = lpData;
        n_ = n;
        if (helper_.count() > 0)
            helper_.start(0, [this] { write(); });
        else
            write();
    }
    // Waits for the write started last: false, errno set, when it failed.
    bool wait() {
        if (helper_.count() > 0)
            helper_.wait(0);
        const bool bOk = nErr_ == 0;
        errno = nErr_;
        nErr_ = 0;
        return bOk;
    }

  private:
    void write() {
        errno = 0;
        if (n_ > 0 && std::fwrite(lpData_, 1, n_, f_) != n_)
            nErr_ = errno != 0 ? errno : EIO;
    }

    Helpers helper_{1};
    std::FILE* f_ = nullptr;
    const char* lpData_ = nullptr;
    size_t n_ = 0;
    int nErr_ = 0;
};

} // namespace

template <class Writer> void DosCopy::writeNext(Writer& writer, const std::string& out) {
    if (!writer.wait())
        fail();
    openFile();
    countCopyBytes(&nWritten_, out.size(), shown_);
    writer.start(file_, out.data(), out.size());
}

bool readsAsItIs(const std::string& path, const Encoding& from) {
    if (!from.readsAsciiAsItself())
        return false;
    std::error_code ec;
    const uint64_t nSize = std::filesystem::file_size(path, ec);
    if (ec)
        return false; // reading it says why
    // Parts of the file are looked at on helper threads at once; the first
    // byte beyond ASCII ends them all.
    const size_t nParts = static_cast<size_t>(std::max<uint64_t>(
        1, std::min<uint64_t>({nSize / (16 * kPiece), kMostReaders, platformProcessorCount()})));
    std::atomic<bool> bBeyond{false};
    auto look = [&](size_t k) {
        const uint64_t nFrom = nSize / nParts * k;
        const uint64_t nTo = k + 1 == nParts ? nSize : nSize / nParts * (k + 1);
        std::ifstream f(path, std::ios::binary);
        f.seekg(static_cast<std::streamoff>(nFrom));
        std::string buf(kPiece, '\0');
        for (uint64_t nAt = nFrom; nAt < nTo && !bBeyond;) {
            const size_t nAsk = static_cast<size_t>(std::min<uint64_t>(kPiece, nTo - nAt));
            f.read(buf.data(), static_cast<std::streamsize>(nAsk));
            const size_t n = static_cast<size_t>(f.gcount());
            // A file that cannot be read is read through a copy: reading
            // it says why.
            if (n == 0 || !allAscii(buf.data(), n))
                bBeyond = true;
            nAt += n;
        }
    };
    if (nParts > 1) {
        Helpers helpers(nParts - 1);
        helpers.run(nParts, look);
    } else {
        look(0);
    }
    checkInterrupted();
    return !bBeyond;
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
    bFile_ = in != "-";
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
                       " (the folder for temporary files; " + tempVariable() +
                       "): " + writeReason());
}

void DosCopy::fillWhole() {
    // The next piece is read while this one is converted and the one before
    // is written. A piece is read behind room for the bytes of a character
    // the last one cut off, which are put before it.
    std::string in[2] = {std::string(kReserve + kPiece, '\0'),
                         std::string(kReserve + kPiece, '\0')};
    std::memcpy(in[0].data() + kReserve - nHeld_, buf_.data(), nHeld_);
    std::string outs[2];
    size_t nPiece = 0;
    BackgroundWriter writer;
    Helpers reader(1);
    size_t nNext = 0;
    std::exception_ptr readFailure;
    auto readInto = [&](std::string& b) {
        try {
            nNext = source_->read(b.data() + kReserve, kPiece);
        } catch (...) {
            readFailure = std::current_exception();
        }
    };
    readInto(in[0]);
    while (!bEnd_) {
        checkInterrupted();
        if (readFailure)
            std::rethrow_exception(readFailure);
        std::string& cur = in[nPiece % 2];
        std::string& next = in[(nPiece + 1) % 2];
        const size_t nGot = nNext;
        if (head_.size() < kHead)
            head_.append(cur.data() + kReserve, std::min(nGot, kHead - head_.size()));
        nRead_ += nGot;
        const bool bLast = nGot == 0;
        if (!bLast) {
            if (reader.count() > 0)
                reader.start(0, [&] { readInto(next); });
            else
                readInto(next);
        }
        char* const lpData = cur.data() + kReserve - nHeld_;
        const size_t nHave = nHeld_ + nGot;
        std::string& out = outs[nPiece++ % 2];
        size_t nUsed = nHave;
        if (conv_) {
            out.clear();
            nUsed = conv_->convert(lpData, nHave, bLast, &out);
        } else {
            out.assign(lpData, nHave);
        }
        if (reader.count() > 0)
            reader.wait(0);
        nHeld_ = nHave - nUsed;
        nTaken_ += nUsed;
        bEnd_ = bLast;
        if (nHeld_ > kReserve) {
            // More than a character waits for the rest (a line, where the
            // system converts a line at a time): the piece by piece way on.
            buf_.assign(lpData + nUsed, nHeld_);
            buf_.append(next.data() + kReserve, nNext);
            nRead_ += nNext;
            if (head_.size() < kHead)
                head_.append(next.data() + kReserve, std::min(nNext, kHead - head_.size()));
            nHeld_ = buf_.size();
            buf_.resize(std::max(buf_.size() * 2, kPiece));
            writeNext(writer, out);
            if (!writer.wait())
                fail();
            bFile_ = false;
            fill(0);
            return;
        }
        std::memcpy(next.data() + kReserve - nHeld_, lpData + nUsed, nHeld_);
        writeNext(writer, out);
        if (progress_)
            progress_(nRead_);
    }
    if (!writer.wait())
        fail();
    closeFile();
    checkLacking();
}

void DosCopy::openFile() {
    if (file_)
        return;
    errno = 0;
    // Made new and private, then grown by appending.
    file_ = bStarted_ ? std::fopen(path_.c_str(), "ab") : openFileToWrite(path_);
    if (!file_)
        fail();
    bStarted_ = true;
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
    if (nBytes == 0 && bFile_ && nHeld_ <= kReserve) {
        fillWhole();
        return;
    }
    const uint64_t nGoal = nBytes == 0 ? std::numeric_limits<uint64_t>::max() : nTaken_ + nBytes;
    // Each piece is written while the next is read and converted.
    std::string outs[2];
    size_t nOut = 0;
    BackgroundWriter writer;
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
        std::string& out = outs[nOut++ % 2];
        if (conv_) {
            out.clear();
            nUsed = conv_->convert(buf_.data(), nHave, bLast, &out);
        } else {
            out.assign(buf_.data(), nHave);
        }
        std::memmove(buf_.data(), buf_.data() + nUsed, nHave - nUsed);
        nHeld_ = nHave - nUsed;
        nTaken_ += nUsed;
        bEnd_ = bLast;
        writeNext(writer, out);
        if (progress_)
            progress_(nRead_);
    }
    if (!writer.wait())
        fail();
    closeFile();
    checkLacking();
}

void DosCopy::checkLacking() const {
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
