/*
 * Translates between the key of a table row and the text shown for it, inside an edit control that
 * can also sit in a container as an in-place editor. SISLoadState looks up the text for a key and
 * remembers the pair; SISSaveState returns that key while the text is unchanged, and otherwise
 * searches by code. Both need a table from SetAutoCompleteTable first. The IO methods create,
 * place and destroy the window for the container.
 */
#include "tandor2/shell/CxOldEditSQLAcc.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxDatabase.h"

namespace {

constexpr DWORD kCodeFlags = 0x20000;
constexpr DWORD kKeyFlags = 0x10002;
constexpr DWORD kDisplayFlags = 0x1;

} // namespace

IMPLEMENT_DYNCREATE(CxOldEditSQLAcc, CFlatEdit)

CxOldEditSQLAcc::CxOldEditSQLAcc() = default;

CxOldEditSQLAcc::~CxOldEditSQLAcc() {
    // Detach before the members are destroyed, or the base class would still point at the freed
    // completion object.
    ACCSetAutoCompleteManager(nullptr);
}

void CxOldEditSQLAcc::SetAutoCompleteTable(CxTable* pTable) {
    // The assignment below frees the previous completion object, so the control must let go of it
    // first. The loaded key is dropped too, as it belonged to the previous table.
    ACCSetAutoCompleteManager(nullptr);
    m_pAutoComplete = std::make_unique<CSQLAutoComplete>(pTable);
    m_pTable = pTable;
    m_sLoadedKey.Empty();
    ACCSetAutoCompleteManager(m_pAutoComplete.get());
}

DX_RESULT CxOldEditSQLAcc::SISSaveState(CxString& sValue) {
    CString text = GetText();
    text.Trim();
    if (text.IsEmpty())
        return 2;
    if (m_pTable == nullptr || m_pTable->FindField(kKeyFlags) == nullptr ||
        m_pTable->FindField(kCodeFlags) == nullptr)
        return 4;
    // The row loaded keeps its key while its shown code is not changed: an imported code reads
    // as a local one.
    if (!m_sLoadedKey.IsEmpty() && text == m_sLoadedText) {
        sValue = m_sLoadedKey;
        return 1;
    }
    CxExecuter select(m_pTable);
    select.ASel(kKeyFlags);
    WhereShownText(select, m_pTable->FindField(kCodeFlags), text);
    // If several rows show the same code, the order by key together with the limit of 1 makes the
    // choice repeatable.
    select.AOrder(kKeyFlags);
    select.SLimit(u"1");
    if (!select.ExecSelect() || !select.FetchRow(0))
        return 4;
    sValue = select.SFieldValue(LONG(0));
    if (IsModified())
        SetAutoGen(0);
    return 1;
}

BOOL CxOldEditSQLAcc::SISLoadState(LPCWSTR pszText) {
    // Cleared before any check, so that after a failed load a save cannot return the key of an
    // earlier row.
    m_sLoadedKey.Empty();
    if (m_pTable == nullptr || pszText == nullptr || *pszText == 0 ||
        m_pTable->FindField(kKeyFlags) == nullptr || m_pTable->FindField(kDisplayFlags) == nullptr)
        return 0;
    CxExecuter select(m_pTable);
    select.ASel(kDisplayFlags);
    select.AWhereField(kKeyFlags, pszText);
    select.SLimit(u"1");
    if (!select.ExecSelect() || !select.FetchRow(0))
        return 0;
    m_sLoadedKey = pszText;
    m_sLoadedText = m_pTable->FindField(kDisplayFlags)->ShownText(select.SFieldValue(LONG(0)));
    SetText(m_sLoadedText);
    // Trimmed only after it is shown, because SISSaveState compares it with the trimmed text of
    // the control.
    m_sLoadedText.Trim();
    return 1;
}

void* CxOldEditSQLAcc::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idOldEditSQLAcc)
        return this;
    if (void* p = CFlatEdit::GetBaseClass(nID, pszName))
        return p;
    // The cast matters: with several base classes the interface may lie at another address than
    // this, and void* would lose the difference.
    if (nID == idInplaceObject)
        return static_cast<CxInplaceObject*>(this);
    if (nID == 19166)
        return static_cast<CxStateInString*>(this);
    return nullptr;
}

int CxOldEditSQLAcc::IOGetObjectHeight(int, int, CDC*) {
    return 0;
}

void CxOldEditSQLAcc::IOSetObjectRect(CRect& rect) {
    CRect rc = rect;
    rc.DeflateRect(1, 1);
    MoveWindow(rc, TRUE);
    Invalidate();
}

int CxOldEditSQLAcc::IOCreate(CxInplaceObject* pContainer) {
    // Set before the window is created, since WM_NCCALCSIZE already arrives during creation and
    // WindowProc tests this flag.
    m_bInplace = 1;
    CWnd* pOwner =
        pContainer != nullptr ? static_cast<CWnd*>(pContainer->GetBaseClass(idOwnWindow)) : nullptr;
    if (pOwner == nullptr)
        return 0;
    if (!COXMaskedEdit::Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 2, 2), pOwner,
                               static_cast<UINT>(-1)))
        return 0;
    if (auto* pCoParent = static_cast<CCoWnd*>(pContainer->GetBaseClass(19151)))
        SetCoParent(pCoParent);
    return 1;
}

void CxOldEditSQLAcc::IODestroy() {
    DestroyWindow();
}

void CxOldEditSQLAcc::IOGetNowRect(CRect& rect) {
    GetWindowRect(&rect);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rect);
}

void CxOldEditSQLAcc::IOGetText(CString& sText) {
    GetWindowText(sText);
}

void CxOldEditSQLAcc::IOSetFocus() {
    SetFocus();
}

LRESULT CxOldEditSQLAcc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCALCSIZE && m_bInplace && lParam != 0) {
        // The edit sits flush inside the grid cell.
        RECT* pRect =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, otherwise to a single RECT. A top
        // of 10 becomes 9 before the base computes the client area.
        pRect->top -= 1;
    }
    return CFlatEdit::WindowProc(message, wParam, lParam);
}
