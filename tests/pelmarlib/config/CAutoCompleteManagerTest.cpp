/*
 * Follows autocomplete words from learning to storage. Text is cut into words that are counted
 * under a key, OnEditBoxChange hands the matching ones to a control, and SaveDictionary and
 * LoadDictionary move the keys to and from compound files. Use counts are not stored, so a word
 * that is new to a dictionary starts at one when loaded. The application holds dictionaries by
 * name and owns them, and its loader saves those it loaded when the application exits. Case
 * folding and the popup are switched by global options, which the tests must put back.
 */
#include "pelmarlib/config/CAutoCompleteManager.h"

#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "pelmarlib/core/CSSFile.h"
#include "pelmarlib/core/Crc32.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/storage/COleStreamFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <memory>
#include <string>
#include <vector>

#include "tests/pelmarlib/app/AppFoldersFixture.h"
#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"

namespace {

using actest::Dump;
using actest::RecordingControl;
using actest::Teach;
using actest::U8;

// ---- learning and trimming (no files)

class AutoCompleteWordsTest : public PelmarAppFixture {};

// Dump prints key:count pairs in key order. In the first case the text is cut into "ab", "abc" and
// "abcd", and "ab" is dropped because a word needs at least three characters. In the last case the
// quote is an ordinary delimiter, so the three single letters are too short as well.
TEST_F(AutoCompleteWordsTest, TextsAreCutAtDelimitersAndShortTokensAreSkipped) {
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* delimiters;
        const char* expected;
    } const cases[] = {
        {"blank and comma", u"ab abc,abcd", u" ,", "abc:1 abcd:1"},
        {"consecutive delimiters give empty tokens", u"xyz,, ,xyz", u" ,", "xyz:2"},
        {"no delimiters: the whole text", u"ab cd", u"", "ab cd:1"},
        {"two characters are never learned", u"ab", u"", ""},
        {"delimiter at both ends", u".word.", u".", "word:1"},
        {"no quoting", u"\"a b c\"", u" \"", ""},
    };
    for (const Case& c : cases) {
        CInMemoryAutoCompleteManager m;
        // The call succeeds even when no token was long enough to learn.
        EXPECT_TRUE(m.SaveAutoCompleteString(c.text, c.delimiters)) << c.name;
        EXPECT_EQ(Dump(m), c.expected) << c.name;
    }
}

TEST_F(AutoCompleteWordsTest, IgnoringCaseKeysInLowerCaseAndKeepsTheFormLearnedLast) {
    CInMemoryAutoCompleteManager m;
    m.OnAddAutoCompleteWord(u"Paris");
    m.OnAddAutoCompleteWord(u"paris");
    m.OnAddAutoCompleteWord(u"Москва");
    EXPECT_EQ(Dump(m), "paris:2 москва:1");
    // Key and word are separate: learning "paris" replaced the earlier form "Paris" under the same
    // key, while "Москва" keeps its capital although its key is lower case.
    EXPECT_EQ(U8(m.GetWords().GetFirst()->value.sWord), "paris");
    EXPECT_EQ(U8(m.GetWords().GetLast()->value.sWord), "Москва");
}

