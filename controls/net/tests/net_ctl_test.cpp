// Two internet peer controls in the headless container of one process, over
// loopback: the list notifications, a connect held while the container has
// frozen events and replayed by the thaw, the close pruning both lists, and
// the one persisted property.
#include <gtest/gtest.h>

#include <yx/yxnet.h>

#include "control_module.h"
#include "variants.h"
#include "yxcom_testing.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test drives two hosts, a and b, whose controls come from the module named by YX_NETCTL_SO.
// The static helpers wrap the host's calls so that a test body reads as a sequence of scripted
// steps.
class NetControls : public ControlModuleTest {
protected:
    NetControls() : ControlModuleTest(YX_NETCTL_SO) {}
    // The hosts are members and would outlive TearDown, so they are destroyed by hand before the
    // base class does its own teardown.
    void TearDown() override {
        b.Destroy();
        a.Destroy();
        ControlModuleTest::TearDown();
    }
    // ASSERT_EQ needs a void function; when it fails it leaves this helper, not the calling test.
    static void Create(YxComTestHost &h, YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        ASSERT_EQ(h.Create(u"YorlNet.YorlNetCtrl.121", "YxNetHost", 32, 32, nullptr, from), S_OK);
    }
    // The VT_I4 conversion lets short, long and boolean properties share one comparison;
    // VARIANT_TRUE comes out as -1.
    static LONG Get(YxComTestHost &h, const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(h.Get(name, &r, index), S_OK) << std::hex << h.LastException().scode;
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // Reads iVal without conversion, so it suits only methods that return a SHORT.
    static SHORT Call(YxComTestHost &h, const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(h.Call(name, args, &r), S_OK) << std::hex << h.LastException().scode;
        return r.iVal;
    }
    // The variant points at the caller's cell, which must stay alive until the call has returned.
    static VARIANT ShortRef(SHORT *cell) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I2 | VT_BYREF;
        v.piVal = cell;
        return v;
    }
    static size_t Count(const YxComTestHost &h, const std::u16string &name) {
        return size_t(std::count_if(h.Events().begin(), h.Events().end(),
                                    [&](const YxComTestHost::Event &e) { return e.name == name; }));
    }
    static bool Notified(const YxComTestHost &h, DISPID id) {
        return std::find(h.Changed().begin(), h.Changed().end(), id) != h.Changed().end();
    }
    static void Freeze(YxComTestHost &h, bool on) {
        IOleControl *c = nullptr;
        ASSERT_EQ(h.Control()->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&c)), S_OK);
        EXPECT_EQ(c->FreezeEvents(on), S_OK);
        c->Release();
    }

    YxComTestHost a, b;
};

TEST_F(NetControls, SendListPutsNotifyAndTheFlagPersists) {
    Create(a);
    EXPECT_EQ(Get(a, u"EnableMethodErrors"), -1);
    EXPECT_TRUE(a.Changed().empty());
    ASSERT_EQ(a.Put(u"SendList", I2(5), {I2(0)}), S_OK);
    EXPECT_TRUE(Notified(a, 8));
    EXPECT_EQ(Get(a, u"SendListNum"), 1);
    ASSERT_EQ(a.Put(u"EnableMethodErrors", I4(0)), S_OK);
    EXPECT_TRUE(Notified(a, 9));
    // an out-of-range put is forced, whatever EnableMethodErrors says
    EXPECT_EQ(a.Put(u"SendList", I2(7), {I2(2)}), DISP_E_EXCEPTION);
    // 20013 is 0x4E2D, so the expected code is 0x800A4E2D.
    EXPECT_EQ(a.LastException().scode, SCODE(0x800A0000u + 20013u));
    ASSERT_EQ(a.SaveBag(), S_OK);
    ASSERT_EQ(a.Bag().size(), 1u);
    EXPECT_EQ(a.Bag()[0].first, u"EnableMethodErrors");
    ASSERT_EQ(a.SaveStream(), S_OK);
    a.Destroy();
    Create(a, YxComTestHost::Saved::Stream);
    // A fresh control reads -1 here, so 0 can only come from the stream.
    EXPECT_EQ(Get(a, u"EnableMethodErrors"), 0);
    EXPECT_EQ(Get(a, u"SendListNum"), 0) << "the send list is not persisted";
}

TEST_F(NetControls, AConnectHeldWhileFrozenIsReplayedByTheThaw) {
    Create(a);
    Create(b);
    SHORT server = 0;
    ASSERT_EQ(Call(a, u"InetServerInit", {ShortRef(&server), I2(0)}), 0);
    char text[16] = {};
    uint32_t length = sizeof text;
    ASSERT_EQ(Y_InetGetHostName(HINET(server), text, HOST_NAME_PORT, &length), 1);
    // A port above 32767 turns negative as a SHORT: 50000 is passed as -15536 with the same 16
    // bits.
    const SHORT port = SHORT(uint16_t(std::stoi(text)));
    std::vector<SHORT> accepted;
    a.OnEvent(u"InetAccept", [&](YxComTestHost &h, DISPID, VARIANT *args, UINT) {
        SHORT computer = 0;
        if (Call(h, u"InetAcceptConnect", {args[0], ShortRef(&computer)}) == 0) accepted.push_back(computer);
    });

    Freeze(b, true);
    ScriptStrings s;
    ASSERT_EQ(Call(b, u"InetConnect", {s.Str(""), I2(port)}), 0);
    ASSERT_TRUE(a.PumpUntil([&] { return !accepted.empty(); }, 5000));
    // The predicate never holds, so this pumps for the whole 200 ms and the zero counts below are
    // not just the result of looking too early.
    a.PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Get(b, u"ConnectListNum"), 0) << "held: nothing added";
    EXPECT_EQ(Count(b, u"InetConnected"), 0u);
    EXPECT_EQ(Get(a, u"ConnectListNum"), 1);
    EXPECT_TRUE(Notified(a, 13));

    // the held connect is the first record; one thaw fires it
    Freeze(b, false);
    EXPECT_EQ(Count(b, u"InetConnected"), 1u);
    ASSERT_EQ(Get(b, u"ConnectListNum"), 1);
    EXPECT_TRUE(Notified(b, 13));
    const LONG mine = Get(b, u"ConnectList", {I2(0)});
    // Filling b's send list gives the later close an entry to remove there as well as in the
    // connect list.
    ASSERT_EQ(b.Put(u"SendList", I2(SHORT(mine)), {I2(0)}), S_OK);

    // the other side closes: both of b's lists drop the computer
    ASSERT_EQ(Call(a, u"InetDisconnect", {I2(accepted[0])}), 0);
    EXPECT_EQ(Get(a, u"ConnectListNum"), 0);
    ASSERT_TRUE(b.PumpUntil([&] { return Count(b, u"InetDisconnected") == 1; }, 5000));
    EXPECT_EQ(Get(b, u"ConnectListNum"), 0);
    EXPECT_EQ(Get(b, u"SendListNum"), 0);
    const auto &last = b.Events().back();
    ASSERT_EQ(last.args.size(), 1u);
    // Each side has its own number for the connection, so b's event is compared with mine and not
    // with accepted[0].
    EXPECT_EQ(last.args[0].iVal, SHORT(mine));
}

} // namespace
