// gencsv.cpp - writes deterministic DOS-style CSV test data for the
// benchmarks.
//
//   bench_gencsv OUT --columns N --bytes B [--seed S] [--tab]
//
// Rows of N columns cycle through ten kinds of field: a running number, a
// signed integer, a decimal, a date, a bare word, a quoted word, a quoted
// text with commas (sometimes doubled quotes, sometimes a CR LF inside), a
// quoted decimal with a decimal comma, a code that is empty now and then,
// and a longer text of words. Words carry code page 850 letters. Lines end
// with CR LF; rows are written until at least B bytes are out. No field
// starts or ends with a blank and no line is empty, so every reader in the
// benchmark sees the same fields and the same text bytes. With --tab the
// fields are separated by TABs (commas then stand only inside quotes, so
// the file is recognized as tab-separated).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// xorshift64*: small, fast and the same on every build.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // A value in [0, n).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((next() >> 32) % n); }

  private:
    uint64_t state_;
};

// Code page 850 letters, in octal: 201 u-umlaut, 204 a-umlaut, 224
// o-umlaut, 231 O-umlaut, 232 U-umlaut, 341 sharp s.
constexpr std::string_view kWords[] = {
    "Haus",      "Baum",     "M\201ller", "Stra\341e", "K\204se",    "\231l",       "Gr\224\341e",
    "Apfel",     "\232bung", "Wagen",     "Tisch",     "Lampe",      "Fenster",     "Garten",
    "Stadt",     "Zug",      "Br\201cke", "Kaffee",    "Blume",      "Wasser",      "Feuer",
    "Erde",      "Luft",     "Papier",    "Schule",    "Rechnung",   "Kunde",       "Auftrag",
    "Lieferung", "Preis",    "Menge",     "Abteilung", "Verwaltung", "Buchhaltung", "Versand",
    "Lager",     "Nummer",   "Datum",
};
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

class Writer {
  public:
    explicit Writer(FILE* f) : f_(f) { buf_.reserve(kFlushAt + 65536); }
    ~Writer() { flush(); }
    void put(char c) { buf_.push_back(c); }
    void put(std::string_view s) { buf_.append(s); }
    void putNumber(int64_t v) {
        char tmp[24];
        int n = std::snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(v));
        buf_.append(tmp, static_cast<size_t>(n));
    }
    void putDigits(uint32_t v, int width) {
        char tmp[16];
        int n = std::snprintf(tmp, sizeof tmp, "%0*u", width, v);
        buf_.append(tmp, static_cast<size_t>(n));
    }
    void endLine() {
        buf_.append("\r\n");
        if (buf_.size() >= kFlushAt)
            flush();
    }
    uint64_t written() const { return flushed_ + buf_.size(); }
    bool flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
            return false;
        flushed_ += buf_.size();
        buf_.clear();
        return true;
    }

  private:
    static constexpr size_t kFlushAt = 1 << 20;
    FILE* f_;
    std::string buf_;
    uint64_t flushed_ = 0;
};

class RowMaker {
  public:
    RowMaker(Writer& w, uint64_t seed, char delim) : w_(w), rnd_(seed), delim_(delim) {}

    void row(uint64_t number, int columns) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                w_.put(delim_);
            field(c % 10, number);
        }
        w_.endLine();
    }

  private:
    void word() { w_.put(kWords[rnd_.below(kWordCount)]); }

    // Words separated by blanks; with commas when inside quotes.
    void words(uint32_t n, bool commas) {
        for (uint32_t i = 0; i < n; ++i) {
            if (i) {
                if (commas && rnd_.below(6) == 0)
                    w_.put(',');
                w_.put(' ');
            }
            word();
        }
    }

    void field(int kind, uint64_t number) {
        switch (kind) {
        case 0:
            w_.putNumber(static_cast<int64_t>(number));
            break;
        case 1:
            w_.putNumber(static_cast<int64_t>(rnd_.below(1100000)) - 100000);
            break;
        case 2:
            w_.putNumber(rnd_.below(100000));
            w_.put('.');
            w_.putDigits(rnd_.below(100), 2);
            break;
        case 3:
            w_.putDigits(1 + rnd_.below(28), 2);
            w_.put('.');
            w_.putDigits(1 + rnd_.below(12), 2);
            w_.put('.');
            w_.putDigits(1980 + rnd_.below(45), 4);
            break;
        case 4:
            word();
            break;
        case 5:
            w_.put('"');
            word();
            w_.put('"');
            break;
        case 6:
            quotedText();
            break;
        case 7:
            w_.put('"');
            w_.putNumber(rnd_.below(1000));
            w_.put('.');
            w_.putDigits(rnd_.below(1000), 3);
            w_.put(',');
            w_.putDigits(rnd_.below(100), 2);
            w_.put('"');
            break;
        case 8:
            if (rnd_.below(10) != 0) {
                w_.put(static_cast<char>('A' + rnd_.below(26)));
                w_.put(static_cast<char>('A' + rnd_.below(26)));
                w_.put('-');
                w_.putDigits(rnd_.below(10000), 4);
            }
            break;
        default:
            words(4 + rnd_.below(12), false);
            break;
        }
    }

    // A quoted text of words with commas; about one in eight holds a quoted
    // word (doubled quotes), about one in thirty a CR LF between words.
    void quotedText() {
        w_.put('"');
        words(2 + rnd_.below(6), true);
        if (rnd_.below(8) == 0) {
            w_.put(" \"\"");
            word();
            w_.put("\"\"");
        }
        if (rnd_.below(30) == 0) {
            w_.put("\r\n");
            words(1 + rnd_.below(4), true);
        }
        w_.put('"');
    }

    Writer& w_;
    Random rnd_;
    char delim_;
};

int usage() {
    std::fprintf(stderr, "usage: bench_gencsv OUT --columns N --bytes B [--seed S] [--tab]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const char* out = argv[1];
    int columns = 10;
    uint64_t bytes = 100000000;
    uint64_t seed = 20240501;
    char delim = ',';
    for (int i = 2; i < argc; ++i) {
        std::string_view a = argv[i];
        if (i + 1 < argc && a == "--columns") {
            columns = std::atoi(argv[++i]);
        } else if (i + 1 < argc && a == "--bytes") {
            bytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (i + 1 < argc && a == "--seed") {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--tab") {
            delim = '\t';
        } else {
            return usage();
        }
    }
    if (columns < 1 || columns > 1000)
        return usage();

    FILE* f = std::fopen(out, "wb");
    if (!f) {
        std::perror(out);
        return 1;
    }
    uint64_t rows = 0;
    {
        Writer w(f);
        RowMaker maker(w, seed, delim);
        while (w.written() < bytes)
            maker.row(++rows, columns);
        if (!w.flush()) {
            std::perror(out);
            return 1;
        }
    }
    if (std::fclose(f) != 0) {
        std::perror(out);
        return 1;
    }
    std::printf("rows=%llu\n", static_cast<unsigned long long>(rows));
    return 0;
}
