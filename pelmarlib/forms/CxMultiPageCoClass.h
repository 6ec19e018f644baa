#pragma once
// Several records of one kind side by side in one form: one page (a dialog of one class) per record,
// the selected one shown on a place control of the host form, the others hidden. A selector (a
// combo listing the pages by title, with first, previous, next, last, new, correct and remove) moves
// between them. Ids are handed out 1, 2, 3, ... and never reused.

#include <map>
#include <memory>
#include <vector>

#include "pelmarlib/core/CBaseClass.h"
#include "platform/afx/CWnd.h"

class CxDialog;

constexpr UINT idMultiPageCoClass = 19157;

// Messages to page windows (wParam and lParam 0).
constexpr UINT WM_MULTIPAGE_HIDE = 32785;
constexpr UINT WM_MULTIPAGE_BEFORESHOW = 32786;
constexpr UINT WM_MULTIPAGE_SHOWN = 32787;

// The control that lists and selects the pages.
class CxMultiPageCoClassSelector {
public:
    virtual ~CxMultiPageCoClassSelector() = default;
    // -1 when no row is selected.
    virtual long MultiPageCoClass_GetRowID() = 0;
    virtual int MultiPageCoClass_SetTitle(long nID, LPCWSTR pszTitle, LPCWSTR pszDuplicatePattern) = 0;
    virtual void MultiPageCoClass_Select(long nID) = 0;
    // 0 when the row was not removed.
    virtual int MultiPageCoClass_Delete(long nID) = 0;
    virtual int MultiPageCoClass_Add(long nID, LPCWSTR pszTitle, LPCWSTR pszDuplicatePattern) = 0;
    virtual void MultiPageCoClass_MoveFirst() = 0;
    virtual void MultiPageCoClass_MoveLast() = 0;
    virtual void MultiPageCoClass_EnableChangeButton(int bEnable) = 0;
    virtual void MultiPageCoClass_UpdateControls() = 0;
};

class CxMultiPageCoClass : public virtual CBaseClass {
public:
    CxMultiPageCoClass();
    ~CxMultiPageCoClass() override;
    CxMultiPageCoClass(const CxMultiPageCoClass&) = delete;
    CxMultiPageCoClass& operator=(const CxMultiPageCoClass&) = delete;

    // ---- virtual operations, in slot order
    virtual void InitMultiPageCoClass(CxMultiPageCoClassSelector* pSelector, UINT nPlaceID,
                                      CRuntimeClass* pPageClass, int bAllowRemoveLast);
    // Asks first; 1 when the current page went.
    virtual int RemovePage();
    // The new page's id; it is neither created nor selected.
    virtual long AddPage();
    // Makes the current (read-only) page editable.
    virtual void EnableEdit();
    // Null: the current page.
    virtual void UpdatePageTitle(CxDialog* pPage);
    virtual void MultiPageCoClass_OnUpdate() {}
    virtual void MultiPageCoClass_OnSelect() { UpdatePageTitle(nullptr); }
    virtual void MultiPageCoClass_OnShow() {}
    virtual void MultiPageCoClass_OnRemovePage(long nID) { (void)nID; }

    int SelectPage(long nID);
    int SelectPage(CxDialog* pPage);
    CxDialog* GetPage(long nID) const;
    CxDialog* GetCurrentPage() const { return m_pCurrent; }
    long GetPageID(CxDialog* pPage) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // In the order the pages were added.
    std::vector<long> GetPageIDs() const;
    CxMultiPageCoClassSelector* GetSelector() const { return m_pSelector; }
    void Reset();
    void MoveFirst();
    void MoveLast();
    // Places the current page on the place control; the host calls it when it is sized.
    void MultiPageCoClass_OnSize();
    // Shows or hides the host's controls lying over the place control.
    void ShowHidePlaceControls(int nCmdShow);

    // 19157 the editor, 19147 its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    CWnd* HostWnd();

private:
    struct DATA {
        std::unique_ptr<CxDialog> pPage;
        long nID = 0;
    };

    CxMultiPageCoClassSelector* m_pSelector = nullptr;
    CxDialog* m_pCurrent = nullptr;
    std::map<long, DATA> m_pages;
    int m_bAllowRemoveLast = 0;
    UINT m_nPlaceID = 0;
    CRuntimeClass* m_pPageClass = nullptr;
    long m_nNextID = 1;
};
