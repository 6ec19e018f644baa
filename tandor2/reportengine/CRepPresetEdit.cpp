/*
 * Defines and registers the dialogs for editing report presets and implements the editors of both
 * preset versions, with their tab pages. An editor fills its tabs on the first load, and the pages
 * find it through their parent window to read and write the preset it holds. On OK, Apply checks
 * the title, loads the stored list afresh, lets the pages save, and puts a copy of the preset into
 * that list through PutIntoStore before saving it. RunPresetCommand2 opens the version 2 editor
 * for the list's new, change and remove commands and reloads the list afterwards.
 */
#include "tandor2/reportengine/CRepPresetEdit.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/Tips.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <iterator>

namespace {

// Dialog templates may name the system control classes by these predefined atoms instead of by
// string.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// DS_CONTROL lets a page act as a child of the editor, with the Tab key moving through its
// controls. WS_VISIBLE is left out, so a page is not shown merely by being created.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL | DS_SETFONT;

// The version 2 editor; the version 1 editor shares the template and leaves the pivot box hidden.
const DLGITEMTEMPLATE kEditItems[] = {
    {kStatic, u"Название набора:", 0xFFFF, kChild, 0, 7, 9, 70, 8},
    {kEdit, u"", IDC_REPPRESET_TITLE, kEditStyle, 0, 80, 7, 333, 13},
    {kStatic, u"Комментарий:", 0xFFFF, kChild, 0, 7, 26, 70, 8},
    {kEdit, u"", IDC_REPPRESET_COMMENT, kEditStyle, 0, 80, 24, 333, 13},
    {kButton, u"Отчет для сводных таблиц MS Excel", IDC_REPPRESET_PIVOT,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 80, 41, 200, 10},
    {u"SysTabControl32", u"", IDC_REPPRESET_TABS, kChild | WS_TABSTOP, 0, 7, 56, 406, 282},
    {kStatic, u"* Эти поля могут приводить к дублированию количества клиентов", 0xFFFF, kChild, 0, 7, 342,
     406, 8},
    {kStatic,
     u"** Эти поля рассчитывают количество уникальных записей для заданной группировки (закладка "
     u"«Группировка»)",
     0xFFFF, kChild, 0, 7, 352, 406, 16},
    {kButton, u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 309, 372, 50, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 363, 372, 50, 14},
};
// Positions and sizes are in dialog units. The thick frame lets the user resize the window, and
// OnFloatingInit registers the controls that have to follow.
const DLGTEMPLATE kEditTemplate{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                    WS_THICKFRAME,
                                0,
                                0,
                                0,
                                420,
                                393,
                                u"Настройки отчета",
                                u"MS Shell Dlg",
                                8,
                                kEditItems,
                                std::size(kEditItems)};

// The static is created without WS_VISIBLE; its id is the one the page hands to m_tree.DX for the
// field tree.
const DLGITEMTEMPLATE kListItems[] = {
    {kStatic, u"", IDC_REPPRESET_FIELDS, WS_CHILD, 0, 4, 4, 396, 254},
};
const DLGTEMPLATE kListTemplate{
    kPageStyle, 0, 0, 0, 404, 262, nullptr, u"MS Shell Dlg", 8, kListItems, std::size(kListItems)};

const DLGITEMTEMPLATE kGroupingItems[] = {
    {kStatic, u"Внутренняя группировка:", 0xFFFF, kChild, 0, 4, 4, 200, 8},
    {kStatic, u"", IDC_REPPRESET_FIELDS, WS_CHILD, 0, 4, 14, 396, 232},
    {kStatic, u"*Если поля не выбраны, производится группировка по коду клиента", 0xFFFF, kChild, 0, 4, 250,
     396, 8},
};
const DLGTEMPLATE kGroupingTemplate{
    kPageStyle, 0, 0, 0, 404, 262, nullptr, u"MS Shell Dlg", 8, kGroupingItems, std::size(kGroupingItems)};

const DLGITEMTEMPLATE kMoreItems[] = {
    {kStatic, u"Разбивать отчет на периоды:", 0xFFFF, kChild, 0, 4, 6, 110, 8},
    {kEdit, u"", IDC_REPPRESET_PERIOD, kEditStyle, 0, 116, 4, 160, 13},
    {kStatic,
     u"*Для каждого периода будет проведен отдельных расчет основных таблиц, это может занять некоторое "
     u"время и "
     u"потребовать дополнительное место на сервере базы данных.",
     0xFFFF, kChild, 0, 4, 24, 396, 24},
};
const DLGTEMPLATE kMoreTemplate{
    kPageStyle, 0, 0, 0, 404, 262, nullptr, u"MS Shell Dlg", 8, kMoreItems, std::size(kMoreItems)};

// Uses the same control ids as the detailed template below and differs from it in the check box
// text alone, which is what lets CRepPresetEditPage1 serve both pages.
const DLGITEMTEMPLATE kTotItems[] = {
    {kButton, u"Генерировать итоговый отчет", IDC_REPPRESET_GENERATE, kChild | WS_TABSTOP | BS_AUTOCHECKBOX,
     0, 4, 4, 200, 10},
    {kStatic, u"", IDC_REPPRESET_COLUMNS, WS_CHILD, 0, 4, 18, 396, 240},
};
const DLGTEMPLATE kTotTemplate{kPageStyle,          0, 0, 0, 404, 262, nullptr, u"MS Shell Dlg", 8, kTotItems,
                               std::size(kTotItems)};
const DLGITEMTEMPLATE kDetItems[] = {
    {kButton, u"Генерировать детальный отчет", IDC_REPPRESET_GENERATE, kChild | WS_TABSTOP | BS_AUTOCHECKBOX,
     0, 4, 4, 200, 10},
    {kStatic, u"", IDC_REPPRESET_COLUMNS, WS_CHILD, 0, 4, 18, 396, 240},
};
const DLGTEMPLATE kDetTemplate{kPageStyle,          0, 0, 0, 404, 262, nullptr, u"MS Shell Dlg", 8, kDetItems,
                               std::size(kDetItems)};

using platform::DialogRegistration;
using platform::ResourceModuleKind;
// Static objects of one file are initialised in the order of their definition, so the class atoms,
// item arrays and templates have to stay above these registrations.
const DialogRegistration s_edit(u"tandor2", ResourceModuleKind::Program, IDD_REPPRESETEDIT, kEditTemplate);
const DialogRegistration s_list(u"tandor2", ResourceModuleKind::Program, IDD_REPPRESETEDIT_LIST,
                                kListTemplate);
const DialogRegistration s_grouping(u"tandor2", ResourceModuleKind::Program, IDD_REPPRESETEDIT_GROUPING,
                                    kGroupingTemplate);
const DialogRegistration s_more(u"tandor2", ResourceModuleKind::Program, IDD_REPPRESETEDIT_MORE,
                                kMoreTemplate);
const DialogRegistration s_tot(u"tandor2", ResourceModuleKind::Program, IDD_REPPRESETEDIT_TOT, kTotTemplate);
const DialogRegistration s_det(u"tandor2", ResourceModuleKind::Program, IDD_REPPRESETEDIT_DET, kDetTemplate);

using reportconfig::Translate;

// Moves the focus to the control at fault, if one is given, and then queues the message. Without
// an application object there is nowhere to put the text and it is dropped.
void Report(CWnd* pFocus, const CString& text) {
    if (pFocus != nullptr)
        SetCtrlFocus(pFocus);
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

// Every direct child but OK and Cancel.
void DisableAllButClose(CWnd& dialog) {
    // Walks the siblings of the first child and does not descend further, so the controls inside a
    // page are not reached from the editor. The pages make the same call for themselves.
    for (CWnd* pChild = dialog.GetWindow(GW_CHILD); pChild != nullptr;
         pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        const int nID = pChild->GetDlgCtrlID();
        if (nID != IDOK && nID != IDCANCEL)
            pChild->EnableWindow(FALSE);
    }
}

// The stored list takes the edited preset: in the place of the entry with the opening title (the
// last one, the one the lists show), else at the end. A preset given a new title may not take one
// that another user preset or a predefined preset has: such a title would run or remove a
// different preset than the one the list shows.
template <class Store, class Config, class Preset>
bool PutIntoStore(Store& store, const Preset& preset, const CString& opening, CWnd* pTitle, LPCTSTR pszKey) {
    // Both titles are brought to their stored form before comparing; otherwise a difference that
    // storing removes would count as a new title.
    const CString title = presets::StoredTitle(preset.Title);
    const CString openingTitle = presets::StoredTitle(opening);
    // A preset that keeps its title is not checked for clashes, so it can still be saved when the
    // list already holds duplicates of it. A new preset opens with an empty title, so its title is
    // always checked.
    const bool bRetitled = title != openingTitle;
    Config config;
    bool bClash = false;
    if (bRetitled) {
        // The predefined presets matter only for the clash check, so they are loaded just for a
        // changed title.
        presets::LoadConfigList(config);
        bClash = config.FindTitle(title) >= 0;
    }
    int nAt = -1;
    // Runs to the end because it looks for a clash anywhere and for the last match of the opening
    // title. With the stored titles A, B, A and the opening title A, nAt ends at 2.
    for (INT_PTR i = 0; i < store.m_Presets.GetSize(); ++i) {
        const CString stored = presets::StoredTitle(store.m_Presets[i].Title);
        if (bRetitled && stored == title)
            bClash = true;
        if (stored == openingTitle)
            nAt = static_cast<int>(i);
    }
    // Leaves before the list is changed; the caller then does not save, and the editor can report
    // the clash at the title box.
    if (bClash) {
        CxString message(Translate(u"Запись с именем <b>'{name}'</b> уже есть в базе", pszKey));
        // The message contains markup, so the user's title has to be escaped before it is
        // inserted.
        const CString name = SafeHTML(title);
        message.StrTr(u"{name}", name.GetString());
        Report(pTitle, CString(message));
        return false;
    }
    // Taken by a new preset, and also by one whose entry is no longer in the store by the time it
    // is saved.
    if (nAt < 0) {
        store.m_Presets.Add(preset);
    } else {
        store.m_Presets[nAt] = preset;
    }
    return true;
}

} // namespace

// ---- the version 2 editor

IMPLEMENT_DYNAMIC(CRepPresetEdit2, CxDialog)

CRepPresetEdit2::CRepPresetEdit2(TNRepPresetEx2& preset, BOOL bReadOnly, CWnd* pParent,
                                 const CRepFieldArray* pCatalogue)
    : CxDialog(IDD_REPPRESETEDIT, pParent), m_preset(preset), m_bPresetReadOnly(bReadOnly),
      m_pCatalogue(pCatalogue) {
    // A catalogue passed in is only borrowed and has to outlive the dialog. Without one the editor
    // builds its own and keeps it as a member, since the pages go on asking for it.
    if (m_pCatalogue == nullptr) {
        m_pOwnCatalogue = std::make_unique<CRFList>();
        m_pCatalogue = m_pOwnCatalogue.get();
    }
    SetTitle(Translate(u"Настройки отчета", u"CRepPresetEdit2::CRepPresetEdit2"));
}

CRepPresetEdit2::~CRepPresetEdit2() = default;

void CRepPresetEdit2::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_REPPRESET_TITLE, m_title);
    DDX(pDX, IDC_REPPRESET_COMMENT, m_comment);
    DDX(pDX, IDC_REPPRESET_TABS, m_tab);
    // On saving, only the exchange above runs here; Apply reads the title, the comment and the
    // pivot box straight from the controls.
    if (pDX->m_bSaveAndValidate)
        return;
    // The first load adds the tabs and records the title the preset is stored under. A later
    // refresh must do neither, or the tabs would double and PutIntoStore could look for the wrong
    // entry.
    if (m_tab.GetItemCount() == 0) {
        m_sOpeningTitle = m_preset.Title;
        m_tab.AddTab(Translate(u"Итоговый отчет, группировка", u"msgSumGroupByRows"),
                     RUNTIME_CLASS(CRepPresetEditList_SumGroupRows));
        m_tab.AddTab(Translate(u"Итоговый отчет, колонки", u"msgSumGroupColumns"),
                     RUNTIME_CLASS(CRepPresetEditList_SumCols));
        m_tab.AddTab(Translate(u"Детальный отчет", u"msgDetReport"),
                     RUNTIME_CLASS(CRepPresetEditList_Details));
        m_tab.AddTab(Translate(u"Прочее", u"msgMoreReportData"), RUNTIME_CLASS(CRepPresetEdit_More));
        m_tab.AddTab(Translate(u"Группировка", u"msgGroupReportData"),
                     RUNTIME_CLASS(CRepPresetEdit_Grouping));
    }
    SetDlgItemText(IDC_REPPRESET_TITLE, m_preset.Title);
    SetDlgItemText(IDC_REPPRESET_COMMENT, m_preset.Comment);
    // Any nonzero mode shows as checked, and Apply writes back 1 or 0.
    CheckDlgButton(IDC_REPPRESET_PIVOT, m_preset.PivotMode != 0 ? BST_CHECKED : BST_UNCHECKED);
    m_title.SetDrawFlags(8, 8);
}

