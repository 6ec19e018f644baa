// The layer's list view "SysListView32" in report view, 460 x 320 with four columns: an owner-data
// list (texts made on request by the parent, nothing stored) repainted whole, a page down with the
// keyboard, and a jump of the scroll thumb, each painted at once; and filling a list of its own
// item by item. The owner-data list asks only for the rows it shows, so the times and the texts
// asked per paint ("texts") stay flat from 100 000 to 1 000 000 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/test/TestDriver.h"

namespace {

// Times the list view by sending it window messages and forcing the paint inside the loop. A Scene
// creates a host window with HostProc and a report list as its child; an owner-data list then asks
// the host for each text by WM_NOTIFY, and HostProc writes it into the buffer the list supplies.
// The count is global because a window procedure is handed no benchmark object. The repaint and
// page-down loops zero it before their message and read it after UpdateWindow; the insert
// benchmark uses a list that stores its items and needs no such answers.
long g_texts = 0;

LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        // Every request counts, even one whose mask does not ask for text.
        ++g_texts;
        if ((info->item.mask & LVIF_TEXT) != 0 && info->item.pszText != nullptr &&
            info->item.cchTextMax > 0) {
            const std::string text =
                std::to_string(info->item.iItem) + "." + std::to_string(info->item.iSubItem);
            // One place is kept for the closing zero: row 123456, column 2 gives "123456.2", which
            // a buffer of 5 cuts to "1234". The check above that cchTextMax is positive keeps this
            // subtraction from wrapping to a huge size.
            const size_t n = std::min(text.size(), static_cast<size_t>(info->item.cchTextMax - 1));
            for (size_t i = 0; i < n; ++i)
                info->item.pszText[i] = static_cast<char16_t>(text[i]);
            info->item.pszText[n] = 0;
        }
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

struct Scene {
    HWND host = nullptr;
    HWND list = nullptr;
    // The style is added to the common ones, and rows matters only together with LVS_OWNERDATA.
    Scene(DWORD style, int rows) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::test::BeginTest(nullptr);
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &HostProc;
        wc.lpszClassName = u"ListViewBenchHost";
        RegisterClassEx(&wc);
        host = CreateWindowEx(0, u"ListViewBenchHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 340, nullptr,
                              nullptr, nullptr, nullptr);
        list = CreateWindowEx(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | style,
                              10, 10, 460, 320, host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)),
                              nullptr, nullptr);
        for (const char16_t* title : {u"Клиент", u"Код", u"Визит", u"Пункт"}) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<LPWSTR>(title);
            column.cx = 140;
            // Index 99 is past the last column, so each title is appended and the order of the
            // array is kept.
            SendMessage(list, LVM_INSERTCOLUMNW, 99, reinterpret_cast<LPARAM>(&column));
        }
        // An owner-data list is only told how many rows it has; no item is inserted.
        if ((style & LVS_OWNERDATA) != 0)
            SendMessage(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows), 0);
        SetFocus(list);
        platform::test::RunUntilIdle();
    }
    ~Scene() {
        // Destroying the host also destroys the list, its child.
        DestroyWindow(host);
        platform::test::EndTest();
    }
};

void BM_OwnerDataRepaint(benchmark::State& state) {
    Scene scene(LVS_OWNERDATA, static_cast<int>(state.range(0)));
    long texts = 0;
    for (auto _ : state) {
        g_texts = 0;
        InvalidateRect(scene.list, nullptr, TRUE);
        UpdateWindow(scene.list);
        texts = g_texts;
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_OwnerDataRepaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_OwnerDataPageDown(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Scene scene(LVS_OWNERDATA, rows);
    long texts = 0;
    for (auto _ : state) {
        g_texts = 0;
        SendMessage(scene.list, WM_KEYDOWN, VK_NEXT, 0);
        UpdateWindow(scene.list);
        texts = g_texts;
        // With 100 000 rows, a top row of 99 900 or more sends the list home, so later page downs
        // still scroll. The texts of this page have been read by then.
        if (SendMessage(scene.list, LVM_GETTOPINDEX, 0, 0) >= rows - 100)
            SendMessage(scene.list, WM_KEYDOWN, VK_HOME, 0);
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_OwnerDataPageDown)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_OwnerDataThumbJump(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Scene scene(LVS_OWNERDATA, rows);
    int pos = 0;
    for (auto _ : state) {
        // Steps run 9973, 19946 and so on to 59838, then wrap to 9811. The position stays below
        // 65536, so MAKEWPARAM does not cut it, and neighbouring jumps are at least 9973 apart.
        pos = (pos + 9973) % 60000; // the message's 16 bits
        SendMessage(scene.list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
        UpdateWindow(scene.list);
    }
}
BENCHMARK(BM_OwnerDataThumbJump)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_InsertItems(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new Scene per iteration gives an empty list each time, so window setup and teardown
        // are part of the time and of the items per second.
        Scene scene(0, 0);
        for (int i = 0; i < rows; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            // The index equals the number of items already in the list, so each insert appends.
            item.iItem = i;
            item.pszText = const_cast<LPWSTR>(u"Клиент");
            SendMessage(scene.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        UpdateWindow(scene.list);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_InsertItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
