// The vector family over the vector kernel, the vector dialogs and the file
// engine: the drawing's life and its change notifications, the operations'
// forms, the object, layer and group wrappers, the vector files against
// ezdxf's drawings, and the vector dialogs over the platform's dialog scripts.
#include <yx/yxclasslib.h>
#include <yx/yxplugin.h>

#include "shell.h"
#include "slots.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// SetUp expects LoadLibraries to answer with exactly this mask, so one library that fails to load
// fails the set-up. TearDown unloads with the same mask and must stay in step with it.
constexpr unsigned long kLibs = YL_KERNEL | YL_FILE | YL_DISPLAY | YL_VECKERNEL | YL_VECDIALOGS;

class Loaded : public ::testing::Environment {
    void SetUp() override {
        ASSERT_EQ(YBase::LoadLibraries(kLibs), kLibs);
        // WasRecorded searches the error list over its whole depth. One call can record more than
        // one error, so a list of a single entry could lose the code a test looks for.
        YBase::SetErrorListDepth(16);
    }
    void TearDown() override { YBase::UnloadLibraries(kLibs); }
};
// The registration runs during static initialisation, before main starts the tests. GoogleTest
// takes ownership of the object and deletes it; the pointer exists so that the call has something
// to initialise. A fatal failure in this environment's SetUp keeps the tests from running at all.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// A file that cannot be opened gives an empty vector and no error. Callers that need the
// difference must check the step that wrote the file, as Dump does with the save's status.
std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using ChangeLog = std::vector<std::tuple<unsigned, unsigned, int>>;

// Logs the change hooks: (code, source, 0) for a start, (code, source,
// status) for an end; refuses the codes in refuse with -1058.
class Logged : public YVectorBase {
public:
    // The start is logged before the refusal is looked up, so a refused operation still leaves its
    // start entry. With 125 in refuse, Initialize leaves {125, 13, 0} in the log and the hook
    // returns -1058.
    int StartChanging(unsigned int code, unsigned int source) override {
        log.push_back({code, source, 0});
        return std::find(refuse.begin(), refuse.end(), code) != refuse.end() ? -1058 : 1;
    }
    void EndChanging(unsigned int code, unsigned int source, int status) override {
        // A start is logged with 0 in the third place, so an end that carried status 0 would look
        // the same. It is stored as -99999 instead, which makes such an end fail a comparison
        // visibly.
        log.push_back({code, source, status == 0 ? -99999 : status});
    }
    // The record is copied by value, so the references stay usable after the walk has ended.
    // PerLayer relies on this when it goes over the layers later.
    int EnumLayersCallBack(_VECTORHANDLE *, _VECTORLAYER *pLayer) override {
        layers.push_back(*pLayer);
        return 1;
    }
    int EnumObjectsCallBack(_VECTORHANDLE *, _VECTOROBJECT *pObject) override {
        objects.push_back(*pObject);
        // The object is stored before the count is compared, so stopAt = 2 leaves two objects in
        // the list and returns -7 at the second. The default 0 never matches, because the list
        // holds at least one object by then.
        return objects.size() == stopAt ? -7 : 1;
    }
    ChangeLog log;
    std::vector<unsigned> refuse;
    std::vector<_VECTORLAYER> layers;
    std::vector<_VECTOROBJECT> objects;
    size_t stopAt = 0;
};

// Each test gets a new folder and an empty error list, so neither files nor recorded errors carry
// over from one test to the next.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal. m_dir is assigned only once the folder exists.
        char dir[] = "/tmp/yxclvecXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        YBase::ClearErrorList();
    }
    void TearDown() override { Shell("rm -rf '" + m_dir + "'"); }
    std::string Path(const std::string &name) const { return m_dir + "/" + name; }
    // Runs a python3 program with ezdxf; its output.
    std::string Python(const std::string &program) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement.
        // Python, started below, therefore finds the complete program on disk.
        std::ofstream(Path("p.py")) << "import ezdxf, sys\n" << program;
        int rc = 0;
        // Error output is merged into the result so that a traceback shows up in the failure
        // message. It also means that a warning printed by Python becomes part of the text that
        // callers compare or parse.
        const std::string out = Shell("/usr/bin/python3 '" + Path("p.py") + "' 2>&1", &rc);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
    // The kernel's dump of a drawing.
    std::vector<uint8_t> Dump(_VECTORHANDLE *pVector) {
        // Each call overwrites the same file, but the bytes are read back before the function
        // returns. Two calls in one comparison therefore do not disturb each other.
        const std::string file = Path("dump.vec");
        EXPECT_EQ(_pY_VecSaveFile(file.c_str(), pVector, FILE_VECTOR_DUMP, nullptr), 1);
        return ReadBytes(file);
    }
    std::string m_dir;
};

// A drawing with an active layer "A" and the given lines on it.
void Lines(YVectorBase &d, int n) {
    YVectorLayer layer;
    _VECTORLAYERDESC desc;
    // The description is read first and then changed, so that the fields other than the name keep
    // the values a new layer starts with.
    layer.GetLayerDesc(&desc);
    strcpy(desc.szName, "A");
    layer.SetLayerDesc(&desc);
    ASSERT_EQ(d.AddLayer(&layer, 0), 1);
    // The lines below are added through the drawing and name no layer, so a layer has to be active
    // before the loop. With n = 0 this is all the function leaves behind, which several tests use
    // as their starting point.
    ASSERT_EQ(d.SetActiveLayer(&layer), 1);
    for (int i = 0; i < n; ++i) {
        _VECTORLINE line;
        YVectorLine::DefaultRecord(&line);
        line.Point[0] = _VECTORPOINT{double(i), 0, 0, 0};
        line.Point[1] = _VECTORPOINT{double(i), 10, 0, 0};
        YVectorLine wrapper(&line);
        // A failing ASSERT in a helper returns from the helper alone. The calling test goes on
        // with fewer lines, with the failure already reported.
        ASSERT_EQ(d.AddObject(&wrapper), 1);
    }
}

// The whole list is searched and not just entry 0, because other errors may have been recorded
// after the wanted one. Call ClearErrorList before the step under test, or an older entry can
// satisfy the search.
bool WasRecorded(int code) {
    for (UINT i = 0; i < YBase::GetErrorListDepth(); ++i)
        if (YBase::GetErrorFromList(i) == code) return true;
    return false;
}

// What the kernel answers for an enumeration without a callback.
int Unwatched(YVectorBase &d) { return _pY_VecEnumObjects(d.GetHandle(), nullptr, nullptr, 0); }

// Counts in one of two ways. A Logged drawing is counted through its own callback, which empties
// its object list, leaves callbacks enabled and obeys stopAt. Other drawings go straight to the
// kernel with a lambda that adds one through the user pointer and returns 1 to continue.
int CountObjects(YVectorBase &d) {
    Logged *logged = dynamic_cast<Logged *>(&d);
    if (logged) {
        logged->objects.clear();
        logged->EnableCallBack(1);
        d.EnumObjects(0);
        return int(logged->objects.size());
    }
    int n = 0;
    _pY_VecEnumObjects(
        d.GetHandle(), [](_VECTORHANDLE *, _VECTOROBJECT *, void *p) { return ++*static_cast<int *>(p), 1; }, &n, 0);
    return n;
}

// ---- the drawing's life --------------------------------------------------------

