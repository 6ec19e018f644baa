/*
 * Answers an auto-complete edit with words taken from the tree's own item texts. When the edit
 * changes, the whole tree is walked, each text is scored against the typed one, and the hits are
 * handed to the control between ACCAddBegin and ACCAddDone. When a word is completed, it is
 * written back into the same edit window.
 */
#include "pelmarlib/lists/CxTreeQuickSearch.h"

#include "pelmarlib/config/CAutoCompleteControl.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/TextUtils.h"
#include "platform/afx/CWnd.h"

#include <functional>
#include <map>
#include <vector>

IMPLEMENT_DYNAMIC(CxTreeQuickSearch, CxTreeCtrl)

namespace {

CWnd* EditWindow(CAutoCompleteControl* pControl) {
    return pControl != nullptr ? static_cast<CWnd*>(pControl->GetBaseClass(idAutoCompleteEditWnd)) : nullptr;
}

} // namespace

CxTreeQuickSearch::CxTreeQuickSearch() = default;

BOOL CxTreeQuickSearch::ACCManagerCompleteWord(CAutoCompleteControl* pControl, LPCWSTR pszWord) {
    if (CWnd* pWnd = EditWindow(pControl); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
        pWnd->SetWindowText(pszWord != nullptr ? pszWord : u"");
    return TRUE;
}

BOOL CxTreeQuickSearch::OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) {
    (void)pszText;
    if (pControl == nullptr)
        return TRUE;
    CString sTyped;
    if (CWnd* pWnd = EditWindow(pControl); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
        pWnd->GetWindowText(sTyped);
    // Score -> texts in pre-order; the best score is offered first.
    std::map<int, std::vector<CString>, std::greater<int>> groups;
    // Each matching text is chained in tree order, the previous CRC being the seed of the next, so
    // matches beyond the word limit count too.
    UINT nFingerprint = 0xFFFFFFFFu;
    if (GetSafeHwnd() != nullptr) {
        for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
            const CString sText = GetItemText(h);
            const int nScore = SmartCompare(sText, sTyped);
            if (nScore <= 0)
                continue;
            groups[nScore].push_back(sText);
            nFingerprint = CalcCrc(sText.GetString(), nFingerprint);
        }
    }
    if (pControl->ACCAddBegin(pt, nFingerprint)) {
        int nOffered = 0;
        // With the default limit of 5 and groups of 3 and 4 texts, the first 3 and then 2 are
        // offered. The break leaves just the inner loop; later groups stop at their first text.
        for (const auto& [nScore, texts] : groups) {
            for (const CString& sText : texts) {
                if (nOffered >= m_nMaxWords)
                    break;
                pControl->ACCAddWord(sText);
                ++nOffered;
            }
        }
    }
    pControl->ACCAddDone();
    return TRUE;
}

int CxTreeQuickSearch::SetMaxWordsCount(int nCount) {
    const int nBefore = m_nMaxWords;
    m_nMaxWords = nCount;
    return nBefore;
}
