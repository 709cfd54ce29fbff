// streamfile.h - the text stream bound to the engine's file layer: how
// the stream of a context reads its FsFile, with the checks of every read
// and move.
#pragma once

#include "delimfae/reading/textstream.h"

// Refills through fsseekto, fstell and fsreadcount (checks line 1905):
// only the bytes the file had when it was opened are read, and a file that
// ended before that size fails the call with FILE_CHANGED rather than
// passing a cut file off as a whole one. Rewinds with fsseek (check line
// 1880); moves to a row with fsseekto (check line 1884).
extern const StreamIo kFsStreamIo;
