/*
 * Builds the message for a file that could not be opened or read and adds it to the application's
 * collected errors. Both public functions save the last error first, since translating the text or
 * converting the path may change it.
 */
#include "pelmarlib/core/FileErrors.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/sys/LastError.h"
#include "pelmarlib/core/FolderMacros.h"

namespace {

CString AddFileError(DWORD dwError, LPCWSTR pszMessage, LPCWSTR pszKey, LPCWSTR pszPath) {
    CxString message =
        g_pThisAPP != nullptr ? g_pThisAPP->TranslateStringEx(pszMessage, pszKey) : CxString(pszMessage);
    // One pass: a "{file}" inside the path stays as it is.
    message.ReplaceEx(u"{file}", SafeHTML(NativePathText(pszPath), SAFEHTML_KEEPSPACE));
    // Without an application object the untranslated message, path filled in, is returned and
    // nothing is collected.
    if (g_pThisAPP == nullptr)
        return message;
    return g_pThisAPP->AddErrorMessage(message, dwError);
}

} // namespace

CString AddFileOpenError(LPCWSTR pszPath) {
    const DWORD dwError = GetLastError();
    return AddFileError(dwError, u"Ошибка открытия или создания файла <b>{file}</b>", u"AddFileOpenError",
                        pszPath);
}

CString AddFileReadError(LPCWSTR pszPath) {
    const DWORD dwError = GetLastError();
    return AddFileError(dwError, u"Ошибка чтения файла <b>{file}</b>", u"AddFileReadError", pszPath);
}
