/*
 * Checks the backup and export settings records on their own, with no dialog or stored profile
 * involved. GetXML writes one element with its attributes in a fixed order, the export's own two
 * before those it shares with the backup, and SetXML reads such text back, filling in defaults for
 * what is absent. The same fields can be reached by name as text. The tests share no state.
 */
#include "dbcore/backup/BackupSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BackupSettingsTest, DefaultsAndStoredFormInAttributeOrder) {
    BackupSettings backup;
    EXPECT_EQ(backup.get_KeepCopies(), 0);
    EXPECT_EQ(backup.get_OpenFolder(), 1);
    EXPECT_EQ(backup.get_SaveSettings(), 1);
    EXPECT_EQ(backup.get_CompressionLevel(), 5);
    EXPECT_EQ(backup.get_TextMode(), 0);
    EXPECT_EQ(backup.get_XMLMode(), 0);
    EXPECT_EQ(backup.get_BackupFolder(), u"");
    // The argument is what an empty stored folder falls back to; a folder that is set wins over
    // it, as the last check of this test shows.
    EXPECT_EQ(backup.get_BackupFolder(u"%Documents%"), u"%Documents%");
    EXPECT_EQ(backup.GetXML().ToUtf8(), "<BackupSettings KeepCopies='0' OpenFolder='1' SaveSettings='1' "
                                        "CompressionLevel='5' TextMode='0' XMLMode='0' BackupFolder=''/>");

    ExportSettings exp;
    exp.set_OrgID(u"ORG-7");
    exp.set_BackupFolder(u"/data/exp");
    EXPECT_EQ(exp.GetXML().ToUtf8(),
              "<ExportSettings FullExport='1' OrgID='ORG-7' KeepCopies='0' OpenFolder='1' "
              "SaveSettings='1' CompressionLevel='5' TextMode='0' XMLMode='0' "
              "BackupFolder='/data/exp'/>");
    EXPECT_EQ(exp.get_BackupFolder(u"other"), u"/data/exp");
}

TEST(BackupSettingsTest, MissingAttributesTakeDefaultsAndFoldersSurviveReload) {
    BackupSettings backup;
    ASSERT_TRUE(backup.SetXML(u"<backupsettings keepcopies='3' XMLMode='1'/>"));
    EXPECT_EQ(backup.get_KeepCopies(), 3);
    EXPECT_EQ(backup.get_XMLMode(), 1);
    EXPECT_EQ(backup.get_OpenFolder(), 1);
    EXPECT_EQ(backup.get_CompressionLevel(), 5);

    // The #1 and #3 in these names look like the stored form's own codes, so the round trip only
    // works if # itself is coded.
    const std::u16string folders[] = {u"C:\\Копии #1\\it's & more", u"/home/a b/#3'&<x>"};
    for (const auto& folder : folders) {
        BackupSettings written, read;
        written.set_BackupFolder(folder.c_str());
        written.set_CompressionLevel(9);
        ASSERT_TRUE(read.SetXML(written.GetXML()));
        EXPECT_EQ(read.get_BackupFolder(), folder.c_str());
        EXPECT_EQ(read.get_CompressionLevel(), 9);
    }

    // Another element, or none: the defaults.
    backup.set_KeepCopies(8);
    // The 8 set before must be gone: a failed SetXML resets the record and does not leave the old
    // values.
    EXPECT_FALSE(backup.SetXML(u""));
    EXPECT_EQ(backup.get_KeepCopies(), 0);
}

TEST(BackupSettingsTest, ExportReadsABackupElementForItsBackupAttributesOnly) {
    ExportSettings exp;
    // FullExport='0' in a backup element is ignored, so the field keeps its default 1.
    ASSERT_TRUE(exp.SetXML(u"<BackupSettings FullExport='0' OrgID='X' XMLMode='1' BackupFolder='/b'/>"));
    EXPECT_EQ(exp.get_XMLMode(), 1);
    EXPECT_EQ(exp.get_BackupFolder(), u"/b");
    EXPECT_EQ(exp.get_FullExport(), 1);
    EXPECT_EQ(exp.get_OrgID(), u"");
    // #3 is the code for #, so A#3B reads as A#B.
    ASSERT_TRUE(exp.SetXML(u"<ExportSettings FullExport='0' OrgID='A#3B'/>"));
    EXPECT_EQ(exp.get_FullExport(), 0);
    EXPECT_EQ(exp.get_OrgID(), u"A#B");
}

TEST(BackupSettingsTest, RecordFieldsByNameCaseBlind) {
    ExportSettings exp;
    EXPECT_TRUE(exp.SetFieldValue(u"keepcopies", u"4"));
    EXPECT_TRUE(exp.SetFieldValue(u"BackupFolder", u"/x"));
    EXPECT_TRUE(exp.SetFieldValue(u"ORGID", u"o"));
    EXPECT_EQ(exp.get_KeepCopies(), 4);
    EXPECT_EQ(exp.SFieldValue(u"KEEPCOPIES"), u"4");
    EXPECT_EQ(exp.SFieldValue(u"backupfolder"), u"/x");
    EXPECT_EQ(exp.SFieldValue(u"OrgID"), u"o");
    // A field the test did not set reads as its default, in text.
    EXPECT_EQ(exp.SFieldValue(u"CompressionLevel"), u"5");
}

TEST(BackupSettingsTest, LevelNames) {
    // The cases take the edges of the bands (2 to 3, 4 to 6, 7 to 8) and the first level beyond
    // either end.
    const struct {
        int level;
        const char16_t* name;
    } cases[] = {{0, u"Быстро. Без сжатия"},
                 {1, u"Минимальное сжатие"},
                 {2, u"Слабое сжатие"},
                 {3, u"Слабое сжатие"},
                 {4, u"Среднее сжатие"},
                 {6, u"Среднее сжатие"},
                 {7, u"Сильное сжатие"},
                 {8, u"Сильное сжатие"},
                 {9, u"Максимальное сжатие. Медленно"},
                 {-1, u"Ошибка"},
                 {10, u"Ошибка"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetCompressName(c.level), c.name) << c.level;
}

} // namespace
