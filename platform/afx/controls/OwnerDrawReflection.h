#pragma once
// An owner-drawn control's share of the WM_DRAWITEM its parent reflects: the record goes to the
// control's DrawItem and the message counts as handled.

#include "platform/afx/CWnd.h"

template <class Control>
bool DrawReflectedItem(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) {
        return false;
    }
    control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult != nullptr) {
        *pResult = TRUE;
    }
    return true;
}
