// The drawer object and its layout engine: the measuring and the drawing pass, lines, wrapping,
// tabs, rules, alignment, justification, hyperlinks and the owner's callbacks.
#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <algorithm>
#include <optional>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "platform/afx/CWnd.h"
#include "platform/base/except/Exception.h"
#include "platform/kits/ximage/CxImageA.h"

namespace {

constexpr DWORD kDrawerError = 19255;

// A count written as "=3" after a tag name: the first character dropped, the rest a number.
int TagCount(const CString& sProps) {
    // No property means 1. "=3" gives 3, and "=x" gives 0 because reading stops at the first
    // character that is no digit; Tag_NewLine and Tag_Tabulation raise that 0 to 1.
    if (sProps.IsEmpty()) {
        return 1;
    }
    const CString rest = sProps.Mid(1);
    long long v = 0;
    for (int i = 0; i < rest.GetLength() && rest[i] >= u'0' && rest[i] <= u'9'; ++i) {
        // Capped after each digit, so a very long number cannot overflow.
        v = std::min<long long>(v * 10 + (rest[i] - u'0'), CPPHtmlDrawer::kMaxCount);
    }
    return static_cast<int>(v);
}

// A line may break after these (a space is dropped there).
// A switch rather than a search of a list: it is asked for every character a wrap looks at.
bool IsBreakChar(TCHAR c) {
    switch (c) {
    case u' ':
    case u'-':
    case u'.':
    case u',':
    case u'!':
    case u':':
    case u';':
    case u')':
    case u'}':
    case u']':
    case u'?':
        return true;
    default:
        return false;
    }
}

void ReportDrawerFailure(const char* pszOperation) {
    CString description;
    description.Format(u"%s\n%s", u"PPHtmlDrawer", CString(pszOperation).GetString());
    _InternalError(kDrawerError, description.GetString(), 0);
}

// A failure inside an operation is reported and the caller goes on with a neutral result.
template <typename F> void Guarded(const char* name, F&& f) {
    try {
        f();
    } catch (CException* e) {
        // A CException arrives as a pointer and is released with its own Delete; everything else
        // falls to the catch-all below.
        e->Delete();
        ReportDrawerFailure(name);
    } catch (...) {
        ReportDrawerFailure(name);
    }
}

} // namespace

CPPHtmlDrawer::CPPHtmlDrawer() {
    SetListOfTags();
    SetListSpecChars();
    m_lfDefault = LOGFONT{};
    m_lfDefault.lfCharSet = DEFAULT_CHARSET;
    SetDefaultCursor();
    SetImageShadow(4, 4, 50, TRUE, 7, 7);
    SetDefaultCssStyles();
    m_crDisabled = ::GetSysColor(COLOR_BTNSHADOW);
}

CPPHtmlDrawer::~CPPHtmlDrawer() {
    SetResourceDll(nullptr);
    if (m_hLinkCursor != nullptr) {
        ::DestroyCursor(m_hLinkCursor);
    }
    if (m_hImageList != nullptr) {
        ::ImageList_Destroy(m_hImageList);
    }
    for (auto& [id, pCtrl] : m_mapCtrls) {
        // A control whose window is gone already has no handle and is skipped.
        if (pCtrl != nullptr && pCtrl->GetSafeHwnd() != nullptr) {
            pCtrl->DestroyWindow();
        }
    }
}

// ---- the owner's side

void CPPHtmlDrawer::PrepareOutput(HDC hDC, LPCTSTR lpszHtml, LPSIZE lpSize) {
    SIZE size{0, 0};
    Guarded("CPPHtmlDrawer::PrepareOutput", [&] {
        m_hDC = hDC;
        // GetTextExtentPoint32 includes the justification set on the DC, so a leftover setting
        // would make every space measure too wide.
        if (hDC != nullptr) {
            ::SetTextJustification(hDC, 0, 0);
        }
        m_csHtmlText = lpszHtml != nullptr ? lpszHtml : u"";
        ReplaceSpecChars();
        if (m_csHtmlText.IsEmpty() || hDC == nullptr) {
            m_csHtmlText.Empty();
            return;
        }
        m_bIsMeasuring = TRUE;
        m_arrTables.clear();
        // Only the width matters for measuring. A maximum width of 0 makes the rectangle empty and
        // turns wrapping off in DrawHtmlString.
        const RECT rc{0, 0, m_nMaxWidth, 0};
        DrawHtml(&size, &rc);
        // Nothing measurable leaves the text empty, which makes DrawPreparedOutput return at once.
        if (size.cx == 0 && size.cy == 0) {
            m_csHtmlText.Empty();
        }
        // The spare pixel is added after the cap: with a maximum of 200, a text measured at 250
        // returns a width of 201. Empty text has left earlier and returns 0 by 0.
        if (m_nMaxWidth != 0 && size.cx > m_nMaxWidth) {
            size.cx = m_nMaxWidth;
        }
        size.cx += 1;
        size.cy += 1;
    });
    if (lpSize != nullptr) {
        *lpSize = size;
    }
}

void CPPHtmlDrawer::DrawPreparedOutput(HDC hDC, LPCRECT lpRect, const PAINTSTRUCT* pPaint) {
    // PrepareOutput has to run first for the same text: this pass takes the text from m_csHtmlText
    // and the width, height and alignment of each line from m_arrHtmlLine.
    if (m_csHtmlText.IsEmpty() || hDC == nullptr || lpRect == nullptr) {
        return;
    }
    Guarded("CPPHtmlDrawer::DrawPreparedOutput", [&] {
        m_hDC = hDC;
        if (m_pWnd != nullptr && pPaint != nullptr && m_pWnd->GetSafeHwnd() != nullptr) {
            // The rectangles of the living child controls are converted to the owner's client
            // coordinates and cut out of the paint DC's clip region, so the text is not painted
            // over them.
            for (const auto& [id, pCtrl] : m_mapCtrls) {
                if (pCtrl != nullptr && ::IsWindow(pCtrl->GetSafeHwnd())) {
                    RECT r{};
                    ::GetWindowRect(pCtrl->GetSafeHwnd(), &r);
                    ::ScreenToClient(m_pWnd->GetSafeHwnd(), reinterpret_cast<POINT*>(&r.left));
                    ::ScreenToClient(m_pWnd->GetSafeHwnd(), reinterpret_cast<POINT*>(&r.right));
                    ::ExcludeClipRect(pPaint->hdc, r.left, r.top, r.right, r.bottom);
                }
            }
        }
        m_bIsMeasuring = FALSE;
        SIZE size{0, 0};
        DrawHtml(&size, lpRect);
    });
}

