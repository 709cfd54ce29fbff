// engine_api.h - the engine's exports, looked up by name in a module loaded
// by path, as a host resolves them.
#pragma once

#include "sepatext/faehost.h"

#include <string>

struct EngineApi {
    PFN_initializeFAE initialize = nullptr;
    PFN_openFileFAE openFile = nullptr;
    PFN_openFileForMapFAE openFileForMap = nullptr;
    PFN_getMapInfoFAE getMapInfo = nullptr;
    PFN_putMapInfoFAE putMapInfo = nullptr;
    PFN_getRecordFAE getRecord = nullptr;
    PFN_putRecordFAE putRecord = nullptr;
    PFN_closeFileFAE closeFile = nullptr;
    PFN_terminateFAE terminate = nullptr;
    PFN_abortFAE abort = nullptr;
};

// Loads the module at path and resolves the exports by their upper-case
// names. On failure returns false with the reason in error.
bool loadEngine(const char* path, EngineApi& api, std::string& error);
