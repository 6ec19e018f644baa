// The HTML message box: button sets with their labels, keys and the close box, custom buttons, the
// check box, the time-out and the disable period, Help, and a picture.

#include "pelmarlib/html/PPMessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::AdvanceClock;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;

std::u16string TextOf(HWND h) {
    // A text longer than 259 characters is cut. The zeroed buffer gives an empty string for a
    // window without text.
    TCHAR buf[260] = {};
    ::GetWindowText(h, buf, 260);
    return buf;
}

// The buttons of a box in their order from left to right: id and label.
std::vector<std::pair<int, std::u16string>> Buttons(HWND box) {
    // Keeps the window handles at first, because sorting needs the positions; the labels are read
    // afterwards.
    std::vector<std::pair<int, HWND>> found;
    // This walk follows the z-order of the child windows, which need not be the order on the
    // screen. That is why the result is sorted by the left edge.
    for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        TCHAR cls[32] = {};
        ::GetClassName(c, cls, 32);
        const LONG style = ::GetWindowLong(c, GWL_STYLE);
        // The low four bits of the style hold the button type. The check box has the class BUTTON
        // too and must be left out.
        if (std::u16string(cls) == u"BUTTON" && (style & 0xF) != BS_AUTOCHECKBOX) {
            found.emplace_back(::GetDlgCtrlID(c), c);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        RECT ra{};
        RECT rb{};
        ::GetWindowRect(a.second, &ra);
        ::GetWindowRect(b.second, &rb);
        return ra.left < rb.left;
    });
    std::vector<std::pair<int, std::u16string>> out;
    for (const auto& [id, h] : found) {
        out.emplace_back(id, TextOf(h));
    }
    return out;
}

// Sends the command a clicked button would send, with no mouse and no regard to whether the button
// is enabled. SendMessage returns after the box has handled it, so its effect can be checked at
// once.
void Press(HWND box, int id) {
    ::SendMessage(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}

bool CloseBoxEnabled(HWND box) {
    HMENU sys = ::GetSystemMenu(box, FALSE);
    // GetMenuState returns -1 when the menu has no Close item. That value has the MF_GRAYED bit
    // set too, so a missing item also counts as a disabled close box.
    return sys != nullptr && (::GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) == 0;
}

class PPMessageBoxTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        // Only these two strings are mapped. "Yes" and "Cancel" in the expected labels therefore
        // show that the labels pass through the application's strings, while "Нет" comes out
        // unmapped.
        m_app->MapString(u"Да", u"Yes");
        m_app->MapString(u"Отменить", u"Cancel");
    }
    void TearDown() override {
        // The application object goes first and the base last, the reverse of SetUp.
        m_app.reset();
        platform::ResetCrtLocale();
        WinTest::TearDown();
    }
    std::unique_ptr<CPelmarApp> m_app;
};

TEST_F(PPMessageBoxTest, ButtonSetsWithTheirLabelsAndDefault) {
    using Row = std::vector<std::pair<int, std::u16string>>;
    // The buttons are listed from left to right, as Buttons returns them, followed by the id that
    // should have the focus when the box opens.
    struct Case {
        DWORD style;
        Row buttons;
        int focused;
    };
    const Case cases[] = {
        {MB_OK, {{1, u"OK"}}, 1},
        {0x123, {{6, u"Yes"}, {7, u"Нет"}, {2, u"Cancel"}}, 7},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {{3, u"Прервать"}, {4, u"Повторить"}, {5, u"Игнорировать"}}, 5},
        {MB_YESNO | MB_YESTOALL | MB_NOTOALL,
         {{6, u"Yes"}, {19, u"Да для всех"}, {7, u"Нет"}, {20, u"Нет для всех"}},
         6},
        {MB_CANCELTRYCONTINUE, {{2, u"Cancel"}, {4, u"Повторить"}, {11, u"Продолжить"}}, 2},
        {MB_CONTINUEABORT, {{11, u"Продолжить"}, {3, u"Прервать"}}, 11},
        {MB_SKIPSKIPALLCANCEL, {{14, u"Skip"}, {15, u"Skip all"}, {2, u"Cancel"}}, 14},
        {MB_IGNOREIGNOREALLCANCEL | MB_HELP,
         {{5, u"Игнорировать"}, {16, u"Ignore all"}, {2, u"Cancel"}, {9, u"Помощь"}},
         5},
        // A default index past the last button means the first.
        {MB_OKCANCEL | 0x500, {{1, u"OK"}, {2, u"Cancel"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Row seen;
        int focused = 0;
        // The script has to be set before the call, because PPMessageBox does not return until the
        // box is closed. The script runs while the box is open and its return value answers the
        // box.
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            seen = Buttons(ctx.hwnd);
            focused = ::GetDlgCtrlID(::GetFocus());
            // Answers with the rightmost button, so each case also checks that the id of its last
            // button comes back as the result.
            return seen.back().first;
        });
        EXPECT_EQ(PPMessageBox(nullptr, u"Текст", u"Заголовок", c.style), c.buttons.back().first);
        EXPECT_EQ(seen, c.buttons);
        EXPECT_EQ(focused, c.focused);
    }
}

