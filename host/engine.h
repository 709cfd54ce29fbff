// engine.h - the engine module as the command drives it: loaded by path,
// its exports resolved by their upper-case names.
#pragma once

#include "platform/win32.h"
#include "sepatext/faehost.h"

#include <string>

// Global-heap calls for blocks the engine reallocates. On Linux the module
// carries its own heap, so blocks it grows must come from its exports; a
// module without such exports (Windows) shares the system's heap.
struct ModuleHeap {
    HGLOBAL(WINAPI* alloc)(UINT, SIZE_T) = nullptr;
    LPVOID(WINAPI* lock)(HGLOBAL) = nullptr;
    BOOL(WINAPI* unlock)(HGLOBAL) = nullptr;
    HGLOBAL(WINAPI* free)(HGLOBAL) = nullptr;
};

class Engine : public FaeExports {
  public:
    // Loads the module; throws CommandError when it cannot be loaded or an
    // export is missing.
    explicit Engine(const std::string& path);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::string& path() const { return path_; }
    HMODULE module() const { return library_.h; }
    const ModuleHeap& heap() const { return heap_; }

    // A string of the module's string table ("" when it has none).
    std::string loadString(UINT uId) const;

  private:
    struct Library {
        HMODULE h = nullptr;
        Library() = default;
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;
        ~Library() {
            if (h)
                FreeLibrary(h);
        }
    };

    std::string path_;
    Library library_;
    ModuleHeap heap_;
    int(WINAPI* loadStringA_)(HINSTANCE, UINT, LPSTR, int) = nullptr;
};

// The word the engine's generated field names begin with ("Feld"), from
// its string table, or "Field".
std::string fieldNamePrefix(const Engine& engine);

// The module beside the program: SEPATEXT.FAE or libsepatext.so.
std::string defaultModulePath();

// The longest file name the engine takes: it keeps names in 260 bytes.
constexpr size_t kMaxEnginePath = 259;
// Throws CommandError "<what> <shown>: ..." when path is longer.
void checkEnginePath(const char* lpszWhat, const std::string& path, const std::string& shown);

// A FaeInstance for one use of the engine.
FaeInstance makeInstance(const Engine& engine);

// Ends an engine instance with abortFAE unless it was ended in order: a
// member of the session that owns the instance, so that a session whose
// constructor fails still releases the engine's context. An abort whose
// close fails (a full disk) keeps the context; terminateFAE then ends it
// whatever its own close answers, so that the file is not left held.
class InstanceGuard {
  public:
    InstanceGuard(const Engine& engine, FaeInstance* lpInst) : engine_(engine), lpInst_(lpInst) {}
    ~InstanceGuard() {
        if (bAttached_ && engine_.abort(lpInst_) != 0 && lpInst_->lpContext)
            engine_.terminate(lpInst_);
    }
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // initializeFAE has attached a context (also when it then failed).
    void attached() { bAttached_ = true; }
    // The instance was ended with terminateFAE.
    void released() { bAttached_ = false; }

  private:
    const Engine& engine_;
    FaeInstance* lpInst_;
    bool bAttached_ = false;
};
