// The vector control's layers, groups and objects as a client sees them:
// enumerations against what ezdxf lists, hit testing, the wrappers' kinds,
// insertion read back by ezdxf, and wrappers that outlive their control.
#include "variants.h"
#include "vector_kit.h"
#include "yxcom_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vecobjects {

using namespace veckit;

// What ezdxf lists of a file: the layer table, model-space entities per
// layer, the named groups.
struct Listing {
    // The names are kept in the order the script printed them, repeats included. The tests compare
    // them as sets, so neither order nor a repeat matters there.
    std::vector<std::string> layers, groups;
    // Keyed by layer name. A layer for which the script prints no count has no entry, so readers
    // have to test with count() before at(), which would throw, and take a missing entry as zero.
    std::map<std::string, int> counts;
};

// Runs the fixture program with the list command and parses its output as blank-separated words:
// "layer base" adds a layer, "group marks" a group, and any other first word is read as a name
// followed by a number. Names therefore have to be free of blanks, or the pairs fall out of step.
Listing List(const std::string &file) {
    Listing l;
    std::istringstream in(Output(std::string(kFixtures) + " list " + file));
    std::string word, name;
    // Each pass takes a pair of words, and the loop ends when the output runs out. Empty output
    // gives an empty Listing and no error, so a failed run shows up only in the comparisons a test
    // makes later.
    while (in >> word >> name) {
        if (word == "layer") l.layers.push_back(name);
        else if (word == "group") l.groups.push_back(name);
        else {
            // The third word exists only on count lines. It has to be consumed here, or the next
            // pass would take the number for a line's first word. A later line with the same name
            // replaces the earlier count.
            int n = 0;
            in >> n;
            l.counts[name] = n;
        }
    }
    return l;
}

// Adds to the kit's fixture the two halves of one ownership rule: Fired hands out references that
// the caller owns, and ReleaseAll gives them back.
class VectorObjects : public VectorKit {
protected:
    // The wrappers the control fired as the first argument of its events.
    template <class Itf> static std::vector<Itf *> Fired(const YxComRecordingSink &sink, DISPID id, const IID &iid) {
        // QueryInterface adds a reference for every pointer stored, so the wrappers stay usable
        // after the sink is cleared or disconnected, and the caller has to release them. The order
        // is that of the events.
        std::vector<Itf *> out;
        for (const auto &e : sink.Events()) {
            // Events with another id, without arguments, or whose first argument is no object or a
            // null one are passed over. A caller that cares about the number therefore compares
            // the size of the result with a count from elsewhere.
            if (e.id != id || e.args.empty() || e.args[0].vt != VT_DISPATCH || !e.args[0].pdispVal) continue;
            Itf *p = nullptr;
            if (SUCCEEDED(e.args[0].pdispVal->QueryInterface(iid, reinterpret_cast<void **>(&p)))) out.push_back(p);
        }
        return out;
    }
    // Emptying the vector after the releases leaves no pointer behind that a later loop could use
    // or release a second time.
    template <class T> static void ReleaseAll(std::vector<T *> &v) {
        for (T *p : v) p->Release();
        v.clear();
    }
};

// One VectorLayers per layer with ezdxf's names, as many VectorObjects per
// layer as ezdxf's model space holds, the named groups; a handler that
// stops the enumeration ends it with 20100 after one object.
TEST_F(VectorObjects, EnumerationsAgreeWithEzdxf) {
    const Listing want = List(File("drawing.dxf"));
    Load("drawing.dxf");
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    // Preset to a value that means neither success nor one of the error codes, so the 0 expected
    // below must have been written by the call. The other tests preset their results for the same
    // reason.
    SHORT r = -1;
    ASSERT_EQ(m_v->EnumLayers(&r), S_OK);
    EXPECT_EQ(r, 0);
    auto layers = Fired<IYorlVectorLayer>(sink, 13, IID_IYorlVectorLayer);
    LONG count = 0;
    m_v->get_LayerCount(&count);
    // The names go into a set further down, where two layers of one name would become one. This
    // comparison of plain numbers is what would notice a layer fired twice or left out.
    EXPECT_EQ(static_cast<size_t>(count), layers.size());
    std::set<std::string> names;
    int objects = 0;
    for (IYorlVectorLayer *layer : layers) {
        BSTR n = nullptr;
        ASSERT_EQ(layer->get_Name(&n), S_OK);
        const std::string name = Narrow(n);
        SysFreeString(n);
        names.insert(name);
        // Cleared for each layer so that the event count below belongs to this layer alone. The
        // wrappers in layers hold references of their own and are not affected.
        sink.Clear();
        ASSERT_EQ(layer->EnumObjects(0, &r), S_OK);
        const int fired = static_cast<int>(sink.Events().size());
        // A layer may be in the table and have no entities in model space. It then has no entry in
        // counts, and the expected number is 0.
        EXPECT_EQ(fired, want.counts.count(name) ? want.counts.at(name) : 0) << name;
        // Summed over the layers, to be held against the enumeration of the whole drawing further
        // down. With layers of 3, 0 and 4 objects the control has to fire 7 events there.
        objects += fired;
        for (const auto &e : sink.Events()) EXPECT_EQ(e.id, 11);
    }
    ReleaseAll(layers);
    EXPECT_EQ(names, std::set<std::string>(want.layers.begin(), want.layers.end()));

    sink.Clear();
    ASSERT_EQ(m_v->EnumGroups(&r), S_OK);
    auto groups = Fired<IYorlVectorGroup>(sink, 16, IID_IYorlVectorGroup);
    std::set<std::string> groupNames;
    for (IYorlVectorGroup *g : groups) {
        BSTR n = nullptr;
        g->get_Name(&n);
        groupNames.insert(Narrow(n));
        SysFreeString(n);
    }
    ReleaseAll(groups);
    EXPECT_EQ(groupNames, std::set<std::string>(want.groups.begin(), want.groups.end()));

    // the whole drawing, then stopped at the first object, twice
    sink.Clear();
    ASSERT_EQ(m_v->EnumObjects(0, &r), S_OK);
    EXPECT_EQ(static_cast<int>(sink.Events().size()), objects);
    auto visited = Fired<IYorlVectorObject>(sink, 11, IID_IYorlVectorObject);
    ASSERT_FALSE(visited.empty());
    // The two presets differ, so if both ID reads failed without writing, the comparison below
    // would still fail.
    LONG lastId = -1, currentId = -2;
    visited.back()->get_ID(&lastId);
    ReleaseAll(visited);
    IYorlVectorObject *current = nullptr;
    // An enumeration leaves the object it visited last as the current one. The two wrappers are
    // compared by ID, since nothing here promises that the control returns the same pointer twice.
    ASSERT_EQ(m_v->get_CurrentObject(&current), S_OK);
    ASSERT_NE(current, nullptr);
    current->get_ID(&currentId);
    current->Release();
    EXPECT_EQ(currentId, lastId);

    // With method errors off a stopped enumeration returns S_OK and gives its code in r. With them
    // on, the same code would come back as a failing HRESULT and the ASSERT on S_OK would not
    // hold.
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    // Runs inside EnumObjects, while the event is being delivered, which is the moment the flag
    // has to be set to end the enumeration under way.
    sink.onEvent = [&](DISPID id) {
        if (id == 11) m_v->put_StopEnum(VARIANT_TRUE);
    };
    // The second round shows that a stop does not carry over: the flag set in the first round is
    // not reset here, and yet the next enumeration again starts and fires one object before the
    // handler stops it.
    for (int round = 0; round < 2; ++round) {
        sink.Clear();
        r = 0;
        ASSERT_EQ(m_v->EnumObjects(0, &r), S_OK);
        EXPECT_EQ(r, 20100);
        EXPECT_EQ(sink.Events().size(), 1u);
    }
    sink.onEvent = nullptr;
    sink.Disconnect();
}

