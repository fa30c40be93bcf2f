// The drawing's events: nesting, refusals and the first use of a fresh record.
#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Sends hand-made before and after events through Y_VecEvent and checks the nesting counter, the
// returned status and what the callback was told. The callback reaches its Seen through
// pEventUserData, so it must be set together with pfnEventCallback, after Y_VecInit.
struct Seen {
    std::vector<uint32_t> nesting;
    std::vector<int> phases;
    int answer = YX_OK;
};

// The stored answer becomes the callback's result, so a test chooses consent or refusal before it
// sends the event.
int Record(_VECTORHANDLE *, uint32_t uNesting, _VECTOREVENT *pEvent, void *pUser) {
    auto *s = static_cast<Seen *>(pUser);
    s->nesting.push_back(uNesting);
    s->phases.push_back(pEvent->nStatus);
    return s->answer;
}

_VECTOREVENT Event(int phase, int result = YX_OK) {
    _VECTOREVENT e;
    std::memset(&e, 0, sizeof e);
    e.uStructSize = VECTOREVENT_SIZE;
    e.uEvent = VECTOREVENT_LOADFILE;
    e.nStatus = phase;
    e.nResult = result;
    return e;
}

TEST(VectorEvents, NestedEventsCountUpAndDown) {
    _VECTORHANDLE v;
    ASSERT_EQ(Y_VecInit(&v), YX_OK);
    EXPECT_EQ(v.uStructSize, 737u);
    EXPECT_EQ(v.uSignature, VECTOR_SIGNATURE);
    Seen seen;
    v.pfnEventCallback = Record;
    v.pEventUserData = &seen;
    _VECTOREVENT before = Event(VECTOREVENT_STATUS_BEFORE), after = Event(VECTOREVENT_STATUS_AFTER);
    EXPECT_EQ(Y_VecEvent(&v, &before), YX_OK);
    EXPECT_EQ(Y_VecEvent(&v, &before), YX_OK);
    // A before event counts up after its callback and an after event counts down ahead of it: 0 to
    // 1 to 2, then 1, then 0. Hence the logged 0, 1, 1, 0.
    EXPECT_EQ(v.uEventNesting, 2u);
    EXPECT_EQ(Y_VecEvent(&v, &after), YX_OK);
    EXPECT_EQ(Y_VecEvent(&v, &after), YX_OK);
    EXPECT_EQ(v.uEventNesting, 0u);
    EXPECT_EQ(v.bChanged, 1);
    // the callback sees the counter as it stands when it is called
    EXPECT_EQ(seen.nesting, (std::vector<uint32_t>{0, 1, 1, 0}));
    EXPECT_EQ(seen.phases, (std::vector<int>{0, 0, 1, 1}));
}

TEST(VectorEvents, ARefusalIsTheResultAndDoesNotNest) {
    _VECTORHANDLE v;
    Y_VecInit(&v);
    Seen seen;
    // Zero is a refusal, not an error code; it comes back unchanged from Y_VecEvent.
    seen.answer = 0;
    v.pfnEventCallback = Record;
    v.pEventUserData = &seen;
    _VECTOREVENT before = Event(VECTOREVENT_STATUS_BEFORE);
    EXPECT_EQ(Y_VecEvent(&v, &before), 0);
    EXPECT_EQ(v.uEventNesting, 0u);
    // Phase 2 is neither before (0) nor after (1).
    _VECTOREVENT other = Event(2);
    EXPECT_EQ(Y_VecEvent(&v, &other), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecEvent(nullptr, &before), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecEvent(&v, nullptr), YX_ERR_PARAMETER);
}

TEST(VectorEvents, AFreshRecordIsInitialisedByTheBeforeEvent) {
    _VECTORHANDLE v;
    // The fill leaves no valid signature and a garbage callback pointer, so the record must be
    // initialised before the pointer is looked at.
    std::memset(&v, 0xCD, sizeof v);
    _VECTOREVENT before = Event(VECTOREVENT_STATUS_BEFORE), after = Event(VECTOREVENT_STATUS_AFTER);
    EXPECT_EQ(Y_VecEvent(&v, &before), YX_OK) << "no callback after initialisation: 1";
    EXPECT_EQ(v.uSignature, VECTOR_SIGNATURE);
    EXPECT_EQ(v.uEventNesting, 1u);
    EXPECT_EQ(Y_VecEvent(&v, &after), YX_OK);
    EXPECT_EQ(v.uEventNesting, 0u);
}

} // namespace
