/*
 * Checks that release notes are filled once and handed out by index. Init(FALSE) does nothing
 * visible; the first Init(TRUE) registers the object and calls FillWhatsNew, and a second one adds
 * no records. GetWhatsNew then passes out pointers to a record's heading and lines.
 */
#include "pelmarlib/app/CWhatsNew.h"

#include <gtest/gtest.h>

namespace {

class TestNotes : public CWhatsNew {
public:
    int nFills = 0;

protected:
    void FillWhatsNew() override {
        ++nFills;
        AddRecord(u"Версия 2.1")->lines.Add(u"Отчёт по консультациям");
        DATA* pSecond = AddRecord(u"Версия 2.0");
        pSecond->lines.Add(u"Карточки клиентов");
        pSecond->lines.Add(u"Справочники");
    }
};

bool InWhatsNewGroup(CObject* pObject) {
    if (s_pGlobalRegisterObject == nullptr)
        return false;
    // A null position starts the walk, and GetNext returns null at the end of the group.
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* pEntry = s_pGlobalRegisterObject->GetNext(pos, srgWhatsNew)) {
        if (pEntry->m_pObject == pObject)
            return true;
    }
    return false;
}

TEST(CWhatsNew, FillsOnceInTheStartUpPassAndHandsOutRecordsByIndex) {
    TestNotes notes;
    notes.Init(FALSE);
    EXPECT_EQ(notes.GetCount(), 0);
    EXPECT_FALSE(InWhatsNewGroup(&notes));

    notes.Init(TRUE);
    notes.Init(TRUE); // a repeated pass does not double the notes
    EXPECT_EQ(notes.GetCount(), 2);
    EXPECT_TRUE(InWhatsNewGroup(&notes));

    CString* pHeading = nullptr;
    CStringArray* pLines = nullptr;
    ASSERT_TRUE(notes.GetWhatsNew(1, &pHeading, &pLines));
    EXPECT_EQ(*pHeading, CString(u"Версия 2.0"));
    ASSERT_EQ(pLines->GetSize(), 2);
    EXPECT_EQ(pLines->GetAt(1), CString(u"Справочники"));

    // Index 2 equals the count and -1 lies below 0; both must fail and leave the caller's pointers
    // unchanged.
    CString* const pKeptHeading = pHeading;
    for (int nIndex : {2, -1}) {
        EXPECT_FALSE(notes.GetWhatsNew(nIndex, &pHeading, &pLines));
        EXPECT_EQ(pHeading, pKeptHeading);
    }
}

} // namespace
