/*
 * Lets the user edit one dated entry of a client's changing data and moves it between the controls
 * and a record. The risk groups offered come from the configuration's current language and are
 * read again at each exchange. A load fills the group lists and ticks the stored bits; a save
 * gathers the ticked rows into one number. The base class's part of the exchange must run before
 * the fields are bound, because it prepares the record on load and puts the loaded columns back on
 * save, which the bindings then overwrite.
 */
#include "tandor2/clients/CDClientBaseChangesSub.h"

#include <algorithm>
#include <iterator>

#include "platform/base/crt/WideNumber.h"
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"
#include "tandor2/database/DataDictionary.h"

IMPLEMENT_DYNCREATE(CDClientBaseChangesSub, CDClientTabDynDyn)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// The labels share the id 0xFFFF because no code looks them up; the controls with an id of their
// own are bound in DoDataExchange.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Основная группа риска:", 0xFFFF, kChild, 0, 6, 2, 200, 8},
    {u"EDIT", u"", IDC_CHANGES_MAIN_GROUP, kEdit, 0, 6, 12, 306, 14},
    {u"STATIC", u"Дополнительная группа риска:", 0xFFFF, kChild, 0, 6, 28, 200, 8},
    {u"SysListView32", u"", IDC_CHANGES_SECOND_GROUPS,
     kChild | WS_TABSTOP | WS_BORDER | LVS_LIST | LVS_SINGLESEL, 0, 6, 38, 324, 53},
    {u"STATIC", u"Близкое окружение, чел.", 0xFFFF, kChild, 0, 6, 101, 110, 8},
    {u"STATIC", u"Муж.", 0xFFFF, kChild, 0, 126, 92, 28, 8},
    {u"STATIC", u"Жен.", 0xFFFF, kChild, 0, 156, 92, 28, 8},
    {u"STATIC", u"Транс.", 0xFFFF, kChild, 0, 186, 92, 28, 8},
    {u"EDIT", u"", IDC_CHANGES_MALE, kEdit, 0, 126, 100, 28, 14},
    {u"EDIT", u"", IDC_CHANGES_FEMALE, kEdit, 0, 156, 100, 28, 14},
    {u"EDIT", u"", IDC_CHANGES_TRANS, kEdit, 0, 186, 100, 28, 14},
    {u"STATIC", u"Детей:", 0xFFFF, kChild, 0, 246, 103, 40, 8},
    {u"EDIT", u"", IDC_CHANGES_CHILDREN, kEdit, 0, 288, 100, 38, 14},
    {u"STATIC", u"Семейное положение:", 0xFFFF, kChild, 0, 6, 119, 88, 8},
    {u"EDIT", u"", IDC_CHANGES_MARITAL, kEdit, 0, 96, 117, 204, 14},
    {u"BUTTON", u"На АРТ~On ART", IDC_CHANGES_ON_ART, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 130, 78,
     10},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 338,
                            .cy = 140,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// A static object, so it is constructed at program start, under the same id that the constructor
// hands to its base class.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLIENT_BASE_CHANGES, kTemplate);

// Null without an application or when its configuration is of another type, so callers test the
// result before using it.
xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

// The list's items in the configuration's order.
std::vector<const xConfiguration::xLanguage::sRiskGroup*> RiskGroups() {
    // The vector holds pointers and owns nothing; it is meant for use within one exchange and not
    // for keeping.
    std::vector<const xConfiguration::xLanguage::sRiskGroup*> items;
    xConfiguration::xLanguage* pLanguage = CurrentLanguage();
    if (pLanguage == nullptr)
        return items;
    auto& list = pLanguage->m_RiskGroup;
    for (POSITION pos = list.InitScan(); list.ScanNext(pos);)
        items.push_back(list.Current(pos));
    // A stable sort keeps groups of equal Order in the configuration's sequence: A, B, C with
    // orders 2, 1, 1 come out as B, C, A.
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->Order < b->Order; });
    return items;
}

} // namespace

CDClientBaseChangesSub::CDClientBaseChangesSub() : CDClientTabDynDyn(IDD_CLIENT_BASE_CHANGES) {
    SetStateVariableName(u"ClientBaseChanges");
}

CxTable* CDClientBaseChangesSub::GetTable() {
    return g_pTableClientDataChanges;
}

