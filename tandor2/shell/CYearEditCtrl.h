#pragma once
// The field for a year, typed as the year or as an age from which the year is computed: the edit
// part, a mode button ("+" or "-", the modes of xYearEnterMode) and a text showing the year and,
// in bold, the age. Bound to one integer field of the form's record, which holds the year or NULL.

#include "pelmarlib/controls/CxComboBase.h"
#include "platform/base/Types.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

class CDXX;
class CYearEditStatic;

constexpr UINT IDC_YEAREDIT_MODE = 5564;
constexpr UINT IDC_YEAREDIT_TEXT = 5118;

class CYearEditCtrl : public CxComboBase {
    DECLARE_DYNAMIC(CYearEditCtrl)
public:
    // GetAge when nothing is typed.
    static constexpr int kNoAge = -100000000;
    enum : int { kModeStartComaAge = 1, kModeLess100Age = 2 };

    CYearEditCtrl();
    ~CYearEditCtrl() override;

    // No drop-down list.
    void HideList() override {}
    void ShowList(int) override {}
    int Select(long) override { return 1; }
    int Select(LPCWSTR, int) override { return 1; }
    long GetRowID(int* pNotFound) override;
    // Nothing is chosen from elsewhere.
    void OnSelect(LONG, LPCWSTR) override {}
    void OnCreateButtons() override;
    // A typed age turns into its year on leaving the field.
    void OnKillChildFocus(CWnd* pNewFocus) override;
    void OnEditChange() override;
    virtual void ShowYearAge(int nYear, int nAge);

    int RestoreState() override;
    int StoreState() override;
    DX_RESULT SISSaveState(CxString& sValue) override;
    BOOL SISLoadState(LPCWSTR pszText) override;

    // Binds the field (flag bit 0: required); the mode is remembered under the state name.
    // Nonzero when loading.
    int DDX(CDXX* pDXX, UINT nID, LPCWSTR pszStateName, LPCWSTR pszField, DWORD dwFlags);

    // The year the typed text means (0 for none), by the local clock's year.
    int GetYear();
    // The age at the date's year (the current year without one); kNoAge for an empty field.
    int GetAge(const COleDateTime* pDate = nullptr);
    // 0 empties the field; the form is not marked modified.
    void SetYear(int nYear);
    void UpdateKeyText();
    int GetMode() const { return m_nMode; }
    void SetMode(int nMode);

    // The reading of a text in a mode, given the current year.
    static int YearFromText(const CString& text, int nMode, int nCurrentYear);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnKeyButton();
    void LayOut();
    CString EditText();
    void SetEditText(const CString& text);

    int m_nMode = kModeLess100Age;
    CYearEditStatic* m_pStatic = nullptr; // owned by the combo's parts
};
