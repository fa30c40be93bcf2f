// Associations with dcmtk's tools as the peer: what they log they sent or
// accepted is compared with what we parse, and they report our answers.
#include <gtest/gtest.h>

#include "dicom_test_util.h"
#include "net_test_util.h"

#include <map>
#include <sstream>

using namespace nettest;

namespace {

// One association as dcmtk's -d log describes it.
struct Described {
    // A Described is filled from two sides, ParseBlock reading a log and Describe reading a
    // YDicomAssociate, and the tests compare the two field by field. Both must therefore put the
    // same spelling into each string, which is why UIDs are kept in the form dcmtk prints.
    std::string calling, called, application, implClass, implVersion;
    // Zero stands for no maximum given: ParseBlock leaves it when the log has no such line, and
    // Describe sets it when IsMaxLength() is false.
    uint32_t maxPdu = 0;
    struct Ctx {
        int id = 0;
        std::string state; // "Proposed", "Accepted", or dcmtk's reason text
        std::string abstract, role;
        std::vector<std::string> transfers;
        // The state takes part in equality, so Describe must write "Proposed" for a request or no
        // context would match the log. The order of the transfer syntaxes counts as well.
        bool operator==(const Ctx &o) const {
            return id == o.id && state == o.state && abstract == o.abstract && role == o.role &&
                   transfers == o.transfers;
        }
    };
    // Contexts stay in the order in which they were logged or held, and the tests compare them by
    // position, not by ID.
    std::vector<Ctx> contexts;
};

// Returns what follows the first occurrence of key without its leading blanks. An absent key and a
// key with nothing behind it both give "", so callers that need the difference look for the key
// themselves first.
std::string After(const std::string &line, const std::string &key) {
    size_t p = line.find(key);
    if (p == std::string::npos) return std::string();
    std::string v = line.substr(p + key.size());
    size_t b = v.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : v.substr(b);
}

// The block "BEGIN <what>" ... "END <what>", the nth one in the log.
bool ParseBlock(const std::string &log, const std::string &what, Described *d, int nth = 0) {
    // Works line by line as a small state machine: inside says whether the wanted block has begun,
    // ctx is the context being filled, and transfers says whether plain lines are entries of a
    // proposed list.
    std::istringstream in(log);
    std::string line;
    bool inside = false;
    int seen = 0;
    Described::Ctx *ctx = nullptr;
    bool transfers = false;
    while (std::getline(in, line)) {
        if (line.find("BEGIN " + what) != std::string::npos) {
            // nth counts from 0 and seen counts each BEGIN line passed. With nth 1, the first
            // BEGIN compares 0 with 1 and is passed over, and the second compares 1 with 1 and
            // opens the block.
            if (seen++ == nth) inside = true;
            continue;
        }
        if (!inside) continue;
        // Only the END line makes the result true. A log still being written gives false with *d
        // partly filled, so a caller that polls must hand in an empty Described on each try.
        if (line.find("END " + what) != std::string::npos) return true;
        if (line.find("Our Implementation Class UID:") != std::string::npos) d->implClass = After(line, "UID:");
        else if (line.find("Our Implementation Version Name:") != std::string::npos) d->implVersion = After(line, "Name:");
        else if (line.find("Application Context Name:") != std::string::npos) d->application = After(line, "Name:");
        else if (line.find("Calling Application Name:") != std::string::npos) d->calling = After(line, "Name:");
        else if (line.find("Called Application Name:") != std::string::npos) d->called = After(line, "Name:");
        else if (line.find("Our Max PDU Receive Size:") != std::string::npos) d->maxPdu = std::stoul(After(line, "Size:"));
        else if (line.find("Context ID:") != std::string::npos) {
            d->contexts.emplace_back();
            // The pointer is taken again after each emplace_back, because growth of the vector may
            // move the earlier contexts. Only the newest one is written to.
            ctx = &d->contexts.back();
            std::string v = After(line, "Context ID:");
            ctx->id = std::stoi(v);
            // From "1 (Proposed)" stoi takes the 1 and stops at the blank; o is 2 and c is 11, so
            // substr(3, 8) gives "Proposed". Searching for the last ')' keeps parentheses inside a
            // reason text.
            size_t o = v.find('('), c = v.rfind(')');
            ctx->state = v.substr(o + 1, c - o - 1);
            // The list of the context before ends here; otherwise the lines up to the next list
            // heading would be stored as transfer syntaxes.
            transfers = false;
        } else if (ctx && line.find("Abstract Syntax:") != std::string::npos) {
            ctx->abstract = After(line, "Abstract Syntax:");
        } else if (ctx && line.find("Proposed SCP/SCU Role:") != std::string::npos) {
            ctx->role = After(line, "Role:");
        } else if (ctx && line.find("Proposed Transfer Syntax(es):") != std::string::npos) {
            // The heading carries no syntax itself. The lines after it match no other branch and
            // reach the last one, which stores one syntax for each.
            transfers = true;
        } else if (ctx && line.find("Accepted Transfer Syntax:") != std::string::npos) {
            // An accepted syntax goes into the same vector as proposed ones, so one comparison
            // serves requests and accepts.
            ctx->transfers.push_back(After(line, "Syntax:"));
        } else if (line.find("Requested Extended Negotiation") != std::string::npos) {
            // The presentation contexts are over at this heading. Clearing ctx switches off the
            // branches that need a context, so the lines that follow cannot be added to the last
            // one.
            ctx = nullptr;
            transfers = false;
        } else if (ctx && transfers) {
            // "D:" is the prefix of a debug line in the log. A line without it gives "" and is
            // skipped, as is a debug line with nothing after the prefix.
            std::string t = After(line, "D:");
            if (!t.empty()) ctx->transfers.push_back(t);
        }
    }
    return false;
}

// dcmtk's names of UIDs ("=Name", or the UID itself when it has none), read
// from dcmdump over a file that holds them.
std::map<std::string, std::string> DcmtkNames(const std::vector<std::string> &uids, const dictest::TempDir &dir) {
    // The UIDs are wrapped in a sequence with one item each, since a data set can hold (0008,1150)
    // only once at one level. Items keep their order, which lets the answers be matched to the
    // UIDs by position.
    std::string dump = "(0008,1115) SQ (Sequence with undefined length)\n";
    for (const auto &u : uids)
        dump += "(fffe,e000) na (Item with undefined length)\n(0008,1150) UI [" + u +
                "]\n(fffe,e00d) na (ItemDelimitationItem)\n";
    dump += "(fffe,e0dd) na (SequenceDelimitationItem)\n";
    dictest::WriteBytes(dir.File("uids.dump"), std::vector<uint8_t>(dump.begin(), dump.end()));
    std::string cmd = "dump2dcm '" + dir.File("uids.dump") + "' '" + dir.File("uids.dcm") + "' 2>/dev/null && dcmdump '" +
                      dir.File("uids.dcm") + "' 2>/dev/null";
    std::map<std::string, std::string> names;
    FILE *p = popen(cmd.c_str(), "r");
    // With an empty map the lookups in Describe yield empty names, and the comparison with the log
    // then fails there.
    if (!p) return names;
    char line[512];
    size_t i = 0;
    // The <= lets the loop run on after the last name has been read, so the rest of dcmdump's
    // output is taken up before pclose. The index check further down keeps uids[i] in range
    // meanwhile.
    while (fgets(line, sizeof line, p) && i <= uids.size()) {
        std::string l = line;
        if (l.find("(0008,1150) UI ") == std::string::npos) continue;
        std::string v = After(l, "UI ");
        // The value ends at the first blank, before dcmdump's trailing remark. "=CTImageStorage"
        // stays as it is, while "[1.2.3]" loses its brackets: ']' is at 6, so substr(1, 5) gives
        // "1.2.3".
        v = v.substr(0, v.find(' '));
        if (!v.empty() && v[0] == '[') v = v.substr(1, v.find(']') - 1);
        if (i < uids.size()) names[uids[i]] = v;
        ++i;
    }
    pclose(p);
    return names;
}

// Our association in dcmtk's words.
Described Describe(const YDicomAssociate &a, const dictest::TempDir &dir, bool accept) {
    // Two passes over the contexts: the first collects every UID so that the dcmtk tools run once
    // for the whole association, and the second builds the contexts from the names found.
    std::vector<std::string> uids;
    for (uint32_t i = 0; i < a.GetPresentationCount(); ++i) {
        uint8_t id = a.GetPresentation(i);
        uids.push_back(a.GetAbstract(id));
        for (uint32_t t = 0; t < a.GetTransferCount(id); ++t) uids.push_back(a.GetTransfer(id, t));
    }
    auto names = DcmtkNames(uids, dir);
    Described d;
    d.calling = a.GetCalling();
    d.called = a.GetCalled();
    d.application = a.GetApplication();
    d.implClass = a.GetImplementClass();
    d.implVersion = a.GetImplementVersion();
    d.maxPdu = a.IsMaxLength() ? a.GetMaxLength() : 0;
    // Indexed by two bits, 1 for the user role and 2 for the provider role. Both set give 3,
    // "SCP/SCU".
    static const char *const kRoles[] = {"Default", "SCU", "SCP", "SCP/SCU"};
    for (uint32_t i = 0; i < a.GetPresentationCount(); ++i) {
        uint8_t id = a.GetPresentation(i);
        Described::Ctx c;
        c.id = id;
        // For an accept the state stays empty here; the caller fills it from GetResult through
        // ResultText.
        c.state = accept ? "" : "Proposed";
        c.abstract = names[a.GetAbstract(id)];
        // "Default" covers both a context without a role selection and one whose selection grants
        // neither role.
        c.role = a.IsRoleSelect(id) ? kRoles[(a.GetUserRole(id) ? 1 : 0) | (a.GetProviderRole(id) ? 2 : 0)] : "Default";
        for (uint32_t t = 0; t < a.GetTransferCount(id); ++t) c.transfers.push_back(names[a.GetTransfer(id, t)]);
        d.contexts.push_back(c);
    }
    return d;
}

// The values are the result codes of a presentation context in an accept, and the texts are those
// in dcmtk's log. An unexpected code gives "?", which matches no logged state and so fails the
// comparison.
std::string ResultText(uint8_t r) {
    switch (r) {
    case 0: return "Accepted";
    case 1: return "User Rejection";
    case 2: return "Provider Rejection";
    case 3: return "Abstract Syntax Not Supported";
    case 4: return "Transfer Syntaxes Not Supported";
    default: return "?";
    }
}

class NetDcmtk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(YDicomNet::StartUp(), 0);
        ASSERT_EQ(system("command -v storescp echoscu storescu dump2dcm dcmdump >/dev/null"), 0)
            << "dcmtk is needed (scripts/setup)";
    }
    // a small CT data set file for storescu
    std::string SampleFile() {
        std::string d = "(0008,0016) UI =CTImageStorage\n(0008,0018) UI [1.2.826.0.1.3680043.9.7777.5.1]\n"
                        "(0010,0010) PN [Test^Patient]\n(0010,0020) LO [P1]\n";
        dictest::WriteBytes(dir.File("ct.dump"), std::vector<uint8_t>(d.begin(), d.end()));
        std::string f = dir.File("ct.dcm");
        // EXPECT and not ASSERT, because a fatal assertion can only return from a function without
        // a result. The path is returned even when dump2dcm failed.
        EXPECT_EQ(system(("dump2dcm '" + dir.File("ct.dump") + "' '" + f + "' 2>/dev/null").c_str()), 0);
        return f;
    }
    dictest::TempDir dir;
};

