/*
 * Serves the windows that pick service points and a period. The buttons are made first; a click
 * then opens a menu whose choice is applied at once, either ticking points in the tree or storing
 * a grouping and rebuilding it. The period goes through the dialog data exchange: the first
 * loading binds the pickers to their profile values, and pickers still without a date are then
 * given a month. Later loadings leave bound pickers alone, while saving reads them back.
 */
#include "tandor2/reportengine/ReportPeriodAndPoints.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/menu/Menu.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <map>

namespace {

// The folder picture of the grouping button.
constexpr UINT IDI_POSH_GROUPING = 6136;

// The whole menu hangs under one popup entry, the one GetSubMenu(0) takes. The chosen item's id is
// itself the number stored as "PoshMode", so renumbering these ids changes what a saved setting
// means.
const MENUTABLEITEM kGroupingMenu[] = {
    {MF_POPUP | MF_END, 0, u"Группировка ПОУ"},
    {MF_STRING, ID_POSH_ORG, u"Организаци -> ПОУ"},
    {MF_STRING, ID_POSH_TOWN_ORG, u"Регион -> Организация -> ПОУ"},
    {MF_STRING, ID_POSH_ORG_TOWN, u"Организация -> Регион -> ПОУ"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_POSH_TYPE_ORG, u"Тип ПОУ -> Организация -> ПОУ"},
    {MF_STRING, ID_POSH_TYPE_TOWN_ORG, u"Тип ПОУ -> Регион -> Организация -> ПОУ"},
    {MF_END, ID_POSH_TYPE_ORG_TOWN, u"Тип ПОУ -> Организация -> Регион -> ПОУ"},
};
const platform::MenuRegistration s_groupingMenu(u"tandor2", platform::ResourceModuleKind::Program,
                                                IDR_POSH_GROUPING_MENU, kGroupingMenu);

using reportconfig::Translate;

} // namespace

void CreatePoshButtons(CWnd* pParent, std::vector<std::unique_ptr<CExtButton>>& buttons) {
    const struct {
        UINT nID;
        LPCTSTR pszGlyph; // null: the folder picture
        LPCTSTR pszTip;
        LPCTSTR pszKey;
    } kinds[] = {
        {IDC_POSH_CHECK, u"☑", u"Отметить все пункты предоставления услуг", u"msgMarkAllPOU"},
        {IDC_POSH_UNCHECK, u"☐", u"Снять отметку со всех пунктов предоставления услуг", u"msgUnmarkAllPOI"},
        {IDC_POSH_GROUPING, nullptr, u"Выбрать группировку списка ПОУ", u"msgChangePOUGrouping"},
    };
    for (const auto& b : kinds) {
        // A window may have only some of the three buttons; those it lacks are skipped.
        if (pParent->GetDlgItem(static_cast<int>(b.nID)) == nullptr)
            continue;
        auto button = std::make_unique<CExtButton>();
        if (!button->SubclassDlgItem(b.nID, pParent))
            continue;
        if (b.pszGlyph != nullptr)
            button->SetWindowText(b.pszGlyph);
        else
            button->SetIcon(IDI_POSH_GROUPING);
        button->SetTooltipText(Translate(b.pszTip, b.pszKey).GetString());
        // The caller's vector owns the button object, which has to stay alive as long as the
        // control it subclasses is in use.
        buttons.push_back(std::move(button));
    }
}

void TrackPoshMarkMenu(CWnd* pButton, CPoshList& tree, LPCTSTR pszUnknownTypeKey) {
    CxTable_WorkPlace* t = g_pTableWorkPlace;
    if (t == nullptr)
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, ID_POSH_MARK_ALL, Translate(u"Все", u"msgALL").GetString());
    std::map<UINT, LONG> types;
    CxExecuter select(t);
    // Selecting and grouping by the same field gives one row per type in use, and the condition
    // leaves the folders out.
    select.ASel2(t->m_pnType);
    select.AGroup(t->m_pnType);
    select.AWhereField(t->m_pbIsFolder, LONG{0});
    select.ExecSelect();
    CEnum2* pTypes = g_pNodeType.Get();
    while (select.FetchRow(-1)) {
        const LONG nType = select.LFieldValue(LONG{0});
        // The separator goes in just before the first type, so a menu without types does not end
        // in one.
        if (types.empty())
            menu.AppendMenu(MF_SEPARATOR);
        int bFound = 0;
        CString title = pTypes != nullptr ? CString(pTypes->IDToString(static_cast<int>(nType), u"", &bFound))
                                          : CString();
        // A type the enumeration does not know still gets an item, with its code in the title, so
        // its points can be ticked too.
        if (!bFound) {
            title = Translate(u"Ошибка. Код типа {code}", pszUnknownTypeKey);
            CString code;
            code.Format(u"%d", nType);
            title.Replace(u"{code}", code);
        }
        // The id comes from the map's size before the insertion: the first type gets 40001, the
        // second 40002. Asking for the size after the insertion would shift the numbering.
        const UINT nID = ID_POSH_MARK_ALL + 1 + static_cast<UINT>(types.size());
        types[nID] = nType;
        menu.AppendMenu(MF_STRING, nID, title.GetString());
    }
    // The choice comes back as the return value instead of a command message; 0 means the menu was
    // closed without one.
    const UINT nChosen = XTrackPopupMenu(&menu, pButton, xtpmReturnOnly | xtpmNoUpdate);
    menu.DestroyMenu();
    if (nChosen == 0)
        return;
    const auto it = types.find(nChosen);
    // The id of "Все" is not in the map, so it falls through to -1, which stands for all types
    // here.
    tree.CheckByType(1, it != types.end() ? static_cast<int>(it->second) : -1);
}