void CPPHtmlDrawer::Draw(HDC hDC, LPCTSTR lpszHtml, LPPOINT lpPoint) {
    SIZE size{0, 0};
    PrepareOutput(hDC, lpszHtml, &size);
    if (size.cx != 0 && size.cy != 0 && lpPoint != nullptr) {
        const RECT rc{lpPoint->x, lpPoint->y, lpPoint->x + size.cx, lpPoint->y + size.cy};
        DrawPreparedOutput(hDC, &rc, nullptr);
    }
}

// ---- one pass

void CPPHtmlDrawer::DrawHtml(LPSIZE lpSize, LPCRECT lpRect) {
    // Link areas are rebuilt by each pass, but the line list and the animations are cleared only
    // when measuring, because the drawing pass depends on the lines the measuring pass left.
    m_arrLinks.clear();
    if (m_bIsMeasuring) {
        m_arrHtmlLine.clear();
        m_arrAni.clear();
    }
    m_nCurLine = 0;
    m_nCurTable = -1;
    m_nCurIndexLink = -1;
    m_nCurIndexAni = -1;
    m_nNextCtrlID = m_nStartID;
    m_nTableDepth = 0;
    m_arrStack.clear();
    m_rcOutput = *lpRect;

    SetDefaultStyles(m_defStyle);
    SelectNewHtmlStyle(u"body", m_defStyle);
    m_hOldFont = nullptr;
    m_hFont = nullptr;
    SelectFont();
    const int oldMode = ::SetBkMode(m_hDC, m_defStyle.nBkMode);
    const COLORREF oldText = ::SetTextColor(m_hDC, m_defStyle.crText);
    const COLORREF oldBk = ::SetBkColor(m_hDC, m_defStyle.crBkgnd);
    m_dcColours = TextColours{m_defStyle.nBkMode, m_defStyle.crText, m_defStyle.crBkgnd};
    // Claims a justification that may not exist, so that the first Justify(0, 0) really reaches
    // the DC, whose earlier state is unknown.
    m_bJustifying = true;
    // However the pass ends, what it knew of the DC is not trusted after it.
    struct PassEnd {
        CPPHtmlDrawer& d;
        ~PassEnd() { d.m_dcColours.reset(); }
    } passEnd{*this};
    TextMetrics();

    RECT rc = *lpRect;
    SIZE total{0, 0};
    // Pieces stand below one another: the widest sets the width and the heights add up. Only the
    // drawing pass moves rc.top down; the measuring pass needs sizes, not places.
    auto add = [&](SIZE piece) {
        total.cx = std::max(total.cx, piece.cx);
        total.cy += piece.cy;
        if (!m_bIsMeasuring) {
            rc.top += piece.cy;
        }
    };
    const CString& text = m_csHtmlText;
    int pos = 0;
    const int n = text.GetLength();
    while (pos < n) {
        const int start = pos;
        // The text is cut at its tables: "a", then a table, then "b" makes a DrawHtmlString, a
        // DrawHtmlTable and another DrawHtmlString call, each starting below the one before.
        if (!SearchTag(text, pos, u"table")) {
            CString piece = text.Mid(start);
            add(DrawHtmlString(piece, &rc));
            break;
        }
        CString before = text.Mid(start, pos - start);
        add(DrawHtmlString(before, &rc));
        const int tableStart = pos;
        SearchEndOfTable(text, pos);
        CString table = text.Mid(tableStart, pos - tableStart);
        add(DrawHtmlTable(table, &rc));
        if (pos >= n) {
            break;
        }
    }

    ::SetBkMode(m_hDC, oldMode);
    ::SetTextColor(m_hDC, oldText);
    ::SetBkColor(m_hDC, oldBk);
    ReleaseFont();
    m_hOldFont = nullptr;
    m_arrStack.clear();
    if (lpSize != nullptr) {
        *lpSize = total;
    }
}

SIZE CPPHtmlDrawer::Measure(const CString& s, int nCount) const {
    SIZE sz{0, 0};
    nCount = std::clamp(nCount, 0, s.GetLength());
    // With no characters the width is 0, but the height is still that of the current font.
    if (nCount > 0) {
        ::GetTextExtentPoint32(m_hDC, s.GetString(), nCount, &sz);
    } else {
        sz.cy = m_tm.tmHeight;
    }
    return sz;
}

const CPPHtmlDrawer::_STRUCT_HTMLLINE* CPPHtmlDrawer::LineAt(int nIndex) const {
    return nIndex >= 0 && nIndex < static_cast<int>(m_arrHtmlLine.size()) ? &m_arrHtmlLine[nIndex] : nullptr;
}