// Our Default request with our titles to storescp: the accept we read says
// for each context what storescp logs that it answered; release and abort
// reach it as such.
TEST_F(NetDcmtk, OurRequestToStorescp) {
    uint16_t port = FreePort();
    Child scp({"storescp", "-d", "-aet", "STORESCP", "-od", dir.path, std::to_string(port)}, dir.File("scp.log"));
    ASSERT_TRUE(WaitListening(port));
    // The round number is also the index of the A-ASSOCIATE-AC block to read, since one storescp
    // serves both rounds and its log keeps growing. Round 0 ends with a release, round 1 with an
    // abort.
    for (int round = 0; round < 2; ++round) {
        Rec client;
        ASSERT_EQ(client.Connect(nullptr, 0, "127.0.0.1", port), 0);
        ASSERT_TRUE(PumpUntil([&] { return client.Has("connect 0"); }));
        YDicomAssociate rq(1);
        ASSERT_EQ(rq.Default(), 0);
        rq.SetCalled("STORESCP");
        rq.SetCalling("YORVEX_SCU");
        rq.SetImplementClass(1, "1.2.826.0.1.3680043.9.7777.1");
        rq.SetImplementVersion(1, "YORVEX_1");
        ASSERT_EQ(client.SendAssociateRequest(&rq), 0);
        // Waiting for either answer lets a rejection fail at the next line at once, not after the
        // whole wait.
        ASSERT_TRUE(PumpUntil([&] { return client.Has("accepted") || client.Has("rejected"); })) << scp.Output();
        ASSERT_TRUE(client.Has("accepted"));
        const YDicomAssociate &ac = client.m_AcceptAssociate;
        Described theirs;
        ASSERT_TRUE(PumpUntil([&] {
            // The log reaches us from another process and may end in the middle of the block.
            // Starting from an empty Described keeps contexts of a failed try from being counted
            // twice.
            theirs = Described();
            return ParseBlock(scp.Output(), "A-ASSOCIATE-AC", &theirs, round);
        }));
        Described ours = Describe(ac, dir, true);
        EXPECT_EQ(theirs.calling, "YORVEX_SCU");
        EXPECT_EQ(theirs.called, "STORESCP");
        EXPECT_EQ(ac.GetPresentationCount(), 96u);
        ASSERT_EQ(theirs.contexts.size(), ours.contexts.size());
        int accepted = 0;
        for (size_t i = 0; i < ours.contexts.size(); ++i) {
            Described::Ctx o = ours.contexts[i];
            const Described::Ctx &t = theirs.contexts[i];
            // Describe left the state blank for an accept, so our reading of the result code is
            // put in here before it is compared.
            o.state = ResultText(ac.GetResult(static_cast<uint8_t>(o.id)));
            accepted += o.state == "Accepted";
            EXPECT_EQ(o.id, t.id);
            EXPECT_EQ(o.state, t.state) << o.abstract;
            EXPECT_EQ(o.abstract, t.abstract);
            // The transfer syntax of a context that was not accepted has no meaning in an accept,
            // so it is compared for accepted ones only.
            if (o.state == "Accepted") EXPECT_EQ(o.transfers, t.transfers) << o.abstract;
        }
        EXPECT_GE(accepted, 40); // the storage classes
        EXPECT_LT(accepted, 96);  // and not the rest
        EXPECT_EQ(ac.GetMaxLength(), theirs.maxPdu);
        if (round == 0) {
            client.SendReleaseRequest();
            ASSERT_TRUE(PumpUntil([&] { return client.Has("release response"); }));
            client.Close();
            ASSERT_TRUE(PumpUntil([&] { return scp.Output().find("Association Release") != std::string::npos; }));
        } else {
            client.SendAbort(PDU_ABORT_SOURCE_USER, PDU_ABORT_REASON_UNKNOWN);
            // The abort must show in the log before our side closes, so that what storescp reports
            // is the abort and not just a lost connection.
            ASSERT_TRUE(PumpUntil([&] { return scp.Output().find("Association Aborted") != std::string::npos; }))
                << scp.Output();
            client.Close();
        }
    }
}

