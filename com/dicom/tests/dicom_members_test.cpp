// The data-set control's dictionary members as a script drives them, by
// name: the VR, UID and tag tables through one table of the member family
// they share (walk, find, insert, rename, delete, reset, default), and the
// IOD tree's walk and editing. The tables are the process's, so every case
// leaves them as the engine's defaults.
#include "yxcomdicom.h"

#include <yx/yxdic.h>

#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_shell.h"
#include "variants.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace dicom_members {

// A BSTR argument; the caller's list owns it until it is cleared.
VARIANT Str(const char *s) {
    // Each char becomes one UTF-16 unit by plain widening, so the text passed in must be ASCII.
    // SysAllocString makes the copy that the caller must free, with VariantClear or through Call,
    // which clears its arguments.
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    const std::u16string w(s, s + std::char_traits<char>::length(s));
    r.bstrVal = SysAllocString(w.c_str());
    return r;
}
// The marker text keeps a missing value apart from an empty string: a VT_EMPTY field reads as
// "<not a text>" and so fails a comparison with an expected name. The BSTR stays with the caller,
// and narrowing keeps the low byte of a unit, which is enough for ASCII.
std::string Narrow(const VARIANT &v) {
    if (v.vt != VT_BSTR || !v.bstrVal) return "<not a text>";
    return std::string(v.bstrVal, v.bstrVal + SysStringLen(v.bstrVal));
}

// The helpers below reduce a scripted call to a plain number or string that one EXPECT can
// compare. They own and clear the VARIANTs they make, apart from Field, which hands its result to
// the caller.
class DicomMembers : public YxComKit {
protected:
    // The order matters: the kit comes up first, the server is registered before Create looks the
    // control up by its ProgID, and the ambient value is already on the host when the control is
    // created. Method errors go off last, since that put needs a live control; from then on a
    // refusal comes back as a code in the result instead of a raised exception.
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
        VARIANT user = Bool(true);
        host.SetAmbient(-709, user);
        ASSERT_EQ(host.Create(u"YorlDICOM.YorlDICOMCtrl.121", "dicom members host", 64, 64), S_OK);
        // the codes in pRet, as a script with errors off reads them
        ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    }
    // Undone in the reverse order of SetUp, so the control is gone before the kit under it is
    // taken down. Google Test also runs this after a failed ASSERT in SetUp, so Destroy can be
    // reached without a created control.
    void TearDown() override {
        host.Destroy();
        YxComKit::TearDown();
    }
    // A method by name: its short or long answer.
    LONG Call(const char16_t *name, std::initializer_list<VARIANT> args = {}) {
        // r starts empty and receives the method's return value. The HRESULT tells whether the
        // call got through at all, and the number in r is the method's own verdict, so the two are
        // checked separately.
        VARIANT r;
        VariantInit(&r);
        const HRESULT hr = host.Call(name, args, &r);
        // The list's elements are const, so the loop clears a copy of each. A VARIANT copy is
        // shallow and shares the BSTR, so this frees the caller's strings: an argument given to
        // Call must not be used or cleared again afterwards.
        for (VARIANT v : args) VariantClear(&v);
        EXPECT_EQ(hr, S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
        // The marker matches none of the codes or counts the tests expect, so an answer that
        // cannot be turned into a number fails its comparison. A Boolean answer converts to -1 or
        // 0, which is why kTrue is -1.
        LONG out = -999999;
        if (SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4))) out = r.lVal;
        VariantClear(&r);
        return out;
    }
    // A field of the table's current item (VT_EMPTY without one).
    VARIANT Field(const char16_t *current, const char16_t *field) {
        // The table's current row is an object with properties of its own, so reading one field
        // takes two steps: get the item from the control, then ask the item for the field by name.
        VARIANT item, out;
        VariantInit(&item);
        VariantInit(&out);
        EXPECT_EQ(host.Get(current, &item), S_OK);
        if (item.vt == VT_DISPATCH && item.pdispVal)
            EXPECT_EQ(YxComCallByName(item.pdispVal, field, DISPATCH_PROPERTYGET, {}, &out), S_OK);
        // Releases the reference to the item. The field's value is already in out, which the
        // caller owns and must clear when it holds a string.
        VariantClear(&item);
        return out;
    }
    // The numeric counterpart of Name: the field is converted in place to a long, so SHORT, LONG
    // and Boolean fields compare alike.
    LONG Number(const char16_t *current, const char16_t *field) {
        VARIANT v = Field(current, field);
        LONG out = -999999;
        // VT_EMPTY is ruled out first because it converts to 0 without an error. A missing current
        // row would then pass for a field whose value is 0; as it stands it gives -999999.
        if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) out = v.lVal;
        VariantClear(&v);
        return out;
    }
    // Narrow copies the characters into s before the BSTR is freed. Without a current row the
    // result is the marker text, not an empty string.
    std::string Name(const char16_t *current) {
        VARIANT v = Field(current, u"Name");
        std::string s = Narrow(v);
        VariantClear(&v);
        return s;
    }
    // Google Test builds a new fixture for each test, so cursors and value arrays do not carry
    // over from one test to the next; the dictionaries do, being per process.
    YxComTestHost host;
};

// kNotFound answers a walk or search that has nowhere to go and leaves the cursor in place.
// kNoCurrent answers an edit without a current row, and in the typed-value test also a count or
// range beyond what is held. kTrue is a Boolean True read as a long.
constexpr LONG kNotFound = 20000, kNoCurrent = 20013, kTrue = -1;

