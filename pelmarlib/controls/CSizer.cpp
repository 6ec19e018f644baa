/*
 * Lays out groups of child windows in rows inside a frame window and resizes the frame to fit
 * them. CSizer::Init has each block measure its windows as they stand and keep its natural size
 * and their offsets. UpdateSize then resets the blocks, splits them into rows by width and hands
 * each row to ResizeBlocks, which widens the blocks through CalcBlock and places their windows
 * through MoveBlock. A change of the frame's position or size, or WM_SIZERRESIZE, runs the layout
 * again. Entries hold control ids rather than window pointers, so the windows are looked up in the
 * parent at each step.
 */
#include "pelmarlib/controls/CSizer.h"

#include "pelmarlib/controls/CClientRect.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/AfxWndMsg.h"

#include <algorithm>

namespace {

constexpr DWORD kSizerHorz = kSizerLeft | kSizerRight;

// Static controls of a template carry -1, stored in 16 bits.
bool HasControlId(HWND hWnd) {
    // The missing id can arrive as -1 or as 0xFFFF, depending on whether the 16-bit value was
    // sign-extended, so both are tested.
    const int id = ::GetDlgCtrlID(hWnd);
    return id != -1 && id != 0xFFFF;
}

// Ids should be unique among the parent's children, because GetDlgItem gives one window per id.
// Null comes back for a missing parent or window, and the callers skip such an entry.
CWnd* EntryWindow(CWnd* pParent, UINT nID) {
    return pParent != nullptr && pParent->m_hWnd != nullptr ? pParent->GetDlgItem(static_cast<int>(nID))
                                                            : nullptr;
}

// One axis of a window placed in its block: both anchors stretch it (up to the limit), one keeps its
// size at that edge, none leaves it where it is.
void PlaceAxis(LONG& lo, LONG& hi, LONG blockLo, LONG blockHi, int offLo, int offHi, DWORD flags,
               DWORD loFlag, DWORD hiFlag, double dMax, int nNatural) {
    // Taken before either edge moves, since the cases with a single anchor keep this size.
    const LONG size = hi - lo;
    const bool bLo = (flags & loFlag) != 0;
    const bool bHi = (flags & hiFlag) != 0;
    if (bLo && bHi) {
        // An offset is the union edge minus the window edge, so subtracting it restores the
        // window's distance from the block edge. With the union at 10 and the window at 30 the
        // offset is -20, and a block placed at 100 puts the window at 120.
        lo = blockLo - offLo;
        hi = blockHi - offHi;
        // Beyond the limit the low edge stays anchored and the high edge gives way: a natural size
        // of 100 with dMax 1.5 in a space of 200 ends up 150 wide.
        if (dMax != 0 && hi - lo > dMax * nNatural)
            hi = lo + static_cast<LONG>(dMax * nNatural);
    } else if (bLo) {
        lo = blockLo - offLo;
        hi = lo + size;
    } else if (bHi) {
        hi = blockHi - offHi;
        lo = hi - size;
    }
}

} // namespace

// ---- CSizerBlock

CSizerBlock::CSizerBlock(int nVisibleMode) : m_nVisibleMode(nVisibleMode) {}

CSizerBlock::~CSizerBlock() = default;

CSizerBlock& CSizerBlock::AddWindow(UINT nID, DWORD dwFlags, double dMaxWidth) {
    Entry e;
    e.nID = nID;
    e.dwFlags = dwFlags;
    e.dMaxWidth = dMaxWidth;
    m_entries.Add(e);
    return *this;
}

CSizerBlock& CSizerBlock::AddWindow(CWnd* pWnd, DWORD dwFlags, double dMaxWidth) {
    // No window, no id: an entry with id 0 would stand for whichever child has it.
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return *this;
    return AddWindow(static_cast<UINT>(pWnd->GetDlgCtrlID()), dwFlags, dMaxWidth);
}