SIZE CPPHtmlDrawer::DrawHtmlString(CString& sHtml, LPCRECT lpRect) {
    SIZE sz{0, 0};
    const RECT rc = *lpRect;
    // InitNewLine, Tag_NewLine and Tag_Tabulation take their left edge and usable width from
    // m_rcRun, so it must be set before the first line is begun.
    m_rcRun = rc;
    const CString str = u"<body>" + sHtml + u"</body>";
    // GlueWidth recognises its text by the address of str. Another call may put its own str at the
    // same address, so the old chain has to go first.
    m_glue = GlueChain{};
    POINT pt{rc.left, rc.top};
    const int nLineWidth = rc.right - rc.left;
    const int firstLine = m_nCurLine;
    m_bLineUsed = FALSE;
    pt.x = InitNewLine(rc.left);

    int pos = 0;
    const int n = str.GetLength();
    while (pos < n) {
        CString sTag;
        CString run = SearchNextTag(str, sTag, pos);
        PrepareRun(run);
        // Collapses spaces across a tag, which PrepareRun cannot see: "one <b> two" has a space on
        // both sides of the tag, and the second is dropped.
        if (m_bAfterSpace && !run.IsEmpty() && run[0] == u' ') {
            run = run.Mid(1);
        }
        // A run that ends inside a word needs room for the rest of the word after its tags.
        Justify(0, 0);
        // In "<b>Hel</b>lo" the run "Hel" gets the width of "lo" as its glue. If they measure 30
        // and 20 and 40 pixels are left, the word moves to the next line instead of being split at
        // the tag.
        const int nGlue =
            !run.IsEmpty() && !IsBreakChar(run[run.GetLength() - 1]) && m_nMaxWidth != 0 && nLineWidth != 0
                ? GlueWidth(str, pos, sTag)
                : 0;
        while (!run.IsEmpty()) {
            Justify(0, 0);
            // The break was put off until real text arrived. Only now is the line known to be
            // wrapped, and not the last of its paragraph, which must not be justified. A line
            // break tag arriving first clears the flag in DispatchTag.
            if (m_bBreakPending) {
                if (run == u" ") {
                    break; // a lone space waits for the text that needs the break
                }
                m_hline.bWrappedLine = TRUE;
                Tag_NewLine(&pt, 1, &sz);
                m_bAfterSpace = TRUE;
                if (run[0] == u' ') {
                    run = run.Mid(1);
                    continue;
                }
            }
            // Wrapping is decided as in the measuring pass, before alignment moved the line.
            int nAvail = rc.right - (pt.x - m_nLineShift);
            // A long run is measured in front only: that is enough to know it does not fit.
            const bool bWrapping = m_nMaxWidth != 0 && nLineWidth != 0;
            const SIZE s = Measure(run, bWrapping ? 512 : run.GetLength());
            const int y = VerticalAlignText(pt.y, s.cy);
            CString part;
            bool bCut = false;
            // For a run over 512 characters s covers only the start, so such a run takes this
            // branch whatever s says, and GetWordWrap finds the break.
            if (bWrapping && (s.cx + nGlue > nAvail || run.GetLength() > 512)) {
                const bool bEndsWithSpace = run[run.GetLength() - 1] == u' ';
                // GetWordWrap changes its arguments: run keeps the text behind the break, and
                // nAvail turns from the room left into the width of the part returned.
                part = GetWordWrap(run, nLineWidth, nAvail);
                bCut = true;
                if (part.IsEmpty() && !m_bLineUsed) {
                    // Nothing fits an empty line: take one character rather than loop.
                    part = run.Left(1);
                    run = run.Mid(1);
                    nAvail = Measure(part).cx;
                } else if (!part.IsEmpty() && run.IsEmpty() && bEndsWithSpace) {
                    // The line ends at the run's last space: the next text starts a new line.
                    m_bBreakPending = TRUE;
                }
            } else {
                part = run;
                run.Empty();
                nAvail = s.cx;
            }
            int nPartWidth = nAvail;
            // The measuring pass only collects what InitNewLine and DrawTextPart will need for
            // this line; text is put out in the drawing pass alone.
            if (m_bIsMeasuring) {
                m_hline.nHorzAlign = m_defStyle.nHorzAlign;
                m_hline.nSpaceChars += GetCountOfChars(part);
            } else if (nPartWidth > 0) {
                DrawTextPart(part, pt.x, y, rc.right - pt.x, nPartWidth);
            }
            // The point moves by the width DrawTextPart left in nPartWidth, which is larger than
            // the measured one when spaces were stretched.
            pt.x += nPartWidth;
            if (!part.IsEmpty()) {
                m_bLineUsed = TRUE;
                m_bAfterSpace = !bCut && part[part.GetLength() - 1] == u' ';
            }
            // Text is left over, so the line ends here as a wrapped one. If nothing fitted behind
            // earlier content, part is empty and the whole run is tried again on the new line.
            if (!run.IsEmpty()) {
                m_hline.bWrappedLine = TRUE;
                Tag_NewLine(&pt, 1, &sz);
                // The space the line broke at is not carried to the next line.
                m_bAfterSpace = TRUE;
                if (run[0] == u' ') {
                    run = run.Mid(1);
                }
            }
        }
        if (!sTag.IsEmpty()) {
            CString sProps = SplitTag(sTag);
            DispatchTag(sTag, sProps, pt, sz, rc);
            // A tag that lays out text of its own through this method would leave its rectangle in
            // m_rcRun, while the lines that follow belong to rc.
            m_rcRun = rc;
        }
    }
    // Closes the last line, which stores its width and height. After a closing line break tag the
    // new line is unused and adds no height.
    if (m_bLineUsed) {
        Tag_NewLine(&pt, 1, &sz);
    }
    Justify(0, 0);
    sz.cy = pt.y - rc.top;
    if (m_bIsMeasuring) {
        // The line begun after the last break holds nothing: the list keeps only real lines.
        if (!m_bLineUsed && m_nCurLine < static_cast<int>(m_arrHtmlLine.size())) {
            m_arrHtmlLine.resize(m_nCurLine);
        }
        const int last = std::min(m_nCurLine, static_cast<int>(m_arrHtmlLine.size()));
        int widest = 0;
        for (int i = firstLine; i < last; ++i) {
            widest = std::max(widest, m_arrHtmlLine[i].nWidthLine);
        }
        int width = 0;
        for (int i = firstLine; i < last; ++i) {
            const _STRUCT_HTMLLINE& line = m_arrHtmlLine[i];
            // A rule given in percent counts against the widest line: with a widest line of 200, a
            // line holding just a 100% rule was measured at 1 and asks for 1 + 200 = 201.
            width = std::max(width, line.nWidthLine + widest * line.nAddPercentWidth / 100);
        }
        sz.cx = width;
    }
    return sz;
}

