#pragma once
// The dictionary editor: the user picks one of the application's dictionaries, types or loads its
// words one per line, gives a version and saves the dictionary. Lines are added to the words the
// dictionary holds; none is removed.

#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/controls/CComboBox.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/base/string/CString.h"

class CAutoCompleteManager;

// Dialog and control ids.
enum : UINT {
    IDD_AUTOCOMPLETE_EDIT = 5559,
    IDC_ACE_DICTIONARY = 5472,
    IDC_ACE_VERSION = 5473,
    IDC_ACE_WORDS = 5455,
    IDC_ACE_LOADCURRENT = 5462,
    IDC_ACE_INFOBAR = 5117,
    IDI_ACE_INFOBAR = 5547,
};

// A library dialog: its information bar (control 5117) shows the title and icon 5547.
class CAutoCompleteEditDlg : public CxDialog {
public:
    explicit CAutoCompleteEditDlg(CWnd* pParent = nullptr);

    // Text of the word edit can grow this long.
    static constexpr UINT kMaxWordsText = 0xA00000;

    CComboBox m_cbDictionary;
    CEdit m_edVersion;
    CEdit m_edWords;
    CString m_sVersion;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnBnClickedLoadcurrent();

private:
    void InitControls();
    void SaveWords(CDataExchange* pDX);
    // The chosen dictionary and its registry name; null when none is chosen.
    CAutoCompleteManager* GetChosen(CString* pName);

    bool m_bInitialized = false;
};
