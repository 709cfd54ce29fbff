// core_file.h - a DOS file read on the command's side by the engine's own
// reading core (delimfae/reading): the same rows, fields and end of file
// as the engine's passes, through a sink of the command's (sinks.h), so
// that the command never decides itself where a field or a row ends.
#pragma once

#include "delimfae/reading/rowloop.h"
#include "host/transcode.h"

#include <cstdio>
#include <memory>
#include <string>

class CoreFile {
  public:
    // Opens the file at path for the reading rules of comma mode (else tab
    // mode); shown names it in messages. progress hears of the bytes read
    // so far after each block. Throws CommandError when the file cannot
    // be opened.
    CoreFile(const std::string& path, const std::string& shown, bool bCommaMode,
             ByteProgress progress = {});
    ~CoreFile();
    CoreFile(const CoreFile&) = delete;
    CoreFile& operator=(const CoreFile&) = delete;

    // Reads on from where the last reading stopped, handing fields or rows
    // to sink (the row loop's readRows): END_OF_RECORD when the sink
    // stopped after a row, END_OF_FILE at the end. Throws CommandError
    // when the file cannot be read.
    template <class Sink> int16_t read(Sink& sink) {
        reading::Reader r{*stream_, field_, bComma_};
        return reading::readRows(r, sink);
    }

  private:
    static uint16_t readBlock(TextStream& s, uint32_t* lpReadPos);
    static void rewind(TextStream& s);
    static void seekTo(TextStream& s, uint32_t lPos);
    static const StreamIo kIo;

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    struct Releaser {
        void operator()(GrowBuffer* b) const { gbrelease(b); }
    };

    std::unique_ptr<TextStream> stream_;
    reading::FieldStore field_{};
    std::unique_ptr<GrowBuffer, Releaser> fieldHeld_;
    bool bComma_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::string shown_;
    ByteProgress progress_;
    uint64_t nRead_ = 0; // bytes of the file read so far
};
