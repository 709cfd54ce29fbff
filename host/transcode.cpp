// transcode.cpp - copying and converting files a piece at a time.
#include "host/transcode.h"

#include "host/failure.h"
#include "host/output.h"
#include "host/row_ends.h"
#include "host/tempfiles.h"
#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// 262144 bytes, the size of the buffer that copyBytes and decodeAll read into; memory use
// therefore does not grow with the file.
constexpr size_t kPiece = 1 << 18;

std::string systemReason() {
    // Saved first, before another call can change it. Zero means that no cause was recorded and
    // gives the general text, which is why the write paths clear errno beforehand.
    const int nErr = errno;
    if (nErr == ENOSPC)
        return "the disk is full";
    return nErr != 0 ? std::strerror(nErr) : "read or write fault";
}

size_t countLineFeeds(const char32_t* p, size_t n) {
    size_t nLines = 0;
    for (size_t i = 0; i < n; ++i)
        nLines += p[i] == U'\n';
    return nLines;
}

std::string hexByte(unsigned char c) {
    char sz[8];
    std::snprintf(sz, sizeof sz, "0x%02X", c);
    return sz;
}

// What the first bytes of a file say about its encoding, for a file that
// does not decode as the person said.
std::string markHint(const unsigned char* p, size_t n) {
    // UTF-32 has to be tested before UTF-16, because its mark FF FE 00 00 starts with the UTF-16
    // mark FF FE.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
        return "; it begins with a UTF-32 byte-order mark: --encoding utf-32 reads it";
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        return "; it begins with a UTF-16 byte-order mark: --encoding utf-16 reads it";
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return "; it begins with a UTF-8 byte-order mark: --encoding utf-8 reads it";
    return "";
}

// Decodes a source a piece at a time and hands the code points to a
// consumer, which sees each piece once, with the number of lines before
// it. Stops with an error naming the line at bytes that are no character.
template <class Consume>
void decodeAll(ByteSource& in, TextDecoder& decoder, const std::string& encodingName,
               const std::string& shown, const ByteProgress& progress, Consume consume) {
    std::vector<char> buf(kPiece);
    std::u32string text;
    size_t nHeld = 0; // bytes of an incomplete character kept from the last piece
    uint64_t nRead = 0;
    uint64_t nOffset = 0; // of the first byte in buf
    uint64_t nLines = 0;
    std::string hint;
    bool bFirst = true;
    for (;;) {
        checkInterrupted();
        // New bytes go behind those held from the last piece, so a character split between two
        // reads is decoded whole.
        const size_t nGot = in.read(buf.data() + nHeld, buf.size() - nHeld);
        nRead += nGot;
        const size_t nHave = nHeld + nGot;
        if (bFirst)
            hint = markHint(reinterpret_cast<const unsigned char*>(buf.data()), nHave);
        // Only a read of no bytes marks the end. The held bytes are then decoded once more with
        // bLast set, which tells the decoder that nothing will complete them.
        const bool bLast = nGot == 0;
        text.clear();
        const Decoded d = decoder.decode(buf.data(), nHave, bLast, &text);
        if (d.bInvalid) {
            const uint64_t nLine = nLines + countLineFeeds(text.data(), text.size()) + 1;
            throw CommandError("cannot read " + shown + ": line " + std::to_string(nLine) +
                               " is not " + encodingName + " text (the byte " +
                               hexByte(static_cast<unsigned char>(buf[d.nUsed])) + " at offset " +
                               std::to_string(nOffset + d.nUsed) + ")" + hint);
        }
        // Called before nLines is raised, so the consumer gets the count of lines ahead of its
        // piece. It is also called for the last round, where text may be empty.
        consume(text, bFirst, nLines);
        bFirst = false;
        nLines += countLineFeeds(text.data(), text.size());
        nHeld = nHave - d.nUsed;
        // The unused tail moves to the front of buf, and nOffset advances by the bytes used so
        // that it still names the file position of buf[0]. memmove, because the two ranges may
        // overlap.
        std::memmove(buf.data(), buf.data() + d.nUsed, nHeld);
        nOffset += d.nUsed;
        if (progress)
            progress(nRead);
        if (bLast)
            return;
    }
}

} // namespace

FileSource::FileSource(const std::string& path, const std::string& shown)
    : f_(std::fopen(path.c_str(), "rb")), shown_(shown) {
    if (!f_)
        throw CommandError("cannot read " + shown_ + ": " + systemReason());
}

FileSource::~FileSource() {
    // f_ is never null here: the constructor throws when the file does not open, and the
    // destructor of an object that was not completed does not run.
    std::fclose(f_);
}

size_t FileSource::read(char* lpData, size_t n) {
    const size_t nGot = std::fread(lpData, 1, n, f_);
    // Bytes that arrived before a fault are handed over first; the fault is reported by the call
    // that gets nothing. A return of 0 thus means the end of the file.
    if (nGot == 0 && std::ferror(f_))
        throw CommandError("cannot read " + shown_ + ": " + systemReason());
    return nGot;
}