// A listener of ours with a rule for each request.
struct Listener {
    Rec server;
    std::function<void(Rec *)> answer;
    uint16_t port = 0;
    explicit Listener(std::function<void(Rec *)> a) : answer(std::move(a)) {
        // Port 0 leaves the choice to the system, and PortOf reads the chosen port back. Each
        // Listener can thus run without a port agreed beforehand.
        EXPECT_EQ(server.Listen("127.0.0.1", 0, 5), 0);
        port = PortOf(server);
        // The callback keeps this, so a Listener must stay where it was constructed and must not
        // be copied or moved while its server runs.
        server.onAcceptedClient = [this](Rec *c) {
            c->onRequest = answer;
            c->onReleaseRequest = [](Rec *r) { r->SendReleaseResponse(); };
        };
    }
    // The server's list keeps ownership; the pointer is null until a first peer has connected.
    Rec *Last() { return server.accepted.empty() ? nullptr : server.accepted.back().get(); }
};

// Accepts every context with its first transfer syntax; the first P-DATA-TF
// that follows ends the association with an abort.
void AcceptAll(Rec *c) {
    const YDicomAssociate &rq = c->m_RequestAssociate;
    YDicomAssociate ac(0);
    for (uint32_t i = 0; i < rq.GetPresentationCount(); ++i) {
        uint8_t id = rq.GetPresentation(i);
        // Result 0 accepts the context under the ID the requester chose. The abstract syntax is
        // left empty because an accept refers to it by that ID alone.
        ac.AddPresentation(id, 0, "");
        // An accepted context names one transfer syntax, so only the first proposed is taken. A
        // context proposed without any is answered without one.
        if (rq.GetTransferCount(id)) ac.AddTransfer(id, rq.GetTransfer(id, 0));
    }
    ac.SetImplementClass(1, "1.2.826.0.1.3680043.9.7777.1");
    EXPECT_EQ(c->SendAssociateAccept(&ac), 0);
}