TEST_F(AutoCompleteWordsTest, TrimmingDropsTheLeastUsedFirstInKeyOrder) {
    // The cap is 2, so the third word forces a cut. All three words have one use, and "abc" goes
    // because its key comes first.
    CInMemoryAutoCompleteManager m(2);
    Teach(m, {{u"abc", 1}, {u"abd", 1}, {u"abe", 1}});
    EXPECT_EQ(Dump(m), "abd:1 abe:1");

    CInMemoryAutoCompleteManager eight;
    Teach(eight, {{u"aaa", 2},
                  {u"bbb", 1},
                  {u"ccc", 3},
                  {u"ddd", 1},
                  {u"eee", 2},
                  {u"fff", 1},
                  {u"ggg", 4},
                  {u"hhh", 1}});
    // The result is the number of words held before the cut, not the former cap: 8 here and 5 in
    // the later call.
    EXPECT_EQ(eight.SetMaxWordsCount(5), 8);
    // Of the four words used once, the three first in key order went.
    EXPECT_EQ(Dump(eight), "aaa:2 ccc:3 eee:2 ggg:4 hhh:1");
    // The cap holds for what is learned later.
    eight.OnAddAutoCompleteWord(u"iii");
    EXPECT_EQ(eight.GetWordsCount(), 5);
    EXPECT_EQ(eight.SetMaxWordsCount(0), 5);
    EXPECT_EQ(eight.GetWordsCount(), 0);

    // A dictionary made from its class holds 1000 words.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CInMemoryAutoCompleteManager)->CreateObject());
    // CreateObject uses the default constructor, so this object shows the default cap.
    auto* p = dynamic_cast<CInMemoryAutoCompleteManager*>(made.get());
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1001; ++i) {
        CString word;
        // Zero padding makes key order equal to the order of learning. With equal counts the
        // 1001st word therefore pushes out w0000, which leaves w0001 as the first key.
        word.Format(u"w%04d", i);
        p->OnAddAutoCompleteWord(word);
    }
    EXPECT_EQ(p->GetWordsCount(), 1000);
    EXPECT_EQ(U8(p->GetWords().GetFirst()->key), "w0001");
}

TEST_F(AutoCompleteWordsTest, LoadToStringEndsEveryKeyWithALineBreak) {
    CInMemoryAutoCompleteManager m;
    // The old content shows that the text is replaced, not appended to, even when the dictionary
    // is empty.
    CString text(u"stale");
    EXPECT_TRUE(m.LoadToString(text));
    EXPECT_EQ(U8(text), "");
    Teach(m, {{u"Beta", 1}, {u"alpha", 1}});
    EXPECT_TRUE(m.LoadToString(text));
    EXPECT_EQ(U8(text), "alpha\r\nbeta\r\n");
}

TEST_F(AutoCompleteWordsTest, AboutTextNamesTheDictionaryAndItsVersion) {
    CInMemoryAutoCompleteManager m;
    m.SetDescription(u"Фирмы");
    m.SetVersionInfo(u"1.0.0.20261217");
    EXPECT_EQ(U8(m.GetAboutString()), "Словарь автозаполнения \"Фирмы\", версия 1.0.0.20261217");
    CString version;
    m.GetVersionInfo(version);
    EXPECT_EQ(U8(version), "1.0.0.20261217");
    // The setter returns the dictionary itself, so calls can be chained.
    EXPECT_EQ(m.SetAutoAddString(u", "), &m);
    EXPECT_EQ(U8(m.GetAutoAddString()), ", ");
}

// ---- suggestions

class AutoCompleteSuggestTest : public PelmarAppFixture {};

TEST_F(AutoCompleteSuggestTest, MatchingWordsGoMostUsedFirst) {
    CInMemoryAutoCompleteManager m;
    // "aaa" and "acb" have the highest counts but don't begin with "ab", so use counts rank words
    // just among the matches: 3, 2, 1 gives abc, abx, abd.
    Teach(m, {{u"abc", 3}, {u"abd", 1}, {u"abx", 2}, {u"aaa", 5}, {u"acb", 5}});
    RecordingControl c;
    EXPECT_TRUE(m.OnEditBoxChange(&c, u"ab", CPoint(7, 9)));
    EXPECT_EQ(c.words, (std::vector<std::string>{"abc", "abx", "abd"}));
    ASSERT_EQ(c.begins.size(), 1u);
    EXPECT_EQ(c.begins[0].pt, CPoint(7, 9));
    EXPECT_EQ(c.nDone, 1);

    // The check value sums the keys' CRCs, each seeded with the sum so far.
    UINT nCheck = 0xFFFFFFFFu;
    // The sum runs in key order (abc, abd, abx), not in the order of use in which the words are
    // handed over, and it wraps as unsigned arithmetic does.
    for (const char16_t* key : {u"abc", u"abd", u"abx"})
        nCheck += CalcCrc(key, nCheck);
    EXPECT_EQ(c.begins[0].nCheck, nCheck);
}

