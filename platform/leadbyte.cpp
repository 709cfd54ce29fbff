// leadbyte.cpp - the ANSI code page's lead bytes, as one table.
#include "platform/leadbyte.h"

#include "platform/win32.h"

namespace {

struct CachedTable {
    UINT uCodePage = 0xFFFFFFFFu;
    LeadByteTable table{};
};

// False when the code page could not be looked at (for want of memory):
// the table then says no byte leads, and is not kept.
bool fillTable(LeadByteTable& t) {
    for (bool& b : t.abLead)
        b = false;
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info))
        return false;
    // LeadByte holds up to six ranges of inclusive bounds, ended by 0, 0.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1] && b < 256; ++b)
            t.abLead[b] = true;
    }
    return true;
}

} // namespace

const LeadByteTable& platformLeadBytes() {
    static CachedTable cache;
    const UINT cp = GetACP();
    if (cp != cache.uCodePage)
        cache.uCodePage = fillTable(cache.table) ? cp : 0xFFFFFFFFu;
    return cache.table;
}