CSizerBlock& CSizerBlock::AddInsideWindows(HWND hContainer, int bIncludeContainer, DWORD dwFlags) {
    if (hContainer == nullptr || !::IsWindow(hContainer))
        return *this;
    if (bIncludeContainer && HasControlId(hContainer))
        AddWindow(static_cast<UINT>(::GetDlgCtrlID(hContainer)), dwFlags, 0);
    InsideWindowsMap inside(10);
    GetInsideWindows(hContainer, inside, 1, 1, 0);
    // The order in which the map yields the windows does not matter, because a block combines its
    // entries by minimum and maximum and places each one on its own.
    for (POSITION pos = inside.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char v = 0;
        inside.GetNextAssoc(pos, h, v);
        if (::IsWindow(h) && HasControlId(h))
            AddWindow(static_cast<UINT>(::GetDlgCtrlID(h)), dwFlags, 0);
    }
    return *this;
}

// The sizer needs its frame window before this call; without one it is stored but gets no entry,
// so MoveBlock passes it by. MoveBlock moves the frame like any other control, and that move makes
// the inner sizer lay out its own blocks, provided its own Init has run.
CSizerBlock& CSizerBlock::AddSubSizer(CSizer* pSizer, DWORD dwFlags, double dMaxWidth) {
    if (pSizer == nullptr)
        return *this;
    m_subSizers.Add(pSizer);
    return AddWindow(pSizer, dwFlags, dMaxWidth);
}

// The natural sizes come from the windows' current places, so a call after a layout would take the
// stretched sizes as natural. Screen coordinates are enough, because just sizes and differences
// are kept. A block none of whose windows exist measures 0 by 0.
void CSizerBlock::Init(CWnd* pParent) {
    CRect rcUnion;
    bool bAny = false;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        if (CWnd* w = EntryWindow(pParent, m_entries[i].nID)) {
            const CWindowRect rc(w);
            if (bAny) {
                // By the edges: an empty window still counts where it stands.
                rcUnion.left = std::min(rcUnion.left, rc.left);
                rcUnion.top = std::min(rcUnion.top, rc.top);
                rcUnion.right = std::max(rcUnion.right, rc.right);
                rcUnion.bottom = std::max(rcUnion.bottom, rc.bottom);
            } else {
                rcUnion = rc;
                bAny = true;
            }
        }
    }
    m_nWidth = rcUnion.Width();
    m_nHeight = rcUnion.Height();
    m_nCurWidth = m_nWidth;
    // A second pass, because the offsets need the finished union.
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        Entry& e = m_entries[i];
        if (CWnd* w = EntryWindow(pParent, e.nID)) {
            const CWindowRect rc(w);
            e.nTop = rcUnion.top - rc.top;
            e.nBottom = rcUnion.bottom - rc.bottom;
            e.nLeft = rcUnion.left - rc.left;
            e.nRight = rcUnion.right - rc.right;
            e.nWidth = rc.Width();
            e.nHeight = rc.Height();
        }
    }
}

// Has to run before the widths are read in a layout. CalcBlock never lowers m_nCurWidth, so
// without this reset a block widened once could not shrink again when the frame narrows.
void CSizerBlock::BeginCalc(CWnd* pParent) {
    if (m_nVisibleMode == 0) {
        m_bVisible = 1;
    } else {
        m_bVisible = 0;
        for (INT_PTR i = 0; i < m_entries.GetSize() && !m_bVisible; ++i) {
            CWnd* w = EntryWindow(pParent, m_entries[i].nID);
            // Tests the window's own style bit and not IsWindowVisible, so a form that is still
            // hidden does not make its blocks vanish from the layout.
            if (w != nullptr && (w->GetStyle() & WS_VISIBLE) != 0)
                m_bVisible = 1;
        }
    }
    m_bLocked = 0;
    m_nCurWidth = m_nWidth;
}

