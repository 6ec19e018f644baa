/*
 * Turns the plain child windows of an open form into library control objects, and uses the same
 * children for captions, %name% fields and background painting. The form-level methods start from
 * FormWnd and walk a snapshot of the children. During conversion KindOf picks a kind from window
 * class and style, MakeControl builds the object, and the form's co-window takes it before the
 * handle is bound. ReplaceFields sees only children with a permanent window object, so conversion
 * has to come first for template controls to count.
 */
#include "pelmarlib/forms/CSubclassWnd.h"

#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/win/controls/ControlStyles.h"

namespace {

CWnd* MakeButton() {
    return new CxButton;
}

CWnd* MakePushButton() {
    return new CExtButton;
}

CWnd* MakeEdit() {
    return new CFlatEdit;
}

// A simple static shows its text as HTML that never scrolls.
CWnd* MakeSimpleStatic() {
    auto* pStatic = new CHTMLStatic;
    pStatic->DisableScroll(kHTMLScrollVert | kHTMLScrollHorz);
    return pStatic;
}

CWnd* MakeStatic() {
    return new CxStatic;
}

// Push buttons become the toolkit's button (icons, tool tips); check boxes stay the library's button.
SubclassControlMaker s_makers[] = {
    &MakeButton,       // OptionButton
    &MakePushButton,   // PushButton
    &MakeEdit,         // Edit
    &MakeSimpleStatic, // SimpleStatic
    &MakeStatic,       // Static
    nullptr,           // DatePicker: the data exchange's date edit factory
};

// The enumerator's value is the index into s_makers, so the table must keep the order of
// SubclassKind. Returning a reference lets SetSubclassControlMaker write through it.
SubclassControlMaker& MakerOf(SubclassKind kind) {
    return s_makers[static_cast<int>(kind)];
}

BOOL CALLBACK CollectChild(HWND hWnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

// Every descendant in the system's enumeration order, taken before any of them changes.
std::vector<HWND> Descendants(HWND hForm) {
    std::vector<HWND> out;
    ::EnumChildWindows(hForm, &CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

// The class name, or false when it cannot be read.
bool ClassOf(HWND hWnd, CString& sClass) {
    TCHAR buf[64] = {};
    const int n = ::GetClassName(hWnd, buf, 64);
    if (n <= 0)
        return false;
    sClass = CString(buf, n);
    return true;
}

bool SameName(const CString& a, LPCWSTR b) {
    return a.CompareNoCase(b) == 0;
}

// Without an application object the result points into sText's own buffer, so sText has to outlive
// the use of the pointer.
LPCWSTR Translate(const CString& sText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(sText.GetString(), pszKey, TRUE)
                                 : sText.GetString();
}

// The kind a child of this class and style converts to; false for windows left alone.
bool KindOf(const CString& sClass, DWORD dwStyle, SubclassKind& kind) {
    if (SameName(sClass, u"BUTTON")) {
        // The button type is a number in the low bits, not a set of flags, so it is masked out and
        // compared whole: style 0x50010003 gives 3, BS_AUTOCHECKBOX, hence OptionButton.
        switch (dwStyle & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_GROUPBOX:
            kind = SubclassKind::OptionButton;
            break;
        default:
            kind = SubclassKind::PushButton;
            break;
        }
        return true;
    }
    if (SameName(sClass, u"EDIT")) {
        kind = SubclassKind::Edit;
        return true;
    }
    if (SameName(sClass, u"STATIC")) {
        const DWORD type = dwStyle & SS_TYPEMASK;
        // Only the two etched lines are left alone; SS_ETCHEDFRAME is a different type value and
        // becomes a Static.
        if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT)
            return false;
        kind = type == SS_SIMPLE ? SubclassKind::SimpleStatic : SubclassKind::Static;
        return true;
    }
    if (SameName(sClass, u"SYSDATETIMEPICK32")) {
        kind = SubclassKind::DatePicker;
        return true;
    }
    return false;
}

CWnd* MakeControl(SubclassKind kind) {
    // An installed maker wins; only DatePicker has a fallback when its table entry is null.
    if (SubclassControlMaker maker = MakerOf(kind))
        return maker();
    if (kind == SubclassKind::DatePicker) {
        // Reading the factory means swapping it out and back.
        DateEditFactory factory = SetDateEditFactory(nullptr);
        SetDateEditFactory(factory);
        return factory != nullptr ? factory(0) : nullptr;
    }
    return nullptr;
}

} // namespace

// The table is shared by all forms, so a change affects every later conversion. Passing the
// returned maker back in restores the former state.
SubclassControlMaker SetSubclassControlMaker(SubclassKind kind, SubclassControlMaker maker) {
    SubclassControlMaker previous = MakerOf(kind);
    MakerOf(kind) = maker;
    return previous;
}

CWnd* CSubclassWnd::FormWnd() {
    CCoWnd* co = GetCoWnd();
    CWnd* form = co != nullptr ? co->GetWnd() : nullptr;
    return form != nullptr && form->m_hWnd != nullptr && ::IsWindow(form->m_hWnd) ? form : nullptr;
}

void CSubclassWnd::SubclassCtrls() {
    CWnd* form = FormWnd();
    CCoWnd* formCo = GetCoWnd();
    if (form == nullptr || g_pThisAPP == nullptr)
        return;
    for (HWND h : Descendants(form->m_hWnd)) {
        // The snapshot holds descendants at every depth, so the parent test keeps grandchildren
        // out, and IsWindow drops handles destroyed while earlier siblings were converted.
        if (::IsWindow(h) && ::GetParent(h) == form->m_hWnd)
            SubclassEnumChildWindowsProc(h, reinterpret_cast<LPARAM>(formCo));
    }
}

BOOL CALLBACK CSubclassWnd::SubclassEnumChildWindowsProc(HWND h, LPARAM lParam) {
    auto* formCo = reinterpret_cast<CCoWnd*>(lParam);
    CWnd* form = formCo != nullptr ? formCo->GetWnd() : nullptr;
    // A handle in the permanent map already has its C++ object and cannot be bound to a second
    // one. This also lets SubclassCtrls run again and convert just the controls added since.
    if (form == nullptr || g_pThisAPP == nullptr || !::IsWindow(h) || CWnd::FromHandlePermanent(h) != nullptr)
        return TRUE;
    CString sClass;
    if (!ClassOf(h, sClass))
        return TRUE;
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE));
    SubclassKind kind{};
    if (!KindOf(sClass, dwStyle, kind))
        return TRUE;
    CWnd* control = MakeControl(kind);
    if (control == nullptr)
        return TRUE;
    CCoWnd* co = g_pThisAPP->GetCoWnd(control);
    // Set before SubclassWindow, so the flag is already there for code that runs while the handle
    // is being bound.
    if (co != nullptr && (kind == SubclassKind::OptionButton || kind == SubclassKind::PushButton))
        co->SetCoWndFlags(co->GetCoWndFlags() | kCoWndEditControl);
    formCo->AddWindowAttachedObject(control);
    // The form's co-window holds the object before binding; if binding fails, it is detached again
    // and neither control nor co is touched afterwards.
    if (!control->SubclassWindow(h)) {
        formCo->RemoveWindowAttachedObject(control);
        return TRUE;
    }
    if (co != nullptr)
        co->SetCoParent(formCo);
    // The area inside a group box frame is the form's own background, so the form has to be
    // repainted as well.
    if (kind == SubclassKind::OptionButton && (dwStyle & BS_TYPEMASK) == BS_GROUPBOX &&
        form->m_hWnd != nullptr)
        form->Invalidate(TRUE);
    if (kind == SubclassKind::Static || kind == SubclassKind::SimpleStatic) {
        CRect r;
        control->GetWindowRect(&r);
        // A window region is relative to the window's own corner: a static at screen
        // (310,140)-(510,160) gets (0,0)-(200,20). After a successful call the system owns the
        // region, so it is not deleted here.
        control->SetWindowRgn(::CreateRectRgn(0, 0, r.Width(), r.Height()), TRUE);
    }
    // Sent only after binding, so that the new object's window procedure receives it.
    if (kind == SubclassKind::DatePicker)
        control->SendMessage(WM_PELMAR_SETUP_CONTROL, 0, 0);
    return TRUE;
}

