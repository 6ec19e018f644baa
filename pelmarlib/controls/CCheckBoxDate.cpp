/*
 * Adds a date field to the check box group and keeps its visibility in step with the check.
 * Clicks, enabling and loading all lead to OnCheckChange, which shows or hides the field, while
 * PlaceDate positions it on creation and on each resize. DX moves the pair to and from a record
 * field, using the same click path after a load.
 */
#include "pelmarlib/controls/CCheckBoxDate.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CDialog.h"

IMPLEMENT_DYNAMIC(CCheckBoxDate, CCheckBox)

BEGIN_MESSAGE_MAP(CCheckBoxDate, CCheckBox)
ON_BN_CLICKED(kCheckBoxCaptionID, &CCheckBoxDate::OnCaptionClicked)
END_MESSAGE_MAP()

namespace {

// The widest date text the field has to hold, with room for its button.
constexpr const char16_t* kDateSample = u"0000-0000-0000[ ]";

// Without an application object the text is returned untranslated.
CString EmptyFieldText() {
    constexpr LPCWSTR text = u"Поле не заполнено";
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(text, u"CCheckBoxDate::DX", TRUE))
                                 : CString(text);
}

} // namespace

CCheckBoxDate::CCheckBoxDate() = default;

CCheckBoxDate::~CCheckBoxDate() = default;

void CCheckBoxDate::PreSubclassWindow() {
    CCheckBox::PreSubclassWindow();
    if (m_date.m_hWnd == nullptr) {
        const CRect rc(m_ptCaption.x, m_ptCaption.y, m_ptCaption.x + 5, m_ptCaption.y + 5);
        m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rc, this, static_cast<UINT>(-1));
    }
    if (m_date.m_hWnd != nullptr) {
        // Typing a date modifies the form the group belongs to.
        m_date.SetCoParent(this);
        const LRESULT font = CxButton::WindowProc(WM_GETFONT, 0, 0);
        m_date.SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        PlaceDate();
    }
    // The base has already made this call, but m_date did not exist then and it returned early.
    // This one sets the field's first visibility.
    OnCheckChange();
}

void CCheckBoxDate::PlaceDate() {
    CRect rc;
    GetWindowRect(&rc);
    SIZE size{};
    {
        CWindowDC dc(this);
        ::GetTextExtentPoint32(dc.m_hDC, kDateSample, CString(kDateSample).GetLength(), &size);
    }
    const int cx = size.cx + ::GetSystemMetrics(SM_CXFRAME);
    const int cy = size.cy + ::GetSystemMetrics(SM_CYFRAME);
    CRect place;
    // Worked out in screen coordinates and converted at the end. With a frame right edge of 500, a
    // caption offset of 9 and a width of 110, the field spans 381 to 491.
    place.right = rc.right - m_ptCaption.x;
    place.left = place.right - cx;
    place.top = rc.top;
    place.bottom = place.top + cy;
    ScreenToClient(&place);
    m_date.MoveWindow(&place, TRUE);
}

void CCheckBoxDate::OnCheckChange() {
    if (m_date.m_hWnd == nullptr || !::IsWindow(m_date.m_hWnd))
        return;
    const bool show =
        m_check.m_hWnd != nullptr && m_check.GetCheck() != BST_UNCHECKED && m_check.IsWindowEnabled();
    if (show) {
        m_date.ShowWindow(SW_SHOW);
        return;
    }
    // Visibility must be read before hiding; a field that was not on screen needs no repaint.
    const bool wasVisible = m_date.IsWindowVisible() != FALSE;
    m_date.ShowWindow(SW_HIDE);
    // The frame line under the field is the parent's to paint again.
    CWnd* pParent = GetParent();
    if (wasVisible && pParent != nullptr) {
        CRect rc;
        m_date.GetWindowRect(&rc);
        pParent->ScreenToClient(&rc);
        pParent->InvalidateRect(&rc, TRUE);
    }
}

LRESULT CCheckBoxDate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base goes first because on WM_ENABLE it enables or disables the caption, and
    // OnCheckChange then reads that state.
    const LRESULT result = CCheckBox::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && m_date.m_hWnd != nullptr)
        PlaceDate();
    else if (message == WM_ENABLE)
        OnCheckChange();
    return result;
}

void CCheckBoxDate::OnCaptionClicked() {
    CCheckBox::OnCaptionClicked();
    // The base call has already shown or hidden the field, so a visible one means a ticked box. A
    // valid date is kept; only a missing or invalid one is replaced.
    if (m_date.m_hWnd == nullptr || !m_date.IsWindowVisible() || m_date.IsValidDate(nullptr))
        return;
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    m_date.SetDate(CxOleDateTime(now), 0);
}

void CCheckBoxDate::SetDate(const CxOleDateTime& date) {
    m_date.SetDate(date, 0);
}

CxOleDateTime CCheckBoxDate::GetDate() {
    return m_date.GetDate();
}

BOOL CCheckBoxDate::DX(CDXX* pDXX, UINT nIDC, LPCWSTR pszField) {
    const bool bLoad = DDX(pDXX->GetDataExchange(), nIDC, *this, nullptr) != 0;
    if (bLoad) {
        const CString sValue = pDXX->SFieldValue(pszField, u"");
        CxOleDateTime date;
        if (!sValue.IsEmpty() && date.ParseDateTime(sValue, 0, LANG_USER_DEFAULT) &&
            date.GetStatus() == COleDateTime::valid) {
            // BM_SETCHECK sends no BN_CLICKED, so the click handler is called by hand to show the
            // field. The date is set before that, otherwise the handler could fill in the current
            // time.
            SendMessage(BM_SETCHECK, BST_CHECKED);
            SetDate(date);
            OnCaptionClicked();
        }
        if (m_date.m_hWnd != nullptr)
            m_date.SetDrawFlags(8, 8);
        return TRUE;
    }
    if (SendMessage(BM_GETCHECK) == BST_UNCHECKED) {
        pDXX->SetField(pszField, static_cast<LPCWSTR>(nullptr));
        return FALSE;
    }
    const CxOleDateTime date = GetDate();
    if (date.GetStatus() != COleDateTime::valid)
        pDXX->Fail(&m_date, EmptyFieldText().GetString());
    // 5 March 2024 is stored as 2024-03-05.
    pDXX->SetField(pszField, static_cast<LPCWSTR>(date.Format(u"%Y-%m-%d").GetString()));
    return FALSE;
}
