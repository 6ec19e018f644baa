/*
 * Turns the registered option pages into tabs of HTML controls and writes edited values back to
 * the options. On the load pass the dialog creates a tab and gives it its page; LoadPage then
 * builds the markup from templates, numbers the controls and records in m_controls which option
 * stands behind an id and what the control showed. On the save pass SavePage compares the controls
 * with that record and stores the differences. Apply announces a change only after the base class
 * has accepted it.
 */
#include "pelmarlib/config/CSettingsDialog.h"

#include <cwchar>
#include <iterator>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/COption.h"
#include "pelmarlib/config/COptionsPage.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNAMIC(CSettingsDialog, CxTabDialog)
IMPLEMENT_DYNCREATE(CSettingsMain, CxDialog)
IMPLEMENT_DYNCREATE(CSettingsSubMain, CSettingsMain)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr UINT kSettingsChanged = 32773;

const DLGITEMTEMPLATE kDialogItems[] = {
    {u"BUTTON", u"ОК", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 318, 324, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 373, 324, 50, 14},
    {u"SysTabControl32", u"", kIdDialogTab, kChild | WS_TABSTOP, 0, 60, 6, 366, 306},
    {u"STATIC", u"", kIdInfoBar, kChild | SS_LEFT, 0, 6, 6, 48, 306},
    {u"STATIC", u"", IDC_SETTINGS_LINE, kChild | SS_ETCHEDHORZ, 0, 6, 318, 420, 1},
};
const DLGTEMPLATE kDialog{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME,
                          .exStyle = 0,
                          .x = 0,
                          .y = 0,
                          .cx = 430,
                          .cy = 343,
                          .caption = u"Настройки",
                          .fontName = u"MS Shell Dlg",
                          .pointSize = 8,
                          .items = kDialogItems,
                          .itemCount = std::size(kDialogItems)};
const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_SETTINGS,
                                            kDialog);

// The single static control is the one DoDataExchange binds to m_html; LoadPage later fits its
// height to the content.
const DLGITEMTEMPLATE kPageItems[] = {
    {u"STATIC", u"MainSettings", IDC_SETTINGS_PAGE_HTML, kChild | SS_LEFT, 0, 6, 6, 238, 246},
};
const DLGTEMPLATE kPage{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 248,
                        .cy = 259,
                        .caption = nullptr,
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kPageItems,
                        .itemCount = std::size(kPageItems)};
const platform::DialogRegistration s_page(u"pelmarlib", platform::ResourceModuleKind::Library,
                                          IDD_SETTINGS_PAGE, kPage);

// Looks for the address among the live option pages and never dereferences pPage, so a pointer to
// a page that has left the list is refused without being touched.
bool IsRegisteredPage(COptionsPage* pPage) {
    if (g_pThisAPP == nullptr || pPage == nullptr)
        return false;
    POSITION pos = g_pThisAPP->StaticObjects_InitScan();
    while (g_pThisAPP->StaticObjects_ScanNext(pos, srgOptionPages))
        if (g_pThisAPP->StaticObjects_GetObject(pos) == pPage)
            return true;
    return false;
}

// A missing control, or one without a window, reads as empty text.
CString ControlText(CWnd* pControl) {
    CString sText;
    if (pControl != nullptr && pControl->GetSafeHwnd() != nullptr)
        pControl->GetWindowText(sText);
    return sText;
}

// Anything but BST_CHECKED counts as 0: the indeterminate state, a null pointer and a control that
// is not a button.
int CheckState(CWnd* pControl) {
    auto* pButton = dynamic_cast<CButton*>(pControl);
    return pButton != nullptr && pButton->GetCheck() == BST_CHECKED ? 1 : 0;
}

} // namespace

// ---- the dialog

CSettingsDialog::CSettingsDialog(CWnd* pParent) : CxTabDialog(IDD_SETTINGS, pParent) {
    SetStateVariableName(u"Settings");
}

void CSettingsDialog::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, kFloatRight | kFloatBottom | kFloatMoveWithBottom));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, kFloatRight | kFloatBottom | kFloatMoveWithBottom));
        RegisterFloatCtrl(
            new CFloatingCtrl(kIdDialogTab, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_SETTINGS_LINE,
                                            kFloatLeft | kFloatRight | kFloatBottom | kFloatMoveWithBottom));
    }
    CxTabDialog::OnFloatingInit(nFlag);
}

