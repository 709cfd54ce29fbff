/*
 * faehost.h - the contract between a host conversion manager and the
 * delimited-text file access engine (SEPATEXT.FAE / libsepatext.so).
 *
 * Plain C records with fixed layouts (32-bit little-endian, 32-bit pointers),
 * the callback types the two sides call each other through, and the
 * prototypes of the fourteen exported functions. Every export and callback
 * uses the stdcall convention: 32-bit arguments pushed last to first, removed
 * by the callee; results are 16-bit signed status codes.
 *
 * One export at a time in the whole process: the module keeps its error
 * guard, the current context and the state of its code-page conversion
 * once for all its instances, so a host that calls it from more than one
 * thread lets only one call run at a time, whatever instance each call is
 * for (two threads calling two instances at once corrupt the module's
 * memory), and calls no export from inside a callback. Callbacks run on
 * the thread of the call that makes them.
 *
 * The engine and every host include this header; nothing here depends on
 * the platform layer.
 */
#ifndef SEPATEXT_FAEHOST_H
#define SEPATEXT_FAEHOST_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define FAE_CALL __attribute__((__stdcall__))

#ifdef __cplusplus
extern "C" {
#endif

/* Four-character codes, most significant byte first. */
#define FAE_FOURCC(a, b, c, d)                                                                     \
    (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) |                             \
     ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d))

#define FAE_FORMAT_CSVD 0x43535644u /* 'CSVD' comma-separated, as catalogued */
#define FAE_FORMAT_TSVD 0x54535644u /* 'TSVD' tab-separated, as catalogued */
#define FAE_FORMAT_CSV 0x43535620u  /* 'CSV ' recognized comma-separated */
#define FAE_FORMAT_TSV 0x54535620u  /* 'TSV ' recognized tab-separated */
#define FAE_FORMAT_UNTX 0x554E5458u /* 'UNTX' text without delimiters */
#define FAE_SIGNATURE 0x53705478u   /* 'SpTx' the engine's signature */

#define FAE_FORMAT_FLAGS 63u
#define FAE_FORMAT_FLAGS_EX 65811u

/* Result codes (16-bit signed). */
#define FAE_OK 0
#define END_OF_FILE 501
#define END_OF_RECORD 502
#define NOT_RECOGNIZED 405
#define CONVERSION_FAILED 404
#define BUFFER_TOO_SMALL 701
#define TOO_MANY_FIELDS 503 /* a row holds more fields than a 16-bit field number can count */
#define FILE_CHANGED 504    /* the file ended before the size it had when it was opened */
#define FILE_TOO_LARGE 505  /* the file is too large for 32-bit offsets (4 GiB or more) */
#define dskFulErr (-34)
#define ioErr (-36)
#define fnfErr (-43)
#define fLckdErr (-45)
#define paramErr (-50)
#define permErr (-54)
#define memFullErr (-108)

/* Directions and options of initializeFAE. */
#define FAE_DIRECTION_READ 1
#define FAE_DIRECTION_WRITE 2
#define FAE_OPTION_WRAP 99

/* Record retrieval modes (RecordRequest.wMode). */
#define FAE_MODE_FIRST 1
#define FAE_MODE_NEXT 2
#define FAE_MODE_PREVIOUS 3
#define FAE_MODE_LAST 4
#define FAE_MODE_AT 5

/* Code-page tokens. */
#define CPTOKEN_DOS (-5)
#define CPTOKEN_WINDOWS (-4)
#define CPTOKEN_LAST (-3)
#define CPTOKEN_SAME (-2)
#define CPTOKEN_DEFAULT (-1)

/* The host's record for one loaded instance of the engine. */
typedef struct FaeInstance {
    int32_t lFaeId;     /* 0: the host's identifier of this instance */
    uint8_t abHost4[8]; /* 4: the host's */
    void* lpContext;    /* 12: the engine's slot */
    uint8_t abHost16[96];
    void* hResModule; /* 112: module the catalogue strings come from */
} FaeInstance;

/* The host's description of one file and its format. */
typedef struct FileSpec {
    uint8_t abHost0[8];
    int32_t lFaeId; /* 8 */
    uint8_t abHost12[4];
    uint32_t lSignature;     /* 16 */
    uint32_t lFormat;        /* 20 */
    uint32_t lFormatFlags;   /* 24 */
    uint32_t lFormatFlagsEx; /* 28 */
    uint8_t abHost32[8];
    const char* lpszFileName; /* 40 */
} FileSpec;

