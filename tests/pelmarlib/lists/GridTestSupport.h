#pragma once
// A grid on a pop-up host for the grid tests: the host records the grid's notifications (code, row,
// column) and holds a second window to take the focus away; the grid counts the changes it reports.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace gridtest {

constexpr UINT kGridID = 100;
constexpr DWORD kGridStyle = 0x50310000;

struct GridNote {
    UINT code;
    int row;
    int column;
};

class GridHost : public CWnd {
public:
    std::vector<GridNote> notes;
    int retryAnswers = 0;    // how many refusals to answer with "try again"
    bool dialogKeys = false; // Tab, Enter and Escape go through dialog navigation, as in a form

    BOOL PreTranslateMessage(MSG* pMsg) override { return dialogKeys && PreTranslateInput(pMsg); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            if (nm->idFrom == kGridID && (nm->code == gnEndEdit || nm->code == gnValueRefused)) {
                auto* g = reinterpret_cast<GRIDNMHDR*>(lParam);
                notes.push_back({nm->code, g->nRow, g->nColumn});
                if (nm->code == gnValueRefused && retryAnswers > 0) {
                    --retryAnswers;
                    g->bRetry = 1;
                }
                return 0;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

template <class Base> class Recording : public Base {
public:
    std::vector<std::pair<int, int>> changed;
    void OnItemChanged(int nRow, int nColumn) override {
        changed.emplace_back(nRow, nColumn);
        Base::OnItemChanged(nRow, nColumn);
    }
    using Base::GetMouseOver;
};

template <class Grid = Recording<CGridCtrl>> class GridFixtureT : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        platform::SetClipboardMirroring(false);
        ASSERT_TRUE(
            host.CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 340), nullptr, 0));
        ASSERT_TRUE(other.CreateEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   CRect(470, 10, 510, 30), &host, 200));
        ASSERT_TRUE(grid.Create(&host, CRect(10, 10, 460, 330), kGridID, kGridStyle));
    }
    void TearDown() override {
        if (grid.GetSafeHwnd() != nullptr)
            grid.DestroyWindow();
        other.DestroyWindow();
        host.DestroyWindow();
        platform::ResetClipboard();
        AfxTest::TearDown();
    }
    // Columns "A", "B", "C" of 80 pixels; the definitions are set up before End creates row 0.
    void Declare(int nColumns = 3, const std::function<void()>& configure = {}) {
        grid.Begin();
        for (int i = 0; i < nColumns; ++i) {
            const char16_t caption[2] = {static_cast<char16_t>(u'A' + i), 0};
            grid.RegisterColumn(caption, 80, 0, 1, static_cast<UINT>(i + 1));
        }
        if (configure)
            configure();
        grid.End();
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    CString Text(int row, int column) {
        CItemData* p = grid.ItemsMapGetItemData(row, column, 0);
        return p != nullptr ? p->GetText() : CString(u"<none>");
    }
    void Focus() {
        grid.SetFocus();
        platform::test::RunUntilIdle();
    }
    // Keys through the input queue, so the pump's pre-translation sees them as a user's keys.
    static void Press(int vk) {
        platform::test::PressKey(vk);
        platform::test::RunUntilIdle();
    }
    static void Type(const char16_t* text) {
        platform::test::TypeText(text);
        platform::test::RunUntilIdle();
    }
    CString EditorText() {
        CString s;
        if (grid.GetEditor() != nullptr)
            grid.GetEditor()->GetWindowText(s);
        return s;
    }
    bool SavePicture(const char* name) {
        platform::test::RunUntilIdle();
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        ExpectDrawnWindowSound(host.m_hWnd);
        return platform::SaveTopLevelWindowPng(host.m_hWnd, (out / name).string().c_str());
    }

    CPelmarApp app;
    GridHost host;
    CWnd other;
    Grid grid;
};

using GridFixture = GridFixtureT<>;

} // namespace gridtest
