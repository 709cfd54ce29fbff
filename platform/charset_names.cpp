// charset_names.cpp - Windows code page numbers, their names and the names
// iconv gives the same encodings.
#include "platform/charset_names.h"

#include <cstring>

namespace {

struct NamedPage {
    unsigned uCodePage;
    const char* lpszIconv; // the name iconv gives it
    const char* lpszKeys;  // the names that stand for it, as charsetKey gives them, ';' apart
};

// The names of the code pages that are not named by their number alone.
// Where one name stands for several pages, the one the conversion
// functions take on more systems comes first.
constexpr NamedPage kPages[] = {
    {37, "IBM037", "ibm037;ebcdiccpus"},
    {437, "IBM437", "ibm437;437"},
    {500, "IBM500", "ibm500"},
    {708, "ASMO-708", "asmo708"},
    {737, "CP737", "ibm737"},
    {775, "CP775", "ibm775"},
    {850, "IBM850", "ibm850"},
    {852, "IBM852", "ibm852"},
    {855, "IBM855", "ibm855"},
    {857, "IBM857", "ibm857"},
    {858, "IBM858", "ibm00858"},
    {860, "IBM860", "ibm860"},
    {861, "IBM861", "ibm861"},
    {862, "IBM862", "dos862"},
    {863, "IBM863", "ibm863"},
    {864, "IBM864", "ibm864"},
    {865, "IBM865", "ibm865"},
    {866, "IBM866", "ibm866"},
    {869, "IBM869", "ibm869"},
    {874, "CP874", "windows874;tis620"},
    {932, "CP932", "shiftjis;sjis;mskanji;windows31j;csshiftjis"},
    {936, "CP936", "gbk;gb2312;cp936"},
    {949, "CP949", "uhc;ksc56011987"},
    {950, "BIG5", "big5;csbig5"},
    {1026, "IBM1026", "ibm1026"},
    {1047, "IBM1047", "ibm01047"},
    {1250, "CP1250", "windows1250"},
    {1251, "CP1251", "windows1251"},
    {1252, "CP1252", "windows1252"},
    {1253, "CP1253", "windows1253"},
    {1254, "CP1254", "windows1254"},
    {1255, "CP1255", "windows1255"},
    {1256, "CP1256", "windows1256"},
    {1257, "CP1257", "windows1257"},
    {1258, "CP1258", "windows1258"},
    {1361, "JOHAB", "johab"},
    {10000, "MACINTOSH", "macintosh;mac;macroman"},
    {10006, "MAC-GREEK", "xmacgreek"},
    {10007, "MAC-CYRILLIC", "xmaccyrillic"},
    {10029, "MAC-CENTRALEUROPE", "xmacce"},
    {10079, "MAC-IS", "xmacicelandic"},
    {10081, "MAC-TURKISH", "xmacturkish"},
    {20127, "ASCII", "usascii"},
    {20866, "KOI8-R", "koi8r"},
    {21866, "KOI8-U", "koi8u"},
    {20932, "EUC-JP", "eucjp;xeucjp"},
    {51932, "EUC-JP", "eucjp"},
    {28591, "ISO-8859-1", "iso88591"},
    {28592, "ISO-8859-2", "iso88592;latin2;l2"},
    {28593, "ISO-8859-3", "iso88593;latin3"},
    {28594, "ISO-8859-4", "iso88594;latin4"},
    {28595, "ISO-8859-5", "iso88595;cyrillic"},
    {28596, "ISO-8859-6", "iso88596;arabic"},
    {28597, "ISO-8859-7", "iso88597;greek"},
    {28598, "ISO-8859-8", "iso88598;hebrew;iso88598i"},
    {28599, "ISO-8859-9", "iso88599;latin5"},
    {28603, "ISO-8859-13", "iso885913;latin7"},
    {28605, "ISO-8859-15", "iso885915;latin9"},
    {50220, "ISO-2022-JP", "iso2022jp;csiso2022jp"},
    {50221, "ISO-2022-JP", "iso2022jp;csiso2022jp"},
    {50222, "ISO-2022-JP", "iso2022jp"},
    {50225, "ISO-2022-KR", "iso2022kr;csiso2022kr"},
    {51949, "EUC-KR", "euckr;cseuckr"},
    {949, "EUC-KR", "euckr"},
    {51936, "EUC-CN", "euccn;cseuccn"},
    {936, "EUC-CN", "euccn"},
    {52936, "HZ", "hzgb2312;hz"},
    {54936, "GB18030", "gb18030"},
    {65000, "UTF-7", "utf7;csunicode11utf7"},
    {65001, "UTF-8", "utf8"},
};

bool hasKey(const char* lpszKeys, const std::string& key) {
    const char* p = lpszKeys;
    while (*p) {
        const char* end = std::strchr(p, ';');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == key.size() && key.compare(0, n, p, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

// The number in "cp850", "ibm850", "windows-1252", "ms936", "x-cp20936" or
// "850"; 0 otherwise.
unsigned numberIn(const std::string& key) {
    for (const char* lpszPrefix : {"xcp", "cp", "ibm", "windows", "ms", ""}) {
        const size_t nPrefix = std::strlen(lpszPrefix);
        if (key.size() <= nPrefix || key.compare(0, nPrefix, lpszPrefix) != 0)
            continue;
        unsigned u = 0;
        size_t i = nPrefix;
        for (; i < key.size() && key[i] >= '0' && key[i] <= '9' && u < 100000; ++i)
            u = u * 10 + static_cast<unsigned>(key[i] - '0');
        if (i == key.size())
            return u;
    }
    return 0;
}

} // namespace

std::string charsetKey(const std::string& name) {
    std::string s;
    for (char c : name) {
        if (c == '-' || c == '_' || c == '.' || c == ' ')
            continue;
        s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return s;
}

std::vector<unsigned> charsetCodePages(const std::string& name) {
    const std::string key = charsetKey(name);
    std::vector<unsigned> pages;
    if (const unsigned u = numberIn(key); u != 0)
        pages.push_back(u);
    for (const NamedPage& p : kPages)
        if (hasKey(p.lpszKeys, key))
            pages.push_back(p.uCodePage);
    return pages;
}

std::string charsetIconvName(unsigned uCodePage) {
    for (const NamedPage& p : kPages)
        if (p.uCodePage == uCodePage)
            return p.lpszIconv;
    return {};
}