TEST(VectorBase, SlotsFollowTheTable) {
    // the drawing's destructor is at 26, the files' at 7; the wrappers have
    // none in their tables
    auto fix = [](auto m) { return Slot<26>(m); };
    // No table here reaches entry 1000, so the correction for the destructor's two entries never
    // applies and the raw entry number comes back. That suits the wrappers, whose tables hold no
    // destructor.
    auto slot = [](auto m) { return Slot<1000>(m); };
    EXPECT_EQ(fix(&YVectorBase::Dialog), 1u);
    EXPECT_EQ(fix(&YVectorBase::BarCode), 16u);
    EXPECT_EQ(fix(&YVectorBase::Initialize), 17u);
    EXPECT_EQ(fix(&YVectorBase::VectorEventProcCallBack), 22u);
    EXPECT_EQ(fix(&YVectorBase::EventOn), 25u);
    // First slot behind the destructor, which fills entries 26 and 27. With 8-byte pointers the
    // member sits in entry 28, so its pointer holds 1 + 28 * 8 = 225; (225 - 1) / 8 = 28 is
    // greater than 26, and Slot returns 27. EventOn above lies before the destructor and keeps its
    // entry number.
    EXPECT_EQ(fix(&YVectorBase::StartChanging), 27u);
    EXPECT_EQ(fix(&YVectorBase::IsAlwaysEndNotification), 32u);
    // Save is overloaded, so the cast names the one signature whose slot is wanted; the template
    // could not deduce its argument from the bare name.
    EXPECT_EQ(fix(static_cast<int (YVectorBase::*)(int, _SAVEFILEOPTION *)>(&YVectorBase::Save)), 36u);
    EXPECT_EQ(fix(&YVectorBase::Copy), 44u);
    EXPECT_EQ(fix(&YVectorBase::Reset), 63u);
    EXPECT_EQ(fix(&YVectorBase::EnumVertices), 78u);
    EXPECT_EQ(fix(&YVectorBase::HitTest), 91u);
    EXPECT_EQ(fix(&YVectorBase::EnumLayers), 105u);
    EXPECT_EQ(fix(&YVectorBase::EnumObjects), 119u);
    EXPECT_EQ(fix(&YVectorBase::AddObject), 127u);
    EXPECT_EQ(slot(&YVectorLayer::EnumObjects), 7u);
    EXPECT_EQ(slot(&YVectorGroup::EnumObjects), 8u);
    EXPECT_EQ(slot(static_cast<int (YVectorLine::*)(_VECTORLINE *)>(&YVectorLine::UnlockObject)), 4u);
    EXPECT_EQ(slot(&YVectorClone::SetGroup), 5u);
    EXPECT_EQ(slot(&YVectorDialog::DoModalVectorEditObject), 16u);
    // The file classes have their destructor at 7. LoadFile therefore sits in entry 9 of the table
    // and is reported as slot 8.
    auto fileSlot = [](auto m) { return Slot<7>(m); };
    EXPECT_EQ(fileSlot(&YVectorFile::LoadFile), 8u);
    EXPECT_EQ(fileSlot(&YVectorFile::SaveFile), 12u);
    EXPECT_EQ(fileSlot(&YVectorMemoryFile::SaveMemory), 9u);
}

TEST(VectorBase, AllocatedFreedAndInitialisedAgain) {
    YVectorBase d;
    EXPECT_EQ(d.IsAllocated(), 1);
    // The starting value is neither 0 nor 1, so the check below also proves that the call wrote
    // its result.
    unsigned int empty = 9;
    EXPECT_EQ(d.IsEmpty(&empty), 1);
    EXPECT_EQ(empty, 1u);
    EXPECT_EQ(d.Free(), 1);
    EXPECT_EQ(d.IsAllocated(), 0);
    const RECT r{0, 0, 10, 10};
    EXPECT_EQ(d.SetViewport(&r), -1065);
    // Freeing a drawing that is already freed succeeds, so callers need not ask IsAllocated first.
    EXPECT_EQ(d.Free(), 1);
    YBase::ClearErrorList();
    // On a freed drawing the call still returns 1, and the problem shows only in the error list.
    // SetViewport above returns -1065 itself. Both conventions are pinned here, so a change to
    // either one is noticed.
    EXPECT_EQ(d.IsEmpty(&empty), 1);
    EXPECT_TRUE(WasRecorded(-1065));
    // the forms on a drawing that is not allocated
    EXPECT_EQ(d.GetPalette(), nullptr);
    EXPECT_EQ(d.SetLocked(1), 1);
    unsigned int is3d = 7;
    YBase::ClearErrorList();
    EXPECT_EQ(d.Is3D(&is3d), 1); // the kernel is asked all the same
    EXPECT_NE(is3d, 7u);
    EXPECT_TRUE(WasRecorded(-1065));
    EXPECT_EQ(d.GetViewMode(), -1065);
    YVectorBase other;
    EXPECT_EQ(d.Copy(other, 0), -1002);
    EXPECT_EQ(d.Initialize(), 1);
    EXPECT_EQ(d.IsAllocated(), 1);
    EXPECT_EQ(d.SetViewport(&r), 1);
    // the initialised drawing still reports to the object
    EXPECT_EQ(d.GetHandle()->pfnCallback, &YVectorBase::VectorEventProcCS);
    EXPECT_EQ(d.GetHandle()->pUserData, &d);
}

TEST(VectorBase, CompanionsAreKeptAndBound) {
    YVectorBase d;
    // Both accessors answer null until a companion has been made. VectorFile below creates one on
    // the first call and returns the same pointer on the second, so the drawing keeps it.
    EXPECT_EQ(d.Dialog(), nullptr);
    EXPECT_EQ(d.File(), nullptr);
    YBase *file = d.VectorFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(d.VectorFile(), file);
    auto *object = dynamic_cast<YVectorObject *>(d.VectorObject());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetVector(), &d);
    EXPECT_EQ(dynamic_cast<YVectorLayer *>(d.VectorLayer())->GetVector(), &d);
    EXPECT_EQ(dynamic_cast<YVectorDialog *>(d.VectorDialog())->GetVector(), &d);
    EXPECT_EQ(dynamic_cast<YVectorMemoryFile *>(d.VectorMemoryFile())->GetVector(), &d);
    // the file shares the name both ways while sharing is on
    d.SetFileName("a.dxf");
    auto *vf = dynamic_cast<YVectorFile *>(d.VectorFile());
    EXPECT_STREQ(vf->GetFileName(), "a.dxf");
    vf->SetFileName(const_cast<char *>("b.dxf"));
    char name[32];
    unsigned int size = sizeof name;
    EXPECT_EQ(d.GetFileName(name, &size), 1);
    EXPECT_STREQ(name, "b.dxf");
    d.EnableFileName(0);
    vf->SetFileName(const_cast<char *>("c.dxf"));
    // The size is both input and output. The previous call left 6 in it, the length of "b.dxf"
    // with its terminator, so the full capacity has to be set again before the next call.
    size = sizeof name;
    d.GetFileName(name, &size);
    EXPECT_STREQ(name, "b.dxf");
}

TEST(VectorBase, FileNamesAreCutAndNeverOverrunABuffer) {
    YVectorBase d;
    // 300 characters go in and a size of 261 comes out, which counts the terminator: the name was
    // cut to 260 characters.
    const std::string longName(300, 'n');
    d.SetFileName(longName.c_str());
    unsigned int size = 0;
    EXPECT_EQ(d.GetFileName(nullptr, &size), 1);
    EXPECT_EQ(size, 261u);
    YBase::ClearErrorList();
    d.SetFileName("");
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    const std::string name = "drawing.dxf";
    d.SetFileName(name.c_str());
    YVectorFile file(&d);
    // "drawing.dxf" has 11 characters, so the capacities tried are 0, 11 and 12. Eleven is the
    // case that matters most: the characters fit but the terminator does not, and the call must
    // refuse without writing.
    for (unsigned int capacity : {0u, unsigned(name.size()), unsigned(name.size()) + 1}) {
        SCOPED_TRACE(capacity);
        // the buffer is exactly the capacity: anything past it is caught
        std::vector<char> buffer(capacity ? capacity : 1, '#');
        const bool fits = capacity == name.size() + 1;
        for (int which = 0; which < 2; ++which) {
            // Refilled for both getters, so that the second one cannot pass on what the first one
            // wrote.
            std::fill(buffer.begin(), buffer.end(), '#');
            unsigned int n = capacity;
            YBase::ClearErrorList();
            // The two getters report success differently: the drawing returns 1, the file object
            // the length with the terminator, here 12. Both store the needed size in n whether or
            // not the name fitted.
            const int r = which == 0 ? d.GetFileName(buffer.data(), &n) : file.GetFileName(buffer.data(), &n);
            EXPECT_EQ(n, name.size() + 1);
            if (fits) {
                EXPECT_EQ(r, which == 0 ? 1 : int(name.size()) + 1);
                EXPECT_EQ(std::string(buffer.data()), name);
            } else {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(buffer[0], '#');
                EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
            }
        }
    }
    unsigned int n = 5;
    EXPECT_EQ(d.GetFileName(nullptr, nullptr), -1002);
    EXPECT_EQ(file.GetFileName(nullptr, &n), 0);
    EXPECT_EQ(n, name.size() + 1);
}

// Drawings, layers and groups share the dictionary with the bitmap objects:
// a list's end walks it for the bitmap objects alone.
TEST(VectorBase, BitmapListsPassOverTheVectorObjects) {
    // The layer and the drawing are created before the list and outlive it, so both are registered
    // when the list's end walks the dictionary.
    auto layer = std::make_unique<YVectorLayer>();
    auto drawing = std::make_unique<YVectorBase>();
    YBitmapBase view;
    {
        // The inner scope ends the list while view still shows one of its items. The check after
        // the scope expects view to be unallocated, which shows that the walk did reach the bitmap
        // object it was looking for.
        YBitmapList list;
        ASSERT_EQ(list.Create(), 1);
        YBitmapBase item;
        ASSERT_EQ(_pY_InitBitmap(item.GetHandle(), 8, 8, 24), 1);
        ASSERT_EQ(_pY_AllocateBitmap(item.GetHandle(), 1), 1);
        ASSERT_EQ(list.InsertItem(&item, 0), 1);
        ASSERT_EQ(list.GetItem(0, &view, 0), 1);
    }
    EXPECT_EQ(view.IsAllocated(), 0);
    // Reading the layer's description afterwards shows that the walk left this vector object
    // intact.
    EXPECT_EQ(layer->GetStoredDesc()->bVisible, 1);
}

