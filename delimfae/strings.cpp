// strings.cpp - the string table behind LoadStringA where the platform has
// no resource compiler (the Windows module has it as a resource).
#include "platform/strings.h"
#include "delimfae/stringtable.h"

namespace {

#define TABLE_ENTRY(id, text) {(id), (text)},
const PlatformString kStrings[] = {DELIMFAE_STRINGS(TABLE_ENTRY)};
#undef TABLE_ENTRY

} // namespace

PLATFORM_STRING_TABLE(kStrings, sizeof kStrings / sizeof kStrings[0])