TEST_F(AutoCompleteSuggestTest, TheTextMatchesKeysThatBeginWithItInAnyCase) {
    CInMemoryAutoCompleteManager m;
    // Matching is done on the folded key but the learned form is handed over: "PAR" finds the key
    // "paris" and offers "Paris".
    Teach(m, {{u"Paris", 1}, {u"par", 1}, {u"pas", 1}, {u"Москва", 1}});
    struct Case {
        const char16_t* text;
        std::vector<std::string> expected; // in the order handed over (equal counts: key order)
    } const cases[] = {
        {u"PAR", {"par", "Paris"}},
        {u"par", {"par", "Paris"}},
        {u"pari", {"Paris"}},
        {u"мос", {"Москва"}},
        {u"zzz", {}},
    };
    for (const Case& k : cases) {
        RecordingControl c;
        m.OnEditBoxChange(&c, k.text, CPoint());
        EXPECT_EQ(c.words, k.expected) << U8(k.text);
        // The closing call comes even when nothing matches, as with "zzz".
        EXPECT_EQ(c.nDone, 1) << U8(k.text);
    }
}

TEST_F(AutoCompleteSuggestTest, AnUnchangedSetIsNotHandedOverAgain) {
    CInMemoryAutoCompleteManager m;
    Teach(m, {{u"abcd", 1}, {u"abce", 1}, {u"abxx", 1}});
    RecordingControl c;
    m.OnEditBoxChange(&c, u"ab", CPoint(1, 1));
    // The recording control piles up words, so they are cleared before a call whose own output is
    // to be checked.
    c.words.clear();
    // "abc" narrows the set: handed over; "abc" again: same check, nothing handed, list moved.
    m.OnEditBoxChange(&c, u"abc", CPoint(2, 2));
    EXPECT_EQ(c.words, (std::vector<std::string>{"abcd", "abce"}));
    c.words.clear();
    m.OnEditBoxChange(&c, u"abc", CPoint(3, 3));
    EXPECT_TRUE(c.words.empty());
    EXPECT_EQ(c.begins.back().pt, CPoint(3, 3));
    // "ab" covers three keys and "abc" two, so their check values differ; repeating "abc" gives
    // the same value, which marks the set as unchanged.
    EXPECT_NE(c.begins[0].nCheck, c.begins[1].nCheck);
    EXPECT_EQ(c.begins[1].nCheck, c.begins[2].nCheck);
    // An unchanged set still gets its begin and done calls; just the words are left out.
    EXPECT_EQ(c.nDone, 3);
}

TEST_F(AutoCompleteSuggestTest, AtMostTenAreShownAndCapitalisedOnRequest) {
    CInMemoryAutoCompleteManager m;
    for (int i = 0; i < 14; ++i) {
        CString word;
        word.Format(u"word%02d", i);
        // Word i is learned i + 1 times: word13 has 14 uses and word04 has 5. The ten most used
        // are thus word13 down to word04, and word00 to word03 fall away.
        for (int n = 0; n <= i; ++n)
            m.OnAddAutoCompleteWord(word);
    }
    // The flag changes the words handed over: they were learned with a small "w" and arrive as
    // "Word13".
    m.SetFlags(CInMemoryAutoCompleteManager::flCapitalize);
    RecordingControl c;
    m.OnEditBoxChange(&c, u"wo", CPoint());
    ASSERT_EQ(c.words.size(), 10u);
    EXPECT_EQ(c.words.front(), "Word13");
    EXPECT_EQ(c.words.back(), "Word04");
}

