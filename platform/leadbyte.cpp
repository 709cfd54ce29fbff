// leadbyte.cpp - the ANSI code page's lead bytes, as one table.
#include "platform/leadbyte.h"

#include "platform/win32.h"

namespace {

struct CachedTable {
    UINT uCodePage = 0xFFFFFFFFu;
    LeadByteTable table{};
};

void fillTable(LeadByteTable& t) {
    for (bool& b : t.abLead)
        b = false;
    CPINFO info{};
    if (!GetCPInfo(CP_ACP, &info))
        return;
    // LeadByte holds up to six ranges of inclusive bounds, ended by 0, 0.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1] && b < 256; ++b)
            t.abLead[b] = true;
    }
}

} // namespace

const LeadByteTable& platformLeadBytes() {
    static CachedTable cache;
    const UINT cp = GetACP();
    if (cp != cache.uCodePage) {
        fillTable(cache.table);
        cache.uCodePage = cp;
    }
    return cache.table;
}
