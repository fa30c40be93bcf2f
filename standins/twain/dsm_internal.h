// The stand-in source manager's sources: a base that speaks the protocol
// (capabilities, events, pending transfers, strips, native and file
// transfers) over pages that each source reads in its own way.
#ifndef YX_TWAIN_DSM_INTERNAL_H
#define YX_TWAIN_DSM_INTERNAL_H

#include "twain_script.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yx::twainsim {

enum class ReadResult { Data, EndOfPlane, Cancelled, Failed };

struct PageShape {
    int nWidth = 0, nHeight = 0;
    int nBitsPerPixel = 8;   // of the whole pixel
    int nPlanes = 1;         // 3 for planar colour
    int nPixelType = TWPT_GRAY;
    int nXRes = 72, nYRes = 72;
    uint32_t uBytesPerRow = 0; // of one plane row (chunky: the whole row)
};

class Source {
public:
    virtual ~Source() = default;
    TW_IDENTITY Id{};
    bool bOpen = false;

    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data);
    TW_UINT16 Condition() {
        const TW_UINT16 c = m_cc;
        m_cc = 0;
        return c;
    }
    virtual bool Open() = 0;
    virtual void Close() = 0;
    void ResetState();

protected:
    // A page begins: its shape, or a condition code.
    virtual TW_UINT16 BeginPage(int nPage, PageShape *pShape) = 0;
    // Up to uMax bytes of the current plane; *pCode gets the condition of a failure.
    virtual ReadResult Read(uint8_t *pBuf, uint32_t uMax, uint32_t *pGot, TW_UINT16 *pCode) = 0;
    // Whether more pages follow the one just ended.
    virtual bool MorePages(int nDone) = 0;
    // The plane after the first begins (a three-pass scan's next frame).
    virtual TW_UINT16 StartPlane(int) { return 0; }
    virtual bool GreedyStrips() const { return true; }
    virtual int StripRows(int) const { return 0; }
    virtual TW_UINT16 SetCap(TW_UINT16 cap, TW_UINT16 itemType, uint32_t item) { return TWCC_CAPUNSUPPORTED; }
    // A container for MSG_GET and MSG_GETCURRENT, or null (condition in *pCode).
    virtual TW_HANDLE GetCap(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 *pContype, TW_UINT16 *pCode);
    virtual TW_UINT16 SetLayout(const TW_IMAGELAYOUT &) { return TWCC_SUCCESS; }
    virtual TW_UINT16 Palette(TW_PALETTE8 *) { return TWCC_BADPROTOCOL; }
    virtual TW_UINT16 WriteFile(const char *pszName, int nFormat, const PageShape &shape,
                                const std::vector<uint8_t> &data) = 0;
    virtual void LieAbout(TW_IMAGEMEMXFER &) {}
    virtual TW_SETUPFILEXFER DefaultFile() const;
    virtual int PixelFlavor() const { return TWPF_CHOCOLATE; }
    virtual const char *UI() const { return ""; }
    virtual uint32_t Preferred(const PageShape &s) const { return s.uBytesPerRow * 16; }
    virtual bool Cancels(int) const { return false; }

    void Fail(TW_UINT16 cc) { m_cc = cc; }
    TW_HANDLE OneValue(TW_UINT16 itemType, uint32_t item);

    int m_xferCount = -1;
    int m_mech = TWSX_NATIVE;
    TW_SETUPFILEXFER m_file{};
    TW_IMAGELAYOUT m_layout{};
    bool m_layoutSet = false;

private:
    TW_UINT16 StartPageIfNeeded();
    TW_UINT16 MemXfer(TW_IMAGEMEMXFER *x);
    TW_UINT16 WholePage(std::vector<uint8_t> *pData);
    TW_UINT16 NativeXfer(TW_HANDLE *ph);
    TW_UINT16 FileXfer();
    void Post(TW_UINT16 twMsg);
    void NextUIAction();
    void EndPage();

    TW_UINT16 m_cc = 0;
    bool m_enabled = false;
    bool m_showUI = false;
    HWND m_parent = nullptr;
    int m_uiStep = 0;
    int m_pagesDone = 0;     // pages of the current batch
    bool m_inPage = false;
    TW_UINT16 m_pageError = 0;
    bool m_pageCancelled = false;
    PageShape m_shape;
    int m_plane = 0;
    int m_rowInPlane = 0;
    int m_strip = 0;
    bool m_planeStarted = false;
    TW_UINT16 EnsurePlane();
    std::vector<uint8_t> m_carry;
    TW_UINT16 m_pending = 0;
};

std::unique_ptr<Source> MakeTestSource();
std::unique_ptr<Source> MakeSaneSource();
YxTwainScript &Script();
YxTwainLog &Log();
UINT EventMessage();

} // namespace yx::twainsim

#endif
