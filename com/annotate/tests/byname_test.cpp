// The annotation object's members driven by name through IDispatch, as a
// page's script drives them: one table of calls over a view with a
// 100 x 100 bitmap in pixel scale mode, each with the pRet the object must
// answer and what the engine then holds; the engine's notifications turned
// into their events; and the tool bar object's button members by name.
#include "fixture.h"

#include <yx/yxcomraster.h>
#include <yxcom_testkit.h>

#include "variants.h"

#include <initializer_list>

namespace annbyname {

using namespace annfixture;

// Out arguments for a call by name, and a null text.
struct Args {
    // Builds a text argument whose BSTR pointer is null. By COM convention that reads the same as
    // a zero-length string, and the locking step uses it to give a key with no text at all.
    static VARIANT NullText() {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR;
        x.bstrVal = nullptr;
        return x;
    }
    // The overloads of Ref pick the VT_BYREF type from the pointer's type. The VARIANT carries the
    // bare address, so the variable must outlive the call that writes through it.
    static VARIANT Ref(LONG *p) { return YxComRefArg(p); }
    static VARIANT Ref(SHORT *p) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I2 | VT_BYREF;
        x.piVal = p;
        return x;
    }
    // VARIANT_BOOL is a typedef of short, just as SHORT is, so a further Ref overload for it would
    // clash with the SHORT one. The separate name is what lets the caller ask for VT_BOOL instead
    // of VT_I2.
    static VARIANT RefBool(VARIANT_BOOL *p) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BOOL | VT_BYREF;
        x.pboolVal = p;
        return x;
    }
    // The BSTR written through this pointer belongs to the caller, who frees it with
    // SysFreeString. The variable should hold null beforehand, or an older string would be lost.
    static VARIANT Ref(BSTR *p) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR | VT_BYREF;
        x.pbstrVal = p;
        return x;
    }
    // For a member that answers with a whole VARIANT, such as the array of point coordinates. The
    // caller initialises the target first and releases the result with VariantClear.
    static VARIANT Ref(VARIANT *p) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_VARIANT | VT_BYREF;
        x.pvarVal = p;
        return x;
    }
};

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII such as "Snip" but not for
// other text. A null pointer gives an empty string, and reading stops at the first zero unit.
std::string Narrow(const char16_t *s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}

// A member's answer as a long (pRet, or the property's value); kFailed when
// the call itself failed.
constexpr LONG kFailed = -99999;
// Reduces the result to one number, so methods and properties can share a table. An empty result,
// as after a property put, reads as 0, and so does one that can't be converted to a long.
// VARIANT_TRUE comes out as -1, not 1.
LONG CallLong(IDispatch *d, const char16_t *name, WORD flags, std::initializer_list<VARIANT> args,
              HRESULT *hrOut = nullptr) {
    VARIANT r;
    VariantInit(&r);
    const HRESULT hr = YxComCallByName(d, name, flags, args, &r);
    // Stored before the failure return, so a caller that passes hrOut sees the failing HRESULT as
    // well as kFailed.
    if (hrOut) *hrOut = hr;
    if (FAILED(hr)) return kFailed;
    LONG v = 0;
    if (r.vt == VT_BOOL)
        v = r.boolVal;
    else if (r.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4)))
        v = r.lVal;
    // Has to come after the value is read, since it resets the variant and frees whatever it
    // owned.
    VariantClear(&r);
    return v;
}

// Copies a one-dimensional array of VT_R4 into a vector and leaves the VARIANT to its owner.
// Another type or a null array gives an empty vector, so a comparison with expected values fails
// instead of reading through a bad pointer.
std::vector<float> Floats(const VARIANT &v) {
    std::vector<float> out;
    if (v.vt != (VT_ARRAY | VT_R4) || !v.parray) return out;
    // These starting bounds describe an empty range, so the loop does nothing if the bounds can't
    // be read. Walking from lo to hi also makes no assumption that the array starts at 0.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        float f = 0;
        SafeArrayGetElement(v.parray, &i, &f);
        out.push_back(f);
    }
    return out;
}

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kCall = DISPATCH_METHOD;

class AnnotateByName : public Annotate {
protected:
    LONG Call(const char16_t *name, std::initializer_list<VARIANT> args) {
        return CallLong(ann, name, kCall, args);
    }
    LONG GetProp(const char16_t *name) { return CallLong(ann, name, kGet, {}); }
    // Returns the HRESULT, because a property put has no value of its own to compare. The tables
    // cast it to LONG so that it fits the same expected column as a pRet.
    HRESULT PutProp(const char16_t *name, VARIANT v) {
        HRESULT hr = S_OK;
        CallLong(ann, name, kPut, {v}, &hr);
        return hr;
    }
    // One call of the table: what it does, and pRet (or the value) it answers.
    struct Step {
        const char *what;
        // A function and not a stored result, so the call is made when the step's turn comes. The
        // arguments inside it are built then too, and see what earlier steps left behind.
        std::function<LONG()> call;
        LONG expected;
        // May be left empty with {}; Run tests it before calling.
        std::function<void()> then; // what the engine or the out arguments hold afterwards
    };
    // Steps run strictly in table order on the same objects, so a step may rest on the state left
    // by those above it. The EXPECT doesn't stop the loop: after a wrong answer the step's own
    // check and the later steps still run. Moving or removing a step can therefore change what
    // others see.
    void Run(const std::vector<Step> &steps) {
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            EXPECT_EQ(s.call(), s.expected);
            if (s.then) s.then();
        }
    }
    // Handles cross the automation interface as signed 32-bit longs. Going through uint32_t stops
    // sign extension on a 64-bit build: the long with bits 0x80000000 becomes 0x0000000080000000,
    // not 0xFFFFFFFF80000000.
    ANNHANDLE H(LONG h) { return reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(h))); }
    // The object's own children, in order.
    std::vector<ANNHANDLE> Children(LONG container) {
        // The callback captures nothing, since the engine takes a plain function pointer; the
        // vector travels through the user pointer instead. ANN_FLAG_NOTTHIS leaves out the
        // container itself, and without the recurse flag a group counts as one child.
        std::vector<ANNHANDLE> out;
        Y_AnnEnumerate(
            H(container),
            [](ANNHANDLE h, void *u) {
                static_cast<std::vector<ANNHANDLE> *>(u)->push_back(h);
                return 1;
            },
            &out, ANN_FLAG_NOTTHIS, nullptr);
        return out;
    }
    // Searches the sink's whole record, not just the latest event, and compares the first argument
    // alone. Events without arguments are passed over.
    bool Fired(DISPID id, LONG first) {
        for (const auto &f : sink.fired)
            if (f.id == id && !f.args.empty() && f.args[0] == first) return true;
        return false;
    }
};

