// The record's scan, copies and schema-field setters; the form's record, actions, sub-forms, list
// liveness and the transaction protocol; the list's editor factory.

#include "pelmarlib/forms/DXForm.h"

#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/core/CxResultBaseString.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/collections/CStringArray.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

// A record that logs what reaches it and can refuse its action.
class LogRecord : public CDXRecord {
public:
    // The log is borrowed and optional. Sharing one vector with a form puts the record's step in
    // sequence with the form's transaction steps.
    explicit LogRecord(std::vector<std::string>* pLog = nullptr) : log(pLog) {}
    // The call is recorded before the refusal is decided, so a refused action still shows up in
    // applied and lists.
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override {
        applied.push_back(action);
        lists.push_back(pList);
        if (log != nullptr)
            log->push_back("apply");
        return refuse ? FALSE : TRUE;
    }
    CString GetDXIndex() override { return index; }
    void SetDXIndex(LPCWSTR pszIndex) override { index = pszIndex; }

    std::vector<std::string>* log;
    std::vector<EditActions> applied;
    // A null entry is kept as well; that is how a test sees that a closed list was not handed to
    // the record.
    std::vector<CDXList*> lists;
    // A fixed non-empty index, so a test can recognise it as the key the form asks the list to
    // locate.
    CString index = u"17";
    bool refuse = false;
};

class LogList : public CDXList {
public:
    CDXRecord* AllocateDXRecord(LPCWSTR) override { return nullptr; }
    // Reports success for any key, so the form's result depends on the record and the hooks and
    // not on the list.
    BOOL LocateDXRecord(LPCWSTR pszKey) override {
        located.push_back(CString(pszKey));
        return TRUE;
    }
    CCoWnd* GetDXCoWnd() override { return nullptr; }
    std::vector<CString> located;
};

// A form with the transaction hooks logged; any hook may fail.
class LogForm : public CDXForm {
public:
    explicit LogForm(std::vector<std::string>* pLog = nullptr, CDXList* pList = nullptr)
        : CDXForm(pList), log(pLog) {}
    CCoWndEx* GetDXCoWndEx() override { return nullptr; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}
    BOOL StartTransact() override { return Step("start", failStart); }
    BOOL CommitTransact() override { return Step("commit", failCommit); }
    // A rollback has no result to give, so Step is called just for its log entry.
    void RollbackTransact() override { Step("rollback", false); }
    BOOL OnBeforeCommitTransact() override { return Step("before-commit", failBefore); }

    std::vector<std::string>* log;
    bool failStart = false;
    bool failBefore = false;
    bool failCommit = false;

private:
    // Logs the name before reporting failure. A failing hook therefore appears in the log, which
    // tells a step that failed from one that was not reached.
    BOOL Step(const char* name, bool fail) {
        if (log != nullptr)
            log->push_back(name);
        return fail ? FALSE : TRUE;
    }
};

// The factory the list test installs. The key picks the mode: "5" gives a form that changes a
// record, and another key gives one that adds. The caller receives a new form and must delete it.
CDXForm* MakeLogForm(CCoWnd*, LPCWSTR pszKey, CRuntimeClass*) {
    auto* form = new LogForm;
    form->SetURLArray(nullptr);
    form->SetDXEditMode(CString(pszKey) == u"5" ? eaChangeRecord : eaAddRecord);
    return form;
}

using DXFormTest = formtest::FormDialogTest;

} // namespace

TEST_F(DXFormTest, TheScanWalksTheCurrentKeeperAndCopiesKeepEveryKeeper) {
    LogRecord empty;
    // Scanning a record without fields ends at once, and the position then answers with a null
    // name and vtUndef instead of failing.
    POSITION pos = empty.InitScanFields();
    EXPECT_FALSE(empty.ScanNextFields(pos));
    EXPECT_EQ(empty.CurrentFieldName(pos), nullptr);
    EXPECT_EQ(empty.CurrentFieldType(pos), vtUndef);

    LogRecord r;
    r.SetFieldValue(u"t.b", u"бэ");
    r.SetFieldValue(u"a", static_cast<LONG>(3));
    r.SetFieldValue(u"d", COleDateTime(2012, 5, 17, 10, 30, 0));
    // Opens a new current keeper above the three fields, so the next field goes there and
    // GetFields lists that one name alone.
    r.Push();
    r.SetFieldNull(u"top");
    CStringArray names;
    r.GetFields(names);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], u"top");
    ASSERT_TRUE(r.Pop());
    pos = r.InitScanFields();
    std::vector<std::string> seen;
    while (r.ScanNextFields(pos))
        seen.push_back(CString(r.CurrentFieldName(pos)).ToUtf8() + "=" +
                       CString(r.CurrentFieldValue(pos)).ToUtf8() + ":" +
                       std::to_string(r.CurrentFieldType(pos)));
    // The scan returns the names in order, not as they were set. The field set as "t.b" is stored
    // as "b", the number has type 2, and the date is kept as text of type 4 with its 10:30
    // dropped.
    EXPECT_EQ(seen, (std::vector<std::string>{"a=3:2", "b=бэ:4", "d=2012-05-17:4"}));

    r.Push();
    r.SetFieldValue(u"x", u"верх");
    // The key belongs to the top keeper, so finding it at position 1 of the copy proves that
    // keepers are copied with their order and keys.
    r.GetCurrentKeeper()->key = u"k2";
    LogRecord copy;
    copy.SetFieldValue(u"old", u"уйдёт");
    copy.Copy(&r);
    EXPECT_EQ(copy.GetRecords(), 2);
    EXPECT_EQ(copy.index, u"17");
    EXPECT_EQ(copy.SFieldValue(u"a"), u"3"); // the bottom keeper is current
    EXPECT_EQ(copy.FieldType(u"a"), vtLong);
    // The copy replaces what the target held: the old field is gone and its value reads as empty.
    EXPECT_EQ(copy.SFieldValue(u"old"), u"");
    ASSERT_EQ(copy.GetKeepers().GetSize(), 2);
    EXPECT_EQ(copy.GetKeepers()[1]->key, u"k2");
}

