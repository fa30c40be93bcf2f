// Signed cabinets: the trust check over OpenSSL (the PKCS#7 signature in a
// cabinet's reserved header area, its certificate chain against the trust
// folder, and the cabinet's digest as code-signing tools compute it), and
// the extraction of one member through libgcab; both libraries opened on
// first use.
#include <yx/yxwintrust.h>

#include <libgcab.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

// WinVerifyTrust compares the caller's action with this value byte by byte and refuses every other
// one.
YX_EXTERN_C YX_EXPORT const GUID WINTRUST_ACTION_GENERIC_VERIFY_V2 = {
    0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

namespace {

// Bits of the flags word at offset 30 of the cabinet header. The last two mark a cabinet that is
// part of a set, which VerifyCabinet reports as unsigned.
constexpr uint16_t kReservePresent = 0x4, kPrevCabinet = 0x1, kNextCabinet = 0x2;
// That is 36 fixed bytes, 4 bytes of reserve sizes and the 20 reserved bytes: 36 + 4 + 20 = 60.
constexpr size_t kSignedHead = 60; // the header with its 20-byte reserved area
// The content type the signed data must carry; a PKCS#7 signature over another type counts as no
// signature.
const char kIndirectData[] = "1.3.6.1.4.1.311.2.1.4";

// Each list is expanded twice, once to declare the pointers in Calls and once to bind them in Lib,
// so a new call needs only its name added here. One name the library lacks turns the whole group
// off.
#define YX_CRYPTO_CALLS(X)                                                                                            \
    X(d2i_PKCS7) X(PKCS7_free) X(PKCS7_verify) X(OBJ_txt2obj) X(OBJ_cmp) X(OBJ_obj2nid) X(ASN1_OBJECT_free)            \
    X(ASN1_get_object) X(BIO_new_mem_buf) X(BIO_free) X(d2i_X509_ALGOR) X(X509_ALGOR_free) X(EVP_get_digestbyname) X(OBJ_nid2sn)      \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex)                \
    X(X509_STORE_new) X(X509_STORE_free) X(X509_STORE_load_file) X(X509_STORE_set_purpose) X(ERR_clear_error)
// The g_ calls belong to GLib's libraries, yet they are found through libgcab's handle, because
// dlsym also searches the dependencies of the library it is given.
#define YX_GCAB_CALLS(X)                                                                                              \
    X(gcab_cabinet_new) X(gcab_cabinet_load) X(gcab_cabinet_extract_simple) X(gcab_file_get_name)                     \
    X(gcab_file_set_extract_name) X(g_file_new_for_path) X(g_file_read) X(g_object_unref) X(g_error_free)

// A library's calls bound by name; ok when every one was found.
struct Calls {
    // Must be tested before a call from that group is used, as the entry points do; a pointer that
    // was not bound is null.
    bool crypto = false, gcab = false;
// decltype takes the exact signature from the header without using the function, so no link
// dependency arises.
#define YX_MEMBER(n) decltype(&::n) n = nullptr;
    YX_CRYPTO_CALLS(YX_MEMBER)
    YX_GCAB_CALLS(YX_MEMBER)
#undef YX_MEMBER
};

// The static is filled once, even when several threads arrive together, and a failed open is not
// tried again. The handles stay open because the pointers lead into the libraries.
const Calls &Lib() {
    static const Calls calls = [] {
        Calls c;
        auto open = [&](const char *file, auto each) {
            // RTLD_LOCAL: nothing else in the process resolves against it
            void *h = dlopen(file, RTLD_NOW | RTLD_LOCAL);
            bool all = h != nullptr;
            if (h) each([&](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
                all = all && fn != nullptr;
            });
            return all;
        };
// Hands the binder both the member, to be filled, and its name as text, to be looked up.
#define YX_BIND(n) bind(c.n, #n);
        c.crypto = open("libcrypto.so.3", [&](auto bind) { YX_CRYPTO_CALLS(YX_BIND) });
        c.gcab = open("libgcab-1.0.so.0", [&](auto bind) { YX_GCAB_CALLS(YX_BIND) });
#undef YX_BIND
        return c;
    }();
    return calls;
}

// Bytes 78 56 34 12 give 0x12345678. The top byte is widened to unsigned first, since shifting it
// as an int could reach the sign bit.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Appends to out, which may hold part of the file when the result is false.
bool ReadWhole(const std::string &path, std::vector<uint8_t> *out) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Turns the path into UTF-8 for fopen: 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. A null path
// gives an empty string.
std::string Narrow(LPCOLESTR w) {
    std::string out;
    for (size_t i = 0; w && w[i]; ++i) {
        const uint32_t c = w[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The cabinet's digest as code-signing tools take it: everything up to the
// signature but the fields signing changes (reserved1, the header reserve's
// size and the reserved area that points at the signature).
bool CabinetDigest(const EVP_MD *md, const std::vector<uint8_t> &d, uint32_t end, std::vector<uint8_t> *out) {
    // The caller must ensure that end is at least kSignedHead and within d; a smaller end would
    // make the last length wrap round.
    EVP_MD_CTX *ctx = Lib().EVP_MD_CTX_new();
    if (!ctx) return false;
    unsigned int n = 0;
    out->assign(EVP_MAX_MD_SIZE, 0);
    // The ranges hashed are 0 to 3, 8 to 35, 38 to 39, and 60 up to end. Bytes 4 to 7, 36 to 37
    // and 40 to 59 are the ones left out.
    const bool ok = Lib().EVP_DigestInit_ex(ctx, md, nullptr) == 1 && Lib().EVP_DigestUpdate(ctx, d.data(), 4) == 1 &&
                    Lib().EVP_DigestUpdate(ctx, d.data() + 8, 28) == 1 && Lib().EVP_DigestUpdate(ctx, d.data() + 38, 2) == 1 &&
                    Lib().EVP_DigestUpdate(ctx, d.data() + kSignedHead, end - kSignedHead) == 1 &&
                    Lib().EVP_DigestFinal_ex(ctx, out->data(), &n) == 1;
    Lib().EVP_MD_CTX_free(ctx);
    // The buffer started at the largest digest size; it is cut to the real one, 32 bytes for
    // SHA-256, so that the caller can compare lengths.
    out->resize(n);
    return ok;
}

// One DER element at p (of at most len bytes): its content and length, and
// where the next element starts; false when it does not fit.
bool Element(const uint8_t *&p, long &len, const uint8_t **content, long *size, int *tagOut = nullptr) {
    // Works on a copy, so p and len are unchanged when the element is refused.
    const uint8_t *q = p;
    long n = 0;
    int tag = 0, cls = 0;
    const int r = Lib().ASN1_get_object(&q, &n, &tag, &cls, len);
    // ASN1_get_object reports a malformed header through this bit.
    if (r & 0x80) return false;
    const long head = static_cast<long>(q - p);
    // Compared by subtraction, because head + n could overflow for a huge declared length.
    if (n < 0 || n > len - head) return false;
    *content = q;
    *size = n;
    if (tagOut) *tagOut = tag;
    // For 30 03 02 01 05 with len 5, the header takes 2 bytes and the content 3, so len drops to 0
    // and p stands past the end.
    len -= head + n;
    p = q + n;
    return true;
}

// The certificates of the trust folder; null when none is named.
X509_STORE *TrustStore() {
    const char *dir = std::getenv("YX_TRUST_DIR");
    if (!dir || !*dir) return nullptr;
    X509_STORE *store = Lib().X509_STORE_new();
    if (!store) return nullptr;
    int loaded = 0;
    if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d)) {
            const std::string path = std::string(dir) + "/" + e->d_name;
            struct stat st{};
            // Skips dot entries, which include the folder itself and its parent, and whatever is
            // not a regular file; stat follows links, so a link to a certificate file counts.
            if (e->d_name[0] == '.' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            loaded += Lib().X509_STORE_load_file(store, path.c_str()) == 1;
        }
        closedir(d);
    }
    // Files that could not be loaded leave errors in the thread's OpenSSL queue; they are passed
    // over, not reported.
    Lib().ERR_clear_error();
    // A folder without one usable certificate is treated like a missing folder, and VerifyCabinet
    // then answers CERT_E_UNTRUSTEDROOT.
    if (!loaded) {
        Lib().X509_STORE_free(store);
        return nullptr;
    }
    // With no purpose set on the store, PKCS7_verify would check the chain for S/MIME signing.
    Lib().X509_STORE_set_purpose(store, X509_PURPOSE_ANY);
    return store;
}

// Checks in order the header, the signature's structure, the cabinet's digest and last the
// signature with its chain; the first failure decides the code, and 0 means all passed. The digest
// ties the file to the signed data, and the signature ties that data to a certificate.
LONG VerifyCabinet(const std::vector<uint8_t> &d) {
    // The size test comes first, so the fixed offsets read below all lie inside the data.
    if (d.size() < kSignedHead || std::memcmp(d.data(), "MSCF", 4) != 0) return TRUST_E_SUBJECT_FORM_UNKNOWN;
    const uint16_t flags = Le16(&d[30]);
    if (!(flags & kReservePresent) || (flags & (kPrevCabinet | kNextCabinet)) || Le16(&d[36]) != 20)
        return TRUST_E_NOSIGNATURE;
    const uint32_t at = Le32(&d[44]), size = Le32(&d[48]);
    // The signature must begin where the cabinet's own size field ends and run to the end of the
    // file: a cabinet of 5000 bytes with a signature of 1200 needs a file of 6200. The sum is
    // taken in 64 bits so that it cannot wrap.
    if (at != Le32(&d[8]) || at < kSignedHead || size == 0 || uint64_t{at} + size != d.size())
        return TRUST_E_NOSIGNATURE;
    const unsigned char *p = d.data() + at;
    PKCS7 *p7 = Lib().d2i_PKCS7(nullptr, &p, size);
    // Stands for each early break below, until the digests are compared.
    LONG result = TRUST_E_NOSIGNATURE;
    X509_STORE *store = nullptr;
    BIO *signedBytes = nullptr;
    ASN1_OBJECT *want = Lib().OBJ_txt2obj(kIndirectData, 1);
    X509_ALGOR *alg = nullptr;
    do {
        // The type is tested before d.sign, since d is a union and that member is valid only for
        // signed data.
        if (!p7 || Lib().OBJ_obj2nid(p7->type) != NID_pkcs7_signed || !p7->d.sign || !p7->d.sign->contents) break;
        PKCS7 *inner = p7->d.sign->contents;
        if (!want || Lib().OBJ_cmp(inner->type, want) != 0 || !inner->d.other || inner->d.other->type != V_ASN1_SEQUENCE)
            break;
        // the indirect data: its content octets are what the signature covers
        const ASN1_STRING *seq = inner->d.other->value.sequence;
        // The stored string still has the sequence's own tag and length, so the first Element call
        // strips them.
        const uint8_t *q = seq->data;
        long left = seq->length, size2 = 0;
        const uint8_t *content = nullptr;
        if (!Element(q, left, &content, &size2)) break;
        // The BIO reads p7's memory without copying it, so p7 has to outlive it.
        signedBytes = Lib().BIO_new_mem_buf(content, static_cast<int>(size2));
        // SpcIndirectDataContent: the attribute, then the digest information
        const uint8_t *r = content, *skip = nullptr, *info = nullptr;
        long rest = size2, skipLen = 0, infoLen = 0;
        if (!Element(r, rest, &skip, &skipLen) || !Element(r, rest, &info, &infoLen)) break;
        const uint8_t *a = info, *algBytes = nullptr, *digest = nullptr;
        long inLeft = infoLen, algLen = 0, digestLen = 0;
        // The algorithm is decoded from the start of its element, because d2i_X509_ALGOR expects
        // the tag and length as well as the content.
        const uint8_t *algStart = a;
        int tag = 0;
        if (!Element(a, inLeft, &algBytes, &algLen)) break;
        const unsigned char *ap = algStart;
        alg = Lib().d2i_X509_ALGOR(nullptr, &ap, static_cast<long>(a - algStart));
        if (!alg || !Element(a, inLeft, &digest, &digestLen, &tag) || tag != V_ASN1_OCTET_STRING) break;
        // Goes from the object identifier to its short name and then to the digest; an algorithm
        // OpenSSL does not know gives null and ends as TRUST_E_NOSIGNATURE.
        const EVP_MD *md = Lib().EVP_get_digestbyname(Lib().OBJ_nid2sn(Lib().OBJ_obj2nid(alg->algorithm)));
        std::vector<uint8_t> mine;
        if (!md || !CabinetDigest(md, d, at, &mine)) break;
        // Lengths are compared first, which keeps memcmp within both buffers.
        if (mine.size() != static_cast<size_t>(digestLen) || std::memcmp(mine.data(), digest, mine.size()) != 0) {
            result = TRUST_E_BAD_DIGEST;
            break;
        }
        store = TrustStore();
        // No certificates are passed, so the signer's is looked up among those in the signature. A
        // missing store, a bad signature and a chain that does not reach the store all give the
        // same code.
        result = store && signedBytes && Lib().PKCS7_verify(p7, nullptr, store, signedBytes, nullptr, PKCS7_BINARY) == 1
                     ? 0
                     : CERT_E_UNTRUSTEDROOT;
    } while (false);
    Lib().ERR_clear_error();
    // Every path ends here, and these calls accept null, so objects that were never made need no
    // tests.
    Lib().X509_ALGOR_free(alg);
    Lib().ASN1_OBJECT_free(want);
    Lib().BIO_free(signedBytes);
    Lib().X509_STORE_free(store);
    Lib().PKCS7_free(p7);
    return result;
}

// Carries the request into ChooseMember through the callback's user pointer and brings back
// whether the member was met.
struct Choice {
    std::string member, tempName;
    bool found = false;
};

gboolean ChooseMember(GCabFile *file, gpointer user) {
    auto *c = static_cast<Choice *>(user);
    const char *name = Lib().gcab_file_get_name(file);
    // Returning FALSE skips the file. Names match without regard to case, and once one is found
    // the rest are skipped, so the first of two equal names wins.
    if (c->found || !name || strcasecmp(name, c->member.c_str()) != 0) return FALSE;
    c->found = true;
    // Extraction then writes under the temporary name instead of the path stored in the cabinet.
    Lib().gcab_file_set_extract_name(file, c->tempName.c_str());
    return TRUE;
}

} // namespace

YXPLAT_API LONG WinVerifyTrust(HWND, GUID *pgActionID, LPVOID pData) {
    if (!pgActionID || std::memcmp(pgActionID, &WINTRUST_ACTION_GENERIC_VERIFY_V2, sizeof(GUID)) != 0 ||
        !Lib().crypto)
        return TRUST_E_PROVIDER_UNKNOWN;
    auto *data = static_cast<WINTRUST_DATA *>(pData);
    // The structure's size is tested before the fields that follow it are read.
    if (!data || data->cbStruct < sizeof(WINTRUST_DATA) || data->dwUnionChoice != WTD_CHOICE_FILE || !data->pFile ||
        !data->pFile->pcwszFilePath)
        return TRUST_E_SUBJECT_FORM_UNKNOWN;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(Narrow(data->pFile->pcwszFilePath), &bytes)) return TRUST_E_SUBJECT_FORM_UNKNOWN;
    return VerifyCabinet(bytes);
}

