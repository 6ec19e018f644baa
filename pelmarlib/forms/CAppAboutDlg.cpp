/*
 * Builds the program's About box in two stages. The constructor only prepares texts, a caption
 * part and an HTML header, and loads the background bitmap; the controls receive them in
 * DoDataExchange, once the window exists. That load also sizes the header, fits the tab control
 * beneath it and fills the tabs from objects registered elsewhere. The static item builders return
 * finished HTML and need no dialog. Without s_pGlobalRegisterObject the information items keep
 * only their headings; without g_pThisAPP the texts stay untranslated and the release notes tab is
 * skipped.
 */
#include "pelmarlib/forms/CAppAboutDlg.h"

#include "pelmarlib/app/CWhatsNew.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "platform/afx/CDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/dialog/Dialog.h"

namespace {

// Positions are in dialog units and are only a starting layout for the header and the tab control:
// DoDataExchange moves both once the header's real height is known.
const DLGITEMTEMPLATE kAboutItems[] = {
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 300, 287, 50, 14},
    {u"STATIC", u"", static_cast<WORD>(-1), WS_VISIBLE | SS_ETCHEDHORZ, 0, 6, 282, 349, 1},
    {u"STATIC", u"", CAppAboutDlg::kHeaderID, WS_VISIBLE, 0, 5, 2, 349, 26},
    {u"SysTabControl32", u"", CAppAboutDlg::kTabID, WS_VISIBLE | WS_TABSTOP, 0, 5, 29, 345, 246},
};
// The closing 4 is the number of rows in kAboutItems and has to change together with that array.
const DLGTEMPLATE kAbout{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                         0,
                         0,
                         0,
                         358,
                         306,
                         u"О программе",
                         u"MS Shell Dlg",
                         8,
                         kAboutItems,
                         4};
// Enters the template during static initialization under the same id the constructor passes to
// CxDialog; the two must stay equal.
const platform::DialogRegistration s_about(u"pelmarlib", platform::ResourceModuleKind::Library,
                                           CAppAboutDlg::kTemplateID, kAbout);

// Works without an application object too: the text passed in then serves as the result, so the
// item builders can be called at any time.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// The About text of every object of the group, in registration order.
template <class F> void ForEachAbout(UINT nGroup, F f) {
    if (s_pGlobalRegisterObject == nullptr)
        return;
    // A null position starts the scan, and GetNext moves it on until it returns null. Objects of
    // the group that are not CAboutSelfReg are passed over.
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* p = s_pGlobalRegisterObject->GetNext(pos, nGroup))
        if (auto* pRow = dynamic_cast<CAboutSelfReg*>(p->m_pObject); pRow != nullptr)
            f(pRow->GetAboutString());
}

