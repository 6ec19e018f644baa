// The check of a window as drawn, on small windows each made to break one of its rules.

#include "tests/support/ControlLayout.h"

#include <functional>
#include <map>

#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

using platform::test::RunUntilIdle;

// A window that fills its client area (or only its left half) and draws one text with a format.
struct Probe {
    // Empty text means that nothing is drawn over the fill.
    std::u16string text;
    UINT format = DT_LEFT;
    bool half = false;
};
std::map<HWND, Probe> g_probes;

LRESULT CALLBACK ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Claims that the background is erased without painting it, so whatever WM_PAINT leaves out
    // really stays unpainted.
    if (m == WM_ERASEBKGND)
        return 1;
    if (m != WM_PAINT)
        return DefWindowProc(h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    const Probe& probe = g_probes[h];
    // Only the fill is halved; the text is still laid out in the full client area.
    RECT fill = rc;
    if (probe.half)
        fill.right /= 2;
    FillRect(dc, &fill, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (!probe.text.empty())
        DrawText(dc, probe.text.c_str(), -1, &rc, probe.format);
    EndPaint(h, &ps);
    return 0;
}

// A header that draws its captions itself, a word a line by TextOut (as a header laying its
// captions out as HTML does), so that no DrawText of it is recorded.
WNDPROC g_headerProc = nullptr;
// Replaces only the painting and leaves all other messages to the header's original procedure,
// which must be saved in g_headerProc first.
LRESULT CALLBACK OwnHeaderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m != WM_PAINT)
        return CallWindowProc(g_headerProc, h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    char16_t text[128]{};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    // Asks the original procedure for the caption of the first column, the only one drawn here.
    CallWindowProc(g_headerProc, h, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    std::u16string caption(text);
    int y = 2;
    // Each pass draws one word and moves down 14 pixels. For "Достопримечательность района" the
    // first word spans 0 to 21 and is drawn at y 2; the second starts at 22 and is drawn at y 16.
    // Its end, 28, puts the next start past the text, which ends the loop.
    for (size_t start = 0; start < caption.size(); y += 14) {
        size_t end = caption.find(u' ', start);
        if (end == std::u16string::npos)
            end = caption.size();
        TextOut(dc, 5, y, caption.c_str() + start, static_cast<int>(end - start));
        start = end + 1;
    }
    EndPaint(h, &ps);
    return 0;
}

class DrawnWindowSoundTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &ProbeProc;
        wc.lpszClassName = u"DrawnProbe";
        ASSERT_NE(RegisterClassEx(&wc), 0);
        top = Make(nullptr, WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override {
        // Handles can be reused by later windows, so entries must not outlive the test.
        g_probes.clear();
        WinTest::TearDown();
    }

    // Creates a window from corner coordinates, not from a size. For a child the menu argument
    // carries its id, so each gets a fresh number; a top-level window gets no menu.
    HWND Make(HWND parent, DWORD style, RECT r, Probe probe = {}, const char16_t* cls = u"DrawnProbe",
              const char16_t* text = u"") {
        HWND h =
            CreateWindowEx(0, cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           parent != nullptr ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(++ids)) : nullptr,
                           nullptr, nullptr);
        SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        // Compares the characters and not the pointers, as equal literals need not share an
        // address. Only probe windows get an entry, since no other class reads the map.
        if (cls == std::u16string_view(u"DrawnProbe"))
            g_probes[h] = std::move(probe);
        return h;
    }
    HWND Control(const char16_t* cls, DWORD style, const char16_t* text, RECT r) {
        return Make(top, WS_CHILD | WS_VISIBLE | style, r, {}, cls, text);
    }

    std::string Faults() {
        // Pending paints must be finished first, because the check judges what has been drawn.
        RunUntilIdle();
        std::string out;
        for (const std::string& f : testsupport::DrawnWindowFaults(top))
            out += f + "\n";
        return out;
    }

    HWND top = nullptr;
    int ids = 0;
};

