/*
 * Turns Win32 shell requests into starts of desktop programs on a Unix system through Qt.
 * ShellExecute normalizes its arguments and hands them to an installed handler or, outside test
 * mode, to RunOnDesktop, which sorts them into links, Windows program names, folders, programs and
 * documents. Openers are started asynchronously where possible, so a late failure reaches the
 * caller through the failure handler and not through the result. Both handlers sit behind one lock
 * and are copied out before they are called.
 */
#include "platform/win/shell/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/fs/PathMap.h"
#include "platform/win/test/TestDriver.h"

namespace {

// Guards g_handler and g_failureHandler; hold it just for the copy or swap, since a handler may
// itself call one of the setters.
std::mutex g_shellLock;
platform::ShellHandler g_handler;
platform::ShellFailureHandler g_failureHandler;

// Win32 callers test for a result above 32, so the exact number carries no further meaning.
constexpr INT_PTR kAccepted = 42;

QString ToQt(const CString& text) {
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

// A link has a scheme of two or more letters before its colon; "C:" is a drive.
bool IsLink(const CString& file) {
    // "C:\a" has its colon at 1 and a name without a colon gives -1; both fall below 2. "mailto:x"
    // has it at 6 and goes on to the letter check.
    const int colon = file.Find(u':');
    if (colon < 2)
        return false;
    for (int i = 0; i < colon; ++i) {
        const char16_t c = file[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // Digits, plus, minus and dot count from the second character on, so "h2:" passes and
        // "2h:" does not.
        if (!letter && !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

// Program names of Windows that stand for the desktop's handler of the file they are given.
bool IsDesktopProgram(const CString& file) {
    // The whole name has to match: "EXCEL.EXE" does, but a full path ending in it does not and is
    // treated as an ordinary file.
    for (const char16_t* name :
         {u"explorer", u"explorer.exe", u"excel", u"excel.exe", u"iexplore", u"iexplore.exe"}) {
        if (file.CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

void TellFailure(const std::string& native) {
    platform::ShellFailureHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_shellLock);
        // The copy lets the handler run outside the lock, where it can replace itself without a
        // deadlock.
        handler = g_failureHandler;
    }
    if (handler)
        handler(CString::FromUtf8(native));
}

// A program started for the file is watched: it ends with an error when it cannot open the file
// (the desktop's opener: no handler for the file or folder; the spreadsheet program: it could not
// start), long after the request was accepted. The process object lives until the program ends (a
// generic desktop's opener waits for the handler it started). False when it cannot be watched.
bool StartWatched(const QString& program, const QStringList& args, const std::string& native) {
    // The signals below need the application's event loop, so other threads are turned away and
    // the caller falls back to an unwatched start.
    QCoreApplication* pApp = QCoreApplication::instance();
    if (pApp == nullptr || QThread::currentThread() != pApp->thread())
        return false;
    // The process has no parent; one of the two connections below deletes it. They are made before
    // start so that an early failure is not missed.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, [process, native](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            TellFailure(native);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, [process, native](QProcess::ProcessError error) {
        // Qt sends no finished signal after FailedToStart, so that case reports and deletes here.
        // A crash does end in finished, and handling it here too would report it twice.
        if (error != QProcess::FailedToStart)
            return; // the end comes as finished
        TellFailure(native);
        process->deleteLater();
    });
    process->start(program, args);
    // True means that the start was requested; even a program that fails to start is reported
    // later through TellFailure.
    return true;
}

INT_PTR OpenWithDesktop(const std::string& native) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open, or off the application's thread, Qt's own opener takes over, and its
    // answer is the last word on the request.
    if (!opener.isEmpty() && StartWatched(opener, {QString::fromStdString(native)}, native))
        return kAccepted;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(native))) ? kAccepted
                                                                                          : SE_ERR_NOASSOC;
}

// The spreadsheet program: LibreOffice Calc where installed (SpreadsheetML ".xml" files would go to
// the desktop's XML viewer otherwise), started with an argument vector and watched as the desktop's
// opener is.
bool OpenInSpreadsheet(const std::string& native) {
    const QString file = QString::fromStdString(native);
    const QString calc = QStandardPaths::findExecutable(QStringLiteral("localc"));
    // Once localc is found its result is final; libreoffice is tried just when localc is not
    // installed.
    if (!calc.isEmpty())
        return StartWatched(calc, {file}, native) || QProcess::startDetached(calc, {file});
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (!office.isEmpty())
        return StartWatched(office, {QStringLiteral("--calc"), file}, native) ||
               QProcess::startDetached(office, {QStringLiteral("--calc"), file});
    return false;
}

// "/e,"<path>",/select" or "/e,<path>": the path part.
CString ExplorerTarget(const CString& parameters, bool& bSelect) {
    // For /e,"C:\a\b.xml",/select the first 3 characters go, then the last 8, which set bSelect,
    // and then the quotes, leaving C:\a\b.xml.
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
    // The length check keeps a lone quote character from being taken for an opening and a closing
    // one.
    if (rest.GetLength() >= 2 && rest[0] == u'"' && rest[rest.GetLength() - 1] == u'"')
        rest = rest.Mid(1, rest.GetLength() - 2);
    return rest;
}

// The order of the checks matters: links and Windows program names are not paths and have to be
// caught before the path lookup, which would answer them with SE_ERR_FNF.
INT_PTR RunOnDesktop(const CString& verb, const CString& file, const CString& parameters,
                     const CString& directory) {
    const bool bOpen = verb.IsEmpty() || verb.CompareNoCase(u"open") == 0;
    const bool bExplore = verb.CompareNoCase(u"explore") == 0;
    if (!bOpen && !bExplore)
        return SE_ERR_NOASSOC;

    if (bOpen && IsLink(file))
        return QDesktopServices::openUrl(QUrl(ToQt(file))) ? kAccepted : SE_ERR_NOASSOC;

    if (bOpen && IsDesktopProgram(file)) {
        // The file manager with a file selected shows its folder; the others open the file.
        bool bSelect = false;
        CString target = ExplorerTarget(parameters, bSelect);
        // Only explorer has the "/e," syntax. The other programs take ordinary arguments, of which
        // the first one is the target and the rest are ignored.
        if (file.Left(8).CompareNoCase(u"explorer") != 0) {
            const std::vector<CString> args = platform::SplitCommandLine(parameters);
            target = args.empty() ? CString() : args.front();
            bSelect = false;
            // The browser given a link: the desktop's handler of the link.
            if (IsLink(target))
                return QDesktopServices::openUrl(QUrl(ToQt(target))) ? kAccepted : SE_ERR_NOASSOC;
        }
        std::string native;
        if (target.IsEmpty() || !platform::ToNativePath(target.GetString(), native))
            return SE_ERR_FNF;
        if (bSelect) {
            const size_t slash = native.find_last_of('/');
            // "/home/a/b.xml" becomes "/home/a"; a file directly under the root has its slash at 0
            // and becomes "/", not an empty path.
            native = slash == std::string::npos || slash == 0 ? std::string("/") : native.substr(0, slash);
        }
        // When no spreadsheet program can be started, the request falls through to the desktop's
        // opener.
        if (file.Left(5).CompareNoCase(u"excel") == 0 && OpenInSpreadsheet(native))
            return kAccepted;
        return OpenWithDesktop(native);
    }

    platform::NativePath native;
    if (!platform::ToNativePath(file.GetString(), native) || !native.exists)
        return SE_ERR_FNF;
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is opened as a folder.
    if (::stat(native.path.c_str(), &st) != 0)
        return SE_ERR_FNF;
    if (S_ISDIR(st.st_mode))
        return OpenWithDesktop(native.path);
    if (bExplore)
        return SE_ERR_NOASSOC; // "explore" is a verb of folders
    // Execute permission, not the file's extension, separates a program to start from a document
    // to open.
    if (::access(native.path.c_str(), X_OK) == 0) {
        QStringList args;
        for (const CString& arg : platform::SplitCommandLine(parameters))
            args << ToQt(arg);
        QString workDir;
        std::string nativeDir;
        // A directory that is empty or cannot be mapped leaves workDir empty, and the program then
        // inherits the current directory of this process.
        if (!directory.IsEmpty() && platform::ToNativePath(directory.GetString(), nativeDir))
            workDir = QString::fromStdString(nativeDir);
        return QProcess::startDetached(QString::fromStdString(native.path), args, workDir)
                   ? kAccepted
                   : SE_ERR_ACCESSDENIED;
    }
    return OpenWithDesktop(native.path);
}

} // namespace

HINSTANCE ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR lpDirectory,
                       int) {
    const CString verb(lpOperation != nullptr ? lpOperation : u"");
    const CString file(lpFile != nullptr ? lpFile : u"");
    const CString parameters(lpParameters != nullptr ? lpParameters : u"");
    const CString directory(lpDirectory != nullptr ? lpDirectory : u"");
    platform::ShellHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_shellLock);
        handler = g_handler;
    }
    INT_PTR result = SE_ERR_NOASSOC;
    // An empty file name fails before the handler is asked, so a test's handler does not see such
    // requests.
    if (file.IsEmpty())
        result = SE_ERR_FNF;
    else if (handler)
        result = handler(verb, file, parameters) ? kAccepted : SE_ERR_NOASSOC;
    else if (!platform::test::IsTestMode())
        result = RunOnDesktop(verb, file, parameters, directory);
    return reinterpret_cast<HINSTANCE>(result);
}