class AutoCompleteOptionsTest : public PelmarAppFixture {
protected:
    // cfgAutoCompleteParam is a global pointer that the test bodies and TearDown dereference, so
    // it is checked once InitStaticObjects has run.
    void SetUp() override {
        PelmarAppFixture::SetUp();
        cfgpelmarlibSettings_Interface.PreDestroy();
        cfgpelmarlibSettings_Debug.PreDestroy();
        App().InitStaticObjects(srgAll);
        ASSERT_NE(cfgAutoCompleteParam, nullptr);
    }
    // Both options go back to 1 before the settings objects are torn down. Other tests count on
    // this: without case folding "Paris" and "paris" would become two keys, and without the popup
    // nothing would be suggested.
    void TearDown() override {
        cfgAutoCompleteParam->EnablePopupMenu.Set(1);
        cfgAutoCompleteParam->IgnoreCase.Set(1);
        cfgpelmarlibSettings_Interface.PreDestroy();
        cfgpelmarlibSettings_Debug.PreDestroy();
        PelmarAppFixture::TearDown();
    }
};

TEST_F(AutoCompleteOptionsTest, PopupOffOffersNothing) {
    CInMemoryAutoCompleteManager m;
    Teach(m, {{u"abc", 1}});
    cfgAutoCompleteParam->EnablePopupMenu.Set(0);
    RecordingControl c;
    // With the popup off the control is not touched at all, neither begun nor done, unlike a
    // search that finds no match.
    EXPECT_FALSE(m.OnEditBoxChange(&c, u"ab", CPoint()));
    EXPECT_TRUE(c.begins.empty());
    EXPECT_EQ(c.nDone, 0);
}

TEST_F(AutoCompleteOptionsTest, CaseKeptKeysWordsAsTyped) {
    // The option is set before the first word because a key is formed when its word is learned.
    cfgAutoCompleteParam->IgnoreCase.Set(0);
    CInMemoryAutoCompleteManager m;
    m.OnAddAutoCompleteWord(u"Paris");
    m.OnAddAutoCompleteWord(u"paris");
    EXPECT_EQ(Dump(m), "Paris:1 paris:1");
}

// ---- enumeration dictionary

TEST_F(AutoCompleteSuggestTest, EnumerationTitlesAreSuggestedAndNothingIsLearned) {
    // "Бета" is added before "Банк" but handed over after it, so suggestions don't follow the
    // order of adding.
    CEnum e;
    e.Add(3, u"Бета");
    e.Add(1, u"Банк");
    e.Add(2, u"Альфа");
    CEnumAutoComplete m;
    m.SetEnum(&e);
    RecordingControl c;
    EXPECT_TRUE(m.OnEditBoxChange(&c, u"Б", CPoint()));
    EXPECT_EQ(c.words, (std::vector<std::string>{"Банк", "Бета"}));
    UINT nCheck = 0xFFFFFFFFu;
    for (const char16_t* title : {u"Банк", u"Бета"})
        nCheck += CalcCrc(title, nCheck);
    EXPECT_EQ(c.begins[0].nCheck, nCheck);

    // Learning, loading and saving report success without doing anything, since the words come
    // from the enumeration. Loading "any" succeeds with no such file, where an in-memory
    // dictionary would return FALSE.
    EXPECT_TRUE(m.SaveAutoCompleteString(u"Гамма", u""));
    EXPECT_EQ(m.GetWordsCount(), 0);
    EXPECT_TRUE(m.LoadDictionary(u"any"));
    EXPECT_TRUE(m.SaveDictionary(u"any"));
    EXPECT_TRUE(m.OnCloseAutoCompleControl(&c));

    // Without an enumeration the dictionary behaves as an empty one: the call succeeds and offers
    // no words.
    CEnumAutoComplete none;
    RecordingControl empty;
    EXPECT_TRUE(none.OnEditBoxChange(&empty, u"Б", CPoint()));
    EXPECT_TRUE(empty.words.empty());
}

// ---- files

class AutoCompleteFileTest : public AppFoldersFixture {
protected:
    // The user's copy: the place SaveDictionary writes to and the one LoadDictionary prefers.
    CString UserFile(LPCWSTR pszName) const {
        return CString(winRoot) + u"\\appdata\\Pelmar\\Tandor2\\data\\" + pszName + u".dic";
    }
    // The program's own copy, used when the user has none.
    CString ModuleFile(LPCWSTR pszName) const {
        return CString(winRoot) + u"\\module\\data\\" + pszName + u".dic";
    }