// The first registered release notes; null without any.
CWhatsNew* FirstWhatsNew() {
    // Uses g_pThisAPP unchecked, so the caller has to rule out null first, as DoDataExchange does.
    POSITION pos = g_pThisAPP->StaticObjects_InitScan();
    while (g_pThisAPP->StaticObjects_ScanNext(pos, srgWhatsNew))
        if (auto* pNotes = dynamic_cast<CWhatsNew*>(g_pThisAPP->StaticObjects_GetObject(pos)))
            return pNotes;
    return nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CAppAboutDlg, CxDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CAppAboutDlg::CAppAboutDlg(LPCWSTR pszBuild, LPCWSTR pszName, LPCWSTR pszInfo, LPCWSTR pszExtra, UINT nIconID)
    : CxDialog(kTemplateID, AfxGetMainWnd()) {
    // Null arguments become empty strings here, because Format below needs a valid pointer for
    // each %s.
    const CString build(pszBuild != nullptr ? pszBuild : u""), name(pszName != nullptr ? pszName : u"");
    const CString info(pszInfo != nullptr ? pszInfo : u""), extra(pszExtra != nullptr ? pszExtra : u"");
    // Name "Demo" and build "1.2" give "Demo: 1.2", which DoDataExchange later puts into the
    // caption.
    m_sTitle.Format(u"%s: %s", name.GetString(), build.GetString());
    const CString label = Tr(u"Сборка:", u"CAppAboutDlg::CAppAboutDlg");
    if (nIconID != 0)
        m_sHeader.Format(u"<table><tr><td><b>%s</b><br>%s <b>%s</b><br><hr><br>%s<br>%s</td><td align=right>"
                         u"<icon idres=%d></td></tr></table>",
                         name.GetString(), label.GetString(), build.GetString(), info.GetString(),
                         extra.GetString(), static_cast<int>(nIconID));
    else
        m_sHeader.Format(u"<b>%s</b><br>%s <b>%s</b><br><hr><br>%s<br>%s", label.GetString(),
                         name.GetString(), build.GetString(), info.GetString(), extra.GetString());

    LPCTSTR pszPicture = MAKEINTRESOURCE(kBackgroundID);
    // When no module has the bitmap or loading fails, m_background stays null and OnEraseBkgnd
    // uses the standard background.
    if (HINSTANCE hModule = AfxFindResourceHandle(pszPicture, RT_BITMAP))
        m_background.LoadFromResource(hModule, pszPicture);
}

CAppAboutDlg::~CAppAboutDlg() = default;

// Paints the picture over the whole client area and returns TRUE, which tells Windows that nothing
// is left to erase. Remote sessions and a missing picture take the base class's way.
BOOL CAppAboutDlg::OnEraseBkgnd(CDC* pDC) {
    if (IsTerminalServerSession() || m_background.IsNull())
        return CxDialog::OnEraseBkgnd(pDC);
    CRect rect;
    GetClientRect(&rect);
    DrawBackground(pDC, rect, &m_background);
    return TRUE;
}

CString CAppAboutDlg::DevelopersItem() {
    CString html = u"<table><tr><td><b>" + Tr(u"Разработчики", u"msgDev") + u":</b></td></tr>";
    // The registered text goes in as HTML, so markup in a row takes effect; WhatsNewItem, by
    // contrast, escapes its lines.
    ForEachAbout(srgAboutDevs, [&html](const CString& text) {
        html += u"<tr><td style='padding-left:10px'>" + text + u"</td></tr>";
    });
    return html + u"</table>";
}

// One registered text can hold several rows separated by "~". Empty pieces give no row: "A~~B" is
// cut at 1 and 2 and yields just the rows "A" and "B".
CString CAppAboutDlg::SupportItem() {
    CString html = u"<table><tr><td colspan=2><b>" + Tr(u"Поддержка программы", u"msgProgramSupport") +
                   u":</b></td></tr>";
    ForEachAbout(srgAboutSupport, [&html](const CString& text) {
        int start = 0;
        // The bound includes the length itself, so a text ending in "~" gets one last, empty
        // piece. After the final piece start becomes length + 1, which ends the loop.
        while (start <= text.GetLength()) {
            int end = text.Find(u'~', start);
            if (end < 0)
                end = text.GetLength();
            const CString piece = text.Mid(start, end - start);
            if (!piece.IsEmpty())
                html += u"<tr><td>" + piece + u"</td></tr>";
            start = end + 1;
        }
    });
    return html + u"</table>";
}

CString CAppAboutDlg::ModulesItem() {
    CString html = u"<table><tr><td colspan=2><b>" +
                   Tr(u"Информация о загруженных модулях", u"CAppAboutDlg::DoDataExchange") +
                   u":</b></td></tr>";
    ForEachAbout(srgAboutModules, [&html](const CString& text) {
        // The trimmed copy only decides whether the row is blank; the row shows the text as
        // registered.
        CString trimmed = text;
        trimmed.Trim();
        if (!trimmed.IsEmpty())
            html += u"<tr><td width=10 align=right>-</td><td>" + text + u"</td></tr>";
    });
    return html + u"</table>";
}

CString CAppAboutDlg::WhatsNewItem(const CString& sHeading, const CStringArray& lines) {
    CString html = u"<b>" + SafeHTML(sHeading, 0) + u"</b>\n<table>";
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        // For "+New search" the mark column gets "+" and the wide one "New search". An empty line
        // gives empty cells and so works as a spacer.
        const CString& line = lines.GetAt(i);
        // The mark is escaped too: a "<" or "&" there would start markup.
        html += u"<tr><td width=10 align=right>" + SafeHTML(line.Left(1), 0) + u"</td><td  width=300>" +
                SafeHTML(line.Mid(1), 0) + u"</td></tr>";
    }
    return html + u"</table>";
}

void CAppAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, kHeaderID, m_wndHeader);
    m_wndHeader.DisableScroll(3);
    DDX(pDX, kTabID, m_wndTab);
    // Everything below runs on loading only. It adds tabs without removing earlier ones, so it
    // counts on one load per window.
    if (pDX->m_bSaveAndValidate)
        return;
    m_wndHeader.SetTransparent(1, 0x40000);
    m_wndHeader.Invalidate();
    // The text has to be set before GetItemHeight is asked, since the header's new height comes
    // from that answer.
    m_wndHeader.SetWindowText(m_sHeader);
    CRect rcHeader;
    m_wndHeader.GetWindowRect(&rcHeader);
    ScreenToClient(&rcHeader);
    rcHeader.bottom = rcHeader.top + m_wndHeader.GetItemHeight(-1);
    m_wndHeader.MoveWindow(&rcHeader);
    if (m_wndTab.m_hWnd != nullptr) {
        CRect rcTab;
        m_wndTab.GetWindowRect(&rcTab);
        ScreenToClient(&rcTab);
        // Only the top edge moves; the bottom stays, so a taller header makes the tab control
        // shorter. With the header's bottom at 64 the tabs begin at 68.
        rcTab.top = rcHeader.bottom + 4;
        m_wndTab.MoveWindow(&rcTab);
    }
    // The placeholder lets a translation put the name wherever its grammar needs it.
    CString caption = Tr(u"О программе \"{name}\"", u"msgAboutProgram");
    caption.Replace(u"{name}", m_sTitle);
    SetTitle(caption); // the dialog keeps its title and puts it back on every change

    auto* pList = new CHTMLListCtrl;
    const int nTab = m_wndTab.AddTab(Tr(u"Информация", u"msgInfo"), static_cast<CCoWnd*>(pList), 1);
    m_wndTab.CreateTabWindow(nTab);
    // Items are added only after CreateTabWindow, and only if the list really got its window.
    if (pList->m_hWnd != nullptr) {
        pList->SetExtendedStyle(2);
        for (const CString& item : {DevelopersItem(), SupportItem(), ModulesItem()})
            pList->AddItem(item, 0u, HTML_TEXT, 0);
    }
    if (g_pThisAPP == nullptr)
        return;
    const CString version = g_pThisAPP->GetAppString(3);
    // Compared before the profile is written at the end; the other order would make every version
    // look seen.
    const bool bUnseen = g_pThisAPP->GetProfileString(u"State", u"LastAPPVersion", u"") != version;
    if (CWhatsNew* pNotes = FirstWhatsNew()) {
        auto* pNotesList = new CHTMLListCtrl;
        const int nNotesTab = m_wndTab.AddTab(u"История изменений", static_cast<CCoWnd*>(pNotesList), 1);
        m_wndTab.CreateTabWindow(nNotesTab);
        if (pNotesList->m_hWnd != nullptr) {
            CString* pHeading = nullptr;
            CStringArray* pLines = nullptr;
            // Releases are numbered from 0, and the first index GetWhatsNew refuses ends the list.
            for (int i = 0; pNotes->GetWhatsNew(i, &pHeading, &pLines); ++i)
                pNotesList->AddItem(WhatsNewItem(*pHeading, *pLines), 0u, HTML_TEXT, 0);
        }
        if (bUnseen)
            m_wndTab.SetCurSel(nNotesTab);
    }
    // Recorded even when no release notes are registered, so the comparison above starts afresh
    // only with the next version.
    if (bUnseen)
        g_pThisAPP->WriteProfileString(u"State", u"LastAPPVersion", version);
}
