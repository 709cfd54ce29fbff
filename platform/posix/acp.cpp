// acp.cpp - the ANSI and OEM code pages of the process.
//
// They come from the locale the environment names (LC_ALL, LC_CTYPE, LANG:
// the first that is set and not empty): Japanese 932, Korean 949, Chinese
// 936 (950 for Taiwan, Hong Kong and Macao), everything else 1252. The OEM
// code page is the same double-byte page for those; otherwise 437 for
// English as spoken in the United States and for the C locale, and 850 for
// every other language.
#include "platform/posix/codepages.h"
#include "platform/testhooks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

struct LocalePages {
    UINT uAnsi;
    UINT uOem;
};

LocalePages fromLocaleName(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const size_t end = name.find_first_of(".@");
    if (end != std::string_view::npos)
        name = name.substr(0, end);
    const size_t bar = name.find('_');
    const std::string_view lang = name.substr(0, bar);
    const std::string_view territory =
        bar == std::string_view::npos ? std::string_view{} : name.substr(bar + 1);
    if (lang == "ja")
        return {932, 932};
    if (lang == "ko")
        return {949, 949};
    if (lang == "zh") {
        if (territory == "TW" || territory == "HK" || territory == "MO")
            return {950, 950};
        return {936, 936};
    }
    if (lang.empty() || lang == "C" || lang == "POSIX" ||
        (lang == "en" && (territory.empty() || territory == "US")))
        return {1252, 437};
    return {1252, 850};
}

const LocalePages& localePages() {
    static const LocalePages pages = [] {
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(var);
            if (v && *v)
                return fromLocaleName(v);
        }
        return fromLocaleName("C");
    }();
    return pages;
}

std::atomic<UINT> g_uAnsiOverride{0};

} // namespace

UINT platformLocaleAnsiCodePage() {
    return localePages().uAnsi;
}
UINT platformLocaleOemCodePage() {
    return localePages().uOem;
}

extern "C" {

UINT WINAPI GetACP() {
    const UINT cp = g_uAnsiOverride.load(std::memory_order_relaxed);
    return cp ? cp : platformLocaleAnsiCodePage();
}

UINT WINAPI GetOEMCP() {
    return platformLocaleOemCodePage();
}

bool platformTestSetAnsiCodePage(UINT uCodePage) {
    // Only a real code page can stand in; the symbolic numbers cannot.
    if (uCodePage != 0 && (uCodePage <= CP_THREAD_ACP || !platformCodePage(uCodePage)))
        return false;
    g_uAnsiOverride.store(uCodePage, std::memory_order_relaxed);
    return true;
}
}