void CRepPresetEdit2::OnAfterInitDialog() {
    CxDialog::OnAfterInitDialog();
    // Opens the first tab only when none is current yet, so a selection already made is kept.
    if (m_tab.GetItemCount() > 0 && m_tab.GetCurrentIndex() < 0)
        m_tab.SetCurSel(0);
    // OK stays enabled in a read-only editor because the remove command uses it as the
    // confirmation.
    if (m_bPresetReadOnly)
        DisableAllButClose(*this);
}

void CRepPresetEdit2::OnFloatingInit(UINT nFlag) {
    // The controls are registered for nFlag 0 alone and before the base class handles the call.
    // The value 15 joins all four bits of which the other controls set a part.
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_TITLE, 1 | 4 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_COMMENT, 1 | 4 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_TABS, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 2 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 2 | 8));
    }
    CxDialog::OnFloatingInit(nFlag);
}

// Returns 1 only after the store has been saved, and 0 for every refusal or failure. The order
// matters: the title check comes first as it needs no loading, and the list is changed only after
// the pages have saved.
int CRepPresetEdit2::Apply() {
    CWnd* pTitle = GetDlgItem(IDC_REPPRESET_TITLE);
    CString title;
    GetDlgItemText(IDC_REPPRESET_TITLE, title);
    const LPCTSTR pszKey = u"CRepPresetEdit2::Apply";
    if (presets::StoredTitle(title).IsEmpty()) {
        Report(pTitle, Translate(u"Имя отчета обязательное поле", pszKey));
        return 0;
    }
    TNReportPresets2Ex store;
    if (!store.Load()) {
        // Writing back what could be read would drop every preset after the fault.
        Report(nullptr,
               Translate(u"Не удалось загрузить предыдущие заготовки отчетов.", u"msgCantLoadOldReports"));
        return 0;
    }
    // Has to come before the copy below: the pages save into m_preset, so an earlier copy would
    // miss their changes.
    if (!CxDialog::Apply())
        return 0;
    // Title, comment and pivot mode go into this copy, so a refused title does not change the one
    // in m_preset.
    xTNReportPresets2::xTNRepPreset2 preset(m_preset);
    preset.Title = presets::StoredTitle(title);
    preset.PivotMode = IsDlgButtonChecked(IDC_REPPRESET_PIVOT) == BST_CHECKED ? 1 : 0;
    GetDlgItemText(IDC_REPPRESET_COMMENT, preset.Comment);
    if (!PutIntoStore<TNReportPresets2Ex, xTNReportPresets2>(store, preset, m_sOpeningTitle, pTitle, pszKey))
        return 0;
    return store.Save() ? 1 : 0;
}

