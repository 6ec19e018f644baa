#pragma once
// The path edit: a flat edit for a file name, a list of file names or a folder, with a browse button
// in its non-client area that opens the open or save dialog or the folder browser at the folder of
// the current text. Files may be dropped on it; shortcuts are resolved and wildcards expanded on
// request; the data exchange binds it to a text, a saved state or a record field.
//
// Text form: entries separated by ";" and a blank. In file mode the first entry is a full path and
// each later one a name in the first one's folder; in folder mode only the first entry counts.

#include <string>
#include <vector>

#include "pelmarlib/controls/CFlatEdit.h"
#include "platform/afx/collections/CList.h"
#include "platform/afx/controls/CToolTipCtrl.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "platform/win/dialogs/FileDialogs.h"

class CDataExchange;
class CFECFileDialog;

// Mode flags.
constexpr DWORD FEC_FILEOPEN = 0x0001;           // file mode, open dialog
constexpr DWORD FEC_MULTIPLE = 0x0002;           // several files
constexpr DWORD FEC_FOLDER = 0x0004;             // folder mode; excludes both file modes
constexpr DWORD FEC_TRAILINGSLASH = 0x0008;      // folders end with a backslash
constexpr DWORD FEC_BUTTONLEFT = 0x0010;         // the button on the left
constexpr DWORD FEC_BUTTONTIP = 0x0020;          // "Browse" tip over the button
constexpr DWORD FEC_CLIENTTIP = 0x0040;          // the client tip text over the text
constexpr DWORD FEC_WILDCARDS = 0x0080;          // expand wildcards in file names
constexpr DWORD FEC_NODEREFERENCELINKS = 0x0100; // keep shortcut files as they are
constexpr DWORD FEC_FLAT = 0x0400;               // flat unless hovered or focused
constexpr DWORD FEC_GRAYSCALE = 0x0800;          // grey dots in the flat look
constexpr DWORD FEC_FILESAVEAS = 0x1000;         // file mode, save dialog

// Notification codes the parent gets (WM_NOTIFY with FEC_NOTIFY); a non-zero reply vetoes.
constexpr UINT FEC_NM_PREBROWSE = 1;  // the button was pressed, no dialog yet
constexpr UINT FEC_NM_POSTBROWSE = 2; // a dialog closed; the proposed text, null when cancelled
constexpr UINT FEC_NM_DROP = 3;       // files were dropped; the proposed text

// The path work of the control, apart from its window.
namespace fileedit {

// Folder mode alone, or exactly one of the two file modes.
bool IsValidMode(DWORD flags);
// The automatic button width: 8/10 of the client height.
int AutoButtonWidth(int clientHeight);

// The three dots of a button of the size: the first one's left edge, the distance between dots,
// their size (1 or less: single pixels) and their top edge.
struct DotLayout {
    int x = 0;
    int spacing = 0;
    int size = 0;
    int y = 0;
};
DotLayout LayoutDots(int width, int height);

// The absolute form of a path (as _wfullpath); the path itself when it has none.
CString FullPath(LPCWSTR path);
// Drive ("C:"), folder ("\In\"), name and extension (".txt") of a path.
void SplitPath(LPCWSTR path, CString* drive, CString* dir, CString* name, CString* ext);
bool IsFolder(LPCWSTR path);
bool IsExistingFile(LPCWSTR path);
// The path, or the nearest folder above it, that exists, with a closing backslash; empty when none.
CString NearestExistingFolder(LPCWSTR path);

// ".lnk" or ".pif", any case.
bool IsShortcutPath(LPCWSTR path);
// Replaces a shortcut path by its target; FALSE (the path unchanged) when it cannot be resolved.
BOOL ResolveShortcut(CString& path);

// The text for chosen files: the first path, then "; " and the name of each further one.
CString JoinChosenPaths(const std::vector<CString>& paths);
// The text for dropped files: the first path, then "; " and each further one, without the first
// one's folder when it lies in it.
CString JoinDroppedFiles(const std::vector<CString>& files);

// The paths of a text as the mode reads them: in file mode relative to the returned folder prefix
// where they lie in it. Wildcards (FEC_WILDCARDS) become the files they match; shortcuts in open mode
// their targets (unless FEC_NODEREFERENCELINKS).
void ParsePaths(LPCWSTR text, DWORD flags, CString& prefix, CList<CString>& paths);
// One parsed path as a full path: the prefix in front, made absolute, a shortcut resolved in open
// mode.
CString CompletePath(const CString& prefix, const CString& path, DWORD flags);

} // namespace fileedit

class CFileEditCtrl;

// The record of the notifications to the parent (WM_NOTIFY, wParam the control's id).
struct FEC_NOTIFY {
    NMHDR hdr;
    CFileEditCtrl* pFEC;
    CString* pNewText; // the proposed text; null when the dialog was cancelled
};

class CFileEditCtrl : public CFlatEdit {
    DECLARE_DYNAMIC(CFileEditCtrl)
public:
    // With bAutoDelete the object deletes itself once its window is gone.
    explicit CFileEditCtrl(BOOL bAutoDelete = FALSE);
    ~CFileEditCtrl() override;

    using CFlatEdit::Create;
    // An "EDIT" window in the mode of dwFlags, with the parent's font; FALSE (no window) for a
    // contradictory or missing mode.
    virtual BOOL Create(DWORD dwFlags, DWORD dwExStyle, LPCWSTR lpszText, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID);

