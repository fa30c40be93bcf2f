/* Yorvex COM layer: automation types and runtime, dispatch over generated
 * tables, objects and connection points, the file-backed registry and
 * in-process activation. In-process only: no marshalling. Interfaces are
 * structs of pure virtual functions in declaration order with `this` first,
 * the same shape as COM's C binding (C code reaches them through lpVtbl).
 * Layouts are those of 64-bit COM and are checked below. */
#ifndef YX_COM_H
#define YX_COM_H

#include <yx/yxplatform.h>

#ifdef __cplusplus
#include <atomic>
#endif

/* ---- scalar types ------------------------------------------------------ */
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef char CHAR;
typedef float FLOAT;
typedef double DOUBLE;
// HRESULT and SCODE values are signed 32-bit numbers, so a set top bit makes a failure code
// negative.
typedef int32_t SCODE;
typedef int32_t DISPID;
typedef int32_t MEMBERID;
typedef uint32_t LCID;
typedef uint32_t HREFTYPE;
typedef uint16_t VARTYPE;
// Two bytes wide, unlike the 4-byte BOOL. Passing the address of one where the other is expected
// reads or writes the wrong number of bytes.
typedef int16_t VARIANT_BOOL;
// The same C type as DOUBLE, so overloads cannot tell the two apart; in a VARIANT only vt (VT_DATE
// or VT_R8) does.
typedef double DATE;
// To the compiler this is just an OLECHAR pointer. By COM's rule a BSTR has its length stored in
// front of the first character and comes from the SysAllocString family, so a literal or an
// ordinary buffer must not be passed where a BSTR is freed or measured.
typedef OLECHAR *BSTR;
typedef OLECHAR *LPOLESTR;
// May hold a system colour or a palette form, so pass it through OleTranslateColor before using it
// as a COLORREF.
typedef uint32_t OLE_COLOR;
typedef int32_t OLE_HANDLE;

// All sixteen bits are set, so a bitwise NOT turns it into VARIANT_FALSE: ~(-1) is 0. Storing 1
// instead breaks that, since ~1 is -2, which still counts as true. Compare against VARIANT_FALSE
// rather than VARIANT_TRUE when reading foreign values.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// Currency is a 64-bit integer counting ten-thousandths: 1.25 is stored as int64 12500. Lo comes
// first so that the two halves line up with int64 on a little-endian machine.
typedef union tagCY {
    struct {
        uint32_t Lo;
        int32_t Hi;
    } s;
    int64_t int64;
} CY;

// The value is the 96-bit integer Hi32:Lo64 divided by ten to the power of scale, so 1.5 is Lo64
// 15 with scale 1. wReserved lies where a VARIANT keeps vt, which is how a DECIMAL fits over a
// whole VARIANT.
typedef struct tagDEC {
    USHORT wReserved;
    BYTE scale; /* digits after the point, 0..28 */
    BYTE sign;  /* 0x80 negative */
    ULONG Hi32;
    ULONGLONG Lo64;
} DECIMAL;
#define DECIMAL_NEG ((BYTE)0x80)

/* ---- HRESULTs ---------------------------------------------------------- */
#define E_NOTIMPL ((HRESULT)0x80004001u)
// The casts matter: 0x80030009u is unsigned, and without the conversion to HRESULT a test for a
// negative value would not see a failure.
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009u)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070u)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define E_ABORT ((HRESULT)0x80004004u)
// Built as 0x80070000 plus a Win32 error number, here 5, the same number as ERROR_ACCESS_DENIED
// further down.
#define E_ACCESSDENIED ((HRESULT)0x80070005u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#define REGDB_E_READREGDB ((HRESULT)0x80040150u)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151u)
#define REGDB_E_IIDNOTREG ((HRESULT)0x80040155u)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0u)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8u)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9u)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3u)
#define CO_E_IIDSTRING ((HRESULT)0x800401F4u)
#define RPC_E_WRONG_THREAD ((HRESULT)0x8001010Eu)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106u)
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200u)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201u)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202u)
// These two SELFREG codes have the same values as CONNECT_E_NOCONNECTION and
// CONNECT_E_ADVISELIMIT. Only the call that returned the code tells which is meant, and a switch
// cannot list both names.
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200u)
#define SELFREG_E_CLASS ((HRESULT)0x80040201u)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802Bu)
#define TYPE_E_LIBNOTREGISTERED ((HRESULT)0x8002801Du)
#define TYPE_E_CANTLOADLIBRARY ((HRESULT)0x80029C4Au)
#define TYPE_E_INVALIDSTATE ((HRESULT)0x80028029u)
#define TYPE_E_TYPEMISMATCH ((HRESULT)0x80028CA0u)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001u)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003u)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004u)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005u)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006u)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007u)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008u)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009u)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000Au)
#define DISP_E_BADINDEX ((HRESULT)0x8002000Bu)
#define DISP_E_UNKNOWNLCID ((HRESULT)0x8002000Cu)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000Du)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000Eu)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000Fu)
#define DISP_E_NOTACOLLECTION ((HRESULT)0x80020011u)
#define DISP_E_DIVBYZERO ((HRESULT)0x80020012u)
/* a control's error numbers travel as 0x800A0000 + number */
#define YX_CTL_E(n) ((HRESULT)(0x800A0000u + (n)))
// 380 is 0x17C, so this comes out as 0x800A017C; the next one is 0x800A017D.
#define CTL_E_INVALIDPROPERTYVALUE YX_CTL_E(380)
#define CTL_E_INVALIDPROPERTYARRAYINDEX YX_CTL_E(381)

/* ---- VARTYPE ----------------------------------------------------------- */
enum VARENUM {
    // Base types are small numbers, and the values from VT_VECTOR upward are flag bits added to
    // them. An array of longs is VT_ARRAY | VT_I4, 0x2003; a BSTR by reference is VT_BYREF |
    // VT_BSTR, 0x4008.
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21,
    VT_INT = 22, VT_UINT = 23, VT_VOID = 24, VT_HRESULT = 25, VT_PTR = 26, VT_SAFEARRAY = 27,
    VT_CARRAY = 28, VT_USERDEFINED = 29, VT_LPSTR = 30, VT_LPWSTR = 31, VT_RECORD = 36,
    VT_VECTOR = 0x1000, VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_RESERVED = 0x8000,
    // Strips the flag bits: 0x6003 (by reference, array, VT_I4) becomes 3. Test VT_BYREF and
    // VT_ARRAY separately, because after masking the element type alone no longer says which union
    // member is in use.
    VT_TYPEMASK = 0x0FFF
};

/* VariantChangeType(Ex) flags */
#define VARIANT_NOVALUEPROP 0x1
#define VARIANT_ALPHABOOL 0x2
#define VARIANT_NOUSEROVERRIDE 0x4
#define VARIANT_LOCALBOOL 0x10
#define LOCALE_USER_DEFAULT 0x400
#define LOCALE_SYSTEM_DEFAULT 0x800
// A language identifier: primary language 9 plus sublanguage 1 shifted left by ten bits, 0x400 +
// 9.
#define LOCALE_EN_US 0x409

/* ---- structures whose layout outside code relies on --------------------- */
#ifdef __cplusplus
struct IDispatch;
// The VARIANT below holds pointers to these before their definitions, so they are declared ahead.
struct IRecordInfo;
#else
// C does not make a struct tag a type name by itself, so the typedefs let both languages use the
// same spelling.
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct IRecordInfo IRecordInfo;
#endif

// The upper bound is lLbound + cElements - 1: five elements from 1 end at 5. With no elements the
// upper bound is one below the lower, which a loop from lower to upper handles without a special
// case.
typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

// Array descriptor; the elements live in a separate block at pvData. rgsabound is declared with
// one entry but has cDims of them, so sizeof describes a one-dimensional array only. Two
// dimensions need 24 + 2 * 8 = 40 bytes. Copying the struct by value loses the other bounds and
// duplicates the data pointer.
typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // By COM's rule the data may not be freed or resized while this is above zero
    // (DISP_E_ARRAYISLOCKED), so each lock needs its unlock.
    ULONG cLocks;
    void *pvData;
    SAFEARRAYBOUND rgsabound[1]; /* stored last dimension first */
} SAFEARRAY;

