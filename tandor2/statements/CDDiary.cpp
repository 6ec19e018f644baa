#include "tandor2/statements/CDDiary.h"

#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/DXRecord.h"

IMPLEMENT_DYNAMIC(CDDiary, CxSQLEditForm)

CDDiary::CDDiary(UINT nIDTemplate) : CxSQLEditForm(nIDTemplate) {}

CDDiary::~CDDiary() = default;

CString CDDiary::GetStatementID() const {
    CDXRecord* pRecord = GetDXRecord();
    return pRecord != nullptr ? pRecord->GetDXIndex() : CString(u"-1");
}

CDDiary* CDDiary::FindOf(CWnd* pPage) {
    return dynamic_cast<CDDiary*>(GetParentWindow(pPage, RUNTIME_CLASS(CDDiary)));
}
