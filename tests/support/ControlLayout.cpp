// The check of a window as drawn: placement, the texts DrawText showed, and a repaint of each
// window over a colour none draws.

#include "tests/support/ControlLayout.h"

#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/gdi/DrawnText.h"
#include "platform/win/window/WindowSurface.h"

#include <QImage>

#include <algorithm>
#include <map>
#include <regex>
#include <tuple>

namespace testsupport {

namespace {

std::string Utf8(const std::u16string& s) {
    return CString(s.c_str()).ToUtf8();
}

std::u16string ClassOf(HWND h) {
    char16_t name[64]{};
    ::GetClassName(h, name, 64);
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

std::string Describe(HWND h) {
    char16_t text[64]{};
    ::GetWindowText(h, text, 64);
    return Utf8(ClassOf(h)) + " " + std::to_string(::GetDlgCtrlID(h)) + " «" + Utf8(text) + "»";
}

// Lists show data, which may be longer than its column; the others show captions, which may not.
bool ShowsData(HWND h) {
    const std::u16string c = ClassOf(h);
    for (const char16_t* kind : {u"list", u"tree", u"combo", u"edit", u"grid"})
        if (c.find(kind) != std::u16string::npos)
            return true;
    return false;
}

// The standard controls whose texts are captions; a window of the program's own draws captions and
// data alike, and is judged by its columns.
bool Captions(HWND h) {
    const std::u16string c = ClassOf(h);
    return c == u"static" || c == u"button" || c == u"sysheader32" || c == u"systabcontrol32";
}

// Windows that hold others drawn inside their rectangle: frames and group boxes, tab controls, and
// a transparent backdrop (a page whose text the fields above it leave room for).
bool Encloses(HWND h) {
    if ((::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0)
        return true;
    const std::u16string c = ClassOf(h);
    const LONG style = ::GetWindowLong(h, GWL_STYLE);
    if (c == u"button")
        return (style & BS_TYPEMASK) == BS_GROUPBOX;
    if (c == u"static") {
        const LONG type = style & SS_TYPEMASK;
        return type == SS_ETCHEDFRAME || type == SS_BLACKFRAME || type == SS_GRAYFRAME ||
               type == SS_WHITEFRAME || type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT;
    }
    return c.find(u"tab") != std::u16string::npos;
}

// Whether the window's shape leaves out the screen rectangle whole.
bool ShapedAway(HWND h, const CRect& onScreen) {
    HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    bool away = false;
    if (::GetWindowRgn(h, shape) != ERROR) {
        CRect window;
        ::GetWindowRect(h, &window);
        CRect part = onScreen;
        part.OffsetRect(-window.left, -window.top);
        away = ::RectInRegion(shape, &part) == FALSE;
    }
    ::DeleteObject(shape);
    return away;
}

CRect ScreenClient(HWND h) {
    CRect rc;
    ::GetClientRect(h, &rc);
    POINT p{0, 0};
    ::ClientToScreen(h, &p);
    rc.OffsetRect(p.x, p.y);
    return rc;
}

// The visible windows a person can see: none that a sibling above it hides whole (the MDI children
// behind a maximized one).
void Visible(HWND parent, std::vector<HWND>& out) {
    std::vector<CRect> above;
    for (HWND h = ::GetWindow(parent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(h))
            continue;
        CRect rc, both;
        ::GetWindowRect(h, &rc);
        const CRect client = ScreenClient(parent);
        CRect shows;
        shows.IntersectRect(&rc, &client);
        const bool hidden = std::any_of(above.begin(), above.end(), [&](const CRect& a) {
            return both.IntersectRect(&a, &shows) && both == shows;
        });
        above.push_back(rc);
        if (hidden)
            continue;
        out.push_back(h);
        Visible(h, out);
    }
}

// Whether the window's scroll bar across that axis leads somewhere: what lies past its client area
// that way can be brought into sight.
bool Scrolls(HWND h, int bar) {
    if ((::GetWindowLong(h, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) == 0)
        return false;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    return !::GetScrollInfo(h, bar, &si) || si.nMax - si.nMin + 1 > static_cast<int>(si.nPage);
}

// A text that was never filled in: "%BODY%", "{name}", "<<REPORT_ITEMS>>", or a column's name.
bool Unresolved(const std::string& text, bool caption) {
    static const std::regex placeholder(R"(%[A-Z_][A-Z0-9_]*%|\{[A-Za-z_][A-Za-z0-9_]*\}|<<[^<>]*>>)");
    static const std::regex column(R"(^[a-z]{1,3}[A-Z][A-Za-z0-9]*$)");
    return std::regex_search(text, placeholder) || (caption && std::regex_match(text, column));
}

// The words of a header's caption, its markup left out ("<br>" breaks, "&nbsp;" does not).
std::vector<std::u16string> CaptionWords(const std::u16string& caption) {
    std::u16string plain;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'<') {
            const size_t end = caption.find(u'>', i);
            if (end != std::u16string::npos) {
                plain += u' ';
                i = end;
                continue;
            }
        }
        if (caption[i] == u'&') {
            const size_t end = caption.find(u';', i);
            const std::u16string name =
                end != std::u16string::npos ? caption.substr(i + 1, end - i - 1) : u"";
            static const std::pair<const char16_t*, char16_t> kEntities[] = {
                {u"nbsp", u'\u00A0'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}};
            const auto* it = std::find_if(std::begin(kEntities), std::end(kEntities),
                                          [&](const auto& e) { return name == e.first; });
            if (it != std::end(kEntities)) {
                plain += it->second;
                i = end;
                continue;
            }
        }
        plain += caption[i];
    }
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : plain + u' ') {
        if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Each word of a header's caption within its item, less the margins the layer's headers keep
// about a caption: a header breaks its captions between words only, however it draws them.
void HeaderWordsFit(HWND header, std::vector<std::string>& faults) {
    constexpr int kCaptionMargins = 2 * 5;
    HDC dc = ::GetDC(header);
    auto font = reinterpret_cast<HGDIOBJ>(::SendMessage(header, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    const int count = static_cast<int>(::SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char16_t text[256]{};
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = text;
        item.cchTextMax = 256;
        if (::SendMessage(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) ==
                0 ||
            item.cxy <= 0)
            continue;
        for (std::u16string word : CaptionWords(text)) {
            std::replace(word.begin(), word.end(), u'\u00A0', u' ');
            SIZE size{};
            ::GetTextExtentPoint32(dc, word.c_str(), static_cast<int>(word.size()), &size);
            if (size.cx > item.cxy - kCaptionMargins)
                faults.push_back(Describe(header) + ": the word «" + Utf8(word) + "» of the caption «" +
                                 Utf8(text) + "» is " + std::to_string(size.cx) +
                                 " pixels wide, its column " + std::to_string(item.cxy));
        }
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(header, dc);
}

constexpr QRgb kUnpainted = 0xFF00FFu; // a magenta no window of the program draws

// Fills the part of the window's image that lies in the screen rectangle and in its client area.
void Blank(HWND h, const CRect& onScreen) {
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

} // namespace

std::vector<std::string> DrawnWindowFaults(HWND top) {
    std::vector<std::string> faults;
    std::vector<HWND> all{top};
    Visible(top, all);

    // Placement.
    for (size_t i = 1; i < all.size(); ++i) {
        HWND h = all[i];
        HWND parent = ::GetParent(h);
        CRect rc;
        ::GetWindowRect(h, &rc);
        const CRect client = ScreenClient(parent);
        // A scrolled parent moves its children out of sight along the axis its bar scrolls, an MDI
        // client its windows, a list its header past a narrow client.
        const bool scrolls =
            ClassOf(parent) == u"mdiclient" || (ClassOf(h) == u"sysheader32" && ShowsData(parent));
        const bool outAcross = rc.left < client.left || rc.right > client.right;
        const bool outDown = rc.top < client.top || rc.bottom > client.bottom;
        const bool out = (outAcross && !Scrolls(parent, SB_HORZ)) || (outDown && !Scrolls(parent, SB_VERT));
        if (!scrolls && !rc.IsRectEmpty() && out)
            faults.push_back(Describe(h) + " lies outside its parent " + Describe(parent));
    }
    for (HWND parent : all) {
        if (ClassOf(parent) == u"mdiclient")
            continue; // MDI windows lie over each other
        std::vector<HWND> kids;
        for (HWND h = ::GetWindow(parent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
            if (std::find(all.begin(), all.end(), h) != all.end())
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
                // A window whose shape leaves out the part a sibling covers (a popped-out pane
                // cuts itself out of the windows below it) shows nothing there.
                if (ShapedAway(kids[i], both) || ShapedAway(kids[j], both))
                    continue;
                // A tab strip tucks its edge under the pane it switches (the MDI tabs under the client).
                if (std::min(both.Width(), both.Height()) <= 2 &&
                    (ClassOf(kids[i]) == u"systabcontrol32" || ClassOf(kids[j]) == u"systabcontrol32"))
                    continue;
                faults.push_back(Describe(kids[i]) + " overlaps " + Describe(kids[j]));
            }
    }

    std::vector<platform::gdi::DrawnText> texts;
    // Each window paints afresh over a colour no window draws, with its parent's pixels below it
    // of the same colour, so what it leaves unpainted keeps the colour.
    for (HWND h : all) {
        // The tests' own host windows paint nothing of the program's; a transparent window shows
        // what lies below it.
        if (ClassOf(h).rfind(u"wintestlog", 0) == 0 ||
            (::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0)
            continue;
        Blank(h, ScreenClient(h));
        if (h != top) {
            CRect rc;
            ::GetWindowRect(h, &rc);
            Blank(::GetParent(h), rc);
        }
        // What others have pending paints first, so that only this window draws what is recorded.
        ::RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        platform::gdi::RecordDrawnTexts(true);
        ::RedrawWindow(h, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW);
        // Texts drawn through a memory DC belong to the window that painted.
        for (platform::gdi::DrawnText& d : platform::gdi::TakeDrawnTexts()) {
            if (d.hwnd == nullptr)
                d.hwnd = h;
            texts.push_back(std::move(d));
        }
        platform::gdi::RecordDrawnTexts(false);
        QImage* image = platform::WindowSurfaceImage(h);
        if (image == nullptr)
            continue;
        const RECT rc = platform::WindowClientRectInSurface(h);
        const POINT origin = platform::WindowClientOrigin(h);
        const CRect screen = ScreenClient(h);
        // Children cover their part of the window; a transparent one shows the window below it.
        std::vector<CRect> covered;
        for (HWND c = ::GetWindow(h, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
            if (::IsWindowVisible(c) && (::GetWindowLong(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT) == 0) {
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
                const bool blank =
                    x < right && (row[x] & 0xFFFFFFu) == kUnpainted &&
                    std::none_of(covered.begin(), covered.end(),
                                 [&](const CRect& r) { return r.PtInRect(CPoint(x, y)) != FALSE; }) &&
                    (!shaped || ::PtInRegion(shape, x, y));
                if (blank) {
                    ++run;
                    continue;
                }
                if (run >= 4 && runs++ == 0)
                    first = std::to_string(run) + " pixels from (" + std::to_string(x - run - origin.x) +
                            ", " + std::to_string(y - origin.y) + ")";
                run = 0;
            }
        }
        ::DeleteObject(shape);
        if (runs > 0)
            faults.push_back(Describe(h) + " is unpainted in " + std::to_string(runs) + " rows, first " +
                             first);
    }

    // The whole window painted again, as it shows.
    ::RedrawWindow(top, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);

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
        if (data || !Captions(d.hwnd)) {
            auto& [n, cut] = columns[{d.hwnd, d.rect.left, d.rect.right}];
            ++n;
            if (d.shortened) {
                ++cut;
                example[{d.hwnd, d.rect.left, d.rect.right}] = shown;
            }
        } else if (d.shortened) {
            faults.push_back(where + "«" + text + "» is cut to «" + shown + "»");
        } else if (d.overflows) {
            faults.push_back(where + "«" + text + "» is wider than its " +
                             std::to_string(d.rect.right - d.rect.left) + " pixels");
        }
    }
    for (const auto& [key, count] : columns)
        if (count.second == count.first && (count.first >= 2 || !ShowsData(std::get<0>(key))))
            faults.push_back(Describe(std::get<0>(key)) + ": the column at " +
                             std::to_string(std::get<1>(key)) + " cuts every text, e.g. «" + example[key] +
                             "»");
    for (HWND h : all)
        if (ClassOf(h) == u"sysheader32")
            HeaderWordsFit(h, faults);
    for (HWND h : all) {
        char16_t text[512]{};
        ::GetWindowText(h, text, 512);
        const std::string s = Utf8(text);
        if (!s.empty() && Unresolved(s, !ShowsData(h) && h != top))
            faults.push_back(Describe(h) + " holds «" + s + "», not filled in");
    }
    return faults;
}

} // namespace testsupport
