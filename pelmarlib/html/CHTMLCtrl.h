#pragma once
// The HTML view: an embedded HTML dialog that shows pages handed to it as text. The engine follows
// only the view's own "res:" pages and, with flag 1, "http:"/"https:" links; every other link goes
// to the application's link processing with its raw href. Print, preview and page set-up run on the
// framework's print commands. A page marked in parts (ReportParts.h) is shown one part at a time;
// its bar's "part:N" links change the part here, and the last page kept for export is the whole.

#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/ReportParts.h"
#include "platform/afx/CDHtmlDialog.h"
#include "platform/base/string/CString.h"

constexpr UINT IDD_HTMLCTRL = 5553;
constexpr UINT IDR_HTMLCTRL_START = 5558;
// Flag: the engine may follow "http:" and "https:" links.
constexpr DWORD HTMLCTRL_ALLOW_HTTP = 1;

class CHTMLCtrl : public CDHtmlDialog, public CCoWnd {
    DECLARE_DYNAMIC(CHTMLCtrl)
public:
    explicit CHTMLCtrl(CWnd* pParent = nullptr);
    ~CHTMLCtrl() override;

    // ---- added virtual operations, in slot order
    virtual int OnProcessLink(LPCTSTR pszLink);
    virtual int Create(CWnd* pParent);
    // The link rule; derived views replace it.
    virtual void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                                   const std::vector<BYTE>& baPostedData, LPCTSTR lpszHeaders,
                                   BOOL* pbCancel);

    // Attaches to the placeholder control nID of the parent form.
    void Subclass(CWnd* pParent, UINT nID);
    // Shows the page; before the engine's first document it waits as the pending page.
    void SetHTML(LPCTSTR pszText);
    // The body's inner HTML when a document is loaded; otherwise the text is left as it is.
    void GetBrowserHTML(CString& sText);
    // Saves the last page to a private temporary file and opens it (with the program when given).
    int ExportToHTML(LPCTSTR pszName, LPCTSTR pszProgram);
    void SetFlags(DWORD dwSet, DWORD dwMask) { m_dwFlags = dwSet | (m_dwFlags & ~dwMask); }
    DWORD GetFlags() const { return m_dwFlags; }
    const CString& GetLastHTML() const { return m_sLastHTML; }
    // The parts of the last page (one when it is not in parts) and the one shown (0-based).
    const CReportParts& GetParts() const { return m_parts; }
    int GetShownPart() const { return m_nShownPart; }
    void ShowPart(int nPart);

    // Pages are written to the engine in pieces of this many characters.
    static constexpr int kWritePiece = 16000;

    // ---- overrides
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnInitDialog() override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void BeforeNavigate2(LPDISPATCH pDisp, LPCTSTR szUrl, DWORD dwFlags, LPCTSTR szTargetFrameName,
                         const std::vector<BYTE>& postedData, LPCTSTR szHeaders, BOOL* pCancel) override;
    void DoDataExchange(CDataExchange*) override {}
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWnd::GetBaseClass(nID, pszName);
    }

protected:
    LRESULT OnRecreate(WPARAM, LPARAM);
    BOOL OnEraseBkgnd(CDC* pDC);

    DECLARE_MESSAGE_MAP()

private:
    // Writes a page to the engine, or keeps it until the engine has a document.
    void WritePage(const CString& page);

    DWORD m_dwFlags = 0;
    BOOL m_bCreatedByCreate = FALSE;
    CString m_sPendingHTML;
    CString m_sLastHTML;
    CReportParts m_parts;
    int m_nShownPart = 0;
};

// A link to a row of a report page: "<a href='local://id' title='title'>text</a>". The text is
// escaped as HTML and the title as an attribute value: both come from data.
CString MakeIDLink(LPCTSTR pszText, LONG nID, LPCTSTR pszTitle = nullptr);

// A Windows path cut into its parts.
class CxPath : public CString {
public:
    CxPath() = default;
    CxPath(LPCTSTR pszPath) : CString(pszPath) {}
    CxPath(const CString& s) : CString(s) {}

    CString GetFileName() const;
    CString GetFileNameWithoutExt() const;
    // The folder with its final backslash.
    CString GetPath() const;
    // Creates the missing folders of GetPath; always 1.
    int CreatePath() const;
};