    // A dictionary file written by hand: DicInfo (format, name, version), DicData (the words).
    static void WriteFile(const CString& path, LONG nFormat, const std::vector<CString>& words) {
        // The data folder may not exist yet, and creating the file doesn't make the folders above
        // it.
        CreatePath(GetFolderPath(path));
        CSSFile file;
        // ASSERT_TRUE returns from the function on failure, which C++ allows here because the
        // function is void. ReadFile returns a value and has to use EXPECT_TRUE.
        ASSERT_TRUE(file.CreateSSFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE));
        COleStreamFile info;
        ASSERT_TRUE(file.CreateStream(u"DicInfo", info, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE));
        {
            CArchive ar(&info, CArchive::store);
            ar << nFormat << CString(u"x") << CString(u"7.7");
            // Closing the archive flushes its buffer into the stream, so it has to come before the
            // stream is closed.
            ar.Close();
        }
        info.Close();
        COleStreamFile data;
        ASSERT_TRUE(file.CreateStream(u"DicData", data, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE));
        COleCompressedStreamFile packed;
        // Detach passes the open stream on to the compressing file, so one object alone releases
        // it. DicInfo is written plain; DicData goes through compression.
        packed.Attach(data.Detach());
        {
            CArchive ar(&packed, CArchive::store);
            for (const CString& w : words)
                ar << w;
            // An empty string ends the list. No word count is stored, so a reader relies on this
            // mark.
            ar << CString();
            ar.Close();
        }
        // Closed after the archive, whose Close may still write buffered words into it.
        packed.Close();
    }

    struct Contents {
        LONG nFormat = 0;
        CString name;
        CString version;
        std::vector<std::string> words;
    };
    // Reads the two streams directly, without LoadDictionary, so that a mistake shared by saving
    // and loading would still show up.
    static Contents ReadFile(const CString& path) {
        Contents c;
        CSSFile file;
        EXPECT_TRUE(file.OpenSSFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE));
        COleStreamFile info;
        EXPECT_TRUE(file.OpenStream(u"DicInfo", info, STGM_READ | STGM_SHARE_EXCLUSIVE));
        {
            CArchive ar(&info, CArchive::load);
            ar >> c.nFormat >> c.name >> c.version;
        }
        COleStreamFile data;
        EXPECT_TRUE(file.OpenStream(u"DicData", data, STGM_READ | STGM_SHARE_EXCLUSIVE));
        COleCompressedStreamFile packed;
        packed.Attach(data.Detach());
        CArchive ar(&packed, CArchive::load);
        // The loop ends at the empty string. If that mark were absent, the archive would throw at
        // the end of the data.
        for (;;) {
            CString w;
            ar >> w;
            if (w.IsEmpty())
                break;
            c.words.push_back(U8(w));
        }
        return c;
    }
};