// A line found at the window point of its midpoint; a blank point leaves no
// current object, and then the current object cannot be deleted.
TEST_F(VectorObjects, HitTestFindsTheLineAndMissesBlankPoints) {
    Load("flat.dxf");
    SHORT r = -1;
    // The converted point is not returned by the call but left in the control's PhysicalX and
    // PhysicalY, so both have to be read before the next conversion. (50, 80) is halfway along the
    // line from (10, 80) to (90, 80).
    ASSERT_EQ(m_v->LogicalToPhysical(50, 80, 0, &r), S_OK);
    DOUBLE px = 0, py = 0;
    m_v->get_PhysicalX(&px);
    m_v->get_PhysicalY(&py);
    VARIANT_BOOL hit = VARIANT_FALSE;
    ASSERT_EQ(m_v->HitTest(px, py, &hit), S_OK);
    ASSERT_EQ(hit, VARIANT_TRUE);
    IYorlVectorObject *line = nullptr;
    ASSERT_EQ(m_v->get_CurrentObject(&line), S_OK);
    ASSERT_NE(line, nullptr);
    tagVectorObjectType type{};
    EXPECT_EQ(line->get_Type(&type), S_OK);
    EXPECT_EQ(type, static_cast<tagVectorObjectType>(VECTOR_LINE));
    const double ends[2][2] = {{10, 80}, {90, 80}};
    // Point indexes count from 0, so a line's end points are 0 and 1. The tolerance of 1e-9 allows
    // for rounding in the stored coordinates, not for a shifted line.
    for (LONG i = 0; i < 2; ++i) {
        DOUBLE x = -1, y = -1;
        EXPECT_EQ(line->get_X(i, &x), S_OK);
        EXPECT_EQ(line->get_Y(i, &y), S_OK);
        EXPECT_NEAR(x, ends[i][0], 1e-9);
        EXPECT_NEAR(y, ends[i][1], 1e-9);
    }
    line->Release();

    ASSERT_EQ(m_v->LogicalToPhysical(100, 0, 0, &r), S_OK);
    m_v->get_PhysicalX(&px);
    m_v->get_PhysicalY(&py);
    // Preset to the opposite of what is expected. A miss is reported as an error, and this shows
    // that the hit flag is written all the same.
    hit = VARIANT_TRUE;
    EXPECT_EQ(m_v->HitTest(px, py, &hit), Err(20505));
    EXPECT_EQ(hit, VARIANT_FALSE);
    // An address that is no wrapper, used only as a non-null start value and never dereferenced.
    // It proves that having no current object is answered by S_OK with the pointer set to null.
    IYorlVectorObject *none = reinterpret_cast<IYorlVectorObject *>(&r);
    EXPECT_EQ(m_v->get_CurrentObject(&none), S_OK);
    EXPECT_EQ(none, nullptr);
    // From here on a refused method returns S_OK and puts its code in r, as the delete without a
    // current object shows with 20013.
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    r = 0;
    EXPECT_EQ(m_v->DeleteObjects(4, &r), S_OK);
    EXPECT_EQ(r, 20013);

    // the open four-point polyline, hit on its first segment, explodes
    // into its three segments
    auto count = [&] {
        // A sink of its own for each count, so nothing from earlier enumerations is included. The
        // recorded events can still be read after Disconnect.
        YxComRecordingSink sink;
        EXPECT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
        SHORT q = -1;
        EXPECT_EQ(m_v->EnumObjects(0, &q), S_OK);
        sink.Disconnect();
        return sink.Events().size();
    };
    // (counted first: an enumeration leaves its last object current)
    const size_t before = count();
    // The point has to be hit after the first count, because ExplodeObjects below is meant for the
    // polyline, and the enumeration in count() would have made another object current.
    ASSERT_EQ(m_v->LogicalToPhysical(15, 2.5, 0, &r), S_OK);
    m_v->get_PhysicalX(&px);
    m_v->get_PhysicalY(&py);
    ASSERT_EQ(m_v->HitTest(px, py, &hit), S_OK);
    ASSERT_EQ(hit, VARIANT_TRUE);
    IYorlVectorObject *poly = nullptr;
    ASSERT_EQ(m_v->get_CurrentObject(&poly), S_OK);
    poly->get_Type(&type);
    LONG points = 0;
    poly->get_PointCount(&points);
    poly->Release();
    // Kind and point count are asserted before anything is changed. If the hit had found some
    // other object, the arithmetic after the explosion would mean nothing.
    ASSERT_EQ(type, static_cast<tagVectorObjectType>(VECTOR_POLYLINE));
    ASSERT_EQ(points, 4);
    ASSERT_EQ(m_v->ExplodeObjects(1024, &r), S_OK);
    EXPECT_EQ(r, 0);
    // One object goes and three come: a polyline of 4 points has 4 - 1 = 3 segments, so the total
    // rises by 3 - 1 = 2.
    EXPECT_EQ(count(), before + 2);
}

