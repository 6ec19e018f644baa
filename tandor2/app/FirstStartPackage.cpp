/*
 * Installs the configuration package a deployment names and gives the sample deployment its first
 * working period. Both steps act only on a fresh state: the first needs an empty profile setting,
 * the second a missing period start. The second reads the configuration the application holds, so
 * it takes effect only once that one is loaded.
 */
#include "tandor2/app/FirstStartPackage.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/core/CvLog.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/shell/Configuration.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

CString DeploymentPackagePath() {
    const char* native = std::getenv("TANDOR2_CONFIG_PACKAGE");
    // An empty setting counts as no setting.
    return native == nullptr || *native == 0 ? CString() : CString(platform::FromNativePath(native).c_str());
}

bool InstallFirstStartPackage() {
    const char* native = std::getenv("TANDOR2_CONFIG_PACKAGE");
    if (native == nullptr || *native == 0 || g_pThisAPP == nullptr)
        return false;
    if (!g_pThisAPP->GetProfileString(u"appSharedSettings", u"Configuration", u"").IsEmpty())
        return false;
    // Owned here for the length of the call; the error string below is read from it before it
    // goes.
    std::unique_ptr<xCfgBase2> pConfig(g_pThisAPP->OnCreateConfigObject());
    if (pConfig == nullptr)
        return false;
    const CString path = DeploymentPackagePath();
    const xCfgBase2::InstallResult result = pConfig->InstallPackage(path);
    if (result == xCfgBase2::InstallResult::Installed)
        return true;
    const LPCWSTR key = u"InstallFirstStartPackage";
    CString text = g_pThisAPP->TranslateString(u"Пакет конфигурации не установлен", key, TRUE);
    text += u": " + CString::FromUtf8(native);
    // Only a package that did not load has its own error string; the remaining failure is reported
    // as a database write error.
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

namespace {

// The owner that deploy/sample-config.xml names: the imagined programme of the sample deployment.
constexpr LPCTSTR kSampleDeploymentOwner = u"АНО «Ольховый мост»";

} // namespace

bool StartSampleDeploymentPeriod() {
    // The cast also gives null when no configuration is loaded, so one test covers both cases.
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    if (pConfig == nullptr || pConfig->m_SCOwner != kSampleDeploymentOwner)
        return false;
    const int nMonths = pConfig->m_Periods.ClosePeriod;
    if (nMonths <= 0 || GetWorkPeriodStart().GetStatus() == COleDateTime::valid)
        return false;
    const COleDateTime today = COleDateTime::GetCurrentTime();
    // Counts months from year 0 with January as 0, so going back over a year's end needs no
    // special case. With ClosePeriod 6 in February 2024: 24288 + 2 - 1 - 5 = 24284, which is year
    // 2023, remainder 8, so September 2023. ClosePeriod 1 gives the current month.
    const int nMonth = today.GetYear() * 12 + today.GetMonth() - 1 - (nMonths - 1);
    const CxOleDateTime first(nMonth / 12, nMonth % 12 + 1, 1, 0, 0, 0);
    const CString code = BuildCloseCode(-1, first);
    // An empty code is never stored; otherwise the result is that of StoreWorkPeriod.
    return !code.IsEmpty() && StoreWorkPeriod(DigitsOnly(code));
}