// ---- notification ---------------------------------------------------------------

TEST(VectorNotify, OperationsGiveTheirCodes) {
    Logged d;
    Lines(d, 2);
    d.log.clear();
    // off by default: no hook at all
    d.SetBackgroundColor(0x123456);
    EXPECT_TRUE(d.log.empty());
    // Switched on only after the drawing has been filled, so the layer and the lines added by
    // Lines stay out of the log.
    d.EnableChangeNotification(1);
    const _VECTORPOINT r{10, 0, 0, 0};
    const RECT vp{0, 0, 100, 50};
    // One operation with the exact log it must leave. Each entry is code, source and status, with
    // status 0 for a start.
    struct Case {
        const char *what;
        std::function<int()> run;
        ChangeLog want;
    } cases[] = {
        {"background", [&] { return d.SetBackgroundColor(0xFF); }, {{148, 13, 0}, {148, 13, 1}}},
        {"viewport", [&] { return d.SetViewport(&vp); }, {{151, 13, 0}, {151, 13, 1}}},
        {"rotation", [&] { return d.SetRotation(&r, nullptr, 0); }, {{142, 13, 0}, {142, 13, 1}}},
        // only the reset's own events reach the hooks
        {"reset", [&] { return d.Reset(VECTOR_RESET_ALL); }, {{0, 13, 0}, {0, 13, 1}}},
        {"own handle", [&] { return d.SetHandle(d.GetHandle(), 1); }, {}},
        // a copy tells its start, but its end comes with the switch off
        {"copy", [&] {
             YVectorBase other;
             return d.Copy(other, 0);
         }, {{124, 13, 0}}},
        {"no handle", [&] { return d.SetHandle(nullptr, 1); }, {{123, 13, 0}, {123, 13, 1}}},
        {"initialise", [&] { return d.Initialize(); }, {{125, 13, 0}, {125, 13, 1}}},
        {"realize", [&] {
             YBitmapBase b;
             _pY_InitBitmap(b.GetHandle(), 16, 16, 24);
             _pY_AllocateBitmap(b.GetHandle(), 1);
             return d.Realize(b, 1);
         }, {{154, 13, 0}, {154, 13, 1}}},
    };
    // The cases share one drawing and run in the order written, so each starts from the state its
    // predecessors left. The order matters near the end: the drawing gives up its handle, is
    // initialised again and only then is realized into a bitmap.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.log.clear();
        EXPECT_EQ(c.run(), 1);
        EXPECT_EQ(d.log, c.want);
        // Each start the kernel counts must be matched by an end. A count left above zero would
        // carry over into the next case.
        EXPECT_EQ(d.GetHandle()->nNesting, 0);
    }
}

TEST_F(Scratch, FailuresEndOnlyWithAlwaysEndAndRefusalsStop) {
    Logged d;
    Lines(d, 3);
    d.EnableChangeNotification(1);
    const std::string missing = Path("missing.dxf");
    for (UINT always : {0u, 1u}) {
        SCOPED_TRACE(always);
        d.EnableAlwaysEndNotification(always);
        d.log.clear();
        // The switch changes only what is logged. With it off the failed load leaves just the
        // start {184, 13, 0}; with it on an end follows that carries the same status Load returns.
        const int s = d.Load(const_cast<char *>(missing.c_str()), nullptr, nullptr);
        EXPECT_NE(s, 1);
        ChangeLog want{{184, 13, 0}};
        if (always) want.push_back({184, 13, s});
        EXPECT_EQ(d.log, want);
        char name[8];
        unsigned int size = sizeof name;
        EXPECT_EQ(d.GetFileName(name, &size), 0); // the old (empty) name
    }
    // a refused initialisation leaves the drawing as it was
    d.refuse = {125};
    d.log.clear();
    EXPECT_EQ(d.Initialize(), -1058);
    // The loop above leaves the always-end switch on, and still no end follows. A refused start
    // counts as an operation that never began, unlike one that began and failed.
    EXPECT_EQ(d.log, (ChangeLog{{125, 13, 0}}));
    // (the failed load freed the drawing first)
    Lines(d, 3);
    d.refuse = {125};
    EXPECT_EQ(d.Initialize(), -1058);
    // The three lines are still there, so the refusal took effect before Initialize discarded
    // anything.
    EXPECT_EQ(CountObjects(d), 3);
    // a refused opening of the object's own event stops the load and keeps
    // the kernel's nesting balanced
    d.refuse = {184};
    d.log.clear();
    EXPECT_EQ(d.Load(const_cast<char *>(missing.c_str()), nullptr, nullptr), -1058);
    EXPECT_EQ(d.log, (ChangeLog{{184, 13, 0}}));
    EXPECT_EQ(d.GetHandle()->nNesting, 0);
    // A load of the same missing file emptied the drawing earlier in this test. Here the objects
    // survive, which shows that the hook is asked before the drawing is freed.
    EXPECT_EQ(CountObjects(d), 3);
    d.refuse.clear();
    d.log.clear();
    // An ordinary operation after the refusals must log exactly one start and one end again, so no
    // suppressed or half-open state was left behind.
    d.SetBackgroundColor(1);
    EXPECT_EQ(d.log, (ChangeLog{{148, 13, 0}, {148, 13, 1}}));
    // a refused kernel event is the operation's status
    d.refuse = {151};
    const RECT vp{0, 0, 9, 9};
    EXPECT_EQ(d.SetViewport(&vp), -1058);
}

TEST(VectorNotify, EnumerationsCallBackOnlyWhenEnabled) {
    Logged d;
    Lines(d, 4);
    d.objects.clear();
    // With callbacks off the walk is made without a callback, so the expected status is taken from
    // the kernel itself and not written as a number.
    EXPECT_EQ(d.EnumObjects(0), Unwatched(d));
    EXPECT_TRUE(d.objects.empty());
    d.EnableCallBack(1);
    EXPECT_EQ(d.EnumObjects(0), 1);
    EXPECT_EQ(d.objects.size(), 4u);
    d.objects.clear();
    d.stopAt = 2;
    // The callback's -7 ends the walk at the second of four objects and comes back unchanged as
    // the status of EnumObjects.
    EXPECT_EQ(d.EnumObjects(0), -7);
    EXPECT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(d.EnumLayers(), 1);
    EXPECT_EQ(d.layers.size(), 1u);
    // a trampoline given an object that is not registered stops the kernel
    int stranger = 0;
    // The address of a plain int stands in for the object pointer. The static callback has to look
    // the pointer up among the registered objects before it uses it, and answers -1059 when it is
    // not there.
    EXPECT_EQ(YVectorBase::EnumObjectsCS(d.GetHandle(), nullptr, &stranger), -1059);
}

// ---- operations ------------------------------------------------------------------

