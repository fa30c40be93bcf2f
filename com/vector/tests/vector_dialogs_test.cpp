// The vector control's dialogs from a client: the records they start from,
// the texts and font of the dialogs library, and the dialogs themselves
// answered by the platform's dialog scripts.
#include "yxcomvector.h"

#include "vector_kit.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vecdialogs {

using namespace veckit;

// One step per idle turn of a dialog's modal loop.
HFONT FontOf(HWND dlg) { return reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(dlg, IDOK), WM_GETFONT, 0, 0)); }

// These are control ids inside the dialogs. Scripts type into them, click them or choose from
// them, so they have to match the dialogs library.
constexpr int kRotateZ = 28008, kRenderFill = 28022, kGeneralRop = 28068;

class VectorDialogs : public VectorKit {};

TEST_F(VectorDialogs, RecordsStartFromTheirDefaultsAndKeepWhatIsPut) {
    // The getters are kept as member pointers with the value each should start from, so one loop
    // checks them and the name in a failure message tells which one is wrong.
    struct D {
        HRESULT (IYorlVector::*get)(DOUBLE *);
        double want;
        const char *name;
    } doubles[] = {{&IYorlVector::get_ScaleDlgX, 1.0, "ScaleDlgX"},
                   {&IYorlVector::get_ScaleDlgOriginX, 1.0, "ScaleDlgOriginX"},
                   {&IYorlVector::get_ScaleDlgOriginZ, 1.0, "ScaleDlgOriginZ"},
                   {&IYorlVector::get_RotationDlgOriginX, 0.0, "RotationDlgOriginX"},
                   {&IYorlVector::get_TranslateDlgY, 0.0, "TranslateDlgY"},
                   {&IYorlVector::get_CameraDlgDistance, 1.0, "CameraDlgDistance"}};
    for (const D &d : doubles) {
        // The value starts at -7, which no row expects, so a getter that reports success without
        // writing anything is caught.
        DOUBLE v = -7;
        EXPECT_EQ((m_v->*d.get)(&v), S_OK) << d.name;
        EXPECT_EQ(v, d.want) << d.name;
    }
    VARIANT_BOOL b = VARIANT_FALSE;
    EXPECT_EQ(m_v->get_CameraDlgUsePerspective(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(m_v->get_RenderDlgUseLights(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(m_v->get_NewLayerDlgVisible(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(m_v->get_NewLayerDlgLocked(&b), S_OK);
    EXPECT_EQ(b, VARIANT_FALSE);
    LONG l = 0;
    EXPECT_EQ(m_v->get_HitTestDlgDistance(&l), S_OK);
    EXPECT_EQ(l, 4);
    EXPECT_EQ(m_v->get_HitTestDlgFlags(&l), S_OK);
    EXPECT_EQ(l, 1);
    SHORT s = -1;
    EXPECT_EQ(m_v->get_RenderDlgPolygonMode(&s), S_OK);
    EXPECT_EQ(s, 1);
    // The two colours start different, so they can compare equal only if the getters wrote to
    // them. The render record is expected to start from the drawing's ambient colour and not from
    // a fixed one.
    OLE_COLOR c = 1;
    OLE_COLOR ambient = 2;
    EXPECT_EQ(m_v->get_RenderDlgAmbientColor(&c), S_OK);
    EXPECT_EQ(m_v->get_AmbientColor(&ambient), S_OK);
    EXPECT_EQ(c, ambient);

    struct N {
        HRESULT (IYorlVector::*get)(BSTR *);
        HRESULT (IYorlVector::*put)(BSTR);
        const char *fresh;
    } names[] = {{&IYorlVector::get_NewLayerDlgName, &IYorlVector::put_NewLayerDlgName, "NewLayer"},
                 {&IYorlVector::get_NewGroupDlgName, &IYorlVector::put_NewGroupDlgName, "NewGroup"}};
    // Sixty characters go in and the first 40 come back, the same limit that holds for layer and
    // group names. The put succeeds and cuts the name.
    const std::string sixty(60, 'n');
    for (const N &n : names) {
        BSTR got = nullptr;
        ASSERT_EQ((m_v->*n.get)(&got), S_OK);
        EXPECT_EQ(Narrow(got), n.fresh);
        SysFreeString(got);
        BSTR put = Text(sixty);
        EXPECT_EQ((m_v->*n.put)(put), S_OK);
        SysFreeString(put);
        ASSERT_EQ((m_v->*n.get)(&got), S_OK);
        EXPECT_EQ(Narrow(got), sixty.substr(0, 40));
        SysFreeString(got);
    }

    // the ranges of the two modes; a refused value is not kept
    EXPECT_EQ(m_v->put_RenderDlgPolygonMode(4), Err(20013));
    EXPECT_EQ(m_v->put_RenderDlgPolygonMode(-1), Err(20013));
    EXPECT_EQ(m_v->put_ViewModeDlgViewMode(2), Err(20013));
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    // With method errors off the refused -1 still returns S_OK, so just reading the value back
    // shows that the old 0 was kept. The accepted puts below it take 3 for the polygon mode and 1
    // for the view mode, the last values before the refused 4 and 2.
    EXPECT_EQ(m_v->put_ViewModeDlgViewMode(-1), S_OK);
    EXPECT_EQ(m_v->get_ViewModeDlgViewMode(&s), S_OK);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m_v->put_RenderDlgPolygonMode(3), S_OK);
    EXPECT_EQ(m_v->get_RenderDlgPolygonMode(&s), S_OK);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(m_v->put_ViewModeDlgViewMode(1), S_OK);
    EXPECT_EQ(m_v->get_ViewModeDlgViewMode(&s), S_OK);
    EXPECT_EQ(s, 1);
    // a raw flag reads True for any non-zero value; the others store -1 or 0
    EXPECT_EQ(m_v->put_NewLayerDlgLocked(5), S_OK);
    EXPECT_EQ(m_v->get_NewLayerDlgLocked(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(m_v->put_ScaleDlgY(2.5), S_OK);
    DOUBLE v = 0;
    EXPECT_EQ(m_v->get_ScaleDlgY(&v), S_OK);
    EXPECT_EQ(v, 2.5);
}

TEST_F(VectorDialogs, TextsOfTheDialogsLibrary) {
    BSTR got = nullptr;
    // Index 205 is the last text: it is read here, while 206 is refused further down, as is -1.
    ASSERT_EQ(m_v->GetDlgString(205, &got), S_OK);
    EXPECT_EQ(Narrow(got), "Cannot load bitmap!");
    SysFreeString(got);

    BSTR four = Text("Tilt");
    SHORT r = -1;
    ASSERT_EQ(m_v->SetDlgString(5, four, &r), S_OK);
    EXPECT_EQ(r, 0);
    SysFreeString(four);
    // The client's string was freed before this read, so the library must hold a copy of its own.
    // The length of 4 shows that the terminator is not counted into the returned string.
    ASSERT_EQ(m_v->GetDlgString(5, &got), S_OK);
    EXPECT_EQ(Narrow(got), "Tilt");
    EXPECT_EQ(SysStringLen(got), 4u);
    SysFreeString(got);
    // the rotation dialog shows it as its caption
    std::string caption;
    {
        Script s;
        // The caption is copied out while the dialog is open, since its window is gone when
        // ShowRotateDlg returns. The step then cancels, which leaves the drawing alone.
        s << [&](HWND h) {
            char c[64] = {};
            GetWindowTextA(h, c, sizeof c);
            caption = c;
            Cancel(h);
        };
        m_v->ShowRotateDlg(0, &r);
    }
    EXPECT_EQ(caption, "Tilt");
    // The usual caption is put back, so that a text which outlives this control cannot show up in
    // another test.
    BSTR back = Text("Rotate");
    m_v->SetDlgString(5, back, &r);
    SysFreeString(back);

    EXPECT_EQ(m_v->SetDlgString(3, nullptr, &r), Err(20013));
    EXPECT_EQ(r, 20013);
    // The pointer starts non-null on purpose: the refused call must set it to null, or a caller
    // would go on to free a string it was never given.
    got = reinterpret_cast<BSTR>(&r);
    EXPECT_EQ(m_v->GetDlgString(206, &got), Err(20013));
    EXPECT_EQ(got, nullptr);
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(m_v->GetDlgString(-1, &got), S_OK);
    EXPECT_EQ(got, nullptr);
}

TEST_F(VectorDialogs, DialogFontIsKeptAsACloneAndReachesTheDialogs) {
    IDispatch *font = nullptr;
    ASSERT_EQ(m_v->get_DlgFont(&font), S_OK);
    ASSERT_NE(font, nullptr);
    IFont *f = nullptr;
    ASSERT_EQ(font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f)), S_OK);
    BSTR face = nullptr;
    f->get_Name(&face);
    EXPECT_EQ(Narrow(face), "Helv");
    SysFreeString(face);
    CY size{};
    f->get_Size(&size);
    // IFont sizes are CY values, scaled by 10,000, so 80000 is 8 points.
    EXPECT_EQ(size.int64, 80000);
    HFONT mine = nullptr;
    f->get_hFont(&mine);
    SHORT r = 0;
    HFONT shown = nullptr;
    // The lambda opens the scale dialog, takes the font its OK button uses and cancels. It can be
    // called again after each change of DlgFont, and shown then holds the font of the latest
    // dialog.
    auto showFont = [&] {
        Script s;
        s << [&](HWND h) {
            shown = FontOf(h);
            Cancel(h);
        };
        m_v->ShowScaleDlg(0, &r);
    };
    showFont();
    // The very same font handle reaches the dialog, not merely one that looks alike.
    EXPECT_EQ(shown, mine);

    // a font put is cloned: changing the client's own leaves the control's
    f->put_Bold(TRUE);
    // The order matters: the font is bold when it is put and is changed back straight afterwards.
    // If the control held the client's object, it would read as not bold below; a clone stays
    // bold.
    ASSERT_EQ(m_v->put_DlgFont(font), S_OK);
    f->put_Bold(FALSE);
    IDispatch *kept = nullptr;
    ASSERT_EQ(m_v->get_DlgFont(&kept), S_OK);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, font);
    IFont *k = nullptr;
    ASSERT_EQ(kept->QueryInterface(IID_IFont, reinterpret_cast<void **>(&k)), S_OK);
    BOOL bold = FALSE;
    k->get_Bold(&bold);
    EXPECT_TRUE(bold);
    HFONT clone = nullptr;
    k->get_hFont(&clone);
    // The dialog now has to use the handle of the clone, so the put takes effect on the next
    // dialog and does not just change what the getter returns.
    showFont();
    EXPECT_EQ(shown, clone);
    k->Release();
    kept->Release();

    // none: the dialogs use their own default font
    ASSERT_EQ(m_v->put_DlgFont(nullptr), S_OK);
    ASSERT_EQ(m_v->get_DlgFont(&kept), S_OK);
    EXPECT_EQ(kept, nullptr);
    showFont();
    EXPECT_NE(shown, nullptr);
    // The old handles are compared as plain values and not used. They show that the dialog fell
    // back to another font and did not go on using either of the earlier ones.
    EXPECT_NE(shown, clone);
    EXPECT_NE(shown, mine);
    f->Release();
    font->Release();
}

// A hosted control: the rotation dialog turns the drawing, the control
// reads the kernel's new rotation and its window shows the change.
TEST_F(VectorDialogs, RotateDialogTurnsTheDrawingAndRepaints) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorDlgHost", 240, 180), S_OK);
    IYorlVector *v = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlVector, reinterpret_cast<void **>(&v)), S_OK);
    BSTR name = Text(File("flat.dxf"));
    SHORT r = -1;
    ASSERT_EQ(v->Load(name, &r), S_OK);
    SysFreeString(name);
    host.PumpUntil([] { return false; }, 50);
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    RECT client;
    GetClientRect(w, &client);
    // The buffers hold three bytes a pixel. The width is widened before multiplying, so the
    // product is computed as size_t; a client area of 240 by 180 needs 129600 bytes.
    std::vector<BYTE> before(static_cast<size_t>(client.right) * client.bottom * 3), after(before.size());
    ASSERT_TRUE(host.ReadPixels(0, 0, client.right, client.bottom, before.data()));
    // There has to be something drawn at the start, or turning an empty picture would leave the
    // pixels unchanged and the comparison after the dialog would mean nothing.
    ASSERT_GT(Ink(before), 0);

    HWND owner = nullptr;
    {
        Script s;
        s << [&](HWND h) {
            // The owner can be asked for only while the dialog exists, so the step notes it first
            // and closes the dialog last.
            owner = GetParent(h);
            YxTestDlgType(h, kRotateZ, "90");
            Ok(h);
        };
        // The autoprocess flag makes the dialog apply its answer to the drawing. Without it the
        // answer would reach just the record.
        ASSERT_EQ(v->ShowRotateDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    // the control's window owns it, through its top-level window as always
    HWND top = w;
    while (GetParent(top)) top = GetParent(top);
    EXPECT_EQ(owner, top);
    DOUBLE z = 0;
    EXPECT_EQ(v->get_RotationZ(&z), S_OK);
    EXPECT_DOUBLE_EQ(z, 90.0);
    _VECTORPOINT rot{};
    // The rotation is also read from the kernel, which shows that the control's property and the
    // drawing agree and that the property is not just a copy of the typed text.
    Y_VecGetRotation(Drawing(v), &rot);
    EXPECT_DOUBLE_EQ(rot.z, 90.0);
    // No messages are pumped by the test between the dialog and this read, so the repaint is
    // expected to be part of the call itself.
    ASSERT_TRUE(host.ReadPixels(0, 0, client.right, client.bottom, after.data()));
    EXPECT_NE(after, before);

    // Cancel: the dialogs library's cancel status, nothing changed
    {
        Script s;
        s << [&](HWND h) {
            YxTestDlgType(h, kRotateZ, "45");
            Cancel(h);
        };
        // An angle of 45 is typed before the cancel, so a dialog that applied its fields
        // regardless would be seen in RotationZ and in the pixels. With method errors on, the
        // cancel status comes as the HRESULT and in r.
        EXPECT_EQ(v->ShowRotateDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), Err(20150));
        EXPECT_EQ(r, 20150);
    }
    EXPECT_EQ(v->get_RotationZ(&z), S_OK);
    EXPECT_DOUBLE_EQ(z, 90.0);
    std::vector<BYTE> again(before.size());
    ASSERT_TRUE(host.ReadPixels(0, 0, client.right, client.bottom, again.data()));
    EXPECT_EQ(again, after);
    v->Release();
    host.Destroy();
}

// Each dialog that changes a kernel setting leaves the control reading the
// kernel's new value, and its record holding the dialog's answer.
TEST_F(VectorDialogs, ControlRereadsWhatTheDialogChanged) {
    Load("flat.dxf");
    using Show = HRESULT (IYorlVector::*)(LONG, SHORT *);
    using Get = HRESULT (IYorlVector::*)(DOUBLE *);
    // Each row names a dialog, the field to fill and its text, the control property and the dialog
    // record that should both take the value, and the number expected. For the camera row, "40"
    // typed must read as 40 from CameraTheta and from CameraDlgTheta.
    struct Case {
        const char *name;
        Show show;
        int field;
        const char *typed;
        Get control, record;
        double want;
    } cases[] = {
        {"rotate", &IYorlVector::ShowRotateDlg, 28005, "30", &IYorlVector::get_RotationY, &IYorlVector::get_RotationDlgY,
         30},
        {"scale", &IYorlVector::ShowScaleDlg, 28002, "2", &IYorlVector::get_ScalingX, &IYorlVector::get_ScaleDlgX, 2},
        {"translate", &IYorlVector::ShowTranslateDlg, 28002, "5", &IYorlVector::get_TranslationX,
         &IYorlVector::get_TranslateDlgX, 5},
        {"camera", &IYorlVector::ShowCameraDlg, 28002, "40", &IYorlVector::get_CameraTheta,
         &IYorlVector::get_CameraDlgTheta, 40},
    };
    for (const Case &c : cases) {
        SHORT r = -1;
        {
            Script s;
            s << [&](HWND h) {
                YxTestDlgType(h, c.field, c.typed);
                Ok(h);
            };
            ASSERT_EQ((m_v->*c.show)(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK) << c.name;
        }
        EXPECT_EQ(r, 0) << c.name;
        DOUBLE v = -1;
        // Both places are read straight after the dialog. The first shows that the control took
        // over the kernel's new value, the second that the record kept the answer for the next
        // time the dialog opens.
        EXPECT_EQ((m_v->*c.control)(&v), S_OK) << c.name;
        EXPECT_DOUBLE_EQ(v, c.want) << c.name;
        EXPECT_EQ((m_v->*c.record)(&v), S_OK) << c.name;
        EXPECT_DOUBLE_EQ(v, c.want) << c.name;
    }
    _VECTORCAMERA cam{};
    // The structure's size is filled in before the call, since it tells the kernel which layout
    // the caller has.
    cam.nSize = sizeof cam;
    Y_VecGetCamera(Drawing(), &cam);
    EXPECT_DOUBLE_EQ(cam.Theta, 40);

    // view mode: "Snap" chosen, the control's ViewMode follows the kernel
    SHORT r = -1;
    {
        Script s;
        s << [](HWND h) {
            YxTestDlgClick(h, 28029);
            Ok(h);
        };
        ASSERT_EQ(m_v->ShowViewModeDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK);
    }
    SHORT mode = -1;
    EXPECT_EQ(m_v->get_ViewMode(&mode), S_OK);
    // The mode is compared with the kernel's and with the constant, so a control and a kernel that
    // agreed on the old mode would still fail.
    EXPECT_EQ(mode, Y_VecGetViewMode(Drawing()));
    EXPECT_EQ(mode, VECTOR_VIEWMODE_SNAP);
    EXPECT_EQ(m_v->get_ViewModeDlgViewMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_VIEWMODE_SNAP);

    // hit test: a new distance typed
    {
        Script s;
        s << [](HWND h) {
            YxTestDlgType(h, 28034, "9");
            Ok(h);
        };
        ASSERT_EQ(m_v->ShowHitTestDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK);
    }
    LONG d = 0;
    EXPECT_EQ(m_v->get_HitTestDistance(&d), S_OK);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(m_v->get_HitTestDlgDistance(&d), S_OK);
    EXPECT_EQ(d, 9);
}

TEST_F(VectorDialogs, RenderDialogUpdatesTheControl) {
    Load("flat.dxf");
    SHORT r = -1;
    {
        Script s;
        s << [](HWND h) {
            YxTestDlgClick(h, kRenderFill);
            Ok(h);
        };
        ASSERT_EQ(m_v->ShowRenderDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    SHORT mode = -1;
    EXPECT_EQ(m_v->get_PolygonMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_POLYGON_FILL);
    EXPECT_EQ(Y_VecGetPolygonMode(Drawing()), VECTOR_POLYGON_FILL);
    EXPECT_EQ(m_v->get_RenderDlgPolygonMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_POLYGON_FILL);
    VARIANT_BOOL lights = VARIANT_TRUE;
    EXPECT_EQ(m_v->get_UseLights(&lights), S_OK);
    // The kernel's flag is turned into VARIANT_TRUE or VARIANT_FALSE before comparing, because
    // VARIANT_TRUE is -1 and a plain 1 would not match it.
    EXPECT_EQ(lights, Y_VecGetUseLights(Drawing()) ? VARIANT_TRUE : VARIANT_FALSE);
    OLE_COLOR c = 1;
    EXPECT_EQ(m_v->get_AmbientColor(&c), S_OK);
    EXPECT_EQ(c, Y_VecGetAmbientColor(Drawing()));

    // without autoprocess the record takes the answer and the drawing keeps its mode
    {
        Script s;
        s << [](HWND h) {
            // The button two ids below the fill one is the point mode, so the answer differs from
            // the fill mode the drawing has by now. The record then reads point while the drawing
            // still reads fill.
            YxTestDlgClick(h, kRenderFill - 2);
            Ok(h);
        };
        ASSERT_EQ(m_v->ShowRenderDlg(0, &r), S_OK);
    }
    EXPECT_EQ(m_v->get_RenderDlgPolygonMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_POLYGON_POINT);
    EXPECT_EQ(m_v->get_PolygonMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_POLYGON_FILL);
}

TEST_F(VectorDialogs, LayerAndGroupDialogs) {
    Load("flat.dxf");
    // The counts before the dialogs are the base for the later checks, so the test does not depend
    // on how many layers and groups the file has.
    LONG layers = 0, groups = 0;
    m_v->get_LayerCount(&layers);
    m_v->get_GroupCount(&groups);
    SHORT r = -1;
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_v->ShowNewLayerDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    LONG now = 0;
    m_v->get_LayerCount(&now);
    EXPECT_EQ(now, layers + 1);
    IYorlVectorLayer *added = nullptr;
    // The dialog was accepted with nothing typed, so the new layer bears the name the record
    // starts with.
    BSTR n = Text("NewLayer");
    ASSERT_EQ(m_v->GetLayerByName(n, &added), S_OK);
    SysFreeString(n);
    ASSERT_NE(added, nullptr);
    added->Release();
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_v->ShowNewGroupDlg(static_cast<LONG>(VECTOR_DLG_AUTOPROCESS), &r), S_OK);
    }
    m_v->get_GroupCount(&now);
    EXPECT_EQ(now, groups + 1);

    // a failing lookup is reported before any dialog
    {
        Script s;
        bool opened = false;
        // One queued step covers the three calls that follow. The two refused indexes must leave
        // it waiting, which the flag shows; the accepted -1 then opens a dialog and the step runs.
        s << [&](HWND h) {
            opened = true;
            Cancel(h);
        };
        m_v->put_EnableMethodErrors(VARIANT_FALSE);
        // There are layers + 1 layers by now, so layers + 5 is past the end. With method errors
        // off the refusal shows just in r, which must not be 0.
        EXPECT_EQ(m_v->ShowEditLayerDlg(layers + 5, &r), S_OK);
        EXPECT_NE(r, 0);
        EXPECT_EQ(m_v->ShowEditGroupDlg(-3, &r), S_OK);
        EXPECT_NE(r, 0);
        EXPECT_FALSE(opened);
        // the edit dialogs' descriptors are freed on the cancel path too
        EXPECT_EQ(m_v->ShowEditLayerDlg(-1, &r), S_OK);
        EXPECT_EQ(r, 20150);
        EXPECT_TRUE(opened);
    }
    {
        Script s;
        s << Cancel;
        EXPECT_EQ(m_v->ShowEditGroupDlg(0, &r), S_OK);
        EXPECT_EQ(r, 20150);
    }

    // OK on the first layer renames it and hands the active flag back as True
    VARIANT_BOOL active = VARIANT_TRUE;
    // The flag is put to False first, so the True read after the dialog must have come from the
    // dialog and cannot be a leftover.
    ASSERT_EQ(m_v->put_EditLayerDlgActiveLayer(VARIANT_FALSE), S_OK);
    {
        Script s;
        s << [](HWND h) {
            SetDlgItemTextA(h, 28052, "Renamed");
            YxTestDlgClick(h, 28053);
            Ok(h);
        };
        ASSERT_EQ(m_v->ShowEditLayerDlg(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m_v->get_EditLayerDlgActiveLayer(&active), S_OK);
    EXPECT_EQ(active, VARIANT_TRUE);
    IYorlVectorLayer *renamed = nullptr;
    n = Text("Renamed");
    EXPECT_EQ(m_v->GetLayerByName(n, &renamed), S_OK);
    SysFreeString(n);
    ASSERT_NE(renamed, nullptr);
    renamed->Release();
    LONG after = 0;
    m_v->get_LayerCount(&after);
    // The count is still the one from after the new layer: the edit renamed a layer in place and
    // did not add another.
    EXPECT_EQ(after, layers + 1);
}

TEST_F(VectorDialogs, EditObjectDialogTakesOnlyAWrappersObject) {
    Load("flat.dxf");
    IYorlVectorObject *obj = nullptr;
    // the first object of the drawing, made current by the enumeration
    SHORT r = -1;
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    // The wrapper's hObject is a token for the object, and it is the form in which the edit dialog
    // takes the object to work on.
    ASSERT_EQ(m_v->EnumObjects(0, &r), S_OK);
    ASSERT_EQ(m_v->get_CurrentObject(&obj), S_OK);
    ASSERT_NE(obj, nullptr);
    LONG h = 0;
    ASSERT_EQ(obj->get_hObject(&h), S_OK);
    std::string rop;
    {
        Script s;
        s << [&](HWND sheet) {
            HWND pg = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            // The index counts from 0, so 6 picks the seventh entry.
            YxTestDlgChoose(pg, kGeneralRop, 6, FALSE); // "7 - Xor Pen"
            Ok(sheet);
        };
        ASSERT_EQ(m_v->ShowEditObjectDlg(h, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    tagVectorROPCode got{};
    // The value is read through the wrapper that was there before the dialog, so the edit must
    // have reached the object in the drawing.
    EXPECT_EQ(obj->get_ROP(&got), S_OK);
    EXPECT_EQ(got, VECTOR_R2_XORPEN);

    // no dialog for anything but a live token
    m_v->put_EnableMethodErrors(VARIANT_TRUE);
    bool opened = false;
    // This script stays in scope to the end of the test, so it also covers the last call, made
    // after the wrapper is released.
    Script s;
    s << [&](HWND w) {
        opened = true;
        Cancel(w);
    };
    // The last value is the address of a local variable cut to a LONG. It must be refused like the
    // others, as the number is looked up as a token and not used as a pointer.
    for (LONG forged : {LONG{0}, LONG{12345}, LONG{h + 1}, static_cast<LONG>(reinterpret_cast<intptr_t>(&r))}) {
        EXPECT_EQ(m_v->ShowEditObjectDlg(forged, &r), Err(20013)) << forged;
        EXPECT_EQ(r, 20013);
    }
    obj->Release();
    // The same h that opened the sheet earlier is refused once the wrapper is released, although
    // the object itself is still in the drawing. A client has to hold the wrapper for as long as
    // it uses the token.
    EXPECT_EQ(m_v->ShowEditObjectDlg(h, &r), Err(20013));
    EXPECT_FALSE(opened);
}

} // namespace vecdialogs
