// The service-point tree's three buttons must stay clear of their siblings once the report form
// has laid its page out (a widened label over them takes their clicks).
#pragma once

#include "platform/afx/CWnd.h"
#include "platform/afx/controls/CTreeCtrl.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

#include <string>
#include <vector>

namespace treebuttons {

// "button id covered by sibling id" for every visible sibling lying over one of the buttons.
inline std::vector<std::string> Covered(CWnd& dialog) {
    std::vector<std::string> out;
    for (UINT nID : {IDC_POSH_CHECK, IDC_POSH_UNCHECK, IDC_POSH_GROUPING}) {
        CWnd* pButton = dialog.GetDlgItem(static_cast<int>(nID));
        if (pButton == nullptr) {
            out.push_back(std::to_string(nID) + " missing");
            continue;
        }
        CRect button;
        pButton->GetWindowRect(&button);
        for (HWND h = ::GetWindow(dialog.m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CRect other, both;
            ::GetWindowRect(h, &other);
            if (h != pButton->m_hWnd && ::IsWindowVisible(h) && both.IntersectRect(&button, &other))
                out.push_back(std::to_string(nID) + " covered by " + std::to_string(::GetDlgCtrlID(h)));
        }
    }
    return out;
}

// Whether the first organisation of the service-point tree shows a button that opens it: a click
// left of its text finds the item's button.
inline bool FirstItemOpens(CWnd& dialog) {
    CWnd* pWnd = dialog.GetDlgItem(static_cast<int>(IDC_POSH_TREE));
    auto* pTree =
        pWnd != nullptr ? dynamic_cast<CTreeCtrl*>(CWnd::FromHandlePermanent(pWnd->m_hWnd)) : nullptr;
    if (pTree == nullptr)
        return false;
    const HTREEITEM hFirst = pTree->GetRootItem();
    CRect text;
    if (hFirst == nullptr || !pTree->GetItemRect(hFirst, &text, TRUE))
        return false;
    for (int x = 0; x < text.left; ++x) {
        UINT flags = 0;
        if (pTree->HitTest(CPoint(x, text.CenterPoint().y), &flags) == hFirst &&
            (flags & TVHT_ONITEMBUTTON) != 0)
            return true;
    }
    return false;
}

} // namespace treebuttons
