/*
 * Checks the button, edit and static classes together: their registration, their painting inside a
 * parent shown late, a gallery saved as a picture, and a modal dialog worked by keys. The dialog
 * test passes its results through g_scenario: the test resets it, ScenarioProc fills it while the
 * dialog runs, and the test reads it after the dialog has returned. The keys come from a script
 * that must be registered before the dialog opens. Pictures go to the directory named by an
 * environment variable, or to test-output.
 */
#include "platform/win/controls/StandardControls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/controls/ControlTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::RunUntilIdle;

class StandardControlsTest : public wintest::ControlTest {};

TEST_F(StandardControlsTest, ClassesAreSystemClasses) {
    // The mixed letter case also shows that class lookup ignores case.
    for (const char16_t* name : {u"BUTTON", u"Static", u"edit"}) {
        WNDCLASS wc{};
        ASSERT_TRUE(GetClassInfo(nullptr, name, &wc)) << "class";
        EXPECT_NE(wc.style & CS_DBLCLKS, 0u); // double clicks reach the controls
        // A system class cannot be unregistered by a program, so the call must fail and leave the
        // class in place for the tests that follow.
        EXPECT_FALSE(UnregisterClass(name, nullptr));
    }
    // The classes have to be there again after a reset, without a call here to register them.
    platform::test::ResetWindowSystem();
    WNDCLASS wc{};
    EXPECT_TRUE(GetClassInfo(nullptr, u"EDIT", &wc));
}

// Dialogs make their controls while hidden: the controls paint when the dialog is shown.
TEST_F(StandardControlsTest, ControlsMadeInAHiddenParentShowWithIt) {
    // Without WS_VISIBLE the popup starts hidden, and its children stay unseen although they carry
    // WS_VISIBLE themselves.
    HWND hidden = Top(WS_POPUP, {0, 0, 200, 100});
    HWND label = CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 10, 50, 20,
                                hidden, nullptr, nullptr, nullptr);
    HWND button = CreateWindowEx(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 70, 10, 60, 24, hidden, nullptr,
                                 nullptr, nullptr);
    // Going idle first lets pending messages run out while nothing is visible, so the pixels below
    // depend on the painting that follows ShowWindow.
    RunUntilIdle();
    ShowWindow(hidden, SW_SHOW);
    RunUntilIdle();
    std::vector<COLORREF> px;
    SIZE size{};
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(hidden, px, size));
    // Pixels are stored row by row, so the index is y * width + x. Here that is the point (20,
    // 15), inside the static, which covers 10 to 60 across and 10 to 30 down.
    EXPECT_EQ(px[static_cast<size_t>(15 * size.cx + 20)], GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(px[static_cast<size_t>(10 * size.cx + 70)], GetSysColor(COLOR_3DSHADOW)); // the button's frame
    // The point (73, 30) is three pixels in from the button's left edge, past the frame and clear
    // of the centred text.
    EXPECT_EQ(px[static_cast<size_t>(30 * size.cx + 73)], GetSysColor(COLOR_BTNFACE));
    (void)label;
    (void)button;
}

// A picture of the controls side by side for a person to look at.
TEST_F(StandardControlsTest, Screenshot) {
    // The rectangles below reach x = 450 and y = 315, so the parent has to be at least this large
    // for the picture to hold them.
    SetWindowPos(parent, nullptr, 0, 0, 460, 330, SWP_NOMOVE | SWP_NOZORDER);
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    std::vector<HWND> all;
    // Creates a control, gives it the common font and appends it to the list. The id is the list
    // index plus one, so inserting a control in the middle shifts the ids and indices of those
    // after it.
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
    // WS_GROUP here and on the check box below bounds the radio group to the two buttons between
    // them. An automatic radio button clears the others in its own group when it is chosen.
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
    // Index 12 is the SS_ICON static, the thirteenth control added. A control added before it
    // would make this message go to the wrong window.
    SendMessage(all[12], STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_INFORMATION)), 0);

    SendMessage(male, BM_CLICK, 0, 0);
    SendMessage(check, BM_CLICK, 0, 0);
    SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    // BM_SETSTATE gives the button its pushed look without a click, so no notification follows and
    // the look stays for the picture.
    SendMessage(pressed, BM_SETSTATE, TRUE, 0);
    SendMessage(like, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(notes, EM_SETSEL, 0, 14);
    // Selecting 0 to 0 drops the selection made just before and leaves the caret at the start of
    // the text.
    SendMessage(notes, EM_SETSEL, 0, 0);
    // An edit without ES_NOHIDESEL hides its selection while it lacks the focus, so the focus has
    // to be here for the highlight counted at the end.
    SetFocus(name);
    SendMessage(name, EM_SETSEL, 0, 3);
    RunUntilIdle();

    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    // Creates missing parent directories too and accepts a directory that already exists, so
    // repeated runs work.
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "StandardControls.png").string().c_str()));
    // The focused edit shows its selection in the highlight colour.
    EXPECT_GT(CountColor(name, GetSysColor(COLOR_HIGHLIGHT)), 20);
}

