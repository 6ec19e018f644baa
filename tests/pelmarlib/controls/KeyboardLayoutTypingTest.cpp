// What the desktop's keyboard layouts type reaches the controls: Qt key events as the X11 surface
// gets them (key code, native scan code, text) under the Russian, Ukrainian, Kazakh and US layouts,
// through the layer's surface, queue and pump into an edit, a masked edit, a combo's edit part and a
// grid cell. Every key has its virtual key by position and is down in GetKeyState while held; text
// without a known key, input-method commits, and the clipboard keep every character.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/kits/maskededit/COXMaskedEdit.h"
#include "platform/win/input/KeyboardLayout.h"
#include "platform/win/window/WindowSurfaceInternal.h"
#include "tests/pelmarlib/controls/ComboTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

// evdev codes of the typing block in the order of the layout strings below: the key left of 1, the
// digit row, the three letter rows with the key left of Backspace's row end (backslash), and the
// bottom row; kWithLsgt adds the key between left Shift and Z.
const std::vector<unsigned> kBlock = {41, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36,
                                      37, 38, 39, 40, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};

// The Windows names of those positions.
const std::vector<int> kBlockVk = {
    VK_OEM_3,    '1', '2', '3', '4', '5', '6', '7', '8',          '9',           '0',      VK_OEM_MINUS,
    VK_OEM_PLUS, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I',          'O',           'P',      VK_OEM_4,
    VK_OEM_6,    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',          'L',           VK_OEM_1, VK_OEM_7,
    VK_OEM_5,    'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2};

enum class Level { Plain, Shift, AltGr, ShiftAltGr };

struct Row {
    const char* layout;
    Level level;
    std::u16string text;          // one character a key, in kBlock order (or the keys' order)
    std::vector<unsigned> keys{}; // empty: kBlock
};

// As xkb's "us", "ru", "ua" and "kz" layouts type them.
const std::vector<Row> kRows = {
    {"us", Level::Plain, u"`1234567890-=qwertyuiop[]asdfghjkl;'\\zxcvbnm,./"},
    {"us", Level::Shift, u"~!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"|ZXCVBNM<>?"},
    {"ru", Level::Plain, u"ё1234567890-=йцукенгшщзхъфывапролджэ\\ячсмитьбю."},
    {"ru", Level::Shift, u"Ё!\"№;%:?*()_+ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ/ЯЧСМИТЬБЮ,"},
    {"ua", Level::Plain, u"'1234567890-=йцукенгшщзхїфівапролджєґячсмитьбю."},
    {"ua", Level::Shift, u"ʼ!\"№;%:?*()_+ЙЦУКЕНГШЩЗХЇФІВАПРОЛДЖЄҐЯЧСМИТЬБЮ,"},
    {"ua", Level::AltGr, u"\u0301¹²§$°<>•[]—≠јџў®ёњъыљђэ\\ћ©™«»/", {41, 2,  3,  4,  5,  6,  7,  8,
                                                                    9,  10, 11, 12, 13, 16, 17, 18,
                                                                    19, 20, 21, 27, 31, 37, 38, 40,
                                                                    43, 45, 46, 49, 51, 52, 53}},
    {"ua", Level::ShiftAltGr, u"ЁЪЫЭ„“…", {20, 27, 31, 40, 51, 52, 53}},
    {"kz", Level::Plain, u"(\"әіңғ,.үұқөһйцукенгшщзхъфывапролджэ\\ячсмитьбю№"},
    {"kz", Level::Shift, u")!ӘІҢҒ;:ҮҰҚӨҺЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ/ЯЧСМИТЬБЮ?"},
    // The key between left Shift and Z.
    {"us", Level::Shift, u">", {86}},
    {"ru", Level::Plain, u"/", {86}},
    {"kz", Level::Shift, u">", {86}},
};

int PositionVk(unsigned evdev) {
    if (evdev == 86)
        return VK_OEM_102;
    for (size_t i = 0; i < kBlock.size(); ++i)
        if (kBlock[i] == evdev)
            return kBlockVk[i];
    return 0;
}

// Qt's key code of a typed character: Latin letters and other characters as their upper case.
int QtKeyOf(char16_t c) {
    return static_cast<int>(QChar(c).toUpper().unicode());
}

QString Q(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string U(const CString& s) {
    return std::u16string(s.GetString());
}

class KeyboardLayoutTypingTest : public combotest::ComboTest {
protected:
    void SetUp() override {
        combotest::ComboTest::SetUp();
        combo.SetEdit(1, kComboNoClearButton);
        MakeCombo(CRect(10, 10, 390, 30));
        edit.Attach(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10,
                                     40, 380, 22, form.m_hWnd, reinterpret_cast<HMENU>(301), nullptr,
                                     nullptr));
        ASSERT_TRUE(masked.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 70, 390, 92),
                                  &form, 302));
        masked.SetMask(std::u16string(64, u'&').c_str());
        ASSERT_TRUE(grid.Create(&form, CRect(10, 100, 390, 280), 303, 0x50310000));
        grid.Begin();
        grid.RegisterColumn(u"A", 360, 0, 1, 1);
        grid.End();
        Settle();
        surface = platform::wnd::TopLevelSurfaceWidget(form.m_hWnd);
        ASSERT_NE(surface, nullptr);
    }
    void TearDown() override {
        grid.DestroyWindow();
        masked.DestroyWindow();
        edit.DestroyWindow();
        combotest::ComboTest::TearDown();
    }

    void Send(QEvent::Type type, int key, unsigned evdev, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent e(type, key, mods, evdev != 0 ? evdev + 8 : 0, 0, 0,
                    type == QEvent::KeyPress ? text : QString());
        QCoreApplication::sendEvent(surface, &e);
        RunUntilIdle();
    }

    // Presses the modifiers of the level, the key with its text, and lets them go; the key's
    // virtual key is down in GetKeyState while it is held, and up after.
    void TypeKey(unsigned evdev, Level level, char16_t c) {
        const bool shift = level == Level::Shift || level == Level::ShiftAltGr;
        const bool altGr = level == Level::AltGr || level == Level::ShiftAltGr;
        Qt::KeyboardModifiers mods;
        if (shift) {
            Send(QEvent::KeyPress, Qt::Key_Shift, 42, mods, {});
            mods |= Qt::ShiftModifier;
        }
        if (altGr) {
            Send(QEvent::KeyPress, Qt::Key_AltGr, 100, mods, {});
            mods |= Qt::GroupSwitchModifier;
        }
        const int vk = PositionVk(evdev);
        Send(QEvent::KeyPress, QtKeyOf(c), evdev, mods, QString(QChar(c)));
        EXPECT_LT(::GetKeyState(vk), 0) << "virtual key " << vk;
        EXPECT_EQ(::GetKeyState(VK_SHIFT) < 0, shift);
        if (altGr) { // as Windows has it: right Alt with left Ctrl
            EXPECT_TRUE(::GetKeyState(VK_RMENU) < 0 && ::GetKeyState(VK_CONTROL) < 0);
        }
        Send(QEvent::KeyRelease, QtKeyOf(c), evdev, mods, {});
        EXPECT_GE(::GetKeyState(vk), 0);
        if (altGr)
            Send(QEvent::KeyRelease, Qt::Key_AltGr, 100, mods, {});
        if (shift)
            Send(QEvent::KeyRelease, Qt::Key_Shift, 42, mods, {});
        EXPECT_GE(::GetKeyState(VK_CONTROL), 0);
    }

    // The text of each control after typing the row into it from an empty state.
    struct Target {
        const char* name;
        std::function<void()> start;
        std::function<std::u16string()> text;
    };
    std::vector<Target> Targets() {
        return {
            {"edit",
             [this] {
                 edit.SetWindowText(u"");
                 edit.SetFocus();
             },
             [this] {
                 CString s;
                 edit.GetWindowText(s);
                 return U(s);
             }},
            {"masked edit",
             [this] {
                 masked.SetInputData(u"");
                 masked.SetFocus();
                 masked.SetSel(0, 0);
             },
             [this] {
                 std::u16string s = U(masked.GetInputData());
                 s.erase(s.find_last_not_of(u' ') + 1);
                 return s;
             }},
            {"combo",
             [this] {
                 combo.SetWindowText(u"");
                 combo.GetEditPart()->SetFocus();
             },
             [this] {
                 CString s;
                 combo.GetEditPart()->GetWindowText(s);
                 return U(s);
             }},
            {"grid cell",
             [this] {
                 grid.OnCloseEdit(1);
                 grid.SelectItem(0, 0);
                 grid.SetFocus();
             },
             [this] {
                 CString s;
                 if (grid.GetEditor() != nullptr)
                     grid.GetEditor()->GetWindowText(s);
                 return U(s);
             }},
        };
    }

    CWnd edit;
    COXMaskedEdit masked;
    CGridCtrl grid;
    QWidget* surface = nullptr;
};

