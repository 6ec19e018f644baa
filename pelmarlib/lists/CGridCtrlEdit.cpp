// Editing the grid's cells: the default editor, in-place objects, saving and loading values, moving
// the focus between cells and new rows at the end of a growing grid. Derived grids override the
// virtual steps, so the order of the calls here is part of the grid's contract.
#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/Decimal.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/base/except/Exception.h"

namespace {
constexpr DWORD kEditorStyle = 0x50000080;
constexpr UINT kEditorFont = 11;

// Without an application object the untranslated text is returned, so a message still appears.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// GetKeyState reports "down" in the high bit; the low bit is the toggle state and is masked out.
bool ShiftDown() {
    return (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
bool CtrlDown() {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Gives null both for a missing object and for one without the state interface, so callers need a
// single test.
CxStateInString* StatePart(CxInplaceObject* pObject) {
    return pObject != nullptr ? static_cast<CxStateInString*>(pObject->GetBaseClass(idStateInString))
                              : nullptr;
}
} // namespace

// ---- notifications and messages

LRESULT CGridCtrl::SendGridNotify(UINT nCode, int nRow, int nColumn, CItemData* pCell, int* pRetry) {
    // The handler's bRetry is read back from the header after sending. A caller that passes no
    // pRetry cannot see a retry request.
    GRIDNMHDR nm(this, nCode);
    nm.nRow = nRow;
    nm.nColumn = nColumn;
    nm.pCell = pCell;
    const LRESULT r = nm.SendNotify();
    if (pRetry != nullptr)
        *pRetry = nm.bRetry;
    return r;
}

void CGridCtrl::OnSendEndEditNotify() {
    const int nRow = m_nLastEditRow;
    const int nColumn = m_nLastEditColumn;
    CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    SendGridNotify(gnEndEdit, nRow, nColumn, pCell);
    // The handler of gnEndEdit may have changed the grid's cells, so the pointer from before the
    // call is not reused.
    pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    if (pCell != nullptr && !pCell->GetText().IsEmpty()) {
        CxString sValue;
        if (SaveCell(nRow, nColumn, sValue, pCell) != 1)
            SendGridNotify(gnValueRefused, nRow, nColumn, pCell);
    }
}

// The conflict text carries markup and the placeholders {old} and {new}, which SafeLoadCell fills
// with escaped values. An unknown code gives an empty string.
CString CGridCtrl::OnGetMessageText(int nRow, int nColumn, MESSAGE_TEXT nText) {
    (void)nRow, (void)nColumn;
    constexpr LPCWSTR kKey = u"CGridCtrl::OnGetMessageText";
    switch (nText) {
    case mtNotFound:
        return Tr(u"Запись '{str}' не найдена", kKey);
    case mtWrongValue:
        return Tr(u"Поле содержит ошибочное значение", kKey);
    case mtConflict:
        return Tr(u"Предыдущее значение ячейки (<b>'{old}'</b>) отличается от того, которое соответствует "
                  u"текущим данным (<b>'{new}'</b>)",
                  kKey);
    default:
        return CString();
    }
}

void CGridCtrl::ShowErrorTip(int nRow, int nColumn, LPCWSTR pszText, int bFocus) {
    // Selecting comes before measuring, because SelectItem may scroll the cell and a rectangle
    // taken earlier would put the tip in the wrong place. OnCloseEdit passes 0 here, since taking
    // the focus would pull it away from the editor it keeps open.
    if (bFocus) {
        SetFocus();
        SelectItem(nColumn, nRow);
    }
    CRect rc = GetItemRect(nRow, nColumn, gorItem);
    ClientToScreen(&rc);
    CPoint pt = rc.CenterPoint();
    ::ShowErrorTip(this, u"%s", pszText, &pt);
}

void CGridCtrl::ShowCellTip(int nRow, int nColumn, LPCWSTR pszText) {
    CRect rc = GetItemRect(nRow, nColumn, gorItem);
    ClientToScreen(&rc);
    CPoint pt = rc.CenterPoint();
    ::ShowTip(this, pszText, &pt);
}

// The result is 0 in every case, the value that the editing steps here read as a refusal.
int CGridCtrl::ShowRequiredAndFalse(int nRow, int nColumn) {
    ShowErrorTip(nRow, nColumn, Tr(u"Это поле обязательное для заполнения", u"msgRequireField"), 1);
    return 0;
}

// ---- the default editor

CFlatEdit* CGridCtrl::OnAllocateEditor(int nRow, int nColumn) {
    (void)nRow, (void)nColumn;
    return new CFlatEdit();
}

void CGridCtrl::DestroyEditor() {
    CFlatEdit* pEditor = m_pEditor;
    // The member is cleared before the window goes: destroying it can send focus messages back to
    // the grid, and those must not find a half-destroyed editor.
    m_pEditor = nullptr;
    if (pEditor == nullptr)
        return;
    if (pEditor->GetSafeHwnd() != nullptr)
        pEditor->DestroyWindow();
    delete pEditor;
    DropLeftEditor();
}

// Frees the editor that OnCloseEdit parked while the focus was moving to another window. With
// nothing parked it does nothing, so a repeated call is harmless.
void CGridCtrl::DropLeftEditor() {
    CFlatEdit* pEditor = m_pLeftEditor;
    m_pLeftEditor = nullptr;
    if (pEditor == nullptr)
        return;
    if (pEditor->GetSafeHwnd() != nullptr)
        pEditor->DestroyWindow();
    delete pEditor;
}

UINT CGridCtrl::DropEditorMessage() {
    // Registering the name gives a message number that does not collide with other window
    // messages. The static keeps it, so registration happens once.
    static const UINT nMessage = ::RegisterWindowMessage(u"CGridCtrl::DropLeftEditor");
    return nMessage;
}

// Chooses the text the editor starts with; a cell that does not exist yet is edited as empty text.
void CGridCtrl::OnBeforeEditFormat(int nRow, int nColumn, CItemData* pCell, CString& sText) {
    (void)nRow, (void)nColumn;
    sText = pCell != nullptr ? pCell->GetText() : CString();
}

// Turns edited text into the cell's stored text. 0 means refused, and OnCloseEdit then keeps the
// editor open. Column -1 has nothing to store and counts as accepted.
int CGridCtrl::OnAfterEditFormat(int nRow, int nColumn, CItemData* pCell, CxString& sText) {
    if (nColumn == -1)
        return 1;
    if (pCell == nullptr)
        pCell = ItemsMapGetItemData(nRow, nColumn, 1);
    if (pCell == nullptr)
        return 0;
    // An expression whose evaluation leaves nothing is refused. Input that was empty from the
    // start skips evaluation, so clearing a calculating cell still works.
    if (pCell->IsCalcEnabled() && !sText.IsEmpty()) {
        sText.Eval();
        if (sText.IsEmpty())
            return 0;
    }
    const int nResult = pCell->SafeSetText(sText, pCell->IsStateValid());
    // New text can change the row's height, so cached offsets are dropped, starting the call from
    // the row before: an edit in row 5 passes 4.
    if (nResult)
        ClearOffsetCache(nRow - 1);
    return nResult;
}

// Returns 1 in two different situations: a grid editor is open in m_pEditor, or the cell's
// in-place object edits in its own window and m_pEditor stays null. Callers such as OnGridChar
// must tell these apart.
int CGridCtrl::OnBeginEdit(int bKeyboard) {
    // An editor still open is closed with its value kept; if that value is refused, no new edit
    // starts.
    if (m_pEditor != nullptr && !OnCloseEdit(0))
        return 0;
    ForgetLookup();
    // OnCloseEdit writes to this remembered cell, so it must be fixed before the editor opens and
    // must not follow the current cell afterwards.
    m_nLastEditRow = m_nCurRow;
    m_nLastEditColumn = m_nCurColumn;
    if (m_nCurRow < 0 || m_nCurColumn < 0 || m_nCurRow >= IMGetItemCount())
        return 0;
    CItemData* pCell = ItemsMapGetItemData(m_nCurRow, m_nCurColumn, 0);
    if (IsCellReadonly(m_nCurRow, m_nCurColumn, pCell, 0))
        return 0;
    CFlatEdit* pEditor = nullptr;
    if (pCell != nullptr && pCell->m_pObject != nullptr) {
        // An object may supply its own editor. Null means it needs none and takes the focus in its
        // own window.
        pEditor = pCell->m_pObject->IOAllocateEditor();
        if (pEditor == nullptr) {
            if (CWnd* pWnd = pCell->m_pObject->IOGetWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
                pWnd->SetFocus();
            m_bEditMode = bKeyboard;
            return 1;
        }
    }
    if (pEditor == nullptr)
        pEditor = OnAllocateEditor(m_nCurRow, m_nCurColumn);
    if (pEditor == nullptr)
        return 0;
    m_bEditMode = bKeyboard;
    CRect rc = GetItemRect(m_nCurRow, m_nCurColumn, gorItem);
    rc.InflateRect(1, 1);
    // An editor supplied by an in-place object may already have a window, which is then moved over
    // the cell instead of being created.
    if (pEditor->GetSafeHwnd() == nullptr) {
        if (!pEditor->Create(kEditorStyle, rc, this, kGridEditorID)) {
            // m_pEditor has not been set yet, so the failed editor can be deleted without leaving
            // a dangling member.
            delete pEditor;
            return 0;
        }
    } else {
        pEditor->MoveWindow(&rc, TRUE);
    }
    m_pEditor = pEditor;
    CString sText;
    OnBeforeEditFormat(m_nCurRow, m_nCurColumn, pCell, sText);
    pEditor->SetFocus();
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(kEditorFont))
            pEditor->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), 0);
    }
    // The mask goes in before the text, so that the text is set into an editor that already has
    // its mask.
    if (pCell != nullptr && pCell->GetReformatClass() != nullptr) {
        const CString sMask = pCell->GetReformatClass()->GetMask();
        if (!sMask.IsEmpty())
            pEditor->SetMask(sMask);
    }
    pEditor->SetWindowText(sText);
    // Everything is selected, so the first key typed replaces the old text.
    pEditor->SetSel(0, -1);
    pEditor->SetCoParent(this);
    // This hook runs last, when the window, font, mask and text are in place and an override can
    // still change them.
    OnInitEditControl(pEditor, m_nCurRow, m_nCurColumn, pCell);
    return 1;
}