    // The mode and options (FEC_*); FALSE for a contradictory or missing mode.
    BOOL SetFlags(DWORD dwFlags);
    DWORD GetFlags() const;
    BOOL ModifyFlags(DWORD dwRemove, DWORD dwAdd);
    // The dialog's file types in the framework's form ("Texts|*.txt||"), with an "all files" entry
    // added on request.
    void SetFilter(LPCWSTR lpszFilter, BOOL bAddAllFiles);
    void SetClientTipText(const CString& text) { m_sClientTip = text; }
    // -1 is automatic (8/10 of the client height); the previous width in pixels.
    int SetButtonWidth(int nWidth);
    int GetButtonWidth() const { return m_rcButton.right - m_rcButton.left; }
    // The folder browser's settings (folder mode) and the file dialog's (file mode), else null.
    BROWSEINFOW* GetBrowseInfo() const { return m_pBrowseInfo; }
    OPENFILENAMEW* GetOpenFileName() const;
    CFECFileDialog* GetFileDialog() const { return m_pFileDialog; }

    // The paths of the text, read again after each change of the text.
    POSITION GetStartPosition();
    CString GetNextPathName(POSITION& pos);
    // The text, trimmed.
    CString GetPath() const;
    // The text names at least one existing file or folder (wildcards allowed).
    BOOL IsValid() const;

    // DDX_FileEditCtrl with the control; with a state name the text is also stored (saving) or
    // restored (loading) under it. 1 loading, 0 saving.
    BOOL DX(CDataExchange* pDX, int nIDC, DWORD dwFlags, LPCWSTR lpszStateName = nullptr);

    // Runs the button's action: the parent may veto, then the dialog or the browser.
    void ButtonClicked();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The button's rectangle in window coordinates.
    const RECT& GetButtonRect() const { return m_rcButton; }
    // The last drawn state of the button: 1 up, 2 pressed, 4 disabled, with FEC_STATE_FLAT.
    int GetButtonState() const { return m_nButtonState; }
    static constexpr int kStateUp = 1;
    static constexpr int kStatePressed = 2;
    static constexpr int kStateDisabled = 4;
    static constexpr int kStateFlat = 8;

protected:
    void PostNcDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    BOOL OnChange();
    LRESULT OnSetReadOnly(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetTextMsg(WPARAM wParam, LPARAM lParam);
    void OnDropFiles(HDROP hDropInfo);
    void OnEnable(BOOL bEnable);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(CWnd* pNewWnd);
    void OnSetFocus(CWnd* pOldWnd);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    LRESULT OnNcHitTest(CPoint point);
    LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcMouseMove(WPARAM wParam, LPARAM lParam);
    void OnNcPaint();
    void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()

private:
    // The files dropped on the control, as the shell gave them.
    void TakeDroppedFiles(std::vector<CString> files);
    // The reply of the parent to a notification; 0 without a parent.
    LRESULT Notify(UINT nCode, CString* pText);
    void BrowseForFolder();
    void BrowseForFile();
    void ApplyFilter(BOOL bAddAllFiles);
    void DrawButton(int nState);
    void DrawDots(HDC hdc, int width, int height, COLORREF color, int offset);
    // Flat (1) or normal (0) in the flat look; nothing without FEC_FLAT or a window.
    void FlatLook(int bFlat);
    void SetFlatNow(int bFlat);
    // A point in screen coordinates lies in the button.
    bool ScreenPointInButton(POINT screen) const;
    bool ClientPointInButton(POINT client) const;
    void ReleasePress();
    void EnsureToolTip();

    std::u16string m_filterBuffer; // the filter with NULs, the dialog points at it
    CString m_sFilter;
    BOOL m_bFilterSet = FALSE;
    BOOL m_bFilterAllFiles = FALSE;
    BOOL m_bAutoDelete;
    DWORD m_dwButtonSide = 0;
    int m_bPressed = 0;
    int m_bStale = 1;
    DWORD m_dwFlags = 0;
    CList<CString> m_paths;
    int m_nButtonState = kStateUp;
    int m_nButtonWidth = -1;
    BROWSEINFOW* m_pBrowseInfo = nullptr;
    CFECFileDialog* m_pFileDialog = nullptr;
    RECT m_rcButton{};
    CString m_sTitle;
    CString m_sClientTip;
    CString m_sPrefix;
    CToolTipCtrl m_toolTip;
    int m_bInSize = 0;
    int m_bLosingFocus = 0;
    int m_bMouseCaptured = 0; // the flat look holds the mouse to see it leave
};

// The control bound to the dialog item (subclassed and set up the first time; a failure is a
// programming error and throws the not-supported exception). Saving reads the paths again; loading
// joins the control's co-window to the form's.
void DDX_FileEditCtrl(CDataExchange* pDX, int nIDC, CFileEditCtrl& rControl, DWORD dwFlags);
// A text through a path edit the exchange makes itself: saving gives the first path (or empty),
// loading shows the text.
void DDX_FileEditCtrl(CDataExchange* pDX, int nIDC, CString& rValue, DWORD dwFlags);
// Saving: every path must exist, be a folder in folder mode and a file in open mode; the first one
// that is not is shown in a message box and fails the exchange.
void DDV_FileEditCtrl(CDataExchange* pDX, int nIDC);
