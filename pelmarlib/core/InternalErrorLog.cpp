/*
 * Turns a fault number and a description into a translated explanation and appends a record of
 * them to the day's log file. The explanation is built first, because it is returned even when the
 * folder or the file cannot be had. The numbers already reported and the day of the last clean-up
 * are shared by all threads under one mutex, which is held just for the look-up and not while a
 * box is shown or files are touched. Removing old files comes last, once a day's file has been
 * opened.
 */
#include "pelmarlib/core/InternalErrorLog.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/string/CodePage.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/sys/Version.h"

namespace {

std::atomic<pelmar_detail::InternalErrorBox> g_pfnBox{nullptr};

struct Reports {
    std::mutex lock;
    std::set<DWORD> numbers;
    LONG prunedDay = 0; // the day whose old files were last removed
};

Reports& State() {
    static Reports reports;
    return reports;
}

// Days since 1970-01-01 of a civil date.
LONG DayNumber(int y, int m, int d) {
    // The year is counted from March, so a leap day falls at its end and the month formula needs
    // no special case. 400 years make one era of 146097 days. For the first day of 1970, y is
    // 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Deletes the day files older than the kept history; other files stay.
void PruneOldLogs(const CString& folder, LONG today) {
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(folder + u"\\Err.*.err", &data);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const CString name(data.cFileName);
        // Four characters of prefix, eight digits and four of extension make 16; a name of another
        // length is not a day file.
        if (name.GetLength() != 16 || name.Left(4).CompareNoCase(u"Err.") != 0) {
            continue;
        }
        int parts[3] = {0, 0, 0};
        const int widths[3] = {4, 2, 2};
        bool digits = true;
        // The parts start at positions 4, 8 and 10: pos advances by the width just read, before p
        // moves on.
        for (int p = 0, pos = 4; p < 3; pos += widths[p], ++p) {
            for (int k = 0; k < widths[p]; ++k) {
                const TCHAR ch = name[pos + k];
                digits = digits && ch >= u'0' && ch <= u'9';
                parts[p] = parts[p] * 10 + (ch - u'0');
            }
        }
        // Just the ranges are checked; day 31 of a 30-day month counts as the first day of the
        // next.
        if (!digits || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) {
            continue;
        }
        // A file exactly 60 days old stays and one of 61 days goes; a file dated in the future
        // gives a negative age and stays.
        if (today - DayNumber(parts[0], parts[1], parts[2]) > kInternalErrorLogDays) {
            DeleteFile(folder + u"\\" + name);
        }
    } while (FindNextFile(h, &data));
    FindClose(h);
}

// The code page of the run-time library's locale ("Russian_Russia.1251"), else the ANSI one.
UINT RecordCodePage() {
    // A null locale argument queries the current setting without changing it.
    const char16_t* name = _wsetlocale(LC_CTYPE, nullptr);
    if (name != nullptr) {
        const CString locale(name);
        const int dot = locale.ReverseFind(u'.');
        if (dot >= 0) {
            // A suffix that is not a number reads as 0 and so falls through to the ANSI code page.
            const UINT cp = static_cast<UINT>(_wtol(locale.Mid(dot + 1)));
            if (cp != 0 && IsValidCodePage(cp)) {
                return cp;
            }
        }
    }
    return GetACP();
}

CString Number(DWORD n) {
    CString text;
    text.Format(u"%u", n);
    return text;
}

} // namespace

