// cmd_formats.cpp - sepatext formats: the engine's catalogue.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/output.h"
#include "host/table.h"
#include "host/text.h"

#include <cstring>

namespace {

// Lists the formats the engine knows as a table. The engine fills a block allocated from its own
// module heap, through a handle it may replace; the block is then read back as an array of
// descriptors. For each descriptor the engine is asked for a longer description, and the texts are
// converted from the ANSI code page to UTF-8 for printing.
const OptionSpec kOptions[] = {{"--module", true}};

// The host's format list block: a movable block of the heap the engine
// grows it in, a 32-bit data length and then the data.
class FormatListBlock {
  public:
    explicit FormatListBlock(const ModuleHeap& heap) : heap_(heap) {
        // Starts with just the length, set to zero below, so the block is a valid empty list
        // before the engine adds to it.
        h_ = heap_.alloc(GMEM_MOVEABLE, sizeof(uint32_t));
        void* p = h_ ? heap_.lock(h_) : nullptr;
        if (!p)
            throw CommandError("cannot allocate the format list: not enough memory");
        const uint32_t lZero = 0;
        std::memcpy(p, &lZero, sizeof lZero);
        heap_.unlock(h_);
    }
    ~FormatListBlock() {
        if (h_)
            heap_.free(h_);
    }
    // A copy would free the same handle a second time.
    FormatListBlock(const FormatListBlock&) = delete;
    FormatListBlock& operator=(const FormatListBlock&) = delete;

    // Gives the address of the handle, not its value, so that if growing the block changes the
    // handle, the destructor frees the current one.
    void** handleSlot() { return &h_; }

    // The descriptors the block holds.
    std::vector<FormatDesc> descriptors() const {
        std::vector<FormatDesc> v;
        const auto* p = static_cast<const unsigned char*>(heap_.lock(h_));
        if (!p)
            throw CommandError("cannot read the format list: the block cannot be locked");
        uint32_t lLen = 0;
        std::memcpy(&lLen, p, sizeof lLen);
        // Reads whole descriptors only; a shorter remainder at the end is ignored.
        for (uint32_t off = 0; off + sizeof(FormatDesc) <= lLen; off += sizeof(FormatDesc)) {
            FormatDesc d;
            std::memcpy(&d, p + sizeof lLen + off, sizeof d);
            v.push_back(d);
        }
        heap_.unlock(h_);
        return v;
    }

  private:
    const ModuleHeap& heap_;
    void* h_ = nullptr;
};

// Takes the highest byte first, so 0x41424344 becomes "ABCD".
std::string fourcc(uint32_t l) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((l >> shift) & 0xFF);
    return s;
}

// A zero-terminated text of a fixed-size field.
template <size_t N> std::string fieldText(const char (&sz)[N]) {
    // strnlen stops at N, so a field filled to its last byte needs no terminator.
    return std::string(sz, strnlen(sz, N));
}

} // namespace

int runFormats(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "sepatext formats");
    if (!parsed.operands().empty())
        usageError("sepatext formats", "takes no operands");
    const Engine engine(modulePathFrom(parsed));

    // Declared after the engine, whose heap it refers to, so it is destroyed first.
    FormatListBlock block(engine.heap());
    FaeInstance inst = makeInstance(engine);
    clearReports();
    const int16_t st = engine.getFormatList(&inst, 0, block.handleSlot());
    if (st != 0)
        failWithStatus("cannot list the formats of", engine.path(), st);

    TextTable table(true);
    table.setHeader({"Code", "Patterns", "Extension", "Name", "Description"});
    for (const FormatDesc& d : block.descriptors()) {
        // Zeroed so that the description stays empty if the engine writes none.
        char szDesc[256] = {};
        engine.getFormatDesc(0, d.lFormat, szDesc, sizeof szDesc);
        table.addRow({fourcc(d.lFormat), toUtf8(fieldText(d.szPatterns), CP_ACP),
                      toUtf8(fieldText(d.szExtension), CP_ACP), toUtf8(fieldText(d.szName), CP_ACP),
                      toUtf8(fieldText(szDesc), CP_ACP)});
    }
    table.print(standardOutput());
    return 0;
}
