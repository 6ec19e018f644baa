// A dialog from a template with the standard controls, run modally and driven by injected input as
// a person would: typed text (Cyrillic included), clicks on a check box, a drop-down list and a radio
// group, then OK or Escape. The notifications, the exchanged values and the result are checked, and a
// picture of the filled-in dialog is saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/afx/CDialog.h"
#include "platform/afx/controls/CButton.h"
#include "platform/afx/controls/CComboBox.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::Click;
using platform::test::ClientCenter;
using platform::test::kModalDialog;
using platform::test::ModalContext;
using platform::test::PressKey;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;
using platform::test::TypeText;

constexpr WORD kName = 201;
constexpr WORD kAnonymous = 202;
constexpr WORD kPoint = 203;
// The three radio button ids must stay consecutive, because the group is checked and queried as a
// range from the first id to the last.
constexpr WORD kFirstVisit = 204;
constexpr WORD kRepeatVisit = 205;
constexpr WORD kReferral = 206;

// The order of the items is the tab order. The label stands just before the edit, so its mnemonic
// leads there, and the edit is the first tab stop. WS_GROUP on the first radio button opens the
// group and on OK closes it, which keeps automatic unchecking within the three. Positions and
// sizes are in dialog units, and the height of the drop-down includes its opened list.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"&Имя:", 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 7, 9, 40, 8},
    {u"EDIT", u"", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 50, 7, 110, 12},
    {u"BUTTON", u"&Анонимно", kAnonymous, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 50, 23, 110, 10},
    {u"COMBOBOX", nullptr, kPoint, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 50, 37, 110,
     60},
    {u"BUTTON", u"Визит", 0xFFFF, BS_GROUPBOX | WS_VISIBLE, 0, 7, 53, 153, 46},
    {u"BUTTON", u"&Первый", kFirstVisit, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 14, 63,
     140, 10},
    {u"BUTTON", u"&Повторный", kRepeatVisit, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 74, 140, 10},
    {u"BUTTON", u"П&о направлению", kReferral, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 14, 85, 140, 10},
    {u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 56, 106, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 110, 106, 50, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            .exStyle = 0,
                            .x = 20,
                            .y = 20,
                            .cx = 167,
                            .cy = 127,
                            .caption = u"Посетитель",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};

// Dialog whose members outlive its window, so a test can read the values and the recorded
// notifications after DoModal has returned. The starting values are ones that a successful OK
// visibly changes.
class CVisitorDlg : public CDialog {
public:
    CString name = u"Гость";
    BOOL anonymous = FALSE;
    int point = -1;
    int visit = -1;
    std::vector<std::pair<int, int>> commands; // (id, notification code) as they arrive
    int exchanges = 0;
    CEdit m_name;
    CButton m_anonymous;
    CComboBox m_point;

    // Nothing is created yet: the window appears in DoModal. The template has static storage, so
    // it is still there by then.
    CVisitorDlg() { InitModalIndirect(&kTemplate); }

