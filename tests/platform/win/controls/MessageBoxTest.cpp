/*
 * Drives message boxes with no user present. A test queues a script with ScriptModal and then
 * calls MessageBox; the script runs while the box is up, looks at it and chooses the answer. The
 * script has to be queued first, because the call returns only when the box has closed. Scripts
 * store what they saw in locals captured by reference, and the checks follow the return. Other
 * tests cover a box with no script, refused flags and the language of the labels.
 */
#include "platform/win/controls/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class MessageBoxTest : public wintest::ControlTest {
protected:
    // Static, so that Record can be passed as a plain function without a fixture instance. The
    // list outlives a single test, so a test clears it before counting.
    static std::vector<std::string>& Failures() {
        static std::vector<std::string> f;
        return f;
    }
    static void Record(const char* message) { Failures().emplace_back(message); }
};

TEST_F(MessageBoxTest, ScriptPressesAButton) {
    HWND edit = Make(u"EDIT", 0, u"", 5);
    SetFocus(edit);
    ModalContext seen{};
    std::u16string text;
    std::u16string caption;
    bool ownerEnabled = true;
    HWND focus = nullptr;
    HWND noButton = nullptr;
    std::u16string noLabel;
    // Window state is sampled inside the script because it lasts only as long as the box: after
    // the return the box is destroyed and parent is enabled again.
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        seen = ctx;
        text = ctx.text;
        caption = ctx.caption;
        ownerEnabled = IsWindowEnabled(parent) != FALSE;
        focus = GetFocus();
        noButton = GetDlgItem(ctx.hwnd, IDNO);
        noLabel = TextOf(noButton);
        SendMessage(GetDlgItem(ctx.hwnd, IDNO), BM_CLICK, 0, 0);
        // The answer comes from the click on IDNO; 0 adds none of its own.
        return 0;
    });
    const UINT flags = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST;
    EXPECT_EQ(MessageBox(edit, u"Сохранить изменения?", u"Регистр", flags), IDNO);
    EXPECT_STREQ(seen.kind, kModalMessageBox);
    EXPECT_EQ(text, u"Сохранить изменения?");
    EXPECT_EQ(caption, u"Регистр");
    EXPECT_EQ(seen.flags, flags);
    EXPECT_EQ(noLabel, u"&Нет");
    EXPECT_FALSE(ownerEnabled); // modal to the owner's top-level window
    EXPECT_EQ(focus, noButton); // the default button has the focus
    EXPECT_FALSE(IsWindow(seen.hwnd));
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(GetFocus(), edit);
    // The box used up its script, so none is left over to answer a box opened later.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(MessageBoxTest, ScriptReturnsTheButtonOrUsesTheKeyboard) {
    struct Case {
        UINT flags;
        int key;      // pressed by the script, or 0
        INT_PTR said; // returned by the script
        int want;
    } cases[] = {
        {MB_OKCANCEL, 0, IDCANCEL, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR, 0, IDRETRY, IDRETRY},
        {MB_OKCANCEL, VK_ESCAPE, 0, IDCANCEL},
        {MB_OK, VK_ESCAPE, 0, IDOK},                    // OK alone: Escape is OK
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, 0, IDNO}, // Enter presses the default button
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, VK_RETURN, 0, IDIGNORE},
        {MB_YESNO, VK_ESCAPE, IDYES, IDYES}, // no Cancel: Escape does nothing, the answer stands
    };
    for (const Case& c : cases) {
        // One box consumes one script, so each case queues its own just before its call.
        ScriptModal(kModalMessageBox, [&](ModalContext&) -> INT_PTR {
            if (c.key != 0) {
                platform::test::PressKey(c.key);
            }
            return c.said;
        });
        EXPECT_EQ(MessageBox(parent, u"text", nullptr, c.flags), c.want) << std::hex << c.flags;
    }
}

TEST_F(MessageBoxTest, UnscriptedBoxFailsAtOnce) {
    Failures().clear();
    // The expected failure is collected in the list instead of being reported against this test.
    platform::test::SetFailureHook(&Record);
    const int r = MessageBox(parent, u"Никто не ответит", u"Тест", MB_OKCANCEL);
    platform::test::SetFailureHook(&Fail);
    // With no script the call gives 0, which is no button's id, and still leaves the owner
    // enabled.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Failures().size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(MessageBoxTest, BadButtonsAreRefused) {
    // Clears any earlier error, so the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(MessageBox(parent, u"x", u"y", 0x0000000F), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(MessageBoxTest, LabelsFollowTheLanguage) {
    std::u16string ok;
    std::u16string cancel;
    // The language is passed explicitly here, while the plain MessageBox call in the first test
    // shows a Russian label.
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        ok = TextOf(GetDlgItem(ctx.hwnd, IDOK));
        cancel = TextOf(GetDlgItem(ctx.hwnd, IDCANCEL));
        return IDOK;
    });
    EXPECT_EQ(MessageBoxEx(parent, u"x", u"y", MB_OKCANCEL, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              IDOK);
    EXPECT_EQ(ok, u"OK");
    EXPECT_EQ(cancel, u"Cancel");
}

} // namespace