TEST(VectorOps, PaintAndRealizeEqualTheKernelOnTheSameRecord) {
    constexpr int W = 120, H = 80;
    YVectorBase d;
    Lines(d, 5);
    _VECTORCIRCLE circle;
    YVectorCircle::DefaultRecord(&circle);
    circle.Point = _VECTORPOINT{20, 5, 0, 0};
    circle.Radius = 4;
    circle.Brush.LogBrush.lbColor = 0x2040C0;
    YVectorCircle c(&circle);
    ASSERT_EQ(d.AddObject(&c), 1);
    const RECT vp{0, 0, W, H};
    ASSERT_EQ(d.SetViewport(&vp), 1);
    // Drawing needs an engine on the handle. The null window is enough here because both paints go
    // to memory device contexts.
    ASSERT_EQ(d.AttachToWindow(nullptr, VECTOR_ENGINE_GDI, 1), 1);
    // A memory device context with a 32-bit bitmap whose pixels can be read directly. One is
    // painted by the class and one by the kernel, so the two results can be compared pixel by
    // pixel.
    struct Surface {
        HDC dc;
        HBITMAP bmp;
        HGDIOBJ old;
        uint32_t *bits = nullptr;
        Surface() {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = W;
            // A negative height makes the bitmap top-down, so bits[0] is the top left pixel.
            bi.bmiHeader.biHeight = -H;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            void *p = nullptr;
            bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
            bits = static_cast<uint32_t *>(p);
            dc = CreateCompatibleDC(nullptr);
            old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
        }
        ~Surface() {
            // The old bitmap has to be selected back first, because GDI does not delete a bitmap
            // that is still selected into a device context.
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        }
        // Rows of 32-bit pixels need no padding, so the image is one block of 120 * 80 = 9600
        // values.
        std::vector<uint32_t> Pixels() const { return {bits, bits + W * H}; }
    } ours, theirs;
    ASSERT_EQ(d.Paint(ours.dc, 1), 1);
    ASSERT_EQ(_pY_VecPaintDC(theirs.dc, d.GetHandle(), W, H, nullptr, nullptr, &vp, nullptr, 1), 1);
    EXPECT_EQ(ours.Pixels(), theirs.Pixels());
    // Two blank surfaces would be equal as well. Requiring at least one pixel that differs from
    // the first rules that out.
    EXPECT_NE(std::count(ours.bits, ours.bits + W * H, ours.bits[0]), W * H); // something was drawn
    YBitmapBase a, b;
    for (YBitmapBase *x : {&a, &b}) {
        ASSERT_EQ(_pY_InitBitmap(x->GetHandle(), W, H, 24), 1);
        ASSERT_EQ(_pY_AllocateBitmap(x->GetHandle(), 1), 1);
        // Both bitmaps start from the same grey, so places the drawing leaves untouched compare
        // equal too.
        _pY_FillBitmap(x->GetHandle(), 0x808080);
    }
    ASSERT_EQ(d.Realize(a, 1), 1);
    ASSERT_EQ(_pY_VecRealize(b.GetHandle(), d.GetHandle(), 1), 1);
    const struct_YORL_Bitmap &ra = *a.GetHandle(), &rb = *b.GetHandle();
    ASSERT_EQ(ra.uDataSize, rb.uDataSize);
    ASSERT_NE(ra.pData, nullptr);
    EXPECT_EQ(memcmp(ra.pData, rb.pData, ra.uDataSize), 0);
}

TEST(VectorOps, LayersGroupsAndObjectsFillTheirWrappers) {
    YVectorBase d;
    Lines(d, 1);
    EXPECT_EQ(d.GetLayerCount(), 1);
    YVectorLayer found;
    ASSERT_EQ(d.GetLayerByName("A", &found), 1);
    _VECTORLAYERDESC desc;
    ASSERT_EQ(found.GetLayerDesc(&desc), 1);
    EXPECT_STREQ(desc.szName, "A");
    // A null wrapper gets a code of its own for each kind, -1070 for layers and -1083 for groups,
    // and not the general -1002.
    EXPECT_EQ(d.AddLayer(nullptr, 0), -1070);
    EXPECT_EQ(d.AddGroup(nullptr, 0), -1083);
    // a layer that never joined a drawing cannot be copied from
    YVectorLayer lone;
    EXPECT_EQ(d.CopyLayer(nullptr, &lone, 0), -1069);
    // a copy into a second drawing binds the destination there
    // a copy into a second drawing's active layer, and into a layer named
    // by a destination wrapper, which is then bound there
    YVectorBase e;
    EXPECT_EQ(e.CopyLayer(nullptr, &found, 0), -502); // no active layer yet
    Lines(e, 0);
    // Without a destination wrapper the copy goes into the active layer, which is why the same
    // call failed above before Lines gave the drawing one.
    ASSERT_EQ(e.CopyLayer(nullptr, &found, 0), 1);
    EXPECT_EQ(CountObjects(e), 1);
    YVectorLayer copied;
    // The wrapper is not bound yet; its index alone names the destination, here the first layer of
    // e. CopyLayer then binds it, as the next check shows.
    copied.GetReference()->nIndex = 0;
    ASSERT_EQ(e.CopyLayer(&copied, &found, 0), 1);
    EXPECT_EQ(copied.GetVector(), &e);
    EXPECT_STREQ(copied.GetStoredDesc()->szName, "A");
    // The single line of the source layer has now been copied twice into the same layer of e, so
    // the count is 2.
    EXPECT_EQ(CountObjects(e), 2);
    // groups
    _VECTORGROUPDESC gd{};
    gd.nSize = sizeof gd;
    strcpy(gd.szName, "G");
    YVectorGroup group(&gd, nullptr);
    ASSERT_EQ(d.AddGroup(&group, 0), 1);
    EXPECT_EQ(d.GetGroupCount(), 1);
    YVectorGroup g2;
    ASSERT_EQ(d.GetGroupByIndex(0, &g2), 1);
    EXPECT_STREQ(g2.GetStoredDesc()->szName, "G");
    // objects: hit testing binds a plain wrapper to what it finds
    YVectorObject hit;
    const RECT vp{0, 0, 100, 100};
    d.SetViewport(&vp);
    // The middle of the line from (0, 0) to (0, 10). The viewport has to be set before the
    // conversion, since the physical point depends on it.
    _VECTORPOINT mid{0, 5, 0, 0};
    POINT at;
    ASSERT_EQ(d.LogicalToPhysical(&at, &mid), 1);
    ASSERT_EQ(d.HitTest(&at, &hit), 1);
    EXPECT_EQ(hit.GetType(), VECTOR_LINE);
    EXPECT_EQ(hit.GetVector(), &d);
    _VECTORLINE line;
    // The wrapper is a plain object, yet the lock fills the complete record of the kind it is
    // bound to, 108 bytes for a line. The caller must pass a buffer of that kind and not just the
    // common head.
    ASSERT_EQ(hit.LockObject(reinterpret_cast<_VECTOROBJECT *>(&line)), 1);
    EXPECT_EQ(line.Object.nSize, 108);
    EXPECT_EQ(hit.UnlockObject(reinterpret_cast<_VECTOROBJECT *>(&line)), 1);
    // copy into a layer of the second drawing, over a destination that held
    // a description of its own
    YVectorLine dest(nullptr);
    ASSERT_EQ(e.CopyObject(&copied, &dest, &hit), 1);
    EXPECT_EQ(dest.GetVector(), &e);
    // A destination created from a null record owns a description. Once it is bound to the copied
    // object that description is gone, and the wrapper works through the reference alone.
    EXPECT_EQ(dest.IsDescAllocated(), 0u);
    EXPECT_EQ(dest.IsValid(), 1);
    YVectorObject unfilled;
    EXPECT_EQ(d.AddObject(&unfilled), -1002);
}

// ---- the object wrappers --------------------------------------------------------

// Every kind as one row: its class through a maker.
struct KindRow {
    int kind;
    int size;
    // the object is destroyed as the kind it is: the destructors are not virtual
    std::function<std::shared_ptr<YVectorObject>()> make;
    // The typed LockObject and UnlockObject belong to the concrete class, so each row carries
    // functions that cast the wrapper and the record back to their own types.
    std::function<int(YVectorObject *, void *)> lock, unlock;
};

// make_shared remembers how to destroy a K even after the pointer becomes one to YVectorObject.
// This is what makes the shared base pointer work without a virtual destructor.
template <class K, class R> KindRow Row(int kind, int size) {
    return {kind, size, [] { return std::make_shared<K>(static_cast<R *>(nullptr)); },
            [](YVectorObject *o, void *r) { return static_cast<K *>(o)->LockObject(static_cast<R *>(r)); },
            [](YVectorObject *o, void *r) { return static_cast<K *>(o)->UnlockObject(static_cast<R *>(r)); }};
}

// The numbers are the kind and the size of its record in bytes. Some kinds share a record:
// polyline with polybezier, pie with chord. The stock row is written out because its lock and
// unlock go through the plain object record.
std::vector<KindRow> Kinds() {
    return {Row<YVectorVertex, _VECTORVERTEX>(1, 80), Row<YVectorLine, _VECTORLINE>(2, 108),
            Row<YVectorRectangle, _VECTORRECTANGLE>(3, 124), Row<YVectorPolyLine, _VECTORCURVEOPENED>(4, 60),
            Row<YVectorPolyBezier, _VECTORCURVEOPENED>(5, 60), Row<YVectorPolygon, _VECTORCURVECLOSED>(6, 80),
            Row<YVectorEllipse, _VECTORELLIPSE>(7, 112), Row<YVectorCircle, _VECTORCIRCLE>(8, 104),
            Row<YVectorArc, _VECTORARC>(9, 104), Row<YVectorEllipticalArc, _VECTORELLIPTICALARC>(10, 112),
            Row<YVectorPie, _VECTORPIE>(11, 120), Row<YVectorChord, _VECTORPIE>(12, 120),
            Row<YVectorPolyDraw, _VECTORPOLYDRAW>(13, 80), Row<YVectorText, _VECTORTEXT>(14, 184),
            Row<YVectorRaster, _VECTORRASTER>(15, 248),
            {16, 136, [] { return std::make_shared<YVectorStock>(nullptr); },
             [](YVectorObject *o, void *r) { return o->LockObject(static_cast<_VECTOROBJECT *>(r)); },
             [](YVectorObject *o, void *r) { return o->UnlockObject(static_cast<_VECTOROBJECT *>(r)); }},
            Row<YVectorClone, _VECTORCLONE>(17, 164)};
}

