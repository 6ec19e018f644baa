#pragma once
// The SQL list tests' fixture: a generated folder table with a joined kind table, the list in an
// offscreen host window, and waits that let the list's timers and background results run.

#include "dbcore/sqlforms/CxSQLListCtrl.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/FolderTable.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sqllisttest {

using namespace std::chrono_literals;

constexpr UINT kListID = 100;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;

// A fixed condition, changed by the tests.
class TextFilter : public CxSQLFilter {
public:
    explicit TextFilter(LPCTSTR pszCondition) : condition(pszCondition) {}
    CString OnApplyFilter(CxExecuter*, int) override { return condition; }
    CString condition;
};

// Records the list notifications and the commands it gets; with a router it hands each command to
// the co-window that runs it, as a form does.
class Host : public CWnd {
public:
    std::vector<UINT> codes;
    std::vector<UINT> commands;
    CCoWnd* router = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->idFrom == kListID)
            codes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
        if (message == WM_COMMAND && lParam == 0) {
            const UINT nID = LOWORD(wParam);
            commands.push_back(nID);
            if (CCoWnd* pRunner = router != nullptr ? router->CanProcessCommand(nID) : nullptr)
                pRunner->ProcessCommand(nID);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The list with its protected statement builder and the selections it makes.
class TestList : public CxSQLListCtrl {
public:
    using CxSQLListCtrl::GetSQL;
    std::vector<long> selections;
    int Generation() const { return m_nGeneration.load(); }
    int Leftmost() const { return m_nLeftmost; }
    // The window took in the count that came (its reload ran after it).
    bool CountShown() const { return m_nItemCount.load() >= 0; }
    void OnSelectionChanged(int, int) override { selections.push_back(IMGetSelectedID()); }
    // Answers of the count statement that brought no count (counted on the worker's thread).
    std::atomic<int> failedCounts{0};
    void OnSQLBgData(UINT nID, CxResult& result) override {
        if (nID == kCount && !result.isValid())
            ++failedCounts;
        CxSQLListCtrl::OnSQLBgData(nID, result);
    }
};

class SQLListTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        kinds->RegisterField(100, u"ROWID", u"Код", ftROWID);
        kinds->RegisterField(101, u"cTitle", u"Вид", ftString | ftSelect);
        rowid = items->RegisterField(1, u"ROWID", u"Код", ftROWID);
        name = items->RegisterField(2, u"cName", u"Название", ftString | ftSelect);
        folder = items->RegisterField(3, u"bFolder", u"Папка", ftFolder);
        parent = items->RegisterField(4, u"nParent", u"Родитель", ftGroup);
        code = items->RegisterField(5, u"cCode", u"Шифр", ftString);
        amount = items->RegisterField(6, u"nAmount", u"Сумма", ftInteger);
        date = items->RegisterField(7, u"dDate", u"Дата", ftDate);
        kind = items->RegisterField(8, u"{K}.cTitle", u"Вид", ftString)
                   ->LeftJoin(kinds, u"{K}", u"{K}.ROWID={TABLE}.nKind");
        background = Connect();
        SetBackgroundSQL(background.get());
        const LPCWSTR cls = PelmarRegisterWndClass(u"SQLListTestHost", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(host.CreateEx(0, cls, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 330), nullptr, 0));
    }
    void TearDown() override {
        if (list != nullptr && list->GetSafeHwnd() != nullptr)
            list->DestroyWindow();
        list.reset();
        if (other != nullptr && other->GetSafeHwnd() != nullptr)
            other->DestroyWindow();
        other.reset();
        host.DestroyWindow();
        SetBackgroundSQL(nullptr);
        background.reset();
        SQLFixture::TearDown();
    }

    void Generate(int rows) { testsupport::MakeFolderTable(*this, {"items", rows, 7}); }

    // A list over items showing name, code, amount, date and kind; folders when asked.
    TestList& MakeList(bool bFolders, bool bWindow = true) {
        if (list != nullptr && list->GetSafeHwnd() != nullptr)
            list->DestroyWindow();
        list = std::make_unique<TestList>();
        return Declare(*list, bFolders, bWindow);
    }
    // The same declaration on a list of another class, kept by the fixture.
    template <class L> L& MakeOther(bool bFolders) {
        auto* p = new L;
        other.reset(p);
        return Declare(*p, bFolders, true);
    }
    template <class L> L& Declare(L& l, bool bFolders, bool bWindow) {
        if (bWindow) {
            EXPECT_TRUE(l.Create(&host, CRect(5, 5, 515, 325), kListID, kListStyle));
        }
        l.Begin(items, u"TestList");
        for (CxField* f : {name, code, amount, date, kind})
            l.RegisterField(f);
        if (bFolders)
            l.EnableFolders(items);
        l.End();
        return l;
    }
    // Built and counted.
    static bool Ready(CxSQLListCtrl& l) { return l.IsSortTableReady() && l.IMGetItemCount() > 0; }

    // Lets timers and posted messages run until the condition holds (bounded).
    bool Settle(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Reloaded, built and counted.
    bool Loaded() {
        return Settle([this] { return list->IsSortTableReady() && list->IMGetItemCount() > 0; });
    }
    // Whether the table exists on the background connection.
    bool SortTableExists(const CString& table) {
        return list->SQLBgExecNow(u"SELECT 1 FROM " + table + u" LIMIT 0").isValid();
    }
    std::string Text(int row, int column) {
        CxString text;
        list->IMGetItemText(row, column, text);
        return text.ToUtf8();
    }
    bool PageStored(int page) {
        list->Lock();
        BOOL notFound = FALSE;
        const bool stored = list->SQLBgGetResult(static_cast<UINT>(page), notFound) != nullptr;
        list->Unlock();
        return stored;
    }
    bool PageAsked(int page) {
        list->Lock();
        BOOL notFound = FALSE;
        list->SQLBgGetResult(static_cast<UINT>(page), notFound);
        list->Unlock();
        return !notFound;
    }

    SchemaFixture schema;
    TestTable* items = schema.Table(u"items", u"Items", u"Items");
    TestTable* kinds = schema.Table(u"items_kinds", u"Kinds", u"Kinds");
    CxField* rowid = nullptr;
    CxField* name = nullptr;
    CxField* folder = nullptr;
    CxField* parent = nullptr;
    CxField* code = nullptr;
    CxField* amount = nullptr;
    CxField* date = nullptr;
    CxField* kind = nullptr;
    std::unique_ptr<CxMySQL> background;
    Host host;
    std::unique_ptr<TestList> list;
    std::unique_ptr<CxSQLListCtrl> other;
};

} // namespace sqllisttest
