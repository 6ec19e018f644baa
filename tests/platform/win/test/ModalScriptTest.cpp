/*
 * Queues canned answers for modal loops and checks which one RunModalScript hands back. Each
 * script waits under its kind and is used up by one run; with none waiting, test mode reports a
 * failure, while outside test mode the loop is left to run for real. The last tests check that
 * ResetWindowSystem drops scripts, windows, messages, focus and key state.
 */
#include "platform/win/test/ModalScript.h"

#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;
namespace drv = platform::test;

namespace {

// A global, because the failure hook is a plain function pointer and can't carry the fixture.
std::vector<std::string> g_failures;

class ModalScriptTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        g_failures.clear();
    }
    static void Collect(const char* m) { g_failures.push_back(m); }
};

TEST_F(ModalScriptTest, ScriptsRunInOrderPerKind) {
    drv::ScriptModal(drv::kModalMessageBox, [](drv::ModalContext& c) -> INT_PTR {
        EXPECT_EQ(std::u16string(c.text), u"Save?");
        return 6;
    });
    drv::ScriptModal(drv::kModalPopupMenu, [](drv::ModalContext&) -> INT_PTR { return 100; });
    // Queued third but second of its kind: the runs below give 6, then 100 for the menu, then 7.
    drv::ScriptModal(drv::kModalMessageBox, [](drv::ModalContext&) -> INT_PTR { return 7; });
    EXPECT_EQ(drv::PendingModalScripts(), 3);
    drv::ModalContext box;
    box.kind = drv::kModalMessageBox;
    box.text = u"Save?";
    INT_PTR result = 0;
    EXPECT_EQ(drv::RunModalScript(box, result), drv::ModalOutcome::Scripted);
    EXPECT_EQ(result, 6);
    drv::ModalContext menu;
    menu.kind = drv::kModalPopupMenu;
    EXPECT_EQ(drv::RunModalScript(menu, result), drv::ModalOutcome::Scripted);
    EXPECT_EQ(result, 100);
    box.text = nullptr;
    EXPECT_EQ(drv::RunModalScript(box, result), drv::ModalOutcome::Scripted);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(drv::PendingModalScripts(), 0);
}

TEST_F(ModalScriptTest, AnUnscriptedLoopFailsAtOnceInTestMode) {
    drv::SetFailureHook(&Collect);
    drv::ModalContext dlg;
    dlg.kind = drv::kModalDialog;
    // Starts at 5 so that the 0 below proves the unscripted run wrote it.
    INT_PTR result = 5;
    EXPECT_EQ(drv::RunModalScript(dlg, result), drv::ModalOutcome::Unscripted);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(g_failures.size(), 1u);
    EXPECT_NE(g_failures[0].find("DoModal"), std::string::npos);
    drv::SetTestMode(false);
    EXPECT_EQ(drv::RunModalScript(dlg, result), drv::ModalOutcome::RunForReal);
    drv::SetTestMode(true);
    // Puts back the fixture's hook, so that later failures reach the test again.
    drv::SetFailureHook(&Fail);
}

TEST_F(ModalScriptTest, ResetDropsLeftoverScripts) {
    drv::ScriptModal(drv::kModalDialog, [](drv::ModalContext&) -> INT_PTR { return 1; });
    drv::ResetWindowSystem();
    EXPECT_EQ(drv::PendingModalScripts(), 0);
}

TEST_F(ModalScriptTest, ResetClearsWindowsQueuesAndFocus) {
    HWND top = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HWND child = Child(top, 1);
    SetFocus(child);
    PostMessage(top, WM_USER, 0, 0);
    SetTimer(top, 1, 10, nullptr);
    drv::KeyDown(VK_SHIFT);
    drv::RunUntilIdle();
    drv::ResetWindowSystem();
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // GetKeyState is negative while a key is down, so zero or more means Shift was released.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    MSG m{};
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

} // namespace