TEST_F(KeyboardLayoutTypingTest, EveryKeyOfEachLayoutTypesItsCharacterIntoEachControl) {
    // The table holds all 66 letters of the Russian alphabet.
    std::u16string russian;
    for (const Row& r : kRows)
        if (std::string(r.layout) == "ru")
            for (char16_t c : r.text)
                if (QChar(c).isLetter())
                    russian += c;
    EXPECT_EQ(russian.size(), 66u);
    for (Target& t : Targets()) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(t.name) + " " + row.layout + " level " +
                         std::to_string(static_cast<int>(row.level)));
            const std::vector<unsigned>& keys = row.keys.empty() ? kBlock : row.keys;
            ASSERT_EQ(keys.size(), row.text.size());
            t.start();
            RunUntilIdle();
            for (size_t i = 0; i < keys.size(); ++i)
                TypeKey(keys[i], row.level, row.text[i]);
            EXPECT_EQ(Q(t.text()).toStdString(), Q(row.text).toStdString());
        }
    }
}

// Ctrl with a letter's key is the control character of the key's position under any layout: Ctrl+C,
// Ctrl+V of the Russian layout copy and paste.
TEST_F(KeyboardLayoutTypingTest, CtrlWithAKeyOfARussianLayoutGivesTheControlCharacterOfItsPosition) {
    platform::SetClipboardMirroring(false);
    edit.SetWindowText(u"съешь");
    edit.SetFocus();
    RunUntilIdle();
    auto ctrlKey = [this](unsigned evdev, char16_t c) {
        Send(QEvent::KeyPress, Qt::Key_Control, 29, {}, {});
        Send(QEvent::KeyPress, QtKeyOf(c), evdev, Qt::ControlModifier, QString(QChar(c)));
        Send(QEvent::KeyRelease, QtKeyOf(c), evdev, Qt::ControlModifier, {});
        Send(QEvent::KeyRelease, Qt::Key_Control, 29, Qt::ControlModifier, {});
    };
    ctrlKey(30, u'ф'); // A: select all
    ctrlKey(46, u'с'); // C: copy
    edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), -1);
    ctrlKey(47, u'м'); // V: paste
    CString s;
    edit.GetWindowText(s);
    EXPECT_EQ(Q(U(s)).toStdString(), "съешьсъешь");
    platform::ResetClipboard();
}

