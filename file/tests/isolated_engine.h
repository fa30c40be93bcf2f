// A private copy of the engine for tests that need their own plug-ins: the
// platform, kernel and engine libraries and a chosen set of plug-in modules
// are copied into a fresh folder and the engine is opened from there, so it
// finds exactly those plug-ins beside itself. The test program links none of
// the libraries; it reaches the engine through the pointers below.
#pragma once

#include <yx/yxfile.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace yxtest {

namespace fs = std::filesystem;

// Engines kept for a whole program are never destroyed (their libraries
// stay mapped); their folders go when the program ends.
inline std::vector<fs::path> &FoldersToRemove() {
    static auto *folders = new std::vector<fs::path>();
    return *folders;
}
inline void RemoveAtExit(const fs::path &folder) {
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            for (const fs::path &f : FoldersToRemove()) fs::remove_all(f, ec);
        });
        return true;
    }();
    (void)registered;
    FoldersToRemove().push_back(folder);
}

struct Engine {
    void *file = nullptr;
    void *kernel = nullptr;
    fs::path folder;

    decltype(&Y_PreLoadFilters) PreLoadFilters = nullptr;
    decltype(&Y_IgnoreFilters) IgnoreFilters = nullptr;
    decltype(&Y_FileInfo) FileInfo = nullptr;
    decltype(&Y_LoadFile) LoadFile = nullptr;
    decltype(&Y_LoadBitmap) LoadBitmap = nullptr;
    decltype(&Y_LoadFileTile) LoadFileTile = nullptr;
    decltype(&Y_SaveFile) SaveFile = nullptr;
    decltype(&Y_SaveBitmap) SaveBitmap = nullptr;
    decltype(&Y_SaveFileTile) SaveFileTile = nullptr;
    decltype(&Y_GetDefaultLoadFileOption) GetDefaultLoadFileOption = nullptr;
    decltype(&Y_LoadBitmapList) LoadBitmapList = nullptr;
    decltype(&Y_SaveBitmapList) SaveBitmapList = nullptr;
    decltype(&Y_CreateBitmapList) CreateBitmapList = nullptr;
    decltype(&Y_DestroyBitmapList) DestroyBitmapList = nullptr;
    decltype(&Y_GetBitmapListCount) GetBitmapListCount = nullptr;
    decltype(&Y_GetBitmapListItem) GetBitmapListItem = nullptr;
    decltype(&Y_FreeBitmap) FreeBitmap = nullptr;
    decltype(&Y_InitBitmap) InitBitmap = nullptr;
    decltype(&Y_AllocateBitmap) AllocateBitmap = nullptr;
    decltype(&Y_GetBitmapRow) GetBitmapRow = nullptr;
    decltype(&Y_PutBitmapRow) PutBitmapRow = nullptr;
    decltype(&Y_GetPaletteEntries) GetPaletteEntries = nullptr;
    decltype(&Y_CreatePalette) CreatePalette = nullptr;

    template <class T> void Bind(void *lib, T &fn, const char *name) {
        fn = reinterpret_cast<T>(dlsym(lib, name));
        if (!fn) throw std::runtime_error(std::string("missing export ") + name);
    }

    // Plug-in modules are given as paths; each is copied under its own name.
    void Open(const std::vector<fs::path> &plugins) {
        const fs::path out = YX_OUT_DIR;
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/yxfile_engine_XXXXXX";
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        folder = tmpl;
        RemoveAtExit(folder);
        for (const char *lib : {"libyxplatform.so", "libyxkernel.so", "libyxfile.so"}) {
            fs::copy_file(out / lib, folder / lib);
            // the libraries need each other by soname (libyxNAME.so.MAJOR)
            if (fs::is_symlink(out / lib)) fs::create_symlink(lib, folder / fs::read_symlink(out / lib).filename());
        }
        for (const auto &p : plugins) fs::copy_file(p, folder / p.filename());
        kernel = dlopen((folder / "libyxkernel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        file = dlopen((folder / "libyxfile.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!kernel || !file) throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
        Bind(file, PreLoadFilters, "Y_PreLoadFilters");
        Bind(file, IgnoreFilters, "Y_IgnoreFilters");
        Bind(file, FileInfo, "Y_FileInfo");
        Bind(file, LoadFile, "Y_LoadFile");
        Bind(file, LoadBitmap, "Y_LoadBitmap");
        Bind(file, LoadFileTile, "Y_LoadFileTile");
        Bind(file, SaveFile, "Y_SaveFile");
        Bind(file, SaveBitmap, "Y_SaveBitmap");
        Bind(file, SaveFileTile, "Y_SaveFileTile");
        Bind(file, GetDefaultLoadFileOption, "Y_GetDefaultLoadFileOption");
        Bind(file, LoadBitmapList, "Y_LoadBitmapList");
        Bind(file, SaveBitmapList, "Y_SaveBitmapList");
        Bind(kernel, CreateBitmapList, "Y_CreateBitmapList");
        Bind(kernel, DestroyBitmapList, "Y_DestroyBitmapList");
        Bind(kernel, GetBitmapListCount, "Y_GetBitmapListCount");
        Bind(kernel, GetBitmapListItem, "Y_GetBitmapListItem");
        Bind(kernel, FreeBitmap, "Y_FreeBitmap");
        Bind(kernel, InitBitmap, "Y_InitBitmap");
        Bind(kernel, AllocateBitmap, "Y_AllocateBitmap");
        Bind(kernel, GetBitmapRow, "Y_GetBitmapRow");
        Bind(kernel, PutBitmapRow, "Y_PutBitmapRow");
        Bind(kernel, GetPaletteEntries, "Y_GetPaletteEntries");
        Bind(kernel, CreatePalette, "Y_CreatePalette");
    }

    // Whether a plug-in module of this folder is loaded right now.
    bool IsLoaded(const char *module) const {
        void *h = dlopen((folder / module).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return false;
        dlclose(h);
        return true;
    }

    ~Engine() {
        // the libraries stay mapped until the process ends (their destructors
        // unload the plug-ins); only the folder goes
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

} // namespace yxtest
