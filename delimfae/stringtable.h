/* stringtable.h - the module's German string table, listed once.
 *
 * Read by the resource compiler for the Windows module's STRINGTABLE and by
 * strings.cpp for the Linux module's table behind LoadStringA. Keep this
 * file to preprocessor definitions only: the resource compiler reads it. */
#ifndef DELIMFAE_STRINGTABLE_H
#define DELIMFAE_STRINGTABLE_H

#define IDS_NAME_CSV 301
#define IDS_NAME_TSV 302
#define IDS_PATTERNS_CSV 303
#define IDS_EXTENSION_CSV 304
#define IDS_PATTERNS_TSV 305
#define IDS_EXTENSION_TSV 306
#define IDS_DESC_CSV 311
#define IDS_DESC_TSV 312
#define IDS_FIELD_PREFIX 320
#define IDS_VERSION 10001

#define DELIMFAE_STRINGS(X)                                                                        \
    X(IDS_NAME_CSV, "Kommagetrennte Werte (DOS)")                                                  \
    X(IDS_NAME_TSV, "Tabulatorgetrennte Werte (DOS)")                                              \
    X(IDS_PATTERNS_CSV, "*.CSV;*.TXT")                                                             \
    X(IDS_EXTENSION_CSV, "CSV")                                                                    \
    X(IDS_PATTERNS_TSV, "*.TXT;*.TSV")                                                             \
    X(IDS_EXTENSION_TSV, "TXT")                                                                    \
    X(IDS_DESC_CSV, "DOS-Datendatei mit kommagetrennten Werten (CSV)")                             \
    X(IDS_DESC_TSV, "DOS-Datendatei mit tabulatorgetrennten Werten (TSV)")                         \
    X(IDS_FIELD_PREFIX, "Feld")                                                                    \
    X(IDS_VERSION, "8.5")

#endif