/* One format offered by the engine. */
typedef struct FormatDesc {
    uint32_t lReserved;      /* 0 */
    int32_t lFaeId;          /* 4 */
    uint32_t lSignature;     /* 8 */
    uint32_t lFormat;        /* 12 */
    uint32_t lFormatFlags;   /* 16 */
    uint32_t lFormatFlagsEx; /* 20 */
    char szPatterns[64];     /* 24 */
    char szExtension[32];    /* 88 */
    char szName[64];         /* 120 */
} FormatDesc;

/* Second argument of recognizeFileFAE. */
typedef struct RecognizeReply {
    FileSpec* lpFileSpec;    /* 0 */
    uint32_t lFormat;        /* 4 */
    uint32_t lFormatFlagsEx; /* 8 */
} RecognizeReply;

/* One field's value, in either direction. */
typedef struct FieldValue {
    int16_t wFieldNum;   /* 0: 1-based column */
    int16_t wHostWord2;  /* 2 */
    int16_t wHostWord4;  /* 4 */
    int16_t wType;       /* 6: 1 is text */
    int16_t wHostWord8;  /* 8 */
    int16_t wCodePage;   /* 10 */
    int16_t wHostWord12; /* 12 */
    int16_t wHostWord14; /* 14 */
    uint32_t lDataSize;  /* 16: text length plus its terminating zero */
    uint8_t abReserved20[12];
    const char* lpText;  /* 32 */
    int32_t lHostLong36; /* 36 */
} FieldValue;

typedef int16_t(FAE_CALL* ReceiveFieldProc)(FieldValue* lpValue);
typedef int16_t(FAE_CALL* SupplyFieldProc)(FieldValue** lppValue, int32_t lZero1, int32_t lZero2,
                                           int32_t lCodePage);

/* Second argument of getRecordFAE. */
typedef struct RecordRequest {
    ReceiveFieldProc lpfnReceiveField; /* 0 */
    int16_t wMode;                     /* 4 */
    int16_t wRecord;                   /* 6 */
    int16_t wHostWord8;                /* 8 */
    int16_t wPercent;                  /* 10 */
} RecordRequest;

/* The description of one field. */
typedef struct FieldInfo {
    int16_t wFieldNum;   /* 0 */
    int16_t wHostWord2;  /* 2 */
    int16_t wHostWord4;  /* 4 */
    int16_t wType;       /* 6 */
    int16_t wHostWord8;  /* 8 */
    int16_t wCodePage;   /* 10 */
    int16_t wHostWord12; /* 12 */
    int16_t wHostWord14; /* 14 */
    uint32_t lDataSize;  /* 16 */
    uint8_t abReserved20[8];
    int16_t wHostWord28; /* 28 */
    uint8_t abReserved30[14];
    char szName[128]; /* 44 */
} FieldInfo;

#define FAE_MAX_NAME 62 /* bytes of a name the engine reports */

typedef int16_t(FAE_CALL* ReceiveFieldInfoProc)(FieldInfo* lpInfo);
typedef int16_t(FAE_CALL* SupplyFieldInfoProc)(FieldInfo** lppInfo, int32_t lCodePage);
typedef int16_t(FAE_CALL* CopyFieldInfoProc)(const FieldInfo* lpSource, FieldInfo* lpDest);

/* The map information. */
typedef struct MapInfo {
    int16_t wHostWord0;                  /* 0 */
    int16_t wHostWord2;                  /* 2 */
    int16_t wHostWord4;                  /* 4 */
    int16_t wHostWord6;                  /* 6 */
    int16_t wHostWord8;                  /* 8 */
    int16_t wNamesInFirstRow;            /* 10 */
    int16_t wHostWord12;                 /* 12 */
    int16_t wHostWord14;                 /* 14 */
    int16_t wHostWord16;                 /* 16 */
    int16_t wHostWord18;                 /* 18 */
    CopyFieldInfoProc lpfnCopyFieldInfo; /* 20 */
    uint8_t abHost24[28];
    uint8_t abHostArea[514]; /* 52 */
    uint8_t abHost566[514];
} MapInfo;

/* The report handed to the host's error handler. */
typedef struct ErrorReport {
    int32_t lReportTag;   /* 0: always 1 */
    int32_t lStatus;      /* 4 */
    int32_t lReportClass; /* 8 */
    int32_t lKind;        /* 12 */
    uint32_t lSysError;   /* 16 */
    int32_t lReserved20;
    const char* lpszFileName;   /* 24 */
    int32_t lExtra1;            /* 28 */
    int32_t lExtra2;            /* 32 */
    const char* lpszSourceFile; /* 36 */
    int32_t lSourceLine;        /* 40 */
    int32_t lReserved44;
} ErrorReport;

