/*
 * Checks the global enumeration of access kinds: eight ids with names and titles, filled at
 * start-up and refilled when the configuration-loaded message is sent. Titles and the
 * enumeration's description pass through the application's dictionary, so the reload test maps one
 * of each and expects the new wording. Both tests share ExpectItems and differ in the title of id
 * 1.
 */
#include "pelmarlib/config/CAccess_Enum.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/config/OptionsFixture.h"

namespace {

using CAccess_EnumTest = OptionsFixture;

struct AccessItem {
    int nID;
    const char16_t* pszName;
    const char16_t* pszTitle;
};

const AccessItem kItems[] = {
    {1, u"View", u"Просмотр"},
    {2, u"Print", u"Вывод документа на печать"},
    {3, u"Add", u"Создавать"},
    {4, u"Change", u"Изменять свои и чужие документы"},
    {5, u"Delete", u"Удалять свои и чужие документы"},
    {1000, u"Generate", u"Генерировать"},
    {1001, u"Load", u"Загружать внешние данные"},
    {1002, u"SetPassword", u"Устанавливать пароль"},
};

void ExpectItems(CEnum* pEnum, const char16_t* pszFirstTitle) {
    ASSERT_NE(pEnum, nullptr);
    // The count rules out extra items and the loop below rules out missing ones, so together they
    // pin the exact set.
    EXPECT_EQ(pEnum->GetCount(), 8);
    for (const AccessItem& item : kItems) {
        CEnum::ELSTR* p = pEnum->Find(item.nID);
        ASSERT_NE(p, nullptr) << item.nID;
        EXPECT_EQ(p->Name, item.pszName);
        EXPECT_EQ(p->Title, item.nID == 1 ? pszFirstTitle : item.pszTitle);
        EXPECT_EQ(p->Desc, u"");
    }
}

TEST_F(CAccess_EnumTest, TheStartUpPassFillsTheEightKinds) {
    ASSERT_NE(g_pAccess, nullptr);
    ExpectItems(g_pAccess, u"Просмотр");
    EXPECT_EQ(g_pAccess->GetMode(), emNumber);
    EXPECT_EQ(CString(g_pAccess->GetEnumName()), u"Access");
    EXPECT_EQ(CString(g_pAccess->GetEnumDesc()), u"Права доступа");
    EXPECT_EQ(CEnum::FromName(u"Access"), g_pAccess);
}

TEST_F(CAccess_EnumTest, AReloadRefillsWithCurrentTitles) {
    App().MapString(u"Просмотр", u"View");
    App().MapString(u"Права доступа", u"Access rights");
    // A stray ninth item: a refill that did not clear the enumeration first would keep it and fail
    // the count.
    g_pAccess->Add(77, u"лишний");
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    ExpectItems(g_pAccess, u"View");
    EXPECT_EQ(g_pAccess->Find(77), nullptr);
    EXPECT_EQ(CString(g_pAccess->GetEnumDesc()), u"Access rights");
    EXPECT_EQ(CEnum::FromName(u"Access"), g_pAccess);

    auto* pAccess = dynamic_cast<CAccess_Enum*>(g_pAccess);
    ASSERT_NE(pAccess, nullptr);
    // Another message id must leave the eight items as they are.
    EXPECT_EQ(pAccess->vProcessMessage(mqConfigLoaded + 1, nullptr), CvMessageQueryProcessor::rStop);
    EXPECT_EQ(g_pAccess->GetCount(), 8);
}

} // namespace