// AUTO, STATIC, EMBEDDED and FIXEDSIZE say that the memory is not an ordinary heap allocation or
// may not be resized, which limits what destroying and redimensioning may do.
#define FADF_AUTO 0x1
#define FADF_STATIC 0x2
#define FADF_EMBEDDED 0x4
#define FADF_FIXEDSIZE 0x10
#define FADF_RECORD 0x20
// In COM the element's IID, or its VARTYPE for the next flag, is kept in front of the descriptor.
// A descriptor pointer is then not the start of its allocation, so release it with
// SafeArrayDestroyDescriptor or SafeArrayDestroy rather than a plain free.
#define FADF_HAVEIID 0x40
#define FADF_HAVEVARTYPE 0x80
// The content flags from here on tell the array functions that elements own something: strings to
// free, interface pointers to release or variants to clear.
#define FADF_BSTR 0x100
#define FADF_UNKNOWN 0x200
#define FADF_DISPATCH 0x400
#define FADF_VARIANT 0x800

// One struct under two names. By convention VARIANTARG is used for call arguments, which may carry
// VT_BYREF.
typedef struct tagVARIANT VARIANT, VARIANTARG;
// A tagged value: vt at offset 0 selects the member, and the members start at offset 8. Reading a
// member that does not match vt reinterprets whatever bytes are there. A VARIANT that owns a
// string, an array or an interface reference must go through VariantClear before it is
// overwritten, and a new one through VariantInit before it is cleared.
YX_EXTENSION struct tagVARIANT {
    union {
        struct {
            VARTYPE vt;
            // Together these six bytes overlie the scale, sign and Hi32 of decVal, so they carry
            // data when vt is VT_DECIMAL.
            WORD wReserved1, wReserved2, wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                // For VT_ERROR. An optional argument that was left out arrives this way, with
                // DISP_E_PARAMNOTFOUND as the code.
                SCODE scode;
                CY cyVal;
                DATE date;
                // Owned by the VARIANT when vt is plain VT_BSTR, so VariantClear frees it. Assign
                // a fresh SysAllocString result, not a borrowed pointer.
                BSTR bstrVal;
#ifdef __cplusplus
                ::IUnknown *punkVal;
                ::IDispatch *pdispVal;
#else
                // The VARIANT holds one reference to the object: AddRef when storing a borrowed
                // pointer, and let VariantClear do the Release.
                IUnknown *punkVal;
                IDispatch *pdispVal;
#endif
                // Used when vt has VT_ARRAY; the remaining bits give the element type.
                SAFEARRAY *parray;
                // The pointer members from here are for VT_BYREF. They refer to the caller's
                // storage, which VariantClear leaves alone, so the target must outlive the
                // VARIANT.
                BYTE *pbVal;
                SHORT *piVal;
                LONG *plVal;
                LONGLONG *pllVal;
                FLOAT *pfltVal;
                DOUBLE *pdblVal;
                VARIANT_BOOL *pboolVal;
                SCODE *pscode;
                CY *pcyVal;
                DATE *pdate;
                // Writing through this replaces the caller's string, so free the old BSTR first.
                BSTR *pbstrVal;
#ifdef __cplusplus
                ::IUnknown **ppunkVal;
                ::IDispatch **ppdispVal;
#else
                IUnknown **ppunkVal;
                IDispatch **ppdispVal;
#endif
                SAFEARRAY **pparray;
                VARIANT *pvarVal;
                void *byref;
                // Plain char may be signed or unsigned depending on the platform; convert through
                // a signed type before doing arithmetic on a VT_I1.
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                // A DECIMAL by value does not fit behind the 8-byte header, which is why this
                // union has only the pointer and decVal lies outside it.
                DECIMAL *pdecVal;
                CHAR *pcVal;
                USHORT *puiVal;
                ULONG *pulVal;
                ULONGLONG *pullVal;
                INT *pintVal;
                UINT *puintVal;
                // These two pointers make the inner union 16 bytes wide and so the whole VARIANT
                // 24 on a 64-bit system.
                struct {
                    void *pvRecord;
                    IRecordInfo *pRecInfo;
                } rec;
            };
        };
        // Shares its first two bytes with vt. Store the DECIMAL first and set vt to VT_DECIMAL
        // afterwards; the other order lets wReserved overwrite the type.
        DECIMAL decVal;
    };
};

// Positional parameter i, counted from 0, sits at rgvarg[cArgs - 1 - i]. For f(a, b, c) that puts
// c in rgvarg[0] and a in rgvarg[2]. Named arguments come before the positional ones in the array.
typedef struct tagDISPPARAMS {
    VARIANTARG *rgvarg; /* arguments in reverse order */
    // Entry k names rgvarg[k]. A property put passes one named argument, DISPID_PROPERTYPUT, so
    // the new value is rgvarg[0] and any index arguments follow it.
    DISPID *rgdispidNamedArgs;
    // Counts all arguments, the named ones included, so the positional ones number cArgs -
    // cNamedArgs.
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

// Details that go with DISP_E_EXCEPTION from Invoke. The caller zeroes the record beforehand and
// afterwards owns the three strings, which it frees with SysFreeString.
typedef struct tagEXCEPINFO {
    // Either this or scode identifies the error, and the other one is 0.
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void *pvReserved;
    // When not null, the strings may still be missing: call it with this record before reading
    // them.
    HRESULT (*pfnDeferredFillIn)(struct tagEXCEPINFO *);
    SCODE scode;
} EXCEPINFO;

#define DISPID_UNKNOWN (-1)
// The default member, used when a script names only the object.
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
// The member a for-each loop asks for; its result is an object that gives IEnumVARIANT.
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)

// Bits, with the same values as INVOKEKIND. A caller that cannot tell a method from a property
// read sends both, 0x3, so test with & instead of comparing for equality.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

/* ---- type information records ------------------------------------------ */
typedef enum tagTYPEKIND {
    TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS, TKIND_ALIAS,
    TKIND_UNION, TKIND_MAX
} TYPEKIND;
typedef enum tagFUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH } FUNCKIND;
typedef enum tagINVOKEKIND {
    INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;
// The values skip 2 and 3, so they must stay written out; automatic numbering would give
// CC_STDCALL the value 2.
typedef enum tagCALLCONV { CC_FASTCALL = 0, CC_CDECL = 1, CC_STDCALL = 4 } CALLCONV;
typedef enum tagVARKIND { VAR_PERINSTANCE = 0, VAR_STATIC, VAR_CONST, VAR_DISPATCH } VARKIND;
typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 } SYSKIND;
typedef enum tagDESCKIND {
    // Says which member of BINDPTR the Bind call filled in.
    DESCKIND_NONE = 0, DESCKIND_FUNCDESC, DESCKIND_VARDESC, DESCKIND_TYPECOMP, DESCKIND_IMPLICITAPPOBJ, DESCKIND_MAX
} DESCKIND;

// Bits that combine: a return value is PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, 0xA, and an optional
// parameter with a default has 0x10 | 0x20, 0x30.
#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FLCID 0x4
#define PARAMFLAG_FRETVAL 0x8
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
// A class's main event interface carries FDEFAULT and FSOURCE together, 0x3. FDEFAULT alone marks
// its main incoming interface.
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4
#define TYPEFLAG_FAPPOBJECT 0x1
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FCONTROL 0x20
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FNONEXTENSIBLE 0x80
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define TYPEFLAG_FRESTRICTED 0x200
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define FUNCFLAG_FRESTRICTED 0x1
#define FUNCFLAG_FSOURCE 0x2
#define FUNCFLAG_FBINDABLE 0x4
#define FUNCFLAG_FHIDDEN 0x40
#define VARFLAG_FREADONLY 0x1
#define VARFLAG_FHIDDEN 0x40
#define LIBFLAG_FRESTRICTED 0x1
#define LIBFLAG_FCONTROL 0x2
#define LIBFLAG_FHIDDEN 0x4

