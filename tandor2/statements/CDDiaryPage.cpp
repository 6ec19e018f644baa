#include "tandor2/statements/CDDiaryPage.h"

#include "platform/base/crt/WideNumber.h"
#include "tandor2/statements/CDDiary.h"

IMPLEMENT_DYNAMIC(CDDiaryPage, CxDialog)

CDDiaryPage::CDDiaryPage() : CxDialog(0u, nullptr) {}

CDDiaryPage::~CDDiaryPage() = default;

CDDiary* CDDiaryPage::GetDiary() { return CDDiary::FindOf(this); }

CString CDDiaryPage::GetReportIDText() {
    CDDiary* pDiary = GetDiary();
    // Only digits reach the statements: the key is a number or nothing.
    const CString id = pDiary != nullptr ? pDiary->GetStatementID() : CString(u"-1");
    CString text;
    text.Format(u"%d", _wtoi(id.GetString()));
    return text;
}

CString CDDiaryPage::GetVedIDText() const {
    CString text;
    text.Format(u"%d", nVedID);
    return text;
}
