/*
 * Registers a child dialog built from an in-memory template and fills its grid from the
 * application's static objects. The template is registered during static initialisation; the grid
 * is bound, given its columns and filled in one data exchange, so each exchange scans the
 * providers again. Rows are numbered by a running counter and the grid learns their total at the
 * end.
 */
#include "pelmarlib/controls/CIconSettings.h"

#include <set>

#include "pelmarlib/app/CIconSelfRegister.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"

IMPLEMENT_DYNCREATE(CIconSettings, CxDialog)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The grid takes the place of the bordered list view and re-creates itself over it.
const DLGITEMTEMPLATE kItems[] = {
    {WC_LISTVIEWW, u"", IDC_ICON_SETTINGS_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 6, 6, 306,
     228},
    {MAKEINTATOM(0x0082), u"*Изменения вступят после перезапуска программы", IDC_ICON_SETTINGS_NOTE, kChild,
     0, 6, 240, 306, 8},
};
// Sizes are in dialog units: the list ends at 6 + 228 = 234, and the note below it starts at 240.
const DLGTEMPLATE kTemplate{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 318, 259, nullptr, u"MS Shell Dlg", 8, kItems,
    sizeof kItems / sizeof kItems[0]};

// Must stay below kItems and kTemplate, since objects in one source file are initialised in order
// of definition.
const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_ICON_SETTINGS, kTemplate);

CString Translate(LPCWSTR pszText) {
    // Without an application object the source text itself is shown, so the columns still get
    // headings.
    return g_pThisAPP != nullptr
               ? CString(g_pThisAPP->TranslateString(pszText, u"CIconSettings::DoDataExchange"))
               : CString(pszText);
}

} // namespace

CIconSettings::CIconSettings(CWnd* pParent) : CxDialog(IDD_ICON_SETTINGS, pParent) {}

void CIconSettings::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ICON_SETTINGS_GRID, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_ICON_SETTINGS_NOTE, 6));
    }
    CxDialog::OnFloatingInit(nFlag);
}

void CIconSettings::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    if (!DDX(pDX, IDC_ICON_SETTINGS_GRID, m_grid))
        return;
    m_grid.Begin();
    m_grid.RegisterColumn(Translate(u"Название действия"), 200, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Translate(u"Иконка (клик - сменить)"), 128, 0, 1, static_cast<UINT>(-1));
    m_grid.End();
    std::set<UINT> seen;
    int nRows = 0;
    if (g_pThisAPP != nullptr) {
        POSITION pos = g_pThisAPP->StaticObjects_InitScan();
        // The scan moves pos itself, so skipping an object with continue cannot stall the loop.
        while (g_pThisAPP->StaticObjects_ScanNext(pos, srgIconProviders)) {
            auto* pProvider = dynamic_cast<CIconSelfRegister*>(g_pThisAPP->StaticObjects_GetObject(pos));
            if (pProvider == nullptr)
                continue;
            CString sTitle = pProvider->GetActionTitle();
            sTitle.Trim();
            // Tested before the icon id is recorded, so an untitled provider does not block a
            // titled one with the same id.
            if (sTitle.IsEmpty())
                continue;
            // Several providers may share one icon id; the first titled one gets the row and later
            // ones are dropped without using up a row number.
            if (!seen.insert(pProvider->GetVarIconID()).second)
                continue;
            m_grid.SetItemText(nRows, 0, sTitle, 0);
            m_grid.ItemsMapGetItemData(nRows, 1, 1)->SetItemHeight(kRowHeight);
            ++nRows;
        }
    }
    m_grid.SetItemCount(nRows);
}