// Describes a type recursively, with vt selecting the union member: VT_PTR goes on to lptdesc,
// VT_CARRAY to lpadesc and VT_USERDEFINED to hreftype; simple types use none of them. A BSTR
// pointer is thus VT_PTR leading to a second TYPEDESC with VT_BSTR.
typedef struct tagTYPEDESC {
    YX_EXTENSION union {
        struct tagTYPEDESC *lptdesc;
        struct tagARRAYDESC *lpadesc;
        // Has meaning only to the ITypeInfo that gave it; GetRefTypeInfo on that same object turns
        // it into the type.
        HREFTYPE hreftype;
    };
    VARTYPE vt;
} TYPEDESC;
typedef struct tagIDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
} IDLDESC;
typedef struct tagPARAMDESCEX {
    ULONG cBytes;
    VARIANTARG varDefaultValue;
} PARAMDESCEX;
// pparamdescex is valid only with PARAMFLAG_FHASDEFAULT set; test the flag before following it.
typedef struct tagPARAMDESC {
    PARAMDESCEX *pparamdescex;
    USHORT wParamFlags;
} PARAMDESC;
// A type of 16 bytes plus a union of 16. Both union members are a pointer-sized field followed by
// a USHORT of flags, so the flags are at the same place through either one.
typedef struct tagELEMDESC {
    TYPEDESC tdesc;
    YX_EXTENSION union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
} ELEMDESC;
// Lent by ITypeInfo::GetTypeAttr and handed back with ReleaseTypeAttr; do not free it or keep
// pointers into it after that.
typedef struct tagTYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    // The counts bound the indices of the matching getters: GetFuncDesc takes 0 to cFuncs - 1, and
    // cVars and cImplTypes do the same for GetVarDesc and GetRefTypeOfImplType.
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    // Filled only for TKIND_ALIAS, where it is the type the alias stands for.
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
} TYPEATTR;
// Describes one callable entry. A property's get and put are two of these with the same memid, so
// memid and invkind together identify a function.
typedef struct tagFUNCDESC {
    MEMBERID memid;
    SCODE *lprgscode;
    // An array of cParams descriptions, in declaration order, unlike the reversed rgvarg of a
    // call.
    ELEMDESC *lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    // A byte offset, not a slot number: with 8-byte pointers the first method after IUnknown's
    // three has offset 24.
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
} FUNCDESC;
// varkind selects the union member: VAR_CONST uses lpvarValue, and VAR_PERINSTANCE uses oInst.
typedef struct tagVARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    YX_EXTENSION union {
        ULONG oInst;
        VARIANT *lpvarValue;
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
} VARDESC;
typedef struct tagTLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
} TLIBATTR;

// The enumerator returns pUnk with a reference that the receiver releases. dwCookie is the value
// Advise gave and Unadvise takes.
typedef struct tagCONNECTDATA {
#ifdef __cplusplus
    ::IUnknown *pUnk;
#else
    IUnknown *pUnk;
#endif
    DWORD dwCookie;
} CONNECTDATA;

typedef struct tagCATEGORYINFO {
    GUID catid;
    LCID lcid;
    // Room for 127 characters and the terminator.
    OLECHAR szDescription[128];
} CATEGORYINFO;

#ifdef __cplusplus
static_assert(sizeof(GUID) == 16);
// On 64-bit Linux a C long has 8 bytes, so LONG and ULONG must come from 4-byte types or the
// records here change shape.
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DISPID) == 4 && sizeof(SCODE) == 4 &&
              sizeof(HRESULT) == 4 && sizeof(VARIANT_BOOL) == 2 && sizeof(VARTYPE) == 2);
static_assert(sizeof(CY) == 8 && sizeof(DECIMAL) == 16);
// Pins the header and the DECIMAL overlay: the value at 8, decVal at 0.
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, lVal) == 8 &&
              offsetof(VARIANT, decVal) == 0);
static_assert(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8 &&
              offsetof(SAFEARRAY, pvData) == 16 && offsetof(SAFEARRAY, rgsabound) == 24 && sizeof(SAFEARRAYBOUND) == 8);
static_assert(sizeof(DISPPARAMS) == 24 && offsetof(DISPPARAMS, cArgs) == 16 && offsetof(DISPPARAMS, cNamedArgs) == 20);
// bstrSource is at 8 because of 4 bytes of padding after the two WORDs, and another 4 after scode
// bring the total to 64.
static_assert(sizeof(EXCEPINFO) == 64 && offsetof(EXCEPINFO, bstrSource) == 8 &&
              offsetof(EXCEPINFO, bstrDescription) == 16 && offsetof(EXCEPINFO, dwHelpContext) == 32 &&
              offsetof(EXCEPINFO, scode) == 56);
// These records are built by one module and read by another, so a changed field must fail here
// rather than shift data at run time.
static_assert(sizeof(ELEMDESC) == 32 && sizeof(FUNCDESC) == 88 && sizeof(TYPEATTR) == 96);
#endif

/* ---- well-known identifiers -------------------------------------------- */
#ifdef __cplusplus
#define YX_DEFINE_GUID_EXTERN(name) extern "C" YX_EXPORT const GUID name;
#else
// The macro brings its own semicolon, so its uses below have none. The C++ form adds extern "C" so
// that both languages link to the same unmangled symbol.
#define YX_DEFINE_GUID_EXTERN(name) extern const GUID name;
#endif
YX_DEFINE_GUID_EXTERN(IID_NULL)
YX_DEFINE_GUID_EXTERN(IID_IUnknown)
YX_DEFINE_GUID_EXTERN(IID_IDispatch)
YX_DEFINE_GUID_EXTERN(IID_IClassFactory)
YX_DEFINE_GUID_EXTERN(IID_ITypeInfo)
YX_DEFINE_GUID_EXTERN(IID_ITypeLib)
YX_DEFINE_GUID_EXTERN(IID_ITypeComp)
YX_DEFINE_GUID_EXTERN(IID_IConnectionPointContainer)
YX_DEFINE_GUID_EXTERN(IID_IConnectionPoint)
YX_DEFINE_GUID_EXTERN(IID_IEnumConnectionPoints)
YX_DEFINE_GUID_EXTERN(IID_IEnumConnections)
YX_DEFINE_GUID_EXTERN(IID_IEnumVARIANT)
YX_DEFINE_GUID_EXTERN(IID_IProvideClassInfo)
YX_DEFINE_GUID_EXTERN(IID_IProvideClassInfo2)
YX_DEFINE_GUID_EXTERN(IID_IErrorInfo)
YX_DEFINE_GUID_EXTERN(IID_ICreateErrorInfo)
YX_DEFINE_GUID_EXTERN(IID_ISupportErrorInfo)
YX_DEFINE_GUID_EXTERN(IID_IPropertyNotifySink)
YX_DEFINE_GUID_EXTERN(IID_ICatRegister)
YX_DEFINE_GUID_EXTERN(CLSID_StdComponentCategoriesMgr)
YX_DEFINE_GUID_EXTERN(CATID_SafeForScripting)
YX_DEFINE_GUID_EXTERN(CATID_SafeForInitializing)
YX_DEFINE_GUID_EXTERN(IID_IStream)
YX_DEFINE_GUID_EXTERN(IID_IStorage)
YX_DEFINE_GUID_EXTERN(IID_ILockBytes)
YX_DEFINE_GUID_EXTERN(IID_IPersist)
YX_DEFINE_GUID_EXTERN(IID_IPersistStreamInit)
YX_DEFINE_GUID_EXTERN(IID_IPersistStorage)
YX_DEFINE_GUID_EXTERN(IID_IPersistPropertyBag)
YX_DEFINE_GUID_EXTERN(IID_IPropertyBag)
YX_DEFINE_GUID_EXTERN(IID_IErrorLog)

#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1

/* ---- interfaces -------------------------------------------------------- */
#ifdef __cplusplus
struct ITypeInfo;
// The interfaces refer to each other through pointers, so the names are needed before the
// definitions.
struct ITypeLib;
struct ITypeComp;

// The order of the virtual functions is the binary interface: IUnknown's three take slots 0 to 2
// and these four slots 3 to 6, exactly as in IDispatchVtbl. Adding, removing or moving one breaks
// callers already built, and the C table must change with it.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT *pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) = 0;
    // rgszNames[0] is the member, and further names are its parameters. By COM's rule an unknown
    // name gets DISPID_UNKNOWN in its slot and the call answers DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(const IID &riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId) = 0;
    // When an argument has the wrong type or is missing, *puArgErr receives its index in rgvarg,
    // hence in reversed order.
    virtual HRESULT Invoke(DISPID dispIdMember, const IID &riid, LCID lcid, WORD wFlags, DISPPARAMS *pDispParams,
                           VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) = 0;