YXPLAT_API DWORD YxExtractCabinetMember(LPCSTR pszCabinet, LPCSTR pszMember, LPCSTR pszTarget) {
    if (!pszCabinet || !pszMember || !*pszMember || !pszTarget || !*pszTarget) return ERROR_INVALID_PARAMETER;
    if (!Lib().gcab) return ERROR_NOT_SUPPORTED;
    static std::atomic<unsigned> counter{0};
    std::string target(pszTarget), folder = ".";
    const size_t slash = target.rfind('/');
    // "out/a.dll" gives "out", "/a.dll" gives "/", and a bare "a.dll" keeps ".".
    if (slash != std::string::npos) folder = slash ? target.substr(0, slash) : "/";
    Choice choice;
    choice.member = pszMember;
    // The process id separates processes and the counter separates calls within one, so parallel
    // extractions into one folder do not share a file.
    choice.tempName = ".yxcab-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // Placed in the target's folder so that rename stays on one file system and replaces the
    // target in one step; a failed extraction leaves an existing target alone.
    const std::string temp = folder + "/" + choice.tempName;
    // Stays in force when the cabinet cannot be opened or loaded.
    DWORD result = ERROR_INVALID_DATA;
    GError *error = nullptr;
    GFile *cabFile = Lib().g_file_new_for_path(pszCabinet);
    GFile *dir = Lib().g_file_new_for_path(folder.c_str());
    GFileInputStream *in = Lib().g_file_read(cabFile, nullptr, &error);
    GCabCabinet *cabinet = Lib().gcab_cabinet_new();
    // When the open has failed, error is already set and the load is skipped, as GLib expects
    // error to be null on entry to a call.
    if (in && Lib().gcab_cabinet_load(cabinet, reinterpret_cast<GInputStream *>(in), nullptr, &error)) {
        // A failure after the member was chosen is put down to writing it, an earlier one to the
        // cabinet's data.
        if (!Lib().gcab_cabinet_extract_simple(cabinet, dir, ChooseMember, &choice, nullptr, &error))
            result = choice.found ? ERROR_WRITE_FAULT : ERROR_INVALID_DATA;
        else if (!choice.found)
            result = ERROR_FILE_NOT_FOUND;
        else
            result = std::rename(temp.c_str(), target.c_str()) == 0 ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    }
    // Removes a partly written file; when none was made, unlink fails and that is ignored.
    if (result != ERROR_SUCCESS) unlink(temp.c_str());
    if (error) Lib().g_error_free(error);
    Lib().g_object_unref(cabinet);
    if (in) Lib().g_object_unref(in);
    Lib().g_object_unref(dir);
    Lib().g_object_unref(cabFile);
    return result;
}