TEST_F(AutoCompleteFileTest, SavedDictionaryHoldsTheKeysAndReadsBackWithCountOne) {
    CInMemoryAutoCompleteManager m;
    // "Paris" once and "paris" twice share one key with three uses; the file still holds that key
    // once and the count is lost.
    Teach(m, {{u"Paris", 1}, {u"paris", 2}, {u"Москва", 1}});
    m.SetVersionInfo(u"1.0.0.20261217");
    ASSERT_TRUE(m.SaveDictionary(u"cities"));

    const Contents c = ReadFile(UserFile(u"cities"));
    EXPECT_EQ(c.nFormat, 1);
    EXPECT_EQ(U8(c.name), "cities");
    EXPECT_EQ(U8(c.version), "1.0.0.20261217");
    EXPECT_EQ(c.words, (std::vector<std::string>{"paris", "москва"}));

    CInMemoryAutoCompleteManager back;
    // A word held beforehand shows that loading adds to the dictionary and doesn't replace it.
    back.OnAddAutoCompleteWord(u"kept");
    ASSERT_TRUE(back.LoadDictionary(u"cities"));
    EXPECT_EQ(Dump(back), "kept:1 paris:1 москва:1");
    CString version;
    back.GetVersionInfo(version);
    EXPECT_EQ(U8(version), "1.0.0.20261217");
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(AutoCompleteFileTest, SavingReplacesTheFileAndAFailedSaveKeepsThePreviousOne) {
    const auto folderHolds = [this]() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Native("appdata/Pelmar/Tandor2/data")))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    CInMemoryAutoCompleteManager m;
    Teach(m, {{u"first", 1}});
    ASSERT_TRUE(m.SaveDictionary(u"dic"));
    m.OnAddAutoCompleteWord(u"second");
    ASSERT_TRUE(m.SaveDictionary(u"dic"));
    EXPECT_EQ(ReadFile(UserFile(u"dic")).words, (std::vector<std::string>{"first", "second"}));
    // No copy of an earlier save, and nothing of the write, is left beside the file.
    EXPECT_EQ(folderHolds(), (std::vector<std::string>{"dic.dic"}));

    // A save that cannot write leaves the last good file where loading finds it.
    MakeDir("appdata/Pelmar/Tandor2/data/dic.dic.tmp");
    // A folder now occupies dic.dic.tmp, the name under which the new content is written first.
    // The save thus fails before dic.dic is touched.
    m.OnAddAutoCompleteWord(u"third");
    EXPECT_FALSE(m.SaveDictionary(u"dic"));
    EXPECT_NE(U8(App().GetErrorMessage()).find("Ошибка создания файла словаря"), std::string::npos);
    CInMemoryAutoCompleteManager back;
    ASSERT_TRUE(back.LoadDictionary(u"dic"));
    // "third" is still in the memory of m but not on disk, because the failed save changed nothing
    // there.
    EXPECT_EQ(Dump(back), "first:1 second:1");
    EXPECT_EQ(folderHolds(), (std::vector<std::string>{"dic.dic", "dic.dic.tmp"}));
}

