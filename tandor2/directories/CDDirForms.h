#pragma once
// The edit forms of the directories kept in the shared table dir: the frame every directory form
// shares (CDDirForm) and the plain forms of drugs, funding sources, project staff and service points.
// Each form writes its directory code into nDirType on save; a row of another directory opens
// read-only.

#include <initializer_list>

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CxComboList.h"

class CDXX;
class CEnum2;

// Controls every directory form has.
constexpr UINT IDC_DIR_INFOBAR = 5117;
constexpr UINT IDC_DIR_NAME = 5115;
constexpr UINT IDC_DIR_DESCRIPTION = 5116;
constexpr UINT IDC_DIR_HIDDEN = 5150;
constexpr UINT IDC_DIR_SEPARATOR = 5151;

// The editor of a directory tab: the form of the class in its document.
template <class Form> CDXForm* CreateDirForm(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    return CxSQLEditForm::CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, Form::GetThisClass());
}

class CDDirForm : public CxSQLEditForm {
    DECLARE_DYNAMIC(CDDirForm)
protected:
    // A null state name keeps no window state.
    CDDirForm(UINT nIDTemplate, LPCWSTR pszStateName);

    CString OnGetTitleField() override;

    // An edit bound to the column; with bComplete it offers the shared auto-completion dictionary.
    void DXText(CDXX& dx, UINT nID, LPCWSTR pszField, DWORD dwFlags, bool bComplete);
    // The directory code written on save; a row of another directory makes the form read-only.
    static void DXDirType(CDXX& dx, LONG nDirType);
    // A control object of the form takes its dialog item before the bindings by id give every
    // other item an object of its own.
    static void BindMember(CDXX& dx, CWnd& control, UINT nID);
    // The translated two-line text of the info bar with the form's icon.
    void ShowInfo(LPCWSTR pszText, LPCWSTR pszKey, UINT nIcon);
    // OK and Cancel at the bottom right, then the given anchors.
    void RegisterAnchors(std::initializer_list<std::pair<UINT, DWORD>> anchors);
};

// The current configuration language's list of the tag; never null.
CEnum2* DirConfigList(LPCWSTR pszTag);

class CDDirDrugs : public CDDirForm {
    DECLARE_DYNCREATE(CDDirDrugs)
public:
    CDDirDrugs();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxComboList m_type;
};

class CDDirDonors : public CDDirForm {
    DECLARE_DYNCREATE(CDDirDonors)
public:
    CDDirDonors();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxComboList m_project;
};

class CDDirWorkers : public CDDirForm {
    DECLARE_DYNCREATE(CDDirWorkers)
public:
    CDDirWorkers();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxComboList m_speciality;
};

class CDDirWorkPlace : public CDDirForm {
    DECLARE_DYNCREATE(CDDirWorkPlace)
public:
    CDDirWorkPlace();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxSqlComboList m_town;
};