void CPPHtmlDrawer::Justify(int nExtra, int nCount) {
    // Runs reset it before they measure: mostly it is not set. Only a pass knows the DC.
    if (nCount <= 0 && !m_bJustifying && m_dcColours) {
        return;
    }
    ::SetTextJustification(m_hDC, nExtra, nCount);
    m_bJustifying = nCount > 0;
}

void CPPHtmlDrawer::PrepareRun(CString& run) const {
    if (run.IsEmpty()) {
        return;
    }
    switch (m_defStyle.nTextTransform) {
    case 1:
        run.MakeUpper();
        break;
    case 2:
        run.MakeLower();
        break;
    case 3:
        run.MakeLower();
        // Only a to z are raised, at the start of the run and after a space, so "TWO-WAY street"
        // becomes "Two-way Street".
        for (int i = 0; i < run.GetLength(); ++i) {
            if ((i == 0 || run[i - 1] == u' ') && run[i] >= u'a' && run[i] <= u'z') {
                run.SetAt(i, static_cast<TCHAR>(run[i] - u'a' + u'A'));
            }
        }
        break;
    default:
        break;
    }
    // Several spaces become one. The search comes first so that the usual run, without double
    // spaces, is not copied.
    if (run.Find(u"  ") >= 0) {
        std::u16string out;
        out.reserve(static_cast<size_t>(run.GetLength()));
        for (int i = 0; i < run.GetLength(); ++i) {
            if (run[i] != u' ' || out.empty() || out.back() != u' ') {
                out += run[i];
            }
        }
        run = CString(out.c_str(), static_cast<int>(out.size()));
    }
}

int CPPHtmlDrawer::GlueWidth(const CString& str, int nIndex, CString sTag) {
    // A later piece of the word measured last: its tags were walked already, in the same style.
    if (m_glue.pText == &str && m_glue.bComplete) {
        const auto it =
            std::lower_bound(m_glue.steps.begin(), m_glue.steps.end(), nIndex,
                             [](const std::pair<int, int>& step, int at) { return step.first < at; });
        if (it != m_glue.steps.end() && it->first == nIndex) {
            return m_glue.nTotal - it->second;
        }
    }
    m_glue.pText = &str;
    m_glue.steps.clear();
    m_glue.bComplete = false;
    // The style is kept only once a tag changes it: most words end before any tag does.
    std::optional<_STRUCT_CHANGESTYLE> style;
    // The stack comes back from its untouched bottom and the entries closing tags took off it: a
    // copy of all of it for every word would cost as much as the nesting is deep.
    size_t nKept = m_arrStack.size();
    std::vector<_STRUCT_CHANGESTYLE> taken; // in the order they were taken
    // Walking over a link tag raises the index. The same tag is dispatched again when the text is
    // really laid out, so the count has to be put back.
    const int nLink = m_nCurIndexLink;
    int width = 0;
    // Bounded, so that a text of many tiny tagged pieces stays linear.
    bool bEnded = true; // the word ended within the bound
    for (int step = 0;; ++step) {
        if (step == kMaxCount) {
            // The total then lacks the rest of the word, so the chain is not marked complete and
            // later pieces are measured afresh.
            bEnded = false;
            break;
        }
        m_glue.steps.emplace_back(nIndex, width);
        if (!sTag.IsEmpty()) {
            CString sProps = SplitTag(sTag);
            CString sStack;
            BOOL bClose = FALSE;
            if (GetTagFromList(sTag, sStack, bClose) != 0) {
                if (sStack.IsEmpty()) {
                    break; // a line break, tab, rule or object: the line may break there
                }
                if (!style) {
                    style = m_defStyle;
                }
                // A closing tag takes the top entry off when it names it (StoreRestoreStyle).
                const bool bTakesKept =
                    bClose && m_arrStack.size() == nKept && nKept > 0 && m_arrStack.back().strTag == sStack;
                if (bTakesKept) {
                    taken.push_back(m_arrStack.back());
                }
                // Tags that get this far change style, stack and link index only, so the point and
                // the size are throwaways.
                POINT pt{0, 0};
                SIZE sz{0, 0};
                DispatchTag(sTag, sProps, pt, sz, m_rcRun);
                // The stack shrank, so the saved entry is needed for putting it back. Otherwise
                // the closing tag took nothing off and the copy is dropped again.
                if (m_arrStack.size() < nKept) {
                    nKept = m_arrStack.size();
                } else if (bTakesKept) {
                    taken.pop_back();
                }
            }
        }
        if (nIndex >= str.GetLength()) {
            break;
        }
        CString run = SearchNextTag(str, sTag, nIndex);
        PrepareRun(run);
        if (run.IsEmpty()) {
            continue;
        }
        if (run[0] == u' ') {
            break;
        }
        int i = 0;
        while (i < run.GetLength() && !IsBreakChar(run[i])) {
            ++i;
        }
        if (i < run.GetLength()) {
            // A space would vanish at the break and needs no room, but a hyphen or comma stays on
            // the line with its word and is measured along.
            width += Measure(run, run[i] == u' ' ? i : i + 1).cx;
            break;
        }
        width += Measure(run).cx;
    }
    m_glue.nTotal = width;
    m_glue.bComplete = bEnded;
    if (style) {
        m_defStyle = *style;
        // First the entries the walk pushed are cut off, then those it took come back, last taken
        // first. With b below i on the stack, walking over both closing tags takes i, then b; b is
        // pushed back before i.
        m_arrStack.resize(nKept);
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            m_arrStack.push_back(std::move(*it));
        }
        m_nCurIndexLink = nLink;
        UpdateContext();
    }
    return width;
}

