#pragma once
// An owner-drawn control's share of the owner-draw messages its parent reflects: the record goes to
// the control's DrawItem (and, for the list controls, MeasureItem, CompareItem and DeleteItem) and
// the message counts as handled.

#include "platform/afx/CWnd.h"
#include "platform/win/controls/ListStyles.h"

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

// The list box's and the combo box's four: a sorted owner-drawn list asks its items' order of the
// control itself, and the answer is the message's result.
template <class Control>
bool ListReflectedItem(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = TRUE;
    switch (message) {
    case WM_DRAWITEM:
        control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        break;
    case WM_MEASUREITEM:
        control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        break;
    case WM_COMPAREITEM:
        result = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        break;
    case WM_DELETEITEM:
        control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        return false;
    }
    if (pResult != nullptr) {
        *pResult = result;
    }
    return true;
}
