// Print management through the network C interface, with dcmprscp as the
// printer: N-CREATE, N-SET, N-ACTION, N-GET and N-DELETE, checked by our
// response handlers and by what dcmprscp logs that it received.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

#include <yx/yxdic.h>
#include <yx/yxdicnet.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace nettest;

namespace {

// Plays one print job against a dcmprscp child over a single association and checks it from three
// sides: the responses, the child's log and the image it stored. Requests go out one at a time,
// and pumping messages lets the callbacks append each response to a shared session record, where
// the test waits for the count to grow. The order matters, since the film box needs the session's
// instance UID and the image box's UID comes from the film box response. At the end the record is
// compared with the log, entry by entry.
const char kPrintMeta[] = "1.2.840.10008.5.1.1.9";
// The association proposes just the meta class above; the requests sent on that context name the
// single classes it groups.
const char kFilmSession[] = "1.2.840.10008.5.1.1.1";
const char kFilmBox[] = "1.2.840.10008.5.1.1.2";
const char kImageBox[] = "1.2.840.10008.5.1.1.4";
const char kPrinter[] = "1.2.840.10008.5.1.1.16";
// The printer has a fixed, well-known instance UID, so it can be queried without being created
// first.
const char kPrinterInstance[] = "1.2.840.10008.5.1.1.17";

// One response as our handlers saw it; the attributes are copied as text
// because the data set lives only during the call.
struct Answer {
    // The status starts as 0xFFFF so that an answer nobody filled in does not look like success,
    // which is 0.
    uint16_t command = 0, status = 0xFFFF;
    std::string cls, inst;
    std::map<uint32_t, std::string> last; // tag -> text of its last occurrence
};

// Written by the callbacks and polled by the test, so it must outlive the network handle that
// holds its address.
struct Session {
    bool accepted = false, rejected = false, released = false;
    // Kept in order of arrival. The test has one request open at a time, so the answer to request
    // n is at index n - 1.
    std::vector<Answer> answers;
};

Session *Of(void *p) { return static_cast<Session *>(p); }

std::string TextOf(HDICOMDS ds, DICOMELEMENT *e) {
    // The converter below gets no buffer size. The limit of 4096 bytes leaves room for four
    // characters per byte of value; a longer or missing element gives empty text.
    if (!e || e->nLength > 4096) return std::string();
    std::vector<char> buf(16384);
    Y_DicomGetConvertValue(ds, e, buf.data());
    // Reading stops at the first NUL, and the loop below cuts padding, so a BLUE FILM padded to
    // ten bytes compares equal to its nine characters.
    std::string s = buf.data();
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void Keep(Session *s, uint16_t command, const char *cls, const char *inst, uint16_t status, HDICOMDS ds) {
    Answer a;
    a.command = command;
    a.status = status;
    a.cls = cls ? cls : "";
    a.inst = inst ? inst : "";
    // With a data set, each tag in the list gets an entry, empty if there is no element, so
    // last.at() finds it. Without one the map stays empty and last.at() would throw.
    if (ds)
        for (uint32_t tag : {0x00081150u, 0x00081155u, 0x20100510u, 0x21100010u, 0x21100020u, 0x00080070u,
                             0x20100010u, 0x20000030u})
            a.last[tag] = TextOf(ds, Y_DicomFindLastElement(ds, nullptr, tag, 0));
    s->answers.push_back(a);
}

DICOMNETCALLBACK Handlers(Session *s) {
    DICOMNETCALLBACK cb{};
    // The record travels as user data because the lambdas must capture nothing to convert to plain
    // function pointers.
    cb.pUserData = s;
    cb.pfnReceiveAssociateAccept = [](HDICOMNET, HDICOMASSOCIATE, void *u) { Of(u)->accepted = true; };
    cb.pfnReceiveAssociateReject = [](HDICOMNET, uint8_t, uint8_t, uint8_t, void *u) { Of(u)->rejected = true; };
    cb.pfnReceiveReleaseResponse = [](HDICOMNET, void *u) { Of(u)->released = true; };
    cb.pfnReceiveNCreateResponse = [](HDICOMNET, uint8_t, uint16_t, const char *c, const char *i, uint16_t st,
                                      HDICOMDS ds, void *u) { Keep(Of(u), COMMAND_N_CREATE, c, i, st, ds); };
    cb.pfnReceiveNSetResponse = [](HDICOMNET, uint8_t, uint16_t, const char *c, const char *i, uint16_t st,
                                   HDICOMDS ds, void *u) { Keep(Of(u), COMMAND_N_SET, c, i, st, ds); };
    // This response has one more 16-bit argument than the others, which is left unnamed and
    // dropped.
    cb.pfnReceiveNActionResponse = [](HDICOMNET, uint8_t, uint16_t, const char *c, const char *i, uint16_t st,
                                      uint16_t, HDICOMDS ds, void *u) { Keep(Of(u), COMMAND_N_ACTION, c, i, st, ds); };
    cb.pfnReceiveNGetResponse = [](HDICOMNET, uint8_t, uint16_t, const char *c, const char *i, uint16_t st,
                                   HDICOMDS ds, void *u) { Keep(Of(u), COMMAND_N_GET, c, i, st, ds); };
    // A delete response brings no data set, so Keep gets null and stores no attributes.
    cb.pfnReceiveNDeleteResponse = [](HDICOMNET, uint8_t, uint16_t, const char *c, const char *i, uint16_t st,
                                      void *u) { Keep(Of(u), COMMAND_N_DELETE, c, i, st, nullptr); };
    return cb;
}

DICOMELEMENT *Put(HDICOMDS ds, DICOMELEMENT *item, uint32_t tag, const std::string &text) {
    // A null item puts the element at the top level, otherwise it becomes a child of the item. The
    // VR is passed as 0 and read back from the new element below.
    DICOMELEMENT *e = Y_DicomInsertElement(ds, item, item ? 1 : 0, tag, 0, 0, ELEMENT_INDEX_MAX);
    if (!e) return e;
    if (e->nVR == VR_ST) { // one value; a backslash in it is text
        // Binary values are stored as given, so an odd text gets a space to make its length even.
        // STANDARD\1,1 has 12 characters and needs none.
        std::string v = text.size() % 2 ? text + " " : text;
        EXPECT_EQ(Y_DicomSetBinaryValue(ds, e, v.data(), static_cast<uint32_t>(v.size())), 1) << std::hex << tag;
    } else {
        // Counts backslashes to get the number of values: 1\1 has one and gives 2, PORTRAIT has
        // none and gives 1.
        uint32_t n = 1 + static_cast<uint32_t>(std::count(text.begin(), text.end(), '\\'));
        EXPECT_EQ(Y_DicomSetConvertValue(ds, e, text.c_str(), n), 1) << std::hex << tag;
    }
    return e;
}

// Adds a sequence at the top level with one item in it and returns the item, or null if either
// insertion fails. Put then fills it.
DICOMELEMENT *Item(HDICOMDS ds, uint32_t sequenceTag) {
    DICOMELEMENT *seq = Y_DicomInsertElement(ds, nullptr, 0, sequenceTag, 0, 0, ELEMENT_INDEX_MAX);
    return seq ? Y_DicomInsertElement(ds, seq, 1, 0xFFFEE000, 0, 1, ELEMENT_INDEX_MAX) : nullptr;
}

// The caller owns the set and frees it with Y_DicomFreeDS once the request is sent.
HDICOMDS NewSet() {
    HDICOMDS ds = Y_DicomCreateDS(nullptr);
    Y_DicomInitDS(ds, DICOM_CLASS_UNKNOWN, DS_METAHEADER_ABSENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
    return ds;
}

// "KIND instance status" of each response in a dcmprscp -d log.
std::vector<std::string> Responses(const std::string &log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string kind, inst;
    auto value = [](const std::string &line) {
        // The search for the colon starts at the padding behind the field name, because a log
        // prefix such as D: holds a colon too. A line without two spaces in a row gives empty
        // text.
        size_t c = line.find(": ", line.find("  "));
        return c == std::string::npos ? std::string() : line.substr(c + 2);
    };
    for (std::string line; std::getline(in, line);) {
        if (line.find("Message Type") != std::string::npos) {
            std::string v = value(line);
            // N-CREATE RSP becomes N-CREATE. A request clears kind, so the lines that follow it
            // are passed over until the next response.
            kind = v.size() > 4 && v.compare(v.size() - 4, 4, " RSP") == 0 ? v.substr(0, v.size() - 4) : "";
            // Drops the UID of the message before, so a response that names no instance is listed
            // as none.
            inst.clear();
        } else if (!kind.empty() && line.find("Affected SOP Instance UID") != std::string::npos) {
            inst = value(line);
        } else if (!kind.empty() && line.find("DIMSE Status") != std::string::npos) {
            // The status line completes an entry, so the instance must have been logged before it.
            // Six characters keep the number, as 0x0000, and drop the text behind it.
            out.push_back(kind + " " + (inst.empty() ? "none" : inst) + " " + value(line).substr(0, 6));
            // Ends this response, so a later status line cannot add it twice.
            kind.clear();
        }
    }
    return out;
}

class NetPrint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Y_DicomStartUp(), 0);
        ASSERT_EQ(system("command -v dcmprscp >/dev/null"), 0) << "dcmtk is needed (scripts/setup)";
    }
    // dcmtk's own print configuration with its full-featured printer moved
    // to a free port; log, spool and database folders under the test's folder.
    std::string Configure(uint16_t port) {
        std::string source;
        // The first of the two paths that opens is used.
        for (const char *p : {"/etc/dcmtk/dcmpstat.cfg", "/usr/share/dcmtk/dcmpstat.cfg"}) {
            std::ifstream f(p);
            if (f) {
                std::stringstream b;
                b << f.rdbuf();
                source = b.str();
                break;
            }
        }
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // string does not allow.
        EXPECT_FALSE(source.empty()) << "dcmpstat.cfg of dcmtk not found";
        std::string section, out;
        std::istringstream in(source);
        for (std::string line; std::getline(in, line);) {
            // A heading with two brackets is a subsection and leaves the section as it is, so a
            // Port line below it still counts as part of the printer.
            if (!line.empty() && line[0] == '[' && line.find("[[") != 0) section = line;
            // Changes the port of this one printer; the other lines are copied as they stand.
            if (section == "[IHEFULL]" && line.rfind("Port", 0) == 0) line = "Port = " + std::to_string(port);
            out += line + "\n";
        }
        // The child is started in the test's folder, so relative folder names in the configuration
        // lead here.
        for (const char *d : {"log", "spool", "database"}) EXPECT_EQ(mkdir(dir.File(d).c_str(), 0755), 0);
        std::string cfg = dir.File("print.cfg");
        dictest::WriteBytes(cfg, std::vector<uint8_t>(out.begin(), out.end()));
        return cfg;
    }
    dictest::TempDir dir;
};