// ---- the version 2 pages

IMPLEMENT_DYNAMIC(CRepPresetEditPage2, CxDialog)

CRepPresetEdit2* CRepPresetEditPage2::GetEditor() {
    // Relies on the page being a direct child of the editor and not of the tab control. Under any
    // other parent the result is null, which the callers check.
    return dynamic_cast<CRepPresetEdit2*>(GetParent());
}

void CRepPresetEditPage2::OnAfterInitDialog() {
    CxDialog::OnAfterInitDialog();
    // The editor disables its own direct children only, so each page has to lock its controls
    // itself, whenever it is created.
    if (CRepPresetEdit2* pEditor = GetEditor(); pEditor != nullptr && pEditor->IsPresetReadOnly())
        DisableAllButClose(*this);
}

void CRepPresetEditPage2::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_FIELDS, 15));
    CxDialog::OnFloatingInit(nFlag);
}

IMPLEMENT_DYNAMIC(CRepPresetEditList, CRepPresetEditPage2)
IMPLEMENT_DYNCREATE(CRepPresetEditList_SumGroupRows, CRepPresetEditList)
IMPLEMENT_DYNCREATE(CRepPresetEditList_SumCols, CRepPresetEditList)
IMPLEMENT_DYNCREATE(CRepPresetEditList_Details, CRepPresetEditList)