// Which kinds have which property: for every kind of new object a get
// answers 20506 exactly where the kind's record lacks the field.
TEST_F(VectorObjects, PropertiesAnswerByKind) {
    // The numbers in these sets are the kinds passed to AddNewObject below. Someone who adds a
    // kind or moves a field between records has to change the sets along with it.
    const std::set<int> brush = {3, 6, 7, 8, 11, 12, 13, 14, 16, 17};
    const std::set<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    std::set<int> pen = all;
    // Kind 15, the one with a Bitmap, is the single kind without a pen.
    pen.erase(15);
    const struct {
        const OLECHAR *name;
        std::set<int> kinds;
    } table[] = {
        {u"PenStyle", pen},          {u"PenWidth", pen},           {u"PenColor", pen},
        {u"BrushStyle", brush},      {u"BrushColor", brush},       {u"BrushHatch", brush},
        {u"PolyFillMode", {6}},      {u"RadiusX", {7, 8, 9, 10, 11, 12}}, {u"RadiusY", {7, 8, 9, 10, 11, 12}},
        {u"StartAngle", {9, 10, 11, 12}}, {u"SweepAngle", {9, 10, 11, 12}}, {u"Text", {14}},
        {u"Flags", {14, 17}},         {u"CharHeight", {14}},        {u"FontItalic", {14}},
        {u"FontFaceName", {14}},      {u"FontCharSet", {14}},       {u"Bitmap", {15}},
        {u"StockID", {16}},          {u"hDllInst", {16}},          {u"DllName", {16}},
        {u"ScaleX", {17}},           {u"RotationZ", {17}},         {u"CloneGroup", {17}},
        {u"UserTag", all},           {u"ROP", all},                {u"PointCount", all},
    };
    // 1 to 17 is the whole range of kinds. The neighbours on both sides, 0 and 18, are tried after
    // the loop and have to be refused.
    for (int kind = 1; kind <= 17; ++kind) {
        IYorlVectorObject *obj = nullptr;
        ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(kind), &obj), S_OK);
        ASSERT_NE(obj, nullptr);
        for (const auto &row : table) {
            VARIANT out;
            VariantInit(&out);
            EXCEPINFO ex{};
            // Called by name through IDispatch so that one loop can drive every row, whatever the
            // property's type. A failing member then comes back as DISP_E_EXCEPTION, with the code
            // of interest in ex.scode.
            const HRESULT hr = YxComCallByName(obj, row.name, DISPATCH_PROPERTYGET, {}, &out, &ex);
            if (row.kinds.count(kind)) {
                // The message shows the first three letters of the property. The shortest name in
                // the table, ROP, has exactly three, so the range stays within the literal; a
                // shorter name would need another way of printing.
                EXPECT_EQ(hr, S_OK) << "kind " << kind << " " << std::string(row.name, row.name + 3);
            } else {
                EXPECT_EQ(hr, DISP_E_EXCEPTION) << "kind " << kind << " " << std::string(row.name, row.name + 3);
                EXPECT_EQ(ex.scode, Err(20506));
            }
            // The strings of an EXCEPINFO belong to the caller. After a successful call they are
            // still null from the initialisation, which SysFreeString accepts.
            SysFreeString(ex.bstrSource);
            SysFreeString(ex.bstrDescription);
            SysFreeString(ex.bstrHelpFile);
            VariantClear(&out);
        }
        // the template's defaults: a solid pen of width 1, Arial text
        LONG width = 0;
        // Kind 15 is left out because its get would be refused, as the table has just shown.
        if (pen.count(kind)) {
            obj->get_PenWidth(&width);
            EXPECT_EQ(width, 1);
        }
        if (kind == VECTOR_TEXT) {
            BSTR face = nullptr;
            obj->get_FontFaceName(&face);
            EXPECT_EQ(Narrow(face), "Arial");
            SysFreeString(face);
        }
        obj->Release();
    }
    // Starts as a non-null address that is never dereferenced, so that the null found after the
    // first refusal must have been written by AddNewObject.
    IYorlVectorObject *obj = reinterpret_cast<IYorlVectorObject *>(this);
    for (int bad : {0, 18}) {
        EXPECT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(bad), &obj), Err(20506));
        EXPECT_EQ(obj, nullptr);
    }
}

// The wrappers of a loaded drawing read the kernel's own records.
TEST_F(VectorObjects, WrappersReadTheKernelsRecords) {
    Load("flat.dxf");
    _VECTORHANDLE *vec = Drawing();
    ASSERT_NE(vec, nullptr);
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    SHORT r = -1;
    ASSERT_EQ(m_v->EnumObjects(0, &r), S_OK);
    // Collected before the sink is disconnected. The references taken by Fired keep the wrappers
    // alive for the loop below.
    auto objects = Fired<IYorlVectorObject>(sink, 11, IID_IYorlVectorObject);
    sink.Disconnect();
    std::set<int> kinds;
    for (IYorlVectorObject *o : objects) {
        LONG h = 0;
        ASSERT_EQ(o->get_hObject(&h), S_OK);
        // hObject is a number that stands for the kernel's descriptor and not an address. It has
        // to go through YxComPointerLookup, which also checks it against the kind of token asked
        // for.
        auto *desc = static_cast<_VECTOROBJECT *>(YxComPointerLookup(yxcom::kTokenVecObject, h));
        ASSERT_NE(desc, nullptr);
        const int kind = desc->nType;
        kinds.insert(kind);
        // The kernel copies the record into this buffer, which has to hold the largest kind read
        // here and be aligned for the doubles inside. The zeros give every byte a known value
        // before the call.
        alignas(8) unsigned char rec[512] = {};
        ASSERT_EQ(Y_VecGetObject(vec, desc, kind, rec), 1);
        // The record begins with the same head whatever its kind, so layer and user data can be
        // compared before the switch picks the full type.
        auto *head = reinterpret_cast<_VECTOROBJECT *>(rec);
        LONG layer = -1, count = 0, tag = -1;
        o->get_Layer(&layer);
        EXPECT_EQ(layer, head->nLayerIndex);
        o->get_UserTag(&tag);
        EXPECT_EQ(static_cast<uint32_t>(tag), head->dwUserData);
        o->get_PointCount(&count);
        DOUBLE x = 0, y = 0;
        // Reads the last point, index count - 1, which for a one-point kind is also the first. The
        // cases below compare it with the record.
        EXPECT_EQ(o->get_X(count - 1, &x), S_OK);
        EXPECT_EQ(o->get_Y(count - 1, &y), S_OK);
        switch (kind) {
        case VECTOR_LINE: {
            auto *d = reinterpret_cast<_VECTORLINE *>(rec);
            EXPECT_EQ(count, 2);
            // Compared without a tolerance, as wrapper and record read the same stored double and
            // no conversion lies between them.
            EXPECT_EQ(x, d->Point[1].x);
            EXPECT_EQ(y, d->Point[1].y);
            break;
        }
        case VECTOR_POLYLINE: {
            auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(rec);
            EXPECT_EQ(count, d->PointCount);
            EXPECT_EQ(x, d->Point[d->PointCount - 1].x);
            // An index equal to the count is one past the end and is refused: with 4 points, 3 is
            // the last that answers.
            EXPECT_EQ(o->get_X(count, &x), Err(20013));
            break;
        }
        case VECTOR_CIRCLE: {
            auto *d = reinterpret_cast<_VECTORCIRCLE *>(rec);
            DOUBLE radius = 0;
            o->get_RadiusX(&radius);
            EXPECT_EQ(radius, d->Radius);
            EXPECT_EQ(count, 1);
            EXPECT_EQ(o->get_X(1, &x), Err(20013));
            // a one-point kind's put writes its single point whatever the index
            ASSERT_EQ(o->put_X(1, 33.0), S_OK);
            o->get_X(0, &x);
            EXPECT_EQ(x, 33.0);
            break;
        }
        case VECTOR_TEXT: {
            auto *d = reinterpret_cast<_VECTORTEXT *>(rec);
            BSTR t = nullptr;
            o->get_Text(&t);
            EXPECT_EQ(Narrow(t), d->Text);
            SysFreeString(t);
            VARIANT_BOOL italic = -1;
            o->get_FontItalic(&italic);
            EXPECT_EQ(italic, d->Font.LogFont.lfItalic ? VARIANT_TRUE : VARIANT_FALSE);
            OLE_COLOR c = 0;
            o->get_BrushColor(&c);
            EXPECT_EQ(c, d->Brush.LogBrush.lbColor);
            break;
        }
        default: break;
        }
        // Has to come after the switch, because the cases still read points and text through rec.
        // Each successful Y_VecGetObject is paired with one such call for the same kind.
        Y_VecFreeObject(kind, rec);
        // a drawing object's point count is fixed
        EXPECT_EQ(o->put_PointCount(5), Err(20013));
        OLE_COLOR c = 0;
        if (kind == VECTOR_LINE) EXPECT_EQ(o->get_BrushColor(&c), Err(20506));
    }
    ReleaseAll(objects);
    // Without this check a drawing that lost one of the four kinds would still pass, with that
    // kind's case in the switch never run.
    EXPECT_TRUE(kinds.count(VECTOR_LINE) && kinds.count(VECTOR_POLYLINE) && kinds.count(VECTOR_CIRCLE) &&
                kinds.count(VECTOR_TEXT));
}

