// yxcomsh: hosts a registered control (or automation object) by ProgID in
// the headless container and runs members by name, as a script would; every
// event the control fires is printed as it arrives.
//
//   yxcomsh PROGID 'Member args' ...
//
// A line is a member name, then arguments separated by blanks; with "= value"
// at the end it sets the property (the arguments before "=" are its
// indexes), without it calls the method or reads the property and prints
// the result. Arguments: integers, decimals, true/false, "text" or 'text';
// any other word is text. "wait" pumps messages until ReadyState is 4.
#include "member_lines.h"
#include "yxcom_testing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using yxlines::Split;
using yxlines::U16;
using yxlines::Value;
using yxlines::Word;

// Turns n UTF-16 units into UTF-8; n rules, so embedded nulls are kept and n = 0 never reads w. A
// surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
// written F0 9F 98 80. A surrogate without its partner goes through the three-byte branch as it
// is.
std::string U8(const OLECHAR *w, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = w[i];
        // The i + 1 < n test keeps a high surrogate in last place from reading past the end; the
        // ++i below consumes the low half.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Gives the printed form of a result or event argument. t is the type without VT_BYREF, so a value
// and a reference to it print alike; v stays the caller's to clear.
std::string Show(const VARIANT &v) {
    const VARTYPE t = v.vt & ~VT_BYREF;
    if (v.vt == VT_EMPTY) return "Empty";
    if (t == VT_BOOL) return (v.vt & VT_BYREF ? *v.pboolVal : v.boolVal) ? "True" : "False";
    // Answered before the general conversion, so an object is never asked for a text form.
    if (t == VT_DISPATCH || t == VT_UNKNOWN) return "Object";
    if (t == VT_BSTR) {
        // A null BSTR counts as an empty string and prints as "".
        BSTR b = v.vt & VT_BYREF ? *v.pbstrVal : v.bstrVal;
        return "\"" + U8(b ? b : u"", b ? SysStringLen(b) : 0) + "\"";
    }
    if (t == VT_ERROR) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(v.vt & VT_BYREF ? *v.pscode : v.scode));
        return buf;
    }
    VARIANT s;
    VariantInit(&s);
    // The fixed locale keeps numbers and dates in one form whatever the user's settings; a type
    // with no text form prints as "?".
    if (FAILED(VariantChangeTypeEx(&s, &v, 0x409, 0, VT_BSTR))) return "?";
    const std::string out = U8(s.bstrVal, SysStringLen(s.bstrVal));
    VariantClear(&s);
    return out;
}