// Ends the edit and returns 0 only when the new value is refused, in which case the editor stays
// open. With bCancel the text is thrown away. With no editor open it still reports the current
// cell to OnItemChanged and returns 1.
int CGridCtrl::OnCloseEdit(int bCancel) {
    if (m_pEditor != nullptr && !m_bClosing) {
        CFlatEdit* pEditor = m_pEditor;
        // Clearing m_pEditor and setting m_bClosing guards against re-entry: storing text or
        // moving the focus can call back here, and such a nested call returns 1 without touching
        // the editor.
        m_pEditor = nullptr;
        ForgetLookup();
        m_bClosing = 1;
        SetRedraw(FALSE);
        const int nRow = m_nLastEditRow;
        const int nColumn = m_nLastEditColumn;
        // The height is taken before the text is stored, since the comparison further down decides
        // between a partial and a full repaint.
        const int nHeightBefore = nRow >= 0 ? GetItemOffsetHeight(nRow).nHeight : -1;
        if (!bCancel && nRow >= 0 && nColumn >= 0) {
            CString sWindow;
            pEditor->GetWindowText(sWindow);
            CxString sText;
            sText = sWindow;
            CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 1);
            pCell->SetAutoGenerated(sText.IsEmpty());
            if (!OnAfterEditFormat(nRow, nColumn, pCell, sText)) {
                SendGridNotify(gnValueRefused, nRow, nColumn, pCell);
                // A refusal undoes the setup in full: the editor is current again, drawing is back
                // on and m_bClosing is cleared before the tip is shown. Leaving out one of these
                // would freeze the grid or block the next close.
                m_pEditor = pEditor;
                SetRedraw(TRUE);
                m_bClosing = 0;
                ShowErrorTip(nRow, nColumn, OnGetMessageText(nRow, nColumn, mtWrongValue), 0);
                return 0;
            }
        }
        const bool bFocused = ::GetFocus() == pEditor->GetSafeHwnd();
        if (bFocused && m_bFocusLeaving) {
            // The focus is on its way to another window and stays its own.
            DropLeftEditor();
            // The editor may still be handling the loss of focus, so it is not destroyed here. It
            // is parked, and the posted message arrives after the current one has finished. There
            // is one slot, so an editor already waiting is freed first.
            m_pLeftEditor = pEditor;
            PostMessage(DropEditorMessage());
        } else {
            // The grid takes the focus before the editor goes, so the focus never falls to the desktop.
            if (bFocused)
                SetFocus();
            if (pEditor->GetSafeHwnd() != nullptr)
                pEditor->DestroyWindow();
            delete pEditor;
        }
        SetRedraw(TRUE);
        // A text that keeps the row's height repaints only its row and column.
        if (nRow >= 0 && GetItemOffsetHeight(nRow).nHeight == nHeightBefore)
            InvalidateCross(nRow, nColumn);
        else
            Invalidate(FALSE);
        // The closing state ends before the notification, so a handler that opens and closes
        // another editor gets the normal behaviour.
        m_bClosing = 0;
        m_bEditMode = 0;
        OnSendEndEditNotify();
    }
    // Reached with the flag set when this is a nested call; the outer call reports the change
    // itself.
    if (m_bClosing)
        return 1;
    OnItemChanged(m_nCurRow, m_nCurColumn);
    return 1;
}