void CSubclassWnd::TranslateWindow() {
    CWnd* form = FormWnd();
    if (form == nullptr)
        return;
    // Unlike SubclassCtrls, this covers nested children too, whether or not they have a window
    // object.
    for (HWND h : Descendants(form->m_hWnd)) {
        CString sClass;
        if (!::IsWindow(h) || !ClassOf(h, sClass) ||
            !(SameName(sClass, u"STATIC") || SameName(sClass, u"BUTTON")))
            continue;
        CWnd* w = CWnd::FromHandle(h);
        CString sText;
        w->GetWindowText(sText);
        sText.Trim();
        // "Static" is the dialog editor's default caption and is left as it is. Other text is
        // looked up and written back trimmed, so " Name " is translated as "Name".
        if (!sText.IsEmpty() && sText != u"Static")
            w->SetWindowText(Translate(sText, u"CSubclassWnd::TranslateWindowProc"));
    }
    CString sTitle;
    form->GetWindowText(sTitle);
    sTitle.Trim();
    if (!sTitle.IsEmpty() && sTitle != u"Static")
        form->SetWindowText(Translate(sTitle, u"CSubclassWnd::TranslateWindow"));
}

void CSubclassWnd::ReplaceFields(CxString& sText) {
    CWnd* form = FormWnd();
    if (form == nullptr || g_pThisAPP == nullptr)
        return;
    // With a control named city holding Paris, "To %city%" becomes "To Paris". Replacement runs
    // control by control over the changed text, so a value that itself contains %other% is
    // expanded if that control comes later.
    for (HWND h : Descendants(form->m_hWnd)) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        CCoWnd* co = w != nullptr ? g_pThisAPP->GetCoWnd(w) : nullptr;
        LPCWSTR pszName = co != nullptr ? co->GetCoWndName() : nullptr;
        if (pszName == nullptr)
            continue;
        CString sValue;
        co->GetCoWndValue(sValue);
        CString sField = CString(u"%") + pszName + u"%";
        sText.Replace(sField.GetString(), sValue.GetString());
    }
}

