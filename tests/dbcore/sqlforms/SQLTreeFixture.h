#pragma once
// A small folder table for the tree tests, a host window and a bounded wait for the background
// worker and the posted data messages.
//
// tree (ROWID, cName, bFolder, nParent, cFlat):
//   1 Alpha (folder, top, parent NULL)     3 Gamma (folder in 1)     7 Eta (folder in 3)
//   2 Beta  (folder, top, parent 0)        4 Delta (record in 1)
//   6 Zeta  (record, top)                  5 Epsilon (record in 2: Beta holds records only)

#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlforms/CxSQLTreeCtrl.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The trees' parent; it keeps the commands it gets.
class SQLTreeHost : public CWnd {
public:
    std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SQLTreeFixture : public SQLFixture {
protected:
    static constexpr UINT kTreeID = 5415;

    void SetUp() override {
        SQLFixture::SetUp();
        table->RegisterField(1, u"ROWID", u"Код", ftROWID);
        name = table->RegisterField(2, u"cName", u"Название", ftString | ftSelect);
        folder = table->RegisterField(3, u"bFolder", u"Папка", ftFolder);
        parent = table->RegisterField(4, u"nParent", u"Родитель", ftGroup);
        Run(u"CREATE TABLE tree (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(40), bFolder INT "
            u"DEFAULT 0, "
            u"nParent INT, cFlat VARCHAR(20))");
        Run(u"INSERT INTO tree (ROWID, cName, bFolder, nParent) VALUES (1,'Alpha',1,NULL),(2,'Beta',1,0),"
            u"(3,'Gamma',1,1),(4,'Delta',0,1),(5,'Epsilon',0,2),(6,'Zeta',0,NULL),(7,'Eta',1,3)");
        background = Connect();
        SetBackgroundSQL(background.get());
        const LPCWSTR cls = PelmarRegisterWndClass(u"SQLTreeTestHost", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(host.CreateEx(0, cls, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 320), nullptr, 0));
    }
    void TearDown() override {
        for (auto& t : trees) {
            if (t->GetSafeHwnd() != nullptr)
                t->DestroyWindow();
        }
        trees.clear();
        host.DestroyWindow();
        SetBackgroundSQL(nullptr);
        background.reset();
        SQLFixture::TearDown();
    }

    // A tree of the class in the host, bound to the table (no folder field when bFolders is false).
    template <class T = CxSQLTreeCtrl> T& MakeTree(bool bFolders = true, bool bCheckBoxes = false) {
        auto tree = std::make_unique<T>();
        T& t = *tree;
        const DWORD style =
            WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT;
        EXPECT_TRUE(t.Create(style, CRect(5, 5, 295, 315), &host, kTreeID));
        if (bCheckBoxes)
            t.EnableCheckBoxes(1);
        t.Init(table, name, parent, bFolders ? folder : nullptr);
        trees.push_back(std::move(tree));
        return t;
    }

    // Lets timers and posted messages run until the condition holds (bounded).
    static bool Settle(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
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
    // Runs until nothing more arrives for a while.
    static void Quiet(CxSQLTreeCtrl& tree) {
        int same = 0;
        UINT last = tree.GetCount();
        Settle([&] {
            const UINT now = tree.GetCount();
            same = now == last && !tree.IsLoading() ? same + 1 : 0;
            last = now;
            return same >= 10;
        });
    }

    // The texts of an item's children ("/" for the root's).
    static std::vector<std::string> Children(CxSQLTreeCtrl& tree, HTREEITEM hParent) {
        std::vector<std::string> out;
        for (HTREEITEM h = hParent != nullptr ? tree.GetChildItem(hParent) : tree.GetRootItem(); h != nullptr;
             h = tree.GetNextSiblingItem(h))
            out.push_back(tree.GetItemText(h).ToUtf8());
        return out;
    }
    static std::string SelectedText(CxSQLTreeCtrl& tree) {
        HTREEITEM h = tree.GetSelectedItem();
        return h != nullptr ? tree.GetItemText(h).ToUtf8() : std::string("<none>");
    }
    static bool Expanded(CxSQLTreeCtrl& tree, HTREEITEM h) {
        return h != nullptr && (tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    static int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }

    SchemaFixture schema;
    TestTable* table = schema.Table(u"tree", u"Дерево");
    CxField* name = nullptr;
    CxField* folder = nullptr;
    CxField* parent = nullptr;
    std::unique_ptr<CxMySQL> background;
    SQLTreeHost host;
    std::vector<std::unique_ptr<CxSQLTreeCtrl>> trees;
};
