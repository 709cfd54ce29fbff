// engine_api.h - the engine's exports, looked up by name in a module loaded
// by path, as a host resolves them.
#pragma once

#include "sepatext/faehost.h"

#include <string>

struct EngineApi : FaeExports {};

// Loads the module at path and resolves the exports by their upper-case
// names. On failure returns false with the reason in error.
bool loadEngine(const char* path, EngineApi& api, std::string& error);