protected:
    // Protected and not virtual, here and in the interfaces below. It prevents delete through an
    // interface pointer, since lifetime goes through Release, and it adds no slot to the function
    // table, which a virtual destructor would.
    ~IDispatch() = default;
};

typedef union tagBINDPTR {
    FUNCDESC *lpfuncdesc;
    VARDESC *lpvardesc;
    ITypeComp *lptcomp;
} BINDPTR;
struct ITypeComp : IUnknown {
    // Finding nothing is not an error: the call succeeds with DESCKIND_NONE, so check *pDescKind
    // before touching *pBindPtr.
    virtual HRESULT Bind(LPOLESTR szName, ULONG lHashVal, WORD wFlags, ITypeInfo **ppTInfo, DESCKIND *pDescKind,
                         BINDPTR *pBindPtr) = 0;
    virtual HRESULT BindType(LPOLESTR szName, ULONG lHashVal, ITypeInfo **ppTInfo, ITypeComp **ppTComp) = 0;

protected:
    ~ITypeComp() = default;
};

// The three descriptions it lends (type, function, variable) each have their own Release function
// at the end. Return each one to the object that gave it, and before letting go of that object.
struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR **ppTypeAttr) = 0;
    virtual HRESULT GetTypeComp(ITypeComp **ppTComp) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC **ppFuncDesc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC **ppVarDesc) = 0;
    // rgBstrNames[0] is the member's own name and the parameters follow. The caller frees the
    // *pcNames strings received.
    virtual HRESULT GetNames(MEMBERID memid, BSTR *rgBstrNames, UINT cMaxNames, UINT *pcNames) = 0;
    // First half of a two-step walk to a base or implemented interface: pass the result to
    // GetRefTypeInfo.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *pRefType) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT *pImplTypeFlags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR *rgszNames, UINT cNames, MEMBERID *pMemId) = 0;
    // Unlike IDispatch::Invoke it is given the instance, so an object can implement its own Invoke
    // by passing itself with its type description.
    virtual HRESULT Invoke(void *pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS *pDispParams,
                           VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) = 0;
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR *pBstrName, BSTR *pBstrDocString, DWORD *pdwHelpContext,
                                     BSTR *pBstrHelpFile) = 0;
    virtual HRESULT GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR *pBstrDllName, BSTR *pBstrName,
                                WORD *pwOrdinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo **ppTInfo) = 0;
    virtual HRESULT AddressOfMember(MEMBERID memid, INVOKEKIND invKind, void **ppv) = 0;
    virtual HRESULT CreateInstance(IUnknown *pUnkOuter, const IID &riid, void **ppvObj) = 0;
    virtual HRESULT GetMops(MEMBERID memid, BSTR *pBstrMops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib **ppTLib, UINT *pIndex) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR *pTypeAttr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC *pFuncDesc) = 0;
    virtual void ReleaseVarDesc(VARDESC *pVarDesc) = 0;

protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    // Returns the count itself, not an HRESULT, so FAILED must not be applied to it.
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo **ppTInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND *pTKind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(const GUID &guid, ITypeInfo **ppTinfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR **ppTLibAttr) = 0;
    virtual HRESULT GetTypeComp(ITypeComp **ppTComp) = 0;
    // Index -1 asks for the library's own documentation instead of a type's.
    virtual HRESULT GetDocumentation(INT index, BSTR *pBstrName, BSTR *pBstrDocString, DWORD *pdwHelpContext,
                                     BSTR *pBstrHelpFile) = 0;
    virtual HRESULT IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL *pfName) = 0;
    // *pcFound is read as the room in both arrays and written as the number found.
    virtual HRESULT FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo **ppTInfo, MEMBERID *rgMemId,
                             USHORT *pcFound) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR *pTLibAttr) = 0;

protected:
    ~ITypeLib() = default;
};

struct IClassFactory : IUnknown {
    // pUnkOuter is null except for aggregation, where riid has to be IID_IUnknown. A class that
    // cannot be aggregated answers CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown *pUnkOuter, const IID &riid, void **ppvObject) = 0;
    // Keeps the server loaded while no object exists. Each TRUE needs one FALSE.
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// The enumerator of a collection's _NewEnum.
struct IEnumVARIANT : IUnknown {
    // Answers S_FALSE when fewer than celt items were left. That is a success code, so a loop that
    // tests only FAILED would not stop; use *pCeltFetched or compare with S_OK. The receiver
    // clears each VARIANT it got.
    virtual HRESULT Next(ULONG celt, VARIANT *rgVar, ULONG *pCeltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT **ppEnum) = 0;

protected:
    ~IEnumVARIANT() = default;
};

struct IConnectionPointContainer;
struct IEnumConnections : IUnknown {
    virtual HRESULT Next(ULONG cConnections, CONNECTDATA *rgcd, ULONG *pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections **ppEnum) = 0;

protected:
    ~IEnumConnections() = default;
};
// One outgoing interface of an object. A client finds it through the container's
// FindConnectionPoint, checks nothing about the type itself and passes its sink to Advise.
struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID *pIID) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer **ppCPC) = 0;
    // Keeps a reference to the sink until Unadvise is called with the cookie. If the sink in turn
    // holds the source, neither goes away until that happens.
    virtual HRESULT Advise(IUnknown *pUnkSink, DWORD *pdwCookie) = 0;
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections **ppEnum) = 0;

protected:
    ~IConnectionPoint() = default;
};
struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT Next(ULONG cConnections, IConnectionPoint **ppCP, ULONG *pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints **ppEnum) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};
struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) = 0;
    // riid is the event interface wanted; CONNECT_E_NOCONNECTION means the object has no such
    // events.
    virtual HRESULT FindConnectionPoint(const IID &riid, IConnectionPoint **ppCP) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

struct IProvideClassInfo : IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo **ppTI) = 0;

protected:
    ~IProvideClassInfo() = default;
};
struct IProvideClassInfo2 : IProvideClassInfo {
    // dwGuidKind GUIDKIND_DEFAULT_SOURCE_DISP_IID asks for the default event interface, which
    // spares the caller the walk through the type information.
    virtual HRESULT GetGUID(DWORD dwGuidKind, GUID *pGUID) = 0;

protected:
    ~IProvideClassInfo2() = default;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID *pGUID) = 0;
    virtual HRESULT GetSource(BSTR *pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR *pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR *pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD *pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};
// The writing side of IErrorInfo. A server gets one from CreateErrorInfo, fills it, queries it for
// IErrorInfo and hands that to SetErrorInfo, where the caller on the same thread picks it up.
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(const GUID &rguid) = 0;
    virtual HRESULT SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};
// A caller asks this before trusting GetErrorInfo, because the thread's record could otherwise be
// left from an unrelated call.
struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(const IID &riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// A flat byte array with 64-bit offsets and no current position, so each read and write states
// where. A compound file can be laid over one with StgCreateDocfileOnILockBytes.
struct ILockBytes : IUnknown {
    virtual HRESULT ReadAt(ULARGE_INTEGER offset, void *pv, ULONG cb, ULONG *pcbRead) = 0;
    virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void *pv, ULONG cb, ULONG *pcbWritten) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER cb) = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG *pstatstg, DWORD grfStatFlag) = 0;

protected:
    ~ILockBytes() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID *pClassID) = 0;

protected:
    ~IPersist() = default;
};
// A new object is initialised by either InitNew or Load, not both. IsDirty answers S_OK for
// changed and S_FALSE for unchanged, so SUCCEEDED is true in both cases.
struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream *pStm) = 0;
    virtual HRESULT Save(IStream *pStm, BOOL fClearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER *pCbSize) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};
// After Save the object must not write to its storage until SaveCompleted. HandsOffStorage makes
// it release the storage altogether, and SaveCompleted then gives it one again.
struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage *pStg) = 0;
    virtual HRESULT Load(IStorage *pStg) = 0;
    virtual HRESULT Save(IStorage *pStgSave, BOOL fSameAsLoad) = 0;
    virtual HRESULT SaveCompleted(IStorage *pStgNew) = 0;
    virtual HRESULT HandsOffStorage() = 0;