CString _InternalError(DWORD dwErrorID, LPCWSTR pszDescription, int bShow) {
    const CString description(pszDescription != nullptr ? pszDescription : u"");
    BOOL resolved = FALSE;
    // When the macro cannot be resolved, folder still holds its text, and the explanation names it
    // in that form.
    const CString folder = ReplaceFolderNames(u"%AppData%\\ErrorLogs", &resolved);
    const CString id = Number(dwErrorID);

    static const char16_t kExplanation[] =
        u"Произошла внутренняя ошибка (код: {id}).\nИнформация об этой ошибке записана в папку:\n{folder}\n\n"
        u"Рекомендуется сохранить данные и перезапустить программу.\n\nДополнительные данные:\n{desc}\n\n"
        u"Вы можете отправить информацию об ошибке, используя меню Услуги/Поддержка/Отправить сообщения об "
        u"ошибках";
    CxString explanation = g_pThisAPP != nullptr
                               ? g_pThisAPP->TranslateStringEx(kExplanation, u"_InternalError")
                               : CxString(kExplanation);
    explanation.StrTr(u"{id}", id.GetString(), u"{desc}", description.GetString(), u"{folder}",
                      NativePathText(folder).GetString());

    bool first = false;
    {
        std::lock_guard<std::mutex> hold(State().lock);
        // Insertion and test are one step under the lock, so two threads reporting the same number
        // cannot both be first. The number is used up even when bShow is 0: a later report with
        // bShow shows nothing. The lock ends before the box, since a report made while the box is
        // open would otherwise wait for it.
        first = State().numbers.insert(dwErrorID).second;
    }
    if (first) {
        if (resolved) {
            platform::MakeFolderPrivate(folder);
        }
        if (bShow) {
            // The pointer is loaded once, so replacing the box meanwhile cannot turn it null
            // between test and call.
            if (const pelmar_detail::InternalErrorBox box = g_pfnBox.load()) {
                box(explanation);
            }
            if (g_pThisAPP != nullptr && resolved) {
                g_pThisAPP->RunFile(folder, nullptr, u"explore");
            }
        }
    }

    // Without the user's folder the name is still relative: nothing is written into the current folder.
    if (!resolved) {
        return explanation;
    }
    SYSTEMTIME st;
    GetLocalTime(&st);
    CString name;
    name.Format(u"\\Err.%04d%02d%02d.err", st.wYear, st.wMonth, st.wDay);
    const CString path = folder + name;

    CFile file;
    // modeNoTruncate keeps the records already in an existing file, where modeCreate alone would
    // empty it; shareDenyNone lets others have the file open at the same time.
    const UINT flags = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone;
    // A folder removed since the first report is made again. The records name the user's data:
    // only the user may read the folder and its files.
    if (!file.Open(path, flags) && !(platform::MakeFolderPrivate(folder) && file.Open(path, flags))) {
        return explanation;
    }
    platform::MakeFilePrivate(path);

    OSVERSIONINFO os{};
    // GetVersionEx needs the structure's size filled in before the call.
    os.dwOSVersionInfoSize = sizeof os;
    GetVersionEx(&os);
    CString time;
    time.Format(u"%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    // Without an application object these fields stay empty and the record is still written.
    const CString app = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(4) : CString();
    const CString version = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(7) : CString();
    const CString cfgVersion = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(6) : CString();
    const CString build = Number(os.dwBuildNumber), major = Number(os.dwMajorVersion),
                  minor = Number(os.dwMinorVersion), platformId = Number(os.dwPlatformId);

    CxString record(
        u"Time:\t{time}\n\t\t\t OS:\n\t\t\t \tBuildNumber:\t{os.build}\n\t\t\t \tMajorVersion:\t{os.major}"
        u"\n\t\t\t \tMinorVersion:\t{os.minor}\n\t\t\t \tPlatformId:\t{os.platformid}\n\t\t\t "
        u"Application:\t{app}\n\t\t\t Version:\t{version}\n\t\t\t CfgVersion:\t{cfgvers}\n\t\t\t "
        u"ErrorID: {id}\n\n\t\t\t {message}\n\n\n");
    record += CString(u'-', 103); // the separator line
    record += u"\n\n";
    record.StrTr(u"{time}", time.GetString(), u"{os.build}", build.GetString(), u"{os.major}",
                 major.GetString(), u"{os.minor}", minor.GetString(), u"{os.platformid}",
                 platformId.GetString(), u"{app}", app.GetString(), u"{version}", version.GetString(),
                 u"{cfgvers}", cfgVersion.GetString(), u"{id}", id.GetString(), u"{message}",
                 description.GetString());
    // Written as text: CR LF line ends, the user's ANSI code page.
    record.Replace(u"\n", u"\r\n");
    const std::string bytes = EncodeCodePage(RecordCodePage(), record.Str());
    try {
        // The file opens at its start; without this seek the record would overwrite the first ones
        // of the day.
        file.SeekToEnd();
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (CException* e) {
        // The framework's exceptions are thrown as pointers and released with Delete; Abort then
        // closes the file without throwing again. A failed write still returns the explanation.
        e->Delete();
        file.Abort();
    }

    const LONG today = DayNumber(st.wYear, st.wMonth, st.wDay);
    bool prune = false;
    {
        std::lock_guard<std::mutex> hold(State().lock);
        // Test and update share one lock, so one thread per day does the clean-up. prunedDay
        // starts at 0, so the first record of a run triggers it, as does the first one after
        // midnight.
        prune = State().prunedDay != today;
        State().prunedDay = today;
    }
    if (prune) {
        PruneOldLogs(folder, today);
    }
    return explanation;
}

namespace pelmar_detail {

InternalErrorBox SetInternalErrorBox(InternalErrorBox pfnBox) {
    return g_pfnBox.exchange(pfnBox);
}

void ResetInternalErrorReports() {
    std::lock_guard<std::mutex> hold(State().lock);
    State().numbers.clear();
    // Makes the next record clean up again, as in a fresh run.
    State().prunedDay = 0;
}

} // namespace pelmar_detail
