#pragma once
// The preset editors: CRepPresetEdit2 composes a version 2 preset from the report-field catalogue
// on five pages, CRepPresetEdit a version 1 preset from a visit report's column catalogue on two.
// Both save into the user's store: a title is required and may not be one another user preset or a
// predefined preset already has (titles compared as stored), a changed preset keeps its place, and
// a store that cannot be read is never written over.

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/lists/CxListSelOrder.h"
#include "pelmarlib/lists/CxListSelOrderTree.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/CRepPresetSelList.h"
#include "tandor2/shell/ReportPresets.h"

#include <memory>

constexpr UINT IDD_REPPRESETEDIT = 7353;
constexpr UINT IDD_REPPRESETEDIT_LIST = 7414;
constexpr UINT IDD_REPPRESETEDIT_GROUPING = 7416;
constexpr UINT IDD_REPPRESETEDIT_MORE = 7420;
constexpr UINT IDD_REPPRESETEDIT_TOT = 7355;
constexpr UINT IDD_REPPRESETEDIT_DET = 7356;
constexpr UINT IDC_REPPRESET_TITLE = 5115;
constexpr UINT IDC_REPPRESET_COMMENT = 5114;
constexpr UINT IDC_REPPRESET_PIVOT = 7417;
constexpr UINT IDC_REPPRESET_TABS = 5012;
constexpr UINT IDC_REPPRESET_FIELDS = 5004;
constexpr UINT IDC_REPPRESET_PERIOD = 7419;
constexpr UINT IDC_REPPRESET_GENERATE = 5211;
constexpr UINT IDC_REPPRESET_COLUMNS = 5166;

// The preset commands of the report views.
constexpr UINT ID_PRESET_NEW = 5616;
constexpr UINT ID_PRESET_CHANGE = 5615;
constexpr UINT ID_PRESET_REMOVE = 5617;

// ---- version 2

class CRepPresetEdit2 : public CxDialog {
    DECLARE_DYNAMIC(CRepPresetEdit2)
public:
    // The catalogue is the report-field catalogue unless one is given (not owned).
    CRepPresetEdit2(TNRepPresetEx2& preset, BOOL bReadOnly, CWnd* pParent = nullptr,
                    const CRepFieldArray* pCatalogue = nullptr);
    ~CRepPresetEdit2() override;

    // The title checked, the pages applied into the preset, a copy stored; the dialog stays open
    // when it fails.
    int Apply() override;

    TNRepPresetEx2& GetPreset() { return m_preset; }
    const CRepFieldArray& GetCatalogue() const { return *m_pCatalogue; }
    BOOL IsPresetReadOnly() const { return m_bPresetReadOnly; }
    CxTab& GetTabCtrl() { return m_tab; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAfterInitDialog() override;
    void OnFloatingInit(UINT nFlag) override;

private:
    TNRepPresetEx2& m_preset;
    BOOL m_bPresetReadOnly;
    CString m_sOpeningTitle;
    std::unique_ptr<CRFList> m_pOwnCatalogue;
    const CRepFieldArray* m_pCatalogue;
    CFlatEdit m_title;
    CFlatEdit m_comment;
    CxTab m_tab;
};

// A page of the version 2 editor: its editor is its parent window.
class CRepPresetEditPage2 : public CxDialog {
    DECLARE_DYNAMIC(CRepPresetEditPage2)
public:
    explicit CRepPresetEditPage2(UINT nIDTemplate) : CxDialog(nIDTemplate, nullptr) {}
    CRepPresetEdit2* GetEditor();

protected:
    void OnAfterInitDialog() override;
    void OnFloatingInit(UINT nFlag) override;
};

// A tree page: the fields of its usage with the groups above them, ticked and ordered after its id
// list of the preset.
class CRepPresetEditList : public CRepPresetEditPage2 {
    DECLARE_DYNAMIC(CRepPresetEditList)
public:
    CRepPresetEditList() : CRepPresetEditPage2(IDD_REPPRESETEDIT_LIST) {}

