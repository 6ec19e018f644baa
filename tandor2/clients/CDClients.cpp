/*
 * Builds the client card as a tab control whose page classes come from a replaceable table, saves
 * it, and lets its pages find the card and the client's key. A self-registering object offers the
 * form for the client table and creates it through one static factory. The first load exchange
 * adds the base tab and creates its window before adding the others; GetClientID then reads the
 * key from that tab's record. A link goes to the current tab before the base class, except the
 * forced save, which holds a flag up while OnOK runs. After a save, Apply passes the outcome to
 * the tabs.
 */
#include "tandor2/clients/CDClients.h"

#include "tandor2/clients/CDClientsBase.h"
#include "tandor2/clients/CDClientsHealth.h"
#include "tandor2/clients/CDClientsSections.h"

#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/clients/CDClientsVisits.h"
#include "tandor2/database/DataDictionary.h"

#include <iterator>

// The card is created from its runtime class alone (see CreateDXForm_CDClients), so it needs
// dynamic creation; the abstract tab base needs only run-time type information.
IMPLEMENT_DYNCREATE(CDClients, CxSQLEditForm)
IMPLEMENT_DYNAMIC(CDClientsTabBase, CxEditDialog)
IMPLEMENT_DYNAMIC(CDClientsPendingTab, CDClientsTabBase)

namespace {

constexpr UINT kPendingTabTemplate = 29901;

const DLGITEMTEMPLATE kCardItems[] = {
    {u"SysTabControl32", u"", IDC_CLIENT_CARD_TABS, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 6, 6, 313, 109},
    {u"BUTTON", u"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 216, 118, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 270, 118, 50, 14},
    {u"STATIC", u"При добавлении, некоторые закладки могут быть скрыты.", IDC_CLIENT_CARD_NOTE,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 120, 207, 8},
};
const DLGTEMPLATE kCard{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 326,
                        .cy = 136,
                        .caption = u"",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kCardItems,
                        .itemCount = std::size(kCardItems)};
// Being at namespace scope, this object ties the dialog id to its template when the program
// starts. It must stay below kCard, because objects in one source file are initialised in the
// order of their definitions.
const platform::DialogRegistration s_card(u"tandor2", platform::ResourceModuleKind::Program, IDD_CLIENT_CARD,
                                          kCard);

const DLGITEMTEMPLATE kPendingItems[] = {
    {u"STATIC", u"", 0xFFFF, WS_CHILD | SS_LEFT, 0, 0, 0, 1, 1},
};
const DLGTEMPLATE kPending{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                           .exStyle = 0,
                           .x = 0,
                           .y = 0,
                           .cx = 300,
                           .cy = 90,
                           .caption = u"",
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8,
                           .items = kPendingItems,
                           .itemCount = std::size(kPendingItems)};
const platform::DialogRegistration s_pending(u"tandor2", platform::ResourceModuleKind::Program,
                                             kPendingTabTemplate, kPending);

// What a tab shows. The page class is kept apart in s_tabClasses under the same index, so both
// arrays must keep the same order.
struct TabRow {
    LPCWSTR pszTitle;
    UINT nIcon;
    COLORREF crColour;
};
constexpr TabRow kTabs[CDClients::kTabCount] = {
    {u"Базовая информация", 5218, CDClients::kBaseTabColour},
    {u"Наркотики и ЗТ", 7013, CDClients::kTabColour},
    {u"Социальный статус", 7011, CDClients::kTabColour},
    {u"Рискованное поведение", 7012, CDClients::kTabColour},
    {u"Состояние здоровья", 7015, CDClients::kTabColour},
    {u"Визиты клиента", 7016, CDClients::kTabColour},
};
// Not const, because ReplaceTabClass writes here. The array is shared by the whole program, so a
// replacement lasts until the previous class is put back.
CRuntimeClass* s_tabClasses[CDClients::kTabCount] = {
    RUNTIME_CLASS(CDClientsBase), RUNTIME_CLASS(CDClientsDrugs),  RUNTIME_CLASS(CDClientsSocial),
    RUNTIME_CLASS(CDClientsRisc), RUNTIME_CLASS(CDClientsHealth), RUNTIME_CLASS(CDClientsVisits),
};

CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

class CDXFormSelfReg_CDClients : public CDXFormSelfReg {
public:
    CString GetFormName() override { return u"CDClients"; }
    // The dictionary's table object may not exist yet when the form is asked for its table; the
    // literal name answers then.
    CString GetFormTable() override {
        return g_pTableClientData != nullptr ? g_pTableClientData->GetTableName() : CString(u"clientdata");
    }
    DXEditorFactory GetEditorClass() override { return &CDClients::CreateDXForm_CDClients; }
    CDXForm* CreateEditorForm(CCoWnd* pCoWnd, LPCWSTR pszKey) override {
        return CDClients::CreateDXForm_CDClients(pCoWnd, pszKey, nullptr);
    }
};
CDXFormSelfReg_CDClients s_selfReg;

} // namespace

// ---- the card

CDClients::CDClients() : CxSQLEditForm(IDD_CLIENT_CARD) {
    SetStateVariableName(u"Clients");
}

CDClients::~CDClients() = default;

// The class argument is ignored: the form made here is a CDClients whatever the caller passes.
CDXForm* CDClients::CreateDXForm_CDClients(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    return CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, RUNTIME_CLASS(CDClients));
}

