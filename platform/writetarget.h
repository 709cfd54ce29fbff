// writetarget.h - what a write to a path would change, with the links on
// the way followed only where the system's protections for shared folders
// let a program of this user follow them.
//
// On Linux those are the kernel's rules for sticky folders that everyone
// may write to (/tmp): a symbolic link there is followed only when it
// belongs to the user or to the folder's owner (protected_symlinks), and
// another user's regular file there is not opened for writing
// (protected_regular); they are applied whatever the kernel is set to. A
// link that leads to no file is never written through. Windows shows
// neither a link's owner nor a sticky folder: there a link whose folder
// anyone may add files to is not followed, and a file that belongs to
// neither the user nor its folder's owner is not written in such a folder.
#pragma once

#include <string>

struct WriteTarget {
    enum class Refusal {
        None,
        ForeignLink,  // link: another user's link in the shared folder `folder`
        DanglingLink, // link: a link to `path`, which does not exist
        ForeignFile,  // path: another user's file in the shared folder `folder`
        LinkLoop,     // link: links that lead on too far (a loop)
    };
    Refusal refusal = Refusal::None;
    // The file a write lands in: the path itself when no link on the way
    // leads elsewhere, otherwise where the links lead.
    std::string path;
    std::string link;
    std::string folder;
};

WriteTarget platformWriteTarget(const std::string& path);
