#pragma once
// Checks of a form's layout as the screen shows it: an edit high enough for its font's line, no
// control lying over another, and the whole window as a person sees it (ExpectDrawnWindowSound).

#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWnd.h"
#include "platform/win/WinApi.h"

#include "platform/win/gdi/DrawnText.h"
#include "platform/win/window/WindowSurface.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testsupport {

// The edit sets its line one pixel below the top of its client area; a lower client area cuts
// the descenders of the text.
inline ::testing::AssertionResult HoldsItsFontsLine(CWnd* pEdit) {
    CRect client;
    pEdit->GetClientRect(&client);
    CClientDC dc(pEdit);
    CFont* old = dc.SelectObject(pEdit->GetFont());
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc.m_hDC, &tm);
    dc.SelectObject(old);
    if (client.Height() >= 1 + tm.tmHeight)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "client area " << client.Height() << " high, the line "
                                         << 1 + tm.tmHeight;
}

// The ids of each pair of visible children of the window whose rectangles overlap.
inline std::vector<std::pair<int, int>> OverlappingControls(CWnd* pParent) {
    std::vector<HWND> shown;
    for (HWND h = ::GetWindow(pParent->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::IsWindowVisible(h))
            shown.push_back(h);
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            CRect a, b, both;
            ::GetWindowRect(shown[i], &a);
            ::GetWindowRect(shown[j], &b);
            if (both.IntersectRect(&a, &b))
                out.emplace_back(::GetDlgCtrlID(shown[i]), ::GetDlgCtrlID(shown[j]));
        }
    return out;
}