protected:
    ~IPersistStorage() = default;
};
struct IErrorLog : IUnknown {
    virtual HRESULT AddError(LPCOLESTR pszPropName, EXCEPINFO *pExcepInfo) = 0;

protected:
    ~IErrorLog() = default;
};
struct IPropertyBag : IUnknown {
    // pVar->vt is read as the type wanted, with VT_EMPTY for whatever is stored, so initialise the
    // VARIANT before the call.
    virtual HRESULT Read(LPCOLESTR pszPropName, VARIANT *pVar, IErrorLog *pErrorLog) = 0;
    virtual HRESULT Write(LPCOLESTR pszPropName, VARIANT *pVar) = 0;

protected:
    ~IPropertyBag() = default;
};
struct IPersistPropertyBag : IPersist {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag *pPropBag, IErrorLog *pErrorLog) = 0;
    virtual HRESULT Save(IPropertyBag *pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

struct IPropertyNotifySink : IUnknown {
    virtual HRESULT OnChanged(DISPID dispID) = 0;
    // S_FALSE refuses the change, which FAILED does not notice; compare with S_OK.
    virtual HRESULT OnRequestEdit(DISPID dispID) = 0;

protected:
    ~IPropertyNotifySink() = default;
};

struct ICatRegister : IUnknown {
    virtual HRESULT RegisterCategories(ULONG cCategories, CATEGORYINFO *rgCategoryInfo) = 0;
    virtual HRESULT UnRegisterCategories(ULONG cCategories, GUID *rgcatid) = 0;
    virtual HRESULT RegisterClassImplCategories(const CLSID &rclsid, ULONG cCategories, GUID *rgcatid) = 0;
    virtual HRESULT UnRegisterClassImplCategories(const CLSID &rclsid, ULONG cCategories, GUID *rgcatid) = 0;
    virtual HRESULT RegisterClassReqCategories(const CLSID &rclsid, ULONG cCategories, GUID *rgcatid) = 0;
    virtual HRESULT UnRegisterClassReqCategories(const CLSID &rclsid, ULONG cCategories, GUID *rgcatid) = 0;

protected:
    ~ICatRegister() = default;
};

// Compares field by field; the length 8 covers the whole of Data4.
inline bool operator==(const GUID &a, const GUID &b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }
// C++ passes identifiers by reference and C by pointer. Both arrive as an address, so one exported
// function serves both languages, and C callers write &iid.
#define YX_REFIID const IID &
#define YX_REFCLSID const CLSID &
#else
/* C binding: the same objects through their function-pointer tables. */
#define YX_REFIID const IID *
#define YX_REFCLSID const CLSID *
// Slot order must follow the C++ interface. C has no inheritance, so the derived tables below
// repeat these three entries at their start.
typedef struct IUnknownVtbl {
    HRESULT (*QueryInterface)(IUnknown *This, const IID *riid, void **ppv);
    ULONG (*AddRef)(IUnknown *This);
    ULONG (*Release)(IUnknown *This);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl *lpVtbl;
};
// Left opaque in C: pointers to it can be passed along, but its methods cannot be called through
// this header.
typedef struct ITypeInfo ITypeInfo;
typedef struct IDispatchVtbl {
    HRESULT (*QueryInterface)(IDispatch *This, const IID *riid, void **ppv);
    ULONG (*AddRef)(IDispatch *This);
    ULONG (*Release)(IDispatch *This);
    HRESULT (*GetTypeInfoCount)(IDispatch *This, UINT *pctinfo);
    HRESULT (*GetTypeInfo)(IDispatch *This, UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT (*GetIDsOfNames)(IDispatch *This, const IID *riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                             DISPID *rgDispId);
    HRESULT (*Invoke)(IDispatch *This, DISPID dispIdMember, const IID *riid, LCID lcid, WORD wFlags,
                      DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr);
} IDispatchVtbl;
// An object starts with the pointer to its table, so a C call reads p->lpVtbl->Invoke(p, ...),
// with the object passed explicitly.
struct IDispatch {
    const IDispatchVtbl *lpVtbl;
};
typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    HRESULT (*QueryInterface)(IClassFactory *This, const IID *riid, void **ppv);
    ULONG (*AddRef)(IClassFactory *This);
    ULONG (*Release)(IClassFactory *This);
    HRESULT (*CreateInstance)(IClassFactory *This, IUnknown *pUnkOuter, const IID *riid, void **ppvObject);
    HRESULT (*LockServer)(IClassFactory *This, BOOL fLock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl *lpVtbl;
};
typedef struct IConnectionPoint IConnectionPoint;
typedef struct IConnectionPointContainer IConnectionPointContainer;
typedef struct IConnectionPointVtbl {
    HRESULT (*QueryInterface)(IConnectionPoint *This, const IID *riid, void **ppv);
    ULONG (*AddRef)(IConnectionPoint *This);
    ULONG (*Release)(IConnectionPoint *This);
    HRESULT (*GetConnectionInterface)(IConnectionPoint *This, IID *pIID);
    HRESULT (*GetConnectionPointContainer)(IConnectionPoint *This, IConnectionPointContainer **ppCPC);
    HRESULT (*Advise)(IConnectionPoint *This, IUnknown *pUnkSink, DWORD *pdwCookie);
    HRESULT (*Unadvise)(IConnectionPoint *This, DWORD dwCookie);
    // The enumerator interfaces have no C declaration here, so the result is an untyped pointer.
    HRESULT (*EnumConnections)(IConnectionPoint *This, void **ppEnum);
} IConnectionPointVtbl;
struct IConnectionPoint {
    const IConnectionPointVtbl *lpVtbl;
};
typedef struct IConnectionPointContainerVtbl {
    HRESULT (*QueryInterface)(IConnectionPointContainer *This, const IID *riid, void **ppv);
    ULONG (*AddRef)(IConnectionPointContainer *This);
    ULONG (*Release)(IConnectionPointContainer *This);
    HRESULT (*EnumConnectionPoints)(IConnectionPointContainer *This, void **ppEnum);
    HRESULT (*FindConnectionPoint)(IConnectionPointContainer *This, const IID *riid, IConnectionPoint **ppCP);
} IConnectionPointContainerVtbl;
struct IConnectionPointContainer {
    const IConnectionPointContainerVtbl *lpVtbl;
};
typedef struct ITypeLib ITypeLib;
typedef struct IErrorInfo IErrorInfo;
// Only the name is declared for C; the record that CreateErrorInfo gives can be queried through
// IUnknown's table but not filled without a table of its own.
typedef struct ICreateErrorInfo ICreateErrorInfo;
typedef struct IErrorInfoVtbl {
    HRESULT (*QueryInterface)(IErrorInfo *This, const IID *riid, void **ppv);
    ULONG (*AddRef)(IErrorInfo *This);
    ULONG (*Release)(IErrorInfo *This);
    HRESULT (*GetGUID)(IErrorInfo *This, GUID *pGUID);
    HRESULT (*GetSource)(IErrorInfo *This, BSTR *pBstrSource);
    HRESULT (*GetDescription)(IErrorInfo *This, BSTR *pBstrDescription);
    HRESULT (*GetHelpFile)(IErrorInfo *This, BSTR *pBstrHelpFile);
    HRESULT (*GetHelpContext)(IErrorInfo *This, DWORD *pdwHelpContext);
} IErrorInfoVtbl;
struct IErrorInfo {
    const IErrorInfoVtbl *lpVtbl;
};
typedef struct ICatRegister ICatRegister;
#endif

/* ---- DATE and calendar parts -------------------------------------------- */
/* Days since 30 December 1899 with the time as the fraction; the
 * milliseconds are ignored. FALSE for parts outside their ranges (years
 * 100 to 9999) or a DATE outside that span. */
YXPLAT_API int SystemTimeToVariantTime(const SYSTEMTIME *lpSystemTime, double *pvtime);
// In a DATE before the epoch the fraction still counts forward from midnight: -1.25 is 29 December
// 1899 at 06:00, not 18:00 the day before.
YXPLAT_API int VariantTimeToSystemTime(double vtime, SYSTEMTIME *lpSystemTime);

/* ---- strings ------------------------------------------------------------ */
YXPLAT_API BSTR SysAllocString(const OLECHAR *psz);
// Takes exactly cch characters, embedded zeros included, and adds a terminator.
YXPLAT_API BSTR SysAllocStringLen(const OLECHAR *pch, UINT cch);
// len counts bytes and nothing is converted, so this serves for binary data carried in a BSTR.
YXPLAT_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Frees the old string in *pbstr, so any other copy of that pointer is dead afterwards. The result
// is a success flag, not an HRESULT.
YXPLAT_API int SysReAllocString(BSTR *pbstr, const OLECHAR *psz);
YXPLAT_API int SysReAllocStringLen(BSTR *pbstr, const OLECHAR *psz, UINT len);
YXPLAT_API void SysFreeString(BSTR bstr);
// Counts characters, while SysStringByteLen counts bytes. Both use the stored length, so embedded
// zeros do not end the string.
YXPLAT_API UINT SysStringLen(BSTR bstr);
YXPLAT_API UINT SysStringByteLen(BSTR bstr);

/* ---- variants ------------------------------------------------------------ */
YXPLAT_API void VariantInit(VARIANTARG *pvarg);
YXPLAT_API HRESULT VariantClear(VARIANTARG *pvarg);
// The destination is cleared first, so it must be initialised. Strings and arrays are duplicated
// and interface pointers get another reference.
YXPLAT_API HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc);
// Follows a VT_BYREF source to its value, so the result no longer depends on the caller's storage.
YXPLAT_API HRESULT VariantCopyInd(VARIANT *pvarDest, const VARIANTARG *pvargSrc);
YXPLAT_API HRESULT VariantChangeType(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, USHORT wFlags, VARTYPE vt);
YXPLAT_API HRESULT VariantChangeTypeEx(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, LCID lcid, USHORT wFlags,
                                       VARTYPE vt);

/* ---- safe arrays ----------------------------------------------------------- */
YXPLAT_API SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND *rgsabound);
// One dimension, given directly without a SAFEARRAYBOUND.
YXPLAT_API SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Makes the descriptor only. The caller fills in cbElements and the bounds and then calls
// SafeArrayAllocData, which computes the block size from them.
YXPLAT_API HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY **ppsaOut);
YXPLAT_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY **ppsaOut);
YXPLAT_API HRESULT SafeArrayAllocData(SAFEARRAY *psa);
YXPLAT_API HRESULT SafeArrayDestroy(SAFEARRAY *psa);
YXPLAT_API HRESULT SafeArrayDestroyData(SAFEARRAY *psa);
YXPLAT_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY *psa);
YXPLAT_API HRESULT SafeArrayLock(SAFEARRAY *psa);
YXPLAT_API HRESULT SafeArrayUnlock(SAFEARRAY *psa);
// Locks the array and gives its data pointer; SafeArrayUnaccessData must follow on every path out,
// or the array can no longer be destroyed.
YXPLAT_API HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **ppvData);
YXPLAT_API HRESULT SafeArrayUnaccessData(SAFEARRAY *psa);
YXPLAT_API UINT SafeArrayGetDim(SAFEARRAY *psa);
YXPLAT_API UINT SafeArrayGetElemsize(SAFEARRAY *psa);
// nDim counts from 1, with 1 the leftmost dimension, while rgsabound is indexed from 0 in the
// opposite order.
YXPLAT_API HRESULT SafeArrayGetLBound(SAFEARRAY *psa, UINT nDim, LONG *plLbound);
YXPLAT_API HRESULT SafeArrayGetUBound(SAFEARRAY *psa, UINT nDim, LONG *plUbound);
YXPLAT_API HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *pvt);
// The pointer is only good while the array stays locked, so take the lock before asking for it.
YXPLAT_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY *psa, LONG *rgIndices, void **ppvData);
YXPLAT_API HRESULT SafeArrayGetElement(SAFEARRAY *psa, LONG *rgIndices, void *pv);
// Stores a copy. For BSTR and interface elements pv is the pointer itself, not its address,
// whereas SafeArrayGetElement takes the address of a variable for every type.
YXPLAT_API HRESULT SafeArrayPutElement(SAFEARRAY *psa, LONG *rgIndices, void *pv);
// Only the rightmost dimension can change. Elements cut off are released and new ones start as
// zero.
YXPLAT_API HRESULT SafeArrayRedim(SAFEARRAY *psa, SAFEARRAYBOUND *psaboundNew);
YXPLAT_API HRESULT SafeArrayCopy(SAFEARRAY *psa, SAFEARRAY **ppsaOut);
YXPLAT_API HRESULT SafeArrayCopyData(SAFEARRAY *psaSource, SAFEARRAY *psaTarget);