void CRepPresetEditList::FillList(int nUsage, presets::xIDList* pTarget) {
    // Rebuilds the tree's items for one usage and remembers pTarget, the list in which the save
    // pass will store the selection. Without an editor the tree stays empty.
    m_items.RemoveAll();
    m_pTarget = pTarget;
    CRepPresetEdit2* pEditor = GetEditor();
    if (pEditor == nullptr)
        return;
    // The fields of the usage and every group above them, however deep, each once.
    for (CRepField* pField : GetPageNodes(pEditor->GetCatalogue(), nUsage)) {
        const int nID = pField->GetFieldID();
        // The last argument marks folders. The bit is set in the fixed folders, such as 0x2000006,
        // and in the referral type folders, such as 0xA000003, but not in a material group field
        // such as 0x4000007, which passes 0.
        m_items.Add(new CxListSelOrder_Struct(pField->GetFieldTitle(), static_cast<UINT>(nID), 0,
                                              static_cast<UINT>(pField->GetParentID()),
                                              (nID & rfFolderBit) != 0 ? 1 : 0));
    }
    // The items are handed over before the stored ids are loaded, so that the ids have entries to
    // refer to.
    m_tree.SetListArray(&m_items);
    if (pTarget != nullptr)
        m_tree.LoadFromXMLIDArray(pTarget->m_Items);
}