// echoscu and storescu with several proposals: the request we read is the
// one they log they sent; our accept is taken and their first message
// arrives as P-DATA-TF.
TEST_F(NetDcmtk, TheirRequestsAsTheyLogThem) {
    std::string file = SampleFile();
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<std::vector<std::string>> runs = {
        {"echoscu", "-d", "-aet", "ECHO_ME", "-aec", "YORVEX"},
        {"echoscu", "-d", "--max-pdu", "4096", "-pts", "5", "-ppc", "3"},
        {"storescu", "-d", "-aet", "STORE_ME", "-aec", "ARCHIVE", "-R", "-xe", file},
        {"storescu", "-d", "-R", "-xs", "--max-pdu", "131072", file},
        {"storescu", "-d", "-R", "-xb", "--propose-deflated", file},
        {"storescu", "-d", "--max-pdu", "8192", file}, // every storage class
    };
    for (const auto &args : runs) {
        std::string what;
        for (const auto &a : args) what += a + " ";
        // A new listener per run means that Last() can only be the connection of this run's tool.
        Listener l(AcceptAll);
        std::vector<std::string> argv = args;
        argv.insert(argv.end() - (args[0] == "storescu" ? 1 : 0), {"127.0.0.1", std::to_string(l.port)});
        Child tool(argv, dir.File("tool.log"));
        // The first byte of a PDU is its type, and 4 is P-DATA-TF. Its arrival shows that the tool
        // took our accept and went on to send a message.
        ASSERT_TRUE(PumpUntil([&] { return l.Last() && !l.Last()->pdus.empty() && l.Last()->pdus.back()[0] == 4; }, 10000))
            << what << tool.Output();
        Rec *c = l.Last();
        c->SendAbort(PDU_ABORT_SOURCE_USER, PDU_ABORT_REASON_UNKNOWN);
        // The tool is cut off by our abort, so its exit code says nothing here. Waiting for its
        // end makes the log complete before it is parsed.
        tool.Finish(5000);
        Described sent;
        ASSERT_TRUE(ParseBlock(tool.Output(), "A-ASSOCIATE-RQ", &sent)) << what << tool.Output();
        Described ours = Describe(c->m_RequestAssociate, dir, false);
        EXPECT_EQ(ours.calling, sent.calling) << what;
        EXPECT_EQ(ours.called, sent.called) << what;
        EXPECT_EQ(ours.application, sent.application) << what;
        EXPECT_EQ(ours.implClass, sent.implClass) << what;
        EXPECT_EQ(ours.implVersion, sent.implVersion) << what;
        EXPECT_EQ(ours.maxPdu, sent.maxPdu) << what;
        // Compared on its own first because a failure prints both counts, while the comparison of
        // the whole lists below only says that they differ.
        EXPECT_EQ(ours.contexts.size(), sent.contexts.size()) << what;
        EXPECT_TRUE(ours.contexts == sent.contexts) << what;
        EXPECT_NE(tool.Output().find("Association Accepted"), std::string::npos) << what;
    }
}

