// The frame every COM server of the raster objects and their controls
// shares: the rows that say how each class registers, the registry scripts
// made from three templates (object, control, property page) with a token
// table per class, the class table, and the four entry points over the COM
// layer's registrar and class factories.
//
// A server declares its classes and says YXCOM_DEFINE_SERVER:
//
//   const yxcom::ServerClass kClasses[] = {
//       {&yxcom::kRasterRow, &CLSID_YorlRaster, CreateRaster},
//       {&yxcom::kRasterFactoryRow, &CLSID_YorlRasterFactory, CreateFactory},
//       {nullptr, nullptr, nullptr}};
//   const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERLib, yxcom::Unregistration::TypeLibToo};
//   YXCOM_DEFINE_SERVER(kServer)
#pragma once

#include <yx/yxcom.h>

#include <string>
#include <vector>

namespace yxcom {

// The three registry-script templates.
enum class ClassScript {
    Object,       // tokens %VER_OBJECT_*%
    Control,      // tokens %VER_CONTROL_*% and %VER_LIB_UID%
    PropertyPage, // tokens %VER_PROP_*%: the versioned key and the class key only
};

// Keys of the class key that a row adds to its template.
enum : unsigned {
    kKeyControl = 1,    // "Control" (every control has it)
    kKeyInsertable = 2, // "Insertable" (every control has it)
    kKeyTypeLib = 4,    // "TypeLib" with the library (every control has it, with "Version" 1.0)
    kKeyProgIdInsertable = 8, // an empty "Insertable" under the versioned ProgID key
};

// How a row's tokens are named. Frame: <prefix>_ID, _NAME, _UID and
// VER_LIB_UID (the prefix the template's or the row's own). FamilyA (the
// companion controls of the first kind): %VER_ID_STRING%, %VER_CONTROL_NAME%,
// %VER_CONTROL% and %VER_LIB%.
enum class TokenFamily { Frame, FamilyA };

// How a class registers: one row of the server table.
struct ClassRow {
    const char *coclass; // the coclass as the IDL names it
    ClassScript script;
    const char16_t *name;            // the class name, the keys' default value
    const char16_t *progId;          // versioned ProgID
    const char16_t *versionlessKey;  // version-independent key, null for none
    const char16_t *versionlessId;   // the VersionIndependentProgID value, null for the key's name
    const char16_t *threading;       // u"Both" or u"Apartment"
    unsigned keys;                   // kKey* beyond the template's
    DWORD miscStatus;                // MiscStatus\1 of a control, 0 for none
    int toolboxIndex;                // ToolboxBitmap32 resource index, -1 for none
    int iconIndex;                   // DefaultIcon resource index, -1 for none
    const char *tokenPrefix = nullptr; // e.g. "VER_ITEM"; null for the template's
    TokenFamily family = TokenFamily::Frame;
};

// The name of one of a row's tokens ("ID", "NAME", "UID", "LIB", "THREADING", ...).
std::string TokenName(const ClassRow &row, const char *part);

// The raster server's two classes.
extern const ClassRow kRasterRow;
extern const ClassRow kRasterFactoryRow;
// The I/O server's class.
extern const ClassRow kRasterIORow;
// The process server's class.
extern const ClassRow kRasterProcessRow;
// The ODBC server's class.
extern const ClassRow kRasterODBCRow;
// The FTP server's class; the HTTP server's two.
extern const ClassRow kRasterFTPRow;
extern const ClassRow kRasterHTTPRow;
extern const ClassRow kNameValueItemRow;
// The upload server's one registered class.
extern const ClassRow kUploadRow;

// The script of a row, with its tokens still in it.
std::string ClassScriptText(const ClassRow &row);

// A row's token table for one class: (name, value) pairs ended by an empty
// name; the pointers stay valid while the table lives.
class ClassTokens {
public:
    ClassTokens(const ClassRow &row, const CLSID &clsid, const GUID *libid);
    const YxComRegToken *Table() const { return m_table.data(); }

private:
    std::vector<std::pair<std::u16string, std::u16string>> m_pairs;
    std::vector<YxComRegToken> m_table;
};

// Server-wide behaviour at unregistration.
enum class Unregistration {
    TypeLibToo,  // the type library goes too; a failure is answered
    KeepTypeLib, // the type library stays; every failure is ignored (S_OK)
};

// One class the server serves.
struct ServerClass {
    const ClassRow *row; // null ends the table
    const CLSID *clsid;
    HRESULT (*create)(IUnknown *outer, const IID &iid, void **ppv);
};

struct ServerDesc {
    const ServerClass *classes;
    const YxComTypeLibData *typelib; // or null
    Unregistration unregistration;
    // the control marked safe for initializing and for scripting, or null
    const CLSID *safeControl = nullptr;
};

// The layer's registration of a server, made from its description once.
class ServerFrame {
public:
    explicit ServerFrame(const ServerDesc &desc);
    ServerFrame(const ServerFrame &) = delete;
    ServerFrame &operator=(const ServerFrame &) = delete;
    const YxComServer &Registration() const { return m_server; }
    // A new class object for the class (CLASS_E_CLASSNOTAVAILABLE for others).
    HRESULT GetClassObject(const CLSID &clsid, const IID &iid, void **ppv) const {
        return YxComGetClassObject(m_entries.data(), clsid, iid, ppv);
    }

private:
    std::vector<std::string> m_scripts;
    std::vector<ClassTokens> m_tokens;
    std::vector<YxComServerClass> m_classes;
    std::vector<YxComClassEntry> m_entries;
    YxComServer m_server{};
};

// Library code a server holds that wants to be told when the server goes:
// called in reverse order of registration when the module unloads.
void AtModuleExit(void (*fn)(void *), void *data);
void RunModuleExit();

} // namespace yxcom

// DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer of a server over its description (one per module).
// Registering runs every class's script and then registers the type
// library, ending at the first failure with its HRESULT; unregistering runs
// every script (NoRemove keys stay) and, as the description says, takes the
// type library out or leaves it and ignores failures.
#define YXCOM_DEFINE_SERVER(desc)                                                                                \
    YX_COM_DEFINE_MODULE()                                                                                       \
    namespace {                                                                                                  \
    const yxcom::ServerFrame &YxComServerFrame() {                                                               \
        static const yxcom::ServerFrame frame(desc);                                                             \
        return frame;                                                                                            \
    }                                                                                                            \
    __attribute__((destructor)) void YxComServerExit() { yxcom::RunModuleExit(); }                              \
    }                                                                                                            \
    YX_EXTERN_C YX_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **ppv) {            \
        return YxComServerFrame().GetClassObject(clsid, iid, ppv);                                               \
    }                                                                                                            \
    YX_EXTERN_C YX_EXPORT HRESULT DllCanUnloadNow() { return YxComThisModule().CanUnloadNow(); }                 \
    YX_COM_DEFINE_REGISTRATION(YxComServerFrame().Registration())
