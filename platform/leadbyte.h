// leadbyte.h - the lead-byte classification of the ANSI code page.
//
// A double-byte code page (932, 936, 949, 950) marks some byte values as
// lead bytes: such a byte and the one after it form one character. In a
// single-byte code page no byte is a lead byte. The table is taken once per
// code page from GetCPInfo(CP_ACP) and then consulted with one load per byte.
#pragma once

#include <cstdint>

struct LeadByteTable {
    bool abLead[256];
    bool isLead(unsigned char b) const { return abLead[b]; }
};

// The table of the ANSI code page now in effect.
const LeadByteTable& platformLeadBytes();