void TrackPoshGroupingMenu(CWnd* pButton, CPoshList& tree) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_POSH_GROUPING_MENU))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    const UINT nChosen =
        pPopup != nullptr ? XTrackPopupMenu(pPopup, pButton, xtpmReturnOnly | xtpmNoUpdate) : 0;
    menu.DestroyMenu();
    if (nChosen == 0)
        return;
    // Written before the rebuild because BuildTree is given no mode as an argument.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteProfileInt(u"Settings", u"PoshMode", static_cast<int>(nChosen));
    tree.BuildTree();
}

void MonthOf(const CxOleDateTime& date, CxOleDateTime& first, CxOleDateTime& last) {
    const int nYear = date.GetYear();
    const int nMonth = date.GetMonth();
    first.SetDate(nYear, nMonth, 1);
    CxOleDateTime next;
    // The last day is found as the day before the next month's first, which spares a table of
    // month lengths and leap years. For December 2023 the next month is 1 January 2024, and one
    // day less gives 31 December 2023.
    next.SetDate(nMonth == 12 ? nYear + 1 : nYear, nMonth == 12 ? 1 : nMonth + 1, 1);
    last = next - COleDateTimeSpan(1, 0, 0, 0);
}

void StartEmptyPeriod(CWnd* pWnd, UINT nFromID, UINT nToID) {
    // Yields a control only when a permanent C++ object is attached to its window; a zero id, a
    // missing control or an unbound one gives null and is left alone.
    auto dateControl = [pWnd](UINT nID) -> CDateTimeCtrl* {
        CWnd* pItem = nID != 0 ? pWnd->GetDlgItem(static_cast<int>(nID)) : nullptr;
        return pItem != nullptr ? dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(pItem->m_hWnd))
                                : nullptr;
    };
    auto hasDate = [](CDateTimeCtrl* pCtrl, COleDateTime& date) {
        return pCtrl->GetTime(date) && date.GetStatus() == COleDateTime::valid;
    };
    CxOleDateTime first;
    CxOleDateTime last;
    MonthOf(CxOleDateTime(COleDateTime::GetCurrentTime()), first, last);
    // Stays the first of the current month when there is no from picker; otherwise hasDate
    // overwrites it with the picker's date, and it is set again below if that fails.
    COleDateTime from = first;
    if (CDateTimeCtrl* pFrom = dateControl(nFromID); pFrom != nullptr && !hasDate(pFrom, from)) {
        from = first;
        pFrom->SetTime(from);
    }
    COleDateTime to;
    if (CDateTimeCtrl* pTo = dateControl(nToID); pTo != nullptr && !hasDate(pTo, to)) {
        // The month is taken from the from date, not from today: with 15 March 2024 in the from
        // picker, an empty to picker gets 31 March 2024.
        MonthOf(CxOleDateTime(from), first, last);
        pTo->SetTime(last);
    }
}

void ExchangeReportPeriod(CWnd* pWnd, CDataExchange* pDX, CxOleDateTime& from, CxOleDateTime& to) {
    bool bBound = false;
    auto exchangeDate = [&](UINT nID, CxOleDateTime& date, LPCTSTR pszState, UINT nPartner) {
        CWnd* pItem = pWnd->GetDlgItem(static_cast<int>(nID));
        // An already bound picker is not loaded again, which would replace the date the user has
        // set. The control must exist, as its handle is read here without a check.
        if (!pDX->m_bSaveAndValidate && CWnd::FromHandlePermanent(pItem->m_hWnd) != nullptr)
            return;
        DDX(pDX, nID, date, pszState, nPartner);
        bBound = bBound || !pDX->m_bSaveAndValidate;
    };
    if (pWnd->GetDlgItem(IDC_REPORT_FROMDATE) == nullptr)
        return;
    exchangeDate(IDC_REPORT_FROMDATE, from, u"FromDate", 0);
    CWnd* pTo = pWnd->GetDlgItem(IDC_REPORT_TODATE);
    const bool bTo = pTo != nullptr && pTo->IsWindowEnabled();
    // On loading, a hidden but enabled to picker is still bound; visibility counts only when
    // saving.
    if (bTo && (!pDX->m_bSaveAndValidate || pTo->IsWindowVisible()))
        exchangeDate(IDC_REPORT_TODATE, to, u"ToDate", IDC_REPORT_FROMDATE);
    // Runs only after a loading that bound something, so a picker emptied later is not refilled.
    if (bBound)
        StartEmptyPeriod(pWnd, IDC_REPORT_FROMDATE, bTo ? IDC_REPORT_TODATE : 0);
}