// Four points for the kinds that hold an array (a polybezier takes 3n + 1).
void GivePoints(int kind, void *record) {
    // The records store pointers to these arrays, so they must outlive this call and are static.
    // Four points satisfy the polybezier rule with n = 1: 3 * 1 + 1 = 4.
    static _VECTORPOINT pts[4] = {{0, 0, 0, 0}, {3, 6, 0, 0}, {6, 6, 0, 0}, {9, 0, 0, 0}};
    static uint8_t types[4] = {VECTOR_PT_MOVETO, VECTOR_PT_LINETO, VECTOR_PT_LINETO, VECTOR_PT_LINETO};
    switch (kind) {
    case VECTOR_POLYLINE:
    case VECTOR_POLYBEZIER: {
        auto *r = static_cast<_VECTORCURVEOPENED *>(record);
        r->Point = pts;
        r->PointCount = 4;
        break;
    }
    case VECTOR_POLYGON: {
        auto *r = static_cast<_VECTORCURVECLOSED *>(record);
        r->Point = pts;
        r->PointCount = 4;
        break;
    }
    case VECTOR_POLYDRAW: {
        auto *r = static_cast<_VECTORPOLYDRAW *>(record);
        r->Point = pts;
        r->PointCount = 4;
        r->PointType = types;
        break;
    }
    default: break;
    }
}

// Takes each kind through the same life: unbound with a default record, changed through lock and
// unlock, added to a layer, then locked and unlocked while bound. A new kind needs a row in Kinds
// and, if it holds an array, a case in GivePoints.
TEST(VectorObjects, EveryKindFromItsDefaultRecord) {
    YVectorBase d;
    Lines(d, 0);
    YVectorLayer layer;
    ASSERT_EQ(d.GetActiveLayer(&layer), 1);
    // a group with a line for the clones to show
    _VECTORGROUPDESC gd{};
    gd.nSize = sizeof gd;
    strcpy(gd.szName, "G");
    YVectorGroup group(&gd, nullptr);
    ASSERT_EQ(d.AddGroup(&group, 0), 1);
    YVectorLine inGroup(nullptr);
    ASSERT_EQ(group.AddObject(&inGroup), 1);
    for (const KindRow &k : Kinds()) {
        SCOPED_TRACE(k.kind);
        std::shared_ptr<YVectorObject> o = k.make();
        EXPECT_EQ(o->GetType(), k.kind);
        // A wrapper is valid only while it refers to an object in a drawing; a description of its
        // own is not enough. The same check turns to 1 after AddObject.
        EXPECT_EQ(o->IsValid(), 0);
        // One raw buffer serves each kind's record, so it needs the size of the largest and the
        // alignment of the doubles inside. head reads the common beginning of whichever record is
        // there.
        alignas(8) unsigned char record[kVectorDescBytes];
        const auto *head = reinterpret_cast<_VECTOROBJECT *>(record);
        if (k.kind != VECTOR_STOCK) {
            ASSERT_EQ(k.lock(o.get(), record), 1);
            EXPECT_EQ(head->nSize, k.size);
            EXPECT_EQ(head->nType, k.kind);
            EXPECT_EQ(head->nROP, 13);
            GivePoints(k.kind, record);
            if (k.kind == VECTOR_CLONE) {
                auto *clone = reinterpret_cast<_VECTORCLONE *>(record);
                EXPECT_EQ(clone->Scale.x, 1);
                EXPECT_EQ(clone->Rotation.z, 1);
                // The clone is given its group before it joins the layer. The group already
                // belongs to the drawing, so its reference is valid there.
                clone->Group = *group.GetReference();
            }
            EXPECT_EQ(k.unlock(o.get(), record), 1);
        }
        if (k.kind == VECTOR_LINE) {
            auto *line = reinterpret_cast<_VECTORLINE *>(record);
            EXPECT_EQ(line->Pen.nSize, 20);
            EXPECT_EQ(line->Pen.LogPen.lopnWidth.x, 1);
            EXPECT_EQ(line->Pen.LogPen.lopnColor, 0u);
        }
        if (k.kind == VECTOR_TEXT) EXPECT_STREQ(reinterpret_cast<_VECTORTEXT *>(record)->Font.LogFont.lfFaceName, "Arial");
        // rasters and stock shapes need a bitmap and a shape library first
        if (k.kind == VECTOR_RASTER || k.kind == VECTOR_STOCK) continue;
        ASSERT_EQ(layer.AddObject(o.get()), 1);
        EXPECT_EQ(o->IsValid(), 1);
        EXPECT_EQ(o->IsTypeValid(), 1);
        EXPECT_EQ(o->GetObjectReference()->nLayerIndex, layer.GetReference()->nIndex);
        ASSERT_EQ(k.lock(o.get(), record), 1);
        EXPECT_EQ(head->nType, k.kind);
        // Locks do not nest: a second lock on a bound object is refused with -1074, and so is an
        // unlock without a lock. The refused lock leaves the first one in force, since the unlock
        // after it succeeds.
        EXPECT_EQ(k.lock(o.get(), record), -1074);
        EXPECT_EQ(k.unlock(o.get(), record), 1);
        EXPECT_EQ(k.unlock(o.get(), record), -1074);
        if (k.kind == VECTOR_CLONE) {
            // a bound clone shows another group through its typed lock
            _VECTORGROUPDESC other{};
            other.nSize = sizeof other;
            strcpy(other.szName, "H");
            YVectorGroup second(&other, nullptr);
            ASSERT_EQ(d.AddGroup(&second, 0), 1);
            YVectorLine inSecond(nullptr);
            ASSERT_EQ(second.AddObject(&inSecond), 1);
            // SetGroup takes and releases the lock itself. The object is unlocked at this point,
            // and the lock that follows succeeds.
            ASSERT_EQ(static_cast<YVectorClone *>(o.get())->SetGroup(&second), 1);
            ASSERT_EQ(k.lock(o.get(), record), 1);
            EXPECT_EQ(reinterpret_cast<_VECTORCLONE *>(record)->Group.nIndex, second.GetReference()->nIndex);
            EXPECT_EQ(k.unlock(o.get(), record), 1);
        }
    }
}

TEST(VectorObjects, UnlockRefusalsAndTypes) {
    YVectorBase d;
    Lines(d, 0);
    _VECTORPOINT pts[3] = {{0, 0, 0, 0}, {5, 5, 0, 0}, {9, 0, 0, 0}};
    _VECTORCURVEOPENED rec;
    YVectorPolyLine::DefaultRecord(&rec);
    rec.Point = pts;
    rec.PointCount = 3;
    YVectorPolyLine free(&rec);
    // free-standing: a new array is taken as a deep copy
    _VECTORCURVEOPENED got;
    ASSERT_EQ(free.LockObject(&got), 1);
    // The wrapper copied the points when it was made, so the array it hands out is not the
    // caller's. The same holds below for the array of two points passed back through UnlockObject.
    EXPECT_NE(got.Point, pts);
    _VECTORPOINT two[2] = {{1, 1, 0, 0}, {2, 2, 0, 0}};
    got.Point = two;
    got.PointCount = 2;
    ASSERT_EQ(free.UnlockObject(&got), 1);
    ASSERT_EQ(free.LockObject(&got), 1);
    EXPECT_EQ(got.PointCount, 2);
    EXPECT_NE(got.Point, two);
    EXPECT_EQ(got.Point[1].x, 2);
    ASSERT_EQ(d.AddObject(&free), 1);
    // bound: the arrays must come back as they went
    ASSERT_EQ(free.LockObject(&got), 1);
    _VECTORPOINT *handed = got.Point;
    got.Point = two;
    // A refused unlock leaves the object locked. That is why the handed pointer can be put back
    // and the next unlock succeeds without another lock.
    EXPECT_EQ(free.UnlockObject(&got), -1073);
    got.Point = handed;
    got.Point[0].x = 42; // contents may change in place
    EXPECT_EQ(free.UnlockObject(&got), 1);
    ASSERT_EQ(free.LockObject(&got), 1);
    EXPECT_EQ(got.Point[0].x, 42);
    EXPECT_EQ(free.UnlockObject(&got), 1);
    // a rectangle wrapper bound to a line's reference refuses its type
    YVectorRectangle wrong(free.GetObjectReference(), &d);
    EXPECT_EQ(wrong.IsTypeValid(), 0);
    _VECTORRECTANGLE r;
    EXPECT_EQ(wrong.LockObject(&r), -1072);
    YVectorClone clone(nullptr);
    YVectorGroup g;
    EXPECT_EQ(clone.SetGroup(&g), -1072);
    EXPECT_EQ(clone.SetGroup(nullptr), -1002);
    YVectorLine lone(nullptr);
    // -1069 is the answer of a wrapper that is bound to no drawing. The later tests expect the
    // same code from wrappers whose drawing has been deleted.
    EXPECT_EQ(lone.DeleteObject(), -1069);
    // deleting unbinds
    ASSERT_EQ(free.DeleteObject(), 1);
    EXPECT_EQ(free.GetVector(), nullptr);
    EXPECT_EQ(free.IsValid(), 0);
}

