#pragma once
// The welcome view: the start page in the main frame with the information organisations of the
// configuration and the logos, which counts the days the program was used since the last backup
// and reminds the user when the count passes the configuration's limit. Its document and its child
// frame live here too.

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxWelcomeForm.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

#include <functional>
#include <vector>

// What the page reads of the configuration: the backup reminder in days and the information
// organisations (title, web address) of the current language. The configuration model installs
// the source; without one the page shows no organisations and never reminds.
struct WelcomeConfig {
    int nBackupReminder = 0;
    struct InfoOrg {
        CString sTitle;
        CString sURL;
    };
    std::vector<InfoOrg> infoOrgs;
};
void SetWelcomeConfigSource(std::function<WelcomeConfig()> source);

class CTandor2Doc : public CxDocument {
    DECLARE_DYNCREATE(CTandor2Doc)
public:
    BOOL OnNewDocument() override { return CxDocument::OnNewDocument() ? TRUE : FALSE; }
};

class CChildFrame : public CxMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
};

class CTandor2View : public CxWelcomeForm {
    DECLARE_DYNCREATE(CTandor2View)
public:
    static constexpr UINT kTemplateID = 5213;
    static constexpr UINT kInfoID = 5231;

    CTandor2View();

    // The page for a client area of the given size.
    static CString BuildPage(int nWidth, int nHeight, const WelcomeConfig& config);
    // Counts today once in the all-users values "Backup"/"dLastBackup" and "nLastFromBackup" and
    // returns the count; true in *pRemind when it passed the reminder limit.
    static int CountDayOfUse(const COleDateTime& today, int nReminder, bool* pRemind);

    CHTMLStatic& InfoStatic() { return m_wndInfo; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void FitInfo(int cx, int cy);
    void ShowPage();

    CHTMLStatic m_wndInfo;

    DECLARE_MESSAGE_MAP()
};