void CSubclassWnd::ExcludeClipCtrls(CDC* pDC, CWnd* pOther) {
    CWnd* form = FormWnd();
    if (form == nullptr || pDC == nullptr)
        return;
    const HWND hOther = pOther != nullptr ? pOther->m_hWnd : nullptr;
    for (HWND h : Descendants(form->m_hWnd)) {
        const HWND hParent = ::GetParent(h);
        // Deeper descendants need no cut of their own, since they lie within a parent that is
        // handled here.
        if (hParent != form->m_hWnd && (hOther == nullptr || hParent != hOther))
            continue;
        CString sClass;
        // IsWindowVisible also checks the ancestors, so a child with WS_VISIBLE set inside a
        // hidden parent is skipped.
        if (!ClassOf(h, sClass) || (::GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) == 0 || !::IsWindowVisible(h))
            continue;
        // A co-window decides for its control through OnParentEraseBG, where 0 means the
        // background is painted beneath it. An object without a co-window is cut out only if its
        // class is Static, and a window without an object is cut out in any case.
        if (CWnd* w = CWnd::FromHandlePermanent(h)) {
            if (CCoWnd* co = g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(w) : nullptr) {
                if (co->OnParentEraseBG(pDC, pOther) == 0)
                    continue;
            } else if (!SameName(sClass, u"Static")) {
                continue;
            }
        }
        CRect r;
        ::GetWindowRect(h, &r);
        if (r.IsRectEmpty())
            continue;
        // The whole child paints itself again over the background left out for it.
        ::InvalidateRect(h, nullptr, TRUE);
        ExcludeChildShape(pDC->m_hDC, h, form->m_hWnd);
    }
}

void* CSubclassWnd::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The cast fixes the address of the mix-in's part before the type is lost in void*, so the
    // caller must cast back to CSubclassWnd*.
    if (nID == idSubclassWnd)
        return static_cast<CSubclassWnd*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}