// A key the desktop types with no position and no known key code (xdotool's spare key code, an
// emoji), a key of the typing block that types a character outside the BMP, and an input method's
// commit: every UTF-16 unit arrives, surrogate pairs as two, in the controls that take them (a mask
// of "&" takes no surrogates).
TEST_F(KeyboardLayoutTypingTest, TextWithoutAKnownKeyAndInputMethodCommitsArriveWhole) {
    for (Target& t : Targets()) {
        if (std::string(t.name) == "masked edit")
            continue;
        SCOPED_TRACE(t.name);
        t.start();
        RunUntilIdle();
        Send(QEvent::KeyPress, 0, 0, {}, QStringLiteral(u"ә"));
        Send(QEvent::KeyRelease, 0, 0, {}, {});
        Send(QEvent::KeyPress, 0x1F600, 247, {}, Q(u"😀")); // evdev 247: past the keyboard's block
        Send(QEvent::KeyRelease, 0x1F600, 247, {}, {});
        Send(QEvent::KeyPress, 0x1F642, 30, {}, Q(u"🙂")); // a layout's own character on A's key
        EXPECT_LT(::GetKeyState('A'), 0);
        Send(QEvent::KeyRelease, 0x1F642, 30, {}, {});
        QInputMethodEvent commit;
        commit.setCommitString(Q(u"ёЖ🙂"));
        QCoreApplication::sendEvent(surface, &commit);
        RunUntilIdle();
        EXPECT_EQ(Q(t.text()).toStdString(), Q(u"ә😀🙂ёЖ🙂").toStdString());
    }
}

