/* Signed cabinets: the system's trust check of a signed file and the
 * extraction of one member of a cabinet. A file is trusted when its
 * embedded signature (the PKCS#7 form code-signing tools write into a
 * cabinet) verifies against a certificate of the trust folder YX_TRUST_DIR
 * (unset or empty: nothing is trusted) and its digest matches the file. */
#ifndef YX_WINTRUST_H
#define YX_WINTRUST_H

#include <yx/yxplatform.h>

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13
#endif
#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50
#endif

typedef struct WINTRUST_FILE_INFO_ {
    DWORD cbStruct;
    LPCOLESTR pcwszFilePath;
    HANDLE hFile;
    GUID *pgKnownSubject;
} WINTRUST_FILE_INFO;

typedef struct _WINTRUST_DATA {
    DWORD cbStruct;
    LPVOID pPolicyCallbackData;
    LPVOID pSIPClientData;
    DWORD dwUIChoice;
    DWORD fdwRevocationChecks;
    DWORD dwUnionChoice;
    WINTRUST_FILE_INFO *pFile;
    DWORD dwStateAction;
    HANDLE hWVTStateData;
    LPVOID pwszURLReference;
    DWORD dwProvFlags;
    DWORD dwUIContext;
} WINTRUST_DATA;

#define WTD_UI_NONE 2
#define WTD_REVOKE_NONE 0
#define WTD_CHOICE_FILE 1
#define WTD_STATEACTION_IGNORE 0
#define TRUST_E_PROVIDER_UNKNOWN ((LONG)0x800B0001)
#define TRUST_E_SUBJECT_FORM_UNKNOWN ((LONG)0x800B0003)
#define TRUST_E_NOSIGNATURE ((LONG)0x800B0100)
#define TRUST_E_BAD_DIGEST ((LONG)0x80096010)
#define CERT_E_UNTRUSTEDROOT ((LONG)0x800B0109)

/* {00AAC56B-CD44-11D0-8CC2-00C04FC295EE} */
YX_EXTERN_C YX_EXPORT const GUID WINTRUST_ACTION_GENERIC_VERIFY_V2;

/* 0 when the file of pData (WTD_CHOICE_FILE) is trusted, else the reason
 * (TRUST_E_PROVIDER_UNKNOWN also when OpenSSL is not installed). */
YXPLAT_API LONG WinVerifyTrust(HWND hwnd, GUID *pgActionID, LPVOID pData);

/* WinVerifyTrust of a file with no user interface and no revocation check. */
static inline LONG YxVerifyFileTrust(LPCOLESTR pszPath) {
    WINTRUST_FILE_INFO fi = {sizeof(WINTRUST_FILE_INFO), pszPath, NULL, NULL};
    WINTRUST_DATA wd = {sizeof(WINTRUST_DATA), NULL, NULL, WTD_UI_NONE, WTD_REVOKE_NONE, WTD_CHOICE_FILE, &fi,
                        WTD_STATEACTION_IGNORE, NULL, NULL, 0, 0};
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    return WinVerifyTrust(NULL, &action, &wd);
}

/* The member of the cabinet whose name matches (without regard to case)
 * written to pszTarget through a temporary file in its folder renamed over
 * it; other members are not unpacked. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
 * for a cabinet without that member, ERROR_INVALID_DATA for one that cannot
 * be read, ERROR_WRITE_FAULT when the target cannot be written,
 * ERROR_NOT_SUPPORTED when libgcab is not installed. */
YXPLAT_API DWORD YxExtractCabinetMember(LPCSTR pszCabinet, LPCSTR pszMember, LPCSTR pszTarget);

#endif
