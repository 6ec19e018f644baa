#include "platform/win/sys/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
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

enum FileColumn { kSizeColumn = 1, kTimeColumn = 3 };

// Qt's file list writes sizes and dates with the desktop's locale, which Qt reads from LANG once;
// this writes them with Qt's default locale, the program's language, as the list's titles are.
class DefaultLocaleFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr ||
            (index.column() != kSizeColumn && index.column() != kTimeColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kTimeColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source));
    }
};

// Gives every Qt file chooser of the program (the print dialog's "Print to file" one is made inside
// Qt) the list above as it is first shown; a chooser with a list of its own keeps it.
class FileDialogLocale : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QFileDialog*>(watched);
            if (dialog != nullptr && dialog->proxyModel() == nullptr &&
                dialog->findChild<DefaultLocaleFileList*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
                dialog->setProxyModel(new DefaultLocaleFileList(dialog)); // the dialog owns it
        }
        return false;
    }
};

void WatchFileDialogs() {
    static FileDialogLocale* watcher = nullptr;
    if (watcher == nullptr) {
        watcher = new FileDialogLocale(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
}
} // namespace

bool UseToolkitLanguage(LANGID language) {
    if (!EnsureGuiApplication())
        return false;
    WatchFileDialogs();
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
