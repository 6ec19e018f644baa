/*
 * Binds dialog items to window objects in both directions of a form's data exchange, with
 * m_bSaveAndValidate choosing the direction. The CWnd overload does the shared work: it links the
 * co-windows, attaches the control, has it set itself up on loading and then exchanges its state.
 * The date and runtime-class overloads first make a control, hand it to the form's co-window as
 * owner and then go through that overload. The date factory is shared by all forms and has to be
 * installed before a form with a date item loads.
 */
#include "pelmarlib/core/DataExchange.h"

#include <atomic>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFileEditCtrl.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CSubclassWnd.h"

namespace {

std::atomic<DateEditFactory> s_dateEditFactory{nullptr};

// The state of the control's own CBaseClass part under the name: stored saving, restored loading.
void ExchangeState(CWnd* pControl, LPCWSTR pszStateName, BOOL bSave) {
    if (pszStateName == nullptr) {
        return;
    }
    // The cast yields null for a null control as well as for one without a CBaseClass part, so
    // callers may pass an unchecked lookup result.
    if (auto* base = dynamic_cast<CBaseClass*>(pControl)) {
        base->SetStateVariableName(pszStateName, 0);
        bSave ? base->StoreState() : base->RestoreState();
    }
}

CString InvalidDateText() {
    constexpr LPCWSTR text = u"Поле содержит неверную дату";
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(text, u"msgFieldContaineInvalidDate"))
                                 : CString(text);
}

} // namespace

int DDX(CDataExchange* pDX, UINT nIDC, CWnd& rControl, LPCWSTR pszStateName) {
    CCoWnd* co = CoWndOf(&rControl);
    CCoWnd* formCo = CoWndOf(pDX->m_pDlgWnd);
    // The inequality test keeps the form's co-window from becoming its own parent when the control
    // resolves to it.
    if (co != nullptr && formCo != nullptr && co != formCo) {
        co->SetCoParent(formCo);
    }
    DDX_Control(pDX, static_cast<int>(nIDC), rControl);
    // This must follow DDX_Control, which gives the control its window. SendMessage returns only
    // after the control has handled the message, so the state below is restored into a control
    // that is already set up.
    if (!pDX->m_bSaveAndValidate) {
        rControl.SendMessage(WM_PELMAR_SETUP_CONTROL, 0, 0);
    }
    Yell(rControl.m_hWnd, 1);
    if (pszStateName != nullptr) {
        CBaseClass* state = CoWndOf(&rControl);
        // The control is bound by now; the 0 reports only that no state was exchanged.
        if (state == nullptr) {
            return 0;
        }
        state->SetStateVariableName(pszStateName, 0);
        pDX->m_bSaveAndValidate ? state->StoreState() : state->RestoreState();
    }
    return pDX->m_bSaveAndValidate ? 0 : 1;
}

CCoWnd* DDXEx(CDataExchange* pDX, UINT nIDC, CWnd& rControl, LPCWSTR pszStateName) {
    DDX(pDX, nIDC, rControl, pszStateName);
    return CoWndOf(&rControl);
}

int DDX(CDataExchange* pDX, UINT nIDC, CFileEditCtrl& rControl) {
    DDX_FileEditCtrl(pDX, static_cast<int>(nIDC), rControl, FEC_FILEOPEN | FEC_FLAT);
    return pDX->m_bSaveAndValidate ? 0 : 1;
}

DateEditFactory SetDateEditFactory(DateEditFactory factory) {
    return s_dateEditFactory.exchange(factory);
}