// A new polyline filled in and inserted lands in the active layer as ezdxf
// reads it; the object then refuses a second insert, follows the control's
// deletion, and its ROP and Hidden behave.
TEST_F(VectorObjects, NewPolylineInsertedSavedAndReadByEzdxf) {
    Load("flat.dxf");
    IYorlVectorLayer *active = nullptr;
    ASSERT_EQ(m_v->GetActiveLayer(&active), S_OK);
    ASSERT_NE(active, nullptr);
    BSTR name = nullptr;
    active->get_Name(&name);
    // Remembered because the insert below goes to the active layer by -1, and the listing of the
    // saved file is searched for this layer's name.
    const std::string layerName = Narrow(name);
    SysFreeString(name);
    active->Release();

    IYorlVectorObject *o = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_POLYLINE), &o), S_OK);
    LONG h = 0;
    EXPECT_EQ(o->get_hObject(&h), Err(20013)); // not in the drawing yet
    EXPECT_EQ(o->put_PointCount(0), Err(20013));
    // Points that are never set have to read as zero: only X and Y of point 1 and X of point 2 are
    // put below, yet the saved file is expected to show 0,0 then 4,6 then 10,0.
    ASSERT_EQ(o->put_PointCount(3), S_OK);
    ASSERT_EQ(o->put_X(1, 4.0), S_OK);
    ASSERT_EQ(o->put_Y(1, 6.0), S_OK);
    ASSERT_EQ(o->put_X(2, 10.0), S_OK);
    // Three points have the indexes 0 to 2. Unlike the circle, whose put takes any index, a
    // polyline refuses one past its end.
    EXPECT_EQ(o->put_X(3, 1.0), Err(20013));
    SHORT r = -1;
    ASSERT_EQ(o->Insert(-1, &r), S_OK);
    EXPECT_EQ(r, 0);
    // With errors on, a refused insert gives its code twice: as the HRESULT and in r, which is
    // filled in although the call fails.
    EXPECT_EQ(o->Insert(-1, &r), Err(20013));
    EXPECT_EQ(r, 20013);

    const std::string saved = File("saved.dxf");
    BSTR file = Text(saved);
    ASSERT_EQ(m_v->Save(file, 58, &r), S_OK);
    SysFreeString(file);
    ASSERT_EQ(r, 0);
    // Each line of this output is a layer name followed by the points of one polyline. The search
    // includes the line end, so a polyline with further points would not match.
    const std::string polys = Output(std::string(kFixtures) + " polylines " + saved);
    EXPECT_NE(polys.find(layerName + " 0,0 4,6 10,0\n"), std::string::npos) << polys;

    EXPECT_EQ(o->put_ROP(static_cast<tagVectorROPCode>(17)), Err(20013));
    EXPECT_EQ(o->put_ROP(static_cast<tagVectorROPCode>(VECTOR_R2_XORPEN)), S_OK);
    tagVectorROPCode rop{};
    o->get_ROP(&rop);
    EXPECT_EQ(rop, static_cast<tagVectorROPCode>(VECTOR_R2_XORPEN));

    // hiding leaves the selection alone
    ASSERT_EQ(o->put_Selected(VARIANT_TRUE), S_OK);
    ASSERT_EQ(o->put_Hidden(VARIANT_TRUE), S_OK);
    ASSERT_EQ(o->get_hObject(&h), S_OK);
    auto *desc = static_cast<_VECTOROBJECT *>(YxComPointerLookup(yxcom::kTokenVecObject, h));
    ASSERT_NE(desc, nullptr);
    // Asks the kernel directly whether the object is hidden, so the test does not depend on the
    // wrapper reading back its own put.
    EXPECT_NE(Y_VecIsObjectHidden(Drawing(), desc), 0);
    VARIANT_BOOL b = 0;
    o->get_Selected(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    m_v->IsAnObjectHidden(&b);
    EXPECT_EQ(b, VARIANT_TRUE);

    // the control's CopyObject takes the wrapper's hObject
    LONG vec = 0;
    // The control's own drawing serves as the source, so the object is copied within one drawing.
    // CopyObject takes both as numbers, the object's and the drawing's.
    m_v->get_Vector(&vec);
    ASSERT_EQ(m_v->CopyObject(h, vec, -1, &r), S_OK);
    EXPECT_EQ(r, 0);
    // A number that stands for no object is looked up, not found and refused with 20013.
    EXPECT_EQ(m_v->CopyObject(h + 1000, vec, -1, &r), Err(20013));

    ASSERT_EQ(m_v->DeleteObjects(1, &r), S_OK);
    LONG tag = 0;
    // The wrapper outlives its object and reports it gone with 20505, which differs from the 20013
    // given for an object not yet inserted. It still holds its own reference and has to be
    // released.
    EXPECT_EQ(o->get_UserTag(&tag), Err(20505));
    o->Release();
}

// Names keep 40 characters, wherever they come from; a wrapper made while
// errors were off stays silent.
TEST_F(VectorObjects, LayerAndGroupNamesAndSilentWrappers) {
    const std::string sixty(60, 'n');
    BSTR b = Text(sixty);
    SHORT r = -1;
    // The 7 here and the 9 for the group are the user tags read back below.
    ASSERT_EQ(m_v->AddLayer(b, VARIANT_TRUE, VARIANT_FALSE, 7, 0, &r), S_OK);
    ASSERT_EQ(m_v->AddGroup(b, 9, 0, &r), S_OK);
    SysFreeString(b);
    BSTR forty = Text(sixty.substr(0, 40));
    IYorlVectorLayer *layer = nullptr;
    // Finding the layer under the 40-character name proves that the long one was cut when it was
    // stored and not merely when it is read.
    ASSERT_EQ(m_v->GetLayerByName(forty, &layer), S_OK);
    ASSERT_NE(layer, nullptr);
    IYorlVectorGroup *group = nullptr;
    ASSERT_EQ(m_v->GetGroupByName(forty, &group), S_OK);
    ASSERT_NE(group, nullptr);
    SysFreeString(forty);
    BSTR n = nullptr;
    layer->get_Name(&n);
    EXPECT_EQ(Narrow(n), sixty.substr(0, 40));
    SysFreeString(n);
    LONG tag = 0;
    layer->get_UserTag(&tag);
    EXPECT_EQ(tag, 7);
    group->get_UserTag(&tag);
    EXPECT_EQ(tag, 9);
    // Renaming follows the same limit as adding: 50 characters go in and 40 come back.
    BSTR fifty = Text(std::string(50, 'g'));
    ASSERT_EQ(group->put_Name(fifty), S_OK);
    SysFreeString(fifty);
    group->get_Name(&n);
    EXPECT_EQ(Narrow(n), std::string(40, 'g'));
    SysFreeString(n);

    // a missing name: null and 20502, silent with errors off
    BSTR missing = Text("nothere");
    // Preset to a live wrapper to show that the failed lookup clears it. No reference is lost by
    // that, because layer still holds the pointer.
    IYorlVectorLayer *none = layer;
    EXPECT_EQ(m_v->GetLayerByName(missing, &none), Err(20502));
    EXPECT_EQ(none, nullptr);
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(m_v->GetLayerByName(missing, &none), S_OK);
    SysFreeString(missing);
    // Fetched between switching errors off and on again. A wrapper keeps the setting that held
    // when it was made, so turning errors back on for the control does not make this one report.
    IYorlVectorLayer *quiet = nullptr;
    ASSERT_EQ(m_v->GetLayerByIndex(0, &quiet), S_OK);
    m_v->put_EnableMethodErrors(VARIANT_TRUE);

    // deleted: the old wrapper answers layer-not-found, the quiet one says nothing
    LONG id = -1;
    layer->get_ID(&id);
    ASSERT_EQ(layer->Delete(&r), S_OK);
    EXPECT_EQ(layer->get_UserTag(&tag), Err(20502));
    // The ID is still answered after the deletion, unlike the user tag. The preset of -2 differs
    // from that of id, so two reads that wrote nothing could not pass as equal.
    LONG after = -2;
    EXPECT_EQ(layer->get_ID(&after), S_OK);
    EXPECT_EQ(after, id);
    ASSERT_EQ(quiet->Delete(&r), S_OK);
    EXPECT_EQ(quiet->get_UserTag(&tag), S_OK);
    quiet->Release();
    layer->Release();
    group->Release();
}