using A = Args;

TEST_F(AnnotateByName, MembersAnswerByName) {
    Attach();
    ScriptStrings a;
    // The arguments are left, top, right, bottom, whereas Rect later answers left, top, width,
    // height. This one therefore starts out as {10, 20, 40, 20}.
    const LONG rect = Rectangle(10, 20, 50, 40);
    const LONG other = Rectangle(60, 60, 80, 90);
    const LONG container = Container();
    const LONG automation = Automation();
    ASSERT_NE(container, 0);
    Y_AnnSetForeColor(H(rect), RGB(255, 0, 0), 0); // red on the black bitmap, for the realize below
    // a visible line, not yet in the container
    LONG lineH = 0;
    // Made through the object by name, unlike the rectangles. It stays outside the container until
    // the AnnInsert step, which is why the earlier steps on the container's objects don't meet it.
    ASSERT_EQ(CallLong(ann, u"AnnCreate", kCall, {I2(ANN_OBJECT_LINE), Bool(false), Bool(true), Args::Ref(&lineH)}), 0);
    ASSERT_NE(lineH, 0);

    // The step lambdas capture these by reference and the calls write through their addresses, so
    // they have to live until Run has returned. Several steps share the same variable, and what
    // one leaves in it is the starting value for the next.
    LONG tag = 0, found = 0, count = 0, redaction = 0;
    SHORT type = -1, state = -1, selected = -1;
    VARIANT_BOOL flag = 0;
    BSTR text = nullptr;
    VARIANT points;
    VariantInit(&points);
    int on = -1;
    char path[] = "/tmp/yxannbynameXXXXXX";
    // mkstemp replaces the X characters in path itself and creates the file, which reserves a
    // unique name. The descriptor is closed at once because AnnSave and AnnLoad are given the
    // name, not the descriptor.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    const std::vector<Step> steps = {
        // stored flags and what reaches the automation object
        {"hyperlink menu off by default", [&] { return GetProp(u"AnnHyperlinkMenuEnable"); }, VARIANT_FALSE, {}},
        {"hyperlink menu on", [&] { return static_cast<LONG>(PutProp(u"AnnHyperlinkMenuEnable", Bool(true))); }, S_OK,
         [&] {
             // Checked on both sides: the property must read back as VARIANT_TRUE, and the
             // engine's automation object must hold the setting as 1.
             EXPECT_EQ(GetProp(u"AnnHyperlinkMenuEnable"), VARIANT_TRUE);
             Y_AnnGetHyperlinkMenuEnable(H(automation), &on);
             EXPECT_EQ(on, 1);
         }},
        {"auto menu on by default", [&] { return GetProp(u"AnnAutoMenuEnable"); }, VARIANT_TRUE, {}},
        {"auto menu off", [&] { return static_cast<LONG>(PutProp(u"AnnAutoMenuEnable", Bool(false))); }, S_OK,
         [&] {
             EXPECT_EQ(GetProp(u"AnnAutoMenuEnable"), VARIANT_FALSE);
             // The variable still holds 1 from the hyperlink menu step, so a 0 here can only have
             // been written by this call.
             Y_AnnGetAutoMenuEnable(H(automation), &on);
             EXPECT_EQ(on, 0);
         }},
        {"undo depth 5 from the start", [&] { return GetProp(u"AnnUndoDepth"); }, 5, {}},
        {"undo depth 3", [&] { return static_cast<LONG>(PutProp(u"AnnUndoDepth", I2(3))); }, S_OK,
         [&] { EXPECT_EQ(GetProp(u"AnnUndoDepth"), 3); }},
        {"undo on", [&] { return static_cast<LONG>(PutProp(u"AnnUndoEnable", Bool(true))); }, S_OK,
         [&] { EXPECT_EQ(GetProp(u"AnnUndoEnable"), VARIANT_TRUE); }},
        {"dialog font size 14", [&] { return static_cast<LONG>(PutProp(u"AnnAutoDialogFontSize", I2(14))); }, S_OK,
         [&] { EXPECT_EQ(GetProp(u"AnnAutoDialogFontSize"), 14); }},

        // tags and types
        {"tag", [&] { return Call(u"AnnSetTag", {I4(rect), I4(77)}); }, 0,
         [&] { EXPECT_TRUE(Fired(kAnnChange, rect)); }},
        {"tag back", [&] { return Call(u"AnnGetTag", {I4(rect), A::Ref(&tag)}); }, 0, [&] { EXPECT_EQ(tag, 77); }},
        {"no object's tag", [&] { return Call(u"AnnGetTag", {I4(0), A::Ref(&tag)}); }, 20013, {}},
        {"type", [&] { return Call(u"AnnGetType", {I4(rect), A::Ref(&type)}); }, 0,
         [&] { EXPECT_EQ(type, ANN_OBJECT_RECT); }},
        {"object from tag, 0 the container",
         [&] { return Call(u"AnnGetObjectFromTag", {I4(0), I4(77), Bool(false), A::Ref(&found)}); }, 0,
         [&] { EXPECT_EQ(found, rect); }},

        // visibility, users, locks
        {"hide", [&] { return Call(u"AnnSetVisible", {I4(rect), Bool(false), I2(0), a.Str("")}); }, 0, {}},
        {"hidden", [&] { return Call(u"AnnGetVisible", {I4(rect), A::RefBool(&flag)}); }, 0,
         [&] { EXPECT_EQ(flag, VARIANT_FALSE); }},
        {"show", [&] { return Call(u"AnnSetVisible", {I4(rect), Bool(true), I2(0), a.Str("")}); }, 0,
         [&] {
             // The step before left VARIANT_FALSE in flag, so reading VARIANT_TRUE shows that the
             // value was really written again.
             Call(u"AnnGetVisible", {I4(rect), A::RefBool(&flag)});
             EXPECT_EQ(flag, VARIANT_TRUE);
         }},
        {"user of one object",
         [&] { return Call(u"AnnSetUser", {I4(other), a.Str(""), a.Str("kim"), Bool(false)}); }, 0, {}},
        {"hide kim's objects only",
         [&] {
             // ANN_FLAG_USER narrows the walk to objects of the named user, ANN_FLAG_RECURSE takes
             // it down from the container, and ANN_FLAG_NOTCONTAINER leaves containers alone.
             // Handle 0 stands for the view's container.
             const SHORT flags = ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE | ANN_FLAG_USER;
             return Call(u"AnnSetVisible", {I4(0), Bool(false), I2(flags), a.Str("kim")});
         },
         0,
         [&] {
             int v = -1;
             // The object given to kim must be hidden, while the rectangle without that user stays
             // visible.
             Y_AnnGetVisible(H(other), &v);
             EXPECT_EQ(v, 0);
             Y_AnnGetVisible(H(rect), &v);
             EXPECT_NE(v, 0);
         }},
        // an owned object is shown again only for a list that names its owner
        {"show without the owner", [&] { return Call(u"AnnSetVisible", {I4(other), Bool(true), I2(0), a.Str("")}); }, 0,
         [&] {
             // The call answers 0 even though the object stays hidden, so a pRet of 0 doesn't
             // prove that the object is shown. The flag has to be read back.
             Call(u"AnnGetVisible", {I4(other), A::RefBool(&flag)});
             EXPECT_EQ(flag, VARIANT_FALSE);
         }},
        {"show for kim", [&] { return Call(u"AnnSetVisible", {I4(other), Bool(true), I2(0), a.Str("kim")}); }, 0,
         [&] {
             Call(u"AnnGetVisible", {I4(other), A::RefBool(&flag)});
             EXPECT_EQ(flag, VARIANT_TRUE);
         }},
        {"lock", [&] { return Call(u"AnnLock", {I4(rect), a.Str("key"), Bool(false)}); }, 0,
         [&] {
             Call(u"AnnGetLocked", {I4(rect), A::RefBool(&flag)});
             EXPECT_EQ(flag, VARIANT_TRUE);
         }},
        {"lock without a key", [&] { return Call(u"AnnLock", {I4(rect), A::NullText(), Bool(false)}); }, 20013, {}},
        {"unlock with the key", [&] { return Call(u"AnnUnlock", {I4(rect), a.Str("key")}); }, 0,
         [&] {
             Call(u"AnnGetLocked", {I4(rect), A::RefBool(&flag)});
             EXPECT_EQ(flag, VARIANT_FALSE);
         }},
        {"no object's lock", [&] { return Call(u"AnnGetLocked", {I4(0), A::RefBool(&flag)}); }, 20013, {}},

        // menu items of an object
        {"menu item state out of range",
         [&] {
             // The fourth argument, 3, is the state under test; the other arguments are the same
             // as in the accepted call of the next step. A refusal reads as 20000 minus the
             // engine's status, so a status of -13 gives 20013.
             return Call(u"AnnSetAutoMenuItemEnable",
                         {I4(rect), I2(ANN_OBJECT_RECT), I2(ANN_AUTOTEXT_MENU_DELETE), I2(3), I2(0), a.Str("")});
         },
         20013, {}},
        {"menu item disabled",
         [&] {
             return Call(u"AnnSetAutoMenuItemEnable", {I4(rect), I2(ANN_OBJECT_RECT), I2(ANN_AUTOTEXT_MENU_DELETE),
                                                       I2(ANN_MENU_DISABLED), I2(0), a.Str("")});
         },
         0,
         [&] {
             // Reset first, so that the state compared below must come from this get.
             state = -1;
             EXPECT_EQ(Call(u"AnnGetAutoMenuItemEnable", {I4(rect), I2(ANN_OBJECT_RECT), I2(ANN_AUTOTEXT_MENU_DELETE), A::Ref(&state)}), 0);
             EXPECT_EQ(state, ANN_MENU_DISABLED);
         }},
        {"defaults given to an object", [&] { return Call(u"AnnSetAutoDefaults", {I4(rect), I2(0)}); }, 0, {}},
        {"auto text", [&] { return Call(u"AnnSetAutoText", {I2(ANN_AUTOTEXT_MENU_CUT), a.Str("Snip")}); }, 0,
         [&] {
             EXPECT_EQ(Call(u"AnnGetAutoText", {I2(ANN_AUTOTEXT_MENU_CUT), A::Ref(&text)}), 0);
             EXPECT_EQ(Narrow(text), "Snip");
             // The string returned by AnnGetAutoText is the caller's to free. Clearing the pointer
             // afterwards also prepares the next step, which expects a refused get to leave it
             // null.
             SysFreeString(text);
             text = nullptr;
         }},
        {"auto text past the last", [&] { return Call(u"AnnGetAutoText", {I2(ANN_AUTOTEXT_MAX + 5), A::Ref(&text)}); },
         20013, [&] { EXPECT_EQ(text, nullptr); }},

        // points of a line, inserted by name
        {"define a line's start",
         [&] { return Call(u"AnnDefine", {I4(lineH), R4(10), R4(5), I2(ANN_DEFINE_BEGINSET)}); }, 0, {}},
        {"define its end", [&] { return Call(u"AnnDefine", {I4(lineH), R4(20), R4(8), I2(ANN_DEFINE_END)}); },
         0, {}},
        {"insert it", [&] { return Call(u"AnnInsert", {I4(container), I4(lineH), Bool(false)}); }, 0, {}},
        {"point count", [&] { return Call(u"AnnGetPointCount", {I4(lineH), A::Ref(&count)}); }, 0,
         [&] { EXPECT_EQ(count, 2); }},
        {"point y", [&] { return Call(u"AnnGetPointY", {I4(lineH), A::Ref(&points)}); }, 0,
         [&] {
             // The line was defined from (10, 5) to (20, 8), so its y values in point order are 5
             // and 8. The array is then freed by clearing the variant.
             EXPECT_EQ(Floats(points), (std::vector<float>{5, 8}));
             VariantClear(&points);
         }},
        {"points of a rectangle", [&] { return Call(u"AnnGetPointCount", {I4(rect), A::Ref(&count)}); }, 20016, {}},

        // selection, grouping
        {"select two", [&] { return Call(u"AnnSetSelected", {I4(rect), Bool(true), Bool(false)}); }, 0,
         [&] {
             // The step itself selected the first rectangle; this adds the second, which makes the
             // count 2. The grouping step depends on both still being selected.
             Call(u"AnnSetSelected", {I4(other), Bool(true), Bool(false)});
             selected = -1;
             Call(u"AnnGetSelectCount", {A::Ref(&selected)});
             EXPECT_EQ(selected, 2);
         }},
        {"group the selected", [&] { return Call(u"AnnGroup", {I4(container), I2(ANN_FLAG_SELECTED | ANN_FLAG_RECURSE), a.Str("")}); },
         0,
         [&] {
             // the two selected moved into one group of the container, beside the line
             const std::vector<ANNHANDLE> top = Children(container);
             // The two children are the new group and the line. Since the assertion is inside a
             // lambda, a failure leaves this check but not the table.
             ASSERT_EQ(top.size(), 2u);
             int grouped = 0;
             for (ANNHANDLE h : top) {
                 uint32_t t = 0;
                 int g = 0;
                 Y_AnnGetType(h, &t);
                 Y_AnnGetGrouping(h, &g);
                 // Adds 1 for a child that is both a container and marked as grouping, so a plain
                 // container or the line adds 0.
                 grouped += t == ANN_OBJECT_CONTAINER && g;
             }
             EXPECT_EQ(grouped, 1);
         }},
        {"ungroup", [&] { return Call(u"AnnUngroup", {I4(container), I2(ANN_FLAG_SELECTED | ANN_FLAG_RECURSE), a.Str("")}); },
         0,
         [&] {
             // The rectangle is looked up again by its tag, 77, instead of by its old handle. Its
             // parent must be the view's container once more and not the group.
             LONG h = 0;
             Call(u"AnnGetObjectFromTag", {I4(0), I4(77), Bool(false), A::Ref(&h)});
             ANNHANDLE parent = nullptr;
             Y_AnnGetContainer(H(h), &parent);
             EXPECT_EQ(parent, H(container));
         }},
        {"auto grouping", [&] { return Call(u"AnnSetGrouping", {I4(container), Bool(true), I2(0)}); }, 0,
         [&] { EXPECT_EQ(Call(u"AnnGetGrouping", {I4(container)}), VARIANT_TRUE); }},
        {"grouping of no object", [&] { return Call(u"AnnGetGrouping", {I4(0)}); }, VARIANT_FALSE, {}},
        {"deselect", [&] { return Call(u"AnnSetSelected", {I4(0), Bool(false), Bool(false)}); }, 0, {}},

        // the whole tree: moves, turns, undo
        {"move all by (5, 5)", [&] { return Call(u"AnnMove", {R4(5), R4(5), Bool(false)}); }, 0,
         [&] {
             // The rectangle (10, 20)-(50, 40) becomes (15, 25)-(55, 45). In the steps after this,
             // the flip about y = 50 sends 25 and 45 to 75 and 55, so the top is 55; the reverse
             // about x = 50 sends 15 and 55 to 85 and 45, so the left is 45. Width and height stay
             // 40 and 20 throughout.
             EXPECT_EQ(Rect(rect), (std::vector<float>{15, 25, 40, 20}));
             EXPECT_TRUE(Fired(kAnnChange, container));
         }},
        {"flip about y = 50", [&] { return Call(u"AnnFlip", {Bool(true), R4(50), Bool(false)}); }, 0,
         [&] { EXPECT_EQ(Rect(rect), (std::vector<float>{15, 55, 40, 20})); }},
        {"reverse about x = 50", [&] { return Call(u"AnnReverse", {Bool(true), R4(50), Bool(false)}); }, 0,
         [&] { EXPECT_EQ(Rect(rect), (std::vector<float>{45, 55, 40, 20})); }},
        {"undo level", [&] { return Call(u"AnnAddUndoNode", {}); }, 0, {}},
        {"rotate 180 about (50, 50)",
         [&] { return Call(u"AnnRotate", {Bool(true), R4(50), R4(50), R4(180), Bool(false)}); }, 0,
         [&] {
             // (45, 55)-(85, 75) half turned onto (15, 25)-(55, 45), give or take the truncation
             const std::vector<float> r = Rect(rect);
             // A half turn about (50, 50) sends (x, y) to (100 - x, 100 - y), so the old lower
             // right corner (85, 75) becomes the new upper left (15, 25).
             EXPECT_NEAR(r[0], 15, 1);
             EXPECT_NEAR(r[1], 25, 1);
         }},
        {"undo the turn", [&] { return Call(u"AnnUndo", {}); }, 0,
         [&] {
             // Found by tag, so the check doesn't depend on the handle surviving the undo. The
             // rectangle must be back where it was when AnnAddUndoNode was called, after the flip
             // and the reverse. That one level is then used up, which the next step relies on.
             LONG h = 0;
             Call(u"AnnGetObjectFromTag", {I4(0), I4(77), Bool(false), A::Ref(&h)});
             EXPECT_EQ(Rect(h), (std::vector<float>{45, 55, 40, 20}));
         }},
        {"nothing left to undo", [&] { return Call(u"AnnUndo", {}); }, 20000 - YX_ERR_ANN_UNDO_EMPTY, {}},

        // files and the clipboard
        {"save", [&] { return Call(u"AnnSave", {a.Str(path), I2(ANN_FMT_NATIVE), Bool(false)}); }, 0, {}},
        {"load replaces", [&] { return Call(u"AnnLoad", {a.Str(path), I2(1)}); }, 0,
         [&] {
             // Loading replaces the objects, so the handles taken at the start of the test are no
             // longer used for them from here on. The tag is stored with the object and finds the
             // rectangle again.
             LONG h = 0;
             EXPECT_EQ(Call(u"AnnGetObjectFromTag", {I4(0), I4(77), Bool(false), A::Ref(&h)}), 0);
             EXPECT_EQ(Rect(h), (std::vector<float>{45, 55, 40, 20}));
             // Container() is asked afresh after the load. The three children are the two
             // rectangles, back from the group, and the line.
             EXPECT_EQ(Children(Container()).size(), 3u);
         }},
        {"load of a missing file", [&] { return Call(u"AnnLoad", {a.Str("/nonexistent/ann.ann"), I2(1)}); }, 20000 - YX_ERR_ANN_OPEN, {}},
        {"copy", [&] { return Call(u"AnnCopy", {I2(ANN_FMT_NATIVE), Bool(false), Bool(true)}); }, 0,
         [&] { EXPECT_EQ(GetProp(u"AnnPasteReady"), VARIANT_TRUE); }},
        {"paste adds the copies, selected", [&] { return Call(u"AnnPaste", {}); }, 0,
         [&] {
             // Three again: the copy took the container's two rectangles and the line, and pasting
             // selects the copies.
             SHORT n = 0;
             Call(u"AnnGetSelectCount", {A::Ref(&n)});
             EXPECT_EQ(n, 3);
             EXPECT_TRUE(Fired(kAnnChange, Container()));
         }},

        // burnt into the view's bitmap, and back
        // user mode none hides them: shown in design mode
        {"design mode", [&] { return static_cast<LONG>(PutProp(u"AnnUserMode", I2(1))); }, S_OK, {}},
        {"realize", [&] { return Call(u"AnnRealize", {Bool(false)}); }, 0,
         [&] {
             // the rectangle's red outline is now in the view's bitmap
             OLE_COLOR inside = 1, edge = 0;
             // The rectangle now spans (45, 55)-(85, 75), so (60, 65) lies inside it and (45, 65)
             // on its left edge. The starting values are the opposite of what is expected, so a
             // get that wrote nothing would fail. The inside stays black because the rectangle is
             // outlined, not filled.
             raster->get_Pixel(60, 65, &inside);
             raster->get_Pixel(45, 65, &edge);
             EXPECT_EQ(inside, 0u);
             EXPECT_EQ(edge, static_cast<OLE_COLOR>(RGB(255, 0, 0)));
         }},
        {"unrealize of no object", [&] { return Call(u"AnnUnrealize", {I4(0), Bool(false)}); }, 20013, {}},
        // a redaction burnt into the view's bottom-up bitmap keeps the pixels
        // it covers, and gives them back in their place
        {"a redaction over white",
         [&] {
             // Paints x and y from 80 to 89 white. The redaction covers 82 to 88 within that
             // patch, so (85, 85) is under it while (81, 81) is white ground just outside it.
             for (float y = 80; y < 90; ++y)
                 for (float x = 80; x < 90; ++x) raster->put_Pixel(x, y, RGB(255, 255, 255));
             EXPECT_EQ(Call(u"AnnCreate", {I2(ANN_OBJECT_REDACT), Bool(true), Bool(true), A::Ref(&redaction)}), 0);
             ANNRECT rc{82, 82, 88, 88};
             // This is the engine's own function, which answers 1 on success, so the step expects
             // 1 where the by-name members answer 0.
             return Y_AnnSetRect(H(redaction), &rc);
         },
         1, {}},
        {"realize the redactions only", [&] { return Call(u"AnnRealize", {Bool(true)}); }, 0,
         [&] {
             OLE_COLOR c = 0;
             raster->get_Pixel(85, 85, &c);
             EXPECT_NE(c, static_cast<OLE_COLOR>(RGB(255, 255, 255)));
             raster->get_Pixel(81, 81, &c);
             EXPECT_EQ(c, static_cast<OLE_COLOR>(RGB(255, 255, 255)));
         }},
        {"unrealize it", [&] { return Call(u"AnnUnrealize", {I4(redaction), Bool(false)}); }, 0,
         [&] {
             OLE_COLOR c = 0;
             raster->get_Pixel(85, 85, &c);
             EXPECT_EQ(c, static_cast<OLE_COLOR>(RGB(255, 255, 255)));
             // In a bitmap of 100 rows, row 85 counted from the other end is 99 - 85 = 14. White
             // there would mean that the saved pixels had been put back upside down.
             raster->get_Pixel(85, 14, &c);
             EXPECT_EQ(c, 0u) << "nothing put back at the mirrored rows";
         }},
    };
    Run(steps);
    // Comes after Run because the save and load steps need the file. It is reached even when steps
    // fail, since the assertions in the step lambdas leave just their own lambda.
    std::remove(path);
}