// Reports a failed Invoke and returns 1, which the caller stores as the exit status. For
// DISP_E_EXCEPTION with a description, the object's own scode is printed in place of hr.
int Fail(YxComTestHost &host, const std::string &line, HRESULT hr) {
    const EXCEPINFO &e = host.LastException();
    if (hr == DISP_E_EXCEPTION && e.bstrDescription)
        std::printf("error %s: 0x%08X %s\n", line.c_str(), static_cast<unsigned>(e.scode),
                    U8(e.bstrDescription, SysStringLen(e.bstrDescription)).c_str());
    else
        std::printf("error %s: 0x%08X\n", line.c_str(), static_cast<unsigned>(hr));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: yxcomsh PROGID 'Member args' ...\n"
                             "  'Name'            reads a property or calls a method without arguments\n"
                             "  'Name a b'        calls Name(a, b) (or reads an indexed property)\n"
                             "  'Name = v'        sets a property; 'Name i = v' an indexed one\n"
                             "  'wait'            pumps messages until ReadyState is 4\n"
                             "The registry is the one YX_REGISTRY_DIR names.\n");
        return argc < 2 ? 2 : 0;
    }
    CoInitialize(nullptr);
    int status = 0;
    {
        // The inner block ends the host's life before the library and COM shutdown at the end of
        // main.
        YxComTestHost host;
        const std::u16string progId = U16(argv[1]);
        // Index of the first event not yet printed; showEvents moves it on, so calling it often
        // prints no event twice.
        size_t shown = 0;
        auto showEvents = [&] {
            const auto &ev = host.Events();
            for (; shown < ev.size(); ++shown) {
                std::string line = "event " + U8(ev[shown].name.data(), ev[shown].name.size()) + "(";
                for (size_t i = 0; i < ev[shown].args.size(); ++i) line += (i ? ", " : "") + Show(ev[shown].args[i]);
                std::printf("%s)\n", line.c_str());
            }
        };
        HRESULT hr = host.Create(progId.c_str(), "YxComShell", 320, 240);
        if (FAILED(hr)) {
            std::printf("error: cannot create %s: 0x%08X\n", argv[1], static_cast<unsigned>(hr));
            CoUninitialize();
            return 2;
        }
        showEvents();
        // Lines run in order, and a failing one sets status to 1 without stopping those after it.
        for (int a = 2; a < argc; ++a) {
            const std::string line = argv[a];
            std::vector<Word> words;
            if (!Split(line, &words) || words.empty() || words[0].quoted) {
                std::printf("error %s: not a member line\n", line.c_str());
                status = 1;
                continue;
            }
            // Only a lone unquoted word waits; 'wait 5' is invoked as a member named wait.
            if (words.size() == 1 && words[0].text == "wait") {
                auto complete = [&] {
                    VARIANT v;
                    VariantInit(&v);
                    // A failed read also ends the wait, so an object without ReadyState does not
                    // use up the time limit.
                    const bool done = FAILED(host.Get(u"ReadyState", &v)) || v.lVal == 4;
                    VariantClear(&v);
                    showEvents();
                    return done;
                };
                if (!host.PumpUntil(complete, 30000)) {
                    std::printf("error wait: ReadyState did not reach 4\n");
                    status = 1;
                }
                continue;
            }
            const std::u16string name = U16(words[0].text);
            // 0 means no "=", since word 0 is the name. The last unquoted "=" wins; a quoted one
            // is an ordinary argument.
            size_t eq = 0;
            for (size_t i = 1; i < words.size(); ++i)
                if (!words[i].quoted && words[i].text == "=") eq = i;
            std::vector<VARIANT> args;
            const size_t argEnd = eq ? eq : words.size();
            for (size_t i = 1; i < argEnd; ++i) args.push_back(Value(words[i]));
            if (eq) {
                // 'Item 2 = 5' has four words and eq = 2, so 2 + 2 matches; 'Item =' and 'Item = 5
                // 6' are refused.
                if (eq + 2 != words.size()) {
                    std::printf("error %s: one value after '='\n", line.c_str());
                    status = 1;
                } else {
                    // The new value follows the indexes: 'Item 2 = 5' passes {2, 5}.
                    args.push_back(Value(words[eq + 1]));
                    hr = host.Invoke(name.c_str(), DISPATCH_PROPERTYPUT, args.data(), static_cast<UINT>(args.size()),
                                     nullptr);
                    if (FAILED(hr)) status = Fail(host, line, hr);
                }
            } else {
                VARIANT r;
                VariantInit(&r);
                // The line does not tell a method from a property, so both flags are passed.
                hr = host.Invoke(name.c_str(), DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(),
                                 static_cast<UINT>(args.size()), &r);
                if (FAILED(hr)) status = Fail(host, line, hr);
                else if (r.vt != VT_EMPTY) std::printf("%s = %s\n", words[0].text.c_str(), Show(r).c_str());
                VariantClear(&r);
            }
            // Also reached by a refused "=" line, whose index arguments are already built.
            for (VARIANT &v : args) VariantClear(&v);
            showEvents();
        }
        // Destroyed explicitly while host still exists, so events fired on the way out can be
        // printed.
        host.Destroy();
        showEvents();
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
