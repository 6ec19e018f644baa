/*
 * Checks loading, activating, listing and unloading keyboard layouts through the Win32 calls.
 * Handles are compared as integers, and WM_INPUTLANGCHANGE is looked up in the fixture's log to
 * see which window hears of a change. Expectations allow for the user's default language, which
 * decides the layout a test starts with.
 */
#include "platform/win/input/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/locale/LocaleApi.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

using KeyboardLayoutTest = wintest::WinTest;

ULONG_PTR Value(HKL h) {
    return reinterpret_cast<ULONG_PTR>(h);
}

// Asks for the count with a null buffer first, then fetches that many handles.
std::vector<ULONG_PTR> List() {
    std::vector<HKL> list(static_cast<size_t>(GetKeyboardLayoutList(0, nullptr)));
    GetKeyboardLayoutList(static_cast<int>(list.size()), list.data());
    std::vector<ULONG_PTR> out;
    for (HKL h : list) {
        out.push_back(Value(h));
    }
    return out;
}

TEST_F(KeyboardLayoutTest, StartsWithTheUserLanguage) {
    // The low word of a handle is the language and the high word the layout. For a plain layout
    // both are the same, so language 0x0409 gives 0x04090409.
    const ULONG_PTR lang = GetUserDefaultLangID();
    EXPECT_EQ(Value(GetKeyboardLayout(0)), (lang << 16) | lang);
    EXPECT_EQ(List(), std::vector<ULONG_PTR>{(lang << 16) | lang});
}

TEST_F(KeyboardLayoutTest, LoadingAndActivatingTellTheFocusWindow) {
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND edit = Child(top, 1);
    SetFocus(edit);
    // Starts from the US layout whatever the user's language, so that the first row below is a
    // real change.
    ActivateKeyboardLayout(LoadKeyboardLayoutW(u"00000409", 0), 0);
    log.clear();

    // The rows run in order and each starts from the layout the previous one left. charset is
    // compared only where changes is true. The last row is a variant layout: its low word is still
    // language 0x0419, but the high word is 0xF001 instead of the language repeated.
    const struct {
        const char16_t* name;
        UINT flags;
        ULONG_PTR hkl;
        bool changes;
        WPARAM charset;
    } cases[] = {
        {u"00000419", KLF_ACTIVATE | KLF_SETFORPROCESS, 0x04190419, true, 204},
        {u"00000419", KLF_ACTIVATE, 0x04190419, false, 0}, // already current
        {u"00000409", 0, 0x04090409, false, 0},            // loaded, not activated
        {u"00000409", KLF_ACTIVATE, 0x04090409, true, 0},
        {u"00010419", KLF_ACTIVATE, 0xF0010419, true, 204},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(Value(LoadKeyboardLayoutW(c.name, c.flags)), c.hkl);
        const auto seen = Find(WM_INPUTLANGCHANGE);
        ASSERT_EQ(seen.size(), c.changes ? 1u : 0u);
        if (c.changes) {
            EXPECT_EQ(seen[0].hwnd, edit);
            EXPECT_EQ(seen[0].wParam, c.charset);
            EXPECT_EQ(static_cast<ULONG_PTR>(seen[0].lParam), c.hkl);
            EXPECT_EQ(Value(GetKeyboardLayout(0)), c.hkl);
        }
    }
    // KL_NAMELENGTH is 9, eight digits and the terminating null.
    char16_t name[KL_NAMELENGTH];
    ASSERT_TRUE(GetKeyboardLayoutNameW(name));
    EXPECT_EQ(std::u16string(name), u"00010419");
}

TEST_F(KeyboardLayoutTest, ActivationWalksTheListAndRefusesStrangers) {
    const HKL first = GetKeyboardLayout(0);
    const HKL ru = LoadKeyboardLayoutW(u"00000419", 0);
    const HKL en = LoadKeyboardLayoutW(u"00000409", 0);
    const std::vector<ULONG_PTR> list = List();
    // Two is the least possible, since the starting layout may itself be one of the two loaded
    // here.
    ASSERT_GE(list.size(), 2u);
    // Whatever the default language, every load is in the list once.
    EXPECT_EQ(std::count(list.begin(), list.end(), Value(ru)), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), Value(en)), 1);

    // Activation returns the layout that was current before, so each call confirms the one before
    // it.
    EXPECT_EQ(ActivateKeyboardLayout(ru, 0), first);
    EXPECT_EQ(ActivateKeyboardLayout(en, 0), ru);
    ActivateKeyboardLayout(HKL_NEXT, 0);
    ActivateKeyboardLayout(HKL_PREV, 0);
    EXPECT_EQ(GetKeyboardLayout(0), en);
    // This layout was not loaded here: activation must return null and leave the current one
    // alone.
    EXPECT_EQ(ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<ULONG_PTR>(0x04070407)), 0), nullptr);
    EXPECT_EQ(GetKeyboardLayout(0), en);

    EXPECT_FALSE(UnloadKeyboardLayout(en)); // current
    // When ru is also the starting layout, either result of unloading it is accepted.
    EXPECT_TRUE(UnloadKeyboardLayout(ru) || Value(ru) == Value(first));
    HKL shown[1] = {};
    EXPECT_EQ(GetKeyboardLayoutList(1, shown), 1);
}

TEST_F(KeyboardLayoutTest, MalformedNamesAreRefused) {
    const HKL before = GetKeyboardLayout(0);
    for (const char16_t* bad : {u"419", u"0000041", u"000004190", u"0000041G", u"00000000", u"0000FFFF"}) {
        // Cleared on each round, so an error left by the previous name cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(LoadKeyboardLayoutW(bad, KLF_ACTIVATE), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(LoadKeyboardLayoutW(nullptr, KLF_ACTIVATE), nullptr);
    EXPECT_EQ(GetKeyboardLayout(0), before);
    // Lower-case digits are hexadecimal too.
    EXPECT_EQ(Value(LoadKeyboardLayoutW(u"0000043f", 0)), 0x043F043Fu);
}

} // namespace
