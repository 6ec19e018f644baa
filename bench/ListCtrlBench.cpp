// The list base over a synthetic item source (texts made on request, nothing stored): a reload and
// a full repaint of a 440 x 300 list of 20 columns, the first paint of a new list, and one page
// scrolled. The list asks only for the rows it draws, so the times and the item calls per paint
// ("texts") stay flat from 10 000 to 1 000 000 rows, and the memory the list adds ("listKB", the
// resident size a list of that many rows adds) does not grow with the row count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/ResidentMemory.h"
#include "pelmarlib/lists/CxListCtrlBase.h"
#include "platform/win/test/TestDriver.h"

namespace {

// Measures what a virtual list costs to draw by driving its window with messages. A Scene opens
// the test session, puts a SyntheticList in a host window, registers the columns and drains the
// queue, so timed loops do not inherit setup work. Cell texts come through IMGetItemText, which
// counts each call in texts. The reload and scroll loops zero that counter, send one message,
// force the paint and read it back, so the published figure is the last iteration's, not a sum.
constexpr int kColumns = 20;

class SyntheticList : public CxListCtrlBase {
public:
    explicit SyntheticList(int nRows) : m_nRows(nRows) {}
    long texts = 0;
    int IMGetItemCount() override { return m_nRows; }
    long IMGetItemID(int nPos) override { return nPos + 1; }
    // An ID is the position plus one: with 10 000 rows, ID 10 000 gives position 9 999, while 0
    // and 10 001 give -1.
    int IMGetItemPos(long nID) override {
        return nID >= 1 && nID <= m_nRows ? static_cast<int>(nID - 1) : -1;
    }
    int IMInsertItem(int, LPCWSTR, long*) override { return -1; }
    int IMDeleteItem(int) override { return 0; }
    void IMSetItemText(int, int, LPCWSTR) override {}
    void IMGetItemText(int nPos, int nColumn, CxString& sText) override {
        ++texts;
        sText.Format(u"%d.%d", nPos, nColumn);
    }
    void IMSetItemData(int, int, DWORD) override {}
    DWORD IMGetItemData(int, int) override { return 0; }
    DWORD IMGetItemDrawStyle(int, int) override { return DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS; }
    void IMSetItemImage(int, int, int) override {}
    int IMGetItemImage(int, int) override { return -1; }
    INPLACED* IMGetInplaceObjectRuntime(int, int) override { return nullptr; }
    int IMGetInplaceObjectRuntimeCount(int) override { return 0; }
    INPLACED* IMAddInplaceObjectRuntime(int, LPCWSTR, CRuntimeClass*) override { return nullptr; }
    // Only the upper end is refused. A negative position is stored as no selection, so
    // IMSelectItemID with an unknown ID clears the selection and still returns 1.
    int IMSelectItem(int nPos) override {
        if (nPos >= m_nRows)
            return 0;
        m_nSelected = nPos;
        return 1;
    }
    int IMSelectItemID(long nID) override { return IMSelectItem(IMGetItemPos(nID)); }
    int IMGetSelectedItem() override { return m_nSelected; }
    long IMGetSelectedID() override { return m_nSelected < 0 ? -1 : m_nSelected + 1; }

private:
    int m_nRows;
    int m_nSelected = -1;
};

struct Scene {
    CWnd host;
    std::unique_ptr<SyntheticList> list;
    explicit Scene(int nRows) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::test::BeginTest(nullptr);
        host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 460, 320),
                      nullptr, 0);
        list = std::make_unique<SyntheticList>(nRows);
        list->Create(&host, CRect(10, 10, 450, 310), 100, 0x50310000);
        list->Begin();
        // Twenty columns of 60 make 1200 against a list 440 wide, so before any sideways scroll at
        // most eight are in view, the eighth cut off.
        for (int c = 0; c < kColumns; ++c) {
            CString caption;
            caption.Format(u"Колонка %d", c + 1);
            list->RegisterColumn(caption, 60, DT_LEFT, 1, static_cast<UINT>(c + 1));
        }
        list->End();
        Settle();
    }
    ~Scene() {
        // Members are destroyed only after this body ends, so the list is freed by hand to be gone
        // before its host and before EndTest.
        list->DestroyWindow();
        list.reset();
        host.DestroyWindow();
        platform::test::EndTest();
    }
    static void Settle() {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
    }
    void Repaint() {
        // Invalidate only marks the area; UpdateWindow paints before it returns, which keeps the
        // drawing inside the timed iteration.
        list->Invalidate(FALSE);
        list->UpdateWindow();
    }
};

void BM_ReloadAndRepaint(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    long texts = 0;
    for (auto _ : state) {
        scene.list->texts = 0;
        scene.list->SendMessage(WM_RELOADDATA, rlfItems, 0);
        scene.Repaint();
        texts = scene.list->texts;
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_ReloadAndRepaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State& state) {
    long added = 0;
    for (auto _ : state) {
        // The Scene lives inside the loop, so creating and tearing down the windows is timed too.
        // The second reading is taken while the list still exists.
        const long before = bench::ResidentKB();
        Scene scene(static_cast<int>(state.range(0)));
        scene.Repaint();
        added = bench::ResidentKB() - before;
    }
    state.counters["listKB"] = static_cast<double>(added);
}
BENCHMARK(BM_FirstPaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    scene.list->SetFocus();
    scene.list->SelectItemByPos(0);
    long texts = 0;
    for (auto _ : state) {
        scene.list->texts = 0;
        scene.list->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
        scene.list->UpdateWindow();
        texts = scene.list->texts;
        // Returns to the top near the end, from position 9 900 of 10 000, so that page downs keep
        // having rows to scroll to.
        if (scene.list->GetSelectedItem() >= static_cast<int>(state.range(0)) - 100)
            scene.list->SelectItemByPos(0);
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_ScrollOnePage)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
