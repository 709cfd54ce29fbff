// newfiles.h - files and folders a program makes for itself, made so that
// nobody else can have a hand in them: created only where nothing of the
// name exists (not even a link), never through a link, and open to the
// user alone from the first byte; and written through to the disk before
// they take another file's place.
#pragma once

#include <cstdio>
#include <string>

// A new file, opened for writing ("wb"); null with the system's error
// (errno) when it cannot be made, also when anything has the name.
std::FILE* platformCreateNewFile(const std::string& path);

// A new, empty folder that the user alone may enter; false with the
// system's error (errno) when it cannot be made.
bool platformMakePrivateFolder(const std::string& path);

// Writes what the system holds of a file, or of a folder's list of names,
// through to the disk. False when that fails.
bool platformFlushFile(const std::string& path);
bool platformFlushFolder(const std::string& folder);