// ---- cells with in-place objects

CxInplaceObject* CGridCtrl::CreateInplaceObject(int nRow, int nColumn, CItemData* pCell) {
    // The runtime class decides whether a cell has an object at all; a plain text cell has none
    // and gives null.
    if (pCell == nullptr || pCell->GetRuntimeClass() == nullptr)
        return nullptr;
    CObject* pObject = pCell->GetRuntimeClass()->CreateObject();
    if (pObject == nullptr)
        return nullptr;
    CxInplaceObject* pInplace = FindInplaceInterface(pObject);
    if (pInplace == nullptr) {
        // The cell has not taken the object yet, so it has to be deleted here.
        delete pObject;
        return nullptr;
    }
    // The object is attached and its cell recorded before its window is created, so calls coming
    // back during creation can already be matched to a row and column.
    pCell->SetInplacedObject(pInplace);
    m_objects[pInplace] = IODATA{nRow, nColumn};
    OnPreCreateInplaceObjectWindow(nRow, nColumn, pInplace);
    CWnd* pWnd = pInplace->IOGetWnd();
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) {
        if (!pInplace->IOCreate(static_cast<CxListItemManagerBase*>(this))) {
            pCell->SetInplacedObject(nullptr);
            return nullptr;
        }
        pWnd = pInplace->IOGetWnd();
    }
    // The window starts with the cell's text only. Loading the saved state is left to the callers,
    // which know whether that state applies.
    if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
        pWnd->SetWindowText(pCell->GetText());
    return pInplace;
}

// An existing cell decides by its own flag, and its column and row are not asked. Without a cell,
// the column is asked first and then the row's definition. bNavigation lifts the grid-wide flag
// but none of the others.
int CGridCtrl::IsCellReadonly(int nRow, int nColumn, CItemData* pCell, int bNavigation) {
    // Navigation still walks every cell of a read-only grid.
    if (m_bGridReadOnly != 0 && bNavigation == 0)
        return 1;
    if (pCell != nullptr)
        return pCell->IsReadOnly();
    if (nColumn >= 0 && nColumn < static_cast<int>(m_columns.size()) &&
        m_columns[static_cast<size_t>(nColumn)]->IsReadOnly())
        return 1;
    CItemDataBase* pRow = GetItemDef(nRow, 0);
    return pRow != nullptr && pRow->IsReadOnly();
}

// Completes what LoadCell puts off in batch mode: when the cell is to be shown, its object is
// created, given the stored state and asked for the text to display. Cells that already have an
// object are left alone.
void CGridCtrl::CheckOnShowCreate(int nRow, int nColumn, CItemData* pCell) {
    if (m_bBatch || pCell == nullptr || !pCell->GetOnShowPrepareText())
        return;
    if (pCell->GetRuntimeClass() == nullptr || pCell->m_pObject != nullptr)
        return;
    CxInplaceObject* pObject = CreateInplaceObject(nRow, nColumn, pCell);
    if (pObject == nullptr)
        return;
    if (CxStateInString* pState = StatePart(pObject))
        pState->SISLoadState(pCell->GetState());
    CString sShown;
    pObject->IOGetText(sShown);
    CxString sText;
    sText = sShown;
    const int bPrev = SetBatchMode(1);
    OnAfterEditFormat(nRow, nColumn, pCell, sText);
    // The former batch mode is put back, not simply switched off, so an enclosing batch continues.
    SetBatchMode(bPrev);
    // An object kept only while its cell is active is dropped once its text has been taken.
    if (pCell->IsRemoveInactive())
        pCell->SetInplacedObject(nullptr);
    ClearOffsetCache(nRow - 1);
}

// ---- values

