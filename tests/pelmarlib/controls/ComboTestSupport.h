#pragma once
// Combo tests: a form (a window with the extended co-window) that records the combo's notifications
// to its parent, a data-bound combo on it, and helpers for typing, keys, the deferred reloads and a
// picture of the form with its open drop-down.

#include <filesystem>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/controls/CxComboListPopups.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace combotest {

constexpr UINT kComboID = 300;

inline std::string U8(const CString& s) {
    return s.ToUtf8();
}

// The top-level windows painted over each other on white, in the order given, into the picture
// folder; each is first checked as a person sees it.
inline void SaveWindowsPicture(const std::vector<HWND>& windows, const char* pszName) {
    CRect all;
    for (HWND h : windows) {
        ExpectDrawnWindowSound(h);
        CRect r;
        ::GetWindowRect(h, &r);
        all.UnionRect(all.IsRectEmpty() ? r : all, r);
    }
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, all.Width(), all.Height());
    HBITMAP old = ::SelectObject(mem, bmp);
    ::PatBlt(mem, 0, 0, all.Width(), all.Height(), WHITENESS);
    for (HWND h : windows) {
        std::vector<COLORREF> px;
        SIZE size{};
        if (!platform::GrabTopLevelWindowPixels(h, px, size))
            continue;
        CRect r;
        ::GetWindowRect(h, &r);
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                ::SetPixelV(
                    mem, r.left - all.left + x, r.top - all.top + y,
                    px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)]);
    }
    ::SelectObject(mem, old);
    EXPECT_TRUE(platform::gdi::SaveBitmapPng(bmp, (statictest::PictureFolder() / pszName).string()));
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
}

// The open drop-down hangs from the combo's lower left corner, as wide as the combo at least.
inline ::testing::AssertionResult HangsUnder(HWND drop, HWND combo) {
    CRect d, c;
    ::GetWindowRect(drop, &d);
    ::GetWindowRect(combo, &c);
    if (d.left == c.left && d.top >= c.bottom - 1 && d.top <= c.bottom + 2 && d.Width() >= c.Width())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "drop-down at (" << d.left << ", " << d.top << ") " << d.Width() << " wide, the combo ("
           << c.left << ", " << c.bottom << ") " << c.Width() << " wide";
}

// The windows' rectangles follow each other from left to right without overlapping.
inline ::testing::AssertionResult LeftToRight(const std::vector<CWnd*>& windows) {
    for (size_t i = 1; i < windows.size(); ++i) {
        if (windows[i - 1] == nullptr || windows[i] == nullptr)
            return ::testing::AssertionFailure() << "window " << i << " is missing";
        CRect a, b;
        windows[i - 1]->GetWindowRect(&a);
        windows[i]->GetWindowRect(&b);
        if (!windows[i]->IsWindowVisible() || b.left < a.right)
            return ::testing::AssertionFailure()
                   << "window " << i << " at " << b.left << ", the one before ends at " << a.right;
    }
    return ::testing::AssertionSuccess();
}

// The fixture for any combo of the library; the data-bound combo by default.
template <class Combo = CxComboList> class ComboTestT : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
        form.ShowWindow(SW_SHOW);
        handlers[form.m_hWnd] = [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_COMMAND && LOWORD(w) == kComboID && l != 0)
                notes.push_back(HIWORD(w));
            if (m == WM_XCOMMAND)
                xcommands.push_back(static_cast<UINT>(w));
            return std::nullopt;
        };
    }
    void TearDown() override {
        if (combo.GetSafeHwnd() != nullptr)
            combo.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    void MakeCombo(CRect rect = CRect(10, 10, 210, 30)) {
        ASSERT_TRUE(combo.Create(&form, rect, kComboID));
        combo.SetCoParent(&form);
        form.SetModify(0);
    }
    void Fill(std::initializer_list<std::pair<long, const char16_t*>> elements) {
        for (const auto& [id, text] : elements)
            combo.AddElement(id, text);
    }
    // Text typed into the edit part, as the user types it (the drop-down opens or searches).
    void Type(LPCWSTR pszText) { combo.GetEditPart()->SetWindowText(pszText); }
    void Key(UINT vk) { combo.GetEditPart()->SendMessage(WM_KEYDOWN, vk, 0); }
    std::string Text() {
        CString s;
        combo.GetWindowText(s);
        return U8(s);
    }
    CWnd* DropWnd() { return combo.GetList() != nullptr ? combo.GetList()->GetCtrlWnd() : nullptr; }
    CRect DropRect() {
        CRect r;
        if (CWnd* pWnd = DropWnd())
            pWnd->GetWindowRect(&r);
        return r;
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    // The form with the drop-down over it, as a person sees them.
    void SavePicture(const char* pszName) {
        std::vector<HWND> windows{form.m_hWnd};
        if (CWnd* pDrop = DropWnd())
            windows.push_back(pDrop->m_hWnd);
        SaveWindowsPicture(windows, pszName);
    }

    CPelmarApp app;
    cowndtest::CCoTestForm form;
    Combo combo;
    std::vector<UINT> notes;
    std::vector<UINT> xcommands;
};

using ComboTest = ComboTestT<>;

} // namespace combotest
