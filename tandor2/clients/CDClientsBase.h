#pragma once
// The card's first tab "Базовая информация": the client's own clientdata row with the code rules
// and the age limits, the warning when another client has the code, the dated client data as a
// page set of CDClientBaseChangesSub entries, and the relatives and partners (relat), all saved in
// the card's transaction.

#include <map>

#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "tandor2/clients/CDClientTabDyn.h"
#include "tandor2/shell/CYearEditCtrl.h"

constexpr UINT IDD_CLIENT_BASE = 5121;
constexpr UINT IDC_BASE_CODE = 5122;
constexpr UINT IDC_BASE_CODE_LABEL = 5155;
constexpr UINT IDC_BASE_OLD_CODE = 5205;
constexpr UINT IDC_BASE_BIRTH_YEAR = 5128;
constexpr UINT IDC_BASE_START_DATE = 5142;
constexpr UINT IDC_BASE_MALE = 5126;
constexpr UINT IDC_BASE_FEMALE = 5127;
constexpr UINT IDC_BASE_TRANS = 5203;
constexpr UINT IDC_BASE_ETHNICITY = 6729;
constexpr UINT IDC_BASE_RELIGION = 7515;
constexpr UINT IDC_BASE_AIDS_DATE = 6787;
constexpr UINT IDC_BASE_CLINIC = 7960;
constexpr UINT IDC_BASE_CAPTION = 5492;
constexpr UINT IDC_BASE_PLACE = 5140;
constexpr UINT IDC_BASE_RELATIVES = 6807;
constexpr UINT IDC_BASE_WARNING = 5118;
constexpr UINT IDC_BASE_COMMENT = 5114;

class CDClientsBase : public CxEditDialog, public CxMultiPageCoClass2, public CxAppQuery {
    DECLARE_DYNCREATE(CDClientsBase)
public:
    CDClientsBase();
    ~CDClientsBase() override;

    // The first rule the code breaks (length, sex letter, initials, month, year digits), or null.
    static LPCWSTR CheckCode(const CString& sCode, int nSex, int nBirthYear);
    // "<font color=red>..." in 5118, blinking, while another client has the code.
    void CheckCodeUnique();
    void RefreshRelList();
    void AddRel();
    void RemoveRel(int nClientID);

    int GetClientID();
    CDClients* GetClientCard();
    const std::map<int, LONG>& GetRelatives() const { return m_relatives; }
    CHTMLListCtrl& GetRelList() { return m_relList; }
    CHTMLStatic& GetWarning() { return m_warning; }
    CxComboMultiPageCoClassSelector& GetSelector() { return m_selector; }
    CDateTimeEditCtrl& GetDateCtrl() { return m_date; }
    CYearEditCtrl& GetYearCtrl() { return m_year; }

    UINT GetResourceID() override { return IDD_CLIENT_BASE; }
    int OnProcessURL(LPCWSTR pszURL) override;
    using CxEditDialog::OnProcessURL;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;
    void MultiPageCoClass_OnUpdate() override;
    void MultiPageCoClass_OnShow() override {}
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAfterInitDialog() override;
    void OnFloatingInit(UINT nFlag) override;
    // Shorter than its template (a card on a small screen), the tab scrolls rather than squeezing
    // the comment, which stretches with the bottom, to nothing.
    int IsAllowedScrollBar(int nBar) override { return nBar == SB_VERT ? 1 : 0; }
    int OnApply() override;
    int OnPreCommit() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SaveCode(CDXX& dx, int nSex);
    void SaveBirthYear(CDXX& dx);
    void LoadRelatives();
    void MakeHtmlControls();

    // Links clicked in the tab's HTML controls come back to the tab.
    class CLinks : public CPPHtmlDrawer_UrlProcessor {
    public:
        explicit CLinks(CDClientsBase* pTab) : m_pTab(pTab) {}
        BOOL ProcessUrl(LPCTSTR pszUrl) override { return m_pTab->OnProcessURL(pszUrl) ? TRUE : FALSE; }

    private:
        CDClientsBase* m_pTab;
    };

    CxComboMultiPageCoClassSelector m_selector;
    CDateTimeEditCtrl m_date;
    CDateTimeEditCtrl m_startDate;
    CDateTimeEditCtrl m_aidsDate;
    CYearEditCtrl m_year;
    CxComboList m_ethnicity;
    CxComboList m_religion;
    CxComboList m_clinic;
    CHTMLListCtrl m_relList;
    CHTMLStatic m_warning;
    CHTMLStatic m_codeLabel;
    CLinks m_links{this};
    CString m_sOldCode;
    // The linked clients, each with the organisation its stored link came from (0 for new ones).
    std::map<int, LONG> m_relatives;
    int m_bBuilt = 0;
};
