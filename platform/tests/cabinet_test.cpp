// Signed cabinets made in the run by gcab, signed by osslsigncode with test
// CAs made by openssl: the trust check against the trust folder, and one
// member unpacked as cabextract unpacks it.
#include <yx/yxwintrust.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both tests share one temporary folder, which the fixture fills once by running outside tools.
// SetUpTestSuite makes two CAs and their signers, then a plain, a signed, a foreign and an altered
// cabinet, in an order where later steps read files of earlier ones. The first test runs the trust
// check on them while changing YX_TRUST_DIR, and the second compares an unpacked member with
// cabextract's. A shell step passes only on exit status 0.
bool Sh(const std::string &cmd) { return std::system(("{ " + cmd + "; } >/dev/null 2>&1").c_str()) == 0; }

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Cabinets : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char t[] = "/tmp/yxcabXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        // Every Sh call starts its own shell, so the cd must be repeated before each command.
        const std::string d = "cd '" + dir + "' && ";
        // two CAs, a code-signing certificate from each
        for (const char *who : {"ca", "other"}) {
            const std::string w = who;
            ASSERT_TRUE(Sh(d + "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + w + ".key -out " + w +
                           ".crt -days 30 -subj '/CN=Yorvex " + w + " CA' -addext basicConstraints=critical,CA:TRUE "
                           "-addext keyUsage=critical,keyCertSign"));
            ASSERT_TRUE(Sh(d + "openssl req -newkey rsa:2048 -nodes -keyout " + w + "-signer.key -out " + w +
                           "-signer.csr -subj '/CN=Yorvex " + w + " signer'"));
            ASSERT_TRUE(Sh(d + "printf 'extendedKeyUsage=codeSigning\\n' > ext.cnf && openssl x509 -req -in " + w +
                           "-signer.csr -CA " + w + ".crt -CAkey " + w + ".key -CAcreateserial -days 30 -out " + w +
                           "-signer.crt -extfile ext.cnf"));
        }
        // Random bytes hardly compress, and 70000 of them exceed the 32768-byte limit of one
        // cabinet data block, so the member spans several blocks.
        ASSERT_TRUE(Sh(d + "head -c 70000 /dev/urandom > yxfitg.so && echo notes > readme.txt && "
                           "gcab -c -z plain.cab yxfitg.so readme.txt"));
        ASSERT_TRUE(Sh(d + "osslsigncode sign -certs ca-signer.crt -key ca-signer.key -in plain.cab -out signed.cab"));
        // other.crt is never copied to the trust folder, so this signature matches its file but
        // leads to an unknown root.
        ASSERT_TRUE(Sh(d + "osslsigncode sign -certs other-signer.crt -key other-signer.key -h sha1 -in plain.cab "
                           "-out foreign.cab"));
        // one byte of the packed data changed after signing
        std::string bytes = Slurp(dir + "/signed.cab");
        // Slurp gives an empty string for a file it cannot open, so this also stops there, before
        // index 200 is used.
        ASSERT_GT(bytes.size(), 300u);
        // XOR flips one bit, so the byte is sure to differ (0x41 would become 0x61) and the length
        // stays the same.
        bytes[200] = static_cast<char>(bytes[200] ^ 0x20);
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // test reads it.
        std::ofstream(dir + "/tampered.cab", std::ios::binary) << bytes;
        ASSERT_TRUE(Sh(d + "mkdir trust && cp ca.crt trust/ && mkdir empty && mkdir out"));
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void TearDown() override { unsetenv("YX_TRUST_DIR"); }

    // Widens byte by byte, which is right for ASCII paths such as the ones used here.
    static LONG Verify(const std::string &file) {
        const std::string narrow = dir + "/" + file;
        const std::u16string path(narrow.begin(), narrow.end());
        return YxVerifyFileTrust(path.c_str());
    }
    // Names come in readdir order, unsorted, and a folder that cannot be opened gives an empty
    // list.
    static std::vector<std::string> Files(const std::string &sub) {
        std::vector<std::string> out;
        if (DIR *d = opendir((dir + "/" + sub).c_str())) {
            while (dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    static std::string dir;
};
std::string Cabinets::dir;

TEST_F(Cabinets, OnlyACabinetSignedUnderTheTrustFolderAndWholeIsTrusted) {
    setenv("YX_TRUST_DIR", (dir + "/trust").c_str(), 1);
    // none.cab is never made: a missing file and a file that is no cabinet get the same code.
    struct {
        const char *file;
        LONG want;
    } cases[] = {{"signed.cab", 0},
                 {"plain.cab", TRUST_E_NOSIGNATURE},
                 {"tampered.cab", TRUST_E_BAD_DIGEST},
                 {"foreign.cab", CERT_E_UNTRUSTEDROOT},
                 {"readme.txt", TRUST_E_SUBJECT_FORM_UNKNOWN},
                 {"none.cab", TRUST_E_SUBJECT_FORM_UNKNOWN}};
    for (const auto &c : cases) EXPECT_EQ(Verify(c.file), c.want) << c.file;
    // osslsigncode agrees on the two it signed
    EXPECT_TRUE(Sh("osslsigncode verify -CAfile '" + dir + "/ca.crt' -in '" + dir + "/signed.cab'"));
    EXPECT_FALSE(Sh("osslsigncode verify -CAfile '" + dir + "/ca.crt' -in '" + dir + "/tampered.cab'"));
    // a trust folder unset or empty trusts nothing
    unsetenv("YX_TRUST_DIR");
    // The same file gave 0 above, so the variable must be read again on each check, not remembered
    // from the first.
    EXPECT_EQ(Verify("signed.cab"), CERT_E_UNTRUSTEDROOT);
    setenv("YX_TRUST_DIR", (dir + "/empty").c_str(), 1);
    EXPECT_EQ(Verify("signed.cab"), CERT_E_UNTRUSTEDROOT);
    // another action, or no file, is not this check's
    GUID other{};
    // The data pointer is null in both calls, so the differing codes show that the action is
    // judged before the data.
    EXPECT_EQ(WinVerifyTrust(nullptr, &other, nullptr), TRUST_E_PROVIDER_UNKNOWN);
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    EXPECT_EQ(WinVerifyTrust(nullptr, &action, nullptr), TRUST_E_SUBJECT_FORM_UNKNOWN);
}

TEST_F(Cabinets, OneMemberIsUnpackedAsCabextractUnpacksIt) {
    ASSERT_TRUE(Sh("cabextract -q -F yxfitg.so -d '" + dir + "/ref' '" + dir + "/signed.cab'"));
    const std::string target = dir + "/out/yxfitg.so";
    // The upper-case name must find yxfitg.so, so member names match without regard to case.
    EXPECT_EQ(YxExtractCabinetMember((dir + "/signed.cab").c_str(), "YXFITG.SO", target.c_str()), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(Slurp(target), Slurp(dir + "/ref/yxfitg.so"));
    EXPECT_EQ(Slurp(target), Slurp(dir + "/yxfitg.so"));
    // nothing else of the cabinet, and no temporary file, is left
    EXPECT_EQ(Files("out"), std::vector<std::string>{"yxfitg.so"});
    EXPECT_EQ(YxExtractCabinetMember((dir + "/signed.cab").c_str(), "yxfgif.so", (dir + "/out/g.so").c_str()),
              DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_EQ(YxExtractCabinetMember((dir + "/readme.txt").c_str(), "yxfitg.so", (dir + "/out/r.so").c_str()),
              DWORD{ERROR_INVALID_DATA});
    // The two failed calls must not leave even an empty g.so or r.so behind.
    EXPECT_EQ(Files("out"), std::vector<std::string>{"yxfitg.so"});
}

} // namespace