// The flat tables share one family of members; each row names them and
// gives a row to insert and the key that finds it.
TEST_F(DicomMembers, FlatDictionariesWalkFindEditResetAndRestore) {
    // The strings are the member names for one table, so the same steps can run on the three
    // tables without code of their own. A new table needs one more row here and no change to the
    // loop.
    struct Table {
        const char16_t *current, *count, *first, *last, *prev, *next, *find, *findIndex, *insert, *remove, *rename,
            *reset, *restore;
        // Functions, not stored VARIANTs, because a BSTR is used up by the call that clears it:
        // each run of row or key allocates new strings. The lambdas capture nothing, so they
        // convert to plain function pointers.
        std::vector<VARIANT> (*row)();
        VARIANT (*key)();
        const char *inserted;
        // Checked through Number, so a value must be written as the signed long it reads back as:
        // the tag mask 0xFFFFFFFF is expected as -1.
        std::vector<std::pair<const char16_t *, LONG>> fields; // of the inserted row's item
    };
    // The VR code packs two characters into 16 bits: 'Z' * 256 + 'Z' is 90 * 256 + 90 = 23130,
    // which still fits a signed SHORT. The inserted rows must not match one in the default tables,
    // since the key has to be missing again once the row is deleted.
    const Table tables[] = {
        {u"CurrentVR", u"GetVRCount", u"MoveFirstVR", u"MoveLastVR", u"MovePrevVR", u"MoveNextVR", u"FindVR",
         u"FindIndexVR", u"InsertVR", u"DeleteVR", u"SetVRName", u"ResetVR", u"DefaultVR",
         [] { return std::vector<VARIANT>{I2('Z' * 256 + 'Z'), Str("Test VR"), I4(64), I2(DICOM_VR_MAXIMUM | DICOM_VR_STRING), I2(1)}; },
         [] { return I2('Z' * 256 + 'Z'); }, "Test VR",
         {{u"Code", 'Z' * 256 + 'Z'}, {u"Length", 64}, {u"Restrict", DICOM_VR_MAXIMUM | DICOM_VR_STRING}, {u"UnitSize", 1}}},
        {u"CurrentUID", u"GetUIDCount", u"MoveFirstUID", u"MoveLastUID", u"MovePrevUID", u"MoveNextUID", u"FindUID",
         u"FindIndexUID", u"InsertUID", u"DeleteUID", u"SetUIDName", u"ResetUID", u"DefaultUID",
         [] { return std::vector<VARIANT>{Str("1.2.826.0.1.3680043.9.7777.42"), Str("Test UID"), I4(DICOM_UID_TYPE_CLASS)}; },
         [] { return Str("1.2.826.0.1.3680043.9.7777.42"); }, "Test UID", {{u"Type", DICOM_UID_TYPE_CLASS}}},
        {u"CurrentTag", u"GetTagCount", u"MoveFirstTag", u"MoveLastTag", u"MovePrevTag", u"MoveNextTag", u"FindTag",
         u"FindIndexTag", u"InsertTag", u"DeleteTag", u"SetTagName", u"ResetTag", u"DefaultTag",
         [] { return std::vector<VARIANT>{I4(0x00091001), I4(static_cast<LONG>(0xFFFFFFFF)), Str("Test Tag"), I2(VR_LO), I4(1), I4(1), I4(1)}; },
         [] { return I4(0x00091001); }, "Test Tag",
         {{u"Code", 0x00091001}, {u"Mask", -1}, {u"VR", VR_LO}, {u"MinVM", 1}, {u"MaxVM", 1}, {u"DivideVM", 1}}},
    };
    // The trace carries the name of the table's current-row property, so a failure in the shared
    // steps shows which table it came from.
    for (const Table &t : tables) {
        SCOPED_TRACE(std::string(t.current, t.current + std::char_traits<char16_t>::length(t.current)));
        // The baseline for the rest of the round: n + 1 after the insert, n after the delete, 0
        // after the reset and n again after the default.
        const LONG n = Call(t.count);
        ASSERT_GT(n, 10);
        // no current row: rename and delete refuse, the item is null
        ASSERT_EQ(host.Put(t.current, I2(0)), S_OK);
        // With no row there is no item, so Field returns VT_EMPTY, which owns nothing and needs no
        // clearing.
        VARIANT none = Field(t.current, u"Name");
        EXPECT_EQ(none.vt, VT_EMPTY);
        EXPECT_EQ(Call(t.rename, {Str("x")}), kNoCurrent);
        EXPECT_EQ(Call(t.remove), kNoCurrent);
        // a current row other than none cannot be put
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Put(t.current, I2(3)), S_OK) << "refused quietly with errors off";
        // the last row, then nothing after it, then the one before
        EXPECT_EQ(Call(t.last), 0);
        // The last row's name stands in for its position from here on. This relies on the last two
        // rows having different names, or the step back could not be told from standing still.
        const std::string last = Name(t.current);
        EXPECT_EQ(Call(t.next), kNotFound);
        EXPECT_EQ(Name(t.current), last) << "the current row stays";
        EXPECT_EQ(Call(t.prev), 0);
        EXPECT_NE(Name(t.current), last);
        // Positions count from zero, so n - 1 is the last row and must be the one the move to the
        // end reached. Both n and -1 lie just outside and are refused.
        EXPECT_EQ(Call(t.findIndex, {I4(n - 1)}), 0);
        EXPECT_EQ(Name(t.current), last);
        EXPECT_EQ(Call(t.findIndex, {I4(n)}), kNotFound);
        EXPECT_EQ(Call(t.findIndex, {I4(-1)}), kNotFound);
        // a new row is current and found; renamed; deleted
        std::vector<VARIANT> row = t.row();
        // Shallow copies of the row's values, which still belong to row and are cleared there
        // once. The longest row, the tag's, has seven values, so eight slots are enough; a longer
        // row would need a larger array.
        VARIANT args[8];
        for (size_t i = 0; i < row.size(); ++i) args[i] = row[i];
        LONG inserted = -1;
        {
            VARIANT res;
            VariantInit(&res);
            // Invoke is used directly because the number of arguments differs by table, from three
            // for a UID to seven for a tag, while Call takes a list written out in the source.
            ASSERT_EQ(host.Invoke(t.insert, DISPATCH_METHOD, args, static_cast<UINT>(row.size()), &res), S_OK);
            VariantChangeType(&res, &res, 0, VT_I4);
            inserted = res.lVal;
            // Freed only after the call, since args shares these strings. args is not read again
            // after this point.
            for (VARIANT &v : row) VariantClear(&v);
        }
        EXPECT_EQ(inserted, 0);
        EXPECT_EQ(Name(t.current), t.inserted);
        // Reads the fields back from the current row, which shows both that the insert made the
        // new row current and that its arguments reached the right fields.
        for (const auto &f : t.fields)
            EXPECT_EQ(Number(t.current, f.first), f.second)
                << std::string(f.first, f.first + std::char_traits<char16_t>::length(f.first));
        EXPECT_EQ(Call(t.count), n + 1);
        // The cursor already stands on the new row, so it is dropped first. Otherwise a find that
        // moved nothing would still show the expected name.
        ASSERT_EQ(host.Put(t.current, I2(0)), S_OK);
        EXPECT_EQ(Call(t.find, {t.key()}), 0);
        EXPECT_EQ(Name(t.current), t.inserted);
        // Rename answers a Boolean, so success is -1 here, while insert, find, move and delete
        // answer a code in which 0 is success.
        EXPECT_EQ(Call(t.rename, {Str("Renamed")}), kTrue);
        EXPECT_EQ(Name(t.current), "Renamed");
        EXPECT_EQ(Call(t.remove), 0);
        EXPECT_NE(Name(t.current), "Renamed") << "a neighbour is current";
        EXPECT_EQ(Call(t.count), n);
        EXPECT_EQ(Call(t.find, {t.key()}), kNotFound);
        // reset empties the table for the process; the default comes back
        Call(t.reset);
        // An empty table is a valid state: the count is 0 and a move to the first row answers not
        // found.
        EXPECT_EQ(Call(t.count), 0);
        EXPECT_EQ(Call(t.first), kNotFound);
        Call(t.restore);
        // The test's own row was deleted before the reset, so the restored table must have exactly
        // the count taken at the start. This also leaves the process-wide table as the next case
        // expects it.
        EXPECT_EQ(Call(t.count), n);
        EXPECT_EQ(Call(t.first), 0);
    }
}