TEST_F(DrawnWindowSoundTest, ASoundWindowHasNoFault) {
    Control(u"BUTTON", BS_GROUPBOX, u"Клиент", {10, 10, 250, 120});
    Control(u"STATIC", SS_LEFT, u"Специализация врача", {20, 30, 240, 50});
    Control(u"BUTTON", BS_PUSHBUTTON, u"Сохранить", {20, 60, 120, 84});
    Control(u"BUTTON", BS_AUTOCHECKBOX, u"Анонимно", {130, 60, 240, 84});
    // A transparent backdrop under a field, and a pane whose shape leaves out the window it lies on.
    HWND backdrop = Make(top, WS_CHILD | WS_VISIBLE, {260, 10, 390, 120});
    // Make passes no extended style, so the transparent bit is added afterwards. The button below
    // lies wholly inside this backdrop and would otherwise count as an overlap.
    SetWindowLong(backdrop, GWL_EXSTYLE, GetWindowLong(backdrop, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    Control(u"BUTTON", BS_PUSHBUTTON, u"Ещё", {270, 20, 380, 44});
    HWND pane = Make(top, WS_CHILD | WS_VISIBLE, {10, 130, 250, 290});
    Make(top, WS_CHILD | WS_VISIBLE, {100, 200, 200, 250});
    HRGN shape = CreateRectRgn(0, 0, 240, 160);
    // Region coordinates are relative to the pane, whose corner is at 10, 130. The window at 100,
    // 200 to 200, 250 therefore needs a hole from 90, 70 to 190, 120.
    HRGN hole = CreateRectRgn(90, 70, 190, 120);
    CombineRgn(shape, shape, hole, RGN_DIFF);
    DeleteObject(hole);
    // From here on the system owns the shape, so only the hole was deleted by hand.
    SetWindowRgn(pane, shape, TRUE);
    // A header whose longest word fits its column.
    HWND header = Control(u"SysHeader32", 0, u"", {260, 130, 390, 160});
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = const_cast<LPWSTR>(u"Код района");
    item.cxy = 120;
    SendMessage(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Faults(), "");
    EXPECT_TRUE(testsupport::DrawnWindowSound(top));
}

// Each window breaks one rule; the fault names it.
TEST_F(DrawnWindowSoundTest, EachBrokenRuleIsFound) {
    struct Case {
        const char* rule;
        std::function<void()> make;
        const char* fault;
    };
    const Case cases[] = {
        {"outside the parent",
         [&] {
             // The parent is 400 wide and the button runs from 360 to 420, so its last 20 pixels
             // fall outside.
             Control(u"BUTTON", 0, u"OK", {360, 10, 420, 34});
         },
         "lies outside its parent"},
        {"over a sibling",
         [&] {
             Control(u"BUTTON", 0, u"OK", {10, 10, 90, 34});
             // The two buttons share the area from 60 to 90 across and 20 to 34 down.
             Control(u"BUTTON", 0, u"Отмена", {60, 20, 150, 44});
         },
         "overlaps"},
        {"a caption wider than its button",
         [&] {
             Control(u"BUTTON", 0, u"Справочники организации", {10, 10, 60, 34});
         },
         "is wider than its"},
        {"a caption cut by its ellipsis",
         [&] {
             Control(u"STATIC", SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, u"Итоги по всем пунктам",
                     {10, 10, 60, 30});
         },
         "is cut to"},
        {"a header broken inside a word",
         [&] {
             // The single long word cannot fit in 50 pixels, and with these two flags together
             // DrawText breaks it between letters instead of letting it run over.
             Make(top, WS_CHILD | WS_VISIBLE, {10, 10, 60, 60},
                  {u"Специализация", DT_WORDBREAK | DT_EDITCONTROL});
         },
         "breaks inside a word"},
        {"a part left unpainted",
         [&] {
             // The probe is 100 wide and fills only its left 50 pixels; with no erasing, the right
             // half stays bare.
             Make(top, WS_CHILD | WS_VISIBLE, {10, 10, 110, 60}, {u"", 0, true});
         },
         "is unpainted"},
        {"a placeholder",
         [&] {
             Control(u"STATIC", SS_LEFT, u"%BODY%", {10, 10, 200, 30});
         },
         "is not filled in"},
        {"a column's name for a caption",
         [&] {
             Control(u"STATIC", SS_LEFT, u"cOrgName", {10, 10, 200, 30});
         },
         "is not filled in"},
        {"a list column that cuts every name",
         [&] {
             HWND list = Control(u"SysListView32", LVS_REPORT, u"", {10, 10, 300, 200});
             LVCOLUMNW column{};
             column.mask = LVCF_TEXT | LVCF_WIDTH;
             column.pszText = const_cast<LPWSTR>(u"Имя");
             column.cx = 60;
             SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
             // Both names are too long for the 60 pixel column. The rule concerns a column that
             // cuts all its texts, so a short name among them would not do.
             for (const char16_t* name : {u"Консультация психолога", u"Шприц 2 мл одноразовый"}) {
                 LVITEMW item{};
                 item.mask = LVIF_TEXT;
                 // An index beyond the end appends the item, so both rows keep the order of the
                 // list.
                 item.iItem = 99;
                 item.pszText = const_cast<LPWSTR>(name);
                 SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             }
         },
         "cuts every text"},
        {"a header's word wider than its column",
         [&] {
             HWND header = Control(u"SysHeader32", 0, u"", {10, 10, 300, 50});
             HDITEMW item{};
             item.mask = HDI_TEXT | HDI_WIDTH;
             item.pszText = const_cast<LPWSTR>(u"Достопримечательность района");
             item.cxy = 100;
             SendMessage(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
             // From now on the header paints through TextOut, so there is no recorded DrawText to
             // judge by. The fault still has to name the word that exceeds the 100 pixel column.
             g_headerProc = reinterpret_cast<WNDPROC>(
                 SetWindowLongPtr(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnHeaderProc)));
         },
         "«Достопримечательность» of the caption"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Takes the first child afresh each time, since a destroyed window can no longer lead to
        // its sibling. This clears the previous case, whose faults would otherwise be reported
        // again.
        for (HWND h = GetWindow(top, GW_CHILD); h != nullptr; h = GetWindow(top, GW_CHILD))
            DestroyWindow(h);
        c.make();
        const std::string faults = Faults();
        // Looks for the expected phrase anywhere in the report, so a case may raise other faults
        // as well.
        EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
    }
}

} // namespace
