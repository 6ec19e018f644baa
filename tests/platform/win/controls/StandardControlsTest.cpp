#include "platform/win/controls/StandardControls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

class StandardControlsTest : public wintest::ControlTest {};

TEST_F(StandardControlsTest, ClassesAreSystemClasses) {
    for (const char16_t* name : {u"BUTTON", u"Static", u"edit"}) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(nullptr, name, &wc)) << "class";
        EXPECT_NE(wc.style & CS_DBLCLKS, 0u); // double clicks reach the controls
        EXPECT_FALSE(UnregisterClass(name, nullptr));
    }
    platform::test::ResetWindowSystem();
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(nullptr, u"EDIT", &wc));
}

// A picture of the controls side by side for a person to look at.
TEST_F(StandardControlsTest, Screenshot) {
    SetWindowPos(parent, nullptr, 0, 0, 460, 330, SWP_NOMOVE | SWP_NOZORDER);
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    std::vector<HWND> all;
    auto add = [&](const char16_t* cls, DWORD style, const char16_t* text, RECT r, DWORD ex = 0) {
        HWND h = Make(cls, style, text, static_cast<int>(all.size()) + 1, r, ex);
        SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        all.push_back(h);
        return h;
    };
    add(u"BUTTON", BS_GROUPBOX, u"&Клиент", {10, 10, 220, 150});
    add(u"STATIC", SS_RIGHT, u"&Фамилия:", {20, 32, 80, 48});
    HWND name = add(u"EDIT", ES_AUTOHSCROLL, u"Иванов", {86, 30, 210, 50}, WS_EX_CLIENTEDGE);
    add(u"STATIC", SS_RIGHT, u"Пароль:", {20, 58, 80, 74});
    add(u"EDIT", ES_AUTOHSCROLL | ES_PASSWORD, u"secret", {86, 56, 210, 76}, WS_EX_CLIENTEDGE);
    HWND male = add(u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, u"&Мужской", {20, 84, 110, 100});
    add(u"BUTTON", BS_AUTORADIOBUTTON, u"&Женский", {115, 84, 210, 100});
    HWND check = add(u"BUTTON", BS_AUTOCHECKBOX | WS_GROUP, u"&Анонимно", {20, 104, 210, 120});
    HWND three = add(u"BUTTON", BS_AUTO3STATE, u"Не &знаю", {20, 124, 210, 140});
    add(u"STATIC", SS_ETCHEDHORZ, u"", {10, 160, 450, 162});
    add(u"STATIC", SS_LEFT | SS_ENDELLIPSIS, u"A long caption that cannot fit the static",
        {10, 170, 150, 186});
    add(u"STATIC", SS_GRAYFRAME, u"", {160, 170, 220, 186});
    add(u"STATIC", SS_ICON | SS_CENTERIMAGE, u"", {230, 160, 270, 200});
    HWND notes = add(u"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
                     u"Многострочный текст переносится по словам и прокручивается полосой справа.\r\n"
                     u"Second paragraph.",
                     {230, 10, 450, 150}, WS_EX_CLIENTEDGE);
    add(u"EDIT", ES_AUTOHSCROLL | ES_READONLY, u"read-only", {10, 196, 150, 216}, WS_EX_CLIENTEDGE);
    HWND disabled = add(u"EDIT", ES_AUTOHSCROLL, u"disabled", {160, 196, 220, 216}, WS_EX_CLIENTEDGE);
    EnableWindow(disabled, FALSE);
    add(u"BUTTON", BS_DEFPUSHBUTTON, u"OK", {290, 290, 365, 315});
    add(u"BUTTON", BS_PUSHBUTTON, u"&Отмена", {375, 290, 450, 315});
    HWND pressed = add(u"BUTTON", BS_PUSHBUTTON, u"Pressed", {290, 255, 365, 280});
    HWND like = add(u"BUTTON", BS_AUTOCHECKBOX | BS_PUSHLIKE, u"Push-like", {375, 255, 450, 280});
    add(u"BUTTON", BS_PUSHBUTTON, u"Disabled", {290, 220, 365, 245});
    EnableWindow(all.back(), FALSE);
    SendMessage(all[12], STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_INFORMATION)), 0);

    SendMessage(male, BM_CLICK, 0, 0);
    SendMessage(check, BM_CLICK, 0, 0);
    SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendMessage(pressed, BM_SETSTATE, TRUE, 0);
    SendMessage(like, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(notes, EM_SETSEL, 0, 14);
    SendMessage(notes, EM_SETSEL, 0, 0);
    SetFocus(name);
    SendMessage(name, EM_SETSEL, 0, 3);
    RunUntilIdle();

    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "StandardControls.png").string().c_str()));
    // The focused edit shows its selection in the highlight colour.
    EXPECT_GT(CountColor(name, GetSysColor(COLOR_HIGHLIGHT)), 20);
}

} // namespace