/* The handler a host library exports as "ERRORHANDLERCH". */
typedef int32_t(FAE_CALL* ErrorHandlerProc)(ErrorReport* lpReport);
#define FAE_HOST_LIBRARY "CONVHOST.DLL"
#define FAE_HOST_HANDLER "ERRORHANDLERCH"

/* The fourteen exports (upper-case export names in comments). */
int16_t FAE_CALL getFormatListFAE(FaeInstance* lpInst, int32_t lUnused,
                                  void** lphFormatList);                         /* GETFORMATSFAE */
int16_t FAE_CALL recognizeFileFAE(FaeInstance* lpInst, RecognizeReply* lpReply); /* RECOGNIZEFAE */
int16_t FAE_CALL initializeFAE(FaeInstance* lpInst, FileSpec* lpSpec, int32_t lOption,
                               int32_t lDirection); /* INITIALIZEFAE */
int16_t FAE_CALL openFileFAE(FaeInstance* lpInst, FileSpec* lpSpec,
                             int32_t lUnused);                             /* OPENFILEFAE */
int16_t FAE_CALL openFileForMapFAE(FaeInstance* lpInst, FileSpec* lpSpec); /* OPENFILEMAPFAE */
int16_t FAE_CALL getMapInfoFAE(FaeInstance* lpInst, ReceiveFieldInfoProc lpfnReceiveFieldInfo,
                               MapInfo* lpMap); /* GETMAPINFOFAE */
int16_t FAE_CALL putMapInfoFAE(FaeInstance* lpInst, SupplyFieldInfoProc lpfnSupplyFieldInfo,
                               MapInfo* lpMap);                               /* PUTMAPINFOFAE */
int16_t FAE_CALL getRecordFAE(FaeInstance* lpInst, RecordRequest* lpRequest); /* GETRECORDFAE */
int16_t FAE_CALL putRecordFAE(FaeInstance* lpInst,
                              SupplyFieldProc lpfnSupplyField); /* PUTRECORDFAE */
int16_t FAE_CALL closeFileFAE(FaeInstance* lpInst, int32_t lUnused1,
                              int32_t lUnused2);    /* CLOSEFILEFAE */
int16_t FAE_CALL terminateFAE(FaeInstance* lpInst); /* TERMINATEFAE */
int16_t FAE_CALL abortFAE(FaeInstance* lpInst);     /* ABORTFAE */
int16_t FAE_CALL getFormatDescFAE(int32_t lUnused, uint32_t lFormat, char* lpszBuf,
                                  int32_t lBufSize); /* GETFORMATDESCFAE */
int16_t FAE_CALL getDefaultFileFAE(int32_t lArg1, int32_t lArg2, char* lpszBuf3, int32_t lArg4,
                                   char* lpszBuf5, int32_t lArg6); /* GETDEFAULTFILEFAE */

/* Pointer types for hosts that resolve the exports by name. */
typedef int16_t(FAE_CALL* PFN_getFormatListFAE)(FaeInstance*, int32_t, void**);
typedef int16_t(FAE_CALL* PFN_recognizeFileFAE)(FaeInstance*, RecognizeReply*);
typedef int16_t(FAE_CALL* PFN_initializeFAE)(FaeInstance*, FileSpec*, int32_t, int32_t);
typedef int16_t(FAE_CALL* PFN_openFileFAE)(FaeInstance*, FileSpec*, int32_t);
typedef int16_t(FAE_CALL* PFN_openFileForMapFAE)(FaeInstance*, FileSpec*);
typedef int16_t(FAE_CALL* PFN_getMapInfoFAE)(FaeInstance*, ReceiveFieldInfoProc, MapInfo*);
typedef int16_t(FAE_CALL* PFN_putMapInfoFAE)(FaeInstance*, SupplyFieldInfoProc, MapInfo*);
typedef int16_t(FAE_CALL* PFN_getRecordFAE)(FaeInstance*, RecordRequest*);
typedef int16_t(FAE_CALL* PFN_putRecordFAE)(FaeInstance*, SupplyFieldProc);
typedef int16_t(FAE_CALL* PFN_closeFileFAE)(FaeInstance*, int32_t, int32_t);
typedef int16_t(FAE_CALL* PFN_terminateFAE)(FaeInstance*);
typedef int16_t(FAE_CALL* PFN_abortFAE)(FaeInstance*);
typedef int16_t(FAE_CALL* PFN_getFormatDescFAE)(int32_t, uint32_t, char*, int32_t);
typedef int16_t(FAE_CALL* PFN_getDefaultFileFAE)(int32_t, int32_t, char*, int32_t, char*, int32_t);