DX_RESULT CGridCtrl::CheckValue(int nRow, int nColumn, CItemData* pCell) {
    // Columns hidden in the header still hold values, so the bound is the declared count.
    if (nRow >= IMGetItemCount() || nColumn >= GetDeclaredCount())
        return 2;
    // Blanks are trimmed from a copy, so a cell holding only spaces gives 2 (empty) while its own
    // text stays as it is. Out-of-range positions also count as empty.
    CString sText = pCell != nullptr ? pCell->GetText() : CString();
    sText.Trim();
    return sText.IsEmpty() ? 2 : 1;
}

DX_RESULT CGridCtrl::SaveCell(int nRow, int nColumn, CxString& sValue, CItemData* pCell) {
    // Text still in the editor belongs to the value, so the editor is closed first. If it refuses
    // to close there is no valid value to hand out.
    if (m_pEditor != nullptr && nRow == m_nLastEditRow && nColumn == m_nLastEditColumn) {
        if (!OnCloseEdit(0)) {
            sValue.Empty();
            return 4;
        }
    }
    if (pCell == nullptr)
        pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    // The lookup does not ask for a missing cell to be created; a cell that was never filled is an
    // empty value, not an error.
    if (pCell == nullptr) {
        sValue.Empty();
        return 2;
    }
    DX_RESULT nResult = 0;
    int bObjectAutoGen = 0;
    if (pCell->GetRuntimeClass() != nullptr) {
        CxInplaceObject* pObject = pCell->m_pObject;
        bool bCreated = false;
        // Cells with this flag need their object to work out the value, so one is made for this
        // call and removed again below.
        if (pObject == nullptr && pCell->IsCellFlag(CItemData::fCreateOnSave)) {
            pObject = CreateInplaceObject(nRow, nColumn, pCell);
            bCreated = pObject != nullptr;
            if (bCreated && pCell->IsStateValid())
                if (CxStateInString* pState = StatePart(pObject))
                    pState->SISLoadState(pCell->GetState());
        }
        if (pObject != nullptr) {
            if (CxStateInString* pState = StatePart(pObject)) {
                nResult = pState->SISSaveState(sValue);
                // A refused state is not written to the cell, which keeps the previous one.
                if (nResult != 4)
                    pCell->SetState(sValue);
                bObjectAutoGen = pState->GetAutoGen();
            } else {
                nResult = 2;
            }
            if (bCreated)
                pCell->SetInplacedObject(nullptr);
        } else {
            // With no object to ask, the stored state is the value. This is how a cell loaded in
            // batch mode, whose object was never created, can still be saved.
            sValue = pCell->GetState();
            nResult = sValue.IsEmpty() ? 2 : 1;
        }
    } else {
        const DX_RESULT nCheck = CheckValue(nRow, nColumn, pCell);
        if (nCheck == 4 || nCheck == 2) {
            sValue.Empty();
            nResult = nCheck;
        } else {
            sValue = pCell->GetText();
            // The displayed text is converted to its stored form; a text that cannot be converted
            // gives 4.
            if (pCell->GetReformatClass() != nullptr &&
                !pCell->GetReformatClass()->ReformateString(sValue, REFPARAM_STORED)) {
                nResult = 4;
            } else {
                // Conversion can leave nothing but blanks, so emptiness is tested again on the
                // result.
                CString sTrimmed = sValue;
                sTrimmed.Trim();
                nResult = sTrimmed.IsEmpty() ? 2 : 1;
            }
        }
    }
    pCell->SetAutoGenerated(nResult == 2 || bObjectAutoGen);
    return nResult;
}

// Puts a stored value into a cell, creating the cell when needed. A cell with a runtime class
// passes the value to its object as state; another cell takes it as text through
// OnAfterEditFormat.
int CGridCtrl::LoadCell(int nRow, int nColumn, LPCWSTR pszValue, CItemData* pCell) {
    // While this is set OnCellFocus does not scroll the grid. The early return below must clear it
    // as well.
    m_bLoading = 1;
    if (pCell == nullptr)
        pCell = ItemsMapGetItemData(nRow, nColumn, 1);
    if (pCell == nullptr) {
        m_bLoading = 0;
        return 0;
    }
    int nResult = 0;
    if (pCell->GetRuntimeClass() != nullptr) {
        CxInplaceObject* pObject = pCell->m_pObject;
        bool bCreated = false;
        // In batch mode no object is created, which keeps a large load cheap; CheckOnShowCreate
        // does that work when the cell is shown.
        if (pObject == nullptr && !m_bBatch) {
            pObject = CreateInplaceObject(nRow, nColumn, pCell);
            bCreated = pObject != nullptr;
        }
        if (pObject != nullptr) {
            if (pCell->GetFont() != static_cast<UINT>(-1) && g_pThisAPP != nullptr) {
                CWnd* pWnd = pObject->IOGetWnd();
                CFont* pFont = g_pThisAPP->GetFont(pCell->GetFont());
                if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr && pFont != nullptr)
                    pWnd->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), 1);
            }
            CxStateInString* pState = StatePart(pObject);
            nResult = pState != nullptr ? pState->SISLoadState(pszValue != nullptr ? pszValue : u"") : 0;
            // A newly created object is asked for its display text, which becomes the cell's text.
            // The load succeeds only if both the state and this text were accepted.
            if (bCreated) {
                CString sShown;
                pObject->IOGetText(sShown);
                CxString sText;
                sText = sShown;
                const int nStored = OnAfterEditFormat(nRow, nColumn, pCell, sText);
                nResult = nResult && nStored ? 1 : 0;
                // The current cell keeps its object even if inactive ones are removed, because the
                // user is working in it.
                if (pCell->IsRemoveInactive() && !(nRow == m_nCurRow && nColumn == m_nCurColumn))
                    pCell->SetInplacedObject(nullptr);
            }
        } else {
            pCell->SetOnShowPrepareText(1);
            nResult = 1;
        }
        // The raw value is kept whatever the object answered, so a later showing or a save without
        // an object can use it.
        pCell->SetState(pszValue);
        pCell->SetStateValid(1);
    } else {
        CxString sText;
        sText = pszValue != nullptr ? pszValue : u"";
        // Loading is not a change by the user, so the modified flag is held off while the text is
        // stored.
        DisableModify();
        nResult = OnAfterEditFormat(nRow, nColumn, pCell, sText);
        EnableModify();
    }
    pCell->SetAutoGenerated(0);
    m_bLoading = 0;
    OnItemChanged(nRow, nColumn);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    return nResult;
}

