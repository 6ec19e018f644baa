#pragma once
// The choice among the translations a translation server offers: the languages of its list in a
// sorted combo box, the translations of the chosen language in a tree with check boxes ("kind
// (description)", checked for the kind "default" and for the application's own kind). "Загрузить"
// hands the checked lines to the form, whose worker downloads them. The form holds its lock while
// the dialog is open, so the server list stays as it was read.

#include <utility>
#include <vector>

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/lists/CxTreeCtrl.h"
#include "platform/afx/controls/CComboBox.h"
#include "platform/base/string/CString.h"

class CTrForm;

enum : UINT {
    IDD_TR_SELECT = 5598,
    IDC_TRSEL_LANGUAGE = 5477,
    IDC_TRSEL_TREE = 5415,
};

class CTrSelectTranslatesDlg : public CxDialog {
public:
    explicit CTrSelectTranslatesDlg(CTrForm* pForm);

    // The parts of a list line's file name "language.kind.description[.more]": the language with its
    // first letter in capitals, the kind in small letters, the description with blanks for
    // underscores and every word begun with a capital.
    static CString LanguageOf(const CString& sLine);
    static CString KindOf(const CString& sLine);
    static CString DescriptionOf(const CString& sLine);

    CComboBox m_cbLanguage;
    CxTreeCtrl m_tree;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillLanguages();
    // The translations of the selected language, in the order of the list.
    void FillTree();

    CTrForm* m_pForm;
    // Each item of the tree and the list line it shows, in the order they were added.
    std::vector<std::pair<HTREEITEM, CString>> m_items;
    bool m_bInitialized = false;
};