/* The fourteen exports as a host holds them after resolving them by their
 * upper-case names. */
typedef struct FaeExports {
    PFN_getFormatListFAE getFormatList;
    PFN_recognizeFileFAE recognizeFile;
    PFN_initializeFAE initialize;
    PFN_openFileFAE openFile;
    PFN_openFileForMapFAE openFileForMap;
    PFN_getMapInfoFAE getMapInfo;
    PFN_putMapInfoFAE putMapInfo;
    PFN_getRecordFAE getRecord;
    PFN_putRecordFAE putRecord;
    PFN_closeFileFAE closeFile;
    PFN_terminateFAE terminate;
    PFN_abortFAE abort;
    PFN_getFormatDescFAE getFormatDesc;
    PFN_getDefaultFileFAE getDefaultFile;
} FaeExports;

/* Finds one export of a loaded module by name (GetProcAddress, dlsym). */
typedef void* (*FaeLookupProc)(void* lpModule, const char* lpszName);

/* Fills every slot of *lpExports by its upper-case export name. Returns
 * null, or the name of the first export the module lacks (the slots from
 * there on are left as they were). */
static inline const char* faeResolveExports(FaeExports* lpExports, FaeLookupProc lookup,
                                            void* lpModule) {
    static const struct {
        const char* lpszName;
        size_t uOffset;
    } kExports[] = {
        {"GETFORMATSFAE", offsetof(FaeExports, getFormatList)},
        {"RECOGNIZEFAE", offsetof(FaeExports, recognizeFile)},
        {"INITIALIZEFAE", offsetof(FaeExports, initialize)},
        {"OPENFILEFAE", offsetof(FaeExports, openFile)},
        {"OPENFILEMAPFAE", offsetof(FaeExports, openFileForMap)},
        {"GETMAPINFOFAE", offsetof(FaeExports, getMapInfo)},
        {"PUTMAPINFOFAE", offsetof(FaeExports, putMapInfo)},
        {"GETRECORDFAE", offsetof(FaeExports, getRecord)},
        {"PUTRECORDFAE", offsetof(FaeExports, putRecord)},
        {"CLOSEFILEFAE", offsetof(FaeExports, closeFile)},
        {"TERMINATEFAE", offsetof(FaeExports, terminate)},
        {"ABORTFAE", offsetof(FaeExports, abort)},
        {"GETFORMATDESCFAE", offsetof(FaeExports, getFormatDesc)},
        {"GETDEFAULTFILEFAE", offsetof(FaeExports, getDefaultFile)},
    };
    for (size_t i = 0; i < sizeof kExports / sizeof kExports[0]; ++i) {
        void* p = lookup(lpModule, kExports[i].lpszName);
        if (!p)
            return kExports[i].lpszName;
        /* Code and data pointers have one size on both targets. */
        memcpy((char*)lpExports + kExports[i].uOffset, &p, sizeof p);
    }
    return NULL;
}

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layout checks: every record is shared byte for byte with a closed host. */
#ifdef __cplusplus
#define FAE_STATIC_ASSERT static_assert
#else
#define FAE_STATIC_ASSERT _Static_assert
#endif
#define FAE_AT(rec, field, off) FAE_STATIC_ASSERT(offsetof(rec, field) == (off), #rec "." #field)

FAE_STATIC_ASSERT(sizeof(void*) == 4, "the host contract is 32-bit");

FAE_STATIC_ASSERT(sizeof(FaeInstance) == 116, "FaeInstance size");
FAE_AT(FaeInstance, lFaeId, 0);
FAE_AT(FaeInstance, lpContext, 12);
FAE_AT(FaeInstance, hResModule, 112);

FAE_STATIC_ASSERT(sizeof(FileSpec) == 44, "FileSpec size");
FAE_AT(FileSpec, lFaeId, 8);
FAE_AT(FileSpec, lSignature, 16);
FAE_AT(FileSpec, lFormat, 20);
FAE_AT(FileSpec, lFormatFlags, 24);
FAE_AT(FileSpec, lFormatFlagsEx, 28);
FAE_AT(FileSpec, lpszFileName, 40);

FAE_STATIC_ASSERT(sizeof(FormatDesc) == 184, "FormatDesc size");
FAE_AT(FormatDesc, lReserved, 0);
FAE_AT(FormatDesc, lFaeId, 4);
FAE_AT(FormatDesc, lSignature, 8);
FAE_AT(FormatDesc, lFormat, 12);
FAE_AT(FormatDesc, lFormatFlags, 16);
FAE_AT(FormatDesc, lFormatFlagsEx, 20);
FAE_AT(FormatDesc, szPatterns, 24);
FAE_AT(FormatDesc, szExtension, 88);
FAE_AT(FormatDesc, szName, 120);

