// The choice among the server's translations: languages sorted and each shown once, the tree of the
// chosen language with its kinds and descriptions, the kind "default" and the application's own
// kind checked and the others not, and a picture of the dialog.

#include "pelmarlib/config/CTrSelectTranslatesDlg.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pelmarlib/config/CTrForm.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/config/TrFormFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::PendingModalScripts;
using platform::test::ScriptModal;

using Items = std::vector<std::pair<std::string, int>>;

// Opens the form with four server entries of the shape language.kind.name. For example
// "russian.default.main_texts.lng|2026-01-01" appears under Russian as "default (Main Texts)": the
// date after the bar and the extension are dropped, underscores become blanks and words get
// capitals.
class TrSelectTranslatesDlgTest : public trformtest::TrFormTest {
protected:
    void SetUp() override {
        TrFormTest::SetUp();
        WriteMessages("Open\nSave\n");
        Open();
        // The server list is changed only between Lock and Unlock, here and in the test that
        // empties it.
        view->Lock();
        for (LPCWSTR line :
             {u"russian.default.main_texts.lng|2026-01-01", u"Russian.reports.report_titles.lng",
              u"English.default.main_texts.lng", u"RUSSIAN.tandor2.all"})
            view->GetServerList().Add(line);
        view->Unlock();
    }
    // FromHandlePermanent finds only a window object that already exists and makes no temporary
    // one. The result is null when the handle belongs to some other dialog, so callers check it.
    static CTrSelectTranslatesDlg* DialogOf(ModalContext& ctx) {
        return dynamic_cast<CTrSelectTranslatesDlg*>(CWnd::FromHandlePermanent(ctx.hwnd));
    }
    // Lists the top-level items in display order with their check state, so a comparison covers
    // order, text and ticks at once.
    static Items TreeItems(CTrSelectTranslatesDlg& dlg) {
        Items items;
        for (HTREEITEM h = dlg.m_tree.GetRootItem(); h != nullptr; h = dlg.m_tree.GetNextSiblingItem(h))
            items.emplace_back(dlg.m_tree.GetItemText(h).ToUtf8(), dlg.m_tree.GetCheck(h));
        return items;
    }
    static std::vector<std::string> Languages(CTrSelectTranslatesDlg& dlg) {
        std::vector<std::string> languages;
        for (int i = 0; i < dlg.m_cbLanguage.GetCount(); ++i) {
            CString text;
            dlg.m_cbLanguage.GetLBText(i, text);
            languages.push_back(text.ToUtf8());
        }
        return languages;
    }
    // SetCurSel does not notify the parent, so the notification is sent by hand. Without it the
    // tree would go on showing the previous language.
    static void Choose(ModalContext& ctx, CTrSelectTranslatesDlg& dlg, int nIndex) {
        dlg.m_cbLanguage.SetCurSel(nIndex);
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDC_TRSEL_LANGUAGE, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(dlg.m_cbLanguage.m_hWnd));
    }
};

TEST_F(TrSelectTranslatesDlgTest, LanguagesAreSortedAndTheTreeShowsTheChosenLanguageWithItsOwnKindsChecked) {
    // Expectations inside a script that never runs would pass unnoticed; this flag proves the
    // script got as far as the real dialog.
    bool ran = false;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        CTrSelectTranslatesDlg* dlg = DialogOf(ctx);
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr)
            return 0;
        ran = true;
        // "russian", "Russian" and "RUSSIAN" merge into one entry, shown with a capital. English
        // sorts first and is the one selected at the start.
        EXPECT_EQ(Languages(*dlg), (std::vector<std::string>{"English", "Russian"}));
        EXPECT_EQ(dlg->m_cbLanguage.GetCurSel(), 0);
        EXPECT_EQ(TreeItems(*dlg), (Items{{"default (Main Texts)", 1}}));
        Choose(ctx, *dlg, 1);
        // Languages match in any case; the application's kind is checked whatever its case.
        EXPECT_EQ(TreeItems(*dlg),
                  (Items{{"default (Main Texts)", 1}, {"reports (Report Titles)", 0}, {"tandor2 (All)", 1}}));
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    // With wParam 0 the message opens the choice dialog and returns only after it closes; the
    // result is 1 even when the dialog was cancelled.
    EXPECT_EQ(view->SendMessage(WM_XCOMMAND, 0, 0), 1);
    EXPECT_TRUE(ran);
    // A script left in the queue would mean the dialog never opened.
    EXPECT_EQ(PendingModalScripts(kModalDialog), 0);
    // Ticking boxes does not make the translation modified.
    EXPECT_EQ(view->IsModified(), 0);
}

TEST_F(TrSelectTranslatesDlgTest, AnEmptyListShowsNoLanguageAndNoItem) {
    view->Lock();
    // Takes away the four entries added by SetUp. The dialog must still open and close normally on
    // an empty list.
    view->GetServerList().RemoveAll();
    view->Unlock();
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (CTrSelectTranslatesDlg* dlg = DialogOf(ctx)) {
            EXPECT_EQ(dlg->m_cbLanguage.GetCount(), 0);
            EXPECT_TRUE(TreeItems(*dlg).empty());
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    EXPECT_EQ(view->SendMessage(WM_XCOMMAND, 0, 0), 1);
    EXPECT_EQ(PendingModalScripts(kModalDialog), 0);
}

TEST_F(TrSelectTranslatesDlgTest, PictureOfTheChoice) {
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (CTrSelectTranslatesDlg* dlg = DialogOf(ctx)) {
            // Index 1 is Russian, the language with three items, so the picture shows ticked and
            // unticked kinds together; the first item is selected as well.
            Choose(ctx, *dlg, 1);
            dlg->m_tree.SelectItem(dlg->m_tree.GetRootItem());
        }
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
        const char* out = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path folder(out != nullptr ? out : "test-output");
        std::filesystem::create_directories(folder);
        ExpectDrawnWindowSound(ctx.hwnd);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(ctx.hwnd,
                                                    (folder / "tr_select_translates.png").string().c_str()));
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->SendMessage(WM_XCOMMAND, 0, 0);
    EXPECT_EQ(PendingModalScripts(kModalDialog), 0);
}

} // namespace
