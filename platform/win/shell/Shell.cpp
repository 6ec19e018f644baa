#include "platform/win/shell/Shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/crt/WideString.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"

namespace {

std::mutex g_handlerLock;
platform::ShellHandler& Handler() {
    static platform::ShellHandler handler;
    return handler;
}

QString ToQt(const CString& text) {
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

HINSTANCE Result(INT_PTR value) {
    return reinterpret_cast<HINSTANCE>(value);
}

bool IsUrl(const CString& file) {
    const int colon = file.Find(u':');
    // "Z:\..." is a drive; a scheme has at least two letters.
    return colon > 1 && (file.Find(u"://") == colon || file.Left(colon).CompareNoCase(u"mailto") == 0);
}

// Program names of Windows that stand for the desktop's handler of the file they are given.
bool IsDesktopProgram(const CString& file) {
    for (const char16_t* name :
         {u"explorer", u"explorer.exe", u"excel", u"excel.exe", u"iexplore", u"iexplore.exe"}) {
        if (file.CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

INT_PTR OpenWithDesktop(const std::string& native) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(native))) ? 42
                                                                                          : SE_ERR_NOASSOC;
}

// "/e,"<path>",/select" or "/e,<path>": the path part.
CString ExplorerTarget(const CString& parameters, bool& bSelect) {
    CString rest = parameters;
    rest.Trim();
    bSelect = false;
    if (rest.Left(3).CompareNoCase(u"/e,") == 0)
        rest = rest.Mid(3);
    if (rest.Right(8).CompareNoCase(u",/select") == 0) {
        bSelect = true;
        rest = rest.Left(rest.GetLength() - 8);
    }
    rest.Trim();
    if (rest.GetLength() >= 2 && rest[0] == u'"' && rest[rest.GetLength() - 1] == u'"')
        rest = rest.Mid(1, rest.GetLength() - 2);
    return rest;
}

INT_PTR RunOnDesktop(const platform::ShellRequest& request) {
    const CString verb = request.verb;
    const bool bOpen = verb.IsEmpty() || verb.CompareNoCase(u"open") == 0;
    const bool bExplore = verb.CompareNoCase(u"explore") == 0;
    if (!bOpen && !bExplore)
        return SE_ERR_NOASSOC;

    if (bOpen && IsUrl(request.file))
        return QDesktopServices::openUrl(QUrl(ToQt(request.file))) ? 42 : SE_ERR_NOASSOC;

    if (bOpen && IsDesktopProgram(request.file)) {
        // The file manager with a file selected shows its folder; the others open the file.
        bool bSelect = false;
        CString target = ExplorerTarget(request.parameters, bSelect);
        if (request.file.Left(8).CompareNoCase(u"explorer") != 0) {
            const std::vector<CString> args = platform::SplitCommandLine(request.parameters);
            target = args.empty() ? CString() : args.front();
            bSelect = false;
        }
        std::string native;
        if (target.IsEmpty() || !platform::ToNativePath(target.GetString(), native))
            return SE_ERR_FNF;
        if (bSelect) {
            const size_t slash = native.find_last_of('/');
            native = slash == std::string::npos || slash == 0 ? std::string("/") : native.substr(0, slash);
        }
        return OpenWithDesktop(native);
    }

    platform::NativePath native;
    if (!platform::ToNativePath(request.file.GetString(), native) || !native.exists)
        return SE_ERR_FNF;
    struct stat st {};
    if (::stat(native.path.c_str(), &st) != 0)
        return SE_ERR_FNF;
    if (S_ISDIR(st.st_mode))
        return OpenWithDesktop(native.path);
    if (bExplore)
        return SE_ERR_NOASSOC; // "explore" is a verb of folders
    if (::access(native.path.c_str(), X_OK) == 0) {
        QStringList args;
        for (const CString& arg : platform::SplitCommandLine(request.parameters))
            args << ToQt(arg);
        QString workDir;
        std::string nativeDir;
        if (!request.directory.IsEmpty() && platform::ToNativePath(request.directory.GetString(), nativeDir))
            workDir = QString::fromStdString(nativeDir);
        return QProcess::startDetached(QString::fromStdString(native.path), args, workDir)
                   ? 42
                   : SE_ERR_ACCESSDENIED;
    }
    return OpenWithDesktop(native.path);
}

} // namespace

namespace platform {

void SetShellHandler(ShellHandler handler) {
    std::lock_guard<std::mutex> guard(g_handlerLock);
    Handler() = std::move(handler);
}

std::vector<CString> SplitCommandLine(LPCTSTR pszParameters) {
    std::vector<CString> args;
    if (pszParameters == nullptr)
        return args;
    const std::u16string_view text(pszParameters);
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        if (i >= text.size())
            break;
        std::u16string arg;
        bool bQuoted = false;
        while (i < text.size() && (bQuoted || (text[i] != u' ' && text[i] != u'\t'))) {
            if (text[i] == u'\\') {
                size_t n = 0;
                while (i < text.size() && text[i] == u'\\') {
                    ++n;
                    ++i;
                }
                if (i < text.size() && text[i] == u'"') {
                    arg.append(n / 2, u'\\');
                    if (n % 2 == 1) {
                        arg.push_back(u'"');
                        ++i;
                    }
                } else {
                    arg.append(n, u'\\');
                }
            } else if (text[i] == u'"') {
                // A doubled quote inside quotes is a quote.
                if (bQuoted && i + 1 < text.size() && text[i + 1] == u'"') {
                    arg.push_back(u'"');
                    i += 2;
                } else {
                    bQuoted = !bQuoted;
                    ++i;
                }
            } else {
                arg.push_back(text[i++]);
            }
        }
        args.emplace_back(std::u16string_view(arg));
    }
    return args;
}

} // namespace platform

HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, INT nShowCmd) {
    platform::ShellRequest request;
    request.hwnd = hwnd;
    request.verb = lpOperation ? lpOperation : u"";
    request.file = lpFile ? lpFile : u"";
    request.parameters = lpParameters ? lpParameters : u"";
    request.directory = lpDirectory ? lpDirectory : u"";
    request.nShowCmd = nShowCmd;
    platform::ShellHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_handlerLock);
        handler = Handler();
    }
    if (handler)
        return Result(handler(request));
    if (platform::test::IsTestMode())
        return Result(SE_ERR_ACCESSDENIED);
    if (request.file.IsEmpty())
        return Result(SE_ERR_FNF);
    return Result(RunOnDesktop(request));
}
