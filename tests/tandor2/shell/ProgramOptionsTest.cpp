/*
 * Compares the program's settings page with literal tables of its groups and options, then checks
 * the values kept for the last used set, place, worker and project. The page is a global object,
 * so the fixture empties it, lets the application's start-up pass fill it, and empties it again
 * afterwards. Option values are read through the application's profile, so a test can write an
 * entry there and see it in the next read.
 */
#include "tandor2/shell/ProgramOptions.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"

#include <gtest/gtest.h>

namespace {

// The program's page made afresh by the start-up pass of the test's own application.
class ProgramOptionsTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        // The page outlives a single test, and the tests count exact numbers of groups and
        // options, so it is emptied before the pass fills it.
        cfgTandorSettings.PreDestroy();
        App().InitStaticObjects(srgAll);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, while the base fixture is still up.
        cfgTandorSettings.PreDestroy();
        PelmarAppFixture::TearDown();
    }
};

// One expected option. nGroup and nIndex are zero-based positions on the page and inside the
// group, and nDefault holds a boolean as 0 or 1 because Read returns an int for both types.
struct OptionRow {
    int nGroup;
    int nIndex;
    const char16_t* pszSection;
    const char16_t* pszEntry;
    COption::OT type;
    int nDefault;
    const char16_t* pszTitle;
};

// The section is the page name, a backslash and the group name, as in Tandor\Diary. An option
// added to the program needs a row here, since the row count is compared with the page's own
// total.
const OptionRow kOptions[] = {
    {0, 0, u"Tandor\\ClientData", u"MinAge", COption::otInt, 10, u"Минимальный возраст клиента"},
    {0, 1, u"Tandor\\ClientData", u"MaxAge", COption::otInt, 100, u"Максимальный возраст клиента"},
    {1, 0, u"Tandor\\Diary", u"LoadLastSet", COption::otBool, 0,
     u"Загружать последний набор материалов автоматически"},
    {1, 1, u"Tandor\\Diary", u"LoadLastPlace", COption::otBool, 0, u"Подставлять последний ПОУ"},
    {1, 2, u"Tandor\\Diary", u"LoadLastWorker", COption::otBool, 0, u"Подставлять последнего соц. раб."},
    {1, 3, u"Tandor\\Diary", u"LoadLastProject", COption::otBool, 0, u"Подставлять последний проект."},
    {2, 0, u"Tandor\\Reminder", u"ARTEndBefore", COption::otInt, 5, u"до окончания АРТ препаратов"},
    {2, 1, u"Tandor\\Reminder", u"PregEnd", COption::otInt, 5, u"до окончания беременности"},
    {2, 2, u"Tandor\\Reminder", u"ZTMiss", COption::otInt, 10,
     u"о пропуске получения препаратов заместительной терапии"},
    {3, 0, u"Tandor\\XMLExcel", u"MaxClientsCountXML", COption::otInt, 200,
     u"Максимальное количество клиентов в файле XML-обмен"},
    {4, 0, u"Tandor\\DiaryEdit", u"OldDiaryEditMode", COption::otBool, 0, u"Использовать старый режим ввода"},
    {5, 0, u"Tandor\\RepParam", u"ClipClientCode", COption::otBool, 0,
     u"Убирать символы после апострофа в коде клиента"},
};

// The one cast serves the integer and the boolean rows. The -1 given for another kind matches no
// default in the table, so the caller's comparison fails as well.
int Read(COption* pOption) {
    if (auto* p = dynamic_cast<CNumberOption*>(pOption))
        return p->Get();
    ADD_FAILURE() << "not a number option";
    return -1;
}