TEST_F(PPMessageBoxTest, EscapeAndTheCloseBoxFollowTheSet) {
    struct Case {
        DWORD style;
        bool escape;
        int answerAfter; // pressed when Escape left the box open
    };
    // A set with a Cancel button, or with OK alone, can be left with Escape; the other two sets
    // demand one of their answers.
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, true, 0},
        {MB_OK, true, 0},
        {MB_YESNO, false, IDNO},
        {MB_ABORTRETRYIGNORE, false, IDIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        bool closeEnabled = false;
        bool stillOpen = false;
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            // Read before the key is sent, since Escape may close the box.
            closeEnabled = CloseBoxEnabled(ctx.hwnd);
            // Escape as the dialog manager takes it from the box's loop.
            MSG key{::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}, 0};
            ::IsDialogMessage(ctx.hwnd, &key);
            // The window may already be destroyed or only hidden, so both are asked.
            stillOpen = ::IsWindow(ctx.hwnd) && ::IsWindowVisible(ctx.hwnd);
            return c.answerAfter;
        });
        const int result = PPMessageBox(nullptr, u"Текст", u"Заголовок", c.style);
        EXPECT_EQ(closeEnabled, c.escape);
        // The box with OK alone also answers IDCANCEL to Escape, although it has no such button.
        EXPECT_EQ(result, c.escape ? IDCANCEL : c.answerAfter);
        EXPECT_EQ(stillOpen, !c.escape);
    }
}

TEST_F(PPMessageBoxTest, CaptionFallsBackToTheOwnerThenError) {
    std::u16string caption;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        caption = TextOf(ctx.hwnd);
        return IDOK;
    });
    // With neither a caption nor an owner, the box falls back to "Error".
    PPMessageBox(nullptr, u"Текст", nullptr, MB_OK);
    EXPECT_EQ(caption, u"Error");

    // A plain visible window whose only use is its title, which the box should take over when it
    // gets no caption of its own.
    HWND owner = ::CreateWindowEx(0, u"STATIC", u"Регистр", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        caption = TextOf(ctx.hwnd);
        return IDOK;
    });
    PPMessageBox(owner, u"Текст", u"", MB_OK);
    EXPECT_EQ(caption, u"Регистр");
    ::DestroyWindow(owner);
}

TEST_F(PPMessageBoxTest, CustomButtonsReplaceTheSetAndRefuseEscape) {
    PPMSGBOXPARAMS params;
    // The blank line between the two labels makes no button and uses up no id, so the ids are 23
    // and 24.
    params.lpszCustomButtons = u"Сохранить\r\n\r\nОтбросить";
    std::vector<std::pair<int, std::u16string>> seen;
    bool stillOpen = false;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        seen = Buttons(ctx.hwnd);
        // The custom buttons replace the OK and Cancel set given in the call, so a Cancel command
        // has no button behind it and must not close the box.
        Press(ctx.hwnd, IDCANCEL);
        stillOpen = ::IsWindow(ctx.hwnd) != FALSE;
        // The second custom button, 23 + 1 = 24, is the expected result.
        return IDCUSTOM1 + 1;
    });
    EXPECT_EQ(PPMessageBox(nullptr, u"Текст", u"Заголовок", MB_OKCANCEL, &params), 24);
    const std::vector<std::pair<int, std::u16string>> expected{{23, u"Сохранить"}, {24, u"Отбросить"}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(stillOpen);
}