namespace drawn {

inline std::string Utf8(const std::u16string& s) {
    return CString(s.c_str()).ToUtf8();
}

inline std::u16string ClassOf(HWND h) {
    char16_t name[64]{};
    ::GetClassName(h, name, 64);
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

inline std::string Describe(HWND h) {
    char16_t text[64]{};
    ::GetWindowText(h, text, 64);
    return Utf8(ClassOf(h)) + " " + std::to_string(::GetDlgCtrlID(h)) + " «" + Utf8(text) + "»";
}

// Lists show data, which may be longer than its column; the others show captions, which may not.
inline bool ShowsData(HWND h) {
    const std::u16string c = ClassOf(h);
    for (const char16_t* kind : {u"listview", u"treeview", u"listbox", u"combo", u"edit", u"grid"})
        if (c.find(kind) != std::u16string::npos)
            return true;
    return false;
}

// Windows that hold others drawn inside their rectangle: frames and group boxes, tab controls.
inline bool Encloses(HWND h) {
    const std::u16string c = ClassOf(h);
    const LONG style = ::GetWindowLong(h, GWL_STYLE);
    if (c == u"button")
        return (style & BS_TYPEMASK) == BS_GROUPBOX;
    if (c == u"static") {
        const LONG type = style & SS_TYPEMASK;
        return type == SS_ETCHEDFRAME || type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
               type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT;
    }
    return c.find(u"tab") != std::u16string::npos;
}

inline void Visible(HWND parent, std::vector<HWND>& out) {
    for (HWND h = ::GetWindow(parent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::IsWindowVisible(h)) {
            out.push_back(h);
            Visible(h, out);
        }
}

inline CRect ScreenClient(HWND h) {
    CRect rc;
    ::GetClientRect(h, &rc);
    POINT p{0, 0};
    ::ClientToScreen(h, &p);
    rc.OffsetRect(p.x, p.y);
    return rc;
}

// A text that was never filled in: "%BODY%", "{name}", "<<REPORT_ITEMS>>", or a column's name.
inline bool Unresolved(const std::string& text, bool caption) {
    static const std::regex placeholder(R"(%[A-Z_][A-Z0-9_]*%|\{[A-Za-z_][A-Za-z0-9_]*\}|<<[^<>]*>>)");
    static const std::regex column(R"(^[a-z]{1,3}[A-Z][A-Za-z0-9]*$)");
    return std::regex_search(text, placeholder) || (caption && std::regex_match(text, column));
}

constexpr QRgb kUnpainted = 0xFF00FFu; // a magenta no window of the program draws

// Fills the part of the window's image that lies in the screen rectangle and in its client area.
inline void Blank(HWND h, const CRect& onScreen) {
    QImage* image = platform::WindowSurfaceImage(h);
    if (image == nullptr)
        return;
    const RECT client = platform::WindowClientRectInSurface(h);
    const POINT origin = platform::WindowClientOrigin(h);
    const CRect screen = ScreenClient(h);
    CRect part = onScreen;
    part.OffsetRect(origin.x - screen.left, origin.y - screen.top);
    CRect in;
    if (!in.IntersectRect(&part, &client))
        return;
    for (int y = std::max(0, int(in.top)); y < std::min(int(in.bottom), image->height()); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = std::max(0, int(in.left)); x < std::min(int(in.right), image->width()); ++x)
            row[x] = 0xFF000000u | kUnpainted;
    }
}

} // namespace drawn

// What a person would find wrong in the window as drawn: controls out of their parent or over a
// sibling, captions cut or broken inside a word, list columns that cut every text, parts of a
// window left unpainted and texts never filled in. The window is painted afresh to see it.
inline std::vector<std::string> DrawnWindowFaults(HWND top) {
    using namespace drawn;
    std::vector<std::string> faults;
    std::vector<HWND> all{top};
    Visible(top, all);

    // Placement.
    for (size_t i = 1; i < all.size(); ++i) {
        HWND h = all[i];
        HWND parent = ::GetParent(h);
        CRect rc, inside;
        ::GetWindowRect(h, &rc);
        const CRect client = ScreenClient(parent);
        const bool scrolls = (::GetWindowLong(parent, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
        if (!scrolls && !rc.IsRectEmpty() && (!inside.IntersectRect(&rc, &client) || inside != rc))
            faults.push_back(Describe(h) + " lies outside its parent " + Describe(parent));
    }
    for (HWND parent : all) {
        std::vector<HWND> kids;
        for (HWND h = ::GetWindow(parent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
            if (::IsWindowVisible(h))
                kids.push_back(h);
        for (size_t i = 0; i < kids.size(); ++i)
            for (size_t j = i + 1; j < kids.size(); ++j) {
                CRect a, b, both;
                ::GetWindowRect(kids[i], &a);
                ::GetWindowRect(kids[j], &b);
                if (!both.IntersectRect(&a, &b))
                    continue;
                if ((both == b && Encloses(kids[i])) || (both == a && Encloses(kids[j])))
                    continue;
                faults.push_back(Describe(kids[i]) + " overlaps " + Describe(kids[j]));
            }
    }

    // Each window paints afresh over a colour no window draws, with its parent's pixels below it
    // of the same colour, so what it leaves unpainted keeps the colour.
    for (HWND h : all) {
        Blank(h, ScreenClient(h));
        if (h != top) {
            CRect rc;
            ::GetWindowRect(h, &rc);
            Blank(::GetParent(h), rc);
        }
        ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW);
        QImage* image = platform::WindowSurfaceImage(h);
        if (image == nullptr)
            continue;
        const RECT rc = platform::WindowClientRectInSurface(h);
        const POINT origin = platform::WindowClientOrigin(h);
        const CRect screen = ScreenClient(h);
        // Children cover their part of the window.
        std::vector<CRect> covered;
        for (HWND c = ::GetWindow(h, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
            if (::IsWindowVisible(c)) {
                CRect r;
                ::GetWindowRect(c, &r);
                r.OffsetRect(origin.x - screen.left, origin.y - screen.top);
                covered.push_back(r);
            }
        // A shaped window (a group box) shows only its region.
        HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
        const bool shaped = ::GetWindowRgn(h, shape) != ERROR;
        int runs = 0;
        std::string first;
        const int left = std::max(0, int(rc.left)), right = std::min(int(rc.right), image->width());
        for (int y = std::max(0, int(rc.top)); y < std::min(int(rc.bottom), image->height()); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
            int run = 0;
            for (int x = left; x <= right; ++x) {
                const bool blank = x < right && (row[x] & 0xFFFFFFu) == kUnpainted &&
                                   std::none_of(covered.begin(), covered.end(),
                                                [&](const CRect& r) { return r.PtInRect(CPoint(x, y)) != FALSE; }) &&
                                   (!shaped || ::PtInRegion(shape, x, y));
                if (blank) {
                    ++run;
                    continue;
                }
                if (run >= 4 && runs++ == 0)
                    first = std::to_string(run) + " pixels from (" + std::to_string(x - run - origin.x) + ", " +
                            std::to_string(y - origin.y) + ")";
                run = 0;
            }
        }
        ::DeleteObject(shape);
        if (runs > 0)
            faults.push_back(Describe(h) + " is unpainted in " + std::to_string(runs) + " rows, first " + first);
    }

    // The whole window painted again, as it shows, with the texts it draws recorded.
    platform::gdi::RecordDrawnTexts(true);
    ::RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::vector<platform::gdi::DrawnText> texts = platform::gdi::TakeDrawnTexts();
    platform::gdi::RecordDrawnTexts(false);

    // Texts.
    std::map<std::tuple<HWND, LONG, LONG>, std::pair<int, int>> columns; // drawn, shortened
    std::map<std::tuple<HWND, LONG, LONG>, std::string> example;
    for (const platform::gdi::DrawnText& d : texts) {
        const std::string text = Utf8(d.text);
        std::string shown;
        for (const std::u16string& line : d.lines)
            shown += (shown.empty() ? "" : " | ") + Utf8(line);
        const bool data = d.hwnd != nullptr && ShowsData(d.hwnd);
        const std::string where = d.hwnd != nullptr ? Describe(d.hwnd) + ": " : std::string();
        if (Unresolved(text, !data))
            faults.push_back(where + "«" + text + "» is not filled in");
        if (d.brokenInWord)
            faults.push_back(where + "«" + text + "» breaks inside a word: «" + shown + "»");
        if (data) {
            auto& [n, cut] = columns[{d.hwnd, d.rect.left, d.rect.right}];
            ++n;
            if (d.shortened) {
                ++cut;
                example[{d.hwnd, d.rect.left, d.rect.right}] = shown;
            }
        } else if (d.shortened) {
            faults.push_back(where + "«" + text + "» is cut to «" + shown + "»");
        } else if (d.overflows) {
            faults.push_back(where + "«" + text + "» is wider than its " + std::to_string(d.rect.right - d.rect.left) +
                             " pixels");
        }
    }
    for (const auto& [key, count] : columns)
        if (count.first >= 2 && count.second == count.first)
            faults.push_back(Describe(std::get<0>(key)) + ": the column at " + std::to_string(std::get<1>(key)) +
                             " cuts every text, e.g. «" + example[key] + "»");
    for (HWND h : all) {
        char16_t text[512]{};
        ::GetWindowText(h, text, 512);
        const std::string s = Utf8(text);
        if (!s.empty() && Unresolved(s, !ShowsData(h) && h != top))
            faults.push_back(Describe(h) + " holds «" + s + "», not filled in");
    }
    return faults;
}

inline ::testing::AssertionResult DrawnWindowSound(HWND top) {
    const std::vector<std::string> faults = DrawnWindowFaults(top);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult out = ::testing::AssertionFailure();
    for (const std::string& f : faults)
        out << "\n  " << f;
    return out;
}

inline ::testing::AssertionResult DrawnWindowSound(CWnd* pTop) {
    return DrawnWindowSound(pTop->m_hWnd);
}

// Every picture test asserts this over the window it pictures.
#define ExpectDrawnWindowSound(window) EXPECT_TRUE(::testsupport::DrawnWindowSound(window))

} // namespace testsupport