namespace platform {

// Returns the handler it replaces so that a caller can put it back. A call already under way on
// another thread may still finish with the old one, because it works on a copy.
ShellFailureHandler SetShellFailureHandler(ShellFailureHandler handler) {
    std::lock_guard<std::mutex> guard(g_shellLock);
    ShellFailureHandler before = std::move(g_failureHandler);
    g_failureHandler = std::move(handler);
    return before;
}

ShellHandler SetShellHandler(ShellHandler handler) {
    std::lock_guard<std::mutex> guard(g_shellLock);
    ShellHandler before = std::move(g_handler);
    g_handler = std::move(handler);
    return before;
}

// Each pass of the outer loop skips blanks and then gathers one argument. A quote that is not
// closed runs to the end of the text, and null gives an empty list.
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
                // Backslashes are counted as a run because their meaning depends on what follows
                // them: three before a quote give one backslash and a literal quote, while two
                // give one backslash and leave the quote to be read next as a delimiter.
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
                    // Without a quote behind them all the backslashes stay, so C:\dir\file comes
                    // through unchanged.
                    arg.append(n, u'\\');
                }
            } else if (text[i] == u'"') {
                // A doubled quote inside quotes is a quote.
                if (bQuoted && i + 1 < text.size() && text[i + 1] == u'"') {
                    arg.push_back(u'"');
                    // Both quotes are consumed and the quoted state stays on: "a""b" becomes a"b.
                    i += 2;
                } else {
                    bQuoted = !bQuoted;
                    ++i;
                }
            } else {
                arg.push_back(text[i++]);
            }
        }
        // Any non-blank start yields an argument, so a bare pair of quotes gives an empty one.
        args.emplace_back(std::u16string_view(arg));
    }
    return args;
}

} // namespace platform
