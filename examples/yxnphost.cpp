// yxnphost: plays a browser for the image plug-in module and dumps the
// window's client area as PNM.
//   yxnphost [--module PATH] [--attr name=value]... [--chunk N|random] [--size WxH]
//            [--depth 8|24] [--menu ID]... FILE MIME OUT.pnm
#include <cstdlib>
#include <unistd.h>

#include "yxnphost.h"

// Finds the module relative to the running executable, not the current directory. argv[0] serves
// only when /proc/self/exe cannot be read; if it holds no slash, the directory is empty and the
// name stays relative.
static std::string DefaultModule(const char *argv0) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string(argv0);
    dir = dir.substr(0, dir.rfind('/') + 1);
#ifdef YX_BIN_TO_LIB
    // installed, the module sits in lib/ beside the engine's plug-ins
    const std::string installed = dir + YX_BIN_TO_LIB "/yxbrowserplugin.so";
    // The installed copy is taken only if none lies beside the program and it really exists.
    // Otherwise the path beside the program is returned unchecked, and a missing file shows up
    // when Load fails.
    if (access((dir + "yxbrowserplugin.so").c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0)
        return installed;
#endif
    return dir + "yxbrowserplugin.so";
}

static void Usage(FILE *out) {
    fprintf(out, "usage: yxnphost [--module PATH] [--attr name=value]... [--chunk N|random] [--size WxH] "
                 "[--depth 8|24] [--menu ID]... FILE MIME OUT.pnm\n"
                 "  streams FILE as MIME to the browser plug-in and writes its window as PNM\n");
}

int main(int argc, char **argv) {
    std::string module = DefaultModule(argv[0]);
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<int> menus;
    int chunk = 0, w = 640, h = 480, depth = 24;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A missing value reads as "", which --size rejects and --chunk turns into 0, the whole
        // file at once.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "--module") {
            module = next();
        } else if (a == "--attr") {
            std::string kv = next();
            size_t eq = kv.find('=');
            // Splits at the first equals sign: "a=b=c" gives the name a and the value b=c. Without
            // one, the whole word is the name and the value is empty.
            attrs.emplace_back(kv.substr(0, eq), eq == std::string::npos ? "" : kv.substr(eq + 1));
        } else if (a == "--chunk") {
            std::string c = next();
            // -1 also seeds the generator in Feed with 1, so "random" repeats the same sizes on
            // every run.
            chunk = c == "random" ? -1 : atoi(c.c_str());
        } else if (a == "--size") {
            if (sscanf(next().c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                fprintf(stderr, "yxnphost: bad --size\n");
                return 2;
            }
        } else if (a == "--depth") {
            depth = atoi(next().c_str());
        } else if (a == "--menu") {
            menus.push_back(atoi(next().c_str()));
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != 3 || (depth != 8 && depth != 24)) {
        Usage(stderr);
        return 2;
    }
    // Set before the module is loaded and the window created, so both meet the chosen depth from
    // the start.
    YxTestSetScreen(depth, 0, 0, nullptr, 0);
    char full[4096];
    // dlopen searches the library path for a name without a slash, so a relative path is made
    // absolute first. If realpath fails, the name is passed on as it is.
    if (module[0] != '/' && realpath(module.c_str(), full))
        module = full;
    yxnphost::Module m;
    if (int e = m.Load(module)) {
        fprintf(stderr, "yxnphost: cannot load %s (%d)\n", module.c_str(), e);
        return 1;
    }
    std::vector<uint8_t> data = yxnphost::ReadFile(rest[0]);
    if (data.empty()) {
        fprintf(stderr, "yxnphost: cannot read %s\n", rest[0].c_str());
        return 1;
    }
    int rc = 0;
    {
        // The block ends the instance's life before Shutdown below: its destructor still calls
        // into the module.
        yxnphost::Instance inst(&m, attrs, rest[1].c_str(), w, h);
        if (!inst.bAlive) {
            fprintf(stderr, "yxnphost: the plug-in refused the instance\n");
            return 1;
        }
        inst.Stream_(data, chunk, rest[0].c_str());
        // Commands run in command-line order once the stream is finished, so the picture read next
        // shows their effect.
        for (int id : menus)
            inst.Command(id);
        int cw = 0, ch = 0;
        std::vector<uint8_t> rgb = inst.ReadClient(&cw, &ch);
        if (rgb.empty() || !yxnphost::WritePpm(rest[2], rgb, cw, ch)) {
            fprintf(stderr, "yxnphost: cannot write %s\n", rest[2].c_str());
            rc = 1;
        }
    }
    // Clears its function pointer as well, so the destructor of m does not shut the module down
    // twice.
    m.Shutdown();
    return rc;
}