// The windows anchored both left and right decide. If one of them can take the offered width, the
// block takes it; if all are past their limits, or there are none, the block locks at the widest
// limit. The result is never below the current width: one window of natural width 100 with a limit
// of 1.5 gives 120 for an offer of 120, 150 and locked for 200, and 100 for 80.
int CSizerBlock::CalcBlock(int nOffered) {
    bool bAllLimit = true;
    int nLimited = 0;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        const Entry& e = m_entries[i];
        if ((e.dwFlags & kSizerHorz) != kSizerHorz)
            continue;
        if (e.dMaxWidth != 0 && nOffered > e.dMaxWidth * e.nWidth)
            nLimited = std::max(nLimited, static_cast<int>(e.dMaxWidth * e.nWidth));
        else
            bAllLimit = false; // this window can take the offered width
    }
    if (bAllLimit) {
        m_bLocked = 1;
        m_nCurWidth = std::max(m_nCurWidth, nLimited);
    } else {
        m_nCurWidth = std::max(m_nCurWidth, nOffered);
    }
    return m_nCurWidth;
}

void CSizerBlock::MoveBlock(CWnd* pParent, const CRect& rcBlock) {
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        const Entry& e = m_entries[i];
        CWnd* w = EntryWindow(pParent, e.nID);
        if (w == nullptr)
            continue;
        // Read afresh, so an axis without an anchor keeps the window's present place, and one with
        // a single anchor keeps its present size.
        CRect rc = CWindowRect(w);
        pParent->ScreenToClient(&rc);
        PlaceAxis(rc.left, rc.right, rcBlock.left, rcBlock.right, e.nLeft, e.nRight, e.dwFlags, kSizerLeft,
                  kSizerRight, e.dMaxWidth, e.nWidth);
        PlaceAxis(rc.top, rc.bottom, rcBlock.top, rcBlock.bottom, e.nTop, e.nBottom, e.dwFlags, kSizerTop,
                  kSizerBottom, e.dMaxHeight, e.nHeight);
        w->MoveWindow(&rc, TRUE);
    }
}

// ---- CSizer

BEGIN_MESSAGE_MAP(CSizer, CWnd)
ON_WM_WINDOWPOSCHANGED()
ON_MESSAGE(WM_SIZERRESIZE, &CSizer::OnSizerResize)
END_MESSAGE_MAP()

CSizer::CSizer() = default;

CSizer::~CSizer() {
    m_blocks.RemoveAll();
}

CSizer* CSizer::AddBlock(CSizerBlock* pBlock, int nKind) {
    if (pBlock != nullptr) {
        pBlock->m_nKind = nKind;
        m_blocks.Add(pBlock);
    }
    return this;
}

void CSizer::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    m_pParent = GetParent();
}

// The cached pointer is checked on each use, as the parent's window may be gone. It is then looked
// up again from the frame, or becomes null when the frame has no window.
CWnd* CSizer::Parent() {
    if (m_pParent == nullptr || m_pParent->m_hWnd == nullptr || !::IsWindow(m_pParent->m_hWnd))
        m_pParent = m_hWnd != nullptr ? GetParent() : nullptr;
    return m_pParent;
}

