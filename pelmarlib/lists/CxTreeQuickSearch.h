#pragma once
// A tree that is also the word source of an auto-complete edit: the edit's drop-down offers the
// texts of the tree's items that match what was typed, best matches first. Nothing is selected in
// the tree; a caller that wants the chosen item selected uses SelectItem(text).

#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/lists/CxTreeCtrl.h"

// The tree's CBaseClass is a virtual base and the manager's is its own: each part answers its own
// interface queries, so the second copy is wanted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
class CxTreeQuickSearch : public CxTreeCtrl, public CAutoCompleteManager {
    DECLARE_DYNAMIC(CxTreeQuickSearch)
public:
    CxTreeQuickSearch();

    // The typed text is read from the control's window; the argument is not used. 1.
    BOOL ACCManagerCompleteWord(CAutoCompleteControl* pControl, LPCWSTR pszWord) override;
    BOOL OnApplyAutoCompleteAdd() override { return TRUE; }
    BOOL OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) override;
    // The previous maximum.
    int SetMaxWordsCount(int nCount) override;

    // The tree learns, loads and saves nothing.
    void OnAddAutoCompleteWord(LPCWSTR pszWord) override { (void)pszWord; }
    BOOL OnCloseAutoCompleControl(CAutoCompleteControl* pControl) override {
        (void)pControl;
        return TRUE;
    }
    BOOL LoadDictionary(LPCWSTR pszName) override {
        (void)pszName;
        return TRUE;
    }
    BOOL SaveDictionary(LPCWSTR pszName) override {
        (void)pszName;
        return TRUE;
    }
    BOOL LoadToString(CString& sOut) override {
        sOut.Empty();
        return TRUE;
    }

    int GetMaxWordsCount() const { return m_nMaxWords; }

private:
    int m_nMaxWords = 5;
};
#pragma GCC diagnostic pop