// Each wrapper kept after its control went answers 20013 from every member
// of its interface and reads nothing of the freed control.
TEST_F(VectorObjects, WrappersOutlivingTheControlAnswerInvalid) {
    Load("drawing.dxf");
    IYorlVectorLayer *layer = nullptr;
    IYorlVectorGroup *group = nullptr;
    // The two object wrappers cover both states: object stands for one in the drawing, fresh for a
    // new one that was never inserted.
    IYorlVectorObject *object = nullptr, *fresh = nullptr;
    ASSERT_EQ(m_v->GetLayerByIndex(0, &layer), S_OK);
    ASSERT_EQ(m_v->GetGroupByIndex(0, &group), S_OK);
    SHORT r = 0;
    // Run only for its side effect, the current object it leaves behind for the next line.
    ASSERT_EQ(m_v->EnumObjects(0, &r), S_OK);
    ASSERT_EQ(m_v->get_CurrentObject(&object), S_OK);
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_TEXT), &fresh), S_OK);
    ASSERT_TRUE(layer && group && object && fresh);
    LONG h = 0;
    // Taken while the control is alive, since afterwards the member answers 20013 like the others.
    // The number is looked up again at the end of the test.
    ASSERT_EQ(object->get_hObject(&h), S_OK);
    m_v->Release();
    // Set to null so that the fixture keeps no pointer to the control that has just been released.
    m_v = nullptr;

    for (IDispatch *d : {static_cast<IDispatch *>(layer), static_cast<IDispatch *>(group),
                         static_cast<IDispatch *>(object), static_cast<IDispatch *>(fresh)}) {
        // The members are taken from the type information and not from a list, so one added to an
        // interface later is tested without a change here.
        ITypeInfo *ti = nullptr;
        ASSERT_EQ(d->GetTypeInfo(0, 0, &ti), S_OK);
        TYPEATTR *attr = nullptr;
        ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
        int tried = 0;
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FUNCDESC *fd = nullptr;
            ASSERT_EQ(ti->GetFuncDesc(i, &fd), S_OK);
            if (fd->memid >= 0x60000000 || fd->memid < 0) { // IDispatch's own
                ti->ReleaseFuncDesc(fd);
                continue;
            }
            // A put by reference counts as a put as well. Both are sent as DISPATCH_PROPERTYPUT
            // below.
            const bool put = fd->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
            const bool get = fd->invkind & INVOKE_PROPERTYGET;
            // every argument an I4 0 (an index, a value, a flag); a put also a value
            int in = 0;
            // A return value comes back through out and must not be passed as an argument. A get
            // with an index and a return value has 2 parameters and gets 1 argument; the matching
            // put, with an index and a value, gets 2.
            for (SHORT a = 0; a < fd->cParams; ++a)
                if (!(fd->lprgelemdescParam[a].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) ++in;
            std::vector<VARIANT> args(static_cast<size_t>(in), I4(0));
            // Invoke wants the new value of a property put to be named DISPID_PROPERTYPUT, so a
            // put has one named argument. Gets and methods have none.
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS dp{args.empty() ? nullptr : args.data(), put ? &named : nullptr, static_cast<UINT>(args.size()),
                          put ? 1u : 0u};
            VARIANT out;
            VariantInit(&out);
            EXCEPINFO ex{};
            const WORD flags = put ? DISPATCH_PROPERTYPUT : get ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
            const HRESULT hr = d->Invoke(fd->memid, IID_NULL, 0, flags, &dp, &out, &ex, nullptr);
            EXPECT_EQ(hr, DISP_E_EXCEPTION) << "member " << fd->memid;
            // The code has to be 20013 for every member, so the check for a living control must
            // come before any check of the arguments. Bitmap shows the difference: a put of 0
            // gives 20002 while the control lives.
            EXPECT_EQ(ex.scode, Err(20013)) << "member " << fd->memid;
            SysFreeString(ex.bstrSource);
            SysFreeString(ex.bstrDescription);
            SysFreeString(ex.bstrHelpFile);
            VariantClear(&out);
            ti->ReleaseFuncDesc(fd);
            ++tried;
        }
        // Guards against a loop that skipped everything and so tested nothing.
        EXPECT_GT(tried, 5);
        ti->ReleaseTypeAttr(attr);
        ti->Release();
    }
    // the object's hObject token went with nothing: the wrapper still holds it
    EXPECT_NE(YxComPointerLookup(yxcom::kTokenVecObject, h), nullptr);
    // The wrapper holds the last claim on the number: releasing it is what makes the lookup fail
    // from here on.
    object->Release();
    EXPECT_EQ(YxComPointerLookup(yxcom::kTokenVecObject, h), nullptr);
    layer->Release();
    group->Release();
    fresh->Release();
}