TEST_F(DXFormTest, ACopyFromAResultTakesTheRowAsTextAndTheRowIdAsTheIndex) {
    auto* rows = new CxResultBaseString;
    rows->AddField(u"ROWID");
    rows->AddField(u"cName");
    rows->AddField(u"nAge");
    rows->BeginRow();
    rows->AddValue(u"305");
    rows->AddValue(u"Пётр");
    rows->AddValue(u"41");
    CxResult result(rows);
    LogRecord r;
    r.Copy(&result); // no row fetched yet: empty texts
    // The field exists with an empty value, so the default "-" is not used. A default stands in
    // for a missing field, not for an empty one.
    EXPECT_EQ(r.SFieldValue(u"cName", u"-"), u"");
    EXPECT_EQ(r.FieldType(u"cName"), vtString);
    ASSERT_TRUE(result.FetchRow());
    r.Copy(&result);
    EXPECT_EQ(r.SFieldValue(u"cName"), u"Пётр");
    // The age arrives as text even though it looks like a number, because a copied row carries
    // strings.
    EXPECT_EQ(r.FieldType(u"nAge"), vtString);
    EXPECT_EQ(r.FieldType(u"ROWID"), vtUndef); // never a field
    EXPECT_EQ(r.index, u"305");
    // The numeric form of the index: "305" gives 305, while "x1" below is not a number and gives
    // 0.
    EXPECT_EQ(r.GetROWIDIndex(), 305);
    r.index = u"x1";
    EXPECT_EQ(r.GetROWIDIndex(), 0);
}

