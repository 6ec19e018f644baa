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

// The file chooser's type column in Russian, which Debian's catalogue leaves out; asked after the
// catalogue, so a catalogue that has them wins.
class RussianSupplement : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (context == nullptr || sourceText == nullptr || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct {
            const char* source;
            const char16_t* text;
        } kTexts[] = {{"Folder", u"Папка"}, {"Drive", u"Диск"}, {"Unknown", u"Неизвестный"}};
        for (const auto& t : kTexts) {
            if (qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf16(t.text);
        }
        return QString();
    }
};

std::unique_ptr<QTranslator>& Supplement() {
    static std::unique_ptr<QTranslator> supplement;
    return supplement;
}
} // namespace

bool UseToolkitLanguage(LANGID language) {
    if (!EnsureGuiApplication())
        return false;
    std::unique_ptr<QTranslator>& installed = Installed();
    for (std::unique_ptr<QTranslator>* one : {&installed, &Supplement()}) {
        if (*one != nullptr) {
            QCoreApplication::removeTranslator(one->get());
            one->reset();
        }
    }
    const LocaleData* pData = FindLocaleData(language);
    if (pData == nullptr || pData->tag == nullptr) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return false;
    }
    const QLocale locale(QString::fromUtf16(pData->tag));
    // Qt's own windows write their dates, numbers and types in the program's language too.
    QLocale::setDefault(locale);
    if (locale.language() == QLocale::English)
        return false;
    if (locale.language() == QLocale::Russian) {
        Supplement() = std::make_unique<RussianSupplement>();
        QCoreApplication::installTranslator(Supplement().get());
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace platform
