#pragma once
// Proportional layout: groups of a form's controls ("blocks") laid out inside a frame window like
// words in a paragraph. Blocks go side by side from left to right, a block that no longer fits starts
// a new row, the blocks of a row share its width in proportion to their natural widths (each up to the
// limits of its stretching windows), and the frame's height becomes the height of all rows. The frame
// is a placeholder control of the form (usually an invisible static); it only marks the layout area.

#include "pelmarlib/core/CxArray.h"
#include "platform/afx/CWnd.h"

// Asks a sizer (or a form's layout) to lay out its windows again; answered 1 by a sizer.
constexpr UINT WM_SIZERRESIZE = WM_APP + 14;

// Anchor flags of a block's window.
constexpr DWORD kSizerTop = 0x1;
constexpr DWORD kSizerBottom = 0x2;
constexpr DWORD kSizerLeft = 0x4;
constexpr DWORD kSizerRight = 0x8;

// A block of kind kSizerNewRow always starts a new row.
constexpr int kSizerNewRow = -2;

class CSizer;

class CSizerBlock {
public:
    // One window of the block, with its edges measured from the block's union rectangle at Init.
    struct Entry {
        UINT nID = 0;
        double dMaxWidth = 0;  // largest width as a multiple of the natural width; 0 = no limit
        double dMaxHeight = 0; // the same for the height; nothing sets it
        DWORD dwFlags = 0;
        int nTop = 0;    // union edge minus window edge: 0 or negative
        int nBottom = 0; // 0 or positive
        int nLeft = 0;
        int nRight = 0;
        int nWidth = 0;
        int nHeight = 0;
    };

    // nVisibleMode 0: the block always counts as visible; otherwise only while one of its windows
    // has WS_VISIBLE.
    explicit CSizerBlock(int nVisibleMode = 0);
    CSizerBlock(const CSizerBlock&) = delete;
    CSizerBlock& operator=(const CSizerBlock&) = delete;
    virtual ~CSizerBlock();

    CSizerBlock& AddWindow(UINT nID, DWORD dwFlags, double dMaxWidth = 0);
    CSizerBlock& AddWindow(CWnd* pWnd, DWORD dwFlags, double dMaxWidth = 0);
    // The container itself when asked, and the siblings lying (partly) inside it; windows without a
    // control id are left out.
    CSizerBlock& AddInsideWindows(HWND hContainer, int bIncludeContainer, DWORD dwFlags);
    // The block owns the sizer; its frame window becomes one of the block's windows.
    CSizerBlock& AddSubSizer(CSizer* pSizer, DWORD dwFlags, double dMaxWidth = 0);

    // Measures the natural sizes and the windows' offsets against the parent's current layout.
    void Init(CWnd* pParent);
    // Starts a layout: visibility by the mode, unlocked, at the natural width.
    void BeginCalc(CWnd* pParent);
    // Takes what it can of the offered width; returns the width taken.
    int CalcBlock(int nOffered);
    // Places every window in the block's rectangle (parent client coordinates).
    void MoveBlock(CWnd* pParent, const CRect& rcBlock);

    int GetWidth() const { return m_bVisible ? m_nCurWidth : 0; }
    int GetHeight() const { return m_bVisible ? m_nHeight : 0; }
    int IsLocked() const { return m_bLocked; }
    int GetKind() const { return m_nKind; }
    int GetNaturalWidth() const { return m_nWidth; }
    int GetNaturalHeight() const { return m_nHeight; }
    const CArray<Entry, const Entry&>& GetEntries() const { return m_entries; }

private:
    friend class CSizer;

    CArray<Entry, const Entry&> m_entries;
    int m_nKind = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nVisibleMode = 0;
    int m_bVisible = 1;
    CxObjArray<CSizer*> m_subSizers;
    int m_nCurWidth = 0;
    int m_bLocked = 0;
};

class CSizer : public CWnd {
public:
    CSizer();
    ~CSizer() override;

    // The sizer owns the block from now on.
    CSizer* AddBlock(CSizerBlock* pBlock, int nKind = 0);
    // Measures every block and hides the frame.
    void Init();
    // Lays the blocks out in the frame's width and sets the frame's height to the rows'. Nothing
    // happens before Init: unmeasured blocks would squeeze their windows to nothing.
    void UpdateSize();
    int IsInitialized() const { return m_bInitialized; }

    const CxObjArray<CSizerBlock*>& GetBlocks() const { return m_blocks; }

protected:
    void PreSubclassWindow() override;
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    LRESULT OnSizerResize(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Lays out blocks [nFirst, nEnd) as one row at height y of the frame rectangle; returns the row's
    // height with the gap below it (0 for an empty row).
    int ResizeBlocks(int y, int nRowWidth, int nAvailable, int nFirst, int nEnd, const CRect& rcFrame,
                     int nGap);
    CWnd* Parent();

    CxObjArray<CSizerBlock*> m_blocks;
    int m_bInLayout = 0;
    int m_bInitialized = 0;
    CWnd* m_pParent = nullptr;
};