void CPPHtmlDrawer::DrawTextPart(CString sPart, int x, int y, int nAvail, int& nWidth) {
    // The measured width of the line less what was drawn of it. A part as wide as this is the last
    // one on its line.
    const int nRemain = m_hline.nWidthLine - m_nDrawnOnLine;
    const int nContent = nWidth;
    // The line's last part: its trailing space is not drawn (nor stretched), but the point still
    // moves as measured, so this pass places what follows as the measuring pass did.
    bool bTrimmed = false;
    if (nWidth == nRemain && !sPart.IsEmpty() && sPart[sPart.GetLength() - 1] == u' ') {
        sPart.TrimRight(u' ');
        nWidth = sPart.IsEmpty() ? 0 : Measure(sPart).cx;
        bTrimmed = true;
    }
    const int nSpaces = GetCountOfChars(sPart);
    // The slack is shared out anew for each part. A line measured at 180 with 4 spaces in 200 has
    // 20 to spare: a first part of 100 with 2 spaces grows to 110, and the next sees 90 - 80 = 10
    // for the last 2 spaces.
    if (m_hline.nHorzAlign == 3 && m_hline.bWrappedLine) {
        const int nSpacesLeft = m_hline.nSpaceChars - m_nSpacesDrawn;
        const int nExtra = nAvail - nRemain;
        if (nSpacesLeft > 0 && nExtra > 0) {
            Justify(nExtra, nSpacesLeft);
            nWidth = sPart.IsEmpty() ? 0 : Measure(sPart).cx;
        }
    }
    // Counted in unstretched pixels, because nRemain compares it with the width from the measuring
    // pass.
    m_nDrawnOnLine += nContent;
    m_nSpacesDrawn += nSpaces;
    if (!sPart.IsEmpty()) {
        StoreHyperlinkArea(x, y, x + nWidth, y + m_tm.tmHeight);
        ::TextOut(m_hDC, x, y, sPart.GetString(), sPart.GetLength());
        // LOGFONT has no overline, so the line is drawn by hand, two pixels thick for bold text.
        if (m_defStyle.bOverlineFont) {
            m_drawManager.DrawLine(m_hDC, x, y, x + nWidth, y, m_defStyle.crText, CPPDrawManager::PEN_SOLID,
                                   m_defStyle.nWeightFont >= FW_BOLD ? 2 : 1);
        }
    }
    if (bTrimmed) {
        nWidth = std::max(nWidth, nContent);
    }
}

