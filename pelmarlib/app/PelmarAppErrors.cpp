// The error collection of the application object: operations add their failures here and return a
// failure value; the collected text is shown later as one balloon.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/NumberFormat.h"

namespace {

// Longer collections take no further messages; the check comes before appending, so the text may
// end somewhat past it.
constexpr int kMaxCollectedLength = 1024;

class AppLock {
public:
    explicit AppLock(CPelmarApp& app) : m_app(app) { m_app.Lock(); }
    ~AppLock() { m_app.Unlock(); }
    AppLock(const AppLock&) = delete;
    AppLock& operator=(const AppLock&) = delete;

private:
    CPelmarApp& m_app;
};

} // namespace

CString CPelmarApp::AddErrorMessage(LPCWSTR pszText, DWORD dwSysError) {
    AppLock hold(*this);
    CString message(pszText);
    if (dwSysError != 0) {
        CString line;
        line.Format(TranslateString(u"\tКод ошибки: <b>%d</b>\n\t%s", u"CPelmarApp::AddErrorMessage", TRUE),
                    dwSysError, SysErrorToString(dwSysError).GetString());
        message += u'\n';
        message += line;
    }
    if (!m_errorCrcs.insert(CalcCrc(message.GetString(), 0xFFFFFFFFu)).second)
        return message;
    if (m_pErrors->GetLength() <= kMaxCollectedLength)
        m_pErrors->AppendField(message.GetString(), u"\n");
    return message;
}

BOOL CPelmarApp::HasErrors() {
    AppLock hold(*this);
    return m_pErrors->IsEmpty() ? FALSE : TRUE;
}

CString CPelmarApp::GetErrorMessage(BOOL bClear) {
    AppLock hold(*this);
    CString text(m_pErrors->GetString());
    if (bClear)
        ClearErrors();
    return text;
}

void CPelmarApp::ClearErrors() {
    AppLock hold(*this);
    // A fresh buffer of the initial capacity: one long collection does not keep its memory.
    m_pErrors = std::make_unique<CAccStringT>();
    m_errorCrcs.clear();
}

void CPelmarApp::ShowErrorIfHas(CCoWnd* pForm, CWnd* pControl, LPCTSTR pszTitle) {
    (void)pForm;
    (void)pControl;
    (void)pszTitle;
    if (!HasErrors())
        return;
    // The balloon (the form's or the main window, its OK button or the focused control, the tool
    // tip) comes with the window side; the messages stay collected until it can show them.
}
