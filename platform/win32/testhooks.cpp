// testhooks.cpp - the tests' controls on the real platform, which cannot
// be made to fail on request or to change its ANSI code page.
#include "platform/testhooks.h"

extern "C" {

bool platformTestFaultsSupported() {
    return false;
}
bool platformTestInjectFault(PlatformFaultOp, uint32_t, DWORD) {
    return false;
}
bool platformTestInjectPartialFault(PlatformFaultOp, uint32_t, uint32_t, DWORD) {
    return false;
}
void platformTestClearFaults() {}
bool platformTestFaultArmed(PlatformFaultOp) {
    return false;
}
bool platformTestSetEnvironment(const char* lpszName, const char* lpszValue) {
    return SetEnvironmentVariableA(lpszName, lpszValue) != FALSE;
}
bool platformTestSetAnsiCodePage(UINT) {
    return false;
}
void platformTestSetMovingRealloc(bool) {}
bool platformTestSetHostLibrary(const char*) {
    return false;
}
bool platformTestServeFilesFromMemory(bool bOn) {
    return !bOn;
}
bool platformTestSetMemoryFile(const char*, const void*, size_t) {
    return false;
}
int64_t platformTestGetMemoryFile(const char*, void*, size_t) {
    return -1;
}
}
