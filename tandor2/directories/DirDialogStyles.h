/*
 * Gives the directory forms one set of control styles, each built on kChild so that every control
 * is a visible child, and one function that wraps a form's items and size in a template.
 */
#pragma once
// The control styles the directory forms' dialog templates share.

#include "platform/win/WinApi.h"

namespace dirdialog {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// ES_WANTRETURN lets Enter start a new line instead of pressing the default button.
constexpr DWORD kMultiEdit = kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// The style holds no WS_GROUP, so a form with several sets of radio buttons must mark where each
// begins.
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kSeparator = kChild | SS_ETCHEDHORZ;
constexpr DWORD kButton = kChild | WS_TABSTOP;
constexpr DWORD kDefButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;

// A form's template: a child dialog in the forms' font.
constexpr DLGTEMPLATE FormTemplate(const DLGITEMTEMPLATE* pItems, size_t nCount, short cx, short cy) {
    // The template refers to pItems, so the array has to outlive it.
    return DLGTEMPLATE{.style = WS_CHILD | DS_SETFONT,
                       .exStyle = 0,
                       .x = 0,
                       .y = 0,
                       .cx = cx,
                       .cy = cy,
                       .caption = u"",
                       .fontName = u"MS Shell Dlg",
                       .pointSize = 8,
                       .items = pItems,
                       .itemCount = nCount};
}

} // namespace dirdialog
