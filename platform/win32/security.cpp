// security.cpp - owners and access lists of files on Windows.
#include "platform/win32/security.h"

#include <aclapi.h>

namespace winsec {

namespace {

// An empty Sid stands for "none" throughout: a null or invalid SID gives one, and sameSid matches
// it with nothing.
Sid copySid(PSID lpSid) {
    if (!lpSid || !IsValidSid(lpSid))
        return {};
    const DWORD n = GetLengthSid(lpSid);
    Sid out(n);
    CopySid(n, out.data(), lpSid);
    return out;
}

// Takes TokenUser or TokenOwner only, since whatever is not TokenUser is read as a TOKEN_OWNER.
// The first query just learns the size. The SID it finds points into buf, so it is copied out
// before buf goes.
Sid tokenSid(TOKEN_INFORMATION_CLASS what) {
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return {};
    DWORD n = 0;
    GetTokenInformation(hToken, what, nullptr, 0, &n);
    std::vector<BYTE> buf(n ? n : 1);
    Sid out;
    if (GetTokenInformation(hToken, what, buf.data(), n, &n)) {
        if (what == TokenUser)
            out = copySid(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid);
        else
            out = copySid(reinterpret_cast<TOKEN_OWNER*>(buf.data())->Owner);
    }
    CloseHandle(hToken);
    return out;
}

// Starts with room for the longest SID and cuts to the length used: Everyone (S-1-1-0) keeps 12 of
// 68 bytes.
Sid wellKnown(WELL_KNOWN_SID_TYPE type) {
    Sid out(SECURITY_MAX_SID_SIZE);
    DWORD n = static_cast<DWORD>(out.size());
    if (!CreateWellKnownSid(type, nullptr, out.data(), &n))
        return {};
    out.resize(n);
    return out;
}

// The rights that let a trustee put a new file into a folder.
constexpr DWORD kAddRights = FILE_ADD_FILE | GENERIC_WRITE | GENERIC_ALL;

} // namespace

// Two empty SIDs are not the same, so a failed lookup never passes for a match.
bool sameSid(const Sid& a, const Sid& b) {
    return !a.empty() && !b.empty() &&
           EqualSid(const_cast<BYTE*>(a.data()), const_cast<BYTE*>(b.data())) != FALSE;
}

// Both entries may be the same SID; that does no harm to a search for any match.
std::vector<Sid> ownSids() {
    std::vector<Sid> out;
    for (TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner})
        if (Sid s = tokenSid(what); !s.empty())
            out.push_back(std::move(s));
    return out;
}

Sid ownerOf(const std::string& path) {
    PSID lpOwner = nullptr;
    PSECURITY_DESCRIPTOR lpSd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &lpOwner,
                              nullptr, nullptr, nullptr, &lpSd) != ERROR_SUCCESS)
        return {};
    // lpOwner points into the descriptor, so the copy must come before LocalFree.
    Sid out = copySid(lpOwner);
    LocalFree(lpSd);
    return out;
}

bool anyoneMayAdd(const std::string& folder) {
    PACL lpDacl = nullptr;
    PSECURITY_DESCRIPTOR lpSd = nullptr;
    if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &lpDacl, nullptr, &lpSd) != ERROR_SUCCESS)
        return false;
    // No access list at all lets everyone do anything.
    bool bShared = lpDacl == nullptr;
    const Sid everyone[] = {wellKnown(WinWorldSid), wellKnown(WinAuthenticatedUserSid),
                            wellKnown(WinBuiltinUsersSid), wellKnown(WinAnonymousSid)};
    for (DWORD i = 0; lpDacl && !bShared && i < lpDacl->AceCount; ++i) {
        void* lpAce = nullptr;
        if (!GetAce(lpDacl, i, &lpAce))
            continue;
        const auto* lpHeader = static_cast<ACE_HEADER*>(lpAce);
        // An inherit-only entry applies to what is made inside the folder, not to the folder
        // itself.
        if (lpHeader->AceType != ACCESS_ALLOWED_ACE_TYPE || (lpHeader->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* lpAllowed = static_cast<ACCESS_ALLOWED_ACE*>(lpAce);
        // One common bit is enough: full access (0x1F01FF) holds FILE_ADD_FILE (0x2), plain read
        // access (0x120089) holds none of the three.
        if (!(lpAllowed->Mask & kAddRights))
            continue;
        // SidStart is only the first DWORD of the SID, which runs on behind it in the entry.
        const Sid trustee = copySid(const_cast<DWORD*>(&lpAllowed->SidStart));
        for (const Sid& s : everyone)
            bShared = bShared || sameSid(trustee, s);
    }
    LocalFree(lpSd);
    return bShared;
}

// An early return leaves bReady_ false, so attributes() gives null. On success sa_ points to sd_
// and sd_ to lpAcl_, so the object must outlive the call that uses them.
PrivateAccess::PrivateAccess() {
    const Sid user = tokenSid(TokenUser);
    if (user.empty())
        return;
    EXPLICIT_ACCESSA ea{};
    ea.grfAccessPermissions = GENERIC_ALL;
    ea.grfAccessMode = SET_ACCESS;
    ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    ea.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID this field carries a SID pointer, not a name; user must live until the
    // list is built.
    ea.Trustee.ptstrName = reinterpret_cast<LPSTR>(const_cast<BYTE*>(user.data()));
    if (SetEntriesInAclA(1, &ea, nullptr, &lpAcl_) != ERROR_SUCCESS)
        return;
    // SE_DACL_PROTECTED keeps the parent folder's inheritable entries out of the list.
    if (!InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd_, TRUE, lpAcl_, FALSE) ||
        !SetSecurityDescriptorControl(&sd_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return;
    sa_.nLength = sizeof sa_;
    sa_.lpSecurityDescriptor = &sd_;
    sa_.bInheritHandle = FALSE;
    bReady_ = true;
}

PrivateAccess::~PrivateAccess() {
    // SetEntriesInAclA allocated the list; it is freed even when a later step failed.
    if (lpAcl_)
        LocalFree(lpAcl_);
}

} // namespace winsec