// The engine's notifications, as the view passes them on, each become their
// event once; the values the object ignores fire nothing.
TEST_F(AnnotateByName, EngineNotificationsFireTheirEvents) {
    Attach();
    YxComRecordingSink rec;
    ASSERT_EQ(rec.Connect(ann, DIID__YorlRasterAnnotationEvents), S_OK);
    const LONG rect = Rectangle(10, 20, 50, 40);
    // The handle isn't needed, but the object is: the enumeration at the end expects two visits.
    Rectangle(60, 60, 80, 90);
    const LONG container = Container();
    const LONG automation = Automation();
    HWND wnd = ViewWindow();
    ASSERT_NE(wnd, nullptr);
    ann->put_AnnAutoMenuEnable(VARIANT_FALSE); // keep the engine's own menu out of the way

    struct Case {
        const char *what;
        WPARAM code;
        LPARAM param;
        // Compared as a whole, so an extra, repeated or reordered event fails the case just as a
        // lacking one does.
        std::vector<DISPID> fired;     // in order; empty: nothing
        std::vector<LONG> args;        // the first event's arguments as longs (lists: their handles)
    };
    const Case cases[] = {
        {"tool destroyed", ANN_EVENT_TOOLDESTROY, 0, {16}, {}},
        {"tool checked", ANN_EVENT_TOOLCHECKED, ANN_TOOL_ELLIPSE, {17}, {ANN_TOOL_ELLIPSE}},
        {"removed", ANN_EVENT_REMOVE, 1234, {6}, {1234}},
        {"clicked", ANN_EVENT_AUTOCLICKED, rect, {7}, {rect}},
        {"item changed", ANN_EVENT_AUTOITEMCHANGED, rect, {10}, {rect}},
        {"locked", ANN_EVENT_LOCKED, rect, {12}, {rect}},
        {"unlocked", ANN_EVENT_UNLOCKED, rect, {13}, {rect}},
        {"hyperlink used", ANN_EVENT_HYPERLINK, rect, {14}, {rect, 0, 0, 0, 0, 0, 0}},
        {"one selected", ANN_EVENT_AUTOSELECT, container, {11}, {rect, 1}},
        {"hyperlink menu, nothing selected", ANN_EVENT_HYPERLINKMENU, container, {15}, {automation, 1}},
        {"tool bar made", ANN_EVENT_TOOLCREATE, 0, {}, {}},
        {"activated", ANN_EVENT_ACTIVATE, 0, {}, {}},
        {"deactivated", ANN_EVENT_DEACTIVATE, 0, {}, {}},
        {"setting begun", ANN_EVENT_AUTOBEGINSET, rect, {}, {}},
        {"changed", ANN_EVENT_AUTOCHANGED, rect, {}, {}},
        {"changing", ANN_EVENT_AUTOITEMCHANGING, 0, {}, {}},
        {"the object's own tool announcement", 22, ANN_TOOL_LINE, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts each case on the same footing, with nothing selected. The selection event then gets
        // exactly one selected object, and the hyperlink menu case gets none, which is when it
        // reports the automation object.
        Y_AnnSetSelected(H(container), 0, ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE);
        if (c.code == ANN_EVENT_AUTOSELECT) Y_AnnSetSelected(H(rect), 1, 0);
        // Has to follow the selection changes, so that the record holds just what the message
        // below brings about.
        rec.Clear();
        // SendMessage returns after the window procedure has handled the message, so events fired
        // during that handling can be read straight away, without a message loop.
        SendMessageA(wnd, 1536, c.code, c.param);
        // ASSERT and not EXPECT, because the code below takes the first recorded event by index
        // and needs the list to be as long as expected.
        ASSERT_EQ(rec.Ids(), c.fired);
        if (c.fired.empty()) continue;
        std::vector<LONG> got;
        for (const VARIANT &v : rec.Events()[0].args) {
            // A list argument is flattened into its elements. The selection event's handle list
            // and count thus become {rect, 1}, and an empty list would add nothing.
            if (v.vt == (VT_ARRAY | VT_I4)) {
                LONG lo = 0, hi = -1;
                SafeArrayGetLBound(v.parray, 1, &lo);
                SafeArrayGetUBound(v.parray, 1, &hi);
                for (LONG i = lo; i <= hi; ++i) {
                    LONG x = 0;
                    SafeArrayGetElement(v.parray, &i, &x);
                    got.push_back(x);
                }
                continue;
            }
            // Converts into a separate variant, so the recorded argument stays as it was received.
            // A VT_I4 result owns no memory and needs no clearing.
            VARIANT c4;
            VariantInit(&c4);
            VariantChangeType(&c4, &v, 0, VT_I4);
            got.push_back(c4.lVal);
        }
        EXPECT_EQ(got, c.args);
    }
    // a tool chosen on the engine's bar became the object's tool
    SHORT tool = 0;
    // The last case announced the line tool with code 22, after the ellipse had been checked.
    // Finding the ellipse here shows that the later announcement was ignored.
    ann->get_AnnTool(&tool);
    EXPECT_EQ(tool, static_cast<SHORT>(ANN_TOOL_ELLIPSE));

    // one AnnEnumerate per object the walk visits
    rec.Clear();
    BSTR none = nullptr;
    SHORT ret = -1;
    ASSERT_EQ(ann->AnnEnumerate(0, ANN_FLAG_NOTTHIS, none, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    // One event for each rectangle, in the order they were made; ANN_FLAG_NOTTHIS keeps the
    // container out of the count.
    ASSERT_EQ(rec.Ids(), (std::vector<DISPID>{2, 2}));
    EXPECT_EQ(rec.Events()[0].args.at(0).lVal, rect);
    rec.Disconnect();
}

// Without a view: the members that need the bitmap, the container or the
// automation object answer the engine's refusal, the getters quietly.
TEST_F(AnnotateByName, UnattachedMembersRefuse) {
    ScriptStrings a;
    // Other tests may leave annotation data on the clipboard, as the copy step does, and
    // AnnPasteReady would then not answer VARIANT_FALSE. EmptyClipboard works only while the
    // clipboard is open, hence the assertion on opening it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    SHORT s = -1;
    BSTR text = nullptr;
    // No Attach was called, so there is no view behind the object. A lacking bitmap answers 20002,
    // while a lacking container or automation object answers 20013. The property gets have no pRet
    // and answer a plain default instead.
    const std::vector<Step> steps = {
        {"realize without a bitmap", [&] { return Call(u"AnnRealize", {Bool(false)}); }, 20002, {}},
        {"undo without an automation", [&] { return Call(u"AnnUndo", {}); }, 20013, {}},
        {"undo level without an automation", [&] { return Call(u"AnnAddUndoNode", {}); }, 20013, {}},
        {"auto text without an automation", [&] { return Call(u"AnnGetAutoText", {I2(ANN_AUTOTEXT_MENU_CUT), A::Ref(&text)}); },
         20013, [&] { EXPECT_EQ(text, nullptr); }},
        {"move without a container", [&] { return Call(u"AnnMove", {R4(1), R4(1), Bool(false)}); }, 20013, {}},
        {"copy without a container", [&] { return Call(u"AnnCopy", {I2(ANN_FMT_NATIVE), Bool(false), Bool(true)}); },
         20013, {}},
        {"select count without a container", [&] { return Call(u"AnnGetSelectCount", {A::Ref(&s)}); }, 20013, {}},
        {"group without a container", [&] { return Call(u"AnnGroup", {I4(0), I2(0), a.Str("")}); }, 20013, {}},
        {"undo enabled, quietly", [&] { return GetProp(u"AnnUndoEnable"); }, VARIANT_FALSE, {}},
        {"undo depth, quietly", [&] { return GetProp(u"AnnUndoDepth"); }, 0, {}},
        {"paste ready without annotation data", [&] { return GetProp(u"AnnPasteReady"); }, VARIANT_FALSE, {}},
    };
    Run(steps);
    // with method errors on, the property's failure is the HRESULT
    ann->put_EnableMethodErrors(VARIANT_TRUE);
    HRESULT hr = S_OK;
    // The same get answered VARIANT_FALSE in the table above. DISP_E_EXCEPTION is the general code
    // of Invoke for a raised error; the specific one would be in an EXCEPINFO, which this helper
    // doesn't ask for.
    CallLong(ann, u"AnnUndoEnable", kGet, {}, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
}

// The tool bar object's button members by name over a made tool bar.
class ToolBarByName : public AnnotateByName {
protected:
    void SetUp() override {
        // The base fixture comes first, since the tool bar test uses its view and annotation
        // object as well.
        AnnotateByName::SetUp();
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"YorlRasterAnnToolBar.YorlRasterAnnToolBar", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&bar)),
                  S_OK);
    }
    void TearDown() override {
        // The pointer is null if creating the object failed, because googletest runs TearDown even
        // after a fatal failure in SetUp. The reference is released before the base fixture is
        // taken down.
        if (bar) bar->Release();
        AnnotateByName::TearDown();
    }
    // A get (or put) by name: the value, and the HRESULT or the raised scode.
    LONG Bar(const char16_t *name, WORD flags, std::initializer_list<VARIANT> args, HRESULT *hr) {
        VARIANT r;
        VariantInit(&r);
        EXCEPINFO ex{};
        *hr = YxComCallByName(bar, name, flags, args, &r, &ex);
        // Replaces the general DISP_E_EXCEPTION by the code the member raised, so that tests can
        // compare it with Mapped of an engine status.
        if (*hr == DISP_E_EXCEPTION) *hr = ex.scode;
        // The caller of Invoke owns these strings. The structure was zeroed at the start, and
        // SysFreeString ignores null, so this also holds when nothing was raised.
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrHelpFile);
        LONG v = 0;
        if (r.vt == VT_BOOL)
            v = r.boolVal;
        else if (r.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4)))
            v = r.lVal;
        VariantClear(&r);
        return v;
    }
    HWND BarWindow() {
        HRESULT hr = S_OK;
        // Widened without sign extension, as H does for annotation handles. The HRESULT is
        // dropped, so a failed get shows as a null window.
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(Bar(u"ToolBarhWnd", kGet, {}, &hr))));
    }
    IDispatch *bar = nullptr;
};