void CDClientBaseChangesSub::DoDataExchange(CDataExchange* pDX) {
    CDClientTabDynDyn::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    // On load this gives a new entry its record; on save it writes the loaded columns back. It has
    // to come before the bindings, or old values would replace what the user entered.
    SubDoDataExchange(dx);
    const std::vector<const xConfiguration::xLanguage::sRiskGroup*> groups = RiskGroups();
    if (dx.IsLoad()) {
        // The member outlives a single load, so without emptying it a second load would list each
        // group twice.
        m_mainGroups.RemoveAll();
        for (const auto* pItem : groups)
            if (pItem->Main != 0)
                m_mainGroups.AddElement(pItem->ID, pItem->Name, pItem->Title, pItem->Desc, 0, -1);
    }
    // Controls with objects of their own first: a binding by id subclasses the others.
    m_main.DX(dx, IDC_CHANGES_MAIN_GROUP, u"nClientType", &m_mainGroups, dxRequired);
    xConfiguration::xLanguage* pLanguage = CurrentLanguage();
    m_marital.DX(dx, IDC_CHANGES_MARITAL, u"nMarital", pLanguage != nullptr ? &pLanguage->m_Marital : nullptr,
                 0);
    // Attached on the first load only; later loads refill the control that is already bound.
    if (dx.IsLoad() && m_second.GetSafeHwnd() == nullptr)
        DDX_Control(pDX, static_cast<int>(IDC_CHANGES_SECOND_GROUPS), m_second);
    // The two arrays are matched by index, so a new count needs its field and its control id at
    // the same place in both.
    const LPCWSTR counts[] = {u"nRelC_Male", u"nRelC_Female", u"nRelC_Trans", u"nChildCount"};
    const UINT countIDs[] = {IDC_CHANGES_MALE, IDC_CHANGES_FEMALE, IDC_CHANGES_TRANS, IDC_CHANGES_CHILDREN};
    for (size_t i = 0; i < std::size(counts); ++i)
        dx.DX(countIDs[i], counts[i], dxInteger);
    dx.DXCheck(IDC_CHANGES_ON_ART, u"bOnART");

    // Bits that no current row shows.
    LONG nShown = 0;
    // Works as a mask only while each group's id is a single bit of its own.
    for (const auto* pItem : groups)
        if (pItem->Second != 0)
            nShown |= pItem->ID;
    if (dx.IsLoad()) {
        m_second.InitList();
        // Row numbers are valid only for the list just emptied, so the map is cleared along with
        // it.
        m_rowOfGroup.clear();
        for (const auto* pItem : groups) {
            if (pItem->Second == 0)
                continue;
            const int nRow = m_second.InsertItem(m_second.GetItemCount(), pItem->Title, 0);
            // The row carries its group's id, from which a save reads the bit without needing the
            // map.
            m_second.SetItemData(nRow, static_cast<DWORD_PTR>(pItem->ID));
            m_rowOfGroup[pItem->ID] = nRow;
        }
        CDXRecord* pRecord = GetDXRecord();
        const LONG nValue =
            pRecord != nullptr && pRecord->HasData() ? pRecord->LFieldValue(u"nClientType2") : 0;
        // Ticking what is stored is no edit by the user, so change tracking is off until the loop
        // is done.
        DisableModify();
        // Walks up from the lowest bit: for 5 it tests 1, 2 and 4 and stops at 8. The test for
        // nBit > 0 ends the loop when the shift runs past the highest positive bit. A bit without
        // a row is passed over, and a zero or negative value ticks nothing.
        for (LONG nBit = 1; nBit > 0 && nBit <= nValue; nBit <<= 1) {
            auto it = m_rowOfGroup.find(nBit);
            if ((nValue & nBit) != 0 && it != m_rowOfGroup.end())
                m_second.SetCheck(it->second, TRUE);
        }
        EnableModify();
        return;
    }
    // Saving. A bit of a group the configuration no longer shows stays as it was stored.
    const LONG nStored = _wtol(dx.SFieldValue(u"nClientType2", u"0").GetString());
    // With 13 stored (8, 4 and 1), rows shown for 1 and 4, and only 4 ticked, the mask is 5: 13
    // without 5 leaves 8, and the ticked row adds 4, so 12 is saved.
    LONG nValue = nStored & ~nShown;
    POSITION pos = m_second.GetFirstCheckedPosition();
    while (pos != nullptr) {
        const int nRow = m_second.GetNextChecked(pos);
        if (nRow >= 0 && nRow < m_second.GetItemCount())
            nValue |= static_cast<LONG>(m_second.GetItemData(nRow));
    }
    dx.SetField(u"nClientType2", nValue);
    // The table has no defaults for these: an empty count is none.
    for (LPCWSTR pszName :
         {u"nRelC_Male", u"nRelC_Female", u"nRelC_Trans", u"nChildCount", u"nMarital", u"bOnART"})
        if (dx.SFieldValue(pszName, u"").IsEmpty())
            dx.SetField(pszName, static_cast<LONG>(0));
}

// The list is registered before the base class does its own work, and only for flag 0; for other
// flags the call just passes through.
void CDClientBaseChangesSub::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CHANGES_SECOND_GROUPS, 13));
    CDClientTabDynDyn::OnFloatingInit(nFlag);
}
