// security.h - the owners and access lists of files, as the Windows side
// of the write rules and of private files needs them.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

namespace winsec {

// A security identifier held in memory of its own.
using Sid = std::vector<BYTE>;

// The SIDs the user's new files belong to: the user and the default owner
// (an administrator's files belong to the Administrators group).
std::vector<Sid> ownSids();

// The owner of a file or folder (empty when it cannot be had), and whether
// its access list lets everyone, or every user, add files to it.
Sid ownerOf(const std::string& path);
bool anyoneMayAdd(const std::string& folder);

bool sameSid(const Sid& a, const Sid& b);

// A security descriptor that gives the user alone full access (inherited
// by what is made inside a folder that carries it).
class PrivateAccess {
  public:
    PrivateAccess();
    ~PrivateAccess();
    PrivateAccess(const PrivateAccess&) = delete;
    PrivateAccess& operator=(const PrivateAccess&) = delete;
    // Null when it could not be made: the object then gets the access its
    // folder passes on.
    SECURITY_ATTRIBUTES* attributes() { return bReady_ ? &sa_ : nullptr; }

  private:
    SECURITY_DESCRIPTOR sd_{};
    SECURITY_ATTRIBUTES sa_{};
    PACL lpAcl_ = nullptr;
    bool bReady_ = false;
};

} // namespace winsec
