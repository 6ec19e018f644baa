#pragma once
// Multi-line text fields that a container creates on demand inside a window of its own choosing
// (CCoWnd::CreateInplaceWindow) and then places: CInplacedMultiLineEdit on the library's flat edit,
// CInplacedMultiLineEditRE on the library's rich edit CxRichEditCtrl, which forms can also bind to a
// record field like any other edit.

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/controls/CRichEditCtrl.h"

enum : UINT {
    idRichEditCtrl = 19173,
    idRichEditCtrl2 = 19174,
    idInplacedMultiLineEditRE = 19175,
};

// WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
// ES_AUTOHSCROLL | ES_WANTRETURN.
constexpr DWORD kInplacedMultiLineStyle = 0x503110C4;
constexpr UINT kInplacedMultiLineNoID = 0xFFFFFFFF;

class CInplacedMultiLineEdit : public CFlatEdit {
    DECLARE_DYNAMIC(CInplacedMultiLineEdit)
public:
    explicit CInplacedMultiLineEdit(UINT nID = kInplacedMultiLineNoID,
                                    DWORD dwStyle = kInplacedMultiLineStyle);

    // Creates the edit at (0, 0, 1, 1) in pWnd, else in the co-parent's window, with a client edge;
    // the caller places it. 0 when the window cannot be made.
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) override;

    DWORD GetInplaceStyle() const { return m_dwStyle; }
    UINT GetInplaceID() const { return m_nID; }

private:
    DWORD m_dwStyle;
    UINT m_nID;
};

class CxRichEditCtrl : public CRichEditCtrl, public CxEditControl, public CCoWnd {
    DECLARE_DYNAMIC(CxRichEditCtrl)
public:
    CxRichEditCtrl();
    ~CxRichEditCtrl() override;

    // 19173 and 19174 the control, 19151 the co-window, 19147 the CBaseClass part; the bound-value
    // parts are not offered.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

class CInplacedMultiLineEditRE : public CxRichEditCtrl {
    DECLARE_DYNAMIC(CInplacedMultiLineEditRE)
public:
    explicit CInplacedMultiLineEditRE(UINT nID = kInplacedMultiLineNoID,
                                      DWORD dwStyle = kInplacedMultiLineStyle);

    // Replaces the id and the style used by the next creation.
    void SetInplaceCreateData(UINT nID, DWORD dwStyle);
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) override;
    // 19175 the object; the rest as the rich edit answers.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    DWORD GetInplaceStyle() const { return m_dwStyle; }
    UINT GetInplaceID() const { return m_nID; }

private:
    DWORD m_dwStyle;
    UINT m_nID;
};
