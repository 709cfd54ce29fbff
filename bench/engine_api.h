// engine_api.h - the engine's exports, looked up by name in a module loaded
// by path, as a host resolves them.
#pragma once

#include "sepatext/faehost.h"

struct EngineApi : FaeExports {};

// Loads the module at path and resolves the exports by their upper-case
// names. On failure prints the reason as the bench programs' result line
// and returns false.
bool loadEngine(const char* path, EngineApi& api);

// Prints the step that failed and its status as the bench programs' result
// line; returns the programs' exit code for it.
int failed(const char* step, int16_t status);

// The first half of the host's import protocol on the file at lpszFile:
// initializeFAE for reading, openFileForMapFAE, getMapInfoFAE with
// lpfnInfo, closeFileFAE. fileSpec and map are filled in for the rest of
// the protocol. On failure returns the status, with the export's name in
// step.
int16_t mapFile(const EngineApi& api, FaeInstance& inst, FileSpec& fileSpec, const char* lpszFile,
                ReceiveFieldInfoProc lpfnInfo, MapInfo& map, const char*& step);
