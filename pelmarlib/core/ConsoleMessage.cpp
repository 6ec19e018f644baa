/*
 * Stamps a message with the milliseconds since the previous line and the tick count, encodes it
 * and flushes it at once to the sink or standard output. Each line written becomes the reference
 * time for the next.
 */
#include "pelmarlib/core/ConsoleMessage.h"

#include "platform/base/string/CodePage.h"
#include "platform/base/sys/Clock.h"

namespace {

// A debugging aid called from the user-interface thread, so no lock.
ULONGLONG g_nLastTime = 0;
std::FILE* g_pSink = nullptr;

void Emit(const CString& sLine, ULONGLONG nNow) {
    std::FILE* pOut = g_pSink != nullptr ? g_pSink : stdout;
    const std::string bytes =
        EncodeCodePage(CP_OEM866, std::u16string_view(sLine.GetString(), sLine.GetLength()));
    std::fwrite(bytes.data(), 1, bytes.size(), pOut);
    std::fputc('\n', pOut);
    std::fflush(pOut);
    g_nLastTime = nNow;
}

CString Stamped(const CString& sText, ULONGLONG nNow) {
    const ULONGLONG nElapsed = nNow - g_nLastTime;
    // A line at tick 5003 after one at 5000 starts "000000003:000005003   ---".
    CString sLine = nElapsed < 5 ? CString(u"  ---") + sText : sText;
    return Format(u"%09d:%09d ", static_cast<int>(nElapsed), static_cast<int>(nNow)) + sLine;
}

} // namespace

namespace console_detail {

void WriteLine(const CString& sText) {
    const ULONGLONG nNow = GetTickCount64();
    // The separator updates the last time too, so the message after it shows 0 elapsed and gets
    // the "  ---" mark.
    if (nNow - g_nLastTime > 1000)
        Emit(Stamped(u"-----------------------------\n", nNow), nNow);
    Emit(Stamped(sText, nNow), nNow);
}

void SetSink(std::FILE* pFile) {
    g_pSink = pFile;
}

void Reset() {
    g_nLastTime = 0;
}

} // namespace console_detail
