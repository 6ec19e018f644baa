#include "tandor2/app/FirstStartPackage.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/core/CvLog.h"
#include "platform/base/fs/PathMap.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

bool InstallFirstStartPackage() {
    const char* native = std::getenv("TANDOR2_CONFIG_PACKAGE");
    if (native == nullptr || *native == 0 || g_pThisAPP == nullptr)
        return false;
    if (!g_pThisAPP->GetProfileString(u"appSharedSettings", u"Configuration", u"").IsEmpty())
        return false;
    std::unique_ptr<xCfgBase2> pConfig(g_pThisAPP->OnCreateConfigObject());
    if (pConfig == nullptr)
        return false;
    const CString path(platform::FromNativePath(native).c_str());
    const xCfgBase2::InstallResult result = pConfig->InstallPackage(path);
    if (result == xCfgBase2::InstallResult::Installed)
        return true;
    const LPCWSTR key = u"InstallFirstStartPackage";
    CString text = g_pThisAPP->TranslateString(u"Пакет конфигурации не установлен", key, TRUE);
    text += u": " + CString::FromUtf8(native);
    const CString reason =
        result == xCfgBase2::InstallResult::NotLoaded
            ? pConfig->GetErrorString()
            : CString(g_pThisAPP->TranslateString(u"Ошибка записи конфигурации в базу данных",
                                                  u"msgConfigStoreError", TRUE));
    if (!reason.IsEmpty())
        text += u"\n" + reason;
    std::fprintf(stderr, "tandor2: %s\n", text.ToUtf8().c_str());
    CvLog log(g_pThisAPP->TranslateString(u"Конфигурация", key, TRUE), text);
    return false;
}
