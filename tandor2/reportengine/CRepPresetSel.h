#pragma once
// The prepared-reports dialog of the visit reports: the version 1 presets, chosen with "Выбрать",
// made, changed and removed through the version 1 editor, and shown as XML when debugging is on.

#include "pelmarlib/forms/CxDialog.h"
#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reportengine/CRepPresetSelList.h"

constexpr UINT IDD_REPPRESETSEL = 7350;
constexpr UINT IDC_REPPRESETSEL_LIST = 5004;
constexpr UINT ID_PRESET_XML = 6579;

class CRepPresetSel : public CxDialog {
    DECLARE_DYNAMIC(CRepPresetSel)
public:
    // The catalogue is handed on to the editor; not owned.
    explicit CRepPresetSel(CPresetColumnCatalogue* pColumns, CWnd* pParent = nullptr);
    ~CRepPresetSel() override;

    // The row selected when the dialog was closed with "Выбрать", -1 for none.
    int GetChosenIndex() const { return m_nChosen; }
    CRepPresetSelList& GetList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnFloatingInit(UINT nFlag) override;

private:
    void UpdateButtons();
    // Runs the editor on the preset; refills the list after OK.
    void Edit(xTNReportPresets::xTNRepPreset& preset);
    void Remove();
    void ShowXML();

    CPresetColumnCatalogue* m_pColumns;
    CRepPresetSelList m_list;
    int m_nChosen = -1;
};
