/* teststrings.h - the platform tests' own string table, listed once for the
 * resource compiler (Windows) and for PLATFORM_STRING_TABLE (elsewhere). */
#ifndef PLATFORM_TESTSTRINGS_H
#define PLATFORM_TESTSTRINGS_H

#define IDS_TEST_GREETING 101
#define IDS_TEST_SHORT 102
#define IDS_TEST_MISSING 5000 /* in a block of its own, absent */

#define PLATFORM_TEST_STRINGS(X)                                                                   \
    X(IDS_TEST_GREETING, "Kommagetrennte Werte")                                                   \
    X(IDS_TEST_SHORT, "Feld")

#endif
