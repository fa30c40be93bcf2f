// Stand-in for the TWAIN source manager: DSM_Entry with the manager's
// triplets and two sources, the scripted "Test Source" and "SANE test".
#include "dsm_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace yx::twainsim {
namespace {

struct Manager {
    bool bOpen = false;
    // A bit mask over sources: bit i set means sources[i] is offered, so 3 offers both and 2 only
    // the second.
    int nInstalled = 3;
    int nNext = 0; // enumeration position
    // The condition code of the last manager failure; a DAT_STATUS call reads it and sets it back
    // to 0.
    TW_UINT16 cc = 0;
    std::string select = "Test Source";
    bool bSelectSet = false;
    std::vector<std::unique_ptr<Source>> sources;
};

// Made at the first call and freed when the library is unloaded (a host
// loads and frees the manager once per session); a call after that, at
// process exit, makes it again rather than reach freed memory.
Manager *g_manager = nullptr;
std::mutex g_managerLock;

Manager &M() {
    std::lock_guard<std::mutex> lock(g_managerLock);
    if (!g_manager) {
        auto *mm = new Manager;
        mm->sources.push_back(MakeTestSource());
        mm->sources.push_back(MakeSaneSource());
        // The numbers start at 1 because 0 has its own meaning: no source in DSM_Entry, and the
        // first installed one in MSG_OPENDS.
        mm->sources[0]->Id.Id = 1;
        mm->sources[1]->Id.Id = 2;
        g_manager = mm;
    }
    return *g_manager;
}

__attribute__((destructor)) void FreeManager() {
    std::lock_guard<std::mutex> lock(g_managerLock);
    delete g_manager;
    g_manager = nullptr;
}

bool Installed(size_t i) { return (M().nInstalled >> i) & 1; }

// Finds open sources only, so the number of a closed source counts as unknown.
Source *ById(TW_UINT32 id) {
    for (auto &s : M().sources)
        if (s->Id.Id == id && s->bOpen) return s.get();
    return nullptr;
}

// Keeps the reason for the next DAT_STATUS call and gives back the plain failure code.
TW_UINT16 ManagerFail(TW_UINT16 cc) {
    M().cc = cc;
    return TWRC_FAILURE;
}

TW_UINT16 ManagerEntry(TW_UINT16 dat, TW_UINT16 msg, void *data) {
    Manager &m = M();
    YxTwainScript &sc = Script();
    // Answered before the scripted failure and the open check, so a host can learn why MSG_OPENDSM
    // failed while the manager is still closed.
    if (dat == DAT_STATUS) {
        auto *st = static_cast<TW_STATUS *>(data);
        st->ConditionCode = m.cc;
        m.cc = 0;
        return TWRC_SUCCESS;
    }
    // A failure set in the script takes effect before any state changes: a refused MSG_OPENDSM
    // leaves the manager closed and its log count as it was.
    if (sc.uFailDat == dat && sc.uFailMsg == msg && sc.uFailCode) return ManagerFail(sc.uFailCode);
    if (dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            if (m.bOpen) return ManagerFail(TWCC_SEQERROR);
            m.bOpen = true;
            ++Log().nOpenDSM;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (!m.bOpen) return ManagerFail(TWCC_SEQERROR);
            // Sources have to be closed first; one still open keeps the manager open.
            for (auto &s : m.sources)
                if (s->bOpen) return ManagerFail(TWCC_SEQERROR);
            m.bOpen = false;
            ++Log().nCloseDSM;
            return TWRC_SUCCESS;
        }
        return ManagerFail(TWCC_BADPROTOCOL);
    }
    if (!m.bOpen) return ManagerFail(TWCC_SEQERROR);
    if (dat != DAT_IDENTITY || !data) return ManagerFail(TWCC_BADPROTOCOL);
    auto *id = static_cast<TW_IDENTITY *>(data);
    switch (msg) {
    case MSG_GETFIRST:
        // Starts over and then acts as MSG_GETNEXT, which passes over sources that aren't
        // installed and leaves nNext after the one returned. With a mask of 2, the first call
        // gives Id 2 and the next one the end of the list.
        m.nNext = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        while (m.nNext < static_cast<int>(m.sources.size()) && !Installed(static_cast<size_t>(m.nNext))) ++m.nNext;
        if (m.nNext >= static_cast<int>(m.sources.size())) return TWRC_ENDOFLIST;
        *id = m.sources[static_cast<size_t>(m.nNext++)]->Id;
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        if (!m.bSelectSet) m.select = "Test Source";
        // An empty answer plays the user closing the dialog without a choice.
        if (m.select.empty()) return TWRC_CANCEL;
        // The name has to equal the product name exactly, and a source masked out is not found
        // even if its name fits.
        for (size_t i = 0; i < m.sources.size(); ++i)
            if (Installed(i) && m.select == m.sources[i]->Id.ProductName) {
                *id = m.sources[i]->Id;
                return TWRC_SUCCESS;
            }
        return ManagerFail(TWCC_NODS);
    }
    case MSG_OPENDS: {
        Source *src = nullptr;
        // Id 0 takes the first installed source; another value has to match an installed one.
        for (size_t i = 0; i < m.sources.size() && !src; ++i)
            if (Installed(i) && (id->Id == 0 || id->Id == m.sources[i]->Id.Id)) src = m.sources[i].get();
        if (!src) return ManagerFail(TWCC_NODS);
        if (src->bOpen) return ManagerFail(TWCC_MAXCONNECTIONS);
        // The state is reset before each opening so nothing remains from the last session. bOpen
        // is set after Open succeeds, so a failed attempt can be repeated.
        src->ResetState();
        if (!src->Open()) return ManagerFail(TWCC_OPERATIONERROR);
        src->bOpen = true;
        *id = src->Id;
        ++Log().nOpenDS;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS: {
        // Closing a source twice fails with TWCC_NODS, since ById no longer finds it.
        Source *src = ById(id->Id);
        if (!src) return ManagerFail(TWCC_NODS);
        src->Close();
        src->bOpen = false;
        ++Log().nCloseDS;
        return TWRC_SUCCESS;
    }
    default:
        return ManagerFail(TWCC_BADPROTOCOL);
    }
}

} // namespace