    void FillList(int nUsage, presets::xIDList* pTarget);
    CxListSelOrderTree& GetTree() { return m_tree; }
    const CxListSelOrderArray& GetEntries() const { return m_items; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Fills the page from the editor's preset.
    virtual void OnFillPage(TNRepPresetEx2& preset) = 0;
    virtual UINT GetTreeFlags() { return 0; }

    CxListSelOrderTree m_tree;
    CxListSelOrderArray m_items;
    presets::xIDList* m_pTarget = nullptr;
};

class CRepPresetEditList_SumGroupRows : public CRepPresetEditList {
    DECLARE_DYNCREATE(CRepPresetEditList_SumGroupRows)
protected:
    void OnFillPage(TNRepPresetEx2& preset) override { FillList(rfuSumRows, &preset.SumRows); }
    UINT GetTreeFlags() override { return kSelOrderSeparator | kSelOrderMultiple; }
};

class CRepPresetEditList_SumCols : public CRepPresetEditList {
    DECLARE_DYNCREATE(CRepPresetEditList_SumCols)
protected:
    void OnFillPage(TNRepPresetEx2& preset) override { FillList(rfuSumCols, &preset.SumCols2); }
};

class CRepPresetEditList_Details : public CRepPresetEditList {
    DECLARE_DYNCREATE(CRepPresetEditList_Details)
protected:
    void OnFillPage(TNRepPresetEx2& preset) override { FillList(rfuDetailed, &preset.Detailed); }
};

// The inner grouping: the grouping fields as a flat list.
class CRepPresetEdit_Grouping : public CRepPresetEditPage2 {
    DECLARE_DYNCREATE(CRepPresetEdit_Grouping)
public:
    CRepPresetEdit_Grouping() : CRepPresetEditPage2(IDD_REPPRESETEDIT_GROUPING) {}
    CxListSelOrder& GetList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CxListSelOrder m_list;
    CxListSelOrderArray m_items;
};

// How the period is split.
class CRepPresetEdit_More : public CRepPresetEditPage2 {
    DECLARE_DYNCREATE(CRepPresetEdit_More)
public:
    CRepPresetEdit_More() : CRepPresetEditPage2(IDD_REPPRESETEDIT_MORE) {}
    CxComboList& GetCombo() { return m_period; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxComboList m_period;
};

// The preset commands of a version 2 list: 5616 new always, 5615 change and 5617 remove while the
// selected row is a user preset. FALSE when the command is none of these or does not apply now;
// with bQuery TRUE nothing opens. Otherwise the editor runs (read-only for remove) over pParent;
// after OK the preset is removed (5617) and the list refilled keeping its checked title, and
// *pChanged is set. A cancelled editor leaves the list and the store as they were, and the command
// still counts as handled.
BOOL RunPresetCommand2(CRepPresetSelList2& list, UINT nCommand, BOOL bQuery, CWnd* pParent = nullptr,
                       BOOL* pChanged = nullptr);

// ---- version 1

// The columns a version 1 preset names: what a visit report offers (its column catalogue).
class CPresetColumnCatalogue {
public:
    // Usage bits of a column.
    enum : int { kDetailed = 1, kSummary = 2 };

    virtual ~CPresetColumnCatalogue() = default;
    virtual int GetColumnCount() = 0;
    virtual int GetColumnID(int nIndex) = 0;
    virtual CString GetColumnTitle(int nIndex) = 0;
    virtual int GetColumnUsage(int nIndex) = 0;
};

class CRepPresetEdit : public CxDialog {
    DECLARE_DYNAMIC(CRepPresetEdit)
public:
    // Neither is owned.
    CRepPresetEdit(CPresetColumnCatalogue* pColumns, xTNReportPresets::xTNRepPreset* pPreset,
                   CWnd* pParent = nullptr);
    ~CRepPresetEdit() override;

    int Apply() override;

    CPresetColumnCatalogue* GetColumns() { return m_pColumns; }
    xTNReportPresets::xTNRepPreset* GetPreset() { return m_pPreset; }
    CxTab& GetTabCtrl() { return m_tab; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAfterInitDialog() override;
    void OnFloatingInit(UINT nFlag) override;

private:
    CPresetColumnCatalogue* m_pColumns;
    xTNReportPresets::xTNRepPreset* m_pPreset;
    CString m_sOpeningTitle;
    CFlatEdit m_title;
    CFlatEdit m_comment;
    CxTab m_tab;
};

// A page of the version 1 editor: a "generate" box and the columns of its usage.
class CRepPresetEditPage1 : public CxDialog {
    DECLARE_DYNAMIC(CRepPresetEditPage1)
public:
    CRepPresetEditPage1(UINT nIDTemplate, int nUsage) : CxDialog(nIDTemplate, nullptr), m_nUsage(nUsage) {}
    CRepPresetEdit* GetEditor();
    CxListSelOrder& GetList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnFloatingInit(UINT nFlag) override;
    // The preset's list the page edits.
    virtual presets::xIDList& Target(xTNReportPresets::xTNRepPreset& preset) = 0;
    // Whether an unticked box empties the list.
    virtual bool EmptiesWhenOff() = 0;
    virtual UINT GetListFlags() { return 0; }
    void EnableList();

    int m_nUsage;
    CxListSelOrder m_list;
    CxListSelOrderArray m_items;
};

class CRepPresetEditTot : public CRepPresetEditPage1 {
    DECLARE_DYNCREATE(CRepPresetEditTot)
public:
    CRepPresetEditTot() : CRepPresetEditPage1(IDD_REPPRESETEDIT_TOT, CPresetColumnCatalogue::kSummary) {}

protected:
    presets::xIDList& Target(xTNReportPresets::xTNRepPreset& preset) override { return preset.Summary; }
    bool EmptiesWhenOff() override { return false; }
    UINT GetListFlags() override { return kSelOrderSeparator | kSelOrderMultiple; }
};

class CRepPresetEditDet : public CRepPresetEditPage1 {
    DECLARE_DYNCREATE(CRepPresetEditDet)
public:
    CRepPresetEditDet() : CRepPresetEditPage1(IDD_REPPRESETEDIT_DET, CPresetColumnCatalogue::kDetailed) {}

protected:
    presets::xIDList& Target(xTNReportPresets::xTNRepPreset& preset) override { return preset.Detailed; }
    bool EmptiesWhenOff() override { return true; }
};
