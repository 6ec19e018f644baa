// The owner-drawn menu look on a context menu of the size the forms build (40 items, a sub-menu):
// preparing it, which happens every time it opens, and drawing one item, which happens on every
// selection change. Widths are measured once per preparation, so drawing should not grow with the
// number of items.
#include <benchmark/benchmark.h>

#include <string>

#include "pelmarlib/app/CXMenu.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"

namespace {

HMENU MakeMenu(int items) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    for (int i = 0; i < items; ++i) {
        const std::u16string text = u"&Команда номер " + std::u16string(1, u'0' + i % 10) + u"\tCtrl+" +
                                    std::u16string(1, u'A' + i % 26);
        AppendMenu(i % 2 == 0 ? menu : sub, i % 7 == 0 ? MF_SEPARATOR : MF_STRING,
                   static_cast<UINT_PTR>(1000 + i), text.c_str());
    }
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&Ещё");
    return menu;
}

void BM_PrepareContextMenu(benchmark::State& state) {
    platform::test::BeginTest(nullptr);
    HMENU menu = MakeMenu(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    }
    DestroyMenu(menu);
    CXMenu::ResetRegistries();
    platform::test::EndTest();
}
BENCHMARK(BM_PrepareContextMenu)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_DrawMenuItem(benchmark::State& state) {
    platform::test::BeginTest(nullptr);
    HMENU menu = MakeMenu(static_cast<int>(state.range(0)));
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 300, 30);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_DATA;
    GetMenuItemInfo(menu, 2, TRUE, &mii);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = GetMenuItemID(menu, 2);
    dis.itemState = ODS_SELECTED;
    dis.hwndItem = reinterpret_cast<HWND>(menu);
    dis.hDC = dc;
    dis.rcItem = RECT{0, 3, 300, 27};
    dis.itemData = mii.dwItemData;
    for (auto _ : state) {
        CXMenu::OnDrawItem(&dis, nullptr);
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    DestroyMenu(menu);
    CXMenu::ResetRegistries();
    platform::test::EndTest();
}
BENCHMARK(BM_DrawMenuItem)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
