#pragma once
// The configurator: a tab form whose first page describes the configuration (name, owner, contact,
// telephone, e-mail, web site, comments) and whose further pages, added by the program, list
// configurable records with add, change and remove commands; two record dialogs; and the record data
// with a per-language part kept in a versioned archive form. The program derives its own form and
// pages from these classes and fills them.

#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxTabFormView.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "platform/base/string/CString.h"

class CArchive;

enum : UINT {
    IDD_CONFIGURATOR_FORM = 5446,
    IDC_CONFIGURATOR_TAB = 5012,
    IDD_CONFIGURATOR_BASE = 5660,
    IDC_CONFIGURATOR_NAME = 5659,
    IDC_CONFIGURATOR_ORGANISATION = 5447,
    IDC_CONFIGURATOR_CONTACT = 5449,
    IDC_CONFIGURATOR_PHONE = 5450,
    IDC_CONFIGURATOR_EMAIL = 5451,
    IDC_CONFIGURATOR_SITE = 5453,
    IDC_CONFIGURATOR_COMMENTS = 5454,
    IDD_CONFIGURATOR_LIST = 5661,
    IDC_CONFIGURATOR_LIST = 5004,
    IDD_CONFIGURATOR_EDITOR = 5658,
    IDC_CONFIGURATOR_LANGUAGE = 5005,
    IDC_CONFIGURATOR_CODE = 5168,
    IDC_CONFIGURATOR_TITLE = 5169,
    IDC_CONFIGURATOR_DESCRIPTION = 5116,
    IDC_CONFIGURATOR_REQUIRED = 5002,
    IDD_CONFIGURATOR_EDIT = 6466,
};

// The record commands of a list page.
constexpr UINT ID_CONFIGURATOR_CHANGE = 5615;
constexpr UINT ID_CONFIGURATOR_ADD = 5616;
constexpr UINT ID_CONFIGURATOR_REMOVE = 5617;

class CConfiguratorForm : public CxTabFormView {
    DECLARE_DYNCREATE(CConfiguratorForm)
public:
    CConfiguratorForm();

    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

protected:
    int IsUseOkToSelect() override { return 0; }
};

// The description page; the program's own page binds its edits.
class CConfiguratorBase : public CxDialog {
    DECLARE_DYNCREATE(CConfiguratorBase)
public:
    explicit CConfiguratorBase(CWnd* pParent = nullptr);

    UINT GetResourceID() override { return IDD_CONFIGURATOR_BASE; }
    void OnFloatingInit(UINT nFlag) override;
};

// A page listing records; the program's page fills the list and handles the commands.
class CConfiguratorList : public CxDialog {
    DECLARE_DYNCREATE(CConfiguratorList)
public:
    explicit CConfiguratorList(CWnd* pParent = nullptr);

    UINT GetResourceID() override { return IDD_CONFIGURATOR_LIST; }
    // Add always; change and remove only while a row is selected.
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override { (void)nID; }
    void OnFloatingInit(UINT nFlag) override;

    CHTMLListCtrl& GetList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CHTMLListCtrl m_list;
};

// The record parameters dialog: language, internal code, title, description, a required flag.
class CConfiguratorEditor : public CxDialog {
public:
    explicit CConfiguratorEditor(CWnd* pParent = nullptr) : CxDialog(IDD_CONFIGURATOR_EDITOR, pParent) {}
};

// The record editing dialog.
class CConfiguratorEdit : public CxDialog {
public:
    explicit CConfiguratorEdit(CWnd* pParent = nullptr) : CxDialog(IDD_CONFIGURATOR_EDIT, pParent) {}
};

// One language's texts of a record. Archive form: WORD version 1, then the three texts.
class CConfiguratorList_LangData {
public:
    CConfiguratorList_LangData() = default;
    CConfiguratorList_LangData(const CConfiguratorList_LangData&) = default;
    CConfiguratorList_LangData& operator=(const CConfiguratorList_LangData&) = default;

    // Any other version than 1 throws the translated "unsupported version" text as a CString.
    void Serialize(CArchive& ar);

    CString m_sLanguage;
    CString m_sTitle;
    CString m_sDescription;
};

// A record: two values and its texts by language (owned).
class CConfiguratorList_RecordData {
public:
    CConfiguratorList_RecordData() = default;
    CConfiguratorList_RecordData(const CConfiguratorList_RecordData&) = delete;
    CConfiguratorList_RecordData& operator=(const CConfiguratorList_RecordData&) = delete;

    LONG m_nCode = 0;
    LONG m_nFlags = 0;
    CxObjArray<CConfiguratorList_LangData*> m_langs;
};