UINT EventMessage() {
    // Registered once, at the first call; the same string gives the same message number to whoever
    // registers it.
    static const UINT msg = RegisterWindowMessageA("Yorvex TWAIN stand-in event");
    return msg;
}

} // namespace yx::twainsim

using namespace yx::twainsim;

// Routes each call: without a destination to the manager, with one to the open source of that Id.
// Failures found here are stored as the manager's condition code, except a null origin, which
// stores nothing.
extern "C" YX_EXPORT TW_UINT16 DSM_Entry(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                         TW_UINT16 MSG, TW_MEMREF pData) {
    if (!pOrigin) return TWRC_FAILURE;
    if (!pDest || pDest->Id == 0) {
        // the status of a source is asked with its identity; without one the manager's
        if (DG != DG_CONTROL) return ManagerFail(TWCC_BADPROTOCOL);
        return ManagerEntry(DAT, MSG, pData);
    }
    Source *src = ById(pDest->Id);
    if (!src) {
        // A source that isn't open has no status of its own, so the manager's code is given; this
        // is where a failed MSG_OPENDS left its reason.
        if (DAT == DAT_STATUS) return ManagerEntry(DAT, MSG, pData);
        return ManagerFail(TWCC_BADDEST);
    }
    if (DAT == DAT_STATUS && DG == DG_CONTROL) {
        auto *st = static_cast<TW_STATUS *>(pData);
        st->ConditionCode = src->Condition();
        return TWRC_SUCCESS;
    }
    return src->Entry(DG, DAT, MSG, pData);
}

// Affects listing, selecting and opening from now on; a source already open stays reachable, as
// ById doesn't look at the mask.
YXPLAT_API void YxTwainSetInstalled(int nMask) { M().nInstalled = nMask; }

YXPLAT_API void YxTwainSetSelectAnswer(const char *pszName) {
    // Without this flag MSG_USERSELECT would put the default name back over the one set here. A
    // null name becomes empty and so means cancel.
    M().bSelectSet = true;
    M().select = pszName ? pszName : "";
}
