// Locks with keys, hyperlinks, user names and the small queries.
#include "ann_testkit.h"

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace locks_test {

using namespace anntest;

namespace {

// Owns the container a test hangs its objects on. The tests free nothing but this root, so handles
// got from Item must not be used once the Tree has gone out of scope.
struct Tree {
    ANNHANDLE root = nullptr;
    Tree() {
        const ANNRECT r{0, 0, 200, 200};
        // A constructor cannot use ASSERT_EQ, which returns from the function, so a failed
        // creation is recorded here and the test runs on with a null root.
        EXPECT_EQ(Y_AnnCreateContainer(nullptr, &r, 1, &root), 1);
    }
    ~Tree() { Y_AnnDestroy(root, 0); }
};

int Locked(ANNHANDLE h) {
    // -1 is neither of the two lock states, so if the query fails without writing, the caller's
    // comparison with 0 or 1 fails as well.
    int v = -1;
    EXPECT_EQ(Y_AnnGetLocked(h, &v), 1);
    return v;
}

} // namespace

TEST(AnnLock, KeysCompareCaseSensitively) {
    // secondLock is null when the row locks once; result is what the unlock must return, and
    // lockedAfter the state it must leave. In the row "Secret", "Other", "Other" the unlock is
    // refused and the object stays locked.
    struct Case {
        const char *lockKey, *secondLock, *unlockKey;
        int result, lockedAfter;
    } cases[] = {
        {"Secret", nullptr, "Secret", 1, 0},
        {"Secret", nullptr, "secret", YX_ERR_ANN_LOCKED, 1},
        {"Secret", nullptr, "SECRET", YX_ERR_ANN_LOCKED, 1},
        {"Secret", nullptr, "Secret ", YX_ERR_ANN_LOCKED, 1},
        {"Secret", "Other", "Other", YX_ERR_ANN_LOCKED, 1}, // the first key stays
        {"Secret", "Other", "Secret", 1, 0},
        {"", nullptr, "", 1, 0}, // an empty key locks nothing
    };
    for (const Case &c : cases) {
        // A new tree for each row: four rows end with the object still locked, and since a first
        // key stays, that lock would spoil the next row.
        Tree t;
        ANNHANDLE r = Item(t.root, ANN_OBJECT_RECT);
        ASSERT_EQ(Y_AnnLock(r, c.lockKey, 0), 1);
        // The second lock reports 1 although its key is not taken, so the return value does not
        // tell whose key is in force; the unlock below does.
        if (c.secondLock) ASSERT_EQ(Y_AnnLock(r, c.secondLock, 0), 1);
        EXPECT_EQ(Y_AnnUnlock(r, c.unlockKey, 0), c.result) << c.lockKey << " / " << c.unlockKey;
        EXPECT_EQ(Locked(r), c.lockedAfter) << c.lockKey << " / " << c.unlockKey;
    }
}

// Two keys live in one tree here, which shows what a recursive unlock does with the objects whose
// key does not match.
TEST(AnnLock, WalksDeselectAndUnlockOnlyMatchingKeys) {
    Tree t;
    ANNHANDLE a = Item(t.root, ANN_OBJECT_RECT), b = Item(t.root, ANN_OBJECT_ELLIPSE),
              c = Item(t.root, ANN_OBJECT_NOTE);
    for (ANNHANDLE h : {a, b, c}) Y_AnnSetSelected(h, 1, 0);
    // selected, not the container, recursively: a and b get "one"
    Y_AnnSetSelected(c, 0, 0);
    // Of the three objects c was just deselected, so the selection filter leaves it out, and the
    // container filter spares the root. The checks below confirm both, besides the locks on a and
    // b.
    ASSERT_EQ(Y_AnnLock(t.root, "one", ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE), 1);
    int sel = -1;
    for (ANNHANDLE h : {a, b}) {
        EXPECT_EQ(Locked(h), 1);
        Y_AnnGetSelected(h, &sel);
        EXPECT_EQ(sel, 0); // locking deselects
    }
    EXPECT_EQ(Locked(c), 0);
    EXPECT_EQ(Locked(t.root), 0);
    // c gets a key of its own, so the next walk meets two objects that refuse "two" and one that
    // accepts it.
    ASSERT_EQ(Y_AnnLock(c, "two", 0), 1);
    // unlocking everything with "two": c opens, a and b stay locked, -148
    EXPECT_EQ(Y_AnnUnlock(t.root, "two", ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE), YX_ERR_ANN_LOCKED);
    // The refusals do not end the walk: c was added last and still opens, while the error is what
    // the whole call reports.
    EXPECT_EQ(Locked(a), 1);
    EXPECT_EQ(Locked(b), 1);
    EXPECT_EQ(Locked(c), 0);
    // c is already open and has no say in the result: an unlocked object does not turn the walk
    // into an error.
    EXPECT_EQ(Y_AnnUnlock(t.root, "one", ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE), 1);
    EXPECT_EQ(Locked(a), 0);

    // A null key is an error, unlike the empty key in the table above, which is accepted and locks
    // nothing.
    EXPECT_EQ(Y_AnnLock(a, nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnUnlock(a, nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnLock(nullptr, "k", 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetLocked(nullptr, &sel), YX_ERR_PARAMETER);
}

TEST(AnnHyperlink, TypesKeepOnlyTheirOwnFields) {
    Tree t;
    ANNHANDLE a = Item(t.root, ANN_OBJECT_BUTTON), b = Item(t.root, ANN_OBJECT_HOTSPOT);
    // 9 is none of the values expected below, so an output left unwritten shows up in the
    // comparisons.
    uint32_t type = 9, msg = 9, param = 9, len = 9;
    // Y_AnnGetHyperlink takes no buffer size, so the array must be large enough for the longest
    // link used here, 24 characters and the terminator.
    char text[64] = "unchanged";
    ASSERT_EQ(Y_AnnSetHyperlink(a, ANN_LINK_WEBPAGE, 7, 8, "http://example.invalid/a", 0), 1);
    ASSERT_EQ(Y_AnnGetHyperlink(a, &type, &msg, &param, text), 1);
    EXPECT_EQ(type, static_cast<uint32_t>(ANN_LINK_WEBPAGE));
    EXPECT_STREQ(text, "http://example.invalid/a");
    ASSERT_EQ(Y_AnnGetHyperlinkLen(a, &len), 1);
    // The length leaves out the terminator: 7 characters of scheme, 15 of host and 2 of path make
    // 24.
    EXPECT_EQ(len, 24u);

    // a type above 4 stops the walk at once: the first object keeps its link
    EXPECT_EQ(Y_AnnSetHyperlink(t.root, 5, 0, 0, "x", ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE), YX_ERR_NOT_AVAILABLE);
    // The message and parameter outputs may be null; the type output may not, as the end of this
    // test shows.
    ASSERT_EQ(Y_AnnGetHyperlink(a, &type, nullptr, nullptr, text), 1);
    EXPECT_EQ(type, static_cast<uint32_t>(ANN_LINK_WEBPAGE));

    // a message link clears the web address
    ASSERT_EQ(Y_AnnSetHyperlink(a, ANN_LINK_USERMSG, 0x4321, 77, "ignored", 0), 1);
    ASSERT_EQ(Y_AnnGetHyperlink(a, &type, &msg, &param, nullptr), 1);
    EXPECT_EQ(type, static_cast<uint32_t>(ANN_LINK_USERMSG));
    EXPECT_EQ(msg, 0x4321u);
    EXPECT_EQ(param, 77u);
    // A message link has no text at all, so asking for its length is an error. That differs from
    // the run link below, whose text is empty: there the call succeeds with 0.
    EXPECT_EQ(Y_AnnGetHyperlinkLen(a, &len), YX_ERR_NOT_AVAILABLE);
    ASSERT_EQ(Y_AnnSetHyperlink(a, ANN_LINK_RUN, 1, 2, nullptr, 0), 1);
    ASSERT_EQ(Y_AnnGetHyperlink(a, &type, &msg, &param, text), 1);
    // The buffer still held the web address, as the read before passed null for the text; the
    // empty string was therefore written by this call.
    EXPECT_STREQ(text, "");
    ASSERT_EQ(Y_AnnGetHyperlinkLen(a, &len), 1);
    EXPECT_EQ(len, 0u);

    // a walk over both
    ASSERT_EQ(Y_AnnSetHyperlink(t.root, ANN_LINK_RUN, 0, 0, "tool --flag", ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE), 1);
    // b had no link until now, so finding the text here proves that the walk went on past a.
    ASSERT_EQ(Y_AnnGetHyperlink(b, &type, &msg, &param, text), 1);
    EXPECT_STREQ(text, "tool --flag");

    EXPECT_EQ(Y_AnnGetHyperlink(a, nullptr, &msg, &param, text), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetHyperlinkLen(a, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetHyperlink(nullptr, 1, 0, 0, nullptr, 0), YX_ERR_PARAMETER);
}

// Links can hold command lines read from files: the library itself must not
// be able to start a program.
TEST(AnnHyperlink, LibraryImportsNoProgramStarter) {
    // dladdr gives the path of the loaded module that holds the function, so nm inspects the very
    // library under test.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&Y_AnnSetHyperlink), &info), 0);
    // The undefined dynamic symbols are those the library expects from other modules. Single
    // quotes keep a path with blanks in one argument.
    FILE *pipe = popen(("nm -D --undefined-only '" + std::string(info.dli_fname) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> imports;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        char name[400];
        // Symbol versions are cut off: "fork@VERSION" is stored as "fork". Without an '@', find
        // returns npos and substr keeps the whole name. The width 399 leaves room for the
        // terminator in name.
        if (std::sscanf(line, " U %399s", name) == 1) imports.insert(std::string(name).substr(0, std::string(name).find('@')));
    }
    ASSERT_EQ(pclose(pipe), 0) << "nm failed";
    // An empty or misread listing would pass the loop below without testing anything, so a
    // plausible number of imports is demanded first.
    ASSERT_GT(imports.size(), 20u);
    for (const char *f : {"system", "popen", "execl", "execlp", "execle", "execv", "execvp", "execve", "execvpe",
                          "fexecve", "posix_spawn", "posix_spawnp", "fork", "vfork", "WinExec", "ShellExecuteA",
                          "CreateProcessA"})
        EXPECT_EQ(imports.count(f), 0u) << f;
}

TEST(AnnUser, NamesChangeOnlyWhereTheOldOneMatches) {
    Tree t;
    ANNHANDLE a = Item(t.root, ANN_OBJECT_RECT), b = Item(t.root, ANN_OBJECT_RECT), c = Item(t.root, ANN_OBJECT_RECT);
    const uint32_t all = ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE;
    // b is named ahead of the walk, so the walk for nameless objects must pass it over.
    ASSERT_EQ(Y_AnnSetUser(b, nullptr, "Bob", 0), 1);
    // an empty old name names every object that has none
    ASSERT_EQ(Y_AnnSetUser(t.root, "", "Ann", all | ANN_FLAG_NOTCONTAINER), 1);
    // Collects the objects with the given user name in walk order. The callback has to be a plain
    // function pointer and cannot capture, so the vector travels through the void pointer.
    auto users = [&](const char *list) {
        std::vector<ANNHANDLE> v;
        Y_AnnEnumerate(
            t.root,
            [](ANNHANDLE h, void *u) {
                static_cast<std::vector<ANNHANDLE> *>(u)->push_back(h);
                return 1;
            },
            &v, all | ANN_FLAG_USER, list);
        return v;
    };
    EXPECT_EQ(users("Ann"), (std::vector<ANNHANDLE>{a, c}));
    EXPECT_EQ(users("Bob"), std::vector<ANNHANDLE>{b});
    // A name that matches nobody is no error: the call returns 1 and changes nothing.
    ASSERT_EQ(Y_AnnSetUser(t.root, "bob", "Carl", all), 1); // case matters
    EXPECT_EQ(users("Bob"), std::vector<ANNHANDLE>{b});
    ASSERT_EQ(Y_AnnSetUser(t.root, "Bob", nullptr, all), 1);
    EXPECT_EQ(users("Ann"), (std::vector<ANNHANDLE>{a, c}));
    // An empty name in the filter finds the nameless objects; the NOTTHIS flag in all keeps the
    // root out of the list.
    EXPECT_EQ(users(""), std::vector<ANNHANDLE>{b}); // b has no name again
    EXPECT_EQ(Y_AnnSetUser(nullptr, "", "x", 0), YX_ERR_PARAMETER);
}

TEST(AnnQueries, PointsItemsAndTheirErrors) {
    Tree t;
    ANNHANDLE first = nullptr;
    ASSERT_EQ(Y_AnnGetItem(t.root, &first), 1);
    // An empty container is not an error: the call succeeds and hands back null.
    EXPECT_EQ(first, nullptr);
    ANNHANDLE poly = Item(t.root, ANN_OBJECT_POLYLINE), rect = Item(t.root, ANN_OBJECT_RECT);
    ASSERT_EQ(Y_AnnGetItem(t.root, &first), 1);
    EXPECT_EQ(first, poly);
    // first still holds poly here, so the null expected next must have been written by the call.
    ASSERT_EQ(Y_AnnGetItem(rect, &first), 1);
    EXPECT_EQ(first, nullptr);
    // These coordinates are exact in binary, which allows the plain equality checks below.
    const ANNPOINT pts[3] = {{1.5, 2}, {30, -4}, {60.25, 5}};
    ASSERT_EQ(Y_AnnSetPoints(poly, pts, 3), 1);
    uint32_t n = 0;
    ASSERT_EQ(Y_AnnGetPointCount(poly, &n), 1);
    // Y_AnnGetPoints is given no buffer size, so the count must be right before it writes into the
    // four places of out.
    ASSERT_EQ(n, 3u);
    ANNPOINT out[4] = {};
    out[3] = {99, 99};
    ASSERT_EQ(Y_AnnGetPoints(poly, out), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].x, pts[i].x);
        EXPECT_EQ(out[i].y, pts[i].y);
    }
    EXPECT_EQ(out[3].x, 99); // nothing written past the count
    EXPECT_EQ(Y_AnnGetPoints(rect, out), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_AnnGetPointCount(rect, &n), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_AnnGetPoints(poly, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetPointCount(nullptr, &n), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetItem(t.root, nullptr), YX_ERR_PARAMETER);
}

// A locked object shows the lock icon while its flag says so; unlocked, or
// with the flag off, it paints as before.
TEST(AnnLock, LockedIconFollowsTheFlag) {
    Tree t;
    ANNHANDLE r = Item(t.root, ANN_OBJECT_RECT);
    const ANNRECT rc{20, 20, 140, 100};
    ASSERT_EQ(Y_AnnSetRect(r, &rc), 1);
    // Each call paints on a fresh canvas, so nothing of an earlier picture can leak into a
    // comparison.
    auto paint = [&] {
        DibCanvas c(200, 200);
        Y_AnnDraw(c.dc, nullptr, t.root);
        return c.Bytes();
    };
    const std::vector<uint8_t> plain = paint();
    ASSERT_EQ(Y_AnnLock(r, "k", 0), 1);
    const std::vector<uint8_t> locked = paint();
    // The later comparisons rest on this one: if the icon left no trace in the pixels, they would
    // hold whatever the flag did.
    EXPECT_NE(locked, plain);
    // The flag is cleared through the root, so the recursion is needed to reach r, which stays
    // locked meanwhile.
    ASSERT_EQ(Y_AnnShowLockedIcon(t.root, 0, ANN_FLAG_RECURSE), 1);
    EXPECT_EQ(paint(), plain);
    ASSERT_EQ(Y_AnnShowLockedIcon(r, 1, 0), 1);
    EXPECT_EQ(paint(), locked);
    ASSERT_EQ(Y_AnnUnlock(r, "k", 0), 1);
    // The flag is still on at this point, so the icon needs both the lock and the flag.
    EXPECT_EQ(paint(), plain);
    EXPECT_EQ(Y_AnnShowLockedIcon(nullptr, 1, 0), YX_ERR_PARAMETER);
}

} // namespace locks_test
