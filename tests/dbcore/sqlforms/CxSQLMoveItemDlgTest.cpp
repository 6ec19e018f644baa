// The move dialog over the small folder table: which targets enable the move button, the one UPDATE
// of the moved row (the root item writes NULL, the flat code is cleared, the children keep their
// parent), and a picture.

#include "dbcore/sqlforms/CxSQLMoveItemDlg.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/sqlforms/SQLTreeFixture.h"
#include "tests/support/ControlLayout.h"

#include <cstdlib>
#include <filesystem>

namespace {

using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class MoveItemTest : public SQLTreeFixture {
protected:
    void SetUp() override {
        SQLTreeFixture::SetUp();
        table->RegisterField(5, u"cFlat", u"Код", ftFlatCode | ftString);
        Run(u"UPDATE tree SET cFlat=CONCAT('c', ROWID)");
    }
    struct Step {
        long target; // -2 the root item "[\]"
        bool enabled;
    };
    // Opens the dialog for the row, selects each target in turn and reads the move button; with
    // bMove the last target is taken with OK. Returns the dialog's result.
    INT_PTR Show(long nMoved, const std::vector<Step>& steps, std::vector<bool>& enabled, bool bMove,
                 const char* picture = nullptr) {
        CxSQLMoveItemDlg dlg(&host, name, parent, folder, nMoved);
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            CxSQLMoveItemDlg::CxSQLTreeCtrlX& tree = dlg.GetTree();
            Quiet(tree);
            for (const Step& s : steps) {
                HTREEITEM h = s.target == -2 ? tree.GetRootItem() : tree.FindByROWID(s.target);
                if (h == nullptr) {
                    tree.Select(s.target, TRUE);
                    Settle([&] { return tree.FindByROWID(s.target) != nullptr; });
                    Quiet(tree);
                    h = tree.FindByROWID(s.target);
                }
                EXPECT_NE(h, nullptr) << s.target;
                tree.SelectItem(h);
                platform::test::RunUntilIdle();
                enabled.push_back(::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDOK)) != FALSE);
            }
            if (picture != nullptr) {
                const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
                const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
                std::filesystem::create_directories(out);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(ctx.hwnd, (out / picture).string().c_str()));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, bMove ? IDOK : IDCANCEL, 0);
            if (dlg.ContinueModal())
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        return dlg.DoModal();
    }
    std::string Row(long nID) {
        return Value(
            u"SELECT CONCAT_WS('|', IFNULL(nParent,'NULL'), IFNULL(cFlat,'NULL')) FROM tree WHERE ROWID=" +
            CString(std::to_string(nID).c_str()));
    }
};

TEST_F(MoveItemTest, TheButtonRefusesTheRowItsDescendantsAndItsPresentParent) {
    std::vector<bool> enabled;
    // Gamma (3) lives in Alpha (1) and holds Eta (7).
    Show(3, {{3, false}, {7, false}, {1, false}, {2, true}, {-2, true}}, enabled, false, "MoveItem.png");
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(Row(3), "1|c3");
    EXPECT_EQ(Errors(), "");
}

TEST_F(MoveItemTest, MovingWritesOnlyTheRowsParentAndClearsItsFlatCode) {
    std::vector<bool> enabled;
    EXPECT_EQ(Show(3, {{2, true}}, enabled, true), IDOK);
    EXPECT_EQ(Row(3), "2|NULL");
    EXPECT_EQ(Row(7), "3|c7"); // the child moved with its folder
    EXPECT_EQ(Row(1), "NULL|c1");

    enabled.clear();
    EXPECT_EQ(Show(3, {{-2, true}}, enabled, true), IDOK);
    EXPECT_EQ(Row(3), "NULL|NULL");
    EXPECT_EQ(Errors(), "");
}

TEST_F(MoveItemTest, OnBrokenLinksTheButtonStaysDisabled) {
    Run(u"INSERT INTO tree (ROWID, cName, bFolder, nParent) VALUES (8,'Loop A',1,9),(9,'Loop B',1,8)");
    CxSQLMoveItemDlg dlg(&host, name, parent, folder, 8);
    EXPECT_TRUE(dlg.CanMoveTo(2)); // taking a looped row out to Beta mends the loop
    EXPECT_EQ(Errors(), "");
    CxSQLMoveItemDlg other(&host, name, parent, folder, 1);
    EXPECT_FALSE(other.CanMoveTo(9)); // the walk up from Loop B goes round and round
    EXPECT_NE(Errors().find("Испорчена таблица взаимосвязей"), std::string::npos);
}

} // namespace