TEST_F(PPMessageBoxTest, TheCheckBoxComesBackInTheResult) {
    // The result combines the pressed button's id with the MB_CHECKBOXCHECKED bit, so a caller has
    // to mask that bit out before comparing ids.
    struct Case {
        DWORD style;
        bool click;
        int result;
    };
    // The third case starts ticked and is not clicked, which shows that the starting state is
    // returned as well.
    const Case cases[] = {
        {MB_YESNO | MB_CHECKBOX, true, IDNO | static_cast<int>(MB_CHECKBOXCHECKED)},
        {MB_YESNO | MB_CHECKBOX, false, IDNO},
        {MB_YESNO | MB_CHECKBOX | MB_CHECKBOXCHECKED, false, IDNO | static_cast<int>(MB_CHECKBOXCHECKED)},
        {MB_YESNO | MB_CHECKBOX | MB_CHECKBOXUNDERBUTTONS, true, IDNO | static_cast<int>(MB_CHECKBOXCHECKED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::u16string label;
        bool below = false;
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            HWND check = nullptr;
            // The tick and its label are two separate child windows: one is found by its button
            // type, the other by its text.
            for (HWND h = ::GetWindow(ctx.hwnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
                if ((::GetWindowLong(h, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX) {
                    check = h;
                } else if (TextOf(h) == u"Do not show again") {
                    label = TextOf(h);
                }
            }
            if (check != nullptr && c.click) {
                RECT r{};
                ::GetWindowRect(check, &r);
                // Clicks the middle of the box in screen coordinates. The tick must respond to a
                // real mouse click here, not to a sent command.
                platform::test::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                // The click has to be handled before the No button is pressed, or the result would
                // miss the tick.
                RunUntilIdle();
            }
            // The box with its tick and label, drawn whole.
            ExpectDrawnWindowSound(ctx.hwnd);
            RECT rc{};
            RECT rb{};
            ::GetWindowRect(check, &rc);
            ::GetWindowRect(::GetDlgItem(ctx.hwnd, IDNO), &rb);
            // Compares the top of the tick with the bottom of the No button, so a tick beside the
            // buttons does not count as below.
            below = rc.top > rb.bottom;
            Press(ctx.hwnd, IDNO);
            // The press above has already answered the box, so the script gives no answer of its
            // own.
            return 0;
        });
        EXPECT_EQ(PPMessageBox(nullptr, u"Текст", u"Заголовок", c.style), c.result);
        EXPECT_EQ(label, u"Do not show again");
        EXPECT_EQ(below, (c.style & MB_CHECKBOXUNDERBUTTONS) != 0);
    }
}

TEST_F(PPMessageBoxTest, ATimeOutCountsDownOnTheDefaultButtonAndPressesIt) {
    PPMSGBOXPARAMS params;
    params.nTimeoutSeconds = 3;
    std::vector<std::u16string> labels;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        HWND ok = ::GetDlgItem(ctx.hwnd, IDOK);
        // The label is read before the clock moves, which gives 3, 2 and 1. The third step reaches
        // zero and presses the button, so the window may be gone afterwards.
        for (int i = 0; i < 3 && ::IsWindow(ok); ++i) {
            labels.push_back(TextOf(ok));
            AdvanceClock(1000);
        }
        // No answer from the script: IDOK has to come from the time-out.
        return 0;
    });
    EXPECT_EQ(PPMessageBox(nullptr, u"Текст", u"Заголовок", MB_OKCANCEL, &params), IDOK);
    const std::vector<std::u16string> expected{u"OK = 3", u"OK = 2", u"OK = 1"};
    EXPECT_EQ(labels, expected);
}

TEST_F(PPMessageBoxTest, ADisablePeriodCountsDownInTheCaptionAndPressesNothing) {
    PPMSGBOXPARAMS params;
    params.nDisabledSeconds = 5;
    params.bDisableAllCtrls = TRUE;
    std::u16string firstCaption;
    bool disabledAtStart = false;
    bool closeOffAtStart = false;
    bool enabledAfter = false;
    bool closeOnAfter = false;
    std::u16string lastCaption;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        firstCaption = TextOf(ctx.hwnd);
        // The Help button is expected to stay usable while the answering buttons wait.
        disabledAtStart = !::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDYES)) &&
                          !::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDCANCEL)) &&
                          ::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDHELP));
        closeOffAtStart = !CloseBoxEnabled(ctx.hwnd);
        // If this press were accepted, the result would be IDCANCEL instead of the IDNO checked
        // below.
        Press(ctx.hwnd, IDCANCEL); // Escape waits too
        // Six steps of one second go one past the five-second period. A box that pressed a button
        // at its end would show up in the result.
        for (int i = 0; i < 6; ++i) {
            AdvanceClock(1000);
        }
        enabledAfter = ::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDYES)) != FALSE;
        closeOnAfter = CloseBoxEnabled(ctx.hwnd);
        lastCaption = TextOf(ctx.hwnd);
        return IDNO;
    });
    EXPECT_EQ(PPMessageBox(nullptr, u"Текст", u"Заголовок", MB_YESNOCANCEL | MB_HELP, &params), IDNO);
    EXPECT_EQ(firstCaption, u"Заголовок (5 seconds remaining)");
    EXPECT_TRUE(disabledAtStart);
    EXPECT_TRUE(closeOffAtStart);
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(closeOnAfter);
    EXPECT_EQ(lastCaption, u"Заголовок");
}

