// core_file.cpp - the reading core's stream on a file of the command's.
#include "host/core_file.h"

#include "host/failure.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The field buffer could not grow.
void checkGrown(GrowBuffer& buf) {
    if (!buf.hBlock || !buf.lpData)
        throw std::bad_alloc();
}

std::string reasonOf(int nError) {
    return nError != 0 ? std::strerror(nError) : "read error";
}

} // namespace

const StreamIo CoreFile::kIo = {CoreFile::readBlock, CoreFile::rewind, CoreFile::seekTo};

CoreFile::CoreFile(const std::string& path, const std::string& shown, bool bCommaMode,
                   ByteProgress progress)
    : stream_(std::make_unique<TextStream>()), bComma_(bCommaMode), shown_(shown),
      progress_(std::move(progress)) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_)
        throw CommandError("cannot read " + shown + ": " + reasonOf(errno));
    // The stream counts in 32 bits, as the engine does, which refuses
    // larger files.
    std::FILE* f = file_.get();
    if (fseeko(f, 0, SEEK_END) != 0 || ftello(f) > static_cast<off_t>(UINT32_MAX) ||
        fseeko(f, 0, SEEK_SET) != 0)
        throw CommandError("cannot read " + shown +
                           ": the file is too large: the engine reads files of less than 4 GiB");
    tsInit(*stream_, &kIo);
    stream_->hFsFile = this;
    stream_->lOpenState = TS_OPEN_READ;
    field_.checkGrown = checkGrown;
    gbinit(&field_.buf, static_cast<int32_t>(TS_BUFSIZE));
    fieldHeld_.reset(&field_.buf);
    checkGrown(field_.buf);
    std::memset(field_.buf.lpData, 0, field_.buf.lCapacity);
}

CoreFile::~CoreFile() = default;

// The block from the cursor's byte on. The stream reads the last bytes of
// a full block again at the start of the next one: they still stand at its
// cursor, so the file itself is read straight on.
uint16_t CoreFile::readBlock(TextStream& s, uint32_t* lpReadPos) {
    auto* self = static_cast<CoreFile*>(s.hFsFile);
    const uint32_t lPos = s.lpRefill ? tsBytePos(s) : s.lReadPos;
    const auto nKept = static_cast<size_t>(self->nRead_ - lPos);
    if (nKept > TS_REFILL_MARGIN)
        throw CommandError("cannot read " + self->shown_ + ": the stream lost its place");
    std::memmove(s.buffer, s.lpCursor, nKept);
    size_t n = nKept;
    while (n < TS_BUFSIZE) {
        const size_t got = std::fread(s.buffer + n, 1, TS_BUFSIZE - n, self->file_.get());
        if (got == 0) {
            if (std::ferror(self->file_.get()))
                throw CommandError("cannot read " + self->shown_ + ": " + reasonOf(errno));
            break;
        }
        n += got;
    }
    self->nRead_ = lPos + n;
    // A file that grew past 4 GiB since the open is read as far as that.
    if (self->nRead_ > UINT32_MAX)
        throw CommandError("cannot read " + self->shown_ +
                           ": the file is too large: the engine reads files of less than 4 GiB");
    if (self->progress_)
        self->progress_(self->nRead_);
    *lpReadPos = lPos;
    return static_cast<uint16_t>(n);
}

void CoreFile::rewind(TextStream& s) {
    seekTo(s, 0);
}

void CoreFile::seekTo(TextStream& s, uint32_t lPos) {
    auto* self = static_cast<CoreFile*>(s.hFsFile);
    if (fseeko(self->file_.get(), static_cast<off_t>(lPos), SEEK_SET) != 0)
        throw CommandError("cannot read " + self->shown_ + ": " + reasonOf(errno));
    self->nRead_ = lPos;
}