// A rotated rectangle becomes a polygon: the wrapper stays bound to it and
// its typed lock refuses until the object is wrapped as a polygon.
TEST(VectorObjects, ARotatedRectangleBecomesAPolygon) {
    YVectorBase d;
    Lines(d, 0);
    _VECTORRECTANGLE rec;
    YVectorRectangle::DefaultRecord(&rec);
    rec.Point[1] = _VECTORPOINT{20, 10, 0, 0};
    YVectorRectangle r(&rec);
    ASSERT_EQ(d.AddObject(&r), 1);
    // A turn about the z axis. The sides are no longer parallel to the axes, so two corner points
    // cannot describe the shape and it needs its four corners.
    const _VECTORPOINT turn{0, 0, 30, 0};
    EXPECT_EQ(r.SetRotation(&turn, nullptr), 1);
    EXPECT_EQ(r.IsValid(), 1);
    EXPECT_EQ(r.IsTypeValid(), 0);
    EXPECT_EQ(r.GetObjectReference()->nType, VECTOR_POLYGON);
    _VECTORRECTANGLE back;
    EXPECT_EQ(r.LockObject(&back), -1072);
    // The reference already names the new kind, so wrapping it again as a polygon gives access to
    // the same object; the lock then reports four points.
    YVectorPolygon polygon(r.GetObjectReference(), &d);
    _VECTORCURVECLOSED poly;
    ASSERT_EQ(polygon.LockObject(&poly), 1);
    EXPECT_EQ(poly.PointCount, 4);
    EXPECT_EQ(polygon.UnlockObject(&poly), 1);
}

TEST(VectorObjects, WrappersOfADeletedDrawingLetGo) {
    // Created with new so that it can be deleted while the layer, line and group wrappers still
    // exist.
    auto *d = new YVectorBase;
    Lines(*d, 1);
    YVectorLayer layer;
    ASSERT_EQ(d->GetActiveLayer(&layer), 1);
    YVectorLine line(nullptr);
    ASSERT_EQ(layer.AddObject(&line), 1);
    _VECTORGROUPDESC gd{};
    gd.nSize = sizeof gd;
    strcpy(gd.szName, "G");
    YVectorGroup group(&gd, nullptr);
    ASSERT_EQ(d->AddGroup(&group, 0), 1);
    _VECTORLINE locked;
    // The lock is held on purpose when the drawing goes. The unlock afterwards must notice the
    // missing drawing and return -1069 instead of writing to a handle that no longer exists.
    ASSERT_EQ(line.LockObject(&locked), 1);
    delete d;
    EXPECT_EQ(line.UnlockObject(&locked), -1069);
    EXPECT_EQ(line.GetVector(), nullptr);
    EXPECT_EQ(line.SetTranslation(nullptr), -1069);
    EXPECT_EQ(layer.EmptyLayer(), -1069);
    EXPECT_EQ(layer.GetVector(), nullptr);
    EXPECT_EQ(group.DeleteGroupClones(0), -1069);
    EXPECT_EQ(group.EnumObjects(0), -1069);
}

// An enumeration whose callback deletes its own wrapper stops at the next item.
class SelfDeleting final : public YVectorLayer {
public:
    using YVectorLayer::YVectorLayer;
    int EnumObjectsCallBack(_VECTORHANDLE *, _VECTOROBJECT *) override {
        ++seen;
        // The object must come from new, and nothing may touch its members after this statement.
        // The counter is static so that the test can still read it.
        delete this;
        return 1;
    }
    static int seen;
};
int SelfDeleting::seen = 0;

TEST(VectorLayers, FreeStandingBoundAndEnumerated) {
    YVectorLayer lone;
    EXPECT_EQ(lone.DeleteLayer(), -1069);
    _VECTORLAYERDESC desc;
    ASSERT_EQ(lone.GetLayerDesc(&desc), 1);
    EXPECT_STREQ(desc.szName, "");
    EXPECT_EQ(desc.bVisible, 1);
    EXPECT_EQ(desc.bLocked, 0);
    YVectorLine line(nullptr);
    // Adding to a layer without a drawing gives -1002, while deleting such a layer gives -1069;
    // the two calls do not share one code for the unbound state.
    EXPECT_EQ(lone.AddObject(&line), -1002);
    EXPECT_EQ(lone.SetLayerDesc(nullptr), -1002);
    YVectorBase d;
    Lines(d, 3);
    auto *self = new SelfDeleting(static_cast<YVectorBase *>(nullptr));
    ASSERT_EQ(d.GetLayerByIndex(0, self), 1);
    self->EnableCallBack(1);
    // The layer holds three lines, but the callback runs once. At the second item the wrapper is
    // no longer registered, so the walk stops with -1059 and leaves the deleted object alone.
    EXPECT_EQ(self->EnumObjects(0), -1059);
    EXPECT_EQ(SelfDeleting::seen, 1);
    YVectorLayer layer;
    ASSERT_EQ(d.GetLayerByIndex(0, &layer), 1);
    // the switch off: the kernel's status for a walk without a callback
    EXPECT_EQ(layer.EnumObjects(0), _pY_VecEnumObjectsInLayer(d.GetHandle(), layer.GetReference(), nullptr, nullptr, 0));
    ASSERT_EQ(layer.EmptyLayer(), 1);
    EXPECT_EQ(CountObjects(d), 0);
}

// ---- files -----------------------------------------------------------------------

// The layers and their objects as the drawing's enumeration callbacks see them.
std::map<std::string, int> PerLayer(Logged &d) {
    std::map<std::string, int> counts;
    d.EnableCallBack(1);
    d.layers.clear();
    d.EnumLayers();
    for (_VECTORLAYER ref : d.layers) {
        YVectorLayer layer(&ref, &d);
        d.objects.clear();
        // the layer's objects through the drawing's own callback
        d.SetActiveLayer(&layer);
        int n = 0;
        d.EnumObjects(0);
        // Only objects whose layer index equals the current reference are counted, so objects of
        // other layers in the same walk do not matter.
        for (const _VECTOROBJECT &o : d.objects) n += o.nLayerIndex == ref.nIndex;
        counts[layer.GetStoredDesc()->szName] = n;
    }
    return counts;
}

class VectorFiles : public Scratch {
protected:
    void SetUp() override {
        // The base set-up has to come first, because Path builds on the folder it creates.
        Scratch::SetUp();
        m_dxf = Path("in.dxf");
        const std::string counts = Python(
            "doc = ezdxf.new('R2000')\n"
            "for n in ('walls', 'doors', 'notes'): doc.layers.add(n)\n"
            "blk = doc.blocks.new('MARK')\n"
            "blk.add_line((-2, 0), (2, 0))\n"
            "blk.add_circle((0, 0), 1)\n"
            "m = doc.modelspace()\n"
            "for i in range(7): m.add_line((i, 0), (i, 5), dxfattribs={'layer': 'walls'})\n"
            "m.add_lwpolyline([(0, 0), (10, 0), (10, 10)], dxfattribs={'layer': 'walls'})\n"
            "for i in range(3): m.add_circle((20 + 5 * i, 5), 2, dxfattribs={'layer': 'doors'})\n"
            "m.add_arc((40, 5), 3, 0, 120, dxfattribs={'layer': 'doors'})\n"
            "m.add_text('Hello', dxfattribs={'layer': 'notes', 'height': 2}).set_placement((0, 20))\n"
            "m.add_blockref('MARK', (50, 5), dxfattribs={'layer': 'notes'})\n"
            "m.add_line((0, 30), (5, 30))\n"
            "doc.saveas(sys.argv[1] if len(sys.argv) > 1 else '" + m_dxf + "')\n"
            "import collections\n"
            "c = collections.Counter(e.dxf.layer for e in m)\n"
            "for k, v in sorted(c.items()): print(k, v)\n");
        // Python prints one line per layer, its name and a count: 0 with 1, doors with 4, notes
        // with 2 and walls with 8, together 15 model space entities. The contents of the block are
        // not counted, only the one reference to it. Reading by words works because no layer name
        // contains a space.
        std::istringstream in(counts);
        std::string name;
        int n;
        while (in >> name >> n) m_counts[name] = n;
    }
    std::string m_dxf;
    std::map<std::string, int> m_counts;
};