TEST_F(AutoCompleteFileTest, TheUserCopyWinsOverTheProgramsAndNeitherIsNoError) {
    WriteFile(ModuleFile(u"names"), 1, {u"module"});
    CInMemoryAutoCompleteManager m;
    ASSERT_TRUE(m.LoadDictionary(u"names"));
    EXPECT_EQ(Dump(m), "module:1");

    WriteFile(UserFile(u"names"), 1, {u"user"});
    // A fresh dictionary is needed: m already holds "module", and loading would add to it.
    CInMemoryAutoCompleteManager u;
    ASSERT_TRUE(u.LoadDictionary(u"names"));
    EXPECT_EQ(Dump(u), "user:1");

    CInMemoryAutoCompleteManager missing;
    // A file missing from both folders gives FALSE without an error, so callers can treat a first
    // run as normal. An unreadable file, in contrast, is reported.
    EXPECT_FALSE(missing.LoadDictionary(u"nothing"));
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(AutoCompleteFileTest, ShortWordsInAFileAreNotLearned) {
    // The three-character minimum holds for stored words too, so a hand-made file can't bring in
    // "ab" or "x".
    WriteFile(UserFile(u"d"), 1, {u"ab", u"abc", u"x"});
    CInMemoryAutoCompleteManager m;
    ASSERT_TRUE(m.LoadDictionary(u"d"));
    EXPECT_EQ(Dump(m), "abc:1");
}

TEST_F(AutoCompleteFileTest, BadFilesAreReportedAndAddNothing) {
    struct Case {
        const char* name;
        const char* content; // raw bytes, or null for a file of format version 2
        const char* message;
    } const cases[] = {
        {"format version 2", nullptr, "Версия файла не поддерживается или файл испорчен"},
        {"not a compound file", "garbage", "Ошибка открытия файла словаря"},
    };
    for (const Case& c : cases) {
        // Errors are cleared for each case, so the message found belongs to the load just made.
        App().ClearErrors();
        const CString path = UserFile(u"bad");
        if (c.content == nullptr) {
            WriteFile(path, 2, {u"word"});
        } else {
            MakeFile("appdata/Pelmar/Tandor2/data/bad.dic", c.content);
        }
        CInMemoryAutoCompleteManager m;
        // This word must survive alone, which shows that a failed load neither adds to the
        // dictionary nor empties it.
        m.OnAddAutoCompleteWord(u"kept");
        EXPECT_FALSE(m.LoadDictionary(u"bad")) << c.name;
        EXPECT_EQ(Dump(m), "kept:1") << c.name;
        EXPECT_NE(U8(App().GetErrorMessage()).find(c.message), std::string::npos) << c.name;
    }
}

TEST_F(AutoCompleteFileTest, ADamagedWordListAddsNoWord) {
    WriteFile(UserFile(u"cut"), 1, {u"alpha", u"bravo", u"charlie"});
    // Cut the compressed stream: rewrite DicData with its first bytes only.
    {
        CSSFile file;
        ASSERT_TRUE(file.OpenSSFile(UserFile(u"cut"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        COleStreamFile data;
        ASSERT_TRUE(file.OpenStream(u"DicData", data, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        // Ten bytes of the compressed data remain. DicInfo stays whole, so the format check passes
        // and the failure arises in the word list.
        data.SetLength(10);
        data.Close();
    }
    CInMemoryAutoCompleteManager m;
    EXPECT_FALSE(m.LoadDictionary(u"cut"));
    // Loading is all or nothing: a word that could still be unpacked from the remaining bytes must
    // not be added.
    EXPECT_EQ(m.GetWordsCount(), 0);
    EXPECT_TRUE(App().HasErrors());
}

TEST_F(AutoCompleteFileTest, NamesThatLeaveTheDataFolderAreRefused) {
    CInMemoryAutoCompleteManager m;
    Teach(m, {{u"word", 1}});
    // A name must be a plain file name. Even "sub/name", which would stay below the data folder,
    // is refused, as are the empty name, the parent folder and a drive prefix.
    for (const char16_t* name : {u"", u"..", u"..\\escape", u"sub/name", u"Z:name"}) {
        EXPECT_FALSE(m.SaveDictionary(name)) << U8(name);
        EXPECT_FALSE(m.LoadDictionary(name)) << U8(name);
    }
    // This is where "..\escape" would have landed, one level above the data folder.
    EXPECT_FALSE(Exists("appdata/Pelmar/Tandor2/escape.dic"));
}

// ---- the application's registry and loader

class AutoCompleteRegistryTest : public AutoCompleteFileTest {};

TEST_F(AutoCompleteRegistryTest, AllocateFindsOrCreatesByExactName) {
    CAutoCompleteManager* p =
        App().AllocateACC(u"firms", RUNTIME_CLASS(CInMemoryAutoCompleteManager), u"Фирмы");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U8(p->GetDescription()), "Фирмы");
    // For a name already registered the class and description are ignored, and the existing
    // dictionary comes back.
    EXPECT_EQ(App().AllocateACC(u"firms", RUNTIME_CLASS(CEnumAutoComplete), u"other"), p);
    EXPECT_EQ(App().AllocateACC(u"firms"), p);
    // Names are matched by exact case, and without a class nothing can be created, so the result
    // is null.
    EXPECT_EQ(App().AllocateACC(u"Firms"), nullptr);
    // Not a dictionary class: nothing is registered.
    EXPECT_EQ(App().AllocateACC(u"enum", RUNTIME_CLASS(CSelfRegisterObject), u"x"), nullptr);
    auto* e = App().AllocateACC(u"titles", RUNTIME_CLASS(CEnumAutoComplete), u"Titles");
    EXPECT_NE(dynamic_cast<CEnumAutoComplete*>(e), nullptr);
    // "firms" and "titles" count; the refused "enum" left no entry behind.
    ASSERT_EQ(App().GetAccCount(), 2);
    CString name;
    EXPECT_EQ(App().GetAccAt(1, &name), e);
    EXPECT_EQ(U8(name), "titles");
    // An index past the end gives null.
    EXPECT_EQ(App().GetAccAt(2), nullptr);
}

// Tells when it goes.
class CCountedManager : public CInMemoryAutoCompleteManager {
public:
    // Holds a reference to the test's counter, so the counter has to outlive the manager.
    explicit CCountedManager(int& deleted) : m_deleted(deleted) {}
    ~CCountedManager() override { ++m_deleted; }
    int& m_deleted;
};

TEST_F(AutoCompleteRegistryTest, RegisteringANameTwiceKeepsTheFirstManager) {
    int deleted = 0;
    auto* first = new CCountedManager(deleted);
    // Registration hands over ownership, even when the name is taken. A caller must go on with the
    // returned pointer, since the one passed in may have been deleted.
    EXPECT_EQ(App().RegisterACC(u"firms", first), first);
    // The same name again: the newcomer is deleted, the registered one answers.
    EXPECT_EQ(App().RegisterACC(u"firms", new CCountedManager(deleted)), first);
    EXPECT_EQ(deleted, 1);
    // Registering the same object again must not count as a duplicate; deleting it would leave the
    // registry with a dangling pointer.
    EXPECT_EQ(App().RegisterACC(u"firms", first), first); // itself: kept
    // A null manager makes the call a plain lookup: it returns the registered one, or null for an
    // unknown name.
    EXPECT_EQ(App().RegisterACC(u"firms", nullptr), first);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(App().RegisterACC(u"none", nullptr), nullptr);
    auto* cities = App().AllocateACC(u"cities", RUNTIME_CLASS(CInMemoryAutoCompleteManager), u"Города");
    const std::map<CString, CAutoCompleteManager*> map = App().GetACCMap();
    EXPECT_EQ(map, (std::map<CString, CAutoCompleteManager*>{{u"cities", cities}, {u"firms", first}}));
    EXPECT_EQ(App().AllocateACC(u"firms"), first);
    // The application owns it from registration on.
    m_app.reset();
    // The count rises from 1, the rejected newcomer, to 2, the registered manager that went with
    // the application.
    EXPECT_EQ(deleted, 2);
}

TEST_F(AutoCompleteRegistryTest, TheLoaderLoadsEachNameOnceAndSavesThemAllAtExit) {
    // The file has to exist before LoadAccDic runs, since the loader reads a name just once.
    WriteFile(UserFile(u"mycompletes"), 1, {u"stored"});
    App().LoadAccDic(u"mycompletes", u"Мои слова");
    auto* p = dynamic_cast<CInMemoryAutoCompleteManager*>(App().AllocateACC(u"mycompletes"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Dump(*p), "stored:1");
    // This word exists in memory alone until the application exits.
    p->OnAddAutoCompleteWord(u"typed");
    // Loaded once: a second load does not read the file again.
    App().LoadAccDic(u"mycompletes", u"Мои слова");
    EXPECT_EQ(Dump(*p), "stored:1 typed:1");

    CEnum sources;
    // The entry's title becomes the description, and its last string is the name of the dictionary
    // and its file.
    sources.Add(0x10001, u"Компании", u"companynames");
    App().GetAccLoader()->LoadFromEnum(&sources);
    auto* q = dynamic_cast<CInMemoryAutoCompleteManager*>(App().AllocateACC(u"companynames"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(U8(q->GetDescription()), "Компании");
    EXPECT_EQ(q->GetFlags(), 1u);
    q->OnAddAutoCompleteWord(u"Рога и копыта");
    // "mycompletes" was loaded twice but is listed once, next to "companynames".
    EXPECT_EQ(App().GetAccLoader()->GetNames().GetSize(), 2);

    // The application's exit saves every dictionary the loader loaded.
    App().ExitInstance();
    // The test never calls SaveDictionary itself, so finding "typed" in the file proves that the
    // exit wrote it.
    CInMemoryAutoCompleteManager mine;
    ASSERT_TRUE(mine.LoadDictionary(u"mycompletes"));
    EXPECT_EQ(Dump(mine), "stored:1 typed:1");
    CInMemoryAutoCompleteManager firms;
    ASSERT_TRUE(firms.LoadDictionary(u"companynames"));
    // "companynames" had no file in this test's folders before, so the exit also creates files for
    // dictionaries that started empty.
    EXPECT_EQ(Dump(firms), "рога и копыта:1");
}

} // namespace