void CSettingsDialog::DoDataExchange(CDataExchange* pDX) {
    CxTabDialog::DoDataExchange(pDX);
    // Tabs are added on the load pass only; adding them on the save pass as well would duplicate
    // them.
    if (pDX->m_bSaveAndValidate || g_pThisAPP == nullptr)
        return;
    POSITION pos = g_pThisAPP->StaticObjects_InitScan();
    while (g_pThisAPP->StaticObjects_ScanNext(pos, srgOptionPages)) {
        auto* pPage = dynamic_cast<COptionsPage*>(g_pThisAPP->StaticObjects_GetObject(pos));
        if (pPage == nullptr)
            continue;
        auto* pTab = new CSettingsMain();
        // The page must be known before the tab loads its data, because LoadPage stops early when
        // m_pPage is not a registered page.
        pTab->SetPage(pPage);
        AddTab(pPage->GetTitle().GetString(), static_cast<CCoWnd*>(pTab), 1, IDI_SETTINGS);
    }
    // A fresh scan puts the registered forms after the option pages. They are handed over as a
    // class, not as a ready object like the tabs above.
    pos = g_pThisAPP->StaticObjects_InitScan();
    while (g_pThisAPP->StaticObjects_ScanNext(pos, srgSettingsTabs)) {
        auto* pReg = dynamic_cast<CSettingsSelfReg*>(g_pThisAPP->StaticObjects_GetObject(pos));
        if (pReg != nullptr)
            AddTab(pReg->GetTabTitle().GetString(), pReg->GetTabClass(), pReg->GetTabIcon());
    }
}

BOOL CSettingsDialog::OnInitDialog() {
    return CxTabDialog::OnInitDialog();
}

int CSettingsDialog::Apply() {
    // Zero from the base class ends the call here, so listeners hear nothing about settings that
    // were not applied.
    if (CxTabDialog::Apply() == 0)
        return 0;
    if (g_pThisAPP != nullptr) {
        g_pThisAPP->PostToAll(kSettingsChanged, 0, 0);
        CString sMessage;
        // Gives "WM_32773", the same number that was just posted, in text form.
        sMessage.Format(u"WM_%d", static_cast<int>(kSettingsChanged));
        g_pThisAPP->SendForNotify(sMessage.GetString(), u"");
    }
    return 1;
}

// ---- one options page

CSettingsMain::CSettingsMain(CWnd* pParent) : CxDialog(IDD_SETTINGS_PAGE, pParent) {}

COption* CSettingsMain::GetControlOption(UINT nID) const {
    const auto it = m_controls.find(nID);
    return it == m_controls.end() ? nullptr : it->second.pOption;
}

void CSettingsMain::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_SETTINGS_PAGE_HTML, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
    CxDialog::OnFloatingInit(nFlag);
}

void CSettingsMain::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        SavePage(pDX);
        return;
    }
    // The control has to be bound first, since LoadPage writes the markup into m_html and measures
    // it.
    DDX(pDX, IDC_SETTINGS_PAGE_HTML, m_html);
    m_html.DisableScroll(kHTMLScrollVert | kHTMLScrollHorz);
    Yell();
    LoadPage();
}

// Builds the page in three steps: markup with numbered controls, then the size, then the baseline
// values. The baseline comes last because it is read from the controls the markup creates.
void CSettingsMain::LoadPage() {
    CHTMLTemplate tpl(IDR_SETTINGS_PAGE_TEMPLATE);
    // Cleared before the page check, so a tab whose page is not registered ends with no entries
    // and has nothing to save.
    m_controls.clear();
    if (!IsRegisteredPage(m_pPage))
        return;
    SetWindowText(m_pPage->GetTitle().GetString());

    // Numbering runs on across groups: with groups of two and three options, the first gets 40000
    // and 40001, the second 40002 to 40004.
    UINT nID = kSettingsFirstControlID;
    CxString sBody;
    for (int g = 0; g < m_pPage->GetGroupsCount(); ++g) {
        COptionsGroup* pGroup = m_pPage->GetGroup(g);
        if (pGroup == nullptr)
            continue;
        CxString sHeader = tpl.GetTemplate(u"HDRROW");
        sHeader.ReplaceEx(u"%BODY%", SafeHTML(pGroup->GetTitle()).GetString());
        sBody += sHeader;
        for (int o = 0; o < pGroup->GetOptionsCount(); ++o) {
            COption* pOption = pGroup->GetOption(o);
            if (pOption == nullptr)
                continue;
            CxString sElement;
            // The casts below trust GetOptionType, so a class that returns otBool must derive from
            // CBoolOption, and likewise for the others. A new type needs a case here and in
            // SavePage.
            switch (pOption->GetOptionType()) {
            case COption::otBool:
                sElement = tpl.GetTemplate(u"BOOL");
                sElement.ReplaceEx(u"%CHECKED%",
                                   static_cast<CBoolOption*>(pOption)->Get() != 0 ? u" checked" : u"");
                break;
            case COption::otInt:
                sElement = tpl.GetTemplate(u"INT");
                sElement.ReplaceEx(u"%VALUE%", static_cast<LONG>(static_cast<CIntOption*>(pOption)->Get()));
                break;
            case COption::otString:
                sElement = tpl.GetTemplate(u"STRING");
                // Stored text is escaped because it goes into markup, where a "<" or a quote could
                // otherwise break the element.
                sElement.ReplaceEx(u"%VALUE%",
                                   SafeHTML(static_cast<CStringOption*>(pOption)->Get()).GetString());
                break;
            }
            // The markup carries the same number that keys m_controls, which is how GetHTMLCtrl
            // later finds the control for an entry.
            sElement.ReplaceEx(u"%ID%", static_cast<LONG>(nID));
            sElement.ReplaceEx(u"%TITLE%", SafeHTML(pOption->GetTitle()).GetString());
            sElement.ReplaceEx(u"%COMMENT%", SafeHTML(pOption->GetComment()).GetString());
            CxString sRow = tpl.GetTemplate(u"ROW");
            sRow.ReplaceEx(u"%BODY%", sElement.GetString());
            sBody += sRow;
            // The shown value stays empty until the controls exist; the loop at the end fills it
            // in.
            m_controls[nID] = Entry{pOption, CString()};
            ++nID;
        }
    }
    CxString sPage = tpl.GetTemplate(u"BODY");
    sPage.ReplaceEx(u"%BODY%", sBody.GetString());
    m_html.SetWindowText(sPage.GetString());

    const int nHeight = m_html.GetItemHeight(-1);
    CRect rcControl;
    m_html.GetWindowRect(&rcControl);
    // GetWindowRect gives screen coordinates; they must be made relative to the page before top
    // can serve as an offset in it.
    ScreenToClient(&rcControl);
    CRect rcClient;
    GetClientRect(&rcClient);
    // The page grows to hold its whole content at the present width: a control starting at 10 with
    // content 400 high gives a client height of 410.
    SetClientSize(CSize(rcClient.Width(), rcControl.top + nHeight));
    m_html.SetWindowPos(nullptr, rcControl.left, rcControl.top, rcControl.Width(), nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE);

    // What the controls really show is the baseline: an untouched control writes nothing, even where
    // the markup could not carry the stored value exactly.
    for (auto& [nControl, entry] : m_controls) {
        CWnd* pControl = m_html.GetHTMLCtrl(nControl);
        // Check boxes are recorded as "1" or "0", the form SavePage compares against; a different
        // spelling on either side would make untouched boxes look changed.
        entry.sShown = entry.pOption->GetOptionType() == COption::otBool
                           ? (CheckState(pControl) ? u"1" : u"0")
                           : ControlText(pControl);
    }
}

