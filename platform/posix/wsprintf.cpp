// wsprintf.cpp - wsprintfA and wvsprintfA.
//
// A conversion is %[-][#][0][width][.precision][h|l]type with type one of
// c C d i u x X p s S (and %% for a percent sign); there are no floating
// point conversions and no '*' widths. Precision limits a string and gives
// a number its least count of digits. An unknown type character is written
// as it stands. The output holds at most 1023 characters and a zero.
#include "platform/posix/win32_api.h"

#include <cstring>

namespace {

constexpr size_t kMaxOutput = 1024; // bytes, the zero included

class Output {
  public:
    explicit Output(char* p) : p_(p) {}
    void put(char c) {
        if (n_ < kMaxOutput - 1)
            p_[n_++] = c;
    }
    void put(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i)
            put(s[i]);
    }
    void fill(char c, size_t n) {
        for (size_t i = 0; i < n; ++i)
            put(c);
    }
    int finish() {
        p_[n_] = '\0';
        return static_cast<int>(n_);
    }

  private:
    char* p_;
    size_t n_ = 0;
};

struct Conversion {
    bool bLeft = false;
    bool bPrefix = false;
    bool bZero = false;
    size_t width = 0;
    bool bPrecision = false;
    size_t precision = 0;
    char size = 0; // 'h', 'l' or 0
    char type = 0;
};

const char* parseConversion(const char* f, Conversion& s) {
    if (*f == '-') {
        s.bLeft = true;
        ++f;
    }
    if (*f == '#') {
        s.bPrefix = true;
        ++f;
    }
    if (*f == '0') {
        s.bZero = true;
        ++f;
    }
    while (*f >= '0' && *f <= '9')
        s.width = s.width * 10 + static_cast<size_t>(*f++ - '0');
    if (*f == '.') {
        s.bPrecision = true;
        ++f;
        while (*f >= '0' && *f <= '9')
            s.precision = s.precision * 10 + static_cast<size_t>(*f++ - '0');
    }
    if (*f == 'h' || *f == 'l' || *f == 'w') {
        s.size = *f == 'h' ? 'h' : 'l';
        ++f;
    }
    s.type = *f;
    return *f ? f + 1 : f;
}

// Writes text padded to the width.
void padded(Output& out, const Conversion& s, const char* text, size_t n) {
    const size_t pad = s.width > n ? s.width - n : 0;
    if (!s.bLeft)
        out.fill(s.bZero ? '0' : ' ', pad);
    out.put(text, n);
    if (s.bLeft)
        out.fill(' ', pad);
}

// A number: sign or prefix, zeros up to the precision, the digits, padding
// to the width (zeros go between the sign and the digits).
void number(Output& out, const Conversion& s, uint32_t magnitude, bool bNegative, unsigned base,
            bool bUpper) {
    char digits[16];
    size_t nd = 0;
    const char* set = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[nd++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    const char* prefix = bNegative ? "-" : (s.bPrefix && base == 16 ? (bUpper ? "0X" : "0x") : "");
    const size_t np = std::strlen(prefix);
    const size_t zeros = s.precision > nd ? s.precision - nd : 0;
    const size_t len = np + zeros + nd;
    const size_t pad = s.width > len ? s.width - len : 0;
    if (!s.bLeft && !s.bZero)
        out.fill(' ', pad);
    out.put(prefix, np);
    if (!s.bLeft && s.bZero)
        out.fill('0', pad);
    out.fill('0', zeros);
    while (nd)
        out.put(digits[--nd]);
    if (s.bLeft)
        out.fill(' ', pad);
}

void narrowString(Output& out, const Conversion& s, const char* text) {
    if (!text)
        text = "(null)";
    size_t n = 0;
    while (text[n] && (!s.bPrecision || n < s.precision))
        ++n;
    padded(out, s, text, n);
}

// A UTF-16 string, in the ANSI code page.
void wideString(Output& out, const Conversion& s, const WCHAR* text) {
    if (!text) {
        narrowString(out, s, nullptr);
        return;
    }
    size_t n = 0;
    while (text[n] && (!s.bPrecision || n < s.precision))
        ++n;
    // No more characters than the output can hold, each at most four bytes.
    if (n > kMaxOutput - 1)
        n = kMaxOutput - 1;
    char buf[4 * kMaxOutput];
    int cb = 0;
    if (n)
        cb = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), buf, sizeof buf, nullptr,
                                 nullptr);
    padded(out, s, buf, static_cast<size_t>(cb));
}

void character(Output& out, const Conversion& s, unsigned value, bool bWide) {
    char buf[4];
    size_t n = 1;
    buf[0] = static_cast<char>(value);
    if (bWide) {
        const WCHAR w = static_cast<WCHAR>(value);
        const int cb = WideCharToMultiByte(CP_ACP, 0, &w, 1, buf, sizeof buf, nullptr, nullptr);
        n = cb > 0 ? static_cast<size_t>(cb) : 0;
    }
    padded(out, s, buf, n);
}

} // namespace

extern "C" {

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (!lpOut)
        return 0;
    Output out(lpOut);
    if (!lpFmt)
        return out.finish();
    va_list args;
    va_copy(args, arglist);
    for (const char* f = lpFmt; *f;) {
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        Conversion s;
        f = parseConversion(f + 1, s);
        switch (s.type) {
        case 0:
            break; // a lone '%' at the end
        case 'c':
            character(out, s, static_cast<unsigned>(va_arg(args, int)), s.size == 'l');
            break;
        case 'C':
            character(out, s, static_cast<unsigned>(va_arg(args, int)), s.size != 'h');
            break;
        case 'd':
        case 'i': {
            const int32_t v = va_arg(args, int32_t);
            const uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            number(out, s, m, v < 0, 10, false);
            break;
        }
        case 'u':
            number(out, s, va_arg(args, uint32_t), false, 10, false);
            break;
        case 'x':
        case 'X':
            number(out, s, va_arg(args, uint32_t), false, 16, s.type == 'X');
            break;
        case 'p': {
            Conversion p = s;
            p.bZero = true;
            p.width = 2 * sizeof(void*);
            number(out, p, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(args, void*))),
                   false, 16, true);
            break;
        }
        case 's':
            if (s.size == 'l')
                wideString(out, s, va_arg(args, const WCHAR*));
            else
                narrowString(out, s, va_arg(args, const char*));
            break;
        case 'S':
            if (s.size == 'h')
                narrowString(out, s, va_arg(args, const char*));
            else
                wideString(out, s, va_arg(args, const WCHAR*));
            break;
        default:
            out.put(s.type); // '%' itself, or a type the function does not know
            break;
        }
    }
    va_end(args);
    return out.finish();
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    const int n = wvsprintfA(lpOut, lpFmt, args);
    va_end(args);
    return n;
}
}