// Loads a value without overwriting a different one. A cell holding "A" refuses "B" with the
// conflict message, and given "A" again it also returns 0 but silently. A cell whose save does not
// give 1, such as an empty one, is loaded.
int CGridCtrl::SafeLoadCell(int nRow, int nColumn, LPCWSTR pszValue, LPCWSTR pszShown, CString* pMessage) {
    CxString sCurrent;
    CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    if (SaveCell(nRow, nColumn, sCurrent, pCell) == 1) {
        if (sCurrent != CString(pszValue != nullptr ? pszValue : u"")) {
            CxString sText;
            sText = OnGetMessageText(nRow, nColumn, mtConflict);
            // SaveCell may have closed an editor and run handlers, so the cell is looked up again
            // before its text is quoted.
            pCell = ItemsMapGetItemData(nRow, nColumn, 0);
            // The message is shown with markup, so both values are escaped; otherwise a "<" in the
            // data would be taken as a tag.
            sText.ReplaceEx(u"{old}", SafeHTML(pCell != nullptr ? pCell->GetText() : CString()));
            sText.ReplaceEx(u"{new}", SafeHTML(CString(pszShown != nullptr ? pszShown : u"")));
            if (pMessage != nullptr)
                *pMessage = sText;
            else
                ShowCellTip(nRow, nColumn, sText);
        }
        return 0;
    }
    return LoadCell(nRow, nColumn, pszValue, nullptr);
}

CxString CGridCtrl::SaveCellThrow(int nRow, int nColumn, LPCWSTR pszMessage) {
    CxString sValue;
    CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    const DX_RESULT nResult = SaveCell(nRow, nColumn, sValue, pCell);
    pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    // An existing cell decides whether a value is required; without one the column's definition
    // does.
    const bool bRequired =
        pCell != nullptr ? pCell->IsRequired() : (nColumn >= 0 && GetColumnDef(nColumn)->IsRequired());
    // An empty value passes unless it is required. A refused value (4) leads to the tip and the
    // exception in either case.
    if (nResult == 1 || (nResult == 2 && !bRequired))
        return sValue;
    ShowErrorTip(nRow, nColumn,
                 pszMessage != nullptr ? pszMessage
                                       : Tr(u"Эта ячейка содержит ошибку", u"msgThisCellContaineError"),
                 1);
    // This call does not return, which is why no value follows it.
    AfxThrowUserException();
}

DX_RESULT CGridCtrl::ExchangeCell(int nRow, int nColumn, CxString& sValue, int bSave) {
    if (bSave)
        return SaveCell(nRow, nColumn, sValue, nullptr);
    // LoadCell answers 1 or 0, while this method speaks in result codes, so failure becomes 4.
    return LoadCell(nRow, nColumn, sValue, nullptr) ? 1 : 4;
}

void CGridCtrl::OnNewEmptyRecord(int nRow) {
    for (int v = 0; v < GetVisibleCount(); ++v) {
        CItemData* pCell = ItemsMapGetItemData(nRow, VisibleToDeclared(v), 1);
        if (pCell == nullptr)
            continue;
        pCell->SetAutoGenerated(1);
        if (CxStateInString* pState = StatePart(pCell->m_pObject))
            pState->SetAutoGen(1);
    }
}

// ---- focus between cells

int CGridCtrl::OnPreCellKillFocus(int nRow, int nColumn, CItemData* pCell) {
    // There is no cell to leave, so nothing can object.
    if (nColumn == -1 || nRow == -1)
        return 1;
    // With an editor open, closing it is the whole check, because OnCloseEdit stores and validates
    // the text itself.
    if (m_pEditor != nullptr)
        return OnCloseEdit(0);
    if (pCell == nullptr)
        pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    if (pCell == nullptr || pCell->m_pObject == nullptr)
        return 1;
    // Another round happens only when the handler of gnValueRefused asks for a retry. It should do
    // so after correcting the value, since the same refused value would just come round again.
    for (;;) {
        // SaveCell overwrites the cell's state, so the old one is copied first; otherwise the
        // comparison below would find no change.
        const CString sPrevious = pCell->GetState();
        CxString sValue;
        const DX_RESULT nResult = SaveCell(nRow, nColumn, sValue, pCell);
        if (nResult != 4 && pCell->m_pObject != nullptr && pCell->m_pObject->IOEndEdit()) {
            pCell->SetState(sValue);
            pCell->SetStateValid(1);
            CxStateInString* pState = StatePart(pCell->m_pObject);
            pCell->SetAutoGenerated(nResult == 1 ? (pState != nullptr && pState->GetAutoGen()) : 1);
            OnAfterEditFormat(nRow, nColumn, pCell, sValue);
            if (sValue != sPrevious)
                OnItemChanged(nRow, nColumn);
            return 1;
        }
        int bRetry = 0;
        SendGridNotify(gnValueRefused, nRow, nColumn, pCell, &bRetry);
        if (!bRetry) {
            // The refused cell becomes current again and its object gets the focus, so the user
            // can correct the value.
            m_nCurRow = nRow;
            m_nCurColumn = nColumn;
            if (pCell->m_pObject != nullptr)
                pCell->m_pObject->IOSetFocus();
            return 0;
        }
    }
}

