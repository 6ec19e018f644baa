#pragma once
// The library's message box: a modal dialog whose caption, header, message and details are HTML
// drawn by the HTML drawer, with the standard button sets and its own, localized labels, a header,
// a collapsible details area, custom buttons, Help and Report buttons, a "do not show again" check
// box returned in the result, a time-out that presses the default button and a period during which
// the buttons stay disabled. In test mode the box runs the next kModalMessageBox script, told the
// plain message text, the caption and the style, like the layer's own box.

#include <map>
#include <memory>
#include <vector>

#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

// Button sets beyond the platform's (MB_OK ... MB_CANCELTRYCONTINUE are 0 to 6).
constexpr DWORD MB_CONTINUEABORT = 0x00000007;
constexpr DWORD MB_SKIPSKIPALLCANCEL = 0x00000008;
constexpr DWORD MB_IGNOREIGNOREALLCANCEL = 0x00000009;
// Style flags of the box.
constexpr DWORD MB_CHECKBOX = 0x01000000;
constexpr DWORD MB_CHECKBOXCHECKED = 0x02000000;
constexpr DWORD MB_CHECKBOXUNDERBUTTONS = 0x04000000;
constexpr DWORD MB_YESTOALL = 0x08000000;
constexpr DWORD MB_NOTOALL = 0x10000000;
constexpr DWORD MB_NORESOURCE = 0x20000000;
constexpr DWORD MB_NOSOUND = 0x40000000;

// Button ids beyond the platform's.
constexpr int IDSKIP = 14;
constexpr int IDSKIPALL = 15;
constexpr int IDIGNOREALL = 16;
constexpr int IDYESTOALL = 19;
constexpr int IDNOTOALL = 20;
constexpr int IDREPORT = 21;
constexpr int IDCUSTOM1 = 23;
constexpr int IDCUSTOM4 = 26;
constexpr int IDLESSINFO = 30;
constexpr int IDMOREINFO = 31;
// Label ids of the check box and of the count-down caption.
constexpr DWORD IDCHECKBOX_LABEL = 0x1000000;
constexpr DWORD IDCOUNTDOWN_CAPTION = 0x80000000;

// Separator styles and alignments of an area.
enum { PPMSGBOX_SEP_NONE = 0, PPMSGBOX_SEP_ETCHED = 1, PPMSGBOX_SEP_BLACK = 2, PPMSGBOX_SEP_WHITE = 3 };
enum { PPMSGBOX_ALIGN_LEFT = 0, PPMSGBOX_ALIGN_RIGHT = 1, PPMSGBOX_ALIGN_CENTER = 2 };

// Texts are a pointer to the text or, as a value not above 0xFFFF, a string resource id.
struct PPMSGBOXAREA_BK {
    int nSepType = PPMSGBOX_SEP_NONE;
    int nSepAlign = PPMSGBOX_ALIGN_LEFT;
    LPCTSTR lpszSepText = nullptr;
    int nEffectBk = -1;
    COLORREF crStartBk = ::GetSysColor(COLOR_BTNFACE);
    COLORREF crMidBk = ::GetSysColor(COLOR_BTNFACE);
    COLORREF crEndBk = ::GetSysColor(COLOR_BTNFACE);
};

