#include "platform/win/shell/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <mutex>

#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"

namespace {

std::mutex g_shellLock;
platform::ShellHandler g_handler;

constexpr INT_PTR kAccepted = 42;

// A link has a scheme of two or more letters before its colon; "C:" is a drive.
bool IsLink(const CString& file) {
    const int colon = file.Find(u':');
    if (colon < 2)
        return false;
    for (int i = 0; i < colon; ++i) {
        const char16_t c = file[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

bool OpenWithDesktop(const CString& verb, const CString& file) {
    if (!verb.IsEmpty() && verb.CompareNoCase(u"open") != 0 && verb.CompareNoCase(u"explore") != 0)
        return false;
    if (IsLink(file))
        return QDesktopServices::openUrl(QUrl(QString::fromStdU16String(std::u16string(file.GetString()))));
    std::string native;
    if (!platform::ToNativePath(file.GetString(), native))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(native)));
}

} // namespace

HINSTANCE ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR, int) {
    const CString verb(lpOperation != nullptr ? lpOperation : u"");
    const CString file(lpFile != nullptr ? lpFile : u"");
    const CString parameters(lpParameters != nullptr ? lpParameters : u"");
    platform::ShellHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_shellLock);
        handler = g_handler;
    }
    bool accepted = false;
    if (file.IsEmpty())
        accepted = false;
    else if (handler)
        accepted = handler(verb, file, parameters);
    else if (!platform::test::IsTestMode())
        accepted = OpenWithDesktop(verb, file);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(accepted ? kAccepted : SE_ERR_NOASSOC));
}

namespace platform {

ShellHandler SetShellHandler(ShellHandler handler) {
    std::lock_guard<std::mutex> guard(g_shellLock);
    ShellHandler before = std::move(g_handler);
    g_handler = std::move(handler);
    return before;
}

} // namespace platform
