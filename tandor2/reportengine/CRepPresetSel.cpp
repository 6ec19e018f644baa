/*
 * Runs the dialog from a built-in template: loading binds and fills the list, and the button
 * states then follow its selected row. New and change hand the editor a local preset, never the
 * list's own row, and after OK the list is refilled. Removal goes through the list, which updates
 * the user's store itself. A refill replaces the rows, so a row pointer is good only until the
 * next one, and the button states are worked out again afterwards.
 */
#include "tandor2/reportengine/CRepPresetSel.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "platform/base/file/CFile.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <iterator>

namespace {

const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPush = kChild | WS_TABSTOP;

// Positions are in dialog units: the list and the close button both end at 217 (17 + 200 and 203 +
// 14), leaving 7 below in a height of 224, and the buttons end at 300 of 307. Keep these sums in
// step when moving a control.
const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"Отчеты:", 0xFFFF, kChild, 0, 7, 7, 100, 8},
    {kStatic, u"", IDC_REPPRESETSEL_LIST, kChild | WS_BORDER, 0, 7, 17, 226, 200},
    {kButton, u"Выбрать", IDOK, kPush | BS_DEFPUSHBUTTON, 0, 240, 17, 60, 14},
    {kButton, u"Новый", ID_PRESET_NEW, kPush, 0, 240, 41, 60, 14},
    {kButton, u"Изменить", ID_PRESET_CHANGE, kPush, 0, 240, 59, 60, 14},
    {kButton, u"Удалить", ID_PRESET_REMOVE, kPush, 0, 240, 77, 60, 14},
    {kButton, u"XML", ID_PRESET_XML, kPush, 0, 240, 101, 60, 14},
    {kButton, u"Закрыть", IDCANCEL, kPush, 0, 240, 203, 60, 14},
};
const DLGTEMPLATE kTemplate{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                            0,
                            0,
                            0,
                            307,
                            224,
                            u"Подготовленные отчеты",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            std::size(kItems)};
// Registered during static initialisation under the dialog's id, so the template is in place
// before a dialog is opened at run time.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REPPRESETSEL, kTemplate);

using reportconfig::Translate;

} // namespace

IMPLEMENT_DYNAMIC(CRepPresetSel, CxDialog)

CRepPresetSel::CRepPresetSel(CPresetColumnCatalogue* pColumns, CWnd* pParent)
    : CxDialog(IDD_REPPRESETSEL, pParent), m_pColumns(pColumns) {
    SetTitle(Translate(u"Подготовленные отчеты", u"CRepPresetSel::CRepPresetSel"));
}

CRepPresetSel::~CRepPresetSel() = default;

// The list has to be bound before it can be filled. The saving pass stops after the binding, so
// closing the dialog does not reload the rows.
void CRepPresetSel::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_REPPRESETSEL_LIST, m_list);
    if (pDX->m_bSaveAndValidate)
        return;
    m_list.SetExtendedStyle(HTMLLIST_STYLE_GRIDLINES);
    m_list.LoadList(-1);
    UpdateButtons();
    // No debug configuration counts as debugging off. The button is only hidden, so UpdateButtons
    // may still enable it.
    if (CWnd* pXML = GetDlgItem(ID_PRESET_XML))
        pXML->ShowWindow(cfgDebug != nullptr && cfgDebug->Enabled.Get() != 0 ? SW_SHOW : SW_HIDE);
}

void CRepPresetSel::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_REPPRESETSEL_LIST, 15));
        for (UINT nID :
             {static_cast<UINT>(IDOK), ID_PRESET_NEW, ID_PRESET_CHANGE, ID_PRESET_REMOVE, ID_PRESET_XML})
            RegisterFloatCtrl(new CFloatingCtrl(nID, 1 | 8));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 2 | 8));
    }
    CxDialog::OnFloatingInit(nFlag);
}

// With nothing selected the index is -1, GetPreset gives null, and of these buttons only new stays
// enabled. A predefined row enables choosing and XML, but not change or remove.
void CRepPresetSel::UpdateButtons() {
    const int nRow = m_list.GetSafeHwnd() != nullptr ? m_list.GetSelectedItem() : -1;
    const xTNReportPresets::xTNRepPreset* pRow = m_list.GetPreset(nRow);
    const BOOL bUserRow = pRow != nullptr && pRow->RecordType != presets::kPredefined;
    const struct {
        UINT id;
        BOOL enabled;
    } buttons[] = {
        {IDOK, pRow != nullptr},          {ID_PRESET_NEW, TRUE},
        {ID_PRESET_CHANGE, bUserRow},     {ID_PRESET_REMOVE, bUserRow},
        {ID_PRESET_XML, pRow != nullptr},
    };
    for (const auto& b : buttons)
        if (CWnd* pButton = GetDlgItem(static_cast<int>(b.id)))
            pButton->EnableWindow(b.enabled);
}