// VectorEvent of the client's range reaches the sinks; others are refused.
TEST_F(VectorObjects, ClientEventsAndSelection) {
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    // Off for the whole test, so refusals and stopped enumerations return S_OK and are told apart
    // by r alone.
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    SHORT r = 0;
    // One number above the range and one below it. Neither may reach a sink, which the check for
    // an empty list confirms before the valid event is sent.
    EXPECT_EQ(m_v->VectorEvent(10000, 0, &r), S_OK);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(m_v->VectorEvent(-1, 0, &r), S_OK);
    EXPECT_EQ(r, 20013);
    EXPECT_TRUE(sink.Events().empty());
    ASSERT_EQ(m_v->VectorEvent(5, 1, &r), S_OK);
    ASSERT_EQ(sink.Events().size(), 1u);
    // The control passes the client's event on as its event 15, with the two values as the first
    // two arguments.
    EXPECT_EQ(sink.Events()[0].id, 15);
    EXPECT_EQ(sink.Events()[0].args[0].iVal, 5);
    EXPECT_EQ(sink.Events()[0].args[1].iVal, 1);

    // select all: bracketed by the select event, then every object selected
    Load("flat.dxf");
    VARIANT_BOOL any = VARIANT_TRUE;
    m_v->IsAnObjectSelected(&any);
    EXPECT_EQ(any, VARIANT_FALSE);
    // The sink was connected while the drawing was loaded. Whatever it recorded then is dropped,
    // so that the brackets found below come from SelectAllObjects.
    sink.Clear();
    ASSERT_EQ(m_v->SelectAllObjects(VARIANT_TRUE), S_OK);
    // Holds the second and the fourth argument of each select event whose third is 0. Only the
    // second is compared: 0 in the first such event and 1 in the last.
    std::vector<std::pair<int, int>> brackets;
    for (const auto &e : sink.Events())
        if (e.id == 15 && e.args[0].iVal == VECTOREVENT_SELECTOBJECT && e.args[2].lVal == 0)
            brackets.push_back({e.args[1].iVal, e.args[3].iVal});
    // With fewer than two entries front() and back() would be the same element, or there would be
    // none to read.
    ASSERT_GE(brackets.size(), 2u);
    EXPECT_EQ(brackets.front().first, 0);
    EXPECT_EQ(brackets.back().first, 1);
    m_v->IsAnObjectSelected(&any);
    EXPECT_EQ(any, VARIANT_TRUE);
    sink.Disconnect();

    // every vertex, or one when the handler stops it
    sink.Clear();
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    ASSERT_EQ(m_v->EnumVertices(0, &r), S_OK);
    EXPECT_EQ(r, 0);
    const size_t vertices = sink.Events().size();
    EXPECT_GT(vertices, 10u);
    for (const auto &e : sink.Events()) EXPECT_EQ(e.id, 1);
    // Stops on whatever event comes first, without looking at its id; the loop above has shown
    // that an enumeration of vertices fires nothing but event 1.
    sink.onEvent = [&](DISPID) { m_v->put_StopEnum(VARIANT_TRUE); };
    sink.Clear();
    ASSERT_EQ(m_v->EnumVertices(0, &r), S_OK);
    EXPECT_EQ(r, 20100);
    EXPECT_EQ(sink.Events().size(), 1u);
    sink.onEvent = nullptr;
    m_v->put_StopEnum(VARIANT_FALSE);
    sink.Disconnect();

    // the inside test's rectangle: truncated corner, ceiling far edges
    VARIANT_BOOL inside = VARIANT_FALSE;
    // Only the success of the call with negative and fractional values is asked for here. The
    // answer at the edges is tested by InsideTestsTruncateAndCeil.
    ASSERT_EQ(m_v->IsObjectsInsideRect(-1000.5, -1000.5, 3000.2, 3000.2, 0, &inside), S_OK);
    ASSERT_EQ(m_v->GetObjectsRect(1, &r), S_OK);
    DOUBLE w = 0, h = 0;
    m_v->get_ObjectRectWidth(&w);
    m_v->get_ObjectRectHeight(&h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

} // namespace vecobjects

namespace vecobjects {

// A line of the window's drawing from its logical end points, inserted into
// a new layer of a fresh control.
class OneLine : public VectorObjects {
protected:
    // Leaves m_v with one active layer that holds one line, and the view fitted to it. An ASSERT
    // that fails ends SetUp early, possibly with m_line still null, which TearDown allows for.
    void SetUp() override {
        VectorObjects::SetUp();
        const RECT view{0, 0, 400, 300};
        ASSERT_EQ(Y_VecSetViewport(Drawing(), &view), 1);
        BSTR name = Text("base");
        SHORT r = -1;
        ASSERT_EQ(m_v->AddLayer(name, VARIANT_TRUE, VARIANT_FALSE, 0, 0, &r), S_OK);
        SysFreeString(name);
        ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_LINE), &m_line), S_OK);
        const double pts[2][2] = {{10, 10}, {60, 40}};
        for (LONG i = 0; i < 2; ++i) {
            ASSERT_EQ(m_line->put_X(i, pts[i][0]), S_OK);
            ASSERT_EQ(m_line->put_Y(i, pts[i][1]), S_OK);
        }
        // The layer is named by its index, because it is not active yet and -1 stands for the
        // active layer.
        ASSERT_EQ(m_line->Insert(0, &r), S_OK);
        ASSERT_EQ(r, 0);
        // a new layer is not active by itself
        IYorlVectorLayer *base = nullptr;
        ASSERT_EQ(m_v->GetLayerByIndex(0, &base), S_OK);
        // Needed by the tests that insert with -1 or copy into layer -1 and expect to land here.
        ASSERT_EQ(base->SetActive(&r), S_OK);
        base->Release();
        // the view fitted to what is drawn now
        ASSERT_EQ(m_v->Reset(127), S_OK);
    }
    void TearDown() override {
        // The line is released before the base fixture is torn down, while its control still
        // exists.
        if (m_line) m_line->Release();
        m_line = nullptr;
        VectorObjects::TearDown();
    }
    // Gives the window pixel of a logical point in the current view. The cast drops the fraction,
    // so the result is the pixel that contains the point.
    POINT Physical(double x, double y) {
        SHORT r = -1;
        EXPECT_EQ(m_v->LogicalToPhysical(x, y, 0, &r), S_OK);
        DOUBLE px = 0, py = 0;
        m_v->get_PhysicalX(&px);
        m_v->get_PhysicalY(&py);
        return POINT{static_cast<LONG>(px), static_cast<LONG>(py)};
    }
    IYorlVectorObject *m_line = nullptr;
};

