/*
 * Sets up a dialog's slider and mirrors its position as a level name, reading the position back
 * from the control each time.
 */
#include "dbcore/backup/CompressionLevelSlider.h"

#include "dbcore/backup/BackupSettings.h"
#include "platform/afx/CWnd.h"
#include "platform/win/controls/TrackbarStyles.h"

void CompressionLevelSlider::Init(CWnd* pDialog, int nLevel) {
    CWnd* pSlider = pDialog != nullptr ? pDialog->GetDlgItem(int(m_nSliderID)) : nullptr;
    if (pSlider == nullptr)
        return;
    pSlider->SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 9));
    pSlider->SendMessage(TBM_SETTICFREQ, 1);
    pSlider->SendMessage(TBM_SETPOS, TRUE, nLevel);
    // Differs from every level Refresh accepts, so the name is written even when Init runs again
    // at the same level.
    m_nShown = -1;
    Refresh(pDialog);
}

int CompressionLevelSlider::GetLevel(CWnd* pDialog) const {
    CWnd* pSlider = pDialog != nullptr ? pDialog->GetDlgItem(int(m_nSliderID)) : nullptr;
    return pSlider != nullptr ? static_cast<int>(pSlider->SendMessage(TBM_GETPOS)) : -1;
}

void CompressionLevelSlider::Refresh(CWnd* pDialog) {
    const int nLevel = GetLevel(pDialog);
    // A negative level also covers a null pDialog, which is used below.
    if (nLevel < 0 || nLevel == m_nShown)
        return;
    m_nShown = nLevel;
    pDialog->SetDlgItemText(int(m_nNameID), GetCompressName(nLevel));
}