TEST_F(ToolBarByName, ButtonMembersAnswerByName) {
    Attach();
    VARIANT view;
    VariantInit(&view);
    view.vt = VT_DISPATCH;
    view.pdispVal = host->Dispatch();
    HRESULT hr = S_OK;
    Bar(u"AnnParentRasterView", kPut, {view}, &hr);
    ASSERT_EQ(hr, S_OK);
    // no window yet: every window member refuses
    Bar(u"EnableMethodErrors", kPut, {Bool(true)}, &hr);
    // Method errors were switched on just before, so the refusal arrives as a raised code instead
    // of a quiet default.
    Bar(u"ButtonVisible", kGet, {I2(ANN_TOOL_RECT)}, &hr);
    EXPECT_EQ(hr, Mapped(-317));
    // hidden before it is made: made hidden
    Bar(u"Visible", kPut, {Bool(false)}, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(Bar(u"Create", kCall, {R4(0), R4(0), I2(0)}, &hr), 0);
    // Both halves matter: the window must exist although Visible was put to false, and it must not
    // be on screen. The table's first row then reads that same state through the property.
    ASSERT_TRUE(IsWindow(BarWindow()));
    EXPECT_FALSE(IsWindowVisible(BarWindow()));

    struct Case {
        const char *what;
        const char16_t *member;
        WORD flags;
        std::vector<VARIANT> args;
        HRESULT hr;
        // Compared just for a get that is expected to succeed; in the other rows it has no effect.
        LONG value; // of a get
    };
    const std::vector<Case> cases = {
        {"visible", u"Visible", kGet, {}, S_OK, VARIANT_FALSE},
        {"shown", u"Visible", kPut, {Bool(true)}, S_OK, 0},
        {"button of the rectangle tool shown", u"ButtonVisible", kGet, {I2(ANN_TOOL_RECT)}, S_OK, VARIANT_TRUE},
        {"hide it", u"ButtonVisible", kPut, {I2(ANN_TOOL_RECT), Bool(false)}, S_OK, 0},
        {"hidden", u"ButtonVisible", kGet, {I2(ANN_TOOL_RECT)}, S_OK, VARIANT_FALSE},
        {"no button has tool 300", u"ButtonVisible", kGet, {I2(300)}, Mapped(-13), 0},
        {"tool-tip text id", u"ButtonToolTipTextID", kPut, {I2(3), I2(412)}, S_OK, 0},
        {"tool-tip text id back", u"ButtonToolTipTextID", kGet, {I2(3)}, S_OK, 412},
        // a bad index is status 0, raised with method errors on
        {"tool-tip text id of a bad index", u"ButtonToolTipTextID", kGet, {I2(-1)}, Mapped(0), -1},
        {"menu-tool count of a bad index", u"ButtonToolCount", kGet, {I2(-1)}, Mapped(0), 0},
        {"three menu tools", u"ButtonToolCount", kPut, {I2(2), I2(3)}, S_OK, 0},
        {"menu text id", u"ButtonMenuTextID", kPut, {I2(2), I2(1), I2(77)}, S_OK, 0},
        {"menu text id back", u"ButtonMenuTextID", kGet, {I2(2), I2(1)}, S_OK, 77},
        {"menu text id at the count", u"ButtonMenuTextID", kGet, {I2(2), I2(3)}, Mapped(-13), 0},
        {"menu text id put at the count", u"ButtonMenuTextID", kPut, {I2(2), I2(3), I2(5)}, Mapped(-13), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT r;
        VariantInit(&r);
        EXCEPINFO ex{};
        // IDispatch takes its arguments last first. {2, 1, 77} for ButtonMenuTextID is passed as
        // {77, 1, 2}, which puts the new value of a property put at index 0, where Invoke expects
        // it.
        std::vector<VARIANT> rev(c.args.rbegin(), c.args.rend());
        DISPID id = DISPID_UNKNOWN, put = DISPID_PROPERTYPUT;
        // GetIDsOfNames takes its names through a non-const pointer but treats them as input, so
        // casting away const changes nothing in the table.
        LPOLESTR name = const_cast<LPOLESTR>(c.member);
        ASSERT_EQ(bar->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        // A property put must label its value with the named argument DISPID_PROPERTYPUT, and the
        // count of named arguments must then be 1. Gets pass neither. Invoke is called directly
        // here because the row's arguments are in a vector and Bar takes an initializer list.
        DISPPARAMS dp{rev.data(), c.flags == kPut ? &put : nullptr, static_cast<UINT>(rev.size()), c.flags == kPut ? 1u : 0u};
        hr = bar->Invoke(id, IID_NULL, 0, c.flags, &dp, &r, &ex, nullptr);
        if (hr == DISP_E_EXCEPTION) hr = ex.scode;
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrHelpFile);
        LONG v = r.vt == VT_BOOL ? r.boolVal : 0;
        if (r.vt != VT_BOOL && r.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4))) v = r.lVal;
        VariantClear(&r);
        EXPECT_EQ(hr, c.hr);
        if (c.flags == kGet && c.hr == S_OK) EXPECT_EQ(v, c.value);
    }
    EXPECT_TRUE(IsWindowVisible(BarWindow()));
    // what reached the engine's window
    uint32_t n = 0;
    // The first call has no buffer and just reports the number of buttons; the vector is sized
    // from it, and the second call fills it.
    ASSERT_EQ(Y_AnnGetToolBarButtons(BarWindow(), nullptr, &n), 1);
    std::vector<ANNBUTTON> shown(n);
    ASSERT_EQ(Y_AnnGetToolBarButtons(BarWindow(), shown.data(), &n), 1);
    // Guards the fixed indexes 2 and 3 used below.
    ASSERT_GT(n, 3u);
    // The index given by name is the button's position in the engine's list: 412 was put on button
    // 3, and button 2 was given three menu tools, the one at index 1 with text id 77.
    EXPECT_EQ(shown[3].tooltipTextId, 412);
    ASSERT_EQ(shown[2].subToolCount, 3u);
    EXPECT_EQ(shown[2].subTools[1].textId, 77);
    // Releases what the engine attached to the buttons, so it has to follow the last look at
    // subTools. The array itself belongs to the vector.
    Y_AnnFreeToolBarButtons(shown.data(), n);
    // hidden again with the window there
    Bar(u"Visible", kPut, {Bool(false)}, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_FALSE(IsWindowVisible(BarWindow()));
}

} // namespace annbyname