// The IOD tree: a class, its modules below it and back, a module inserted
// below the class and edited, deleted; reset and default; the codes of
// members that need a current row.
TEST_F(DicomMembers, IodTreeWalksAndEdits) {
    // A find makes its row current. The moves below take no starting row as an argument; they go
    // from wherever the cursor stands.
    EXPECT_EQ(Call(u"FindClassIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE)}), 0);
    const LONG ct = Number(u"CurrentIOD", u"Code");
    EXPECT_EQ(ct, DICOM_CLASS_CT_IMAGE_STORAGE);
    EXPECT_EQ(Number(u"CurrentIOD", u"Type"), DICOM_IOD_TYPE_CLASS);
    EXPECT_EQ(Call(u"MoveChildIOD"), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Type"), DICOM_IOD_TYPE_MODULE);
    // Kept to recognise the same row again: after the sibling walk, after the depth-first step and
    // after the tree has been restored.
    const LONG firstModule = Number(u"CurrentIOD", u"Code");
    // a module's root is its class
    EXPECT_EQ(Call(u"MoveRootIOD"), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), ct);
    // The root move left the cursor on the class, so it has to go down again before the moves
    // among the modules.
    EXPECT_EQ(Call(u"MoveChildIOD"), 0);
    // along the class's modules: last, back, first
    EXPECT_EQ(Call(u"MoveLastIOD", {Bool(true)}), 0);
    const LONG lastModule = Number(u"CurrentIOD", u"Code");
    // With True the walk keeps to the rows of one level, so the last module has no next row, and
    // the failed move leaves the cursor where it was.
    EXPECT_EQ(Call(u"MoveNextIOD", {Bool(true)}), kNotFound);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), lastModule);
    // One step back comes before the move to the first row, so the cursor has left the last module
    // by then.
    EXPECT_EQ(Call(u"MovePrevIOD", {Bool(true)}), 0);
    EXPECT_EQ(Call(u"MoveFirstIOD", {Bool(true)}), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), firstModule);
    // A module is looked up by two codes, its class and its own, and the cursor lands on the
    // module below that class.
    EXPECT_EQ(Call(u"FindModuleIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE), I4(lastModule)}), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), lastModule);
    // the whole tree depth first: the next row after a class is its first module
    EXPECT_EQ(Call(u"MoveParentIOD"), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), ct);
    // False lifts the limit to one level: from the class the next row is its first child, the same
    // row MoveChildIOD reached.
    EXPECT_EQ(Call(u"MoveNextIOD", {Bool(false)}), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), firstModule);
    // The same module code as above, but searched by code and type over the tree without naming a
    // class. The second search uses a code expected to belong to no module.
    EXPECT_EQ(Call(u"FindIOD", {I4(lastModule), I2(DICOM_IOD_TYPE_MODULE), Bool(true)}), 0);
    EXPECT_EQ(Call(u"FindIOD", {I4(0x7FFF), I2(DICOM_IOD_TYPE_MODULE), Bool(true)}), kNotFound);
    // a module of our own below the class
    EXPECT_EQ(Call(u"FindClassIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE)}), 0);
    // True puts the new row below the current one, so the class has to be current first. The
    // insert makes the module current, and the checks that follow read it without another find.
    EXPECT_EQ(Call(u"InsertIOD", {Bool(true), I2(DICOM_IOD_TYPE_MODULE), I4(0x6001), Str("Test Module"),
                                  I2(DICOM_IOD_USAGE_U), Str("a test")}),
              0);
    EXPECT_EQ(Name(u"CurrentIOD"), "Test Module");
    EXPECT_EQ(Number(u"CurrentIOD", u"Usage"), DICOM_IOD_USAGE_U);
    EXPECT_EQ(Call(u"SetIODName", {Str("Renamed Module")}), kTrue);
    EXPECT_EQ(Call(u"SetIODDescription", {Str("described")}), kTrue);
    // Description is a string, so Field hands over a BSTR that has to be cleared here.
    VARIANT d = Field(u"CurrentIOD", u"Description");
    EXPECT_EQ(Narrow(d), "described");
    VariantClear(&d);
    // Going up from the new module must reach the class, which shows that it was inserted as a
    // child and not beside the class.
    EXPECT_EQ(Call(u"MoveParentIOD"), 0);
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), ct);
    // Finding the module again from the class shows that the new name was stored in the tree and
    // not just in the item object read before.
    EXPECT_EQ(Call(u"FindModuleIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE), I4(0x6001)}), 0);
    EXPECT_EQ(Name(u"CurrentIOD"), "Renamed Module");
    EXPECT_EQ(Call(u"DeleteIOD"), 0);
    EXPECT_EQ(Call(u"FindModuleIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE), I4(0x6001)}), kNotFound);
    // without a current row
    ASSERT_EQ(host.Put(u"CurrentIOD", I2(0)), S_OK);
    // The three members that edit the current row give the same code without one, so a script can
    // tell this case from a search that found nothing.
    EXPECT_EQ(Call(u"SetIODName", {Str("x")}), kNoCurrent);
    EXPECT_EQ(Call(u"SetIODDescription", {Str("x")}), kNoCurrent);
    EXPECT_EQ(Call(u"DeleteIOD"), kNoCurrent);
    // reset and default, for the whole process
    Call(u"ResetIOD");
    // After the reset even a class that was there at the start is missing. This must be undone
    // before the test ends, because the tree is shared by the process.
    EXPECT_EQ(Call(u"FindClassIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE)}), kNotFound);
    Call(u"DefaultIOD");
    EXPECT_EQ(Call(u"FindClassIOD", {I4(DICOM_CLASS_CT_IMAGE_STORAGE)}), 0);
    EXPECT_EQ(Call(u"MoveChildIOD"), 0);
    // The restored tree has the same first module below the class as at the start.
    EXPECT_EQ(Number(u"CurrentIOD", u"Code"), firstModule);
}


// The typed value arrays by name: each array filled through its count and
// items, written into a new element of its VR, read back through its Get
// member, range-checked, and the saved file read by pydicom shows the values.
TEST_F(DicomMembers, TypedValuesWriteReadAndReachPydicom) {
    // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal. Each run gets a directory of its own.
    char dir[] = "/tmp/yxdicommembersXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    VARIANT temp = Str(dir);
    ASSERT_EQ(host.Put(u"DSTempPath", temp), S_OK);
    VariantClear(&temp);
    // The values are held as double whatever the element's type, since a double holds each of them
    // exactly. The checks below read v[1] and v[2], so a row needs at least three values.
    struct Numbers {
        const char16_t *count, *values, *set, *get;
        LONG tag;
        SHORT vr;
        std::vector<double> v;
        const char *pydicom; // the value as pydicom prints it
    };
    // The control's char is signed: -1 and -3 are stored as the bytes 0xff and 0xfd, as pydicom's
    // byte string shows. The float values survive single precision unchanged, including 1e10,
    // which is 9765625 * 1024 with a factor below 2^24, so exact comparison is fine.
    const Numbers numbers[] = {
        // an even number of bytes: OB values are padded to an even length
        {u"CharValueCount", u"CharValues", u"SetCharValue", u"GetCharValue", 0x00091011, VR_OB, {-1, 2, -3, 4},
         "b'\\xff\\x02\\xfd\\x04'"},
        {u"ShortValueCount", u"ShortValues", u"SetShortValue", u"GetShortValue", 0x00091012, VR_SS, {-5, 7, 300},
         "[-5, 7, 300]"},
        {u"LongValueCount", u"LongValues", u"SetLongValue", u"GetLongValue", 0x00091013, VR_SL, {-70000, 1, 123456},
         "[-70000, 1, 123456]"},
        {u"FloatValueCount", u"FloatValues", u"SetFloatValue", u"GetFloatValue", 0x00091014, VR_FL,
         {1.5, -2.25, 1e10}, "[1.5, -2.25, 10000000000.0]"},
        {u"DoubleValueCount", u"DoubleValues", u"SetDoubleValue", u"GetDoubleValue", 0x00091015, VR_FD,
         {3.141592653589793, -1e-300, 2.5}, "[3.141592653589793, -1e-300, 2.5]"},
    };
    // The new element becomes the current one, and the Set and Get members work on the current
    // element without naming a tag. An insert therefore has to come right before the values that
    // belong to it.
    auto insert = [&](LONG tag, SHORT vr) {
        EXPECT_EQ(Call(u"InsertElement", {Bool(false), I4(tag), I2(vr), Bool(false), I4(0)}), 0) << std::hex << tag;
    };
    // Takes over value and clears it after the put, which frees a string and does nothing harmful
    // to a number. The index goes first and the new value last.
    auto put = [&](const char16_t *name, LONG index, VARIANT value) {
        VARIANT args[2] = {I4(index), value};
        EXPECT_EQ(host.Invoke(name, DISPATCH_PROPERTYPUT, args, 2, nullptr), S_OK);
        VariantClear(&args[1]);
    };
    // Converts to double so that one lambda serves the five array types. The result then owns
    // nothing and needs no clearing.
    auto get = [&](const char16_t *name, LONG index) {
        VARIANT r, args[1] = {I4(index)};
        VariantInit(&r);
        EXPECT_EQ(host.Invoke(name, DISPATCH_PROPERTYGET, args, 1, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_R8);
        return r.dblVal;
    };
    // In DICOM a private creator at (0009,0010) reserves the elements (0009,1000) to (0009,10FF).
    // The tags used below, 00091011 to 00091018, fall in that block.
    insert(0x00090010, VR_LO);
    // Setting the count sizes the array, so it comes before any item is put. SetStringValue then
    // writes that many items into the current element.
    ASSERT_EQ(host.Put(u"StringValueCount", I4(1)), S_OK);
    put(u"StringValues", 0, Str("YORVEX"));
    EXPECT_EQ(Call(u"SetStringValue", {I4(1)}), 0);
    for (const Numbers &n : numbers) {
        SCOPED_TRACE(std::string(n.values, n.values + std::char_traits<char16_t>::length(n.values)));
        insert(n.tag, n.vr);
        const LONG k = static_cast<LONG>(n.v.size());
        // The array belongs to the control and is only a staging area: nothing reaches the element
        // until the Set member is called with a count.
        ASSERT_EQ(host.Put(n.count, I4(k)), S_OK);
        for (LONG i = 0; i < k; ++i) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_R8;
            v.dblVal = n.v[i];
            put(n.values, i, v);
        }
        // One more than the array holds is refused with the code also used for no current row. The
        // valid call follows at once and shows that the refusal left the array usable.
        EXPECT_EQ(Call(n.set, {I4(k + 1)}), kNoCurrent) << "more than the array holds";
        EXPECT_EQ(Call(n.set, {I4(k)}), 0);
        EXPECT_EQ(Call(u"GetValueCount"), k);
        // Emptied first, so the values seen afterwards can only have come from the element.
        ASSERT_EQ(host.Put(n.count, I4(0)), S_OK);
        // The arguments are a start position and a count. For the SHORT row {-5, 7, 300}, start 1
        // and count 2 bring 7 into slot 0 and 300 into slot 1.
        EXPECT_EQ(Call(n.get, {I4(1), I4(2)}), 0);
        VARIANT c;
        VariantInit(&c);
        EXPECT_EQ(host.Get(n.count, &c), S_OK);
        VariantChangeType(&c, &c, 0, VT_I4);
        EXPECT_EQ(c.lVal, 2) << "the read replaces the array";
        EXPECT_EQ(get(n.values, 0), n.v[1]);
        EXPECT_EQ(get(n.values, 1), n.v[2]);
        // Start 1 with k values would need position k, one past the last: with three values,
        // positions 1 to 3 where 0 to 2 exist. The range is refused as a whole, not cut short.
        EXPECT_EQ(Call(n.get, {I4(1), I4(k)}), kNoCurrent) << "past the values";
        EXPECT_EQ(Call(n.get, {I4(0), I4(k)}), 0);
        EXPECT_EQ(get(n.values, 0), n.v[0]);
    }
    // dates, times and date-times through their items
    struct Item {
        const char16_t *field;
        LONG value;
    };
    // A slot is one date, time or date-time, given as the fields to set on its item; the array's
    // length is the number of slots.
    struct Structured {
        const char16_t *count, *values, *set, *get;
        LONG tag;
        SHORT vr;
        std::vector<std::vector<Item>> slots;
        const char *pydicom;
    };
    // The dates include a leap day, 29 February 2024. Fractions counts millionths of a second, so
    // 123456 after 23:59:58 is expected in the file as 235958.123456.
    const Structured structured[] = {
        {u"DateValueCount", u"DateValues", u"SetDateValue", u"GetDateValue", 0x00091016, VR_DA,
         {{{u"Year", 2024}, {u"Month", 2}, {u"Day", 29}}, {{u"Year", 1999}, {u"Month", 12}, {u"Day", 31}}},
         "['20240229', '19991231']"},
        {u"TimeValueCount", u"TimeValues", u"SetTimeValue", u"GetTimeValue", 0x00091017, VR_TM,
         {{{u"Hours", 23}, {u"Minutes", 59}, {u"Seconds", 58}, {u"Fractions", 123456}},
          {{u"Hours", 7}, {u"Minutes", 5}, {u"Seconds", 0}, {u"Fractions", 0}}},
         nullptr},
        {u"DateTimeValueCount", u"DateTimeValues", u"SetDateTimeValue", u"GetDateTimeValue", 0x00091018, VR_DT,
         {{{u"Year", 2026}, {u"Month", 12}, {u"Day", 31}, {u"Hours", 1}, {u"Minutes", 2}, {u"Seconds", 3},
           {u"Fractions", 0}, {u"Offset", 0}}},
         nullptr},
    };
    for (const Structured &st : structured) {
        SCOPED_TRACE(std::string(st.values, st.values + std::char_traits<char16_t>::length(st.values)));
        insert(st.tag, st.vr);
        const LONG n = static_cast<LONG>(st.slots.size());
        ASSERT_EQ(host.Put(st.count, I4(n)), S_OK);
        // Reading an array slot gives an object for it, and the puts go to that object. Nothing is
        // written back to the array, so this depends on the object standing for the slot itself
        // and not for a copy.
        for (LONG i = 0; i < n; ++i) {
            VARIANT item, args[1] = {I4(i)};
            VariantInit(&item);
            ASSERT_EQ(host.Invoke(st.values, DISPATCH_PROPERTYGET, args, 1, &item), S_OK);
            ASSERT_EQ(item.vt, VT_DISPATCH);
            for (const Item &f : st.slots[i])
                EXPECT_EQ(YxComCallByName(item.pdispVal, f.field, DISPATCH_PROPERTYPUT, {I4(f.value)}), S_OK);
            VariantClear(&item);
        }
        EXPECT_EQ(Call(st.set, {I4(n + 1)}), kNoCurrent);
        EXPECT_EQ(Call(st.set, {I4(n)}), 0);
        EXPECT_EQ(Call(u"GetValueCount"), n);
        // As with the numbers, the array is emptied so that the read below has to fill it from the
        // element.
        ASSERT_EQ(host.Put(st.count, I4(0)), S_OK);
        EXPECT_EQ(Call(st.get, {I4(0), I4(n)}), 0);
        // The items are asked for anew after the read, since the ones used for writing were
        // released and the array has been replaced.
        for (LONG i = 0; i < n; ++i) {
            VARIANT item, args[1] = {I4(i)};
            VariantInit(&item);
            ASSERT_EQ(host.Invoke(st.values, DISPATCH_PROPERTYGET, args, 1, &item), S_OK);
            ASSERT_EQ(item.vt, VT_DISPATCH);
            for (const Item &f : st.slots[i]) {
                VARIANT got;
                VariantInit(&got);
                EXPECT_EQ(YxComCallByName(item.pdispVal, f.field, DISPATCH_PROPERTYGET, {}, &got), S_OK);
                VariantChangeType(&got, &got, 0, VT_I4);
                EXPECT_EQ(got.lVal, f.value) << i;
            }
            VariantClear(&item);
        }
        // Start 1 with n values runs past the end; for the single date-time even the start is
        // beyond the only value.
        EXPECT_EQ(Call(st.get, {I4(1), I4(n)}), kNoCurrent);
    }
    // the file as pydicom reads it
    const std::string file = std::string(dir) + "/typed.dcm";
    // Explicit VR matters here: the tags are private, so without a VR in the file pydicom would
    // have no type by which to decode them.
    EXPECT_EQ(Call(u"SaveDS", {Str(file.c_str()), I2(DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR)}),
              0);
    // Prints one line per element as tag, VR and value. The error stream is merged in, so a Python
    // failure shows up in the text the assertions print.
    const std::string printed = yxtest::Output("/usr/bin/python3 -c \"import pydicom,sys\nds = pydicom.dcmread(sys.argv[1])\n"
                                    "for e in ds:\n print('%08x %s %r' % (int(e.tag), e.VR, e.value))\" '" +
                                    file + "' 2>&1");
    for (const Numbers &n : numbers) {
        char tag[16];
        // Matches the script's tag format, so 0x00091011 is looked up as "00091011".
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(n.tag));
        const size_t at = printed.find(tag);
        ASSERT_NE(at, std::string::npos) << printed;
        // Cut to the element's own line, so a value printed for another element cannot satisfy the
        // check.
        const std::string line = printed.substr(at, printed.find('\n', at) - at);
        EXPECT_NE(line.find(n.pydicom), std::string::npos) << line;
    }
    EXPECT_NE(printed.find("00091016 DA ['20240229', '19991231']"), std::string::npos) << printed;
    // The second time is matched only as far as its seconds, which leaves open how a zero fraction
    // is written. The date-time below is likewise matched without its fraction and offset.
    EXPECT_NE(printed.find("00091017 TM ['235958.123456', '070500"), std::string::npos) << printed;
    EXPECT_NE(printed.find("00091018 DT '20261231010203"), std::string::npos) << printed;
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

// Walks over the element tree, the keys of a directory and the modules of a
// class, by name: each step's code and where the cursor is after it.
TEST_F(DicomMembers, ElementKeyAndModuleWalks) {
    char dir[] = "/tmp/yxdicomwalksXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    VARIANT temp = Str(dir);
    ASSERT_EQ(host.Put(u"DSTempPath", temp), S_OK);
    VariantClear(&temp);
    // A, a sequence S of two items each holding two elements, then B
    const std::string dump = std::string(dir) + "/walk.txt", file = std::string(dir) + "/walk.dcm";
    {
        // The two items hold the same two tags and differ only in the last digit of the second
        // UID. That difference tells at the end which item the cursor is in.
        FILE *f = std::fopen(dump.c_str(), "w");
        std::fputs("(0008,0060) CS [OT]\n(0008,1140) SQ (Sequence with explicit length #=2)\n"
                   "  (fffe,e000) na (Item with explicit length #=2)\n"
                   "    (0008,1150) UI [1.2.840.10008.5.1.4.1.1.7]\n    (0008,1155) UI [1.2.3.1]\n"
                   "  (fffe,e00d) na (ItemDelimitationItem for re-encoding)\n"
                   "  (fffe,e000) na (Item with explicit length #=2)\n"
                   "    (0008,1150) UI [1.2.840.10008.5.1.4.1.1.7]\n    (0008,1155) UI [1.2.3.2]\n"
                   "  (fffe,e00d) na (ItemDelimitationItem for re-encoding)\n"
                   "(fffe,e0dd) na (SequenceDelimitationItem for re-encod.)\n(0010,0010) PN [B^B]\n",
                   f);
        // Closed before the converter runs, so the buffered text is on disk when another process
        // opens the file.
        std::fclose(f);
    }
    // DCMTK's dump2dcm turns the text into a DICOM file; it has to be on the PATH. Nothing below
    // makes sense without the file, hence the ASSERT.
    ASSERT_EQ(std::system(("dump2dcm -q '" + dump + "' '" + file + "'").c_str()), 0);
    EXPECT_EQ(Call(u"LoadDS", {Str(file.c_str()), I2(0)}), 0);
    auto tag = [&] { return Number(u"CurrentElement", u"Tag"); };
    // The item tag 0xFFFEE000 does not fit a signed long as a positive number, so it is cast to
    // the negative value Number reads back.
    const LONG item = static_cast<LONG>(0xFFFEE000);
    // The steps form one continuous walk, so a row depends on the cursor left by the row before
    // and cannot be moved alone. Level 0 is the data set, 1 an item of the sequence and 2 an
    // element inside an item. A step that answers kNotFound repeats the previous tag, because a
    // failed move leaves the cursor where it was.
    const struct Step {
        const char16_t *member;
        std::vector<VARIANT> (*args)();
        LONG code, tag; // the answer, the cursor's tag after it
        LONG level;     // GetElementLevel after it, -1 not checked
    } steps[] = {
        {u"FindFirstElement", [] { return std::vector<VARIANT>{I4(0x00081155), Bool(false)}; }, 0, 0x00081155, 2},
        {u"FindNextElement", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, 0x00081155, 2},
        {u"FindNextElement", [] { return std::vector<VARIANT>{Bool(false)}; }, kNotFound, 0x00081155, 2},
        {u"FindPrevElement", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, 0x00081155, 2},
        {u"FindLastElement", [] { return std::vector<VARIANT>{I4(0x00081150), Bool(false)}; }, 0, 0x00081150, 2},
        {u"MoveParentElement", [] { return std::vector<VARIANT>{}; }, 0, item, 1},
        {u"MoveChildElement", [] { return std::vector<VARIANT>{}; }, 0, 0x00081150, 2},
        {u"MoveNextElement", [] { return std::vector<VARIANT>{Bool(true)}; }, 0, 0x00081155, 2},
        {u"MoveChildElement", [] { return std::vector<VARIANT>{}; }, kNotFound, 0x00081155, 2},
        {u"MoveRootElement", [] { return std::vector<VARIANT>{}; }, 0, 0x00081140, 0},
        {u"MoveNextElement", [] { return std::vector<VARIANT>{Bool(true)}; }, 0, 0x00100010, 0},
        {u"MoveParentElement", [] { return std::vector<VARIANT>{}; }, kNotFound, 0x00100010, 0},
        {u"FindLastElement", [] { return std::vector<VARIANT>{I4(0x00081155), Bool(false)}; }, 0, 0x00081155, 2},
        {u"FindNextElement", [] { return std::vector<VARIANT>{Bool(false)}; }, kNotFound, 0x00081155, 2},
        {u"FindFirstElement", [] { return std::vector<VARIANT>{I4(0x7FE00010), Bool(false)}; }, kNotFound, 0x00081155, 2},
    };
    // Cleared so that the first find does not depend on where loading left the cursor.
    ASSERT_EQ(host.Put(u"CurrentElement", I2(0)), S_OK);
    int k = 0;
    for (const Step &st : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << k++);
        // These arguments are numbers and Booleans, which own nothing, so they are not cleared
        // after the call.
        std::vector<VARIANT> a = st.args();
        VARIANT res;
        VariantInit(&res);
        ASSERT_EQ(host.Invoke(st.member, DISPATCH_METHOD, a.data(), static_cast<UINT>(a.size()), &res), S_OK);
        VariantChangeType(&res, &res, 0, VT_I4);
        EXPECT_EQ(res.lVal, st.code);
        EXPECT_EQ(tag(), st.tag);
        if (st.level >= 0) EXPECT_EQ(Call(u"GetElementLevel"), st.level);
    }
    // the second item's UID is the one FindLastElement reached
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Call(u"GetConvertValue"), 0);
    VARIANT idx[1] = {I4(0)};
    ASSERT_EQ(host.Invoke(u"StringValues", DISPATCH_PROPERTYGET, idx, 1, &v), S_OK);
    EXPECT_EQ(Narrow(v), "1.2.3.2");
    VariantClear(&v);

    // a directory's keys: a patient with two studies, one with a series
    Call(u"InitDS", {I4(DICOM_CLASS_BASIC_DIRECTORY), I2(0)});
    // Inserting makes the new key current and the next one goes below it, which gives PATIENT,
    // then STUDY, then SERIES.
    EXPECT_EQ(Call(u"InsertKey", {Str("PATIENT"), Bool(false)}), 0);
    EXPECT_EQ(Call(u"InsertKey", {Str("STUDY"), Bool(false)}), 0);
    EXPECT_EQ(Call(u"InsertKey", {Str("SERIES"), Bool(false)}), 0);
    // Two steps up, from SERIES to its STUDY and from there to PATIENT, so that the next insert
    // adds a second study below the patient and not below the series.
    EXPECT_EQ(Call(u"MoveParentKey"), 0);
    EXPECT_EQ(Call(u"MoveParentKey"), 0);
    EXPECT_EQ(Call(u"InsertKey", {Str("STUDY"), Bool(false)}), 0);
    // Goes to the host directly because the answer is a string, and Call would try to turn it into
    // a number.
    auto key = [&] {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(u"GetKeyValue", {}, &r), S_OK);
        std::string out = Narrow(r);
        VariantClear(&r);
        return out;
    };
    // Again one continuous walk. With False the order is depth first: PATIENT, first STUDY,
    // SERIES, second STUDY, end. With True the move stays among keys of one level. Both studies
    // read "STUDY", so which one is current shows only in later steps: after the second is
    // deleted, the last STUDY has a SERIES below it, so it must be the first one.
    const struct KeyStep {
        const char16_t *member;
        std::vector<VARIANT> (*args)();
        LONG code;
        const char *key;
    } keys[] = {
        {u"MoveRootKey", [] { return std::vector<VARIANT>{}; }, 0, "PATIENT"},
        {u"MoveFirstKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "PATIENT"},
        {u"MoveNextKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "STUDY"},
        {u"MoveNextKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "SERIES"},
        {u"MoveNextKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "STUDY"},
        {u"MoveNextKey", [] { return std::vector<VARIANT>{Bool(false)}; }, kNotFound, "STUDY"},
        {u"MovePrevKey", [] { return std::vector<VARIANT>{Bool(true)}; }, 0, "STUDY"},
        {u"MoveLastKey", [] { return std::vector<VARIANT>{Bool(true)}; }, 0, "STUDY"},
        {u"FindPrevKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "STUDY"},
        {u"FindPrevKey", [] { return std::vector<VARIANT>{Bool(false)}; }, kNotFound, "STUDY"},
        {u"FindNextKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "STUDY"},
        {u"FindLastKey", [] { return std::vector<VARIANT>{Str("SERIES"), Bool(false)}; }, 0, "SERIES"},
        {u"MoveLastKey", [] { return std::vector<VARIANT>{Bool(false)}; }, 0, "STUDY"},
        {u"DeleteKey", [] { return std::vector<VARIANT>{}; }, 0, ""},
        {u"FindLastKey", [] { return std::vector<VARIANT>{Str("STUDY"), Bool(false)}; }, 0, "STUDY"},
        {u"MoveChildKey", [] { return std::vector<VARIANT>{}; }, 0, "SERIES"},
    };
    k = 0;
    for (const KeyStep &st : keys) {
        SCOPED_TRACE(::testing::Message() << "key step " << k++);
        std::vector<VARIANT> a = st.args();
        VARIANT res;
        VariantInit(&res);
        ASSERT_EQ(host.Invoke(st.member, DISPATCH_METHOD, a.data(), static_cast<UINT>(a.size()), &res), S_OK);
        // Some of these steps pass a key type as a string, so the arguments are freed here, after
        // the call that reads them.
        for (VARIANT &x : a) VariantClear(&x);
        VariantChangeType(&res, &res, 0, VT_I4);
        EXPECT_EQ(res.lVal, st.code);
        EXPECT_EQ(key(), st.key);
    }

    // a class's modules: those present counted, found by number and by
    // position, one deleted and inserted again
    Call(u"InitDS", {I4(DICOM_CLASS_SC_IMAGE_STORAGE), I2(0)});
    // The baseline for the steps below: one less after the delete and the same again after the
    // insert. It has to be above 1 so that a module remains once one is deleted.
    const LONG present = Call(u"GetModuleCount");
    ASSERT_GT(present, 1);
    EXPECT_EQ(Call(u"FindModule", {I4(DICOM_MODULE_PATIENT)}), 0);
    EXPECT_EQ(Number(u"CurrentModule", u"Module"), DICOM_MODULE_PATIENT);
    EXPECT_GT(Number(u"CurrentModule", u"ElementCount"), 0);
    EXPECT_NE(Number(u"CurrentModule", u"hModule"), 0);
    // Positions count from zero here too, so present - 1 is the last module and present is the
    // first position refused.
    EXPECT_EQ(Call(u"FindIndexModule", {I4(present - 1)}), 0);
    EXPECT_EQ(Call(u"FindIndexModule", {I4(present)}), kNotFound);
    EXPECT_EQ(Call(u"DeleteModule", {I4(DICOM_MODULE_PATIENT)}), 0);
    VARIANT none = Field(u"CurrentModule", u"Module");
    EXPECT_EQ(none.vt, VT_EMPTY) << "deleting clears the current module";
    EXPECT_EQ(Call(u"GetModuleCount"), present - 1);
    EXPECT_EQ(Call(u"FindModule", {I4(DICOM_MODULE_PATIENT)}), kNotFound);
    // The insert brings the module back as the current one, so it is read below without another
    // find, and the count returns to its first value.
    EXPECT_EQ(Call(u"InsertModule", {I4(DICOM_MODULE_PATIENT), Bool(false)}), 0);
    EXPECT_EQ(Number(u"CurrentModule", u"Module"), DICOM_MODULE_PATIENT);
    EXPECT_EQ(Call(u"GetModuleCount"), present);
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

// Frames and what the control says of them, by name, against pydicom: the
// image information item of a monochrome and a palette picture field by
// field, the data set's class and flags, and the frames moved through the
// bitmap list (read, deleted, inserted, set) as pydicom reads them back.
TEST_F(DicomMembers, ImageInformationAndFramesThroughTheList) {
    char dir[] = "/tmp/yxdicomimagesXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    // The quoted EOF keeps the shell from expanding anything in the script, and the directory
    // comes in as an argument. The pixel values rise steadily, so the three frames differ, and
    // they stay below 4096, so twelve stored bits hold them. The palette multiplies the index by
    // 257, which spreads 0 to 255 over 0 to 65535.
    const std::string made = yxtest::Output(
        "/usr/bin/python3 - '" + d + "' <<'EOF'\n"
        "import sys, numpy as np, pydicom\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian, SecondaryCaptureImageStorage, generate_uid\n"
        "def base():\n"
        "    m = FileMetaDataset(); m.MediaStorageSOPClassUID = SecondaryCaptureImageStorage\n"
        "    m.MediaStorageSOPInstanceUID = generate_uid(); m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "    ds = Dataset(); ds.file_meta = m; ds.SOPClassUID = m.MediaStorageSOPClassUID\n"
        "    ds.SOPInstanceUID = m.MediaStorageSOPInstanceUID; ds.is_little_endian = True; ds.is_implicit_VR = False\n"
        "    return ds\n"
        "ds = base(); f = np.arange(3 * 12 * 16, dtype=np.uint16).reshape(3, 12, 16) * 3 + 5\n"
        "ds.Rows, ds.Columns, ds.NumberOfFrames, ds.SamplesPerPixel = 12, 16, 3, 1\n"
        "ds.PhotometricInterpretation = 'MONOCHROME2'; ds.BitsAllocated, ds.BitsStored, ds.HighBit = 16, 12, 11\n"
        "ds.PixelRepresentation = 0; ds.SmallestImagePixelValue = 5; ds.LargestImagePixelValue = 1732\n"
        "ds.PixelData = f.tobytes(); ds.save_as(sys.argv[1] + '/mono.dcm', write_like_original=False)\n"
        "ds = base(); ds.Rows, ds.Columns, ds.SamplesPerPixel = 8, 8, 1\n"
        "ds.PhotometricInterpretation = 'PALETTE COLOR'; ds.BitsAllocated, ds.BitsStored, ds.HighBit = 8, 8, 7\n"
        "ds.PixelRepresentation = 0\n"
        "for c in ('Red', 'Green', 'Blue'):\n"
        "    setattr(ds, c + 'PaletteColorLookupTableDescriptor', [256, 0, 16])\n"
        "    setattr(ds, c + 'PaletteColorLookupTableData', (np.arange(256, dtype=np.uint16) * 257).tobytes())\n"
        "ds.PixelData = np.arange(64, dtype=np.uint8).tobytes(); ds.save_as(sys.argv[1] + '/palette.dcm', write_like_original=False)\n"
        "print('made')\n"
        "EOF\n");
    // The word is printed after the second save, so finding it means both files were written. If
    // not, the failure message shows Python's output.
    ASSERT_NE(made.find("made"), std::string::npos) << made;
    VARIANT temp = Str(dir);
    ASSERT_EQ(host.Put(u"DSTempPath", temp), S_OK);
    VariantClear(&temp);
    auto info = [&](const char16_t *field) { return Number(u"ImageInfo", field); };
    // the monochrome picture
    EXPECT_EQ(Call(u"LoadDS", {Str((d + "/mono.dcm").c_str()), I2(0)}), 0);
    // Has to run after the load: it gathers the data set's class and flags that the two properties
    // below return.
    EXPECT_EQ(Call(u"GetInfoDS"), 0);
    VARIANT cls;
    VariantInit(&cls);
    ASSERT_EQ(host.Get(u"InfoClass", &cls), S_OK);
    VariantChangeType(&cls, &cls, 0, VT_I4);
    EXPECT_EQ(cls.lVal, DICOM_CLASS_SC_IMAGE_STORAGE);
    VARIANT flags;
    VariantInit(&flags);
    EXPECT_EQ(host.Get(u"InfoFlags", &flags), S_OK);
    // The bitmap and image members work on the current element, so the cursor has to be on the
    // pixel data, tag 7FE00010, before they are called.
    EXPECT_EQ(Call(u"FindFirstElement", {I4(0x7FE00010), Bool(false)}), 0);
    EXPECT_EQ(Call(u"GetBitmapCount"), 3);
    // Fills ImageInfo for the frame at this position, counted from zero; info then reads the
    // fields of that item.
    EXPECT_EQ(Call(u"GetImageInformation", {I4(0)}), 0);
    // The two pixel value flags and Gray are Booleans, so True is expected as -1. The other
    // numbers repeat what the Python script wrote into the file.
    const struct {
        const char16_t *field;
        LONG want;
    } mono[] = {{u"Compression", DICOM_IMAGE_COMPRESSION_NONE}, {u"Photometric", DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2},
                {u"Rows", 12}, {u"Columns", 16}, {u"BitsAllocated", 16}, {u"BitsStored", 12}, {u"HighBit", 11},
                {u"PixelRepresentation", 0}, {u"SamplesPerPixel", 1}, {u"Frames", 3},
                {u"SmallestImagePixelValue", 5}, {u"SmallestImagePixelValueFlag", -1},
                {u"LargestImagePixelValue", 1732}, {u"LargestImagePixelValueFlag", -1}, {u"Gray", -1},
                {u"PlanarConfiguration", 0}};
    for (const auto &m : mono) EXPECT_EQ(info(m.field), m.want) << std::string(m.field, m.field + std::char_traits<char16_t>::length(m.field));
    VARIANT ph = Field(u"ImageInfo", u"PhotometricString");
    // Compares the first eleven characters, the length of "MONOCHROME2", so padding after the name
    // does not matter.
    EXPECT_EQ(Narrow(ph).substr(0, 11), "MONOCHROME2");
    VariantClear(&ph);
    EXPECT_GT(info(u"BitsPerPixel"), 8);
    EXPECT_GE(info(u"ResolutionX"), 0);
    EXPECT_GE(info(u"ResolutionY"), 0);
    // frames through the list: read all three, drop the middle one, put the list's three back in front, then set the three alone
    EXPECT_EQ(Call(u"GetBitmapListValue", {I4(0), I4(3), I2(0), I2(ORDER_GRAY)}), 0);
    // The frames just read are now in the control's own list, apart from the data set, so the
    // edits below do not change the list's three bitmaps.
    VARIANT count;
    VariantInit(&count);
    ASSERT_EQ(host.Get(u"BitmapListCount", &count), S_OK);
    VariantChangeType(&count, &count, 0, VT_I4);
    EXPECT_EQ(count.lVal, 3);
    VARIANT list;
    VariantInit(&list);
    ASSERT_EQ(host.Get(u"BitmapList", &list), S_OK);
    VariantChangeType(&list, &list, 0, VT_I4);
    // The list's handle as a number. It is passed back as an argument below, where 0 would mean no
    // list, so the test stops here without one.
    ASSERT_NE(list.lVal, 0);
    // Position 1, one frame: the data set keeps original frames 0 and 2.
    EXPECT_EQ(Call(u"DeleteBitmapValue", {I4(1), I4(1)}), 0);
    EXPECT_EQ(Call(u"GetBitmapCount"), 2);
    // Inserting the three listed frames at position 0 puts them ahead of the two left, so the
    // order becomes 0, 1, 2, 0, 2.
    EXPECT_EQ(Call(u"InsertBitmapListValue", {I4(list.lVal), I4(0), I4(DICOM_IMAGE_COMPRESSION_NONE),
                                              I4(DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2), I2(16), I2(0)}),
              0);
    EXPECT_EQ(Call(u"GetBitmapCount"), 5);
    const std::string five = d + "/five.dcm";
    // Saved now because the set further down replaces the frames; the file keeps the five-frame
    // state for the comparison at the end.
    EXPECT_EQ(Call(u"SaveDS", {Str(five.c_str()), I2(DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR)}), 0);
    {
        // no list: raised whatever EnableMethodErrors says
        VARIANT r;
        VariantInit(&r);
        // Calls the host directly, since the Call helper expects S_OK. The raised code is
        // 0x800A0000 plus 20013, the same 20013 that other members return as kNoCurrent.
        EXPECT_EQ(host.Call(u"InsertBitmapListValue", {I4(0), I4(0), I4(0), I4(1), I2(16), I2(0)}, &r),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(host.LastException().scode, static_cast<SCODE>(0x800A0000u + 20013));
        VariantClear(&r);
    }
    // Takes no list argument: it uses the control's own bitmap list. The frames are replaced and
    // not added to, so the count is 3 and not 8.
    EXPECT_EQ(Call(u"SetBitmapListValue", {I4(DICOM_IMAGE_COMPRESSION_NONE), I4(DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2),
                                           I2(16), I2(0)}),
              0);
    EXPECT_EQ(Call(u"GetBitmapCount"), 3);
    const std::string three = d + "/three.dcm";
    EXPECT_EQ(Call(u"SaveDS", {Str(three.c_str()), I2(DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR)}), 0);
    // pydicom: the frames in the order the list moves made, each equal to the original's
    const std::string frames = yxtest::Output(
        "/usr/bin/python3 - '" + d + "' <<'EOF'\n"
        "import sys, numpy as np, pydicom\n"
        "o = pydicom.dcmread(sys.argv[1] + '/mono.dcm').pixel_array\n"
        "for name in ('five', 'three'):\n"
        "    a = pydicom.dcmread(sys.argv[1] + '/' + name + '.dcm').pixel_array\n"
        "    print(name, [next((j for j in range(3) if np.array_equal(f & 0xFFF, o[j])), -1) for f in a])\n"
        "EOF\n");
    // The script prints, for a saved frame, the position of the equal original frame or -1. The
    // mask 0xFFF limits the comparison to the twelve stored bits. This order shows that the delete
    // took the middle frame and the insert went in front.
    EXPECT_NE(frames.find("five [0, 1, 2, 0, 2]"), std::string::npos) << frames;
    EXPECT_NE(frames.find("three [0, 1, 2]"), std::string::npos) << frames;
    // the palette picture's descriptors
    EXPECT_EQ(Call(u"LoadDS", {Str((d + "/palette.dcm").c_str()), I2(0)}), 0);
    // A new data set has been loaded, so the cursor has to be put on its pixel data again.
    EXPECT_EQ(Call(u"FindFirstElement", {I4(0x7FE00010), Bool(false)}), 0);
    EXPECT_EQ(Call(u"GetImageInformation", {I4(0)}), 0);
    EXPECT_EQ(info(u"Photometric"), DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR);
    // The field names are built from the colour, as in RedEntries, RedFirst and RedBits. They
    // match the three numbers of the lookup table descriptor in the file: 256 entries, first index
    // 0, 16 bits.
    for (const char16_t *c : {u"Red", u"Green", u"Blue"}) {
        const std::u16string base(c);
        EXPECT_EQ(info((base + u"Entries").c_str()), 256);
        EXPECT_EQ(info((base + u"First").c_str()), 0);
        EXPECT_EQ(info((base + u"Bits").c_str()), 16);
    }
    // False for the palette picture although its table holds equal red, green and blue: the flag
    // does not follow from the colours in the table.
    EXPECT_EQ(info(u"Gray"), 0);
    EXPECT_EQ(Call(u"GetImageInformation", {I4(1)}), 20010) << "one frame only: the engine's image code";
    std::system(("rm -rf '" + d + "'").c_str());
}

} // namespace dicom_members
