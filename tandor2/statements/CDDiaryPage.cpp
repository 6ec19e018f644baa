/*
 * Finds the form that holds a page by way of its parent windows, and takes the statement id and
 * the read-only state from it for the page's queries and controls. Without such a form the id is
 * -1 and nothing gets locked.
 */
#include "tandor2/statements/CDDiaryPage.h"

#include "platform/base/crt/WideNumber.h"
#include "tandor2/statements/CDDiary.h"

IMPLEMENT_DYNAMIC(CDDiaryPage, CxDialog)

CDDiaryPage::CDDiaryPage() : CxDialog(0u, nullptr) {}

CDDiaryPage::~CDDiaryPage() = default;

CDDiary* CDDiaryPage::GetDiary() {
    return CDDiary::FindOf(this);
}

void CDDiaryPage::FollowReadOnly(CGridCtrl& grid, int bReadOnly) {
    grid.SetGridReadOnly(bReadOnly);
    // The grid takes its flag even before the page has a window; there are no child controls to
    // disable then.
    if (GetSafeHwnd() == nullptr)
        return;
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr; pChild = pChild->GetNextWindow(GW_HWNDNEXT))
        if (pChild->m_hWnd != grid.GetSafeHwnd())
            pChild->EnableWindow(bReadOnly == 0 ? TRUE : FALSE);
}

void CDDiaryPage::FollowDiaryReadOnly(CGridCtrl& grid) {
    CDDiary* pDiary = GetDiary();
    if (pDiary != nullptr && pDiary->isReadOnly())
        FollowReadOnly(grid, 1);
}

CString CDDiaryPage::GetReportIDText() {
    CDDiary* pDiary = GetDiary();
    // Only digits reach the statements: the key is a number or nothing.
    const CString id = pDiary != nullptr ? pDiary->GetStatementID() : CString(u"-1");
    CString text;
    // The "-1" of an unsaved statement stays -1; text without a leading number becomes 0.
    text.Format(u"%d", _wtoi(id.GetString()));
    return text;
}

CString CDDiaryPage::GetVedIDText() const {
    CString text;
    text.Format(u"%d", nVedID);
    return text;
}
