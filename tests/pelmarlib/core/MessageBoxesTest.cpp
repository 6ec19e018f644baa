// The boxes' kinds, translated default captions, the owner found from the focus, and the answers.

#include "pelmarlib/core/MessageBoxes.h"

#include <memory>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class MessageBoxesTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        // The default captions are translated through the app, so the map is filled before a box
        // opens. The caption of ErrorMsg is not mapped and therefore shows its source text.
        m_app->MapString(u"Ваш выбор?", u"Your choice?");
        m_app->MapString(u"Сообщение программы", u"Program message");
    }
    void TearDown() override {
        m_app.reset();
        platform::ResetCrtLocale();
        WinTest::TearDown();
    }

    std::unique_ptr<CPelmarApp> m_app;
};

TEST_F(MessageBoxesTest, KindsAndDefaultCaptions) {
    struct Case {
        // Default arguments do not apply through a function pointer, so the rows pass nullptr to
        // ask for the default caption.
        int (*box)(LPCWSTR, LPCWSTR);
        LPCWSTR caption;
        UINT kind;
        std::u16string shown;
        int answer; // one of the box's buttons
    };
    // kind is the sum of the MessageBox flags: 292 is 4 (Yes and No) + 32 (question icon) + 256
    // (second button is the default). YesNo, 36, lacks only the 256.
    const Case cases[] = {
        {&YesNoCancel, nullptr, 35, u"Your choice?", IDCANCEL},
        {&YesNo, nullptr, 36, u"Your choice?", IDNO},
        {&Yes_NO_, nullptr, 292, u"Your choice?", IDYES},
        {&OkCancel, nullptr, 33, u"Your choice?", IDOK},
        {&Message, nullptr, 64, u"Program message", IDOK},
        {&ErrorMsg, nullptr, 16, u"Ошибка", IDOK},
        {&YesNo, u"Удаление", 36, u"Удаление", IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ModalContext seen{};
        std::u16string caption;
        std::u16string text;
        // The script runs while the box is open inside the call below, so it is set first, and
        // what it sees is copied out for the checks after the box has closed.
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            seen = ctx;
            caption = ctx.caption;
            text = ctx.text;
            return c.answer;
        });
        EXPECT_EQ(c.box(u"Удалить запись?", c.caption), c.answer);
        EXPECT_EQ(seen.flags, c.kind);
        EXPECT_EQ(caption, c.shown);
        EXPECT_EQ(text, u"Удалить запись?");
    }
}

TEST_F(MessageBoxesTest, EnterAtOnceOnYesNoWithNoDefaultAnswersNo) {
    ScriptModal(kModalMessageBox, [&](ModalContext&) -> INT_PTR {
        platform::test::PressKey(VK_RETURN);
        // 0 is no button's id, so the answer has to come from the key: Enter presses the default
        // button, here the second.
        return 0;
    });
    EXPECT_EQ(Yes_NO_(u"Выйти?"), IDNO);
}

TEST_F(MessageBoxesTest, OwnedByTheFocusedWindowsDialog) {
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    static const DLGTEMPLATE kDlg{WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, 0, 0, 100, 50};
    HWND dlg = CreateDialogIndirectParam(nullptr, &kDlg, top, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    HWND inner = Child(dlg, 5);
    SetFocus(inner);
    bool dialogDisabled = false;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        dialogDisabled = !IsWindowEnabled(top);
        // The focus is in a control of a child dialog, yet the owner has to be the top-level
        // window. The answer carries the result of this comparison out of the script.
        return GetWindow(ctx.hwnd, GW_OWNER) == top ? IDYES : IDNO;
    });
    EXPECT_EQ(YesNo(u"?"), IDYES);
    EXPECT_TRUE(dialogDisabled);
}

} // namespace