// On loading, the flags are set before the control exchange, and OnFillPage then chooses the usage
// and target through FillList. On saving, the selection goes into the target that fill left
// behind; while there is none, nothing is written.
void CRepPresetEditList::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate)
        m_tree.SetFlags(GetTreeFlags());
    m_tree.DX(pDX, IDC_REPPRESET_FIELDS, &m_items);
    CRepPresetEdit2* pEditor = GetEditor();
    if (pEditor == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate)
        OnFillPage(pEditor->GetPreset());
    else if (m_pTarget != nullptr)
        m_tree.SaveToXMLIDArray(m_pTarget->m_Items);
}

IMPLEMENT_DYNCREATE(CRepPresetEdit_Grouping, CRepPresetEditPage2)

void CRepPresetEdit_Grouping::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    CRepPresetEdit2* pEditor = GetEditor();
    // The items are rebuilt before m_list.DX receives the array. For rfuGroup GetPageNodes returns
    // no parents, so the list is flat and the items carry no parent id.
    if (!pDX->m_bSaveAndValidate) {
        m_items.RemoveAll();
        if (pEditor != nullptr)
            for (CRepField* pField : GetPageNodes(pEditor->GetCatalogue(), rfuGroup))
                m_items.Add(new CxListSelOrder_Struct(pField->GetFieldTitle(),
                                                      static_cast<UINT>(pField->GetFieldID())));
    }
    m_list.DX(pDX, IDC_REPPRESET_FIELDS, &m_items);
    if (pEditor == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        m_list.SetListArray(&m_items);
        m_list.LoadFromXMLIDArray(pEditor->GetPreset().SumGroup.m_Items);
    } else {
        // Replaces the preset's grouping with the selection in the list.
        m_list.SaveToXMLIDArray(pEditor->GetPreset().SumGroup.m_Items);
    }
}