// A dialog from a template with the real controls, driven by the keyboard as a person would: the
// text typed, the check box and radio group chosen by keys, Enter for OK; the dialog procedure sees
// the notifications and reads the values before the dialog ends.
struct ScenarioRecord {
    // Pairs of control id and notification code, in the order the dialog procedure received them.
    std::vector<std::pair<int, int>> commands;
    std::u16string name;
    UINT anonymous = 0;
    UINT female = 0;
    UINT male = 0;
};
// A dialog procedure is a plain function and cannot capture the test's locals, so the results
// travel through this global.
ScenarioRecord g_scenario;

INT_PTR CALLBACK ScenarioProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // The first radio button starts checked, so the later change to the second one is a real
        // move within the group.
        CheckRadioButton(dlg, 103, 104, 103);
        // TRUE lets the dialog manager put the focus on the first tab stop, the edit 101. The
        // script types at once and relies on that.
        return TRUE;
    }
    if (msg != WM_COMMAND) {
        return FALSE;
    }
    // Recorded before the id is examined, so the command that closes the dialog is in the list
    // too, as its last entry.
    g_scenario.commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Room for 63 characters and the terminator; a longer text would be cut.
        char16_t buf[64]{};
        GetDlgItemText(dlg, 101, buf, 64);
        g_scenario.name = buf;
        g_scenario.anonymous = IsDlgButtonChecked(dlg, 102);
        g_scenario.male = IsDlgButtonChecked(dlg, 103);
        g_scenario.female = IsDlgButtonChecked(dlg, 104);
        // The id of the button becomes the return value of DialogBoxIndirectParam, which is how
        // the test tells OK from Cancel.
        EndDialog(dlg, LOWORD(wParam));
    }
    return TRUE;
}

TEST_F(StandardControlsTest, DialogDrivenByTheKeyboard) {
    g_scenario = ScenarioRecord{};
    // The order of the items is also the tab order. The label has no WS_TABSTOP, so the edit comes
    // first. The second radio button has none either and is reached by an arrow key, and WS_GROUP
    // on the OK button ends the radio group before it.
    static const DLGITEMTEMPLATE kItems[] = {
        {u"STATIC", u"&Имя:", 100, WS_VISIBLE | SS_RIGHT, 0, 7, 9, 30, 8},
        {u"EDIT", u"", 101, WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 40, 7, 100, 12},
        {u"BUTTON", u"&Анонимно", 102, WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 40, 24, 100, 10},
        {u"BUTTON", u"&Мужской", 103, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 40, 38, 50,
         10},
        {u"BUTTON", u"&Женский", 104, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 92, 38, 50, 10},
        {u"BUTTON", u"OK", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 40, 56, 50, 14},
        {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 92, 56, 50, 14},
    };
    static const DLGTEMPLATE kDialog{.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                                     .exStyle = 0,
                                     .x = 0,
                                     .y = 0,
                                     .cx = 160,
                                     .cy = 80,
                                     .caption = u"Клиент",
                                     .fontName = u"MS Shell Dlg",
                                     .items = kItems,
                                     .itemCount = std::size(kItems)};
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    // DialogBoxIndirectParam does not return until the dialog ends, so the script is registered
    // first and runs while the dialog is open. Capturing by reference is fine because the call
    // returns before the locals go.
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::TypeText(u"Иванов");
            platform::test::PressKey(VK_TAB);   // to the check box
            platform::test::PressKey(VK_SPACE); // checks it
            platform::test::PressKey(VK_TAB);   // to the checked radio button of the group
            platform::test::PressKey(VK_RIGHT); // the next one in the group: chosen
            // Handled as the dialog's loop handles them, so that the picture shows the result.
            MSG msg{};
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // IsDialogMessage gets each message first because it turns Tab and the arrows into
                // moves between controls. Dispatching a message it has already handled would
                // process the key twice.
                if (!IsDialogMessage(ctx.hwnd, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessage(&msg);
                }
            }
            ExpectDrawnWindowSound(ctx.hwnd);
            platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "ControlsDialog.png").string().c_str());
            // Pressed after the picture is taken and left for the dialog's own loop. Pressed
            // before the drain above, it would close the dialog before it could be saved.
            platform::test::PressKey(VK_RETURN);
            return 0;
        });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kDialog, parent, &ScenarioProc, 0), IDOK);
    EXPECT_EQ(g_scenario.name, u"Иванов");
    EXPECT_EQ(g_scenario.anonymous, BST_CHECKED);
    EXPECT_EQ(g_scenario.male, BST_UNCHECKED);
    EXPECT_EQ(g_scenario.female, BST_CHECKED);
    // Counts one exact pair of id and code, so other notifications from the same control do not
    // matter.
    auto count = [&](int id, int code) {
        return std::count(g_scenario.commands.begin(), g_scenario.commands.end(), std::make_pair(id, code));
    };
    // One change for each of the six typed letters.
    EXPECT_EQ(count(101, EN_CHANGE), 6);
    EXPECT_EQ(count(102, BN_CLICKED), 1);
    // Choosing the radio button by an arrow key notifies just as a mouse click does.
    EXPECT_EQ(count(104, BN_CLICKED), 1);
    // Enter arrives as a click of the default button, with the same id and code as if it had been
    // pressed by mouse.
    EXPECT_EQ(g_scenario.commands.back(),
              std::make_pair(static_cast<int>(IDOK), static_cast<int>(BN_CLICKED)));
}

} // namespace
