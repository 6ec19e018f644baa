/*
 * Runs the selection dialog modally on a list of item ids and checks what it offers, what its two
 * list boxes show and which ids come back. A test fills the directory, then calls RunDialog, which
 * queues a script before opening the dialog; the script copies the dialog's contents into the
 * fixture's strings and presses the given button. The tests compare those strings and the id list
 * once the dialog has ended.
 */
#include "tandor2/statements/CASelMat.h"

#include "pelmarlib/resources/SelOrderDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"

#include <filesystem>

namespace {

using namespace pagestest;

class CASelMatTest : public PagesFixture {
protected:
    // Lets a test write its ids in braces while still passing the CxArray<int> reference that Run
    // takes.
    struct Ids : CxArray<int> {
        Ids(std::initializer_list<int> ids) {
            for (int id : ids)
                Add(id);
        }
    };
    // Runs the dialog over the statement form; the script sees the offered items and ends it.
    int RunDialog(CxArray<int>& list, UINT nButton, const char* picture = nullptr) {
        // Each run starts afresh, so the expectations after a call see that call's items alone.
        offered.clear();
        platform::test::ScriptModal(platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) {
            // The permanent map gives back the dialog's own C++ object; a temporary wrapper would
            // fail the cast.
            auto* dialog = dynamic_cast<CASelMat*>(CWnd::FromHandlePermanent(ctx.hwnd));
            EXPECT_NE(dialog, nullptr);
            if (dialog != nullptr)
                for (INT_PTR i = 0; i < dialog->GetItems().GetSize(); ++i)
                    offered.push_back(dialog->GetItems()[i]->m_sTitle.ToUtf8() +
                                      (dialog->GetItems()[i]->m_bChosen ? "*" : ""));
            // Without a picture name the run records only the offered items.
            if (picture != nullptr) {
                platform::test::RunUntilIdle();
                const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
                const std::filesystem::path out(dir != nullptr ? dir : "test-output");
                std::filesystem::create_directories(out);
                ExpectDrawnWindowSound(ctx.hwnd);
                // What the two lists show: "list: text text".
                HWND pick = ::GetDlgItem(ctx.hwnd, static_cast<int>(IDC_SELMAT_LIST));
                for (int nList : {IDC_SELORDER_FREE, IDC_SELORDER_CHOSEN}) {
                    HWND list = ::GetDlgItem(pick, nList);
                    std::string line = std::to_string(nList) + ":";
                    // A list box that isn't found counts as empty, so its line is just the id and
                    // a colon and the comparison fails visibly.
                    const int n =
                        list != nullptr ? static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0)) : 0;
                    for (int i = 0; i < n; ++i) {
                        char16_t text[128]{};
                        ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i),
                                      reinterpret_cast<LPARAM>(text));
                        line += " " + CString(text).ToUtf8();
                    }
                    shownLists.push_back(line);
                }
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(ctx.hwnd, (out / picture).string().c_str()));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, nButton, 0);
            return INT_PTR(0);
        });
        return CASelMat::Run(diary, list);
    }
    std::vector<std::string> offered;
    // Filled only by runs given a picture name, and added to rather than cleared.
    std::vector<std::string> shownLists;
};

TEST_F(CASelMatTest, TheChoiceComesBackInOrderAndCancelKeepsTheList) {
    const int syringe = AddDir(u"Шприц", 0x10001);
    const int hidden = AddDir(u"Скрытый", 0x10002, 0, 0, 1);
    AddDir(u"Консультация", 0x70001, 2 | 4);
    AddDir(u"Услуга", 0x40001);
    // The reverse of the order in which the two were added, so a result sorted by id would not
    // pass.
    Ids list{hidden, syringe};
    EXPECT_EQ(RunDialog(list, IDOK, "material-selection.png"), 1);
    // The picture: the service still to choose on the left, the chosen ones in order on the right.
    EXPECT_EQ(shownLists,
              (std::vector<std::string>{std::to_string(IDC_SELORDER_FREE) + ": Услуга",
                                        std::to_string(IDC_SELORDER_CHOSEN) + ": Скрытый Шприц"}));
    // The hidden material only while chosen; the chosen ones last, in their order.
    EXPECT_EQ(offered, (std::vector<std::string>{"Услуга", "Скрытый*", "Шприц*"}));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], hidden);
    EXPECT_EQ(list[1], syringe);

    // The hidden item is not in this list, so it drops out of the offer.
    Ids other{syringe};
    EXPECT_NE(RunDialog(other, IDCANCEL), 1);
    ASSERT_EQ(other.GetSize(), 1);
    EXPECT_EQ(offered, (std::vector<std::string>{"Услуга", "Шприц*"}));

    // OK with nothing chosen is still accepted: the result is 1 and the list stays empty.
    Ids none{};
    EXPECT_EQ(RunDialog(none, IDOK), 1);
    EXPECT_EQ(none.GetSize(), 0);
}

} // namespace