IMPLEMENT_DYNCREATE(CRepPresetEdit_More, CRepPresetEditPage2)

void CRepPresetEdit_More::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    m_period.DX(pDX, IDC_REPPRESET_PERIOD, nullptr, 0, nullptr);
    CRepPresetEdit2* pEditor = GetEditor();
    if (pEditor == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        // The choices are added once, however often the page is loaded. The element ids 0, 1 and 2
        // are the PeriodMode values themselves, so changing them would change the meaning of
        // stored presets.
        if (m_period.GetItemCount() == 0) {
            // Comes before the elements are added, to keep the default first and then months and
            // years, not alphabetical order.
            m_period.DisableSort();
            m_period.AddElement(0, Translate(u"Одним периодом, по-умолчанию", u"msgOnePeriod"));
            m_period.AddElement(1, Translate(u"Разбить по месяцам", u"msgPeriodPerMonth"));
            m_period.AddElement(2, Translate(u"Разбить по годам", u"msgPeriodPerYear"));
        }
        m_period.Select(static_cast<long>(pEditor->GetPreset().PeriodMode));
    } else {
        const long nChosen = m_period.GetRowID(nullptr);
        // A negative row id means nothing is chosen and is stored as 0, a single period.
        pEditor->GetPreset().PeriodMode = nChosen < 0 ? 0 : static_cast<int>(nChosen);
    }
}

// Calls CxDialog and not the page base class, because this page has no IDC_REPPRESET_FIELDS
// control to register.
void CRepPresetEdit_More::OnFloatingInit(UINT nFlag) {
    CxDialog::OnFloatingInit(nFlag);
}

// ---- the commands of the version 2 list

BOOL RunPresetCommand2(CRepPresetSelList2& list, UINT nCommand, BOOL bQuery, CWnd* pParent, BOOL* pChanged) {
    // Reset before the early returns, so every path but a confirmed dialog reports no change. The
    // function's own result is different: TRUE says that the command applies, even if the user
    // then cancels.
    if (pChanged != nullptr)
        *pChanged = FALSE;
    // A list without a window has no selection. New still works then, while change and remove need
    // a row.
    const int nRow = list.GetSafeHwnd() != nullptr ? list.GetSelectedItem() : -1;
    const TNRepPresetEx2* pRow = list.GetPreset(nRow);
    switch (nCommand) {
    case ID_PRESET_NEW:
        break;
    case ID_PRESET_CHANGE:
    case ID_PRESET_REMOVE:
        // Predefined presets can be neither changed nor removed.
        if (pRow == nullptr || pRow->RecordType == presets::kPredefined)
            return FALSE;
        break;
    default:
        return FALSE;
    }
    // A query only asks whether the command is available, so it ends before any dialog opens.
    if (bQuery)
        return TRUE;
    // The editor works on a copy: a failed apply leaves the pages' values in it, never in the list.
    TNRepPresetEx2 preset;
    // pRow cannot be null here: the switch has already refused change and remove without a row.
    if (nCommand != ID_PRESET_NEW)
        preset.Copy(*pRow);
    // Removing shows the preset read-only, and OK confirms the removal.
    CRepPresetEdit2 editor(preset, nCommand == ID_PRESET_REMOVE, pParent);
    if (editor.DoModal2() != IDOK)
        return TRUE;
    // nRow was taken from the list as it stood before the dialog, so the deletion has to come
    // before the reload.
    if (nCommand == ID_PRESET_REMOVE)
        list.DeleteUserPreset(nRow);
    list.LoadList(-1);
    if (pChanged != nullptr)
        *pChanged = TRUE;
    return TRUE;
}