// Second half of leaving a cell, to be run after OnPreCellKillFocus has accepted the value. It
// cannot refuse: it copies the object's text to the cell and lets the object go.
void CGridCtrl::OnPostCellKillFocus(int nRow, int nColumn, CItemData* pCell) {
    if (nRow < 0 || nColumn < 0)
        return;
    if (pCell == nullptr)
        pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    if (pCell == nullptr || pCell->m_pObject == nullptr)
        return;
    // The text must be taken before the object may be removed, or the cell would go on showing its
    // old text.
    CString sShown;
    pCell->m_pObject->IOGetText(sShown);
    pCell->SafeSetText(CxString(sShown), pCell->IsStateValid());
    {
        CTempDCUse use(m_tempDC);
        // The height is measured again with the new text, and the cached offsets are dropped only
        // if the cell reports a changed size.
        pCell->GetItemHeight(this, nColumn);
        if (pCell->IsCellFlag(CItemData::fSizeChanged))
            ClearOffsetCache(nRow - 1);
    }
    if (pCell->IsRemoveInactive())
        pCell->SetInplacedObject(nullptr);
    // During SelectItem the focus is about to go to another cell, so taking it here would only
    // make it jump. In other cases it returns to the grid.
    if (!m_bSelChanging) {
        CCoWnd::CoActivateWindow(nullptr);
        if (GetSafeHwnd() != nullptr && ::GetFocus() != m_hWnd)
            SetFocus();
    }
    OnSendEndEditNotify();
}

// Shows the cell's stored value in its object: the state if there is a valid one, otherwise the
// plain text in the object's window. CancelComboCellEdit uses this to undo an unfinished edit.
void CGridCtrl::ShowCellInObject(int nRow, int nColumn, CItemData* pCell, CxInplaceObject* pObject) {
    if (pCell->IsStateValid()) {
        LoadCell(nRow, nColumn, pCell->GetState(), pCell);
    } else if (CWnd* pWnd = pObject->IOGetWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
        pWnd->SetWindowText(pCell->GetText());
    }
    if (CxStateInString* pState = StatePart(pObject))
        pState->SetAutoGen(pCell->IsAutoGenerated());
}

int CGridCtrl::OnCellKillFocus(int nRow, int nColumn, CItemData* pCell) {
    if (!OnPreCellKillFocus(nRow, nColumn, pCell))
        return 0;
    // Null makes the second step look the cell up again, since handlers run by the first may have
    // replaced it.
    OnPostCellKillFocus(nRow, nColumn, nullptr);
    return 1;
}

void CGridCtrl::OnCellFocus(int nRow, int nColumn, CItemData* pCell) {
    // Holding Ctrl keeps the existing selection. Otherwise it becomes the one new cell, as a
    // rectangle with exclusive right and bottom edges: row 3, column 2 gives left 2, top 3, right
    // 3, bottom 4.
    if (!m_bBatch && !CtrlDown()) {
        m_selection.clear();
        if (nRow >= 0 && nColumn >= 0)
            m_selection.push_back(CRect(nColumn, nRow, nColumn + 1, nRow + 1));
    }
    if (nRow >= 0 && nColumn >= 0) {
        if (pCell == nullptr)
            pCell = ItemsMapGetItemData(nRow, nColumn, 1);
        if (pCell != nullptr && pCell->GetRuntimeClass() != nullptr && !m_bBatch) {
            // Object cells do not go through OnBeginEdit here, so the cell is remembered at this
            // point for the end-of-edit notification.
            m_nLastEditRow = nRow;
            m_nLastEditColumn = nColumn;
            CxInplaceObject* pObject = pCell->m_pObject;
            if (pObject == nullptr)
                pObject = CreateInplaceObject(nRow, nColumn, pCell);
            if (pObject != nullptr) {
                if (CWnd* pWnd = pObject->IOGetWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
                    CRect rc = GetItemRect(nRow, nColumn, gorItem);
                    // The object is placed over the cell before it is loaded, so its content does
                    // not appear at an old position.
                    pObject->IOSetObjectRect(rc);
                    pWnd->UpdateWindow();
                }
                pObject->IOSetReadonly(IsCellReadonly(nRow, nColumn, pCell, 0));
                ShowCellInObject(nRow, nColumn, pCell, pObject);
            }
        }
    }
    // A negative m_nFixedCount marks a grid that grows. Moving above its last row removes that row
    // if it was left empty, but row 0 is kept.
    if (m_nFixedCount < 0) {
        const int nLast = m_nHighestRow;
        if (nRow < nLast && nLast != 0 && ItemsIsRowEmpty(nLast)) {
            ItemsMapRemoveRow(nLast);
            PostReloadData(rlfItems, 50);
        }
    }
    if (nRow >= 0 && nColumn >= 0 && !m_bLoading && GetSafeHwnd() != nullptr) {
        // The next row is brought into view first and the cell itself second, so when both do not
        // fit the cell wins.
        if (nRow + 1 < IMGetItemCount())
            EnsureVisible(nRow + 1, nColumn);
        EnsureVisible(nRow, nColumn);
    }
}

