// The translation editor's text forms: octal escapes, the grid's escapes and the lines of a message
// text file.

#include "pelmarlib/config/TrTexts.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "pelmarlib/core/CStringVars.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

TEST(TrTextsTest, OctalEscapesGoInAndOut) {
    struct Case {
        LPCWSTR in;
        LPCWSTR packedIn;
    };
    // The escape takes at most three octal digits and stops at the first other character: \0115 is
    // \011, a tab, and then a plain 5, while \7x is code 7 and then x. A backslash without an
    // octal digit after it stays as it is, which covers \8, \n and one that ends the text.
    const Case cases[] = {
        {u"a\\011b", u"a\tb"},  {u"\\0115", u"\t5"}, {u"\\n", u"\\n"},  {u"end\\", u"end\\"},
        {u"\\101\\102", u"AB"}, {u"\\8", u"\\8"},    {u"\\7x", u"\ax"}, {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.in).GetString());
        CString s(c.in);
        trtext::PackIn(s);
        EXPECT_EQ(s, c.packedIn);
    }
    // PackOut pads each code to three digits, so 9 becomes \011, 1 becomes \001 and 13 becomes
    // \015. With the full width a digit that follows in the text can't be taken for part of the
    // escape when PackIn reads it back.
    CString s(u"a\tb\x01\r");
    trtext::PackOut(s);
    EXPECT_EQ(s, u"a\\011b\\001\\015");
    trtext::PackIn(s);
    EXPECT_EQ(s, u"a\tb\x01\r");
}

TEST(TrTextsTest, GridEscapesRoundTripAndKeepAnEscapedBackslashBeforeN) {
    // The path holds a real backslash before the letter n. Escape has to double it, or Unescape
    // would read the pair as a line feed and the round trip would lose the path.
    const CString plain(u"Путь C:\\new\tтаб\nстрока\r");
    const CString escaped = trtext::Escape(plain);
    EXPECT_EQ(escaped, u"Путь C:\\\\new\\tтаб\\nстрока\\r");
    EXPECT_EQ(trtext::Unescape(escaped), plain);
    // A message-base name with an octal escape gives the same key as the plain text.
    EXPECT_EQ(trtext::KeyOf(u"a\\011b\\n"), u"a\tb\n");
}

TEST(TrTextsTest, AMessageFileGivesOneNameForEachTextLine) {
    // The six lines give four names, since the empty line and the line of blanks give none. The
    // carriage return goes with the line end, and the last line counts without a line feed. An
    // escaped quote becomes a plain one, but the octal escape stays as written.
    const auto names = trtext::MessageNames(u"Первая\r\n\r\n   \nСказал \\\"да\\\"\n\\011Таб\nпоследняя");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], u"Первая");
    EXPECT_EQ(names[1], u"Сказал \"да\"");
    EXPECT_EQ(names[2], u"\\011Таб");
    EXPECT_EQ(names[3], u"последняя");
}

} // namespace

namespace {

TEST(TrTextsTest, RowsShowTheBaseInKeyOrderAndMarkWhatWantsTranslating) {
    CStringVars base;
    for (LPCWSTR name : {u"Сохранить", u"   ", u"Строка\\nдве", u"Таб\\011", u"Выход"})
        base.SetVar(name, u"");
    // The dictionary is keyed by plain text with a real line feed, while the base spells the same
    // name with \n. Rows has to bring both to one key to find the translation.
    CStringVars dictionary;
    dictionary.SetVar(u"Сохранить", u"Save");
    dictionary.SetVar(u"Строка\nдве", u"Line\ntwo");
    dictionary.SetVar(u"Выход", u"Выход"); // equal to the source: still wants translating

    const auto rows = trtext::Rows(base, dictionary);
    // The name of blanks gives no row, so four of the five remain.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sSource, u"Выход");
    EXPECT_TRUE(rows[0].bUntranslated);
    EXPECT_EQ(rows[1].sSource, u"Сохранить");
    EXPECT_EQ(rows[1].sTranslation, u"Save");
    EXPECT_FALSE(rows[1].bUntranslated);
    EXPECT_EQ(rows[2].sTranslation, u"Line\\ntwo");
    EXPECT_TRUE(rows[3].bUntranslated);

    // Saving leaves the rows without a translation out and stores plain texts under plain keys.
    auto edited = rows;
    // Edited cells hold the grid's escapes, so this must be stored with a real tab. A cell of
    // blanks, as in the next line, counts as no translation.
    edited[3].sTranslation = u"Tab\\t";
    edited[0].sTranslation = u"  ";
    CStringVars saved;
    // An entry from before the save shows that FillDictionary empties its target instead of adding
    // to it.
    saved.SetVar(u"old", u"gone");
    trtext::FillDictionary(edited, saved);
    EXPECT_FALSE(saved.IsVarExists(u"old"));
    EXPECT_FALSE(saved.IsVarExists(u"Выход"));
    EXPECT_EQ(saved.GetVar(u"Таб\t", u""), u"Tab\t");
    EXPECT_EQ(saved.GetVar(u"Строка\nдве", u""), u"Line\ntwo");
}

} // namespace

