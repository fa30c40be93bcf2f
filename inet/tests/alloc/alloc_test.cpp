// The internet helpers' main call families against loopback peers with the
// n-th allocation made to fail in turn: every call answers a status, no
// exception leaves it, and the same session works as before afterwards.
#include <yx/yxfile.h>
#include <yx/yxinet.h>
#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

#include "alloc_picture.h"
#include "fail_alloc.h"
#include "inet_test_util.h"

#include <sys/stat.h>

#include <string>

namespace {

using namespace inettest;

const char *kUser = "alice";
const char *kPass = "s3cret pw";

// a failing helper gives 0 or a negative status
bool Failed(long st) { return st <= 0; }

TEST(InetUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    const std::string scratch = MakeScratch("inetalloc");
    const std::string root = scratch + "/root";
    mkdir(root.c_str(), 0755);
    Child ftp, capture;
    ASSERT_TRUE(ftp.StartAnnounced({kPython, ServersScript(), "ftp", root, kUser, kPass})) << "pyftpdlib did not start";
    ASSERT_TRUE(capture.StartAnnounced({kPython, ServersScript(), "capture", scratch + "/capture.log", kUser, kPass}));
    const std::string local = scratch + "/got.bmp";
    const int ftpPort = ftp.port, httpPort = capture.port;
    yx::test::RunUnderFailures({
        {"FTP session: a bitmap sent, fetched back, listed and removed",
         [ftpPort, local] {
             yx::test::Picture p(24, 21, 13);
             if (p.status != 1) return p.status;
             HGLOBAL h = nullptr;
             int st = Y_InetFtpConnect("127.0.0.1", ftpPort, kUser, kPass, &h);
             if (st == 1) st = Y_InetFtpSendBitmap(h, &p.b, FILE_BMP, 24, 0, nullptr, "pic.bmp", 1);
             if (st == 1) st = Y_InetFtpGetFile(h, "pic.bmp", local.c_str(), TRUE, 2);
             char dir[256];
             if (st == 1) st = Y_InetFtpGetCurrentDir(h, dir, sizeof dir);
             if (st == 1) st = Y_InetFtpDeleteFile(h, "pic.bmp");
             if (h) Y_InetFtpDisConnect(h);
             return st;
         },
         Failed},
        {"HTTP request: a bitmap posted and the answer read",
         [httpPort] {
             yx::test::Picture p(24, 21, 13);
             if (p.status != 1) return p.status;
             HGLOBAL h = nullptr;
             int st = Y_InetHttpConnect("127.0.0.1", httpPort, kUser, kPass, &h);
             if (st == 1) st = Y_InetHttpOpenRequest(h, YX_INET_POST, "/up", nullptr, "HTTP/1.1", 0);
             if (st == 1) st = Y_InetHttpSendBitmap(h, &p.b, FILE_BMP, 24, 0, "image/bmp", nullptr, nullptr);
             int status = 0;
             if (st == 1) st = Y_InetHttpGetServerStatus(h, &status);
             if (st == 1) Y_InetHttpCloseRequest(h);
             if (h) Y_InetHttpDisconnect(h);
             return st;
         },
         Failed},
    });
    ftp.Stop();
    capture.Stop();
    RemoveTree(scratch);
}

} // namespace