// Makes a cell current; the column comes first, unlike in most methods here. Returns 0 if the old
// cell refuses to be left, and the current cell is then unchanged. Selecting the current cell
// again succeeds without leaving or entering it.
int CGridCtrl::SelectItem(int nColumn, int nRow) {
    if (nColumn == -1 || nRow == -1) {
        m_selection.clear();
        m_nAnchorRow = m_nAnchorColumn = -1;
    }
    if (nColumn == m_nCurColumn && nRow == m_nCurRow)
        return 1;
    // The earlier value is restored on both ways out, so a nested call does not end the outer
    // call's selection change.
    const int bPrevChanging = m_bSelChanging;
    // OnCellFocus rewrites m_selection, so a copy is needed to see afterwards whether more than
    // the two cells changed.
    const std::vector<CRect> previousSelection = m_selection;
    m_bSelChanging = 1;
    if (!OnCellKillFocus(m_nCurRow, m_nCurColumn, nullptr)) {
        m_bSelChanging = bPrevChanging;
        return 0;
    }
    // Overrides hear of the move while the old cell is still current, after it has agreed to be
    // left.
    OnCellChangeFocus(CPoint(m_nCurColumn, m_nCurRow), CPoint(nColumn, nRow));
    const int nOldRow = m_nCurRow;
    const int nOldColumn = m_nCurColumn;
    InvalidateCross(m_nCurRow, m_nCurColumn);
    m_nCurColumn = nColumn;
    m_nCurRow = nRow;
    // A position outside the existing rows becomes current but gets no cell focus, as there is no
    // cell to enter.
    if (nRow >= 0 && nRow < IMGetItemCount())
        OnCellFocus(nRow, nColumn, nullptr);
    if (nRow >= 0 && nColumn >= 0 && GetSafeHwnd() != nullptr)
        EnsureVisible(nRow, nColumn);
    // The old and new rows and columns change their tint; the selection may have changed too.
    const bool bSelectionChanged = !SameSelection(previousSelection, nOldRow, nOldColumn);
    InvalidateCross(m_nCurRow, m_nCurColumn);
    if (bSelectionChanged)
        Invalidate(FALSE);
    m_bSelChanging = bPrevChanging;
    return 1;
}

// Tells whether repainting the old and new rows and columns is enough. Moving from row 3 to row 4
// with one cell selected each time gives true; if the earlier selection was three columns wide the
// result is false and the whole grid is repainted.
bool CGridCtrl::SameSelection(const std::vector<CRect>& previous, int nOldRow, int nOldColumn) const {
    if (previous == m_selection)
        return true;
    auto covered = [&](const std::vector<CRect>& rects) {
        for (const CRect& rc : rects) {
            const bool bOne = rc.Width() == 1 && rc.Height() == 1;
            const bool bOld = rc.left == nOldColumn && rc.top == nOldRow;
            const bool bNew = rc.left == m_nCurColumn && rc.top == m_nCurRow;
            if (!bOne || !(bOld || bNew))
                return false;
        }
        return true;
    };
    return covered(previous) && covered(m_selection);
}

// Moves down one row, or to row 0 when no row is current. It returns 1 even if the move was
// refused or no row was added, so a caller that needs to know must compare m_nCurRow, as
// MoveNextCell does.
int CGridCtrl::MoveNext() {
    const int nCount = IMGetItemCount();
    if (nCount == 0)
        return 0;
    if (m_nCurRow < 0) {
        SelectItem(std::max(m_nCurColumn, 0), 0);
    } else if (m_nCurRow == nCount - 1) {
        NewRecord(-1);
    } else if (m_nCurRow < nCount - 1) {
        SelectItem(m_nCurColumn, m_nCurRow + 1);
    } else {
        return 0;
    }
    if (GetSafeHwnd() != nullptr) {
        EnsureVisible(m_nCurRow, m_nCurColumn);
        Invalidate(FALSE);
    }
    SendNotify(lnSelChanged, -1);
    return 1;
}

// Goes to the next cell that is not read-only, or to the previous one with Shift, and passes over
// row ends. It returns 0 if the value is refused or no such cell is found.
int CGridCtrl::MoveNextCell() {
    if (!OnCloseEdit(0))
        return 0;
    const bool bBack = ShiftDown();
    int nRow = m_nCurRow;
    int nColumn = m_nCurColumn;
    if (nRow < 0)
        return MoveNext();
    const int nCount = GetVisibleCount();
    // The limit ends the search when nothing but read-only cells is met: three visible columns
    // allow five steps.
    for (int nGuard = 0; nGuard <= nCount + 1; ++nGuard) {
        int nNext = GetNextCol(nColumn, bBack);
        if (nNext < 0) {
            if (bBack) {
                if (nRow == 0)
                    return 0;
                --nRow;
                // The rightmost column of the row above.
                nNext = GetNextCol(-1, 1);
            } else {
                // A grid with a fixed number of rows ends at its last cell; a growing one goes on
                // and may get a new row.
                if (nRow >= IMGetItemCount() - 1 && m_nFixedCount >= 0)
                    return 0;
                // Leave the row first: moving down may append a row.
                const int nLeftmost = GetNextCol(-1, 0);
                const int nPrevRow = m_nCurRow;
                if (!OnPreCellKillFocus(m_nCurRow, m_nCurColumn, nullptr))
                    return 0;
                // An unchanged row means that the move was refused or no row could be added.
                if (!MoveNext() || m_nCurRow == nPrevRow)
                    return 0;
                nRow = m_nCurRow;
                nNext = nLeftmost;
                if (nNext < 0)
                    return 0;
                if (!IsCellReadonly(nRow, nNext, ItemsMapGetItemData(nRow, nNext, 0), 1)) {
                    SelectItem(nNext, nRow);
                    SetFocus();
                    return 1;
                }
                // The leftmost cell is read-only, so the search goes on from it within the new
                // row.
                nColumn = nNext;
                continue;
            }
        }
        nColumn = nNext;
        if (nColumn < 0)
            return 0;
        if (IsCellReadonly(nRow, nColumn, ItemsMapGetItemData(nRow, nColumn, 0), 1))
            continue;
        if (!SelectItem(nColumn, nRow))
            return 0;
        SetFocus();
        return 1;
    }
    return 0;
}