// A whole print job: film session and film box created, the image box
// filled with a 16x16 ramp, printed, the printer asked, the film box deleted.
TEST_F(NetPrint, FilmSessionToPrintAgainstDcmprscp) {
    uint16_t port = FreePort();
    std::string cfg = Configure(port);
    // Responses depends on the debug output that -d turns on. The last argument is the child's
    // working directory.
    Child scp({"dcmprscp", "-d", "+d", "-c", cfg, "-p", "IHEFULL"}, dir.File("scp.log"), dir.path);
    ASSERT_TRUE(WaitListening(port)) << scp.Output();

    Session s;
    HDICOMNET net = Y_DicomCreateNet(nullptr);
    ASSERT_TRUE(net);
    DICOMNETCALLBACK cb = Handlers(&s);
    // The callbacks and the record they write to are locals of the test, and both stay in place
    // until the handle is freed.
    Y_DicomSetCallback(net, &cb);
    ASSERT_EQ(Y_DicomConnect(net, nullptr, 0, "127.0.0.1", port), 0);
    // Connect has merely started the connection; it completes while messages are pumped.
    ASSERT_TRUE(PumpUntil([&] { return Y_DicomIsConnected(net) != 0; }));
    HDICOMASSOCIATE rq = Y_DicomCreateAssociate(1);
    Y_DicomSetCalled(rq, "IHEFULL");
    Y_DicomSetCalling(rq, "YORVEX_PRINT");
    Y_DicomSetApplication(rq, "1.2.840.10008.3.1.1.1");
    Y_DicomSetMaxLength(rq, 1, 16384);
    Y_DicomSetImplementClass(rq, 1, "1.2.826.0.1.3680043.9.7777.1");
    Y_DicomAddPresentation(rq, 1, 0, kPrintMeta);
    // Explicit little endian is offered first, the form in which NewSet sets up its data sets,
    // then implicit as the second choice.
    Y_DicomAddTransfer(rq, 1, "1.2.840.10008.1.2.1");
    Y_DicomAddTransfer(rq, 1, "1.2.840.10008.1.2");
    ASSERT_EQ(Y_DicomSendAssociateRequest(net, rq), 0);
    Y_DicomFreeAssociate(rq);
    // Waiting for either outcome lets a rejection fail at once instead of after the full timeout.
    ASSERT_TRUE(PumpUntil([&] { return s.accepted || s.rejected; })) << scp.Output();
    ASSERT_TRUE(s.accepted) << scp.Output();
    // Takes the total number of answers so far, not the number of new ones, so each step passes
    // one more than the last.
    auto wait = [&](size_t n) { return PumpUntil([&] { return s.answers.size() >= n; }); };

    // film session
    HDICOMDS ds = NewSet();
    Put(ds, nullptr, 0x20000010, "1");
    Put(ds, nullptr, 0x20000020, "MED");
    Put(ds, nullptr, 0x20000030, "BLUE FILM");
    Put(ds, nullptr, 0x20000040, "MAGAZINE");
    // No instance UID is given, so the printer chooses one and returns it in the response. The 1
    // and 1 are context and message ID.
    ASSERT_EQ(Y_DicomSendNCreateRequest(net, 1, 1, kFilmSession, nullptr, ds), 0);
    Y_DicomFreeDS(ds);
    ASSERT_TRUE(wait(1)) << scp.Output();
    // A copy, because later answers can make the vector move its elements and a reference would
    // then dangle.
    const Answer session = s.answers[0];
    EXPECT_EQ(session.command, COMMAND_N_CREATE);
    EXPECT_EQ(session.status, 0) << scp.Output();
    EXPECT_EQ(session.cls, kFilmSession);
    ASSERT_FALSE(session.inst.empty());
    EXPECT_EQ(session.last.at(0x20000030), "BLUE FILM"); // the created attributes come back

    // film box in that session: one image box
    ds = NewSet();
    // One column and one row give a film box with one image box. The backslash is part of the
    // text, which is why Put treats this VR on its own.
    Put(ds, nullptr, 0x20100010, "STANDARD\\1,1");
    Put(ds, nullptr, 0x20100040, "PORTRAIT");
    Put(ds, nullptr, 0x20100050, "8INX10IN");
    // The film box names its session by class and instance in this sequence, which ties the two
    // together.
    DICOMELEMENT *ref = Item(ds, 0x20100500);
    ASSERT_TRUE(ref);
    Put(ds, ref, 0x00081150, kFilmSession);
    Put(ds, ref, 0x00081155, session.inst);
    ASSERT_EQ(Y_DicomSendNCreateRequest(net, 1, 2, kFilmBox, nullptr, ds), 0);
    Y_DicomFreeDS(ds);
    ASSERT_TRUE(wait(2)) << scp.Output();
    const Answer box = s.answers[1];
    EXPECT_EQ(box.status, 0) << scp.Output();
    EXPECT_EQ(box.cls, kFilmBox);
    ASSERT_FALSE(box.inst.empty());
    EXPECT_EQ(box.last.at(0x20100010), "STANDARD\\1,1");
    EXPECT_EQ(box.last.at(0x00081150), kImageBox); // the last reference is the image box's
    const std::string imageBox = box.last.at(0x00081155);
    ASSERT_FALSE(imageBox.empty());
    // The response can refer to the session as well; a match here would mean that the wrong
    // reference was read.
    EXPECT_NE(imageBox, session.inst);

    // image box: a 16x16 8-bit ramp
    ds = NewSet();
    Put(ds, nullptr, 0x20200010, "1");
    DICOMELEMENT *img = Item(ds, 0x20200110);
    ASSERT_TRUE(img);
    // One sample of 8 bits in 16 rows and 16 columns needs 256 bytes, the size of the pixel buffer
    // below.
    for (auto [tag, text] : std::vector<std::pair<uint32_t, std::string>>{{0x00280002, "1"},
                                                                          {0x00280004, "MONOCHROME2"},
                                                                          {0x00280010, "16"},
                                                                          {0x00280011, "16"},
                                                                          {0x00280034, "1\\1"},
                                                                          {0x00280100, "8"},
                                                                          {0x00280101, "8"},
                                                                          {0x00280102, "7"},
                                                                          {0x00280103, "0"}})
        Put(ds, img, tag, text);
    std::vector<uint8_t> pixels(256);
    // Each value from 0 to 255 occurs once, so a pixel that was moved, lost or rescaled shows in
    // the final comparison.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
    // The VR is given here because pixel data may be OB or OW; OB keeps the ramp as single bytes.
    DICOMELEMENT *pd = Y_DicomInsertElement(ds, img, 1, 0x7FE00010, VR_OB, 0, ELEMENT_INDEX_MAX);
    ASSERT_TRUE(pd);
    ASSERT_EQ(Y_DicomSetBinaryValue(ds, pd, pixels.data(), 256), 1);
    // The image box was made by the printer together with the film box, so it is set under the UID
    // from that response and not created.
    ASSERT_EQ(Y_DicomSendNSetRequest(net, 1, 3, kImageBox, imageBox.c_str(), ds), 0);
    Y_DicomFreeDS(ds);
    ASSERT_TRUE(wait(3)) << scp.Output();
    EXPECT_EQ(s.answers[2].command, COMMAND_N_SET);
    EXPECT_EQ(s.answers[2].status, 0) << scp.Output();

    // print the film box
    ASSERT_EQ(Y_DicomSendNActionRequest(net, 1, 4, kFilmBox, box.inst.c_str(), 1, nullptr), 0);
    ASSERT_TRUE(wait(4)) << scp.Output();
    EXPECT_EQ(s.answers[3].command, COMMAND_N_ACTION);
    EXPECT_EQ(s.answers[3].status, 0) << scp.Output();

    // the printer's status
    const uint32_t wanted[] = {0x21100010, 0x21100020};
    ASSERT_EQ(Y_DicomSendNGetRequest(net, 1, 5, kPrinter, kPrinterInstance, wanted, 2), 0);
    ASSERT_TRUE(wait(5)) << scp.Output();
    EXPECT_EQ(s.answers[4].command, COMMAND_N_GET);
    EXPECT_EQ(s.answers[4].status, 0) << scp.Output();
    EXPECT_EQ(s.answers[4].last.at(0x21100010), "NORMAL");
    EXPECT_EQ(s.answers[4].last.at(0x21100020), "NORMAL");

    // delete the film box; a second delete of it fails with no such instance
    ASSERT_EQ(Y_DicomSendNDeleteRequest(net, 1, 6, kFilmBox, box.inst.c_str()), 0);
    ASSERT_TRUE(wait(6)) << scp.Output();
    EXPECT_EQ(s.answers[5].command, COMMAND_N_DELETE);
    EXPECT_EQ(s.answers[5].status, 0) << scp.Output();
    // The request is the same but for its message ID, so the different status shows that the first
    // delete took effect.
    ASSERT_EQ(Y_DicomSendNDeleteRequest(net, 1, 7, kFilmBox, box.inst.c_str()), 0);
    ASSERT_TRUE(wait(7)) << scp.Output();
    EXPECT_EQ(s.answers[6].status, 0x0112) << scp.Output();

    ASSERT_EQ(Y_DicomSendReleaseRequest(net), 0);
    ASSERT_TRUE(PumpUntil([&] { return s.released; }));
    Y_DicomClose(net);
    Y_DicomFreeNet(net);

    // each response as dcmprscp logs that it sent it: kind, instance, status
    std::vector<std::string> theirs;
    // The child's log may lag behind its answers, so it is read again until all seven responses
    // are there.
    ASSERT_TRUE(PumpUntil([&] {
        theirs = Responses(scp.Output());
        return theirs.size() >= 7;
    })) << scp.Output();
    std::vector<std::string> ours;
    const char *kinds[] = {"N-GET", "N-SET", "N-ACTION", "N-CREATE", "N-DELETE"};
    for (const Answer &a : s.answers) {
        char st[8];
        snprintf(st, sizeof st, "0x%04x", a.status);
        // The command fields lie 0x10 apart from N-GET on. For N-CREATE, 0x0140 - 0x0110 is 0x30,
        // and shifted right by 4 this gives index 3. The status is in lower-case hex with four
        // digits, as in the log.
        ours.push_back(std::string(kinds[(a.command - COMMAND_N_GET) >> 4]) + " " + (a.inst.empty() ? "none" : a.inst) +
                       " " + st);
    }
    // Compares the order too, so the seven entries must match one for one.
    EXPECT_EQ(ours, theirs);

    // the printed film holds our pixels: dcmprscp's stored hardcopy image,
    // its pixel data written out by dcmdump
    std::string raw = dir.File("raw");
    ASSERT_EQ(mkdir(raw.c_str(), 0755), 0);
    // The shell expands the pattern in the database folder, hence the cd. A pattern without a
    // match makes dcmdump fail, and the test stops here.
    ASSERT_EQ(system(("cd '" + dir.path + "/database' && dcmdump -q +W '" + raw + "' HG_*.dcm >/dev/null").c_str()), 0);
    std::string found = dir.File("found.txt");
    ASSERT_EQ(system(("ls '" + raw + "' > '" + found + "'").c_str()), 0);
    std::ifstream list(found);
    std::string name;
    // Takes the first name in the listing; an empty folder gives no line and fails with the
    // message.
    ASSERT_TRUE(std::getline(list, name)) << "no hardcopy image stored";
    std::ifstream f(raw + "/" + name, std::ios::binary);
    std::vector<uint8_t> printed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Compares length and content, so extra bytes fail as much as changed ones.
    EXPECT_EQ(printed, pixels);
}

} // namespace
