/*
 * Checks what a message box is given when it opens: its text, caption, owner and flags, and that
 * the scripted answer comes back to the caller. Each test first queues an answer with Answer, then
 * calls AfxMessageBox, then inspects the Seen record that the script filled in.
 */
#include "platform/afx/AfxMessageBox.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/afx/CWinApp.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class AfxMessageBoxTest : public afxtest::AfxTest {
protected:
    struct Seen {
        std::u16string text;
        std::u16string caption;
        HWND owner = nullptr;
        UINT flags = 0;
    };
    // The next box answers `answer` and records what it was shown.
    static void Answer(Seen& seen, INT_PTR answer) {
        // The record is captured by reference and must outlive the box; the answer is copied. Null
        // strings become empty ones, since a std::u16string cannot be built from null.
        ScriptModal(kModalMessageBox, [&seen, answer](ModalContext& ctx) -> INT_PTR {
            seen.text = ctx.text != nullptr ? ctx.text : u"";
            seen.caption = ctx.caption != nullptr ? ctx.caption : u"";
            seen.owner = ::GetWindow(ctx.hwnd, GW_OWNER);
            seen.flags = ctx.flags;
            return answer;
        });
    }
};

TEST_F(AfxMessageBoxTest, BoxIsOwnedByTheActiveWindowAndCaptionedWithTheApplication) {
    CWinApp app(u"Тандор");
    CWnd main;
    ASSERT_NE(MakePopup(main), nullptr);
    app.m_pMainWnd = &main;
    // Shown and activated before the call, so that the box finds it as the active window.
    main.ShowWindow(SW_SHOW);
    ::SetActiveWindow(main.m_hWnd);
    Seen seen;
    Answer(seen, IDNO);
    EXPECT_EQ(AfxMessageBox(u"Сохранить?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.text, u"Сохранить?");
    EXPECT_EQ(seen.caption, u"Тандор");
    EXPECT_EQ(seen.owner, main.m_hWnd);
    EXPECT_EQ(seen.flags, MB_YESNO | MB_ICONQUESTION);
    // The window is declared after the application and destroyed first, so the pointer is cleared
    // here.
    app.m_pMainWnd = nullptr;
}

TEST_F(AfxMessageBoxTest, UnnamedProgramCaptionsWithItsExecutable) {
    CWinApp app;
    // With no application name given, this is what the caption falls back to.
    app.m_pszExeName = u"tandor2";
    Seen seen;
    Answer(seen, IDOK);
    AfxMessageBox(u"a", MB_OK);
    EXPECT_EQ(seen.caption, u"tandor2");
}

TEST_F(AfxMessageBoxTest, MissingStringShowsItsNumber) {
    Seen seen;
    Answer(seen, IDOK);
    // The number is used as a string id; with no string found for it, the box shows the number
    // after a hash sign.
    EXPECT_EQ(AfxMessageBox(4711u), IDOK);
    EXPECT_EQ(seen.text, u"#4711");
}

} // namespace