// ---- the version 1 editor

IMPLEMENT_DYNAMIC(CRepPresetEdit, CxDialog)

CRepPresetEdit::CRepPresetEdit(CPresetColumnCatalogue* pColumns, xTNReportPresets::xTNRepPreset* pPreset,
                               CWnd* pParent)
    : CxDialog(IDD_REPPRESETEDIT, pParent), m_pColumns(pColumns), m_pPreset(pPreset) {
    SetTitle(Translate(u"Настройки отчета", u"CRepPresetEdit::CRepPresetEdit"));
}

CRepPresetEdit::~CRepPresetEdit() = default;

void CRepPresetEdit::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_REPPRESET_TITLE, m_title);
    DDX(pDX, IDC_REPPRESET_COMMENT, m_comment);
    DDX(pDX, IDC_REPPRESET_TABS, m_tab);
    if (pDX->m_bSaveAndValidate)
        return;
    if (m_tab.GetItemCount() == 0) {
        // Recorded on the first load only, as in the version 2 editor. Without a preset the title
        // is empty and the edit boxes are left untouched, and Apply later refuses to save.
        m_sOpeningTitle = m_pPreset != nullptr ? m_pPreset->Title : CString();
        const LPCTSTR pszKey = u"CRepPresetEdit::DoDataExchange";
        m_tab.AddTab(Translate(u"Итоговый отчет", pszKey), RUNTIME_CLASS(CRepPresetEditTot));
        m_tab.AddTab(Translate(u"Детальный отчет", pszKey), RUNTIME_CLASS(CRepPresetEditDet));
    }
    if (m_pPreset != nullptr) {
        SetDlgItemText(IDC_REPPRESET_TITLE, m_pPreset->Title);
        SetDlgItemText(IDC_REPPRESET_COMMENT, m_pPreset->Comment);
    }
}

void CRepPresetEdit::OnAfterInitDialog() {
    CxDialog::OnAfterInitDialog();
    // The visit reports have no pivot layout.
    if (CWnd* pPivot = GetDlgItem(IDC_REPPRESET_PIVOT))
        pPivot->ShowWindow(SW_HIDE);
    if (m_tab.GetItemCount() > 0 && m_tab.GetCurrentIndex() < 0)
        m_tab.SetCurSel(0);
}

void CRepPresetEdit::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_TITLE, 1 | 4 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_COMMENT, 1 | 4 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_TABS, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 2 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 2 | 8));
    }
    CxDialog::OnFloatingInit(nFlag);
}

// Follows the same order as the version 2 Apply, with the title check, a fresh load, the pages'
// save, the copy and the store, but writes no pivot mode.
int CRepPresetEdit::Apply() {
    CWnd* pTitle = GetDlgItem(IDC_REPPRESET_TITLE);
    const LPCTSTR pszKey = u"CRepPresetEdit::Apply";
    CString title;
    GetDlgItemText(IDC_REPPRESET_TITLE, title);
    if (presets::StoredTitle(title).IsEmpty()) {
        Report(pTitle, Translate(u"Имя отчета обязательное поле", pszKey));
        return 0;
    }
    TNReportPresetsEx store;
    if (!store.Load()) {
        Report(nullptr, Translate(u"Ошибка чтения: 20066", pszKey));
        return 0;
    }
    // The base call comes first because the pages write through the m_pPreset pointer; the copy
    // below then picks up their lists. Without a preset there is nothing to copy.
    if (!CxDialog::Apply() || m_pPreset == nullptr)
        return 0;
    xTNReportPresets::xTNRepPreset preset(*m_pPreset);
    preset.Title = presets::StoredTitle(title);
    GetDlgItemText(IDC_REPPRESET_COMMENT, preset.Comment);
    if (!PutIntoStore<TNReportPresetsEx, xTNReportPresets>(store, preset, m_sOpeningTitle, pTitle, pszKey))
        return 0;
    return store.Save() ? 1 : 0;
}

