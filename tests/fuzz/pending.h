// pending.h - rules of the exports that the targets check only once they
// are switched on here. Until then the targets still drive the sequences,
// and take what the engine answers to them as it stands.
#pragma once

// A row of more fields than a 16-bit field number counts (32,767) fails
// getRecordFAE and getMapInfoFAE with TOO_MANY_FIELDS and a report, and no
// field after the 32,767th is handed over. While off, the field numbers of
// a file that may hold such a row are not checked.
constexpr bool kWideRowsRefused = true;

// getRecordFAE without its ReceiveFieldProc and getMapInfoFAE without its
// ReceiveFieldInfoProc answer paramErr and change nothing: the next call
// reads what it would have read. While off, any status the reading rules
// allow is taken.
constexpr bool kNullCallbacksRefused = true;
