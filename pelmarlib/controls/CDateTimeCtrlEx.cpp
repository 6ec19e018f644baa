/*
 * Adds form services to the system date picker. The constructor sets up the co-window part and
 * registers the object with the application, the destructor takes it out again, and a date change
 * goes through SetModify.
 */
#include "pelmarlib/controls/CDateTimeCtrlEx.h"

#include "pelmarlib/app/PelmarApp.h"

IMPLEMENT_DYNAMIC(CDateTimeCtrlEx, CDateTimeCtrl)

BEGIN_MESSAGE_MAP(CDateTimeCtrlEx, CDateTimeCtrl)
ON_NOTIFY_REFLECT_EX(DTN_DATETIMECHANGE, &CDateTimeCtrlEx::OnDtnDatetimechange)
END_MESSAGE_MAP()

CDateTimeCtrlEx::CDateTimeCtrlEx() {
    InitCoWnd(this, kCoWndControl | kCoWndDefault);
    if (g_pThisAPP != nullptr)
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(this));
}

CDateTimeCtrlEx::~CDateTimeCtrlEx() {
    // Destroyed here while this class's part still exists, and only if the window still belongs to
    // this object.
    if (m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnmapObj2Base(this);
}

BOOL CDateTimeCtrlEx::isDateValid() {
    COleDateTime date;
    return GetTime(date);
}

CxOleDateTime CDateTimeCtrlEx::GetDate() {
    COleDateTime date;
    if (GetTime(date))
        return CxOleDateTime(date);
    CxOleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
}

void CDateTimeCtrlEx::SetDate(CxOleDateTime date) {
    // A null date has a status other than valid, so it takes this branch too.
    if (date.GetStatus() != COleDateTime::valid)
        SetWindowText(u"");
    else
        SetTime(static_cast<const COleDateTime&>(date));
}

BOOL CDateTimeCtrlEx::OnDtnDatetimechange(NMHDR*, LRESULT* pResult) {
    SetModify(TRUE);
    if (pResult != nullptr)
        *pResult = 0;
    return FALSE;
}