// Goes through the controls in id order and stores an option only when its control differs from
// the recorded value. A number that does not parse stops the pass with a tip at its field.
void CSettingsMain::SavePage(CDataExchange* pDX) {
    if (IsModified() == 0)
        return;
    for (auto& [nControl, entry] : m_controls) {
        CWnd* pControl = m_html.GetHTMLCtrl(nControl);
        // An option whose control cannot be found keeps its stored value.
        if (pControl == nullptr)
            continue;
        COption* pOption = entry.pOption;
        if (pOption->GetOptionType() == COption::otBool) {
            const int nValue = CheckState(pControl);
            if (CString(nValue != 0 ? u"1" : u"0") != entry.sShown)
                static_cast<CBoolOption*>(pOption)->Set(nValue);
            continue;
        }
        const CString sText = ControlText(pControl);
        if (sText == entry.sShown)
            continue;
        if (pOption->GetOptionType() == COption::otString) {
            static_cast<CStringOption*>(pOption)->Set(sText.GetString());
            continue;
        }
        // wcstol takes wchar_t, whose width may differ from the 16-bit characters of CString, so
        // the text is copied unit by unit; digits and signs keep their values.
        const std::u16string text(sText.GetString());
        const std::wstring wide(text.begin(), text.end());
        wchar_t* pEnd = nullptr;
        const long nValue = std::wcstol(wide.c_str(), &pEnd, 10);
        // Parsing must reach the end of the text: "12" passes, while "12a" stops at the "a" and
        // "1.5" at the point, and both are refused.
        if (pEnd != nullptr && *pEnd != 0) {
            const CString sFormat =
                g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(
                                            u"Это поле (<b>%s</b>)\nдолжно содержать <b>целое число</b>",
                                            u"CSettingsMain::DoDataExchange"))
                                      : CString(u"Это поле (<b>%s</b>)\nдолжно содержать <b>целое число</b>");
            // The message is markup with the title inside bold tags, so the title is escaped
            // first.
            ShowErrorTip(pControl, sFormat.GetString(), SafeHTML(pOption->GetTitle()).GetString());
            if (auto* pEdit = dynamic_cast<CxEditControl*>(pControl))
                pEdit->SetDrawFlags(2, 2);
            // As in MFC, Fail throws, so the partly parsed number is not stored and the page stays
            // marked as modified.
            pDX->Fail();
        }
        static_cast<CIntOption*>(pOption)->Set(static_cast<int>(nValue));
        // The stored text becomes the new baseline, so a later pass does not write the same number
        // again.
        entry.sShown = sText;
    }
    // Reached only when no field was refused; until the next edit, a further save returns at the
    // IsModified test.
    SetModify(0);
}