size_t StdinSource::read(char* lpData, size_t n) {
    const long nGot = platformReadStdin(lpData, n);
    if (nGot < 0) {
        checkInterrupted(); // a read given up for a request to stop
        throw CommandError("cannot read standard input");
    }
    return static_cast<size_t>(nGot);
}

FileSink::FileSink(const std::string& path, const std::string& shown)
    : f_(openFileToWrite(path)), shown_(shown) {
    if (!f_)
        throw CommandError("cannot write " + shown_ + ": " + systemReason());
}

FileSink::~FileSink() {
    // Null after close(), which has then closed the file already. Errors are dropped here, so a
    // caller who must know that the data was written has to call close().
    if (f_)
        std::fclose(f_);
}

void FileSink::write(const char* lpData, size_t n) {
    // Cleared so that systemReason cannot report an error left by some earlier call.
    errno = 0;
    if (n > 0 && std::fwrite(lpData, 1, n, f_) != n)
        throw CommandError("cannot write " + shown_ + ": " + systemReason());
}

// Call it once, as the last use of the sink. f_ is cleared before anything can throw, so the
// destructor does not close the file a second time.
void FileSink::close() {
    std::FILE* f = f_;
    f_ = nullptr;
    errno = 0;
    // Buffered data may fail only now, for instance on a full disk. The result is kept rather than
    // thrown at once, so that fclose below runs in either case.
    const bool bFlushed = std::fflush(f) == 0 && !std::ferror(f);
    if (std::fclose(f) != 0 || !bFlushed)
        throw CommandError("cannot write " + shown_ + ": " + systemReason());
}

OutputSink::OutputSink(Output& out) : out_(out) {}

void OutputSink::write(const char* lpData, size_t n) {
    out_.put(std::string_view(lpData, n));
}

// Copies until a read returns nothing. A request to stop is looked for before each piece, and
// progress, when given, receives the total of bytes so far.
void copyBytes(ByteSource& in, ByteSink& out, const ByteProgress& progress) {
    std::vector<char> buf(kPiece);
    uint64_t nRead = 0;
    for (;;) {
        checkInterrupted();
        const size_t n = in.read(buf.data(), buf.size());
        if (n == 0)
            return;
        out.write(buf.data(), n);
        nRead += n;
        if (progress)
            progress(nRead);
    }
}

void convertFromDos(ByteSource& in, const Encoding& to, RowEnds* lpRowEnds, ByteSink& out,
                    const std::string& shown, const ByteProgress& progress) {
    const std::unique_ptr<TextDecoder> decoder = Encoding::dos().decoder();
    const std::unique_ptr<TextEncoder> encoder = to.encoder();
    std::u32string lines;
    std::string bytes;
    bool bHeldCr = false; // a CR at the end of the last piece, which an LF may follow
    uint64_t nLines = 0;
    // Code page 850 has one byte a character: the code points' positions
    // are the input's offsets, where the row ends stand.
    uint64_t nPos = 0;
    uint64_t nRowEnd = lpRowEnds ? lpRowEnds->next() : RowEnds::kNone;
    auto put = [&](const std::u32string& text) {
        bytes.clear();
        const size_t nDone = encoder->encode(text.data(), text.size(), &bytes);
        if (nDone < text.size()) {
            const uint64_t nLine = nLines + countLineFeeds(text.data(), nDone) + 1;
            throw CommandError("cannot write " + shown + ": its line " + std::to_string(nLine) +
                               " would hold " + describeCodePoint(text[nDone]) + ", which " +
                               to.name() + " has no place for");
        }
        nLines += countLineFeeds(text.data(), text.size());
        out.write(bytes.data(), bytes.size());
    };
    decodeAll(in, *decoder, "code page 850", shown, progress,
              [&](const std::u32string& text, bool, uint64_t) {
                  if (!lpRowEnds) {
                      put(text);
                      return;
                  }
                  lines.resize(text.size() + 1);
                  char32_t* lpDst = lines.data();
                  for (const char32_t c : text) {
                      ++nPos; // the offset after c
                      while (nRowEnd < nPos)
                          nRowEnd = lpRowEnds->next();
                      // A CR LF that ends a row loses its CR.
                      if (bHeldCr && !(c == U'\n' && nPos == nRowEnd))
                          *lpDst++ = U'\r';
                      bHeldCr = c == U'\r';
                      if (!bHeldCr)
                          *lpDst++ = c;
                  }
                  lines.resize(static_cast<size_t>(lpDst - lines.data()));
                  put(lines);
              });
    if (bHeldCr)
        put(U"\r");
    bytes.clear();
    encoder->finish(&bytes);
    out.write(bytes.data(), bytes.size());
}