// The frame must be attached to its control first: without a parent the blocks find no windows and
// measure as zero, yet the sizer counts as initialized.
void CSizer::Init() {
    CWnd* pParent = Parent();
    for (INT_PTR i = 0; i < m_blocks.GetSize(); ++i)
        m_blocks[i]->Init(pParent);
    m_bInitialized = 1;
    if (m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
}

void CSizer::UpdateSize() {
    CWnd* pParent = Parent();
    if (!m_bInitialized || m_hWnd == nullptr || pParent == nullptr)
        return;
    const int nGap = GetMetrics(gmHalfTextHeight);
    CRect rcFrame = CWindowRect(this);
    pParent->ScreenToClient(&rcFrame);
    const int nAvailable = rcFrame.Width();
    const int nCount = static_cast<int>(m_blocks.GetSize());
    for (int i = 0; i < nCount; ++i)
        m_blocks[i]->BeginCalc(pParent);

    int y = 0;
    int nFirst = 0;
    // Starts one gap below zero, so that the gap added before the first visible block brings it to
    // 0. Blocks of zero width add no gap.
    int s = -nGap;
    for (int j = 0; j < nCount; ++j) {
        const int w = m_blocks[j]->GetWidth();
        if (w != 0)
            s += nGap;
        const int a = s;
        s = a + w;
        // With 250 available, a gap of 10 and three blocks of 100, the blocks would end at 100,
        // 210 and 320, so the third starts a new row and s restarts at 100.
        if (a + w > nAvailable || m_blocks[j]->GetKind() == kSizerNewRow) {
            // At 0 this block is the first visible one of its row, so there is nothing to place
            // yet; a block wider than the frame thus gets a row to itself.
            if (a != 0)
                y += ResizeBlocks(y, a, nAvailable, nFirst, j, rcFrame, nGap);
            nFirst = j;
            s = w;
        }
    }
    // The last row is still open when the loop ends. Afterwards y includes the gap below that row
    // and becomes the frame's height, which is 0 when no block is visible.
    y += ResizeBlocks(y, s, nAvailable, nFirst, nCount, rcFrame, nGap);
    MoveWindow(rcFrame.left, rcFrame.top, rcFrame.Width(), y, TRUE);
}

int CSizer::ResizeBlocks(int y, int nRowWidth, int nAvailable, int nFirst, int nEnd, const CRect& rcFrame,
                         int nGap) {
    int S = nRowWidth;
    int W = nAvailable;
    bool bMetLocked = true;
    // Locked blocks give their width up and the rest share what is left; BeginCalc unlocks every
    // block, so one pass runs.
    while (S >= 1 && W >= 1 && bMetLocked) {
        // The row width includes the gaps, which are not stretched on screen, so a little room
        // stays free: two blocks of 100 with a gap of 10 in 420 give 420 / 210 = 2, hence 200 + 10
        // + 200 = 410.
        const double dRatio = static_cast<double>(W) / S;
        S = 0;
        bMetLocked = false;
        for (int j = nFirst; j < nEnd; ++j) {
            CSizerBlock* b = m_blocks[j];
            if (b->IsLocked()) {
                W -= b->GetWidth();
                bMetLocked = true;
            } else {
                S += b->GetWidth();
                b->CalcBlock(static_cast<int>(b->GetWidth() * dRatio));
            }
        }
        if (S == W)
            break;
    }

    int H = 0;
    for (int j = nFirst; j < nEnd; ++j)
        H = std::max(H, m_blocks[j]->GetHeight());
    // A lone row uses the height the frame had when this layout began, so windows anchored top and
    // bottom can stretch with it. With several rows each block gets its natural height.
    const bool bSingleRow = nFirst == 0 && nEnd == static_cast<int>(m_blocks.GetSize()) && y == 0;
    CWnd* pParent = Parent();
    int x = 0;
    for (int j = nFirst; j < nEnd; ++j) {
        CSizerBlock* b = m_blocks[j];
        if (!b->m_bVisible)
            continue;
        CRect rc;
        rc.left = rcFrame.left + x;
        rc.top = rcFrame.top + y;
        rc.right = rc.left + b->GetWidth();
        rc.bottom = rc.top + (bSingleRow ? rcFrame.Height() : b->GetHeight());
        // Centres the block in the row by its natural height: in a row of 40 a block of 20 moves
        // down by 10.
        rc.OffsetRect(0, (H - b->GetNaturalHeight()) / 2);
        b->MoveBlock(pParent, rc);
        if (b->GetWidth() != 0)
            x += b->GetWidth() + nGap;
    }
    return H != 0 ? H + nGap : 0;
}

// UpdateSize moves the frame, which can send this message again from inside the call; m_bInLayout
// ends that recursion.
void CSizer::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
    CWnd::OnWindowPosChanged(lpwndpos);
    if (m_bInLayout)
        return;
    m_bInLayout = 1;
    UpdateSize();
    m_bInLayout = 0;
}

LRESULT CSizer::OnSizerResize(WPARAM, LPARAM) {
    UpdateSize();
    return 1;
}