void CPPHtmlDrawer::DispatchTag(CString& sTag, CString& sProps, POINT& pt, SIZE& sz, const RECT& rc) {
    CString sStack;
    BOOL bClose = FALSE;
    const int nTag = GetTagFromList(sTag, sStack, bClose);
    m_defStyle.strTag = sStack;
    if (nTag == 0) {
        return;
    }
    // An empty stack name marks a tag that stands alone and acts at once. The others open or close
    // a style: opening saves the current style, changes m_defStyle and ends in UpdateContext, and
    // closing brings the saved style back.
    if (sStack.IsEmpty()) {
        // Spaces do not collapse across a break, tab, rule or object.
        m_bAfterSpace = FALSE;
        m_bBreakPending = FALSE;
        switch (nTag) {
        case 6:
            Tag_Rule(sProps, pt, rc);
            break;
        case 7:
            Tag_NewLine(&pt, TagCount(sProps), &sz);
            break;
        case 8:
            Tag_Tabulation(&pt, TagCount(sProps));
            break;
        case 17:
            Tag_Image(sProps, pt, sz, rc);
            break;
        case 18:
            Tag_Icon(sProps, pt, sz, rc);
            break;
        case 19:
            Tag_ImageList(sProps, pt, sz, rc);
            break;
        case 20:
            Tag_String(sProps, pt, sz, rc);
            break;
        case 24:
        case 25:
        case 26:
            Tag_Control(nTag, sProps, pt, sz, rc);
            break;
        default:
            break;
        }
        return;
    }
    if (bClose) {
        if (StoreRestoreStyle(TRUE)) {
            UpdateContext();
        }
        return;
    }
    // The style must be saved before the switch below changes it, or the closing tag would bring
    // back the changed one.
    if (!StoreRestoreStyle(FALSE)) {
        // Nested too deep: the tag is ignored, and so will its closing tag be.
        m_defStyle.strTag.Empty();
        return;
    }
    _STRUCT_CHANGESTYLE& cs = m_defStyle;
    switch (nTag) {
    case 1:
        // 400 becomes 800; from there a nested bold tag stops at 900.
        cs.nWeightFont = std::min(cs.nWeightFont * 2, 900);
        break;
    case 2:
        // This and the next two tags toggle, so an italic tag inside italic text makes it upright.
        cs.bItalicFont = !cs.bItalicFont;
        break;
    case 3:
        cs.bUnderlineFont = !cs.bUnderlineFont;
        break;
    case 4:
        cs.bStrikeOutFont = !cs.bStrikeOutFont;
        break;
    case 5: {
        int i = 0;
        while (i < sProps.GetLength()) {
            CString name;
            CString value = GetNextProperty(sProps, i, name);
            if (name == u"face") {
                if (!value.IsEmpty()) {
                    cs.sFaceFont = value;
                }
            } else if (name == u"size") {
                cs.nSizeFont = std::clamp(GetLengthUnit(value, cs.nSizeFont, TRUE), 0, kMaxFontHeight);
            } else if (name == u"color") {
                cs.crText = m_bIsEnable ? GetStyleColor(value, cs.crText) : 0;
            } else if (name == u"style") {
                GetStyleFontShortForm(value);
            } else if (name == u"weight") {
                cs.nWeightFont = GetStyleFontWeight(value, cs.nWeightFont);
            } else if (name == u"bkgnd") {
                // With no value, with "transparent" or in a disabled drawer, what lies behind the
                // text stays visible; otherwise the text gets an opaque box in the given colour.
                if (!m_bIsEnable || value.IsEmpty() || value == u"transparent") {
                    cs.nBkMode = TRANSPARENT;
                } else {
                    cs.nBkMode = OPAQUE;
                    cs.crBkgnd = GetStyleColor(value, cs.crBkgnd);
                }
            }
        }
        break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
        // Tags 9 to 12 map to alignments 0 to 3. InitNewLine centres for 1 and sets right for 2,
        // DrawTextPart stretches for 3, and 0 stays at the left.
        cs.nHorzAlign = nTag - 9;
        break;
    case 13:
        cs.nVertAlign = 3;
        break;
    case 14:
        cs.nVertAlign = 0;
        break;
    case 15:
        cs.nVertAlign = 1;
        break;
    case 16:
        cs.nVertAlign = 2;
        break;
    case 21:
        SelectNewHtmlStyle(sTag.GetString(), cs);
        break;
    case 22: {
        int i = 0;
        while (i < sProps.GetLength()) {
            CString name;
            CString value = GetNextProperty(sProps, i, name);
            if (name == u"class") {
                SelectNewHtmlStyle((u"." + value).GetString(), cs);
            }
        }
        break;
    }
    case 23: {
        // Until a property says otherwise the link is empty, and JumpToHyperlink ignores such a
        // link. If both "href" and "msg" are given, the later one decides type and target.
        cs.nTypeLink = 2;
        cs.sHyperlink.Empty();
        int i = 0;
        while (i < sProps.GetLength()) {
            CString name;
            CString value = GetNextProperty(sProps, i, name);
            if (name == u"href") {
                cs.nTypeLink = 1;
                cs.sHyperlink = value;
            } else if (name == u"msg") {
                cs.nTypeLink = 2;
                cs.sHyperlink = value;
            }
        }
        // Links are numbered from 0 in the order of their tags in each pass, so the hover index
        // that OnSetCursor took from the last drawing still names the same link in the next one.
        ++m_nCurIndexLink;
        SelectNewHtmlStyle(m_nCurIndexLink == m_nHoverIndexLink ? u"a:hover" : u"a:link", cs);
        break;
    }
    default:
        break;
    }
    UpdateContext();
}

void CPPHtmlDrawer::Tag_Rule(CString& sProps, POINT& pt, const RECT&) {
    CString sWidth = u"100%";
    int nSize = 1;
    // The "hr" style goes into a copy, so that it colours the rule and not the text after it.
    _STRUCT_CHANGESTYLE copy = m_defStyle;
    SelectNewHtmlStyle(u"hr", copy);
    COLORREF color = m_bIsEnable ? copy.crText : 0;
    int i = 0;
    while (i < sProps.GetLength()) {
        CString name;
        CString value = GetNextProperty(sProps, i, name);
        if (name == u"width") {
            sWidth = value;
        } else if (name == u"size") {
            nSize = std::clamp(GetLengthUnit(value, nSize), 0, kMaxPixels);
        } else if (name == u"color") {
            color = m_bIsEnable ? GetStyleColor(value, color) : 0;
        }
    }
    const bool bPercent = IsPercentableValue(sWidth);
    int nWidth = 0;
    if (m_bIsMeasuring) {
        // The final width is not known yet, so a percentage is only added up in the line's record
        // and the rule itself counts as one pixel. DrawHtmlString and InitNewLine turn the sum
        // into pixels later.
        if (bPercent) {
            CString p = sWidth;
            m_hline.nAddPercentWidth += std::clamp(GetLengthUnit(p, 100), 0, 100);
            nWidth = 1;
        } else {
            nWidth = std::clamp(GetLengthUnit(sWidth, 0), 0, kMaxPixels);
        }
        // Leaves 8 pixels more than the rule's thickness; the drawing pass puts the rule at half
        // the line's height.
        m_hline.nHeightLine = std::max(m_hline.nHeightLine, nSize + 8);
        m_hline.nHorzAlign = m_defStyle.nHorzAlign;
    } else {
        const int usable = m_rcRun.right - m_rcRun.left;
        // In the drawing pass "50%" of a usable width of 300 is 150.
        nWidth = bPercent ? usable * std::clamp(GetLengthUnit(sWidth, 100), 0, 100) / 100
                          : std::clamp(GetLengthUnit(sWidth, 0), 0, kMaxPixels);
        const int y = pt.y + m_hline.nHeightLine / 2;
        m_drawManager.DrawLine(m_hDC, pt.x, y, pt.x + nWidth, y, color, CPPDrawManager::PEN_SOLID, nSize);
    }
    pt.x += nWidth;
    m_bLineUsed = TRUE;
}

int CPPHtmlDrawer::InitNewLine(int x) {
    m_bAfterSpace = FALSE;
    m_bBreakPending = FALSE;
    m_nLineShift = 0;
    m_nDrawnOnLine = 0;
    m_nSpacesDrawn = 0;
    // The measuring pass starts an empty record for the line and does not shift it, since
    // alignment needs a width that is known only when the line ends.
    if (m_bIsMeasuring) {
        m_hline = _STRUCT_HTMLLINE{};
        m_hline.nHorzAlign = m_defStyle.nHorzAlign;
        if (m_nCurLine < static_cast<int>(m_arrHtmlLine.size())) {
            m_arrHtmlLine[m_nCurLine] = m_hline;
        } else {
            m_arrHtmlLine.push_back(m_hline);
        }
        return x;
    }
    if (const _STRUCT_HTMLLINE* line = LineAt(m_nCurLine)) {
        m_hline = *line;
    }
    // The run's own rectangle, so a centred cell centres within its cell.
    const int usable = m_rcRun.right - m_rcRun.left;
    // The stored width holds a single pixel for a percent rule. Its share of the real width has to
    // be added before the line is centred or set right.
    if (m_hline.nAddPercentWidth != 0) {
        m_hline.nWidthLine += usable * m_hline.nAddPercentWidth / 100;
    }
    if (m_hline.nHorzAlign == 3 && m_hline.bWrappedLine && m_hline.nSpaceChars > 0 &&
        usable > m_hline.nWidthLine) {
        Justify(usable - m_hline.nWidthLine, m_hline.nSpaceChars);
    } else {
        Justify(0, 0);
    }
    // With 300 usable and a line of 200, centring shifts by 50 and right alignment by 100. The
    // shift is kept in m_nLineShift so that wrapping and tabs can take it out again.
    if (m_hline.nHorzAlign == 1) {
        m_nLineShift = (usable - m_hline.nWidthLine) / 2;
    } else if (m_hline.nHorzAlign == 2) {
        m_nLineShift = usable - m_hline.nWidthLine;
    }
    return x + m_nLineShift;
}

void CPPHtmlDrawer::Tag_NewLine(LPPOINT lpPoint, int nNum, LPSIZE lpSize) {
    const int left = m_rcRun.left;
    if (m_bIsMeasuring) {
        // A line without any content gets the height of the current font, so an empty line still
        // takes up room.
        if (m_hline.nHeightLine == 0) {
            m_hline.nHeightLine = m_tm.tmHeight;
        }
        lpSize->cx = std::max<LONG>(lpSize->cx, lpPoint->x - left);
        m_hline.nWidthLine = lpPoint->x - left;
        // Height above and below the baseline were collected apart. An image of 30 beside text
        // with ascent 12 and descent 4 gives 30 + 4 = 34.
        m_hline.nHeightLine += m_hline.nDescentLine;
        // The finished record must be stored before the line number moves on; InitNewLine then
        // starts the next one in m_hline.
        if (m_nCurLine < static_cast<int>(m_arrHtmlLine.size())) {
            m_arrHtmlLine[m_nCurLine] = m_hline;
        }
    }
    ++m_nCurLine;
    // A count of 3 with a line height of 16 moves down by 48, yet only one line is added to the
    // list. The drawing pass uses the measured height here, so both passes agree.
    lpPoint->y += std::clamp(nNum, 1, kMaxCount) * m_hline.nHeightLine;
    m_bLineUsed = FALSE;
    lpPoint->x = InitNewLine(left);
}

void CPPHtmlDrawer::Tag_Tabulation(LPPOINT lpPoint, int nNum) {
    nNum = std::clamp(nNum, 1, kMaxCount);
    const int left = m_rcRun.left + m_nLineShift;
    const int dist = lpPoint->x - left;
    // Moving to the next stop uses up one of the tabs: with stops every 40, a point at 50 and two
    // tabs, it goes to 80 and then to 120. Distances leave out the alignment shift, so both passes
    // hit the same stops.
    if (m_nTabSize > 0 && dist % m_nTabSize != 0) {
        lpPoint->x = left + (dist / m_nTabSize + 1) * m_nTabSize;
        --nNum;
    }
    lpPoint->x += nNum * m_nTabSize;
    m_bLineUsed = TRUE;
}

int CPPHtmlDrawer::VerticalAlignText(int y, int nHeight) {
    if (m_bIsMeasuring) {
        // Ascent and descent are kept as separate maxima, so that fonts of different sizes can
        // share one baseline. Tag_NewLine adds the two together.
        m_hline.nHeightLine = std::max<int>(m_hline.nHeightLine, m_tm.tmAscent);
        m_hline.nDescentLine = std::max<int>(m_hline.nDescentLine, nHeight - m_tm.tmAscent);
        return y;
    }
    const int H = m_hline.nHeightLine;
    switch (m_defStyle.nVertAlign) {
    case 0:
        return y;
    case 1:
        return y + (H - m_tm.tmHeight) / 2;
    case 2:
        return y + H - m_tm.tmAscent;
    default:
        // Puts the text on the common baseline: with a line height of 34, a line descent of 4 and
        // an ascent of 12 it starts at y + 18 and its baseline is at y + 30.
        return y + H - m_hline.nDescentLine - m_tm.tmAscent;
    }
}

int CPPHtmlDrawer::VerticalAlignImage(int y, int nHeight) {
    if (m_bIsMeasuring) {
        m_hline.nHeightLine = std::max(m_hline.nHeightLine, nHeight);
        return y;
    }
    const int H = m_hline.nHeightLine;
    // Alignment 3, the common baseline for text, has no case here, so such an image sits at the
    // top of the line like one with alignment 0.
    switch (m_defStyle.nVertAlign) {
    case 1:
        return y + (H - nHeight) / 2;
    case 2:
        return y + H - nHeight;
    default:
        return y;
    }
}

CString CPPHtmlDrawer::GetWordWrap(CString& str, int nMaxSize, int& nRealSize) {
    const int n = str.GetLength();
    int lastFit = -1;
    // Looks for the last break that still fits. Text only gets wider, so the search can stop at
    // the first break that does not. It starts at 1, as a break character in front leaves no word
    // before it.
    for (int i = 1; i < n; ++i) {
        if (!IsBreakChar(str[i])) {
            continue;
        }
        // A space goes with the break; any other break character stays on the line.
        if (Measure(str, str[i] == u' ' ? i : i + 1).cx > nRealSize) {
            break;
        }
        lastFit = i;
    }
    // "one two three" with room for "one two" returns just that, without the space, leaves "three"
    // in str and sets nRealSize to the width of the returned text.
    if (lastFit >= 0) {
        CString part = str.Left(lastFit + 1);
        part.TrimRight(u' ');
        CString rest = str.Mid(lastFit + 1);
        rest.TrimLeft(u' ');
        str = rest;
        nRealSize = Measure(part).cx;
        return part;
    }
    // The whole line is free and even the first word is too wide, so the word is cut where the
    // room ends. At least one character is taken, so the caller moves forward.
    if (nRealSize == nMaxSize) {
        int count = 1;
        while (count < n && Measure(str, count + 1).cx <= nRealSize) {
            ++count;
        }
        CString part = str.Left(count);
        str = str.Mid(count);
        nRealSize = Measure(part).cx;
        return part;
    }
    // The line holds something already: the empty result makes the caller start a new line and try
    // the word there.
    nRealSize = 0;
    return CString();
}

int CPPHtmlDrawer::GetCountOfChars(const CString& str, TCHAR ch) {
    int count = 0;
    for (int i = 0; i < str.GetLength(); ++i) {
        if (str[i] == ch) {
            ++count;
        }
    }
    return count;
}

// ---- hyperlinks

void CPPHtmlDrawer::StoreHyperlinkArea(int left, int top, int right, int bottom) {
    if (m_defStyle.nTypeLink == 0) {
        return;
    }
    _STRUCT_HYPERLINK link;
    link.rcArea = RECT{left, top, right, bottom};
    link.nTypeLink = m_defStyle.nTypeLink;
    // A link drawn in several parts, over two lines or with a bold word inside, gets one area for
    // each part. The shared index makes them light up together.
    link.nIndexLink = m_nCurIndexLink;
    link.sHyperlink = m_defStyle.sHyperlink;
    m_arrLinks.push_back(link);
}

int CPPHtmlDrawer::PtInHyperlink(LPPOINT lpPoint) const {
    if (lpPoint == nullptr) {
        return -1;
    }
    // The result is a position in m_arrLinks, not the link's index, and holds until the next pass
    // rebuilds the list. The edges count as inside, and the first matching area wins.
    for (size_t i = 0; i < m_arrLinks.size(); ++i) {
        const RECT& r = m_arrLinks[i].rcArea;
        if (lpPoint->x >= r.left && lpPoint->x <= r.right && lpPoint->y >= r.top && lpPoint->y <= r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CPPHtmlDrawer::GetHyperlinkRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) {
        return;
    }
    *lpRect =
        nIndex >= 0 && nIndex < static_cast<int>(m_arrLinks.size()) ? m_arrLinks[nIndex].rcArea : RECT{};
}

BOOL CPPHtmlDrawer::OnSetCursor(LPPOINT lpPoint) {
    BOOL result = FALSE;
    Guarded("CPPHtmlDrawer::OnSetCursor", [&] {
        const int i = PtInHyperlink(lpPoint);
        if (i < 0) {
            // -2 means that no link is hovered. The owner is told only when this changes, so
            // moving about outside the links does not cause repaints.
            if (m_nHoverIndexLink != -2) {
                m_nHoverIndexLink = -2;
                CallbackOnRepaint(-2);
            }
            return;
        }
        // A copy, because the repaint callback sends its message synchronously. If the owner draws
        // while handling it, DrawHtml clears m_arrLinks, and a reference would dangle.
        const _STRUCT_HYPERLINK link = m_arrLinks[i];
        if (m_nHoverIndexLink != link.nIndexLink) {
            m_nHoverIndexLink = link.nIndexLink;
            CallbackOnRepaint(m_nHoverIndexLink);
        }
        if (!link.sHyperlink.IsEmpty() && m_hLinkCursor != nullptr) {
            ::SetCursor(m_hLinkCursor);
            // TRUE only when the link cursor was really set; a link without a target leaves the
            // cursor to the caller.
            result = TRUE;
        }
    });
    return result;
}

void CPPHtmlDrawer::OnLButtonDown(LPPOINT lpPoint) {
    const int i = PtInHyperlink(lpPoint);
    if (i >= 0) {
        JumpToHyperlink(i);
    }
}

void CPPHtmlDrawer::JumpToHyperlink(int nLink) {
    Guarded("CPPHtmlDrawer::JumpToHyperlink", [&] {
        if (nLink < 0 || nLink >= static_cast<int>(m_arrLinks.size())) {
            return;
        }
        // Copied for the same reason as in OnSetCursor: the click callback may lead to a new pass
        // before the link text is used below.
        const _STRUCT_HYPERLINK link = m_arrLinks[nLink];
        if (link.sHyperlink.IsEmpty()) {
            return;
        }
        // The owner's window hears about "msg" links only, and the link still goes on from there:
        // the URL processor is asked next, and the application gets it if the processor does not
        // accept it.
        if (link.nTypeLink == 2) {
            CallbackOnClickHyperlink(link.sHyperlink.GetString());
        }
        if (m_pUrlProcessor != nullptr && m_pUrlProcessor->ProcessUrl(link.sHyperlink.GetString())) {
            return;
        }
        if (g_pThisAPP != nullptr) {
            g_pThisAPP->ProcessURL(link.sHyperlink.GetString());
        }
    });
}

void CPPHtmlDrawer::SetCallbackRepaint(HWND hWnd, UINT nMessage, LPARAM lParam) {
    m_hRepaintWnd = hWnd;
    // Without a window the message and its parameter are cleared as well, which switches the
    // callback off.
    m_nRepaintMsg = hWnd != nullptr ? nMessage : 0;
    m_lRepaintParam = hWnd != nullptr ? lParam : 0;
}

void CPPHtmlDrawer::SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam) {
    m_hLinkWnd = hWnd;
    m_nLinkMsg = hWnd != nullptr ? nMessage : 0;
    m_lLinkParam = hWnd != nullptr ? lParam : 0;
}

void CPPHtmlDrawer::CallbackOnRepaint(int nIndexLink) {
    if (m_hRepaintWnd != nullptr && m_nRepaintMsg != 0) {
        ::SendMessage(m_hRepaintWnd, m_nRepaintMsg, static_cast<WPARAM>(static_cast<INT_PTR>(nIndexLink)),
                      m_lRepaintParam);
    }
}

void CPPHtmlDrawer::CallbackOnClickHyperlink(LPCTSTR sLink) {
    // The receiver gets a pointer to the caller's string, good only while the message is handled;
    // it must copy the text to keep it.
    if (m_hLinkWnd != nullptr && m_nLinkMsg != 0) {
        ::SendMessage(m_hLinkWnd, m_nLinkMsg, reinterpret_cast<WPARAM>(sLink), m_lLinkParam);
    }
}

void CPPHtmlDrawer::SetDefaultCursor() {
    if (m_hLinkCursor == nullptr) {
        // The layer's hand cursor always exists; there is no help program to borrow one from.
        m_hLinkCursor = ::LoadCursor(nullptr, IDC_HAND);
    }
}

void CPPHtmlDrawer::SetHyperlinkCursor(HCURSOR hCursor) {
    // Setting the current cursor again must do nothing, as the code below would destroy the very
    // handle it is about to keep.
    if (hCursor == m_hLinkCursor && hCursor != nullptr) {
        return;
    }
    if (m_hLinkCursor != nullptr) {
        ::DestroyCursor(m_hLinkCursor);
        m_hLinkCursor = nullptr;
    }
    if (hCursor == nullptr) {
        SetDefaultCursor();
    } else {
        // The drawer owns the handle from here on: it is destroyed when another cursor replaces it
        // or when the drawer goes, so the caller must not destroy it.
        m_hLinkCursor = hCursor;
    }
}
