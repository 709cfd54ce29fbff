// cpinfo.cpp - what a code page is like.
#include "platform/posix/codepages.h"

#include <cstring>

extern "C" {

// Answers from the CodePage record that platformCodePage finds or builds, which also resolves
// symbolic numbers such as CP_ACP.
BOOL WINAPI GetCPInfo(UINT uCodePage, LPCPINFO lpCPInfo) {
    if (!lpCPInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const CodePage* cp = platformCodePage(uCodePage);
    if (!cp)
        return FALSE; // the last error says why
    lpCPInfo->MaxCharSize = cp->uMaxCharSize;
    lpCPInfo->DefaultChar[0] = cp->abDefault[0];
    lpCPInfo->DefaultChar[1] = cp->abDefault[1];
    // At most five ranges are stored and the rest stays zero, so the list ends with a 0, 0 pair.
    std::memcpy(lpCPInfo->LeadByte, cp->abLeadRanges, sizeof lpCPInfo->LeadByte);
    return TRUE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
    const CodePage* cp = platformCodePage(CP_ACP);
    return cp && cp->abLead[TestChar] ? TRUE : FALSE;
}
}
