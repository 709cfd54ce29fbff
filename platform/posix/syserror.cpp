// syserror.cpp - the reason of the last failed call: errno.
#include "platform/syserror.h"

#include <cerrno>
#include <cstring>

std::string platformLastErrorText() {
    const int nErr = errno;
    return nErr != 0 ? std::strerror(nErr) : std::string();
}