TEST_F(VectorFiles, LoadFileGivesEzdxfsLayersAndEntities) {
    Logged d;
    Lines(d, 2);
    // what the drawing object keeps across a load: its engine and callback
    ASSERT_EQ(d.AttachToWindow(nullptr, VECTOR_ENGINE_GDI, 1), 1);
    // The pointer is kept from before the load, so the check afterwards proves that the same
    // engine survived and was not replaced by a new one.
    void *const engine = d.GetHandle()->pEngine;
    ASSERT_NE(engine, nullptr);
    YVectorFile file(&d, const_cast<char *>(m_dxf.c_str()));
    ASSERT_EQ(file.LoadFile(nullptr, nullptr), 1);
    EXPECT_EQ(d.GetHandle()->pEngine, engine);
    EXPECT_EQ(d.GetHandle()->pfnCallback, &YVectorBase::VectorEventProcCS);
    EXPECT_EQ(d.GetHandle()->nNesting, 0);
    // the loaded drawing equals the engine's own load of the file
    _VECTORHANDLE raw{};
    _pY_VecInit(&raw);
    ASSERT_EQ(_pY_VecLoadFile(m_dxf.c_str(), &raw, nullptr, nullptr), 1);
    _VECTORHANDLE mine{};
    _pY_VecInit(&mine);
    // Both sides go through the kernel's copy before they are dumped. A copy packs the pools anew,
    // so a dump of the raw load could differ in layout although the drawings are equal.
    ASSERT_EQ(_pY_VecCopy(&mine, d.GetHandle(), VECTOR_FLAGS_REPLACE), 1);
    _VECTORHANDLE theirs{};
    _pY_VecInit(&theirs);
    ASSERT_EQ(_pY_VecCopy(&theirs, &raw, VECTOR_FLAGS_REPLACE), 1);
    EXPECT_EQ(Dump(&mine), Dump(&theirs));
    for (_VECTORHANDLE *h : {&raw, &mine, &theirs}) _pY_VecFree(h);
    const std::map<std::string, int> ours = PerLayer(d);
    for (const auto &[name, n] : m_counts) {
        SCOPED_TRACE(name);
        // This has to be fatal: at() on the next line would throw for a layer that is not in the
        // map.
        ASSERT_TRUE(ours.count(name));
        EXPECT_EQ(ours.at(name), n);
    }
}

TEST_F(VectorFiles, FeedInRandomPiecesGivesTheSameDump) {
    // the engine's whole load straight into a record (a drawing object's
    // load hands a copy over, whose pools the kernel packs anew)
    _VECTORHANDLE whole{};
    _pY_VecInit(&whole);
    ASSERT_EQ(_pY_VecLoadFile(m_dxf.c_str(), &whole, nullptr, nullptr), 1);
    const std::vector<uint8_t> want = Dump(&whole);
    _pY_VecFree(&whole);
    const std::vector<uint8_t> bytes = ReadBytes(m_dxf);
    // The fixed seed cuts the file at the same places in each run, so a failure can be repeated.
    // The generator carries on from round to round, which gives each round other pieces.
    std::mt19937 rng(136);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Logged d;
        d.EnableChangeNotification(1);
        YVectorFile file(&d);
        YBuffer empty;
        EXPECT_EQ(file.FeedLoad(&empty), -1002);
        YBuffer one("x");
        // Data before StartFeedLoad is refused with -1021. Stopping without a start and starting
        // twice both succeed, so neither needs a guard in the caller.
        EXPECT_EQ(file.FeedLoad(&one), -1021);
        EXPECT_EQ(file.StopFeedLoad(), 1);
        ASSERT_EQ(file.StartFeedLoad(nullptr, nullptr), 1);
        EXPECT_EQ(file.StartFeedLoad(nullptr, nullptr), 1);
        size_t at = 0;
        while (at < bytes.size()) {
            // Pieces are 1 to 4000 bytes long and the last is cut to what remains, so tags and
            // numbers of the file may be split at arbitrary places.
            const size_t n = std::min(bytes.size() - at, size_t(1 + rng() % 4000));
            YBuffer piece(bytes.data() + at, n);
            ASSERT_EQ(file.FeedLoad(&piece), 1);
            at += n;
        }
        ASSERT_EQ(file.StopFeedLoad(), 1);
        EXPECT_EQ(d.IsAllocated(), 1);
        EXPECT_EQ(Dump(d.GetHandle()), want);
    }
}

TEST_F(VectorFiles, SavedDxfPassesEzdxfsAuditAndReloadsTheSame) {
    YVectorBase d;
    YVectorFile in(&d, const_cast<char *>(m_dxf.c_str()));
    ASSERT_EQ(in.LoadFile(nullptr, nullptr), 1);
    const std::string out = Path("out.dxf");
    YVectorFile save(&d, const_cast<char *>(out.c_str()));
    ASSERT_EQ(save.SaveFile(FILE_DXF, nullptr), 1);
    const std::string audit = Python("doc = ezdxf.readfile('" + out +
                                     "')\n"
                                     "a = doc.audit()\n"
                                     "print(len(a.errors))\n");
    // The whole output is compared, so the file must load in ezdxf and its audit must find no
    // errors.
    EXPECT_EQ(audit, "0\n");
    // text extents are measured anew at every load, so the reload is
    // compared by its layers and objects
    Logged reloaded, original;
    ASSERT_EQ(YVectorFile(&reloaded, const_cast<char *>(out.c_str())).LoadFile(nullptr, nullptr), 1);
    ASSERT_EQ(YVectorFile(&original, const_cast<char *>(m_dxf.c_str())).LoadFile(nullptr, nullptr), 1);
    EXPECT_EQ(PerLayer(reloaded), PerLayer(original));
    // memory round trip
    YVectorMemoryFile memory(&d);
    YBuffer buffer;
    ASSERT_EQ(memory.SaveMemory(&buffer, FILE_VECTOR_DUMP, nullptr), 1);
    EXPECT_EQ(memory.SaveMemory(nullptr, FILE_VECTOR_DUMP, nullptr), -1002);
    ASSERT_GT(buffer.GetSize(), 0u);
    YVectorBase back;
    YVectorMemoryFile backFile(&back);
    YBuffer empty;
    EXPECT_EQ(backFile.LoadMemory(empty, nullptr, nullptr), -1002);
    ASSERT_EQ(backFile.LoadMemory(buffer, nullptr, nullptr), 1);
    // The dump format is read back from memory, so the complete dumps can be compared here and not
    // only the layers and counts.
    EXPECT_EQ(Dump(back.GetHandle()), Dump(d.GetHandle()));
}

TEST_F(VectorFiles, AFailedLoadLeavesTheDrawing) {
    Logged d;
    ASSERT_EQ(YVectorFile(&d, const_cast<char *>(m_dxf.c_str())).LoadFile(nullptr, nullptr), 1);
    const std::vector<uint8_t> before = Dump(d.GetHandle());
    const std::string bad = Path("bad.dxf");
    std::ofstream(bad) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n";
    // Switched on after the good load, so the log holds nothing but the events of the failing one.
    d.EnableChangeNotification(1);
    d.EnableAlwaysEndNotification(1);
    YVectorFile file(&d, const_cast<char *>(bad.c_str()));
    const int s = file.LoadFile(nullptr, nullptr);
    EXPECT_NE(s, 1);
    EXPECT_EQ(d.log, (ChangeLog{{184, 13, 0}, {184, 13, s}}));
    EXPECT_EQ(Dump(d.GetHandle()), before);
    // a freed drawing takes no load until it is initialised again
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        YVectorBase freed;
        ASSERT_EQ(freed.Free(), 1);
        // One lambda stands for both ways into a load, through the drawing and through a file
        // object. Both must refuse a freed drawing with -1065 and both must work again after
        // Initialize.
        auto load = [&] {
            return way == 0 ? freed.Load(const_cast<char *>(m_dxf.c_str()), nullptr, nullptr)
                            : YVectorFile(&freed, const_cast<char *>(m_dxf.c_str())).LoadFile(nullptr, nullptr);
        };
        EXPECT_EQ(load(), -1065);
        ASSERT_EQ(freed.Initialize(), 1);
        ASSERT_EQ(load(), 1);
        EXPECT_EQ(freed.IsAllocated(), 1);
        // The input has 15 model space entities, so a count above 10 shows that the drawing was
        // really filled.
        EXPECT_GT(CountObjects(freed), 10);
    }
    // no name: nothing raised
    YVectorFile none(&d);
    d.SetFileName("x");
    none.SetVector(nullptr);
    d.log.clear();
    EXPECT_EQ(none.LoadFile(nullptr, nullptr), -1002);
    EXPECT_TRUE(d.log.empty());
}