/* ---- error information (one record per thread) ----------------------------- */
YXPLAT_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo *perrinfo);
// Takes the record away from the thread and gives its reference to the caller, so a second call
// answers S_FALSE.
YXPLAT_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo **pperrinfo);
YXPLAT_API HRESULT CreateErrorInfo(ICreateErrorInfo **pperrinfo);

/* ---- identifiers --------------------------------------------------------------- */
/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": characters written with the
 * terminator, 0 when cchMax is below 39. */
YXPLAT_API int StringFromGUID2(YX_REFIID rguid, LPOLESTR lpsz, int cchMax);
YXPLAT_API HRESULT StringFromCLSID(YX_REFCLSID rclsid, LPOLESTR *lplpsz);
YXPLAT_API HRESULT StringFromIID(YX_REFIID rclsid, LPOLESTR *lplpsz);
YXPLAT_API HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid);
YXPLAT_API HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid);
YXPLAT_API BOOL IsEqualGUID(YX_REFIID a, YX_REFIID b);

/* OLE colours: 0x00bbggrr as is, 0x800000nn a system colour, palette
 * forms through hpal; anything else E_INVALIDARG. */
YXPLAT_API HRESULT OleTranslateColor(OLE_COLOR clr, HPALETTE hpal, COLORREF *lpcolorref);

/* ---- registry (a file of REGEDIT4 text in YX_REGISTRY_DIR) ------------------ */
typedef struct YxHKEY__ *HKEY;
typedef HKEY *PHKEY;
// Registry calls return Win32 error numbers, which are positive. FAILED(2) is false, so compare
// with ERROR_SUCCESS.
typedef LONG LSTATUS;
typedef DWORD REGSAM;
// Fixed handle values that need no opening and serve as roots for the other calls.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define KEY_QUERY_VALUE 0x1
#define KEY_SET_VALUE 0x2
// Contains KEY_QUERY_VALUE, and KEY_WRITE contains KEY_SET_VALUE: 0x20019 & 0x1 and 0x20006 & 0x2
// are both non-zero.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2
#ifndef ERROR_SUCCESS
// Each of these is guarded because another header may already define it.
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_OUTOFMEMORY
#define ERROR_OUTOFMEMORY 14L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
#ifndef ERROR_BADDB
#define ERROR_BADDB 1009L
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013L
#endif

YXPLAT_API LSTATUS RegCreateKeyExW(HKEY hKey, LPCOLESTR lpSubKey, DWORD Reserved, LPOLESTR lpClass, DWORD dwOptions,
                                   REGSAM samDesired, void *lpSecurityAttributes, PHKEY phkResult,
                                   DWORD *lpdwDisposition);
YXPLAT_API LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                   REGSAM samDesired, void *lpSecurityAttributes, PHKEY phkResult,
                                   DWORD *lpdwDisposition);
YXPLAT_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCOLESTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
YXPLAT_API LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
YXPLAT_API LSTATUS RegCloseKey(HKEY hKey);
// cbData is in bytes and, for string types, includes the terminator.
YXPLAT_API LSTATUS RegSetValueExW(HKEY hKey, LPCOLESTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData,
                                  DWORD cbData);
YXPLAT_API LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData,
                                  DWORD cbData);
// *lpcbData goes in as the buffer size in bytes and comes back as the data's size. With a null
// lpData only the size is reported; too small a buffer gives ERROR_MORE_DATA.
YXPLAT_API LSTATUS RegQueryValueExW(HKEY hKey, LPCOLESTR lpValueName, DWORD *lpReserved, DWORD *lpType, BYTE *lpData,
                                    DWORD *lpcbData);
