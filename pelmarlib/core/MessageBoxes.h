#pragma once
// Question and message boxes with translated default captions, shown by the library's HTML message
// box (PPMessageBox). Texts are shown as given: callers translate them first.

#include "platform/win/WinApi.h"

// The box owned by the focused window's nearest dialog, view or frame window (the focused window when
// there is none); the result is the ID* of the pressed button.
int SafeMessageBox(LPCWSTR pszText, LPCWSTR pszCaption, DWORD dwKind);

// A null caption is the translated default of each kind.
int YesNoCancel(LPCWSTR pszText, LPCWSTR pszCaption = nullptr); // Yes, No, Cancel; question
int YesNo(LPCWSTR pszText, LPCWSTR pszCaption = nullptr);       // Yes, No; question
int Yes_NO_(LPCWSTR pszText, LPCWSTR pszCaption = nullptr);     // Yes, No (the default); question
int OkCancel(LPCWSTR pszText, LPCWSTR pszCaption = nullptr);    // OK, Cancel; question
int Message(LPCWSTR pszText, LPCWSTR pszCaption = nullptr);     // OK; information
int ErrorMsg(LPCWSTR pszText, LPCWSTR pszCaption = nullptr);    // OK; error