namespace {

TEST(TrTextsTest, MessageFilesAreReadIntoTheBaseAndDeleted) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array;
    // afterwards it holds the folder's path.
    char pattern[] = "/tmp/trtexts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir(pattern);
    {
        // Each stream is a temporary that closes its file at the end of the statement, so the
        // bytes are on disk before the read. Binary mode keeps the line ends exactly as written.
        std::ofstream(dir / "a.txt", std::ios::binary) << "Open\r\nSaid \\\"yes\\\"\r\n\r\n";
        std::ofstream(dir / "b.txt", std::ios::binary) << "Open\nTab\\011";
        std::ofstream(dir / "c.dat", std::ios::binary) << "Not a message";
    }
    // A folder whose name matches the extension must not disturb the reading of the real files.
    std::filesystem::create_directory(dir / "d.txt");
    CStringVars base;
    // The result counts names read, not entries made: two from each file, though Open is in both
    // and the base ends up with three.
    EXPECT_EQ(trtext::ReadMessageFiles(CString(pattern) + u"/", base), 4);
    EXPECT_TRUE(base.IsVarExists(u"Open"));
    EXPECT_TRUE(base.IsVarExists(u"Said \"yes\""));
    EXPECT_TRUE(base.IsVarExists(u"Tab\\011"));
    EXPECT_FALSE(base.IsVarExists(u"Not a message"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "c.dat"));
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

class TrMessageBaseTest : public PelmarAppFixture {};

TEST_F(TrMessageBaseTest, TheBaseIsRebuiltFromNewTextFilesAndLoadedOtherwise) {
    char pattern[] = "/tmp/trbase-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir(pattern);
    const CString sFolder = CString(pattern) + u"/";
    const CString sBase = sFolder + u"msgin.dbx";

    // No base and no texts: error 17257.
    EXPECT_EQ(trtext::PreLoadMessages(sFolder.GetString(), sBase.GetString()), nullptr);
    EXPECT_NE(App().GetErrorMessage(TRUE).Find(u"17257"), -1);

    std::ofstream(dir / "a.txt", std::ios::binary) << "First\nSecond\n";
    // The caller owns the returned base. Building it uses up a.txt, so the next call finds no new
    // texts.
    std::unique_ptr<CStringVars> pBase(trtext::PreLoadMessages(sFolder.GetString(), sBase.GetString()));
    ASSERT_NE(pBase, nullptr);
    EXPECT_TRUE(pBase->IsVarExists(u"First"));
    EXPECT_TRUE(pBase->IsVarExists(u"Second"));

    // Without new texts the stored base is loaded as it is.
    pBase.reset(trtext::PreLoadMessages(sFolder.GetString(), sBase.GetString()));
    ASSERT_NE(pBase, nullptr);
    EXPECT_TRUE(pBase->IsVarExists(u"Second"));

    // New texts replace the base; the old one stays beside it.
    std::ofstream(dir / "b.txt", std::ios::binary) << "Third\n";
    pBase.reset(trtext::PreLoadMessages(sFolder.GetString(), sBase.GetString()));
    ASSERT_NE(pBase, nullptr);
    EXPECT_TRUE(pBase->IsVarExists(u"Third"));
    // The new base comes from b.txt alone; names of the old base are not merged into it.
    EXPECT_FALSE(pBase->IsVarExists(u"First"));
    EXPECT_TRUE(std::filesystem::exists(dir / "msgin.dbx.bak"));
    EXPECT_FALSE(App().HasErrors());
    std::filesystem::remove_all(dir);
}

} // namespace
