// Progress of a long operation through the calling thread's status callback.
#pragma once

#include <yx/yxkernel.h>

namespace yx::kernel {

// Takes the thread's callback when made. Start() reports the first
// percentage; each Step() adds (last - first) / steps with the remainder
// carried, so the last step lands exactly on the last percentage; the
// callback is called only when the percentage grew. Every call answers 1 to
// go on, or the callback's answer (the operation's status) to stop.
class Progress {
public:
    explicit Progress(uint32_t nSteps, int nFirst = 0, int nLast = 100) {
        m_pfn = Y_GetStatusCallBack(&m_pUser);
        m_nSteps = nSteps ? nSteps : 1;
        m_nPercent = nFirst;
        const int nRange = nLast - nFirst;
        m_nQuotient = nRange / static_cast<int>(m_nSteps);
        m_nRemainder = nRange % static_cast<int>(m_nSteps);
        m_nReported = nFirst;
    }

    bool Active() const { return m_pfn != nullptr; }

    int Start() {
        if (!m_pfn)
            return YX_OK;
        m_nReported = m_nPercent;
        return m_pfn(m_nPercent, m_pUser);
    }

    int Step() {
        if (!m_pfn)
            return YX_OK;
        m_nPercent += m_nQuotient;
        m_nCarry += m_nRemainder;
        if (m_nCarry >= static_cast<int>(m_nSteps)) {
            m_nCarry -= static_cast<int>(m_nSteps);
            ++m_nPercent;
        }
        if (m_nPercent <= m_nReported)
            return YX_OK;
        m_nReported = m_nPercent;
        return m_pfn(m_nPercent, m_pUser);
    }

    // One report of an arbitrary percentage (e.g. 100 at the end).
    int Report(int nPercent) {
        if (!m_pfn)
            return YX_OK;
        m_nReported = nPercent;
        return m_pfn(nPercent, m_pUser);
    }

private:
    STATUSCALLBACK m_pfn = nullptr;
    void *m_pUser = nullptr;
    uint32_t m_nSteps = 1;
    int m_nPercent = 0;
    int m_nQuotient = 0;
    int m_nRemainder = 0;
    int m_nCarry = 0;
    int m_nReported = 0;
};

} // namespace yx::kernel
