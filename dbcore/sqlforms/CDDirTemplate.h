#pragma once
// The directory of HTML document templates (table dirtemplates): a host loads templates from files
// whose "XML" section describes them, removes them, and asks for the template of a group, picking
// one when the group holds several. Loading and removal need right 1001 on object 18613.

#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "pelmarlib/core/CAccessClassSelfRegister.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/html/CHTMLListCtrl.h"

class CDXForm;
class CEnum;
class CxTable;

constexpr int kTemplatesAccessObject = 18613;
constexpr int kTemplatesAccessRight = 1001;

// One template of the picker: its text and its description.
struct DDTPL {
    CString sTemplate;
    CString sDescription;
};

// The template text of the group (its description through the third argument); empty when the group
// has none (a message names it by the enumeration) or the user cancels the picker.
CString GetTemplate(long nGroup, CEnum* pGroups, CString& sDescription);
// 1 when the user has the right and confirmed a folder; nothing is written.
int PublicateTemplates();
// The template groups the loader accepts; the host sets them before a file is loaded.
void SetDirTemplateEnum(CEnum* pGroups);

class CAccessClassSelfRegister_aoTemplates : public CAccessClassSelfRegister {
public:
    int GetAccessObjectID() override { return kTemplatesAccessObject; }
    void OnRegisterObjectRights() override;
};
extern CAccessClassSelfRegister_aoTemplates g_aoTemplates;

// The picker of one template among several: titles in bold with their comments in italics.
class CTPLSelectDialog : public CxDialog {
public:
    using Templates = CxMap<CString, DDTPL>;
    CTPLSelectDialog(Templates* pTemplates, CWnd* pParent = nullptr);
    CString GetSelected(CString& sDescription) const {
        sDescription = m_sDescription;
        return m_sTemplate;
    }
    CHTMLListCtrl m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    Templates* m_pTemplates; // not owned
    CString m_sTemplate;
    CString m_sDescription;
};

class CDDirTemplate : public CxDialog {
    DECLARE_DYNCREATE(CDDirTemplate)
public:
    class CxSQLListCtrlThis : public CxSQLListCtrl {};

    CDDirTemplate();
    static CDXForm* CreateDXForm_CDDirTemplate(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass* pClass);

    virtual CString OnGetTitleField();
    UINT GetResourceID() override;
    void OnFloatingInit(UINT nFlag) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;

    // What the button "Загрузить файл" does after the file dialog: 1 when the template was written.
    int LoadTemplateFile(LPCTSTR pszPath);
    // What the remove command does for a row: 1 when it was deleted.
    int RemoveTemplate(long nID);
    const CString& GetLastFile() const { return m_sLastFile; }

    CxSQLListCtrlThis m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnBnClickedLoad() {}
    void OnBnClickedLoad2();

private:
    CString m_sLastFile;
};
