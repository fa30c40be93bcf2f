// yxpagehost: a stand-in for a server-page host, run as a CGI program. It
// makes the scripting context of a page (a request whose TotalBytes is
// CONTENT_LENGTH and whose BinaryRead reads standard input; a response,
// server, session and application without members), creates Yorl.Upload
// by ProgID, starts the page, runs the member lines its command line names
// and ends the page.
//
//   yxpagehost 'Member args [. Member args ...]' ...
//
// A line is a member name and its arguments (integers, decimals, true/false,
// "text" or 'text'; any other word is text); "." runs
// the next member on the object the previous one answered. Each result is
// printed as "line = value", each failure as "error line: 0xHRESULT text".
// A body above YX_PAGEHOST_MAX_BODY bytes (64 MiB by default) is refused:
// the page does not start and the answer's status is 413.
#include "member_lines.h"
#include "pagehost_objects.h"

#include <yx/yxcomobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

YX_COM_DEFINE_MODULE()

namespace {

using yxlines::Split;
using yxlines::U16;
using yxlines::Value;
using yxlines::Word;

size_t MaxBody() {
    const char *s = std::getenv("YX_PAGEHOST_MAX_BODY");
    if (s && *s) {
        char *end = nullptr;
        const unsigned long long n = std::strtoull(s, &end, 10);
        if (*end == 0) return static_cast<size_t>(n);
    }
    return size_t(64) << 20;
}

// CONTENT_LENGTH as a count, -1 when absent or not a count.
long long ClaimedLength() {
    const char *s = std::getenv("CONTENT_LENGTH");
    if (!s || !*s) return 0;
    char *end = nullptr;
    const long long n = std::strtoll(s, &end, 10);
    return *end == 0 && n >= 0 ? n : -1;
}

std::string U8(BSTR b) { return b ? YxComAnsi(b, SysStringLen(b)) : std::string(); }

std::string Show(const VARIANT &v) {
    if (v.vt == VT_EMPTY) return "Empty";
    if (v.vt == VT_BOOL) return v.boolVal ? "True" : "False";
    if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return v.punkVal ? "Object" : "Nothing";
    if (v.vt == VT_BSTR) return v.bstrVal ? "\"" + U8(v.bstrVal) + "\"" : "Null";
    if (v.vt == (VT_ARRAY | VT_UI1)) return "Bytes(" + std::to_string(v.parray ? v.parray->rgsabound[0].cElements : 0) + ")";
    VARIANT s;
    VariantInit(&s);
    if (FAILED(VariantChangeTypeEx(&s, &v, 0x409, 0, VT_BSTR))) return "?";
    const std::string out = U8(s.bstrVal);
    VariantClear(&s);
    return out;
}

// One step: the member on obj with its arguments; the result into r.
HRESULT Step(IDispatch *obj, const std::vector<Word> &words, size_t from, size_t to, VARIANT *r, EXCEPINFO *ei) {
    const std::u16string name = U16(words[from].text);
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    DISPID id = 0;
    HRESULT hr = obj->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> args;
    for (size_t i = to; i > from + 1; --i) args.push_back(Value(words[i - 1]));
    DISPPARAMS dp = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    UINT argErr = 0;
    hr = obj->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &dp, r, ei, &argErr);
    for (VARIANT &v : args) VariantClear(&v);
    return hr;
}

int RunLine(IDispatch *upload, const std::string &line) {
    std::vector<Word> words;
    if (!Split(line, &words) || words.empty() || words[0].quoted) {
        std::printf("error %s: not a member line\n", line.c_str());
        return 1;
    }
    IDispatch *obj = upload;
    obj->AddRef();
    VARIANT r;
    VariantInit(&r);
    size_t from = 0;
    HRESULT hr = S_OK;
    EXCEPINFO ei{};
    while (from < words.size()) {
        size_t to = from + 1;
        while (to < words.size() && !(words[to].text == "." && !words[to].quoted)) ++to;
        VariantClear(&r);
        hr = Step(obj, words, from, to, &r, &ei);
        obj->Release();
        obj = nullptr;
        if (FAILED(hr)) break;
        from = to + 1;
        if (from >= words.size()) break;
        if (r.vt != VT_DISPATCH || !r.pdispVal) {
            hr = E_POINTER;
            break;
        }
        obj = r.pdispVal;
        obj->AddRef();
    }
    if (obj) obj->Release();
    int status = 0;
    if (FAILED(hr)) {
        const HRESULT code = hr == DISP_E_EXCEPTION ? ei.scode : hr;
        std::string text = hr == DISP_E_EXCEPTION ? U8(ei.bstrDescription) : std::string();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::printf("error %s: 0x%08X%s%s\n", line.c_str(), static_cast<unsigned>(code), text.empty() ? "" : " ",
                    text.c_str());
        status = 1;
    } else {
        std::printf("%s = %s\n", line.c_str(), Show(r).c_str());
    }
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    VariantClear(&r);
    return status;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: yxpagehost 'Member args [. Member args ...]' ...\n"
                    "  runs as a CGI program: CONTENT_LENGTH bytes of standard input are the request body;\n"
                    "  creates Yorl.Upload, starts the page, runs each line, ends the page.\n"
                    "  YX_PAGEHOST_MAX_BODY: the largest body taken (bytes, 64 MiB by default).\n"
                    "The registry is the one YX_REGISTRY_DIR names.\n");
        return 0;
    }
    CoInitialize(nullptr);
    int status = 0;
    {
        yxpage::BodySource source;
        source.claimed = ClaimedLength();
        source.maxBody = MaxBody();
        auto *context = new yxpage::Context(nullptr, source);
        CLSID clsid;
        IDispatch *upload = nullptr;
        HRESULT hr = CLSIDFromProgID(u"Yorl.Upload", &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&upload));
        if (FAILED(hr)) {
            std::printf("Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\n"
                        "error: cannot create Yorl.Upload: 0x%08X\n",
                        static_cast<unsigned>(hr));
            status = 2;
        } else {
            VARIANT arg, r;
            VariantInit(&r);
            arg.vt = VT_UNKNOWN;
            arg.punkVal = static_cast<IScriptingContext *>(context);
            DISPPARAMS dp = {&arg, nullptr, 1, 0};
            const std::u16string start = u"OnStartPage";
            LPOLESTR names[] = {const_cast<LPOLESTR>(start.c_str())};
            DISPID id = 0;
            hr = upload->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
            if (SUCCEEDED(hr)) hr = upload->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &r, nullptr, nullptr);
            if (context->Refused()) {
                std::printf("Status: 413 Request Entity Too Large\r\nContent-Type: text/plain\r\n\r\n"
                            "error OnStartPage: 0x%08X the body is larger than this host takes\n",
                            static_cast<unsigned>(hr));
                status = 1;
            } else {
                std::printf("Content-Type: text/plain\r\n\r\n");
                if (FAILED(hr)) {
                    std::printf("error OnStartPage: 0x%08X\n", static_cast<unsigned>(hr));
                    status = 1;
                } else {
                    for (int a = 1; a < argc; ++a) status |= RunLine(upload, argv[a]);
                    const std::u16string end = u"OnEndPage";
                    names[0] = const_cast<LPOLESTR>(end.c_str());
                    DISPPARAMS none = {nullptr, nullptr, 0, 0};
                    if (SUCCEEDED(upload->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id)))
                        upload->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
                }
            }
            upload->Release();
        }
        context->InnerRelease();
    }
    std::fflush(stdout);
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