TEST_F(PPMessageBoxTest, HelpReportAndMoreStayOpen) {
    std::vector<std::u16string> opened;
    // The handler is shared by the whole program, so the previous one is kept and put back at the
    // end.
    platform::ShellHandler previous =
        platform::SetShellHandler([&](const CString&, const CString& file, const CString&) {
            opened.emplace_back(file.GetString());
            return true;
        });
    HWND owner = ::CreateWindowEx(0, u"STATIC", u"Регистр", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    PPMSGBOXPARAMS params;
    params.lpszMoreInfo = u"<b>Подробности</b> ошибки";
    params.dwReportMsgID = WM_USER + 5;
    std::u16string moreBefore;
    std::u16string moreAfter;
    int heightGrowth = 0;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        // Each press must leave the box open, because the steps that follow still read from it.
        Press(ctx.hwnd, IDHELP);
        Press(ctx.hwnd, IDREPORT);
        RECT before{};
        ::GetWindowRect(ctx.hwnd, &before);
        // The label is read on both sides of the press, since the same button opens and closes the
        // details.
        moreBefore = TextOf(::GetDlgItem(ctx.hwnd, IDMOREINFO));
        Press(ctx.hwnd, IDMOREINFO);
        moreAfter = TextOf(::GetDlgItem(ctx.hwnd, IDMOREINFO));
        RECT after{};
        ::GetWindowRect(ctx.hwnd, &after);
        heightGrowth = (after.bottom - after.top) - (before.bottom - before.top);
        // If one of the presses had closed the box, the script would return 0 and the IDOK check
        // would not get its answer from here.
        return ::IsWindow(ctx.hwnd) ? IDOK : 0;
    });
    EXPECT_EQ(PPMessageBox(owner, u"Текст", u"Заголовок", MB_OK | MB_HELP, &params), IDOK);
    // Exactly one file is opened, for Help. The report button must not open one.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].ends_with(u".hlp")) << CString(opened[0].c_str()).ToUtf8();
    EXPECT_EQ(moreBefore, u"More >>");
    EXPECT_EQ(moreAfter, u"<< More");
    EXPECT_GT(heightGrowth, 0);
    ::DestroyWindow(owner);
    platform::SetShellHandler(previous);
}

TEST_F(PPMessageBoxTest, LabelsComeFromTheCallersMapFirst) {
    // The parameters hold a pointer to this map, so it is declared before the box and outlives it.
    const std::map<DWORD, LPCTSTR> labels{{IDYES, u"Удалить"}};
    PPMSGBOXPARAMS params;
    params.pLocalBtnText = &labels;
    params.dwStyle = MB_YESNO;
    // The object is used without being shown, so the lookup is tested with no window.
    CPPMessageBoxTemplate box(params);
    EXPECT_EQ(box.GetLocalizedButtonText(IDYES), CString(u"Удалить"));
    // The map has no entry for No, so the general label is used.
    EXPECT_EQ(box.GetLocalizedButtonText(IDNO), CString(u"Нет"));
    EXPECT_EQ(box.GetLocalizedButtonText(IDNOTOALL), CString(u"Нет для всех"));
    // An id that nothing knows returns the text the caller passed as a default.
    EXPECT_EQ(box.GetLocalizedButtonText(77, u"Свой"), CString(u"Свой"));
    // A format with the caption first and the seconds second, as in "Заголовок (5 seconds
    // remaining)".
    EXPECT_EQ(box.GetLocalizedButtonText(IDCOUNTDOWN_CAPTION), CString(u"%s (%d seconds remaining)"));
}

TEST_F(PPMessageBoxTest, TheLibrarysBoxesAreThisBoxAndLeaveAPicture) {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    bool saved = false;
    std::u16string told;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        told = ctx.text;
        RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        // The picture must be taken inside the script, the only time at which the window exists.
        saved = platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "HtmlMessageBox.png").string().c_str());
        return IDYES;
    });
    const LPCWSTR text = u"Удалить карточку клиента <b>AB-1234</b>?<br>"
                         u"<font color=#CC0000>Все визиты клиента будут удалены.</font>";
    // YesNo is answered by the same kind of script as PPMessageBox, which shows that it opens this
    // box.
    EXPECT_EQ(YesNo(text, u"Удаление"), IDYES);
    // The box receives the text with its tags in place; they are not stripped on the way.
    EXPECT_EQ(told, text);
    EXPECT_TRUE(saved);
}

