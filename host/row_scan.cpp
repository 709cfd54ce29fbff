// row_scan.cpp - one pass over a DOS file with the engine's reading rules.
//
// The rules, as the engine applies them: a field that begins with a double
// quote is quoted up to the next quote that is not doubled, and delimiters
// and line ends inside it are text; after the closing quote the field goes
// on unquoted, where a quote is text. CR, LF, CR LF and LF CR each end a
// row. In comma mode blanks before a field are dropped (a quote after them
// still opens quotes). A lead byte of a double-byte ANSI code page takes
// the byte after it as its trail. A row ends also at the end of the file
// when it holds text; a last field without text is no field.
#include "host/row_scan.h"

#include "host/failure.h"

#include <vector>

RowScanner::RowScanner(bool bCommaMode, const LeadByteTable& lead) {
    for (size_t b = 0; b < 256; ++b)
        classOf_[b] = lead.isLead(static_cast<unsigned char>(b)) ? kLead : kText;
    classOf_[static_cast<unsigned char>(bCommaMode ? ',' : '\t')] = kDelim;
    classOf_['\r'] = kCr;
    classOf_['\n'] = kLf;
    classOf_['"'] = kQuote;
    if (bCommaMode)
        classOf_[' '] = kBlank;
    for (size_t b = 0; b < 256; ++b)
        isRunText_[b] = classOf_[b] == kText || classOf_[b] == kBlank;
}

void RowScanner::feed(const char* lpData, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(lpData);
    size_t i = 0;
    while (i < n) {
        // Runs of text, most of a file's bytes, inside a field in one loop.
        if ((state_ == State::Unquoted || state_ == State::Quoted) && !bTrail_ && partner_ == 0) {
            const size_t nStart = i;
            while (i < n && isRunText_[p[i]])
                ++i;
            if (i > nStart) {
                bFieldText_ = true;
                bLastWasCr_ = false;
                bMidLine_ = true;
                if (i == n)
                    break;
            }
        }
        const unsigned char c = p[i++];
        nByteLine_ = nLine_;
        if (c == '\r' || (c == '\n' && !bLastWasCr_))
            ++nLine_;
        bLastWasCr_ = c == '\r';
        bMidLine_ = c != '\r' && c != '\n';
        if (bTrail_) {
            bTrail_ = false;
            continue;
        }
        if (partner_ != 0) {
            const unsigned char want = partner_;
            partner_ = 0;
            if (c == want)
                continue;
        }
        const Class k = classOf_[c];
        switch (state_) {
        case State::FieldStart:
            if (k == kQuote) {
                state_ = State::Quoted;
                continue;
            }
            if (k == kBlank) {
                bBlanksCut_ = true;
                continue;
            }
            state_ = State::Unquoted;
            break;
        case State::Quoted:
            if (k == kQuote)
                state_ = State::QuoteInQuoted;
            else
                bFieldText_ = true, bTrail_ = k == kLead;
            continue;
        case State::QuoteInQuoted:
            if (k == kQuote) {
                bFieldText_ = true; // a doubled quote: one quote of text
                state_ = State::Quoted;
                continue;
            }
            state_ = State::Unquoted;
            break;
        case State::Unquoted:
            break;
        }
        switch (k) {
        case kDelim:
            endField();
            break;
        case kCr:
            endField();
            endRow();
            partner_ = '\n';
            break;
        case kLf:
            endField();
            endRow();
            partner_ = '\r';
            break;
        case kLead:
            bTrail_ = true;
            bFieldText_ = true;
            break;
        default:
            bFieldText_ = true;
            break;
        }
    }
}

void RowScanner::endField() {
    ++nRowFields_;
    bRowData_ = bRowData_ || bFieldText_;
    if (bBlanksCut_) {
        ++counts_.nBlankCut;
        if (counts_.nFirstBlankCutLine == 0)
            counts_.nFirstBlankCutLine = nByteLine_;
    }
    bFieldText_ = false;
    bBlanksCut_ = false;
    state_ = State::FieldStart;
}

void RowScanner::endRow() {
    ++counts_.nRows;
    if (bRowData_) {
        ++counts_.nDataRows;
    } else {
        ++counts_.nPassedOver;
        if (counts_.nFirstPassedOverLine == 0)
            counts_.nFirstPassedOverLine = nRowLine_;
    }
    if (nRowFields_ > counts_.nMaxFields)
        counts_.nMaxFields = nRowFields_;
    if (nRowFields_ > kMaxFields && counts_.nWideRowLine == 0) {
        counts_.nWideRowLine = nRowLine_;
        counts_.nWideRowRecord = bRowData_ ? counts_.nDataRows : 0;
        counts_.nWideRowFields = nRowFields_;
    }
    nRowFields_ = 0;
    bRowData_ = false;
    nRowLine_ = nLine_;
}

const RowCounts& RowScanner::finish() {
    // The end of the file ends a field that holds text, and a row that
    // holds a field; blanks before the end are dropped with nothing after
    // them.
    if (bFieldText_) {
        nByteLine_ = nLine_;
        endField();
    } else if (bBlanksCut_) {
        ++counts_.nBlankCut;
        if (counts_.nFirstBlankCutLine == 0)
            counts_.nFirstBlankCutLine = nLine_;
        bBlanksCut_ = false;
    }
    if (nRowFields_ > 0)
        endRow();
    counts_.nLines = nLine_ - 1 + (bMidLine_ ? 1 : 0);
    return counts_;
}

namespace {

// The scanner as the end of a copy.
class ScanSink : public ByteSink {
  public:
    explicit ScanSink(RowScanner& scanner) : scanner_(scanner) {}
    void write(const char* lpData, size_t n) override { scanner_.feed(lpData, n); }

  private:
    RowScanner& scanner_;
};

} // namespace

RowCounts scanRows(const std::string& path, const std::string& shown, bool bCommaMode,
                   const ByteProgress& progress) {
    RowScanner scanner(bCommaMode, platformLeadBytes());
    FileSource in(path, shown);
    ScanSink sink(scanner);
    copyBytes(in, sink, progress);
    return scanner.finish();
}

bool firstRowHasData(const std::string& path, const std::string& shown, bool bCommaMode) {
    RowScanner scanner(bCommaMode, platformLeadBytes());
    FileSource in(path, shown);
    std::vector<char> buf(1 << 16);
    for (;;) {
        const size_t n = in.read(buf.data(), buf.size());
        if (n == 0)
            break;
        scanner.feed(buf.data(), n);
        if (scanner.rowsSoFar() > 0)
            break;
    }
    const RowCounts& counts = scanner.finish();
    return counts.nRows > 0 && counts.nFirstPassedOverLine != 1;
}
