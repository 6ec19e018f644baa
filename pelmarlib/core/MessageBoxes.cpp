/*
 * Gives the program's questions and messages one route to PPMessageBox. The short functions pick a
 * style word and a default caption, then pass through SafeMessageBox, which derives the owner
 * window from the current focus.
 */
#include "pelmarlib/core/MessageBoxes.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/html/PPMessageBox.h"
#include "platform/afx/CWnd.h"
#include "platform/base/crt/WideString.h"

namespace {

// The kinds are the platform's style words: buttons, icon and default button.
constexpr DWORD kYesNoCancel = MB_YESNOCANCEL | MB_ICONQUESTION;          // 35
constexpr DWORD kYesNo = MB_YESNO | MB_ICONQUESTION;                      // 36
// 4 + 32 + 256 = 292; the second button is No, so Enter pressed without a choice declines.
constexpr DWORD kYesNoDefNo = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2; // 292
constexpr DWORD kOkCancel = MB_OKCANCEL | MB_ICONQUESTION;                // 33
constexpr DWORD kMessage = MB_OK | MB_ICONINFORMATION;                    // 64
constexpr DWORD kError = MB_OK | MB_ICONERROR;                            // 16

bool IsKindOfNamed(CWnd* wnd, const char* className) {
    // The class is looked up by name; one that is not registered counts as no match. Derived
    // classes match too.
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    return cls != nullptr && wnd->IsKindOf(cls);
}

// A dialog, a view or a frame window: the windows a box belongs to.
bool IsBoxOwner(HWND h) {
    char16_t name[32] = {};
    // Testing the window class first also catches dialogs that have no framework object.
    if (GetClassName(h, name, 32) != 0 && _wcsicmp(name, WC_DIALOG) == 0) {
        return true;
    }
    // Finds just the windows with a permanently attached CWnd and creates no temporary wrapper.
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    return wnd != nullptr &&
           (IsKindOfNamed(wnd, "CDialog") || IsKindOfNamed(wnd, "CView") || IsKindOfNamed(wnd, "CFrameWnd"));
}

LPCWSTR DefaultCaption(LPCWSTR pszCaption, LPCWSTR pszText, LPCWSTR pszKey) {
    // An empty caption is not null and is used as given.
    if (pszCaption != nullptr) {
        return pszCaption;
    }
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

LPCWSTR QuestionCaption(LPCWSTR pszCaption) {
    return DefaultCaption(pszCaption, u"Ваш выбор?", u"msgYourSelection");
}

} // namespace

int SafeMessageBox(LPCWSTR pszText, LPCWSTR pszCaption, DWORD dwKind) {
    HWND focus = GetFocus();
    HWND owner = focus;
    // The walk starts at the focused window itself and stops at the nearest match: from an edit
    // field in a dialog over a frame, the dialog is taken. Without any focus the owner is null.
    for (HWND h = focus; h != nullptr; h = GetParent(h)) {
        if (IsBoxOwner(h)) {
            owner = h;
            break;
        }
    }
    return PPMessageBox(owner, pszText, pszCaption, dwKind);
}

int YesNoCancel(LPCWSTR pszText, LPCWSTR pszCaption) {
    return SafeMessageBox(pszText, QuestionCaption(pszCaption), kYesNoCancel);
}

int YesNo(LPCWSTR pszText, LPCWSTR pszCaption) {
    return SafeMessageBox(pszText, QuestionCaption(pszCaption), kYesNo);
}

int Yes_NO_(LPCWSTR pszText, LPCWSTR pszCaption) {
    return SafeMessageBox(pszText, QuestionCaption(pszCaption), kYesNoDefNo);
}

int OkCancel(LPCWSTR pszText, LPCWSTR pszCaption) {
    return SafeMessageBox(pszText, QuestionCaption(pszCaption), kOkCancel);
}

int Message(LPCWSTR pszText, LPCWSTR pszCaption) {
    return SafeMessageBox(pszText, DefaultCaption(pszCaption, u"Сообщение программы", u"msgProgramMessage"),
                          kMessage);
}

int ErrorMsg(LPCWSTR pszText, LPCWSTR pszCaption) {
    return SafeMessageBox(pszText, DefaultCaption(pszCaption, u"Ошибка", u"ErrorMsg"), kError);
}
