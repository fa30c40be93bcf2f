// The server frame: registry scripts from the three templates, the class
// tokens of each row, and the layer's registration of a server.
#include "server.h"

#include <mutex>
#include <utility>

namespace yxcom {

namespace {

const char *Prefix(ClassScript s) {
    switch (s) {
    case ClassScript::Control: return "VER_CONTROL";
    case ClassScript::PropertyPage: return "VER_PROP";
    default: return "VER_OBJECT";
    }
}

std::u16string Widen(const std::string &s) { return std::u16string(s.begin(), s.end()); }

} // namespace

// Both the script and the token table take their names from here, so a name made in one is found
// in the other. FamilyA replaces three names only; its other parts fall through to the prefix, so
// NAME on a control row still gives VER_CONTROL_NAME.
std::string TokenName(const ClassRow &row, const char *part) {
    const std::string what = part;
    if (row.family == TokenFamily::FamilyA) {
        if (what == "ID") return "VER_ID_STRING";
        if (what == "UID") return "VER_CONTROL";
        if (what == "LIB") return "VER_LIB";
    } else if (what == "LIB") {
        // The library token carries no prefix, whatever the row's tokenPrefix says.
        return "VER_LIB_UID";
    }
    return std::string(row.tokenPrefix ? row.tokenPrefix : Prefix(row.script)) + "_" + what;
}

std::string ClassScriptText(const ClassRow &row) {
    auto tok = [&](const char *name) { return "%" + TokenName(row, name) + "%"; };
    const bool control = row.script == ClassScript::Control;
    const bool page = row.script == ClassScript::PropertyPage;
    // A control row with keys 0 still ends up with 1 | 2 | 4 = 7, so it need not repeat the
    // template's keys. The ProgID's own Insertable is not among them and comes from the row alone.
    const unsigned keys = row.keys | (control ? kKeyControl | kKeyInsertable | kKeyTypeLib : 0u);
    // The braces stand in the script, so the UID and LIB values in the token table must come
    // without them.
    const std::string uid = "'{" + tok("UID") + "}'";
    std::string s = "HKCR\n{\n";
    s += "    '" + tok("ID") + "' = s '" + tok("NAME") + "'\n    {\n        CLSID = s " + uid + "\n";
    if (row.keys & kKeyProgIdInsertable) s += "        Insertable\n";
    s += "    }\n";
    if (!page && row.versionlessKey)
        s += "    '" + tok("VERSIONLESS") + "' = s '" + tok("NAME") + "'\n    {\n        CLSID = s " + uid +
             "\n        CurVer = s '" + tok("ID") + "'\n    }\n";
    // NoRemove keeps the CLSID key shared by all classes when this one unregisters; ForceRemove
    // clears this class's old key before it is written again.
    s += "    NoRemove CLSID\n    {\n        ForceRemove " + uid + " = s '" + tok("NAME") + "'\n        {\n";
    const std::string in = "            ";
    if (!page) {
        s += in + "ProgID = s '" + tok("ID") + "'\n";
        if (row.versionlessKey) s += in + "VersionIndependentProgID = s '" + tok("VERSIONLESS_ID") + "'\n";
    }
    s += in + "Programmable\n";
    if (keys & kKeyControl) s += in + "Control\n";
    if (keys & kKeyInsertable) s += in + "Insertable\n";
    // Index 0 is a usable resource index, so the test is for negative values and not for zero.
    if (row.toolboxIndex >= 0) s += in + "ToolboxBitmap32 = s '%MODULE%, " + tok("TOOLBOX") + "'\n";
    if (row.iconIndex >= 0) s += in + "DefaultIcon = s '%MODULE%, " + tok("ICON") + "'\n";
    s += in + "InprocServer32 = s '%MODULE%'\n" + in + "{\n" + in + "    val ThreadingModel = s '" + tok("THREADING") +
         "'\n" + in + "}\n";
    if (row.miscStatus) s += in + "MiscStatus = s '0'\n" + in + "{\n" + in + "    '1' = s '" + tok("MISC") + "'\n" + in + "}\n";
    // The LIB token has a value only when the server has a type library, so a row that asks for
    // this key depends on one.
    if (keys & kKeyTypeLib) s += in + "TypeLib = s '{" + tok("LIB") + "}'\n" + in + "Version = s '1.0'\n";
    s += "        }\n    }\n}\n";
    return s;
}

// Works in two passes: first all the name and value strings, then the table of pointers into them.
// Adding a pair after the second pass could move the strings and leave the table pointing at freed
// memory.
ClassTokens::ClassTokens(const ClassRow &row, const CLSID &clsid, const GUID *libid) {
    auto p = [&](const char *part) { return Widen(TokenName(row, part)); };
    auto uid = [](const GUID &g) {
        // 38 characters with the braces, plus the terminator. Skipping the first and taking 36
        // leaves the bare GUID that the script's braces expect.
        OLECHAR t[39];
        StringFromGUID2(g, t, 39);
        return std::u16string(t + 1, 36);
    };
    auto add = [&](const std::u16string &name, const std::u16string &value) { m_pairs.emplace_back(name, value); };
    add(p("ID"), row.progId ? row.progId : u"");
    add(p("UID"), uid(clsid));
    add(p("NAME"), row.name ? row.name : u"");
    if (row.versionlessKey) {
        add(p("VERSIONLESS"), row.versionlessKey);
        add(p("VERSIONLESS_ID"), row.versionlessId ? row.versionlessId : row.versionlessKey);
    }
    add(p("THREADING"), row.threading ? row.threading : u"Apartment");
    // These conditions match the ones in ClassScriptText, so an optional token has a value
    // whenever the script mentions it. Change both together.
    if (row.toolboxIndex >= 0) add(p("TOOLBOX"), Widen(std::to_string(row.toolboxIndex)));
    if (row.iconIndex >= 0) add(p("ICON"), Widen(std::to_string(row.iconIndex)));
    if (row.miscStatus) add(p("MISC"), Widen(std::to_string(row.miscStatus)));
    if (libid) add(p("LIB"), uid(*libid));
    for (const auto &[n, v] : m_pairs) m_table.push_back({n.c_str(), v.c_str()});
    m_table.push_back({nullptr, nullptr});
}

// Builds from the inside out: scripts and token tables, then the class tables that point at them,
// then the registration record that points at the class tables.
ServerFrame::ServerFrame(const ServerDesc &desc) {
    const GUID *libid = desc.typelib ? desc.typelib->libid : nullptr;
    size_t n = 0;
    for (const ServerClass *c = desc.classes; c && c->row; ++c) ++n;
    // the tables point into these: no reallocation once filled
    m_scripts.reserve(n);
    m_tokens.reserve(n);
    for (const ServerClass *c = desc.classes; c && c->row; ++c) {
        m_scripts.push_back(ClassScriptText(*c->row));
        m_tokens.emplace_back(*c->row, *c->clsid, libid);
    }
    for (size_t i = 0; i < n; ++i) {
        m_classes.push_back({desc.classes[i].clsid, m_scripts[i].c_str(), m_tokens[i].Table()});
        m_entries.push_back({desc.classes[i].clsid, desc.classes[i].create});
    }
    m_classes.push_back({nullptr, nullptr, nullptr});
    m_entries.push_back({nullptr, nullptr});
    m_server.typelib = desc.typelib;
    // Taken only after the last push_back, since a growing vector would move its data away from
    // this pointer.
    m_server.classes = m_classes.data();
    m_server.extra = nullptr;
    m_server.safeClass = desc.safeControl;
    m_server.flags = YXCOMREG_CLASSES_FIRST |
                     (desc.unregistration == Unregistration::KeepTypeLib ? YXCOMREG_KEEP_TYPELIB : 0u);
}

namespace {
// made on the first registration only, so that a module that registers
// nothing allocates nothing when it goes
using ExitEntries = std::vector<std::pair<void (*)(void *), void *>>;
std::mutex g_exitLock;
ExitEntries *g_exit = nullptr;
} // namespace

void AtModuleExit(void (*fn)(void *), void *data) {
    // A null function is dropped here because RunModuleExit calls each entry without a check.
    if (!fn) return;
    std::lock_guard<std::mutex> g(g_exitLock);
    if (!g_exit) g_exit = new ExitEntries;
    g_exit->emplace_back(fn, data);
}

void RunModuleExit() {
    ExitEntries *run = nullptr;
    {
        std::lock_guard<std::mutex> g(g_exitLock);
        // The list is taken out under the lock and run outside it, so a callback may itself call
        // AtModuleExit without deadlock. What it adds goes to a new list, which this run does not
        // visit. A second call with nothing added finds null and returns.
        std::swap(run, g_exit);
    }
    if (!run) return;
    for (auto it = run->rbegin(); it != run->rend(); ++it) it->first(it->second);
    delete run;
}

} // namespace yxcom