// The inside tests take the left and top truncated and the far edges by
// their ceiling: 0.9 past the ink's corner still holds it, 1.0 does not.
TEST_F(OneLine, InsideTestsTruncateAndCeil) {
    const POINT a = Physical(10, 10), b = Physical(60, 40);
    // Taken by minimum and maximum, so the test does not depend on which end of the line is the
    // upper one in the window.
    const double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    const double w = std::max(a.x, b.x) - l, h = std::max(a.y, b.y) - t;
    SHORT r = -1;
    ASSERT_EQ(m_v->GetObjectsRect(1, &r), S_OK);
    DOUBLE rl = 0, rt = 0, rw = 0, rh = 0;
    m_v->get_ObjectRectLeft(&rl);
    m_v->get_ObjectRectTop(&rt);
    m_v->get_ObjectRectWidth(&rw);
    m_v->get_ObjectRectHeight(&rh);
    // the objects' rectangle is the ink's, as the window shows it
    EXPECT_EQ(rl, l);
    EXPECT_EQ(rt, t);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    VARIANT_BOOL in = VARIANT_FALSE;
    // With l = 20 and w = 100 the left edge 20.9 is truncated to 20, and the right edge 20.9 +
    // 99.2 = 120.1 is raised to 121. The ink from 20 to 120 thus lies inside, although the
    // rectangle as passed begins to the right of its first pixel.
    ASSERT_EQ(m_v->IsObjectsInsideRect(l + 0.9, t + 0.9, w - 0.8, h - 0.8, 0, &in), S_OK);
    EXPECT_EQ(in, VARIANT_TRUE);
    ASSERT_EQ(m_line->IsInsideRect(l + 0.9, t + 0.9, w - 0.8, h - 0.8, &in), S_OK);
    EXPECT_EQ(in, VARIANT_TRUE);
    // A whole pixel survives the truncation: the corner becomes l + 1 or t + 1, and the ink's
    // first column or row is left outside.
    for (const double d : {1.0}) {
        m_v->IsObjectsInsideRect(l + d, t, w, h, 0, &in);
        EXPECT_EQ(in, VARIANT_FALSE);
        m_line->IsInsideRect(l, t + d, w, h - d, &in);
        EXPECT_EQ(in, VARIANT_FALSE);
    }
    // the far edges: a rectangle ending on the ink's last pixel leaves it out
    m_line->IsInsideRect(l, t, w, h, &in);
    EXPECT_EQ(in, VARIANT_FALSE);
    m_line->IsInsideRect(l, t, w + 0.01, h + 0.01, &in);
    EXPECT_EQ(in, VARIANT_TRUE);
    // a new object is in no drawing
    IYorlVectorObject *fresh = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_LINE), &fresh), S_OK);
    // The rectangle covers the whole 400 by 300 viewport, so the refusal has to do with the
    // object's state and not with where it lies.
    EXPECT_EQ(fresh->IsInsideRect(0, 0, 400, 300, &in), Err(20013));
    EXPECT_EQ(fresh->IsInsideParallelogram(0, 0, 0, 100, 100, 0, &in), Err(20013));
    fresh->Release();
    // a change through the wrapper reaches the sinks' VectorEvent with the object
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    ASSERT_EQ(m_line->put_UserTag(77), S_OK);
    // If no event matches, seen keeps its -2 and cannot equal the ID, so a missing event fails the
    // test as surely as a wrong object.
    LONG id = -1, seen = -2, tag = 0;
    m_line->get_ID(&id);
    for (const auto &e : sink.Events())
        if (e.id == 15 && e.args[0].iVal == VECTOREVENT_SETOBJECT && e.args[4].vt == VT_DISPATCH &&
            e.args[4].pdispVal) {
            IYorlVectorObject *o = nullptr;
            ASSERT_EQ(e.args[4].pdispVal->QueryInterface(IID_IYorlVectorObject, reinterpret_cast<void **>(&o)), S_OK);
            o->get_ID(&seen);
            o->get_UserTag(&tag);
            o->Release();
        }
    sink.Disconnect();
    EXPECT_EQ(seen, id);
    EXPECT_EQ(tag, 77);
}

// A raster object hands out its own copy of the bitmap, alive until its
// next access; a bitmap put checks its value before it touches the record.
TEST_F(OneLine, RasterBitmapHandedOutAsTheWrappersCopy) {
    // The control takes a bitmap as a global memory handle in a LONG. The record therefore lives
    // in movable memory and is locked only while it is filled.
    HGLOBAL bare = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(bare));
    ASSERT_EQ(Y_CreateBitmap(rec, 1, 8, 6, 24, 1, nullptr, BOTTOM_LEFT, nullptr, 0), 1);
    GlobalUnlock(bare);
    // Registers the handle as one that carries a plain record. The entry is taken back by
    // YxHandOverForget before the memory is freed at the end.
    YxHandOverRecord(bare, YXHANDOVER_RECORD);
    const LONG value = static_cast<LONG>(reinterpret_cast<intptr_t>(bare));

    IYorlVectorObject *raster = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_RASTER), &raster), S_OK);
    EXPECT_EQ(raster->put_Bitmap(0), Err(20002));
    EXPECT_EQ(raster->put_Bitmap(value), S_OK);
    // The same value that the raster object has just taken. Here the object's kind is the reason
    // for the refusal, not the bitmap.
    EXPECT_EQ(m_line->put_Bitmap(value), Err(20506));
    ASSERT_EQ(raster->put_X(1, 30.0), S_OK);
    ASSERT_EQ(raster->put_Y(1, 20.0), S_OK);
    SHORT r = -1;
    ASSERT_EQ(raster->Insert(0, &r), S_OK);
    ASSERT_EQ(r, 0);
    LONG out = 0;
    ASSERT_EQ(raster->get_Bitmap(&out), S_OK);
    ASSERT_NE(out, 0);
    HGLOBAL hb = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(out));
    // What comes out is of another form than what went in: a block with a header that points to
    // the bitmap, where the put was given a bare record.
    EXPECT_EQ(YxHandOverKind(hb), YXHANDOVER_BLOCK);
    auto *block = static_cast<BITMAPHANDOVER *>(GlobalLock(hb));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->uMagic, BITMAPHANDOVER_MAGIC);
    EXPECT_EQ(block->pfnCallback, nullptr);
    // pixels a client can still read once the member has returned
    ASSERT_NE(block->pBitmap, nullptr);
    EXPECT_TRUE(block->pBitmap->uFlags & 1);
    EXPECT_EQ(block->pBitmap->nWidth, 8);
    EXPECT_EQ(block->pBitmap->nHeight, 6);
    std::vector<BYTE> row(static_cast<size_t>(block->pBitmap->nBytesPerLine));
    // Row 5 is the last of the 6 rows, and 8 pixels of 24 bits make 8 * 3 = 24 bytes. The buffer
    // is sized by the bitmap's own line length, which may include padding.
    EXPECT_EQ(Y_GetBitmapRow(block->pBitmap, row.data(), 5, static_cast<uint32_t>(row.size())), 24);
    // Unlocked but not freed, since the block belongs to the wrapper.
    GlobalUnlock(hb);

    // an unallocated record is refused, raised even with errors off
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    IYorlVectorObject *quiet = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_RASTER), &quiet), S_OK);
    rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(bare));
    // Frees the pixels and leaves the record and its registered handle in place. The value thus
    // still names a record, but one without a bitmap behind it.
    Y_FreeBitmap(rec);
    GlobalUnlock(bare);
    EXPECT_EQ(quiet->put_Bitmap(value), Err(20002));
    // a value that names no bitmap is reported as usual: silently here
    EXPECT_EQ(quiet->put_Bitmap(12345), S_OK);
    quiet->Release();
    // The registration goes before the memory, so that no entry is left for a handle that has been
    // freed.
    YxHandOverForget(bare);
    GlobalFree(bare);
    raster->Release();
}