int DDX(CDataExchange* pDX, UINT nIDC, CxOleDateTime& date, LPCWSTR pszStateName, UINT nPeriodFlags) {
    if (pDX->m_bSaveAndValidate) {
        HWND hItem = pDX->PrepareEditCtrl(static_cast<int>(nIDC));
        // Tested before the text is read, so a disabled item with unreadable text cannot fail the
        // exchange.
        if (!::IsWindowEnabled(hItem)) {
            return 1;
        }
        CWnd* item = CWnd::FromHandle(hItem);
        CString text;
        item->GetWindowText(text);
        CxOleDateTime read;
        // Parsed into a local, so the caller's date takes a new value only from text that reads as
        // a date.
        if (read.ParseDateTime(text, VAR_DATEVALUEONLY)) {
            date = read;
            ExchangeState(CWnd::FromHandlePermanent(hItem), pszStateName, TRUE);
            return 0;
        }
        date.SetStatus(COleDateTime::invalid);
        if (CCoWnd* co = CoWndOf(item)) {
            co->CoActivateWindow(nullptr);
        }
        ShowErrorTip(item, u"%s", InvalidDateText(), nullptr);
        // Fail throws, so the balloon has to be shown before it, and a failed save never runs on
        // into the loading part below.
        pDX->Fail();
    }
    // Read once, so the test and the call use the same pointer even if another factory is
    // installed in between.
    DateEditFactory factory = s_dateEditFactory.load();
    CCoWnd* formCo = CoWndOf(pDX->m_pDlgWnd);
    if (factory == nullptr || formCo == nullptr) {
        return 1; // no date control to bind (or no one to own it): the item stays as it is
    }
    CWnd* control = factory(nPeriodFlags);
    if (control == nullptr) {
        return 1;
    }
    formCo->AddWindowAttachedObject(control);
    // No state name is passed here: the next line restores the state through the control's own
    // CBaseClass part, not through its co-window.
    DDX(pDX, nIDC, *control, nullptr);
    ExchangeState(control, pszStateName, FALSE);
    return 1;
}

CCoWnd* DDXEx(CDataExchange* pDX, UINT nIDC, CxOleDateTime& date, LPCWSTR pszStateName, UINT nPeriodFlags) {
    DDX(pDX, nIDC, date, pszStateName, nPeriodFlags);
    HWND hItem = nullptr;
    pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(nIDC), &hItem);
    return CoWndOf(CWnd::FromHandlePermanent(hItem));
}

CWnd* DDX(CDataExchange* pDX, UINT nIDC, int* pCreated, CRuntimeClass* pClass) {
    HWND hItem = pDX->PrepareCtrl(static_cast<int>(nIDC));
    // An object already attached is returned whatever its class; pClass is not compared with it,
    // so check the type before casting.
    if (CWnd* existing = CWnd::FromHandlePermanent(hItem)) {
        if (pCreated != nullptr) {
            *pCreated = 0;
        }
        return existing;
    }
    if (pCreated != nullptr) {
        *pCreated = 1;
    }
    CCoWnd* formCo = CoWndOf(pDX->m_pDlgWnd);
    if (pClass == nullptr) {
        // The form's own subclassing makes the library's control of the item's kind.
        if (auto* subclass = formCo != nullptr
                                 ? static_cast<CSubclassWnd*>(formCo->GetBaseClass(idSubclassWnd))
                                 : nullptr) {
            subclass->SubclassCtrls();
        }
        // If the item was not subclassed, this is a temporary wrapper, which must not be kept
        // beyond the current message.
        return CWnd::FromHandle(hItem);
    }
    // The class test makes the cast of the created object valid. *pCreated is already 1 at this
    // point, so a caller has to test the returned pointer too.
    if (formCo == nullptr || !pClass->IsDerivedFrom(RUNTIME_CLASS(CWnd))) {
        return nullptr;
    }
    auto* control = static_cast<CWnd*>(pClass->CreateObject());
    if (control == nullptr) {
        return nullptr;
    }
    formCo->AddWindowAttachedObject(control);
    DDX(pDX, nIDC, *control, nullptr);
    return control;
}

BOOL TranslateEditKeys(UINT nVirtualKey, CWnd* pTarget, int nSelectMode) {
    UINT nID = 0;
    switch (nVirtualKey) {
    case VK_RETURN:
        nID = nSelectMode ? static_cast<UINT>(eaSelectRecord) : static_cast<UINT>(eaChangeRecord);
        break;
    case VK_INSERT:
        // A negative key state means that the key is down.
        nID = ::GetKeyState(VK_CONTROL) < 0 ? ID_CREATE_FOLDER : static_cast<UINT>(eaAddRecord);
        break;
    case VK_DELETE:
        nID = eaRemoveRecord;
        break;
    default:
        return FALSE;
    }
    if (pTarget == nullptr || pTarget->m_hWnd == nullptr) {
        return FALSE;
    }
    // Posted, not sent, so the command runs after the current key message has been handled.
    pTarget->PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    return TRUE;
}

CString GetOKKeyName(EditActions) {
    return CString(u"OK");
}