struct PPMSGBOXPARAMS {
    HWND hParentWnd = nullptr;
    HINSTANCE hInstanceStrings = nullptr;
    HINSTANCE hInstanceIcon = nullptr;
    LPCTSTR lpszCaption = nullptr;
    DWORD dwReserved1 = 0;
    DWORD dwReserved2 = 0;
    DWORD dwReserved3 = 0;
    DWORD dwReportMsgID = 0;
    PPMSGBOXAREA_BK pMsgBoxBk;
    int nHeaderHeight = 0;
    LPCTSTR lpszHeaderText = nullptr;
    PPMSGBOXAREA_BK pHeaderBk;
    LPCTSTR lpszText = nullptr;
    DWORD dwAlignButtons = 2;
    DWORD dwStyle = MB_OK | MB_ICONEXCLAMATION;
    PPMSGBOXAREA_BK pControlBk;
    LPCTSTR lpszMoreInfo = nullptr;
    PPMSGBOXAREA_BK pMoreInfoBk;
    int nTimeoutSeconds = 0;
    int nDisabledSeconds = 0;
    BOOL bDisableAllCtrls = FALSE;
    DWORD dwContextHelpID = 0;
    LPCTSTR lpszIcon = nullptr;
    LPCTSTR lpszCustomButtons = nullptr;
    LPCTSTR lpszCheckBoxText = nullptr;
    const std::map<DWORD, LPCTSTR>* pLocalBtnText = nullptr;
};

// The result is the pressed button's id (2 for Escape and the close box) with MB_CHECKBOXCHECKED
// added when the check box was checked; 0 when the box could not be made (reported as an error).
int PPMessageBox(HWND hwnd, LPCTSTR lpszMessage, LPCTSTR lpszCaption = nullptr, DWORD dwStyle = MB_OK,
                 const PPMSGBOXPARAMS* pMsgBox = nullptr);
int PPMessageBoxIndirect(const PPMSGBOXPARAMS* pMsgBox);

// Lays out and runs one box; lives for one call of PPMessageBoxIndirect.
class CPPMessageBoxTemplate {
public:
    explicit CPPMessageBoxTemplate(const PPMSGBOXPARAMS& params);
    ~CPPMessageBoxTemplate();
    CPPMessageBoxTemplate(const CPPMessageBoxTemplate&) = delete;
    CPPMessageBoxTemplate& operator=(const CPPMessageBoxTemplate&) = delete;

    // Runs the box modally over the owner; the result as PPMessageBoxIndirect gives it.
    int Display();
    // The label of a button (or of the check box and the count-down caption) by id, from the
    // caller's map, the caller's string resources or the built-in text.
    CString GetLocalizedButtonText(DWORD dwID, LPCTSTR lpszText = nullptr) const;

    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    struct Button {
        int nID = 0;
        HWND hWnd = nullptr;
        CString sLabel;
    };

    CString LoadText(LPCTSTR lpszText) const;
    void OnInitDialog();
    void CreateControls(SIZE& szBox);
    void PlaceControls();
    void OnPaint(HDC hDC, bool bWholeClient);
    void PrepareBackground(HDC hDC);
    void DrawArea(HDC hDC, const RECT& rc, const PPMSGBOXAREA_BK& bk, bool bSepAtBottom);
    void OnCommand(int nID);
    void OnTimer();
    void EndBox(int nID);
    void ShowCountDown();
    void SetDefaultButtonLook(bool bDefault);
    HWND DefaultButton() const;
    SIZE MeasureText(const CString& s) const;

    PPMSGBOXPARAMS m_params;
    HWND m_hWnd = nullptr;
    HFONT m_hFont = nullptr;
    HICON m_hIcon = nullptr;
    std::vector<Button> m_buttons;
    HWND m_hCheckBox = nullptr;
    HWND m_hCheckLabel = nullptr;
    CString m_sHeader, m_sMessage, m_sPlainMessage, m_sMoreInfo, m_sCaption, m_sCountDownFormat;
    CPPHtmlDrawer m_drawHeader, m_drawMessage, m_drawMoreInfo;
    int m_nHeaderHeight = 0, m_nMessageHeight = 0, m_nControlsHeight = 0, m_nMoreInfoHeight = 0;
    int m_nButtonWidth = 0, m_nButtonHeight = 0;
    int m_nDefaultButton = 0;
    bool m_bEscapeAllowed = true;
    bool m_bExpanded = false;
    bool m_bEnded = false;
    int m_nResult = 0;
    int m_nCountDown = 0;
    HBITMAP m_hBackground = nullptr;
    SIZE m_szBackground{0, 0};
};