// Appends a row to a growing grid and enters it. The old cell must accept its value first, and an
// empty last row prevents another, so empty rows do not pile up.
int CGridCtrl::NewRecord(int nColumn) {
    // A read-only grid gets no row, whether by Enter at its end or by a command.
    if (m_nFixedCount >= 0 || m_bGridReadOnly != 0)
        return 0;
    if (!OnPreCellKillFocus(m_nCurRow, m_nCurColumn, nullptr))
        return 0;
    const int nLast = IMGetItemCount() - 1;
    // This test follows the check on the old cell, because text just typed in the last row has to
    // be stored before the row is judged empty.
    if (ItemsIsRowEmpty(nLast))
        return 0;
    OnPostCellKillFocus(m_nCurRow, m_nCurColumn, nullptr);
    // The row count is raised and the data reloaded before the row's cells are created and
    // entered.
    ++m_nHighestRow;
    PostReloadData(rlfItems, 50);
    OnReloadData();
    OnNewEmptyRecord(m_nHighestRow);
    const int nNewColumn = nColumn == -1 ? m_nCurColumn : nColumn;
    // The old cell has been left already.
    m_nCurRow = m_nHighestRow;
    m_nCurColumn = nNewColumn;
    OnCellFocus(m_nCurRow, m_nCurColumn, nullptr);
    // The cell is current already, so SelectItem returns 1 at once and does not leave or enter it
    // a second time.
    return SelectItem(m_nCurColumn, m_nCurRow);
}

void CGridCtrl::OnEnterMove() {
    const int nRow = m_nCurRow;
    const int nColumn = m_nCurColumn;
    ENTER_MOVE nMode = m_nEnterMove;
    // The option chooses between down and across; without loaded options Enter moves to the next
    // cell.
    if (nMode == emByOption)
        nMode = cfgGrid != nullptr && cfgGrid->EnterMoveDown.Get() ? emNextRow : emNextCell;
    if (nMode == emNextRow) {
        if (OnCloseEdit(0))
            MoveNext();
    } else {
        MoveNextCell();
    }
    // A cell that stays current (its value was refused, or there is no cell to go to) keeps the
    // focus in its in-place object: Escape then still reaches the cell, not the form.
    const HWND hFocus = ::GetFocus();
    // IsChild is false for the grid's own window, so this holds only when the focus is inside a
    // child, such as the object of the cell that stayed.
    const bool bStayed =
        m_nCurRow == nRow && m_nCurColumn == nColumn && hFocus != nullptr && ::IsChild(m_hWnd, hFocus);
    if (m_pEditor == nullptr && GetSafeHwnd() != nullptr && !bStayed)
        SetFocus();
}

// Handles Escape in a combo box cell by going back to the stored value. The result is 1 if the key
// was used up here and 0 if the caller should pass it on.
int CGridCtrl::CancelComboCellEdit(HWND hFrom) {
    CxComboBase* pCombo = nullptr;
    // The focus may sit in a child of the combo box, so the search climbs from that window and
    // stops at the grid.
    for (HWND h = hFrom; h != nullptr && h != m_hWnd && pCombo == nullptr; h = ::GetParent(h)) {
        // An open drop-down claims the key and closes itself.
        if (::SendMessage(h, WM_WANTKEY, VK_ESCAPE, 0) != 0)
            return 0;
        pCombo = dynamic_cast<CxComboBase*>(CWnd::FromHandlePermanent(h));
    }
    CxInplaceObject* pObject = pCombo != nullptr ? FindInplaceInterface(pCombo) : nullptr;
    int nRow = -1;
    int nColumn = -1;
    if (pObject == nullptr || !FindCellByObject(pObject, nRow, nColumn))
        return 0;
    // The cell is restored only if it still holds this same object.
    if (CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 0);
        pCell != nullptr && pCell->m_pObject == pObject)
        ShowCellInObject(nRow, nColumn, pCell, pObject);
    m_bEditMode = 0;
    SetFocus();
    return 1;
}

void CGridCtrl::DelAndEdit() {
    if (m_nCurRow < 0 || m_nCurColumn < 0)
        return;
    // Clearing comes first, so the editor opened next starts from the cleared cell.
    OnClearItem(this, m_nCurRow, m_nCurColumn, nullptr);
    OnItemChanged(m_nCurRow, m_nCurColumn);
    if (OnBeginEdit(0))
        SetModify(1);
}

void CGridCtrl::OnGridChar(UINT nChar) {
    if (nChar == VK_ESCAPE) {
        m_bEditMode = 0;
        return;
    }
    // Codes up to 31 are control characters such as Enter or Tab and do not start an edit.
    if (nChar <= 31)
        return;
    // A character such as U+1F600 arrives as D83D and then DE00. The first opens the editor and
    // the second goes straight to it; starting another edit would close the editor between the
    // halves.
    if (m_pEditor != nullptr && nChar >= 0xDC00 && nChar <= 0xDFFF) {
        // The second half of a character outside the BMP, typed on the key that opened the editor.
        m_pEditor->SendMessage(WM_CHAR, nChar, 1);
        return;
    }
    if (OnBeginEdit(0)) {
        UpdateRegions();
        if (m_pEditor != nullptr) {
            // The typed character replaces the old text, so the editor is emptied before the key
            // is passed on.
            m_pEditor->SetWindowText(u"");
            m_pEditor->SendMessage(WM_CHAR, nChar, 1);
        } else if (CItemData* pCell = ItemsMapGetItemData(m_nCurRow, m_nCurColumn, 0);
                   pCell != nullptr && pCell->m_pObject != nullptr) {
            // No grid editor was opened, so the cell's object edits in its own window and receives
            // the same key there.
            pCell->m_pObject->IOBeginEdit();
            if (CWnd* pWnd = pCell->m_pObject->IOGetWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
                pWnd->SendMessage(WM_CHAR, nChar, 1);
        }
    }
}
