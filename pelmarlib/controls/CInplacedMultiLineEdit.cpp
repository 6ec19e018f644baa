/*
 * Creates edit windows on demand inside a parent chosen at call time, and answers the interface
 * queries of the rich edit. Style and control id are stored in the object beforehand and read only
 * when CreateInplaceWindow runs. Both variants follow the same path: pick the parent, create a
 * one-pixel window, then add the client edge.
 */
#include "pelmarlib/controls/CInplacedMultiLineEdit.h"

IMPLEMENT_DYNAMIC(CInplacedMultiLineEdit, CFlatEdit)
IMPLEMENT_DYNAMIC(CxRichEditCtrl, CRichEditCtrl)
IMPLEMENT_DYNAMIC(CInplacedMultiLineEditRE, CxRichEditCtrl)

namespace {

// The window the in-place field goes into: the one given, else the co-parent's.
CWnd* InplaceParent(CCoWnd* pCoParent, CWnd* pWnd) {
    // An explicit window wins over the co-parent. The result is null when neither is given, and
    // the callers pass it on to Create unchecked.
    if (pWnd != nullptr)
        return pWnd;
    return pCoParent != nullptr ? pCoParent->GetWnd() : nullptr;
}

const RECT kInplaceStartRect = {0, 0, 1, 1};

} // namespace

// ---- CInplacedMultiLineEdit

CInplacedMultiLineEdit::CInplacedMultiLineEdit(UINT nID, DWORD dwStyle) : m_dwStyle(dwStyle), m_nID(nID) {}

int CInplacedMultiLineEdit::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) {
    CWnd* parent = InplaceParent(pCoParent, pWnd);
    if (!COXMaskedEdit::Create(m_dwStyle, kInplaceStartRect, parent, m_nID))
        return 0;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    return 1;
}

// ---- CxRichEditCtrl

CxRichEditCtrl::CxRichEditCtrl() {
    InitCoWnd(this, kCoWndControl | kCoWndEditControl);
}

CxRichEditCtrl::~CxRichEditCtrl() = default;

void* CxRichEditCtrl::GetBaseClass(UINT nID, LPCWSTR) {
    switch (nID) {
    case idRichEditCtrl:
    case idRichEditCtrl2:
        // The bases lie at different addresses within the object, so each cast fixes which part is
        // returned. A caller must cast the void pointer back to exactly that type.
        return static_cast<CWnd*>(this);
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    default:
        return nullptr;
    }
}

// ---- CInplacedMultiLineEditRE

CInplacedMultiLineEditRE::CInplacedMultiLineEditRE(UINT nID, DWORD dwStyle)
    : m_dwStyle(dwStyle), m_nID(nID) {}

void CInplacedMultiLineEditRE::SetInplaceCreateData(UINT nID, DWORD dwStyle) {
    // Only stores the values; a window that already exists keeps its id and style.
    m_nID = nID;
    m_dwStyle = dwStyle;
}

int CInplacedMultiLineEditRE::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) {
    CWnd* parent = InplaceParent(pCoParent, pWnd);
    if (!CRichEditCtrl::Create(m_dwStyle, kInplaceStartRect, parent, m_nID))
        return 0;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    return 1;
}

void* CInplacedMultiLineEditRE::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idInplacedMultiLineEditRE)
        return this;
    return CxRichEditCtrl::GetBaseClass(nID, pszName);
}