CRuntimeClass* CDClients::TabClass(int nTab) {
    return nTab >= 0 && nTab < kTabCount ? s_tabClasses[nTab] : nullptr;
}

// A bad index or a null class changes nothing and returns null. Otherwise keep the returned class
// and pass it in again to restore the tab.
CRuntimeClass* CDClients::ReplaceTabClass(int nTab, CRuntimeClass* pClass) {
    if (nTab < 0 || nTab >= kTabCount || pClass == nullptr)
        return nullptr;
    CRuntimeClass* pOld = s_tabClasses[nTab];
    s_tabClasses[nTab] = pClass;
    return pOld;
}

CString CDClients::OnGetTitleField() {
    return g_pTableClientData != nullptr ? g_pTableClientData->GetTableName() + u".cClientCode"
                                         : CString(u"cClientCode");
}

int CDClients::GetClientID() {
    // The base tab shares the card's record; before its page exists the card's own record answers.
    CDXForm* pForm = nullptr;
    // The index is checked first because m_nBaseTab is -1 until DoDataExchange adds the tab, and
    // GetTab may have no page to give.
    if (m_nBaseTab >= 0 && m_nBaseTab < m_tab.GetItemCount())
        if (CCoWnd* pPage = m_tab.GetTab(m_nBaseTab))
            pForm = dynamic_cast<CDXForm*>(pPage);
    CDXRecord* pRecord =
        pForm != nullptr && pForm->GetDXRecord() != nullptr ? pForm->GetDXRecord() : GetDXRecord();
    if (pRecord == nullptr)
        return -1;
    // An empty key marks a row that is not inserted yet, so it becomes -1 before the numeric index
    // is asked for. Callers treat -1 as "no stored rows to read or delete".
    const CString key = pRecord->GetDXIndex();
    return key.IsEmpty() ? -1 : static_cast<int>(pRecord->GetROWIDIndex());
}

void CDClients::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    m_tab.PreSetStyle(1);
    DDX(pDX, IDC_CLIENT_CARD_TABS, m_tab, u"Clients");
    if (pDX->m_bSaveAndValidate)
        return;
    m_tab.ModifyStyle(0, 24);
    const LPCWSTR pszKey = u"CDClients::DoDataExchange";
    // Load exchanges can run again; tabs that already exist are kept, so neither pages nor the
    // values typed in them are rebuilt.
    if (m_tab.GetItemCount() == 0) {
        m_nBaseTab = m_tab.AddTab(Tr(kTabs[0].pszTitle, pszKey), s_tabClasses[0], kTabs[0].nIcon);
        m_tab.SetTabBgColor(m_nBaseTab, kTabs[0].crColour);
        // Painting is off while the base page is created and selected. Turning it on again does
        // not repaint what was missed, hence the Invalidate after it.
        SendMessage(WM_SETREDRAW, FALSE, 0);
        m_tab.CreateTabWindow(m_nBaseTab);
        m_tab.SetCurSel(m_nBaseTab);
        SendMessage(WM_SETREDRAW, TRUE, 0);
        Invalidate();
        // Starts at 1 because the base tab was added above. Each class is read from s_tabClasses
        // now, which is why a later ReplaceTabClass does not touch this card.
        for (int i = 1; i < kTabCount; ++i) {
            const int nIndex = m_tab.AddTab(Tr(kTabs[i].pszTitle, pszKey), s_tabClasses[i], kTabs[i].nIcon);
            m_tab.SetTabBgColor(nIndex, kTabs[i].crColour);
        }
    }
}

