#include "platform/win/sys/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "platform/base/locale/LocaleData.h"
#include "platform/win/msg/EventLoop.h"

namespace platform {

namespace {
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> installed;
    return installed;
}
} // namespace

bool UseToolkitLanguage(LANGID language) {
    if (!EnsureGuiApplication())
        return false;
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const LocaleData* pData = FindLocaleData(language);
    if (pData == nullptr || pData->tag == nullptr)
        return false;
    const QLocale locale(QString::fromUtf16(pData->tag));
    if (locale.language() == QLocale::English)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace platform