TEST_F(ProgramOptionsTest, EveryOptionHasItsPlaceTypeAndDefault) {
    // Fatal, because the rows index groups 0 to 5 directly.
    ASSERT_EQ(6, cfgTandorSettings.GetGroupsCount());
    int nTotal = 0;
    for (const OptionRow& row : kOptions) {
        SCOPED_TRACE(CString(row.pszEntry).ToUtf8());
        COption* pOption = cfgTandorSettings.GetGroup(row.nGroup)->GetOption(row.nIndex);
        ASSERT_NE(nullptr, pOption);
        EXPECT_EQ(row.pszSection, pOption->GetPath());
        EXPECT_EQ(row.pszEntry, pOption->GetName());
        EXPECT_EQ(row.type, pOption->GetOptionType());
        EXPECT_EQ(row.pszTitle, pOption->GetTitle());
        // The default has to be read before the write below gives the entry a value. No default is
        // 33, so the second read cannot pass by falling back, and boolean options too must return
        // 33 rather than 1.
        EXPECT_EQ(row.nDefault, Read(pOption));
        // A value changed in the profile is what the next read gives.
        App().WriteProfileInt(row.pszSection, row.pszEntry, 33);
        EXPECT_EQ(33, Read(pOption));
        ++nTotal;
    }
    // Finds options that have no row in the table: the groups hold 2+4+3+1+1+1, which must equal
    // the 12 rows visited.
    int nDeclared = 0;
    for (int g = 0; g < cfgTandorSettings.GetGroupsCount(); ++g)
        nDeclared += cfgTandorSettings.GetGroup(g)->GetOptionsCount();
    EXPECT_EQ(nTotal, nDeclared);
}

TEST_F(ProgramOptionsTest, PageAndGroupsHaveTheirNamesTitlesAndPointers) {
    EXPECT_EQ(CString(u"Tandor"), CString(cfgTandorSettings.GetName()));
    EXPECT_EQ(CString(u"Параметры программы"), cfgTandorSettings.GetTitle());
    const struct {
        COptionsGroup* pGroup;
        const char16_t* pszName;
        const char16_t* pszTitle;
    } groups[] = {
        {cfgClientData, u"ClientData", u"Параметры данных клиента"},
        {cfgDiary, u"Diary", u"Ежедневный учет"},
        {cfgReminder, u"Reminder", u"Предупреждать о наступлении даты за, дней"},
        {cfgXMLExcel, u"XMLExcel", u"Параметры XML-обмена"},
        {cfgDiaryEdit, u"DiaryEdit", u"Редактирование ежедневной ведомости"},
        {cfgRepParam, u"RepParam", u"Параметры отчета"},
    };
    for (int i = 0; i < 6; ++i) {
        // Compares addresses, so each global pointer must be the very group on the page, and the
        // array must keep the page's order.
        EXPECT_EQ(groups[i].pGroup, cfgTandorSettings.GetGroup(i));
        EXPECT_EQ(CString(groups[i].pszName), CString(groups[i].pGroup->GetName()));
        EXPECT_EQ(CString(groups[i].pszTitle), groups[i].pGroup->GetTitle());
    }
    // Asking the groups to describe themselves again adds nothing.
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    // A second registration would raise these counts above 2 and 4.
    EXPECT_EQ(2, cfgClientData->GetOptionsCount());
    EXPECT_EQ(4, cfgDiary->GetOptionsCount());
    EXPECT_EQ(10, cfgClientData->MinAge.Get());
    EXPECT_EQ(100, cfgClientData->MaxAge.Get());
}

TEST_F(ProgramOptionsTest, LastUsedValuesAreNoneUntilWritten) {
    const struct {
        int (*get)();
        int (*set)(int);
        const char16_t* pszEntry;
    } values[] = {
        {&GetLastUsedSet, &SetLastUsedSet, u"LastUsedSet"},
        {&GetLastPlace, &SetLastPlace, u"LastPlace"},
        {&GetLastWorker, &SetLastWorker, u"LastWorker"},
        {&GetLastProject, &SetLastProject, u"LastProject"},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(CString(v.pszEntry).ToUtf8());
        // With no entry written yet, the getter gives -1 for none. This also catches mixed-up
        // entries: if the first setter wrote LastPlace, the second pass would read 17 here.
        EXPECT_EQ(-1, v.get());
        EXPECT_EQ(17, v.set(17));
        // Read straight from the profile to prove where the setter stored it. The fallback -5
        // differs from both -1 and 17, so a missing entry cannot be taken for either.
        EXPECT_EQ(17, static_cast<int>(App().GetProfileInt(u"AppState\\LastState", v.pszEntry, -5)));
        EXPECT_EQ(17, v.get());
    }
}

} // namespace