void CDClients::OnInitialUpdate() {
    CxSQLEditForm::OnInitialUpdate();
    // Read after the base class has done its initial update; GetEditAction goes on answering with
    // the mode found at this moment.
    m_editAction = GetDXStoredMode();
}

// The tabs are told about a failed save as well as a successful one, and the result is returned
// unchanged. Pages that do not derive from CDClientsTabBase are passed over by the cast.
int CDClients::Apply() {
    const int bSaved = CxSQLEditForm::Apply();
    // A tab that wrote in the transaction learns whether it holds: a commit can still fail after
    // every tab took its values.
    for (int i = 0; m_tab.GetSafeHwnd() != nullptr && i < m_tab.GetItemCount(); ++i)
        if (auto* pTab = dynamic_cast<CDClientsTabBase*>(m_tab.GetTab(i)))
            pTab->OnCardSaved(bSaved);
    return bSaved;
}

int CDClients::OnProcessURL(LPCWSTR pszURL) {
    // This link stands in the error text that CDClientsBase shows for a malformed code. While the
    // flag is up, that tab's SaveCode asks for confirmation instead of refusing the code outright.
    if (pszURL != nullptr && CString(pszURL) == CString(u"command:forceapply")) {
        // The frame closes by a posted message, so the card is still here afterwards.
        m_bForceApply = 1;
        OnOK();
        m_bForceApply = 0;
        return 1;
    }
    // With no tab control or no current tab the index is -1 and the link goes straight to the base
    // class.
    const int nCurrent = m_tab.GetSafeHwnd() != nullptr ? m_tab.GetCurrentIndex() : -1;
    if (CCoWnd* pTab = nCurrent >= 0 ? m_tab.GetTab(nCurrent) : nullptr)
        if (pTab->OnProcessURL(pszURL))
            return 1;
    return CxSQLEditForm::OnProcessURL(pszURL);
}

void CDClients::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CLIENT_CARD_TABS, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CLIENT_CARD_NOTE, 6));
    }
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// ---- the tabs

CDClientsTabBase::CDClientsTabBase(UINT nIDTemplate, CWnd* pParent) : CxEditDialog(nIDTemplate, pParent) {}

// Only a card that was found is remembered. A call made before the page has a window, or outside a
// card, returns null and the next call searches again.
CDClients* CDClientsTabBase::GetClientCard() {
    if (m_pClientCard != nullptr)
        return m_pClientCard;
    for (CWnd* pWnd = GetSafeHwnd() != nullptr ? GetParent() : nullptr; pWnd != nullptr;
         pWnd = pWnd->GetParent()) {
        // The kind is checked before the static_cast, so parents such as the tab control are
        // stepped over.
        if (pWnd->IsKindOf(RUNTIME_CLASS(CDClients))) {
            m_pClientCard = static_cast<CDClients*>(pWnd);
            break;
        }
    }
    return m_pClientCard;
}

// Reads the card's own record directly, without going through the base tab as
// CDClients::GetClientID does; an empty key gives -1 here too.
int CDClientsTabBase::GetClientID() {
    CDClients* pCard = GetClientCard();
    CDXRecord* pRecord = pCard != nullptr ? pCard->GetDXRecord() : nullptr;
    if (pRecord == nullptr)
        return -1;
    const CString key = pRecord->GetDXIndex();
    return key.IsEmpty() ? -1 : static_cast<int>(pRecord->GetROWIDIndex());
}

CDClientsPendingTab::CDClientsPendingTab() : CDClientsTabBase(kPendingTabTemplate) {}