// Each of our rejections is reported by echoscu with its result, source and
// reason.
TEST_F(NetDcmtk, OurRejectionsAsEchoscuReportsThem) {
    // text is what must appear in echoscu's log. It may hold two pieces joined by "\nD:?", which
    // are then looked for one by one.
    struct Case {
        uint8_t result, source, reason;
        const char *text;
    };
    const Case cases[] = {
        {1, 1, 1, "Result: Rejected Permanent, Source: Service User\nD:?Reason: No Reason"},
        {1, 1, 2, "Reason: App Context Name Not Supported"},
        {1, 1, 3, "Reason: Calling AE Title Not Recognized"},
        {2, 1, 7, "Result: Rejected Transient, Source: Service User"},
        {1, 2, 2, "Source: Service Provider (ACSE Related)"},
        {2, 3, 1, "Reason: Temporary Congestion"},
        {2, 3, 2, "Reason: Local Limit Exceeded"},
    };
    for (const Case &k : cases) {
        // the reject sent, this side closes (the requester may wait for that)
        Listener l([&](Rec *c) {
            // k is captured by reference; the listener lives inside the loop body, so the case
            // outlasts each call.
            c->SendAssociateReject(k.result, k.source, k.reason);
            c->onSent = [](Rec *r, uint8_t type) {
                // Closing only once the reject has been reported as sent keeps the close from
                // overtaking it.
                if (type == PDU_ASSOCIATE_REJECT) r->Close();
            };
        });
        Child tool({"echoscu", "-d", "127.0.0.1", std::to_string(l.port)}, dir.File("tool.log"));
        EXPECT_NE(tool.Finish(8000), 0);
        std::string out = tool.Output();
        std::string want = k.text;
        // For the first case the pieces are "Result: Rejected Permanent, Source: Service User" and
        // "Reason: No Reason"; q + 4 skips the line feed, 'D', ':' and '?'. Without the separator
        // the whole text is searched for.
        size_t q = want.find("\nD:?");
        bool ok = q == std::string::npos ? out.find(want) != std::string::npos
                                         : out.find(want.substr(0, q)) != std::string::npos &&
                                               out.find(want.substr(q + 4)) != std::string::npos;
        EXPECT_TRUE(ok) << int(k.result) << " " << int(k.source) << " " << int(k.reason) << "\n" << out;
        EXPECT_NE(out.find("Association Rejected"), std::string::npos);
    }
}

} // namespace
