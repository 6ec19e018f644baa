/*
 * Shows a start-up picture with a line of progress text over it. Create chooses and loads the
 * bitmap, makes the window in the bitmap's size, fills it with a picture static and puts the text
 * statics on top as children of the picture, then paints and pauses. Later text arrives through
 * SetText or as WM_SETTEXT; both end in the progress static, which draws itself in DrawItem.
 */
#include "pelmarlib/controls/CSplashScreen.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/WindowFunctions.h"

namespace {

constexpr LPCWSTR kSplashClass = u"SPLASHWINDOW";
constexpr UINT kProgressID = static_cast<UINT>(-1);
const CRect kTerminalTextRect(10, 10, 400, 100);
constexpr int kTerminalFontSize = 200;
const COLORREF kTerminalTextColor = RGB(0, 0, 204);
// Long enough for the first picture to be seen before the start-up goes on.
constexpr DWORD kShowPause = 500;

// A second registration under the same name would fail, so an existing class is kept. The class
// procedure is the system default; the splash's own handling comes from its CWnd object, in
// DefWindowProc.
void RegisterSplashClass(HINSTANCE hInstance) {
    WNDCLASS wc{};
    if (::GetClassInfo(hInstance, kSplashClass, &wc))
        return;
    wc = WNDCLASS{};
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hInstance = hInstance;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // Windows expects a system colour used as a class brush to be passed as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kSplashClass;
    ::RegisterClass(&wc);
}

} // namespace

CSplashScreen::CStaticText::~CStaticText() = default;

// Leaves the background unfilled, so old letters stay until the picture beneath is painted again;
// SetText sees to that.
void CSplashScreen::CStaticText::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    HDC hDC = lpDIS->hDC;
    CFont font;
    font.CreatePointFont(m_nFontSize, u"Arial");
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const COLORREF crOld = ::SetTextColor(hDC, m_crText);
    // The old font has to be selected again before the local CFont is destroyed, since a GDI
    // object should not be deleted while a device context uses it.
    HFONT hOldFont = ::SelectObject(hDC, static_cast<HFONT>(font));
    CString sText;
    GetWindowText(sText);
    RECT rc = lpDIS->rcItem;
    ::DrawText(hDC, sText.GetString(), -1, &rc, DT_LEFT | DT_TOP | DT_PATH_ELLIPSIS);
    ::SelectObject(hDC, hOldFont);
    ::SetTextColor(hDC, crOld);
    ::SetBkMode(hDC, nOldMode);
}

CSplashScreen::CSplashScreen() = default;

CSplashScreen::~CSplashScreen() {
    // Done while the members still exist, so the child statics' objects and the bitmap outlive the
    // windows that use them.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CSplashScreen::IsRemoteSession() const {
    return IsTerminalServerSession();
}

BOOL CSplashScreen::Create(HINSTANCE hInstance, UINT nBitmapID, CRect rcText) {
    if (hInstance == nullptr)
        hInstance = AfxGetInstanceHandle();
    RegisterSplashClass(hInstance);

    CRect rcWork;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcWork, 0);
    m_bTerminal = IsRemoteSession() ? 1 : 0;

    const UINT nPicture = m_bTerminal ? kTerminalBitmap : nBitmapID;
    LPCTSTR pszPicture = MAKEINTRESOURCE(nPicture);
    m_bitmap.DeleteObject();
    if (HINSTANCE hModule = AfxFindResourceHandle(pszPicture, RT_BITMAP))
        m_bitmap.Attach(reinterpret_cast<HGDIOBJ>(::LoadBitmap(hModule, pszPicture)));
    // If the picture cannot be loaded, bm stays zeroed and the window is created with width and
    // height 0.
    BITMAP bm{};
    if (m_bitmap.m_hObject != nullptr)
        m_bitmap.GetObject(sizeof bm, &bm);
    const int w = bm.bmWidth;
    const int h = bm.bmHeight;

    if (!CreateEx(0, kSplashClass, nullptr, 0, (rcWork.Width() - w) / 2, (rcWork.Height() - h) / 2, w, h,
                  nullptr, nullptr))
        return FALSE;

    m_picture.Create(nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, w, h), this, 0xFFFF);
    // The static borrows the handle; m_bitmap stays the owner and has to outlive the picture.
    m_picture.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmap.m_hObject));

    m_text.m_nFontSize = 80;
    // The texts are drawn over the picture, which shows around their letters.
    m_text.Create(u"", WS_CHILD | SS_OWNERDRAW, rcText, &m_picture, kProgressID);
    // The static was created hidden, so the transparent style is in place before its first paint.
    m_text.ModifyStyleEx(0, WS_EX_TRANSPARENT);
    m_text.ShowWindow(SW_SHOW);

    if (m_bTerminal) {
        CString sText;
        if (g_pThisAPP != nullptr) {
            // String 2 stands in when string 4 is empty. Without an application object the text
            // begins with a line break, which keeps "Terminal mode" on the second line.
            sText = g_pThisAPP->GetAppString(4);
            if (sText.IsEmpty())
                sText = g_pThisAPP->GetAppString(2);
            sText += u"\n";
            sText += g_pThisAPP->TranslateString(u"Terminal mode", u"CSplashScreen::Create");
        } else {
            sText = u"\nTerminal mode";
        }
        m_terminalText.m_nFontSize = kTerminalFontSize;
        m_terminalText.m_crText = kTerminalTextColor;
        m_terminalText.Create(sText.GetString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, kTerminalTextRect,
                              &m_picture);
        m_terminalText.ModifyStyleEx(0, WS_EX_TRANSPARENT);
    }

    ShowWindow(SW_SHOW);
    // Window and picture are painted synchronously, because this thread handles no posted messages
    // during the pause that follows.
    UpdateWindow();
    m_picture.UpdateWindow();
    ::Sleep(kShowPause);
    return TRUE;
}

void CSplashScreen::SetText(LPCWSTR pszText) {
    if (m_hWnd == nullptr || m_text.m_hWnd == nullptr)
        return;
    m_text.ShowWindow(SW_HIDE);
    m_text.SetWindowText(pszText != nullptr ? pszText : u"");
    m_text.ShowWindow(SW_SHOW);
    // RDW_ALLCHILDREN repaints the picture along with the text, which wipes the old letters, and
    // RDW_UPDATENOW does it before returning, so progress shows even while the caller is busy.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CSplashScreen::ToFront() {
    if (m_hWnd == nullptr)
        return;
    Invalidate();
    // Raises the splash above other ordinary windows without making it topmost.
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    UpdateWindow();
}

LRESULT CSplashScreen::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        // The splash has no caption: its text is the progress line.
        if (m_text.m_hWnd != nullptr)
            m_text.SetWindowText(reinterpret_cast<LPCWSTR>(lParam));
        return 0;
    // Returning 0 leaves the proposed rectangle as it is, so the client area fills the whole
    // window. The caption and border of an overlapped window get no room, and the picture fits
    // exactly.
    case WM_NCCALCSIZE:
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