// ---- the version 1 pages

IMPLEMENT_DYNAMIC(CRepPresetEditPage1, CxDialog)
IMPLEMENT_DYNCREATE(CRepPresetEditTot, CRepPresetEditPage1)
IMPLEMENT_DYNCREATE(CRepPresetEditDet, CRepPresetEditPage1)

CRepPresetEdit* CRepPresetEditPage1::GetEditor() {
    // Null unless the parent is the version 1 editor; DoDataExchange then shows an empty list and
    // saves nothing.
    return dynamic_cast<CRepPresetEdit*>(GetParent());
}

// On loading, the items are built before m_list.DX receives the array, and the stored ids are
// loaded after that. On saving, the check box decides whether the selection or an empty list goes
// into the preset.
void CRepPresetEditPage1::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    CRepPresetEdit* pEditor = GetEditor();
    xTNReportPresets::xTNRepPreset* pPreset = pEditor != nullptr ? pEditor->GetPreset() : nullptr;
    if (!pDX->m_bSaveAndValidate) {
        m_list.SetFlags(GetListFlags());
        m_items.RemoveAll();
        // A column is offered when its usage shares a bit with the page's: with m_nUsage 8, a
        // usage of 12 is listed and a usage of 4 is not.
        if (CPresetColumnCatalogue* pColumns = pEditor != nullptr ? pEditor->GetColumns() : nullptr)
            for (int i = 0; i < pColumns->GetColumnCount(); ++i)
                if ((pColumns->GetColumnUsage(i) & m_nUsage) != 0)
                    m_items.Add(new CxListSelOrder_Struct(pColumns->GetColumnTitle(i),
                                                          static_cast<UINT>(pColumns->GetColumnID(i))));
    }
    m_list.DX(pDX, IDC_REPPRESET_COLUMNS, &m_items);
    if (!pDX->m_bSaveAndValidate) {
        m_list.SetListArray(&m_items);
        if (pPreset != nullptr)
            m_list.LoadFromXMLIDArray(Target(*pPreset).m_Items);
        // The check box has no stored value of its own: it is on when the preset has columns
        // selected for this page.
        CheckDlgButton(IDC_REPPRESET_GENERATE, m_list.HasSelected() ? BST_CHECKED : BST_UNCHECKED);
        EnableList();
        return;
    }
    if (pPreset == nullptr)
        return;
    // For a page that empties when off, clearing the list is what records the switched-off report,
    // since the next load derives the box from the selection. Other pages save the selection even
    // with the box off.
    if (EmptiesWhenOff() && IsDlgButtonChecked(IDC_REPPRESET_GENERATE) != BST_CHECKED)
        Target(*pPreset).m_Items.RemoveAll();
    else
        m_list.SaveToXMLIDArray(Target(*pPreset).m_Items);
}

BOOL CRepPresetEditPage1::OnCommand(WPARAM wParam, LPARAM lParam) {
    // An automatic check box has already changed its state when BN_CLICKED arrives, so EnableList
    // reads the new one. The message still goes on to the base class.
    if (LOWORD(wParam) == IDC_REPPRESET_GENERATE && HIWORD(wParam) == BN_CLICKED)
        EnableList();
    return CxDialog::OnCommand(wParam, lParam);
}

// The list follows the check box, and the call does nothing while the list has no window.
void CRepPresetEditPage1::EnableList() {
    if (m_list.GetSafeHwnd() != nullptr)
        m_list.EnableWindow(IsDlgButtonChecked(IDC_REPPRESET_GENERATE) == BST_CHECKED ? TRUE : FALSE);
}

void CRepPresetEditPage1::OnFloatingInit(UINT nFlag) {
    // The column list is the one control of these pages registered to follow a resize.
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESET_COLUMNS, 15));
    CxDialog::OnFloatingInit(nFlag);
}
