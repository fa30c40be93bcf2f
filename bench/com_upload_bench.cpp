// The upload object's Upload of a 48 MiB multipart body holding 8 files
// (the body parsed in place, every file copied into its File object) beside
// werkzeug's parse_form_data of the same body from memory, in one run. Both
// start from the body in memory: the page start that hands the object its
// body (the host's BinaryRead) is outside the timing, as reading the file
// into the BytesIO is for werkzeug. Bytes per second are the body's.
#include "pagehost_objects.h"
#include "yxcomupload.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>

// the host objects are this program's own
YX_COM_DEFINE_MODULE()

namespace {

constexpr size_t kFiles = 8;
constexpr size_t kFileSize = 6u << 20;
const char *kBoundary = "----yxbench7MA4YWxkTrZu0gW";
// the server's interface, whose identifiers live in the server itself
const IID kIYorlUpload = {0xE7BF316E, 0x5CD6, 0x11D3, {0xB5, 0x84, 0xFB, 0x38, 0x0C, 0xFD, 0x02, 0x6F}};

std::string Body() {
    std::string body;
    uint32_t x = 12345;
    for (size_t f = 0; f < kFiles; ++f) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file" + std::to_string(f) +
                "\"; filename=\"C:\\scans\\page" + std::to_string(f) + ".tif\"\r\nContent-Type: image/tiff\r\n\r\n";
        for (size_t i = 0; i < kFileSize; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            body += static_cast<char>(x >> 24);
        }
        body += "\r\n";
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"note" + std::to_string(f) +
                "\"\r\n\r\npage " + std::to_string(f) + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

struct Fixture {
    std::string dir, body, bodyPath;
    CLSID clsid{};
    Fixture() {
        char t[] = "/tmp/yxuploadbenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        void *m = dlopen(YX_COMUPLOAD_SO, RTLD_NOW | RTLD_LOCAL);
        if (!m) std::abort();
        reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        if (FAILED(CLSIDFromProgID(u"Yorl.Upload", &clsid))) std::abort();
        body = Body();
        bodyPath = dir + "/body.bin";
        std::ofstream(bodyPath, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string ContentType() const { return std::string("multipart/form-data; boundary=") + kBoundary; }
};

Fixture &F() {
    static Fixture f;
    return f;
}

void BM_Upload_Object(benchmark::State &state) {
    Fixture &f = F();
    yxpage::BodySource source;
    source.claimed = static_cast<long long>(f.body.size());
    source.memory = &f.body;
    for (auto _ : state) {
        state.PauseTiming();
        IYorlUpload *up = nullptr;
        if (FAILED(CoCreateInstance(f.clsid, nullptr, CLSCTX_INPROC_SERVER, kIYorlUpload,
                                    reinterpret_cast<void **>(&up))))
            return state.SkipWithError("no Yorl.Upload");
        auto *context = new yxpage::Context(nullptr, source);
        IFilesCollection *files = nullptr;
        LONG count = 0;
        bool ok = SUCCEEDED(up->OnStartPage(static_cast<IScriptingContext *>(context)));
        state.ResumeTiming();
        ok = ok && SUCCEEDED(up->Upload(&files)) && files && SUCCEEDED(files->get_Count(&count)) &&
             count == static_cast<LONG>(kFiles);
        state.PauseTiming();
        if (files) files->Release();
        up->OnEndPage();
        up->Release();
        context->InnerRelease();
        state.ResumeTiming();
        if (!ok) return state.SkipWithError("Upload failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.body.size()));
}
BENCHMARK(BM_Upload_Object)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_Upload_Werkzeug(benchmark::State &state) {
    Fixture &f = F();
    const std::string cmd = "/usr/bin/python3 -c \"import io,sys,time\n"
                            "from werkzeug.formparser import parse_form_data\n"
                            "b=open(sys.argv[1],'rb').read()\n"
                            "e={'wsgi.input':io.BytesIO(b),'CONTENT_LENGTH':str(len(b)),'CONTENT_TYPE':sys.argv[2],"
                            "'REQUEST_METHOD':'POST'}\n"
                            "t=time.perf_counter();_,fo,fi=parse_form_data(e);t=time.perf_counter()-t\n"
                            "assert len(fi)==8 and len(fo)==8\n"
                            "print(t)\" '" + f.bodyPath + "' '" + f.ContentType() + "'";
    for (auto _ : state) {
        FILE *p = popen(cmd.c_str(), "r");
        double s = -1;
        if (!p || std::fscanf(p, "%lf", &s) != 1) s = -1;
        if (p) pclose(p);
        if (s < 0) return state.SkipWithError("werkzeug failed");
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.body.size()));
}
BENCHMARK(BM_Upload_Werkzeug)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