YXPLAT_API LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD *lpReserved, DWORD *lpType, BYTE *lpData,
                                    DWORD *lpcbData);
YXPLAT_API LSTATUS RegDeleteValueW(HKEY hKey, LPCOLESTR lpValueName);
YXPLAT_API LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
/* removes a key with no subkeys */
YXPLAT_API LSTATUS RegDeleteKeyW(HKEY hKey, LPCOLESTR lpSubKey);
YXPLAT_API LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
/* removes a key with everything under it */
YXPLAT_API LSTATUS RegDeleteTreeW(HKEY hKey, LPCOLESTR lpSubKey);
// Call with dwIndex 0, 1, 2 and so on until ERROR_NO_MORE_ITEMS, resetting *lpcchName before each
// call since it is overwritten with the name's length. Deleting keys during the walk shifts the
// indices; delete from the highest down or keep asking for index 0.
YXPLAT_API LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPOLESTR lpName, DWORD *lpcchName, DWORD *lpReserved,
                                 LPOLESTR lpClass, DWORD *lpcchClass, FILETIME *lpftLastWriteTime);
YXPLAT_API LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPOLESTR lpValueName, DWORD *lpcchValueName,
                                 DWORD *lpReserved, DWORD *lpType, BYTE *lpData, DWORD *lpcbData);

/* Registry scripts: a key tree in the registrar's syntax (HKCR { Key = s
 * 'value' { val Name = s 'v' } }, NoRemove, ForceRemove, Delete, types s, d,
 * b), percent tokens filled from the table (name/value pairs ended by a null
 * name; %MODULE% as given, %% a percent sign). */
typedef struct tagYxComRegToken {
    const OLECHAR *name;
    const OLECHAR *value;
} YxComRegToken;
YXPLAT_API HRESULT YxComRunRegistryScript(const char *script, const YxComRegToken *tokens, BOOL bRegister);

/* A server's registration as data: its type library and, per class, the
 * CLSID, the registry script and the class's own tokens. The script's tokens
 * are %MODULE% (the server's own file, found from the address of this
 * description), %CLSID% (the class's), %LIBID%, the class's tokens and the
 * extra ones given. By default registering puts in the type library first
 * (SELFREG_E_TYPELIB, and no class, when it cannot) and then every script
 * (SELFREG_E_CLASS when one fails); unregistering takes them out in the same
 * order. The flags change that:
 * - YXCOMREG_CLASSES_FIRST: every script, then the type library; the first
 *   step that fails ends it with its own HRESULT (what went in stays);
 * - YXCOMREG_KEEP_TYPELIB: unregistering runs every script, leaves the type
 *   library registered and answers S_OK whatever failed.
 * With safeClass set, registering then registers the component categories
 * "safe for initializing" and "safe for scripting" (locale 0x409) and marks
 * that class as implementing them, in that order; unregistering takes the
 * two marks off the class after the rest (the categories stay, other
 * classes may claim them). The first failing step answers.
 * YX_COM_DEFINE_REGISTRATION(server) defines the two entry points over it. */
struct YxComTypeLibData;
// One entry of an array that must end with an entry whose clsid is null.
typedef struct tagYxComServerClass {
    const CLSID *clsid; /* null ends the list */
    const char *script;
    const YxComRegToken *tokens; /* the class's own tokens, or null */
} YxComServerClass;
#define YXCOMREG_CLASSES_FIRST 0x1
#define YXCOMREG_KEEP_TYPELIB 0x2
// Because the server's file is found from this record's address, the record must be static data
// inside the server's own module, not a copy on the heap or in another library.
typedef struct tagYxComServer {
    const struct YxComTypeLibData *typelib; /* or null */
    const YxComServerClass *classes;
    const YxComRegToken *extra; /* more tokens, or null */
    DWORD flags;                /* YXCOMREG_* */
    const CLSID *safeClass;     /* the class marked safe, or null */
} YxComServer;
YXPLAT_API HRESULT YxComRegisterServer(const YxComServer *server, BOOL bRegister);
// Takes the record itself, not a pointer, and defines two exported functions, so it belongs at
// file scope and once per module.
#define YX_COM_DEFINE_REGISTRATION(server)                                                                       \
    YX_EXTERN_C YX_EXPORT HRESULT DllRegisterServer(void) { return YxComRegisterServer(&(server), TRUE); }     \
    YX_EXTERN_C YX_EXPORT HRESULT DllUnregisterServer(void) { return YxComRegisterServer(&(server), FALSE); }

/* ---- activation ------------------------------------------------------------- */
#define COINIT_APARTMENTTHREADED 0x2
// Zero, so it cannot be found with a bit test; the model is multithreaded when
// COINIT_APARTMENTTHREADED is absent.
#define COINIT_MULTITHREADED 0x0
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
// 0x17 also has the bits 0x4 and 0x10 for servers outside the process, although activation here is
// in-process only.
#define CLSCTX_ALL 0x17
YXPLAT_API HRESULT CoInitialize(void *pvReserved);
// S_FALSE means the thread was already initialised and still needs its own CoUninitialize.
// RPC_E_CHANGED_MODE does not, because nothing was counted.
YXPLAT_API HRESULT CoInitializeEx(void *pvReserved, DWORD dwCoInit);
YXPLAT_API void CoUninitialize(void);
YXPLAT_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID *lpclsid);
YXPLAT_API HRESULT ProgIDFromCLSID(YX_REFCLSID clsid, LPOLESTR *lplpszProgID);
YXPLAT_API HRESULT CoGetClassObject(YX_REFCLSID rclsid, DWORD dwClsContext, void *pvReserved, YX_REFIID riid,
                                    void **ppv);
// Shorthand for CoGetClassObject, CreateInstance and Release of the factory. For many objects of
// one class, keeping the factory avoids repeated lookups.
YXPLAT_API HRESULT CoCreateInstance(YX_REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, YX_REFIID riid,
                                    void **ppv);
YXPLAT_API void CoFreeUnusedLibraries(void);

/* ---- type libraries ----------------------------------------------------------- */
YXPLAT_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib **pptlib);
YXPLAT_API HRESULT RegisterTypeLib(ITypeLib *ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
YXPLAT_API HRESULT UnRegisterTypeLib(YX_REFIID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
YXPLAT_API HRESULT LoadRegTypeLib(YX_REFIID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib **pptlib);

/* ---- storage in memory ---------------------------------------------------------
 * Streams and byte arrays over a global memory block (grown as written; with
 * fDeleteOnRelease the block goes with the last reference), and compound
 * files kept in such byte arrays. */
#ifdef __cplusplus
struct ILockBytes;
#else
typedef struct ILockBytes ILockBytes;
typedef struct IStream IStream;
typedef struct IStorage IStorage;
#endif
YXPLAT_API HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream **ppstm);
// Gives the stream's own block, not a copy; with fDeleteOnRelease it dies with the stream, so do
// not free it separately.
YXPLAT_API HRESULT GetHGlobalFromStream(IStream *pstm, HGLOBAL *phglobal);
YXPLAT_API HRESULT CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, ILockBytes **pplkbyt);
YXPLAT_API HRESULT GetHGlobalFromILockBytes(ILockBytes *plkbyt, HGLOBAL *phglobal);
YXPLAT_API HRESULT StgCreateDocfileOnILockBytes(ILockBytes *plkbyt, DWORD grfMode, DWORD reserved, IStorage **ppstgOpen);
YXPLAT_API HRESULT StgOpenStorageOnILockBytes(ILockBytes *plkbyt, IStorage *pstgPriority, DWORD grfMode, SNB snbExclude,
                                              DWORD reserved, IStorage **ppstgOpen);