// Text, face names, groups and clones by their own rules.
TEST_F(OneLine, TextGroupsAndClones) {
    IYorlVectorObject *text = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_TEXT), &text), S_OK);
    // An empty string and a null one are refused alike, so a text object cannot be given an empty
    // text through this property.
    BSTR empty = Text("");
    EXPECT_EQ(text->put_Text(empty), Err(20013));
    EXPECT_EQ(text->put_Text(nullptr), Err(20013));
    SysFreeString(empty);
    EXPECT_EQ(text->put_FontFaceName(nullptr), Err(20013));
    // Of the 40 characters 31 are kept: the face name of a LOGFONT has room for 32, the last of
    // which is the terminating null.
    BSTR face = Text(std::string(40, 'f'));
    ASSERT_EQ(text->put_FontFaceName(face), S_OK);
    SysFreeString(face);
    BSTR got = nullptr;
    text->get_FontFaceName(&got);
    EXPECT_EQ(Narrow(got), std::string(31, 'f'));
    SysFreeString(got);
    BSTR words = Text("Hello");
    ASSERT_EQ(text->put_Text(words), S_OK);
    SysFreeString(words);
    text->put_CharHeight(5.0);
    SHORT r = -1;
    ASSERT_EQ(text->Insert(-1, &r), S_OK);
    ASSERT_EQ(r, 0);
    text->get_Text(&got);
    EXPECT_EQ(Narrow(got), "Hello");
    SysFreeString(got);
    // The preset -1 equals VARIANT_TRUE, so the FALSE expected below must have been written by the
    // get.
    VARIANT_BOOL italic = -1;
    text->get_FontItalic(&italic);
    EXPECT_EQ(italic, VARIANT_FALSE);
    text->Release();

    // a circle added to a group lands in it
    BSTR g = Text("marks");
    ASSERT_EQ(m_v->AddGroup(g, 3, 0, &r), S_OK);
    SysFreeString(g);
    IYorlVectorObject *circle = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_CIRCLE), &circle), S_OK);
    circle->put_RadiusX(4.0);
    // The group added above is the first of this drawing and has index 0, which the lookup and the
    // clone below use as well.
    ASSERT_EQ(circle->InsertInGroup(0, &r), S_OK);
    ASSERT_EQ(r, 0);
    LONG group = -1;
    EXPECT_EQ(circle->get_Group(&group), S_OK);
    EXPECT_EQ(group, 0);
    DOUBLE radius = 0;
    // A circle's record has a single radius, so the value put as RadiusX is read back as RadiusY.
    circle->get_RadiusY(&radius);
    EXPECT_EQ(radius, 4.0);
    circle->Release();
    IYorlVectorGroup *marks = nullptr;
    ASSERT_EQ(m_v->GetGroupByIndex(0, &marks), S_OK);
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    ASSERT_EQ(marks->EnumObjects(0, &r), S_OK);
    // The one event is the circle. The text and the line are in the drawing too, but not in this
    // group.
    EXPECT_EQ(sink.Events().size(), 1u);
    sink.Disconnect();
    marks->Release();

    // a clone shows an existing group only
    IYorlVectorObject *clone = nullptr;
    ASSERT_EQ(m_v->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_CLONE), &clone), S_OK);
    // There is a single group, index 0, so 5 names none and is refused when it is put, not later
    // at the insert.
    EXPECT_EQ(clone->put_CloneGroup(5), Err(20518));
    EXPECT_EQ(clone->put_CloneGroup(0), S_OK);
    LONG cg = -1;
    clone->get_CloneGroup(&cg);
    EXPECT_EQ(cg, 0);
    DOUBLE s = -1;
    EXPECT_EQ(m_line->get_ScaleX(&s), Err(20506));
    // The refused get still writes its result, replacing the preset -1 by zero.
    EXPECT_EQ(s, 0.0);
    clone->Release();
}

// CopyLayer takes the active layers for -1; CopyGroup has no such rule.
TEST_F(OneLine, CopyLayerAndGroupBetweenControls) {
    // A second control as the source. It has to stay alive until the last copy, because token
    // stands for its drawing.
    IYorlVector *src = nullptr;
    ASSERT_EQ(Create(kProgId, IID_IYorlVector, reinterpret_cast<void **>(&src)), S_OK);
    BSTR file = Text(File("drawing.dxf"));
    SHORT r = -1;
    ASSERT_EQ(src->Load(file, &r), S_OK);
    SysFreeString(file);
    LONG token = 0;
    src->get_Vector(&token);
    IYorlVectorLayer *layer2 = nullptr;
    ASSERT_EQ(src->GetLayerByIndex(2, &layer2), S_OK);
    // The source layer's name is needed to find the expected number of objects in the script's
    // listing, which knows layers by name and not by index.
    BSTR n = nullptr;
    layer2->get_Name(&n);
    const std::string name = Narrow(n);
    SysFreeString(n);
    layer2->Release();
    const Listing want = List(File("drawing.dxf"));

    // The first argument is the target and the third the source layer. If the source layer holds 5
    // entities, the active layer has to show 6 afterwards, the line from SetUp being the sixth.
    ASSERT_EQ(m_v->CopyLayer(-1, token, 2, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    IYorlVectorLayer *base = nullptr;
    ASSERT_EQ(m_v->GetActiveLayer(&base), S_OK);
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    ASSERT_EQ(base->EnumObjects(0, &r), S_OK);
    // the line already there and the copied layer's objects
    EXPECT_EQ(static_cast<int>(sink.Events().size()), 1 + (want.counts.count(name) ? want.counts.at(name) : 0))
        << name;
    sink.Disconnect();
    base->Release();
    // A drawing number of 0 and one that stands for no drawing are both refused with 20013 before
    // anything is copied.
    EXPECT_EQ(m_v->CopyLayer(0, 0, 0, 0, &r), Err(20013));
    EXPECT_EQ(m_v->CopyLayer(0, token + 1000, 0, 0, &r), Err(20013));

    BSTR g = Text("into");
    ASSERT_EQ(m_v->AddGroup(g, 0, 0, &r), S_OK);
    SysFreeString(g);
    LONG before = 0, after = 0;
    m_v->get_GroupCount(&before);
    ASSERT_EQ(m_v->CopyGroup(0, token, 0, 0, &r), S_OK);
    m_v->get_GroupCount(&after);
    // Asks only that no group was lost; the number may stay the same or grow with the copy.
    EXPECT_GE(after, before);
    // -1 is taken as a group that does not exist and gets the same 20518 as a clone of a missing
    // group.
    EXPECT_EQ(m_v->CopyGroup(-1, token, 0, 0, &r), Err(20518));
    EXPECT_EQ(m_v->CopyGroup(0, 0, 0, 0, &r), Err(20013));
    src->Release();
}

// The wrapper classes are registered; one a client makes names no control.
TEST_F(VectorObjects, WrapperClassesRegisteredButEmpty) {
    // The registry is searched for the names with a version number, while the wrappers below are
    // created by the names without one, so both forms have to be registered.
    const std::string reg = RegistryText();
    for (const char *id : {"YorlVectorObject.YorlVectorObject.121", "YorlVectorLayer.YorlVectorLayer.121",
                           "YorlVectorGroup.YorlVectorGroup.121"})
        EXPECT_NE(reg.find(id), std::string::npos) << id;
    IYorlVectorLayer *layer = nullptr;
    ASSERT_EQ(Create(u"YorlVectorLayer.YorlVectorLayer", IID_IYorlVectorLayer, reinterpret_cast<void **>(&layer)),
              S_OK);
    BSTR n = nullptr;
    // A wrapper that never had a control gives the same 20013 as one whose control has gone, so
    // clients meet one code for both.
    EXPECT_EQ(layer->get_Name(&n), Err(20013));
    layer->Release();
    IYorlVectorObject *obj = nullptr;
    ASSERT_EQ(Create(u"YorlVectorObject.YorlVectorObject", IID_IYorlVectorObject, reinterpret_cast<void **>(&obj)),
              S_OK);
    LONG tag = 0;
    EXPECT_EQ(obj->get_UserTag(&tag), Err(20013));
    obj->Release();
}

} // namespace vecobjects
