#pragma once
// The page selector of the multi-record page editor on the data-bound combo: an element per page
// (id = page id, text = page title) and a row of buttons for first, previous, new data, correct,
// remove, next and last. It finds its editor as the co-window of its parent window.

#include <array>

#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/forms/CxMultiPageCoClass.h"

// The selector's own commands.
constexpr UINT ID_MULTIPAGE_NEWDATA = 5629;
constexpr UINT ID_MULTIPAGE_CORRECT = 5632;
// The edit action "remove" routed to the selector.
constexpr UINT ID_MULTIPAGE_REMOVE = 5617;

class CxComboMultiPageCoClassSelector : public CxComboList, public CxMultiPageCoClassSelector {
    DECLARE_DYNCREATE(CxComboMultiPageCoClassSelector)
public:
    CxComboMultiPageCoClassSelector() = default;

    long MultiPageCoClass_GetRowID() override { return GetRowID(nullptr); }
    int MultiPageCoClass_SetTitle(long nID, LPCWSTR pszTitle, LPCWSTR pszDuplicatePattern) override;
    void MultiPageCoClass_Select(long nID) override;
    int MultiPageCoClass_Delete(long nID) override;
    int MultiPageCoClass_Add(long nID, LPCWSTR pszTitle, LPCWSTR pszDuplicatePattern) override;
    void MultiPageCoClass_MoveFirst() override { OnFirst(); }
    void MultiPageCoClass_MoveLast() override { OnLast(); }
    void MultiPageCoClass_EnableChangeButton(int bEnable) override;
    void MultiPageCoClass_UpdateControls() override;

    void OnCreateButtons() override;
    // The combo tells its parent, then the editor shows the chosen page.
    void OnSelectDone() override;

    // Add, remove and correct, from the buttons and from the co-window commands.
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;

    // The editor of the parent window; null when the parent is none.
    CxMultiPageCoClass* GetEditor();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnAddPressed();
    void OnRemovePressed();
    void OnChangePressed();

private:
    void EnableButton(UINT nID, BOOL bEnable);

    std::array<CxIcon, 4> m_icons; // first, previous, next, last
};
