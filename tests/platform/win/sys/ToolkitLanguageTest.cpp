#include "platform/win/sys/ToolkitLanguage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QString>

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

} // namespace