FAE_STATIC_ASSERT(sizeof(RecognizeReply) == 12, "RecognizeReply size");
FAE_AT(RecognizeReply, lpFileSpec, 0);
FAE_AT(RecognizeReply, lFormat, 4);
FAE_AT(RecognizeReply, lFormatFlagsEx, 8);

FAE_STATIC_ASSERT(sizeof(FieldValue) == 40, "FieldValue size");
FAE_AT(FieldValue, wFieldNum, 0);
FAE_AT(FieldValue, wHostWord2, 2);
FAE_AT(FieldValue, wHostWord4, 4);
FAE_AT(FieldValue, wType, 6);
FAE_AT(FieldValue, wHostWord8, 8);
FAE_AT(FieldValue, wCodePage, 10);
FAE_AT(FieldValue, wHostWord12, 12);
FAE_AT(FieldValue, wHostWord14, 14);
FAE_AT(FieldValue, lDataSize, 16);
FAE_AT(FieldValue, abReserved20, 20);
FAE_AT(FieldValue, lpText, 32);
FAE_AT(FieldValue, lHostLong36, 36);

FAE_STATIC_ASSERT(sizeof(RecordRequest) == 12, "RecordRequest size");
FAE_AT(RecordRequest, lpfnReceiveField, 0);
FAE_AT(RecordRequest, wMode, 4);
FAE_AT(RecordRequest, wRecord, 6);
FAE_AT(RecordRequest, wHostWord8, 8);
FAE_AT(RecordRequest, wPercent, 10);

FAE_STATIC_ASSERT(sizeof(FieldInfo) == 172, "FieldInfo size");
FAE_AT(FieldInfo, wFieldNum, 0);
FAE_AT(FieldInfo, wHostWord2, 2);
FAE_AT(FieldInfo, wHostWord4, 4);
FAE_AT(FieldInfo, wType, 6);
FAE_AT(FieldInfo, wHostWord8, 8);
FAE_AT(FieldInfo, wCodePage, 10);
FAE_AT(FieldInfo, wHostWord12, 12);
FAE_AT(FieldInfo, wHostWord14, 14);
FAE_AT(FieldInfo, lDataSize, 16);
FAE_AT(FieldInfo, abReserved20, 20);
FAE_AT(FieldInfo, wHostWord28, 28);
FAE_AT(FieldInfo, abReserved30, 30);
FAE_AT(FieldInfo, szName, 44);

FAE_STATIC_ASSERT(sizeof(MapInfo) == 1080, "MapInfo size");
FAE_AT(MapInfo, wHostWord0, 0);
FAE_AT(MapInfo, wHostWord2, 2);
FAE_AT(MapInfo, wHostWord4, 4);
FAE_AT(MapInfo, wHostWord6, 6);
FAE_AT(MapInfo, wHostWord8, 8);
FAE_AT(MapInfo, wNamesInFirstRow, 10);
FAE_AT(MapInfo, wHostWord12, 12);
FAE_AT(MapInfo, wHostWord14, 14);
FAE_AT(MapInfo, wHostWord16, 16);
FAE_AT(MapInfo, wHostWord18, 18);
FAE_AT(MapInfo, lpfnCopyFieldInfo, 20);
FAE_AT(MapInfo, abHost24, 24);
FAE_AT(MapInfo, abHostArea, 52);
FAE_AT(MapInfo, abHost566, 566);

FAE_STATIC_ASSERT(sizeof(ErrorReport) == 48, "ErrorReport size");
FAE_AT(ErrorReport, lReportTag, 0);
FAE_AT(ErrorReport, lStatus, 4);
FAE_AT(ErrorReport, lReportClass, 8);
FAE_AT(ErrorReport, lKind, 12);
FAE_AT(ErrorReport, lSysError, 16);
FAE_AT(ErrorReport, lReserved20, 20);
FAE_AT(ErrorReport, lpszFileName, 24);
FAE_AT(ErrorReport, lExtra1, 28);
FAE_AT(ErrorReport, lExtra2, 32);
FAE_AT(ErrorReport, lpszSourceFile, 36);
FAE_AT(ErrorReport, lSourceLine, 40);
FAE_AT(ErrorReport, lReserved44, 44);

#undef FAE_AT

#endif /* SEPATEXT_FAEHOST_H */