void CRepPresetSel::OnOK() {
    // Read before the base class closes the dialog, while the list can still be asked.
    m_nChosen = m_list.GetSafeHwnd() != nullptr ? m_list.GetSelectedItem() : -1;
    CxDialog::OnOK();
}

BOOL CRepPresetSel::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (nID) {
        case ID_PRESET_NEW: {
            xTNReportPresets::xTNRepPreset preset;
            Edit(preset);
            return TRUE;
        }
        case ID_PRESET_CHANGE:
            if (const auto* pRow = m_list.GetPreset(m_list.GetSelectedItem());
                pRow != nullptr && pRow->RecordType != presets::kPredefined) {
                // The copy keeps the row unchanged when the editor is cancelled. It also outlives
                // the refill in Edit, which runs while the editor still holds the preset's
                // address.
                xTNReportPresets::xTNRepPreset preset(*pRow);
                Edit(preset);
            }
            return TRUE;
        case ID_PRESET_REMOVE:
            Remove();
            return TRUE;
        case ID_PRESET_XML:
            ShowXML();
            return TRUE;
        default:
            break;
        }
    }
    return CxDialog::OnCommand(wParam, lParam);
}

BOOL CRepPresetSel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    // Another row may allow other commands. The base class gets the message in either case.
    if (pHeader != nullptr && pHeader->idFrom == IDC_REPPRESETSEL_LIST &&
        pHeader->code == HTMLLIST_SELECTIONCHANGED)
        UpdateButtons();
    return CxDialog::OnNotify(wParam, lParam, pResult);
}

void CRepPresetSel::Edit(xTNReportPresets::xTNRepPreset& preset) {
    CRepPresetEdit editor(m_pColumns, &preset, this);
    if (editor.DoModal2() == IDOK)
        m_list.LoadList(-1);
    UpdateButtons();
}

void CRepPresetSel::Remove() {
    const int nRow = m_list.GetSelectedItem();
    const xTNReportPresets::xTNRepPreset* pRow = m_list.GetPreset(nRow);
    // Predefined presets come from the configuration, not the user's store, so there is nothing to
    // delete for them.
    if (pRow == nullptr || pRow->RecordType == presets::kPredefined)
        return;
    const LPCTSTR pszKey = u"CRepPresetSel::ProcessCommand";
    CxString question(Translate(u"Удалить настройку отчета \"{name}\"?", pszKey));
    // The box draws HTML: the title is shown as text.
    const CString name = SafeHTML(pRow->Title);
    // The placeholder is filled after translation, so a translated question has to keep {name}.
    question.StrTr(u"{name}", name.GetString());
    if (YesNo(CString(question), Translate(u"Внимание!", pszKey)) != IDYES)
        return;
    // Deleting also empties the list, so pRow must not be used from here on, and the refill has to
    // follow even when saving failed.
    m_list.DeleteUserPreset(nRow);
    m_list.LoadList(-1);
    UpdateButtons();
}

void CRepPresetSel::ShowXML() {
    xTNReportPresets::xTNRepPreset* pRow = m_list.GetPreset(m_list.GetSelectedItem());
    if (pRow == nullptr || g_pThisAPP == nullptr)
        return;
    CAccStringT acc;
    pRow->BuildXML(acc);
    CFile* pFile = g_pThisAPP->OpenTempFile(nullptr, u"xml");
    if (pFile == nullptr)
        return;
    // A write error is caught so that the file is still closed below. The length is turned into
    // bytes for the write: 100 characters of two bytes make 200.
    BOOL bWritten = TRUE;
    try {
        // UTF-16 little-endian without a byte-order mark.
        pFile->Write(acc.GetString(), static_cast<UINT>(acc.GetLength() * sizeof(TCHAR)));
    } catch (CException* e) {
        e->Delete();
        bWritten = FALSE;
    }
    const CString path = g_pThisAPP->CloseTempFile(pFile, bWritten ? FALSE : TRUE);
    if (bWritten)
        g_pThisAPP->RunFile(path, nullptr, u"open");
}