TEST_F(DXFormTest, ApplyingRunsTheEffectiveActionAndShowsTheSavedRow) {
    struct Case {
        EditActions action;
        bool recordCalled;
        EditActions received;
        const char16_t* located;
    };
    // Each row gives the mode, whether the record is called, the action it receives and the key
    // located afterwards. Copying reaches the record as an add. Removing locates "-1", as the row
    // no longer exists. Viewing and no action succeed without touching the record or the list.
    const Case cases[] = {
        {eaAddRecord, true, eaAddRecord, u"17"},         {eaCopyRecord, true, eaAddRecord, u"17"},
        {eaChangeRecord, true, eaChangeRecord, u"17"},   {eaRemoveRecord, true, eaRemoveRecord, u"-1"},
        {eaReplaceRecord, true, eaReplaceRecord, u"17"}, {eaViewRecord, false, eaNoAction, nullptr},
        {eaNoAction, false, eaNoAction, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        LogList list;
        LogForm form;
        // Created with new and handed over: without the fourth argument of SetDXRecord the form
        // owns the record and deletes it.
        auto* record = new LogRecord;
        form.SetDXRecord(record, c.action, &list);
        EXPECT_EQ(form.IsCopyMode(), c.action == eaCopyRecord);
        EXPECT_EQ(form.GetDXEditMode(), EffectiveEditAction(c.action));
        EXPECT_TRUE(form.ApplyDXFormAction());
        ASSERT_EQ(record->applied.size(), c.recordCalled ? 1u : 0u);
        if (c.recordCalled) {
            EXPECT_EQ(record->applied[0], c.received);
            EXPECT_EQ(record->lists[0], &list);
            ASSERT_EQ(list.located.size(), 1u);
            EXPECT_EQ(list.located[0], c.located);
        } else {
            EXPECT_TRUE(list.located.empty());
        }
    }
    LogForm bare;
    EXPECT_FALSE(bare.ApplyDXFormAction()); // no record
}

TEST_F(DXFormTest, AClosedListIsNeverCalledAndARefusalReachesTheCaller) {
    LogForm form;
    auto* record = new LogRecord;
    {
        // The inner scope destroys the list while the form still refers to it. The form must then
        // report null and apply without a list, not call a dead object.
        LogList list;
        form.SetDXRecord(record, eaChangeRecord, &list);
        EXPECT_EQ(form.GetDXList(), &list);
    }
    EXPECT_EQ(form.GetDXList(), nullptr);
    EXPECT_TRUE(form.ApplyDXFormAction());
    EXPECT_EQ(record->lists.back(), nullptr);
    record->refuse = true;
    EXPECT_FALSE(form.ApplyDXFormAction());
}

TEST_F(DXFormTest, AFormOwnsItsRecordOnlyWhenItTookIt) {
    LogRecord kept;
    kept.SetFieldValue(u"a", u"1");
    {
        LogForm form;
        // The final TRUE leaves ownership with the caller. Without it the form's destructor would
        // delete an object on the stack.
        form.SetDXRecord(&kept, eaChangeRecord, nullptr, TRUE);
    }
    EXPECT_EQ(kept.SFieldValue(u"a"), u"1"); // still alive: the caller owns it

    // A sub-form edits its main form's record and applies nothing itself.
    LogForm main;
    auto* record = new LogRecord;
    main.SetDXRecord(record, eaAddRecord);
    {
        LogForm sub;
        // Given a form instead of a record, the sub-form shares the main form's record and mode.
        // Applying it returns TRUE but leaves the saving to the main form.
        sub.SetDXRecord(&main);
        EXPECT_TRUE(sub.IsSubForm());
        EXPECT_EQ(sub.GetDXRecord(), record);
        EXPECT_EQ(sub.GetDXEditMode(), eaAddRecord);
        EXPECT_TRUE(sub.ApplyDXFormAction());
        EXPECT_TRUE(record->applied.empty());
    }
    // A sub-form that went first is not reached by the main form's apply.
    EXPECT_TRUE(main.ApplyDXFormAction());
    EXPECT_EQ(record->applied.size(), 1u);
}

TEST_F(DXFormTest, ATransactionCommitsOnlyAfterEveryStepAndRollsBackOtherwise) {
    struct Case {
        bool failStart, refuse, failBefore, failCommit;
        BOOL result;
        std::vector<std::string> steps;
    };
    // A failed start is followed by nothing, since there is no transaction to undo. A failure at a
    // later step ends in a rollback, and that includes a failed commit.
    const Case cases[] = {
        {false, false, false, false, TRUE, {"start", "apply", "before-commit", "commit"}},
        {true, false, false, false, FALSE, {"start"}},
        {false, true, false, false, FALSE, {"start", "apply", "rollback"}},
        {false, false, true, false, FALSE, {"start", "apply", "before-commit", "rollback"}},
        {false, false, false, true, FALSE, {"start", "apply", "before-commit", "commit", "rollback"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        std::vector<std::string> log;
        LogForm form(&log);
        // The record writes to the same log as the form, which places "apply" between "start" and
        // "before-commit".
        auto* record = new LogRecord(&log);
        record->refuse = c.refuse;
        form.SetDXRecord(record, eaChangeRecord);
        form.failStart = c.failStart;
        form.failBefore = c.failBefore;
        form.failCommit = c.failCommit;
        EXPECT_EQ(form.ApplyDXFormInTransaction(), c.result);
        EXPECT_EQ(log, c.steps);
    }
}

TEST_F(DXFormTest, AListMakesEditorsOnlyWithAFactoryAndCopiesKeepIt) {
    LogList list;
    EXPECT_FALSE(list.isAllowDXEdit());
    // Without a factory the list answers null instead of an empty form, so a caller has to test
    // the result.
    EXPECT_EQ(list.CreateDXEditor(u"5"), nullptr);
    list.SetDXEditorClass(&MakeLogForm);
    EXPECT_TRUE(list.isAllowDXEdit());
    // The editor belongs to whoever asked for it, not to the list; the unique_ptr deletes it.
    std::unique_ptr<CDXForm> editor(list.CreateDXEditor(u"5"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetDXEditMode(), eaChangeRecord);
    LogList copy(list);
    EXPECT_TRUE(copy.HasEditorClass());
    // GetBaseClass answers a class number with the address of that part of the object. The cast
    // matters because a base part may lie at a different address from the whole.
    EXPECT_EQ(list.GetBaseClass(19162), static_cast<CDXList*>(&list));
    EXPECT_NE(list.GetBaseClass(19147), nullptr);
    EXPECT_EQ(editor->GetBaseClass(19164), editor.get());
}