    BOOL OnInitDialog() override {
        // Must come first: the base runs the first data exchange, which attaches m_point to its
        // window. Adding strings before that would have no control to work on.
        CDialog::OnInitDialog();
        m_point.AddString(u"Центр");
        m_point.AddString(u"Вокзал");
        m_point.AddString(u"Mobile unit");
        m_point.SetCurSel(0);
        CheckRadioButton(kFirstVisit, kReferral, kFirstVisit);
        // TRUE leaves the initial focus to the dialog, which gives it to the first tab stop, the
        // name edit.
        return TRUE;
    }
    // Runs in both directions: values go to the controls at the start and come back on OK.
    // Cancelling does not call it again.
    void DoDataExchange(CDataExchange* pDX) override {
        ++exchanges;
        DDX_Control(pDX, kName, m_name);
        DDX_Control(pDX, kAnonymous, m_anonymous);
        DDX_Control(pDX, kPoint, m_point);
        DDX_Text(pDX, kName, name);
        // These three are read only on the way out. On the way in the list has no strings yet and
        // no radio button is checked.
        if (pDX->m_bSaveAndValidate) {
            anonymous = m_anonymous.GetCheck() == BST_CHECKED;
            point = m_point.GetCurSel();
            // Gives the id of the checked button, not its place in the group.
            visit = GetCheckedRadioButton(kFirstVisit, kReferral);
        }
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // Recorded before the base class acts, since that may end the dialog, as it does for OK.
        // The id is in the low word, the notification code in the high one.
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    bool Saw(int id, int code) const {
        return std::find(commands.begin(), commands.end(), std::pair{id, code}) != commands.end();
    }
};

class StandardDialogTest : public afxtest::AfxOwnerTest {
protected:
    // Waits until the click has been fully handled, so the next step sees its effects.
    static void ClickItem(HWND dlg, int id) {
        Click(ClientCenter(::GetDlgItem(dlg, id)));
        RunUntilIdle();
    }
};

TEST_F(StandardDialogTest, FilledInByInputAndClosedWithOk) {
    CVisitorDlg dlg;
    int focusAtStart = 0;
    CString typed;
    bool droppedByClick = false;
    bool closedByChoice = false;
    // The script is set up before DoModal, which does not return until the dialog closes. It runs
    // against the open dialog, and what has to be seen while the windows exist is stored in the
    // locals captured here.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        HWND h = ctx.hwnd;
        focusAtStart = ::GetDlgCtrlID(::GetFocus());
        // The edit starts with the exchanged value selected: typing replaces it.
        TypeText(u"Иван Petrov");
        RunUntilIdle();
        // Backspace removes the final "v" and the next key types it again, so the text ends up
        // unchanged while both paths are used.
        PressKey(VK_BACK);
        PressKey('V', u"v");
        RunUntilIdle();
        dlg.m_name.GetWindowText(typed);

        ClickItem(h, kAnonymous);

        // The list drops on a click and closes on a click on its second item.
        ClickItem(h, kPoint);
        droppedByClick = dlg.m_point.GetDroppedState() != FALSE;
        COMBOBOXINFO info{};
        // The size must be filled in before the request, which otherwise fails. The answer gives
        // the window of the dropped list, which is not a child found by id.
        info.cbSize = sizeof info;
        ::SendMessage(dlg.m_point.m_hWnd, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // Index 1 is the second string. The rectangle is relative to the list window, so its
        // centre is converted to screen coordinates before the click.
        RECT item{};
        ::SendMessage(info.hwndList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ::ClientToScreen(info.hwndList, &at);
        Click(at);
        RunUntilIdle();
        closedByChoice = dlg.m_point.GetDroppedState() == FALSE;

        ClickItem(h, kReferral);
        ExpectDrawnWindowSound(h);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(
            h, (std::filesystem::path(gditest::PictureFolder()) / "StandardDialogScreenshot.png")
                   .string()
                   .c_str()));
        // Comes last, after the picture has been taken, because it ends the dialog.
        ClickItem(h, IDOK);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    EXPECT_EQ(focusAtStart, kName);
    EXPECT_EQ(typed, CString(u"Иван Petrov"));
    EXPECT_TRUE(droppedByClick);
    EXPECT_TRUE(closedByChoice);
    EXPECT_EQ(dlg.name, CString(u"Иван Petrov"));
    EXPECT_TRUE(dlg.anonymous);
    EXPECT_EQ(dlg.point, 1);
    EXPECT_EQ(dlg.visit, kReferral);
    EXPECT_EQ(dlg.exchanges, 2); // in at the start, out at OK

    EXPECT_TRUE(dlg.Saw(kName, EN_CHANGE));
    EXPECT_TRUE(dlg.Saw(kAnonymous, BN_CLICKED));
    EXPECT_TRUE(dlg.Saw(kReferral, BN_CLICKED));
    EXPECT_TRUE(dlg.Saw(IDOK, BN_CLICKED));
    // The drop-down's own order: open, the new choice, then closed.
    std::vector<int> combo;
    // Other notifications of the drop-down, such as focus changes, are left out so that just the
    // order of these three is compared.
    for (auto [id, code] : dlg.commands) {
        if (id == kPoint && (code == CBN_DROPDOWN || code == CBN_SELCHANGE || code == CBN_CLOSEUP)) {
            combo.push_back(code);
        }
    }
    EXPECT_EQ(combo, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}));
    // Only the clicked radio button remains checked in its group.
    EXPECT_EQ(dlg.IsDlgButtonChecked(kFirstVisit), 0u);
}

// The name is typed over and the box is checked, but since the dialog is cancelled neither change
// may reach the members, and the exchange count stays at 1.
TEST_F(StandardDialogTest, EscapeCancelsWithoutTakingTheValues) {
    CVisitorDlg dlg;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        TypeText(u"Пётр");
        ClickItem(ctx.hwnd, kAnonymous);
        ::SetFocus(dlg.m_name.m_hWnd);
        PressKey(VK_ESCAPE);
        RunUntilIdle();
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.name, CString(u"Гость"));
    EXPECT_FALSE(dlg.anonymous);
    EXPECT_EQ(dlg.exchanges, 1);
    // Escape arrives as a command with the id of the cancel button and the code of a click.
    EXPECT_TRUE(dlg.Saw(IDCANCEL, BN_CLICKED));
}

} // namespace
