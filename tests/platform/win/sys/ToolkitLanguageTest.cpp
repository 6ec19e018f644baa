#include "platform/win/sys/ToolkitLanguage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

QString Translated(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// Qt's own windows speak the program's language: the print preview's title and its tool tips, the
// file chooser's buttons; English or a language without a catalogue leaves Qt's own English.
TEST(ToolkitLanguage, QtsOwnTextsFollowTheProgramsLanguage) {
    ASSERT_TRUE(platform::UseToolkitLanguage(0x0419));
    EXPECT_EQ(Translated("QPrintPreviewDialog", "Print Preview"), QString::fromUtf8("Просмотр печати"));
    EXPECT_NE(Translated("QPrintPreviewDialog", "Next page"), QStringLiteral("Next page"));
    EXPECT_NE(Translated("QFileDialog", "&Open"), QStringLiteral("&Open"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QString::fromUtf8("Папка")); // the file chooser's type column
    EXPECT_FALSE(platform::UseToolkitLanguage(0x0409));
    EXPECT_EQ(Translated("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Print Preview"));
    EXPECT_EQ(Translated("QAbstractFileIconProvider", "Folder"), QStringLiteral("Folder"));
    EXPECT_FALSE(platform::UseToolkitLanguage(0x7F7F)); // no such language
    EXPECT_EQ(Translated("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Print Preview"));
    EXPECT_TRUE(platform::UseToolkitLanguage(0x0419));
    EXPECT_NE(Translated("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Print Preview"));
    platform::UseToolkitLanguage(0x0409);
}

// Qt's windows write dates in the program's language too (the file chooser's "Date Modified").
TEST(ToolkitLanguage, QtsDefaultLocaleFollowsTheProgramsLanguage) {
    const QDate christmas(2026, 12, 25);
    platform::UseToolkitLanguage(0x0419);
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    EXPECT_TRUE(QLocale().toString(christmas, QStringLiteral("d MMM")).startsWith(QStringLiteral("25 дек")));
    platform::UseToolkitLanguage(0x0409);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QLocale().toString(christmas, QStringLiteral("d MMM")), QStringLiteral("25 Dec"));
}

// The date a Qt file chooser's list shows for the file, read through its detail view once the
// list has been read (the list fills in the background); empty if it never shows the file.
QString ShownDate(QFileDialog& dialog, const QString& name) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr || view->model() == nullptr)
        return QString();
    QAbstractItemModel* model = view->model();
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired();) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            if (model->index(row, 0, root).data().toString() == name) {
                const QString date = model->index(row, 3, root).data().toString();
                if (!date.isEmpty())
                    return date;
            }
        }
    }
    return QString();
}

// Qt's own file chooser (the print dialog's "Print to file") writes its dates in the program's
// language, not in the desktop's locale (LANG), whichever language the program takes.
TEST(ToolkitLanguage, QtsFileChooserWritesDatesInTheProgramsLanguage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Qt's chooser keeps its state in the user's settings when it closes: here, in the test's folder.
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QString userSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QFile file(folder.filePath(QStringLiteral("report.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    ASSERT_TRUE(file.flush()); // before the time is set, or the write moves it
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2026, 12, 25), QTime(10, 30)), QFileDevice::FileModificationTime));
    file.close();
    const struct {
        LANGID language;
        const char* date;
    } kCases[] = {{0x0419, "25.12.2026"}, {0x0409, "12/25/26"}, {0x0419, "25.12.2026"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.date);
        platform::UseToolkitLanguage(c.language);
        QFileDialog dialog(nullptr, QStringLiteral("Print To File ..."), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        EXPECT_TRUE(ShownDate(dialog, QStringLiteral("report.pdf")).startsWith(QString::fromLatin1(c.date)))
            << ShownDate(dialog, QStringLiteral("report.pdf")).toStdString();
    }
    platform::UseToolkitLanguage(0x0409);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings);
}

} // namespace
