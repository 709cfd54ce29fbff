// fae_roundtrip.cpp - a small host that exports records through the engine
// and imports files back, for the interoperability tests (test_interop.py).
//
// Usage: fae_roundtrip COMMAND... where each command is one of
//   export FORMAT RECORDS OUT   write the records of RECORDS to OUT
//   import FILE DUMP            read FILE and dump what the engine delivers
// FORMAT is a four-character format code such as CSVD or "TSV ". The first
// line on standard output is "acp N", the ANSI code page in effect.
//
// RECORDS (all numbers little-endian):
//   u32 nameCount, then per name: i16 fieldNum, i16 codePage, u16 len, bytes
//   u32 recordCount, then per record: i16 endFieldNum (the wFieldNum left
//   with END_OF_RECORD), u32 fieldCount, then per field: i16 fieldNum,
//   i16 type (wType), i32 dataSize (lDataSize; -1 for len + 1), u32 len,
//   bytes
// DUMP:
//   u32 fieldInfoCount (callbacks of getMapInfoFAE), u32 recordCount, then
//   per record: u32 fieldCount, then per field: i16 fieldNum, u32 len, bytes
#include "tests/common/engine_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Field {
    int16_t wFieldNum;
    std::string text;
    int16_t wType = 1;
    int32_t lDataSize = -1;
};

struct Record {
    int16_t wEndFieldNum;
    std::vector<Field> fields;
};

struct Name {
    int16_t wFieldNum;
    int16_t wCodePage;
    std::string text;
};