// Counts the reads it serves; the rest goes to the default functions.
class CountingReads : public YVectorFile {
public:
    using YVectorFile::YVectorFile;
    // Counts the call and passes it on to the kernel library's own read function, found by name at
    // run time, so the load sees the same data as without redirection. If the function cannot be
    // found, -1 tells the loader that the read failed.
    int RedirectReadCallBack(YFILE hFile, void *pBuffer, uint32_t uCount) override {
        ++reads;
        auto *os = reinterpret_cast<int (*)(YFILE, void *, uint32_t)>(
            reinterpret_cast<void *>(GetProcAddress(YBase::m_hYxKrnDll, "Y_OsRead")));
        return os ? os(hFile, pBuffer, uCount) : -1;
    }
    // Must not be reached, because the test redirects reads alone. Returning -1 would also make
    // the load fail if it were.
    YFILE RedirectOpenCallBack(const char *, int, int) override {
        ++others;
        return -1;
    }
    int reads = 0, others = 0;
};

TEST_F(VectorFiles, RedirectedReadsGoThroughTheCallback) {
    YVectorBase d, plain;
    CountingReads file(&d, const_cast<char *>(m_dxf.c_str()));
    file.EnableRedirectIO(1);
    file.SetRedirectIOFlags(YREDIRECT_READ);
    ASSERT_EQ(file.LoadFile(nullptr, nullptr), 1);
    EXPECT_GT(file.reads, 0);
    EXPECT_EQ(file.others, 0);
    ASSERT_EQ(YVectorFile(&plain, const_cast<char *>(m_dxf.c_str())).LoadFile(nullptr, nullptr), 1);
    EXPECT_EQ(Dump(d.GetHandle()), Dump(plain.GetHandle()));
}

// ---- a client ---------------------------------------------------------------------

TEST_F(Scratch, AClientBuildsADrawingEzdxfReads) {
    YVectorBase drawing;
    for (const char *name : {"roads", "rivers"}) {
        _VECTORLAYERDESC desc{};
        desc.nSize = sizeof desc;
        desc.bVisible = 1;
        strcpy(desc.szName, name);
        YVectorLayer layer(&desc, nullptr);
        // The layer has to be added first: AddObject on the wrapper works only once the wrapper is
        // bound to a drawing.
        ASSERT_EQ(drawing.AddLayer(&layer, 0), 1);
        for (int i = 0; i < 3; ++i) {
            _VECTORLINE rec;
            YVectorLine::DefaultRecord(&rec);
            rec.Point[0] = _VECTORPOINT{double(i), 0, 0, 0};
            rec.Point[1] = _VECTORPOINT{double(i), 10, 0, 0};
            YVectorLine line(&rec);
            ASSERT_EQ(layer.AddObject(&line), 1);
        }
        _VECTORCIRCLE rec;
        YVectorCircle::DefaultRecord(&rec);
        rec.Point = _VECTORPOINT{50, 50, 0, 0};
        rec.Radius = 7;
        YVectorCircle circle(&rec);
        ASSERT_EQ(layer.AddObject(&circle), 1);
    }
    const std::string out = Path("client.dxf");
    ASSERT_EQ(drawing.Save(const_cast<char *>(out.c_str()), FILE_DXF, nullptr), 1);
    // The entities are sorted by layer and then by type, so the expected text does not depend on
    // the order in which they were written to the file.
    const std::string seen = Python("doc = ezdxf.readfile('" + out +
                                    "')\n"
                                    "for e in sorted(doc.modelspace(), key=lambda e: (e.dxf.layer, e.dxftype())):\n"
                                    "    print(e.dxf.layer, e.dxftype())\n");
    EXPECT_EQ(seen, "rivers CIRCLE\nrivers LINE\nrivers LINE\nrivers LINE\n"
                    "roads CIRCLE\nroads LINE\nroads LINE\nroads LINE\n");
}

// ---- dialogs ----------------------------------------------------------------------

struct Script {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    // Registers this object's own address with the platform's test hook, so a Script must stay
    // where it was created. The destructor removes the hook again, and the inner scopes in the
    // tests limit each script to one dialog.
    explicit Script(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) {
        YxTestSetDialogScript(&Run, this);
    }
    ~Script() { YxTestSetDialogScript(nullptr, nullptr); }
    static BOOL Run(HWND dlg, void *ctx) {
        auto *s = static_cast<Script *>(ctx);
        // FALSE once the steps are used up, TRUE after a step has run. The index advances before
        // the step is called, so a step that leads back into Run gets the next step and not itself
        // again.
        if (s->next >= s->steps.size()) return FALSE;
        s->steps[s->next++](dlg);
        return TRUE;
    }
};

TEST(VectorDialogs, CancelOkAutoProcessAndAGoneDrawing) {
    Logged d;
    Lines(d, 2);
    d.EnableChangeNotification(1);
    d.EnableAlwaysEndNotification(1);
    YVectorDialog dialog(&d);
    dialog.EnablePreview(0);
    _VECTORPOINT angles{0, 0, 0, 0};
    {
        Script s({[](HWND h) { YxTestDlgClick(h, IDCANCEL); }});
        d.log.clear();
        const int r = dialog.DoModalVectorRotate(nullptr, &angles, nullptr);
        EXPECT_EQ(r, -150);
        // The cancelled dialog still logs an end, with the same -150 it returns, because the
        // always-end switch is on.
        EXPECT_EQ(d.log, (ChangeLog{{126, 14, 0}, {126, 14, -150}}));
    }
    dialog.EnableAutoProcess(1);
    {
        Script s({[](HWND h) { YxTestDlgClick(h, IDOK); }});
        d.log.clear();
        EXPECT_EQ(dialog.DoModalVectorRotate(nullptr, &angles, nullptr), 1);
        // the dialog's own bracket, then the transformation's report
        ASSERT_GE(d.log.size(), 3u);
        EXPECT_EQ(d.log.front(), (std::tuple<unsigned, unsigned, int>{126, 14, 0}));
        EXPECT_EQ(d.log[d.log.size() - 2], (std::tuple<unsigned, unsigned, int>{126, 14, 1}));
        EXPECT_EQ(d.log.back(), (std::tuple<unsigned, unsigned, int>{142, 9, 1}));
    }
    d.log.clear();
    // 0 and 18 lie just outside the kinds 1 to 17. They are refused before a start is raised, so
    // the log stays empty.
    for (int type : {0, 18}) EXPECT_EQ(dialog.DoModalVectorNewObject(nullptr, type, nullptr, nullptr), -1002);
    EXPECT_TRUE(d.log.empty());
    YVectorDialog unbound;
    EXPECT_EQ(unbound.DoModalVectorEditAllLayers(nullptr), -1069);
    EXPECT_EQ(dialog.DoModalVectorEditLayer(nullptr, nullptr, nullptr), -1002);
    // a dialog object that outlives its drawing hands the dialogs nothing
    auto *gone = new YVectorBase;
    YVectorDialog late(gone);
    delete gone;
    // The dialog object was bound once and its drawing is gone, which gives -1064; one that was
    // never bound gives -1069, as above.
    EXPECT_EQ(late.DoModalVectorEditAllLayers(nullptr), -1064);
    EXPECT_EQ(late.DoModalVectorViewMode(nullptr, nullptr), -1064);
}

TEST(VectorDialogs, StringsAndSwitches) {
    UINT n = 0;
    ASSERT_EQ(YVectorDialog::GetStringLen(VECTOR_DLGSTRING_BUTTON_OK, &n), 1);
    // The reported length leaves out the terminator, so the buffer needs one character more.
    std::vector<char> text(n + 1);
    ASSERT_EQ(YVectorDialog::GetString(VECTOR_DLGSTRING_BUTTON_OK, text.data()), 1);
    EXPECT_EQ(strlen(text.data()), n);
    YVectorDialog dialog;
    EXPECT_EQ(dialog.IsPreviewEnabled(), 1u);
    // The switch returns its previous setting, here 0, and not the new one; the query after it
    // shows the 1.
    EXPECT_EQ(dialog.EnableSelectedOnly(1), 0u);
    EXPECT_EQ(dialog.IsSelectedOnlyEnabled(), 1u);
}

} // namespace