// Paste and copy through the desktop's clipboard keep every character: the whole Russian alphabet,
// "ё" and a character outside the Basic Multilingual Plane; Ctrl+V, Shift+Insert and WM_PASTE.
TEST_F(KeyboardLayoutTypingTest, PasteAndCopyKeepEveryRussianLetterAndAnEmoji) {
    const std::u16string text = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ё 😀";
    platform::SetClipboardMirroring(true);
    struct Way {
        const char* name;
        std::function<void()> paste;
    };
    const Way ways[] = {
        {"Ctrl+V",
         [this] {
             Send(QEvent::KeyPress, Qt::Key_Control, 29, {}, {});
             Send(QEvent::KeyPress, Qt::Key_V, 47, Qt::ControlModifier, QStringLiteral("\x16"));
             Send(QEvent::KeyRelease, Qt::Key_V, 47, Qt::ControlModifier, {});
             Send(QEvent::KeyRelease, Qt::Key_Control, 29, Qt::ControlModifier, {});
         }},
        {"Shift+Insert",
         [this] {
             Send(QEvent::KeyPress, Qt::Key_Shift, 42, {}, {});
             Send(QEvent::KeyPress, Qt::Key_Insert, 110, Qt::ShiftModifier, {});
             Send(QEvent::KeyRelease, Qt::Key_Insert, 110, Qt::ShiftModifier, {});
             Send(QEvent::KeyRelease, Qt::Key_Shift, 42, Qt::ShiftModifier, {});
         }},
        {"WM_PASTE", [this] { ::SendMessage(::GetFocus(), WM_PASTE, 0, 0); }},
    };
    for (const Way& way : ways) {
        for (CWnd* w : {&edit, static_cast<CWnd*>(combo.GetEditPart())}) {
            SCOPED_TRACE(way.name);
            QGuiApplication::clipboard()->setText(Q(text));
            w->SetWindowText(u"");
            w->SetFocus();
            RunUntilIdle();
            way.paste();
            RunUntilIdle();
            CString s;
            w->GetWindowText(s);
            EXPECT_EQ(Q(U(s)).toStdString(), Q(text).toStdString());
            // Copying gives it back to the desktop.
            QGuiApplication::clipboard()->setText(QStringLiteral("-"));
            w->SendMessage(EM_SETSEL, 0, -1);
            w->SendMessage(WM_COPY, 0, 0);
            RunUntilIdle();
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Q(text).toStdString());
        }
    }
    platform::ResetClipboard();
}

// The layer's current layout follows the desktop's where Qt tells it (its input method's locale).
TEST_F(KeyboardLayoutTypingTest, TheCurrentLayoutFollowsTheDesktopsLayout) {
    edit.SetFocus();
    RunUntilIdle();
    EXPECT_TRUE(platform::FollowDesktopLayout(u"uk_UA"));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(::GetKeyboardLayout(0)) & 0xFFFFFFFF, 0x04220422u);
    EXPECT_TRUE(platform::FollowDesktopLayout(u"ru"));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(::GetKeyboardLayout(0)) & 0xFFFF, 0x0419u);
    WCHAR name[KL_NAMELENGTH];
    ASSERT_TRUE(::GetKeyboardLayoutName(name));
    EXPECT_EQ(std::u16string(name), u"00000419");
    HKL list[8];
    const int n = ::GetKeyboardLayoutList(8, list);
    EXPECT_GE(n, 2);
    EXPECT_FALSE(platform::FollowDesktopLayout(u"xx_XX"));
    platform::ResetKeyboardLayouts();
}

} // namespace
