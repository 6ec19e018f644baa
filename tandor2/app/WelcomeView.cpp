#include "tandor2/app/WelcomeView.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CDialog.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/dialog/Dialog.h"

#include <iterator>
#include <utility>

namespace {

std::function<WelcomeConfig()>& ConfigSource() {
    static std::function<WelcomeConfig()> source;
    return source;
}

WelcomeConfig CurrentConfig() {
    return ConfigSource() ? ConfigSource()() : WelcomeConfig{};
}

// The view's template: one HTML static over the whole page. The base form's link list has no
// control here: a list over the page would paint over the column of organisations.
const DLGITEMTEMPLATE kWelcomeItems[] = {
    {MAKEINTATOM(0x0082), u"", CTandor2View::kInfoID, WS_CHILD | WS_VISIBLE, 0, 5, 2, 475, 208},
};
const DLGTEMPLATE kWelcome{.style = WS_CHILD | DS_SETFONT,
                           .exStyle = 0,
                           .x = 0,
                           .y = 0,
                           .cx = 485,
                           .cy = 215,
                           .caption = u"",
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8,
                           .items = kWelcomeItems,
                           .itemCount = std::size(kWelcomeItems)};
const platform::DialogRegistration s_welcome(u"tandor2", platform::ResourceModuleKind::Program,
                                             CTandor2View::kTemplateID, kWelcome);

// The logos of the page: the web address and the image resource.
const std::pair<const char16_t*, UINT> kLogos[] = {
    {u"https://harmreduction.example.org", 6743},
    {u"https://tandor.example.org", 7949},
};

bool IsWebLink(const CString& url) {
    CString lower(url);
    lower.MakeLower();
    return lower.Left(7) == u"http://" || lower.Left(8) == u"https://";
}

} // namespace

void SetWelcomeConfigSource(std::function<WelcomeConfig()> source) {
    ConfigSource() = std::move(source);
}

IMPLEMENT_DYNCREATE(CTandor2Doc, CxDocument)
IMPLEMENT_DYNCREATE(CChildFrame, CxMDIChildWnd)
IMPLEMENT_DYNCREATE(CTandor2View, CxWelcomeForm)

BEGIN_MESSAGE_MAP(CTandor2View, CxWelcomeForm)
ON_WM_SIZE()
END_MESSAGE_MAP()

CTandor2View::CTandor2View() : CxWelcomeForm(kTemplateID, 5161, 5214) {}

CString CTandor2View::BuildPage(int nWidth, int nHeight, const WelcomeConfig& config) {
    CString pictures, addresses;
    for (const auto& [address, image] : kLogos) {
        CString cell;
        cell.Format(u"<td align=center><img idres=%u></td>", image);
        pictures += cell;
        addresses +=
            u"<td align=center><a href='" + CString(address) + u"'>" + CString(address) + u"</a></td>";
    }
    CString orgs;
    for (const WelcomeConfig::InfoOrg& org : config.infoOrgs) {
        CString url = org.sURL;
        url.Trim();
        // The configuration's texts are shown as text; its links go to a web page and nowhere else
        // (a "command:" or "id:" link would run the program's commands).
        const CString title = SafeHTML(org.sTitle);
        if (IsWebLink(url))
            orgs += HTMLLink(url, title);
        else
            orgs += title;
        orgs += u"<br><br>";
    }
    CString page;
    page.Format(u"<table border=0 width=%d><tr><td height=%d><table border=0><tr><td></td><td width=300>",
                nWidth, nHeight - 125);
    page += orgs;
    page += u"</td></tr></table></td></tr><tr><td height=100 valign=bottom><table border=0 width=100%><tr>";
    page += pictures + u"</tr><tr>" + addresses + u"</tr></table></td></tr></table>";
    return page;
}

int CTandor2View::CountDayOfUse(const COleDateTime& today, int nReminder, bool* pRemind) {
    CPelmarApp* pApp = g_pThisAPP;
    int n = 0;
    if (pApp != nullptr) {
        const CString stored = pApp->GetAllUsersString(u"Backup", u"dLastBackup", u"");
        n = _wtoi(pApp->GetAllUsersString(u"Backup", u"nLastFromBackup", u"0").GetString());
        COleDateTime last;
        const CString day = today.Format(u"%Y-%m-%d");
        if (stored.IsEmpty() || !last.ParseDateTime(stored) || last.GetStatus() != COleDateTime::valid ||
            last.Format(u"%Y-%m-%d") != day) {
            ++n;
            CString count;
            count.Format(u"%d", n);
            pApp->WriteAllUsersString(u"Backup", u"dLastBackup", day);
            pApp->WriteAllUsersString(u"Backup", u"nLastFromBackup", count);
        }
    }
    if (pRemind != nullptr)
        *pRemind = nReminder >= 1 && n > nReminder;
    return n;
}

void CTandor2View::ShowPage() {
    CRect rc;
    GetClientRect(&rc);
    m_wndInfo.SetWindowText(BuildPage(rc.Width(), rc.Height(), CurrentConfig()));
}

void CTandor2View::DoDataExchange(CDataExchange* pDX) {
    CxWelcomeForm::DoDataExchange(pDX);
    DDX_Control(pDX, kInfoID, m_wndInfo);
    m_wndInfo.SetTransparent(1, 0x40000);
    if (pDX->m_bSaveAndValidate)
        return;
    m_wndInfo.DisableScroll(3);
    // A view made at its final size had its size change before the static was bound: the static
    // still has the template's size, which cuts off a page built for the view.
    CRect client;
    GetClientRect(&client);
    FitInfo(client.Width(), client.Height());
    ShowPage();
    const WelcomeConfig config = CurrentConfig();
    bool remind = false;
    CountDayOfUse(COleDateTime::GetCurrentTime(), config.nBackupReminder, &remind);
    if (remind && g_pThisAPP != nullptr) {
        CString query;
        query.Format(
            u"messagebox:%d:%s", 64,
            CxAppQuery::SafeString(g_pThisAPP->TranslateString(u"Ваша резервная копия устарела",
                                                               u"CTandor2View::DoDataExchange", TRUE))
                .GetString());
        g_pThisAPP->AddAppQuery(query, 1);
    }
}

void CTandor2View::OnSize(UINT nType, int cx, int cy) {
    CxWelcomeForm::OnSize(nType, cx, cy);
    if (m_wndInfo.m_hWnd == nullptr)
        return;
    FitInfo(cx, cy);
    ShowPage();
}

// The page keeps its distance to all four edges: its left margin on the right and below.
void CTandor2View::FitInfo(int cx, int cy) {
    CRect rc;
    m_wndInfo.GetWindowRect(&rc);
    ScreenToClient(&rc);
    const int margin = rc.left > 0 ? rc.left : 0;
    if (cx > rc.left + margin && cy > rc.top + margin)
        m_wndInfo.SetWindowPos(nullptr, 0, 0, cx - rc.left - margin, cy - rc.top - margin,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