// A long text wraps at half the screen instead of making one line as wide as the screen; a short
// one keeps its own width.
TEST_F(PPMessageBoxTest, ALongMessageWrapsAtHalfTheScreen) {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    // Long enough to need many lines at half the width of the screen.
    std::u16string longText;
    for (int i = 0; i < 40; ++i)
        longText += u"Перед экспортом данных необходимо заполнить поле. ";
    const DWORD styles[] = {MB_OK, MB_OK | MB_ICONINFORMATION};
    for (const DWORD style : styles) {
        RECT small{}, big{};
        // The same code measures both boxes; the address of the target decides which text is
        // shown.
        for (RECT* box : {&small, &big}) {
            // The pointer is captured by value, because the loop changes it between the two
            // rounds.
            ScriptModal(kModalMessageBox, [&, box](ModalContext& ctx) -> INT_PTR {
                RunUntilIdle();
                ::GetWindowRect(ctx.hwnd, box);
                // Only the long box with the icon is saved, so the picture file is written once.
                if (box == &big && style != MB_OK) {
                    ExpectDrawnWindowSound(ctx.hwnd);
                    platform::SaveTopLevelWindowPng(ctx.hwnd,
                                                    (out / "HtmlMessageBoxLong.png").string().c_str());
                }
                return IDOK;
            });
            PPMessageBox(nullptr, box == &small ? u"Коротко." : longText.c_str(), u"Сообщение", style);
        }
        const int screen = ::GetSystemMetrics(SM_CXSCREEN);
        EXPECT_LT(small.right - small.left, screen / 2) << style;
        // The text may take half the screen, and the rest allows for margins and the icon. On a
        // screen 1920 wide with 32-pixel icons the limit is 960 + 28 + 64 + 40 = 1092.
        EXPECT_LE(big.right - big.left, screen / 2 + 2 * 14 + 2 * ::GetSystemMetrics(SM_CXICON) + 40)
            << style;
        // Many lines: the box grew in height instead.
        EXPECT_GT(big.bottom - big.top, 2 * (small.bottom - small.top)) << style;
    }
}

TEST_F(PPMessageBoxTest, AHeaderSeparatorsAndOpenDetailsLeaveAPicture) {
    PPMSGBOXPARAMS params;
    params.nHeaderHeight = 40;
    params.lpszHeaderText = u"<b>Резервная копия</b>";
    params.pHeaderBk.nSepType = PPMSGBOX_SEP_ETCHED;
    params.pHeaderBk.nEffectBk = 0;
    params.pHeaderBk.crStartBk = RGB(255, 255, 255);
    params.pHeaderBk.crMidBk = RGB(255, 255, 255);
    params.pHeaderBk.crEndBk = RGB(255, 255, 255);
    params.pControlBk.nSepType = PPMSGBOX_SEP_BLACK;
    params.pControlBk.lpszSepText = u"Действия";
    params.pControlBk.nSepAlign = PPMSGBOX_ALIGN_CENTER;
    params.pMoreInfoBk.nSepType = PPMSGBOX_SEP_ETCHED;
    params.lpszMoreInfo = u"Файл <i>backup.tnb</i> занят другой программой.";
    // This value puts the buttons at the right, which the gap measured below depends on.
    params.dwAlignButtons = 1;
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    bool saved = false;
    // Starts at -1, so a script that never ran cannot pass for a correct gap.
    int rightGap = -1;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        // The details are opened before the picture and the measurement, so both see the box in
        // its final layout.
        Press(ctx.hwnd, IDMOREINFO);
        RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        saved =
            platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "HtmlMessageBoxDetails.png").string().c_str());
        // Right-aligned buttons end 11 pixels from the right edge.
        RECT client{};
        ::GetClientRect(ctx.hwnd, &client);
        RECT more{};
        ::GetWindowRect(::GetDlgItem(ctx.hwnd, IDMOREINFO), &more);
        // The button's rectangle is in screen coordinates and has to be converted before it can be
        // compared with the client width. The details button is the one taken as the end of the
        // row.
        POINT pt{more.right, more.top};
        ::ScreenToClient(ctx.hwnd, &pt);
        rightGap = client.right - pt.x;
        return IDRETRY;
    });
    EXPECT_EQ(PPMessageBox(nullptr, u"Не удалось записать резервную копию.", u"Копирование",
                           MB_RETRYCANCEL | MB_ICONERROR | MB_CHECKBOX, &params),
              IDRETRY);
    EXPECT_TRUE(saved);
    EXPECT_EQ(rightGap, 11);
}

} // namespace
