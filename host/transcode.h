// transcode.h - files moved byte for byte, or converted from the engine's
// DOS text (code page 850, lines ended by CR LF) into an encoding, a piece
// at a time so that memory stays flat whatever the file's size. The way in
// is to_dos.h.
#pragma once

#include "host/encoding.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class Output;

// Where bytes come from. read() answers 0 at the end and throws
// CommandError when reading fails.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual size_t read(char* lpData, size_t n) = 0;
};

// Where bytes go; write() throws CommandError when writing fails.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void write(const char* lpData, size_t n) = 0;
};

// A file opened for reading; shown names it in messages.
class FileSource : public ByteSource {
  public:
    FileSource(const std::string& path, const std::string& shown);
    ~FileSource() override;
    size_t read(char* lpData, size_t n) override;

  private:
    std::FILE* f_;
    std::string shown_;
};

class StdinSource : public ByteSource {
  public:
    size_t read(char* lpData, size_t n) override;
};

// A file created (or a stream opened) for writing. close() writes out what
// is pending and throws when that fails; the destructor closes quietly.
class FileSink : public ByteSink {
  public:
    FileSink(const std::string& path, const std::string& shown);
    ~FileSink() override;
    void write(const char* lpData, size_t n) override;
    void close();

  private:
    std::FILE* f_;
    std::string shown_;
};

// Standard output, as bytes.
class OutputSink : public ByteSink {
  public:
    explicit OutputSink(Output& out);
    void write(const char* lpData, size_t n) override;

  private:
    Output& out_;
};

// Called with the number of bytes read so far.
using ByteProgress = std::function<void(uint64_t)>;

// Copies in to out unchanged.
void copyBytes(ByteSource& in, ByteSink& out, const ByteProgress& progress);

class RowEnds;

// Converts DOS text into encoding `to`. With lpRowEnds (the ends of the
// input's rows, in order) the CR LF that ends a row becomes LF; a line end
// inside a quoted field is data and keeps its bytes. A character `to` lacks
// is an error naming the line of the output.
void convertFromDos(ByteSource& in, const Encoding& to, RowEnds* lpRowEnds, ByteSink& out,
                    const std::string& shown, const ByteProgress& progress);
