/*
 * Asks a list for edit forms on the rows of table t and checks when a form is made, shown again or
 * refused. The factory hands out counting forms from a map by key, so a second request with the
 * same key reaches the form that is already open, and its shown count tells whether it was raised.
 * TearDown deletes the forms still in the map, and each test starts with an empty map and a zeroed
 * count.
 */
#include "dbcore/sqlforms/CDXListSQL.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/forms/DXForm.h"
#include "tests/dbcore/SQLFixture.h"

#include <map>

namespace {

// An edit form that counts how often it was shown; the factory finds an open one by its key.
class CountingForm : public CDXForm {
public:
    CCoWndEx* GetDXCoWndEx() override { return nullptr; }
    int DoDXForm() override {
        ++shown;
        return 1;
    }
    void ReleaseDXForm() override { ++released; }
    int shown = 0;
    int released = 0;
};

std::map<std::u16string, CountingForm*> g_open;
int g_made = 0;

CDXForm* Factory(CCoWnd*, LPCWSTR pszKey, CRuntimeClass*) {
    // For a new key operator[] puts in a null entry, and the reference lets the new form fill that
    // same slot.
    CountingForm*& pForm = g_open[pszKey];
    if (pForm == nullptr) {
        pForm = new CountingForm;
        ++g_made;
    }
    return pForm;
}

class ListSQLTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        g_open.clear();
        g_made = 0;
        Run(u"CREATE TABLE t (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(20))");
        Run(u"INSERT INTO t (cName) VALUES ('a'), ('b')");
        list.SetDXEditorClass(&Factory);
    }
    void TearDown() override {
        for (auto& entry : g_open)
            delete entry.second;
        g_open.clear();
        SQLFixture::TearDown();
    }

    CDXListSQLSimple list;
};

TEST_F(ListSQLTest, OpensAFormForARowAndShowsItAgain) {
    // The lookup gives a void pointer to the CDXListSQL part, so the expected address is cast to
    // that base first; with several bases it need not equal the object's own address.
    EXPECT_EQ(list.GetBaseClass(CDXListSQL::classID), static_cast<void*>(static_cast<CDXListSQL*>(&list)));
    CDXForm* pForm = list.OpenDXEditForm(eaChangeRecord, u"t", 2);
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(pForm->GetDXEditMode(), eaChangeRecord);
    EXPECT_EQ(pForm->GetDXRecord()->SFieldValue(u"cName"), CString(u"b"));
    EXPECT_EQ(pForm->GetDXRecord()->GetDXIndex(), CString(u"2"));
    auto* pCounting = static_cast<CountingForm*>(pForm);
    EXPECT_EQ(pCounting->shown, 1);

    // Change again: the open form is shown, without a message.
    EXPECT_EQ(list.OpenDXEditForm(eaChangeRecord, u"t", 2), nullptr);
    EXPECT_EQ(pCounting->shown, 2);
    EXPECT_EQ(Errors(), "");
    // Remove while it is open for change: shown, and the user is told.
    EXPECT_EQ(list.OpenDXEditForm(eaRemoveRecord, u"t", 2), nullptr);
    EXPECT_EQ(pCounting->shown, 3);
    EXPECT_EQ(Errors(), "Закончите выполнять предыдущее действие с этой записью");
    EXPECT_EQ(g_made, 1);
}

TEST_F(ListSQLTest, AddTwiceActivatesTheFirstForm) {
    CDXForm* pForm = list.OpenDXEditForm(eaAddRecord, u"t", -1);
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(pForm->GetDXEditMode(), eaAddRecord);
    EXPECT_FALSE(pForm->GetDXRecord()->HasData());
    // Unlike a repeated change, a repeated add returns the open form and does not show it again:
    // shown stays 1.
    EXPECT_EQ(list.OpenDXEditForm(eaAddRecord, u"t", -1), pForm);
    EXPECT_EQ(Errors(), "Вы уже добавляете запись в эту таблицу");
    EXPECT_EQ(static_cast<CountingForm*>(pForm)->shown, 1);
}

TEST_F(ListSQLTest, AMissingRowOrAnotherActionOpensNothing) {
    EXPECT_EQ(list.OpenDXEditForm(eaChangeRecord, u"t", 99), nullptr);
    EXPECT_EQ(Errors(), "Ошибка загрузки записи");
    EXPECT_EQ(list.OpenDXEditForm(eaViewRecord, u"t", 1), nullptr);
    // The forms made for them were deleted.
    for (auto& entry : g_open)
        entry.second = nullptr;
    // Row 99 and row 1 have different keys, so the factory made a form for each.
    EXPECT_EQ(g_made, 2);
}

} // namespace
