#pragma once
// Cell editors that lists and grids create by run-time class and place over a cell: a check box
// whose value is "1" or "0", and a push button whose value is its caption. The value moves in and out
// as text through the state part; the first key typed after editing began also acts on the control
// (a space presses the check box).

#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/lists/CxInplaceObject.h"

enum : UINT {
    idInplacedCheck = 19194,
    idInplacedButton = 19195,
};

class CxInplacedCheck : public CxButton, public CxInplaceObject, public CxStateInString {
    DECLARE_DYNCREATE(CxInplacedCheck)
public:
    CxInplacedCheck();
    ~CxInplacedCheck() override;

    virtual CCoWnd* SISGetCoWnd() { return this; }

    // 19194 the object, then the button's answers, 19196 the in-place part, 19166 the state part,
    // 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- in-place object
    int IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) override;
    // A square of the rectangle's height, centred horizontally; the rectangle becomes the square.
    void IOSetObjectRect(CRect& rect) override;
    int IOCreate(CxInplaceObject* pOwner) override;
    void IODestroy() override;
    void IOGetNowRect(CRect& rect) override;
    void IOBeginEdit() override;
    CWnd* IOGetWnd() override { return this; }
    void IOGetText(CString& sText) override;
    void IOSetFocus() override;

    // ---- state text
    DX_RESULT SISSaveState(CxString& sOut) override;
    BOOL SISLoadState(LPCWSTR pszText) override;

    void OnModify(int bModified, int bChanged) override;
    int IsBeginEdit() const { return m_bBeginEdit; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Moves the window to the square (or the whole rectangle) and repaints it.
    void PlaceSquare(CRect& rect, int bWhole);
    virtual DWORD GetCreateStyle() const { return 0x50010003; }

    int m_bBeginEdit = 0;
};

class CxInplacedButton2 : public CxInplacedCheck {
    DECLARE_DYNCREATE(CxInplacedButton2)
public:
    CxInplacedButton2();

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    // With the full-size flag the button fills the whole cell.
    void IOSetObjectRect(CRect& rect) override;
    int IOCreate(CxInplaceObject* pOwner) override;
    // The button stays enabled.
    void IOSetReadonly(int bReadonly) override { (void)bReadonly; }
    DX_RESULT SISSaveState(CxString& sOut) override;
    BOOL SISLoadState(LPCWSTR pszText) override;
    void SetFullSize(int bFull) { m_bFullSize = bFull; }

protected:
    DWORD GetCreateStyle() const override { return 0x50010000; }

    int m_bFullSize = 0;
};