class Reader {
  public:
    explicit Reader(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path);
        data_.assign(std::istreambuf_iterator<char>(in), {});
    }
    template <class T> T get() {
        T v;
        need(sizeof v);
        std::memcpy(&v, data_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    std::string bytes(size_t n) {
        need(n);
        std::string s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }

  private:
    void need(size_t n) const {
        if (data_.size() - pos_ < n)
            throw std::runtime_error("records file too short");
    }
    std::string data_;
    size_t pos_ = 0;
};

class Writer {
  public:
    template <class T> void put(T v) { data_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void bytes(const std::string& s) { data_ += s; }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(data_.data(), static_cast<std::streamsize>(data_.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }

  private:
    std::string data_;
};

uint32_t formatCode(const std::string& s) {
    if (s.size() != 4)
        throw std::runtime_error("a format is four characters: " + s);
    return FAE_FOURCC(s[0], s[1], s[2], s[3]);
}

void expectStatus(const char* what, int16_t status, int16_t expected = 0) {
    if (status != expected)
        throw std::runtime_error(std::string(what) + " returned " + std::to_string(status));
    if (!takeReports().empty())
        throw std::runtime_error(std::string(what) + " reported an error to the host");
}

// The host side of SupplyFieldProc and SupplyFieldInfoProc: the record or
// row of names being written.
std::vector<FieldValue> gValues;
FieldValue gEndValue{};
size_t gNext = 0;
std::vector<FieldInfo> gInfos;

int16_t FAE_CALL supplyField(FieldValue** lppValue, int32_t, int32_t, int32_t) {
    if (gNext < gValues.size()) {
        *lppValue = &gValues[gNext++];
        return 0;
    }
    *lppValue = &gEndValue;
    return END_OF_RECORD;
}

int16_t FAE_CALL supplyFieldInfo(FieldInfo** lppInfo, int32_t) {
    if (gNext < gInfos.size()) {
        *lppInfo = &gInfos[gNext++];
        return 0;
    }
    return END_OF_RECORD;
}

void exportFile(const EngineApi& api, const std::string& format, const std::string& recordsPath,
                const std::string& outPath) {
    Reader in(recordsPath);
    std::vector<Name> names(in.get<uint32_t>());
    for (Name& n : names) {
        n.wFieldNum = in.get<int16_t>();
        n.wCodePage = in.get<int16_t>();
        n.text = in.bytes(in.get<uint16_t>());
        if (n.text.size() >= sizeof FieldInfo{}.szName)
            throw std::runtime_error("name too long");
    }
    std::vector<Record> records(in.get<uint32_t>());
    for (Record& r : records) {
        r.wEndFieldNum = in.get<int16_t>();
        r.fields.resize(in.get<uint32_t>());
        for (Field& f : r.fields) {
            f.wFieldNum = in.get<int16_t>();
            f.wType = in.get<int16_t>();
            f.lDataSize = in.get<int32_t>();
            f.text = in.bytes(in.get<uint32_t>());
        }
    }

    FaeInstance inst{};
    FileSpec fileSpec{};
    fileSpec.lFormat = formatCode(format);
    fileSpec.lpszFileName = outPath.c_str();
    expectStatus("initializeFAE", api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_WRITE));
    expectStatus("openFileFAE", api.openFile(&inst, &fileSpec, 0));

    MapInfo map{};
    map.wNamesInFirstRow = names.empty() ? 0 : 1;
    gInfos.assign(names.size(), FieldInfo{});
    for (size_t i = 0; i < names.size(); ++i) {
        gInfos[i].wFieldNum = names[i].wFieldNum;
        gInfos[i].wCodePage = names[i].wCodePage;
        std::memcpy(gInfos[i].szName, names[i].text.data(), names[i].text.size());
    }
    gNext = 0;
    expectStatus("putMapInfoFAE", api.putMapInfo(&inst, supplyFieldInfo, &map));

    for (const Record& r : records) {
        gValues.assign(r.fields.size(), FieldValue{});
        for (size_t i = 0; i < r.fields.size(); ++i) {
            FieldValue& v = gValues[i];
            v.wFieldNum = r.fields[i].wFieldNum;
            v.wType = r.fields[i].wType;
            v.wCodePage = CPTOKEN_DOS;
            v.lDataSize = r.fields[i].lDataSize < 0
                              ? static_cast<uint32_t>(r.fields[i].text.size() + 1)
                              : static_cast<uint32_t>(r.fields[i].lDataSize);
            v.lpText = r.fields[i].text.c_str();
        }
        gEndValue = FieldValue{};
        gEndValue.wFieldNum = r.wEndFieldNum;
        gNext = 0;
        expectStatus("putRecordFAE", api.putRecord(&inst, supplyField));
    }
    expectStatus("closeFileFAE", api.closeFile(&inst, 0, 0));
    expectStatus("terminateFAE", api.terminate(&inst));
}

// The host side of ReceiveFieldInfoProc and ReceiveFieldProc.
uint32_t gInfoCount = 0;
std::vector<Field> gReceived;

int16_t FAE_CALL receiveFieldInfo(FieldInfo*) {
    ++gInfoCount;
    return 0;
}

int16_t FAE_CALL receiveField(FieldValue* lpValue) {
    gReceived.push_back({lpValue->wFieldNum, std::string(lpValue->lpText)});
    return 0;
}

void importFile(const EngineApi& api, const std::string& path, const std::string& dumpPath) {
    FaeInstance inst{};
    FileSpec fileSpec{};
    fileSpec.lpszFileName = path.c_str();
    expectStatus("initializeFAE", api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_READ));
    expectStatus("openFileForMapFAE", api.openFileForMap(&inst, &fileSpec));
    MapInfo map{};
    gInfoCount = 0;
    expectStatus("getMapInfoFAE", api.getMapInfo(&inst, receiveFieldInfo, &map));
    expectStatus("closeFileFAE", api.closeFile(&inst, 0, 0));
    expectStatus("openFileFAE", api.openFile(&inst, &fileSpec, 0));

    std::vector<std::vector<Field>> records;
    for (;;) {
        RecordRequest req{};
        req.lpfnReceiveField = receiveField;
        req.wMode = FAE_MODE_NEXT;
        gReceived.clear();
        const int16_t status = api.getRecord(&inst, &req);
        if (status == END_OF_FILE)
            break;
        expectStatus("getRecordFAE", status);
        records.push_back(gReceived);
    }
    expectStatus("closeFileFAE", api.closeFile(&inst, 0, 0));
    expectStatus("terminateFAE", api.terminate(&inst));

    Writer out;
    out.put<uint32_t>(gInfoCount);
    out.put<uint32_t>(static_cast<uint32_t>(records.size()));
    for (const auto& r : records) {
        out.put<uint32_t>(static_cast<uint32_t>(r.size()));
        for (const Field& f : r) {
            out.put<int16_t>(f.wFieldNum);
            out.put<uint32_t>(static_cast<uint32_t>(f.text.size()));
            out.bytes(f.text);
        }
    }
    out.save(dumpPath);
}

} // namespace

int main(int argc, char** argv) {
    std::printf("acp %u\n", static_cast<unsigned>(GetACP()));
    std::fflush(stdout);
    try {
        const EngineApi& api = EngineApi::get();
        if (!api.initialize || !api.putRecord || !api.getRecord)
            throw std::runtime_error("the engine cannot be loaded");
        clearReports();
        for (int i = 1; i < argc;) {
            const std::string cmd = argv[i];
            if (cmd == "export" && i + 3 < argc) {
                exportFile(api, argv[i + 1], argv[i + 2], argv[i + 3]);
                i += 4;
            } else if (cmd == "import" && i + 2 < argc) {
                importFile(api, argv[i + 1], argv[i + 2]);
                i += 3;
            } else {
                throw std::runtime_error("usage: fae_roundtrip {export FORMAT RECORDS OUT | "
                                         "import FILE DUMP}...");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fae_roundtrip: %s\n", e.what());
        return 1;
    }
    return 0;
}