/* ---- data exchange and file drops ------------------------------------------------- */
typedef WORD CLIPFORMAT;
typedef struct tagPOINTL {
    LONG x, y;
} POINTL;
typedef struct tagDVTARGETDEVICE DVTARGETDEVICE;
typedef struct tagFORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE *ptd;
    DWORD dwAspect;
    LONG lindex;
    // In a request this is a set of acceptable media, for instance TYMED_HGLOBAL | TYMED_ISTREAM,
    // 5. In a STGMEDIUM it is the single one used.
    DWORD tymed;
} FORMATETC;
// tymed selects the union member. The receiver ends it with ReleaseStgMedium, which by COM's rule
// frees the medium itself when pUnkForRelease is null and otherwise leaves that to the object
// released.
typedef struct tagSTGMEDIUM {
    DWORD tymed;
    YX_EXTENSION union {
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream *pstm;
        IStorage *pstg;
    };
#ifdef __cplusplus
    ::IUnknown *pUnkForRelease;
#else
    IUnknown *pUnkForRelease;
#endif
} STGMEDIUM;
/* The files of a drop: DROPFILES, then the names (wide when fWide), each
 * ended by a zero, the list by another. */
typedef struct _DROPFILES {
    DWORD pFiles; /* offset of the first name */
    // The drop position, in client coordinates unless fNC is set, when it is in screen
    // coordinates.
    POINT pt;
    BOOL fNC;
    BOOL fWide;
} DROPFILES;
// The same type as HGLOBAL, so the compiler does not catch an unrelated block passed as a drop.
typedef HGLOBAL HDROP;
#define CF_HDROP 15
#define DVASPECT_CONTENT 1
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_MFPICT 32
#define DV_E_FORMATETC ((HRESULT)0x80040064u)
#define DV_E_TYMED ((HRESULT)0x80040069u)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003u)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100u)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101u)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102u)
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4

#ifdef __cplusplus
// Declared by name only, for the pointer parameters below.
struct IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;
struct IDataObject : IUnknown {
    // The source allocates the medium and the caller releases it; with GetDataHere the caller
    // supplies the medium instead.
    virtual HRESULT GetData(FORMATETC *pformatetcIn, STGMEDIUM *pmedium) = 0;
    virtual HRESULT GetDataHere(FORMATETC *pformatetc, STGMEDIUM *pmedium) = 0;
    virtual HRESULT QueryGetData(FORMATETC *pformatetc) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC *pformatectIn, FORMATETC *pformatetcOut) = 0;
    // With fRelease TRUE the data object takes over the medium on success and the caller must not
    // free it; with FALSE the caller keeps it.
    virtual HRESULT SetData(FORMATETC *pformatetc, STGMEDIUM *pmedium, BOOL fRelease) = 0;
    virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC **ppenumFormatEtc) = 0;
    virtual HRESULT DAdvise(FORMATETC *pformatetc, DWORD advf, IAdviseSink *pAdvSink, DWORD *pdwConnection) = 0;
    virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA **ppenumAdvise) = 0;

protected:
    ~IDataObject() = default;
};
// Calls come as DragEnter, then DragOver repeatedly, then either DragLeave or Drop. State taken in
// DragEnter has to be dropped in both endings, since no DragLeave follows a Drop.
struct IDropTarget : IUnknown {
    // *pdwEffect comes in as the effects the source allows and goes out as the one chosen,
    // DROPEFFECT_NONE to refuse.
    virtual HRESULT DragEnter(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt, DWORD *pdwEffect) = 0;
    virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD *pdwEffect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt, DWORD *pdwEffect) = 0;

protected:
    ~IDropTarget() = default;
};
#else
typedef struct IDataObject IDataObject;
typedef struct IDropTarget IDropTarget;
#endif
YX_DEFINE_GUID_EXTERN(IID_IDataObject)
YX_DEFINE_GUID_EXTERN(IID_IDropTarget)

YXPLAT_API void ReleaseStgMedium(STGMEDIUM *pmedium);
/* 0xFFFFFFFF: the count of files; a null buffer: the length of one name;
 * otherwise the name cut to cch - 1 characters and its length. A block that
 * is not a well-formed DROPFILES answers 0. */
YXPLAT_API UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
YXPLAT_API UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPOLESTR lpszFile, UINT cch);
YXPLAT_API void DragFinish(HDROP hDrop);
/* Windows that accept files get WM_DROPFILES (wParam the HDROP, which the
 * window ends with DragFinish) when files are dropped on them, or on a child
 * that does not accept them itself. */
#define WS_EX_ACCEPTFILES 0x00000010u
#define WM_DROPFILES 0x0233
YXPLAT_API void DragAcceptFiles(HWND hWnd, BOOL fAccept);
YXPLAT_API HRESULT RegisterDragDrop(HWND hwnd, IDropTarget *pDropTarget);
// Call it before the window is destroyed, so that the registration's reference to the drop target
// is given up.
YXPLAT_API HRESULT RevokeDragDrop(HWND hwnd);
/* A data object holding what SetData gives it, as copies of global memory. */
YXPLAT_API HRESULT YxComCreateDataObject(IDataObject **ppDataObject);

/* ---- tokens for objects that cross as 32-bit integers ----------------------------
 * YxComTokenFor gives a positive 31-bit token (the same one while the object
 * keeps it); YxComTokenLookup an AddRef'd pointer, or null for anything that
 * is not a live token. Objects built on the object base drop their token when
 * they go; any other object calls YxComTokenRevoke before it goes. */
YXPLAT_API LONG YxComTokenFor(IUnknown *punk);
// The reference it adds is the caller's to release.
YXPLAT_API IUnknown *YxComTokenLookup(LONG token);
YXPLAT_API void YxComTokenRevoke(IUnknown *punk);

/* ---- tokens for records that cross as 32-bit integers ------------------------------
 * A record one server hands another as a long (a callback's file information,
 * bitmap or rows) goes as a token of a kind the two agree on (non-zero).
 * YxComPointerToken gives a fresh positive 31-bit token (0 for a null pointer
 * or kind 0); YxComPointerLookup the pointer, or null for anything that is not
 * a live token of that kind; the maker revokes each token it made before the
 * record goes. Tokens are not reused until the 31-bit counter wraps. */
YXPLAT_API LONG YxComPointerToken(DWORD kind, void *p);
// No reference or lock comes with the pointer, so it is usable only until the maker revokes the
// token.
YXPLAT_API void *YxComPointerLookup(DWORD kind, LONG token);
YXPLAT_API void YxComPointerRevoke(LONG token);

/* ---- single precision for script values ------------------------------------------
 * Rounded to single precision as a store into a float rounds it; beyond the
 * float range an infinity, without an undefined conversion (NaN stays NaN). */
static inline double YxSatToSingle(double v) {
    // The limit is halfway between the largest float, 0x1.fffffep127, and 2 to the power 128. A
    // tie rounds to even, which here means upward, so the halfway value itself already gives
    // infinity and the comparison is >= rather than >.
    if (v >= 0x1.ffffffp127) return __builtin_inf();
    if (v <= -0x1.ffffffp127) return -__builtin_inf();
    // NaN fails both comparisons and passes through the cast. An ordinary value loses what a float
    // cannot hold: 16777217 becomes 16777216.
    return (double)(float)v;
}
/* Rounded to single precision, then truncated toward zero with clamping as
 * YxSatFromDouble. */
static inline LONG YxSatFromSingle(double v, int *clamped) { return YxSatFromDouble(YxSatToSingle(v), clamped); }

/* ---- bitmap hand-over values ------------------------------------------------------
 * The global blocks the toolkit gives out as the integer value of a Bitmap
 * property: a hand-over block (YXHANDOVER_BLOCK) or a bare bitmap record
 * (YXHANDOVER_RECORD). A receiver reads or calls through a value only when
 * the table knows it; its maker forgets it before freeing it. */
#define YXHANDOVER_BLOCK 1
#define YXHANDOVER_RECORD 2
YXPLAT_API void YxHandOverRecord(HGLOBAL hMem, int nKind);
// If a freed block stayed in the table, a later allocation at the same address would be taken for
// a live hand-over value.
YXPLAT_API void YxHandOverForget(HGLOBAL hMem);
/* The kind of a live recorded value, 0 for anything else. */
YXPLAT_API int YxHandOverKind(HGLOBAL hMem);

/* Live objects of the object base in the process (the tests expect 0 after
 * each case). */
YXPLAT_API LONG YxComLiveObjects(void);

#ifdef __cplusplus
#include <yx/yxcomobj.h>
#endif

#endif
