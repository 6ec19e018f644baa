/*
 * Paints the classic Windows look of edges, buttons, check boxes, radio buttons, scroll arrows,
 * size grips, menu marks and focus rectangles. DrawFrameControl picks the control from type and
 * state, and most shapes start with DrawEdge, which draws up to two one-pixel rings and hands back
 * the rectangle inside them for the content. Marks are then set into that rectangle, either as
 * symbol font glyphs or as filled blocks. The helpers open their own DcPainter on the DC, so a
 * caller closes its own before calling them. DrawFocusRect works on the pixels directly because it
 * inverts them.
 */
#include "platform/win/gdi/ControlDrawing.h"

#include <QPainter>
#include <algorithm>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Font.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/sys/SystemColors.h"

using namespace platform::gdi;

namespace {

// Holds system colour indexes, not colours; Sys looks them up and converts them for the DC at
// drawing time.
struct Ring {
    int topLeft;
    int bottomRight;
};

QColor Sys(const DeviceContext& dc, int index) {
    return QColor::fromRgb(dc.Color(GetSysColor(index)));
}

// One ring of an edge; the bottom and right lines own the corners they share with the others.
void DrawRing(DcPainter& p, const DeviceContext& dc, RECT& r, UINT sides, Ring colors) {
    int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    if (rr <= l || b <= t)
        return;
    QColor tl = Sys(dc, colors.topLeft), br = Sys(dc, colors.bottomRight);
    // With all four sides of {0,0,10,10}, the top line covers x 0 to 8 and the left line y 0 to 8,
    // while bottom and right run the full 0 to 9. A top or left line runs to the end only if the
    // side it would meet is not drawn.
    if (sides & BF_TOP)
        p->fillRect(QRect(l, t, (sides & BF_RIGHT ? rr - 1 : rr) - l, 1), tl);
    if (sides & BF_LEFT)
        p->fillRect(QRect(l, t, 1, (sides & BF_BOTTOM ? b - 1 : b) - t), tl);
    if (sides & BF_BOTTOM)
        p->fillRect(QRect(l, b - 1, rr - l, 1), br);
    if (sides & BF_RIGHT)
        p->fillRect(QRect(rr - 1, t, 1, b - t), br);
    // The caller's rectangle loses one pixel on each drawn side, so the next ring or the fill
    // lands inside this one: {0,0,10,10} becomes {1,1,9,9}.
    if (sides & BF_LEFT)
        ++r.left;
    if (sides & BF_TOP)
        ++r.top;
    if (sides & BF_RIGHT)
        --r.right;
    if (sides & BF_BOTTOM)
        --r.bottom;
}

// BF_MONO wins over BF_FLAT, and both wins over the border kind. In these two modes ringIndex
// counts the rings really drawn, so a lone inner border still gets the frame colour of ring 0.
Ring RingColors(UINT border, UINT flags, int ringIndex) {
    if (flags & BF_MONO)
        return ringIndex == 0 ? Ring{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME} : Ring{COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT)
        return ringIndex == 0 ? Ring{COLOR_BTNSHADOW, COLOR_BTNSHADOW} : Ring{COLOR_BTNFACE, COLOR_BTNFACE};
    // BF_SOFT swaps the top-left shades of the two rings. A raised edge goes from COLOR_3DLIGHT
    // outside and COLOR_BTNHIGHLIGHT inside to the reverse, and a sunken edge swaps its two dark
    // shades likewise. The bottom-right colours stay the same.
    bool soft = flags & BF_SOFT;
    switch (border) {
    case BDR_RAISEDOUTER:
        return Ring{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    case BDR_SUNKENOUTER:
        return Ring{soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    case BDR_RAISEDINNER:
        return Ring{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    case BDR_SUNKENINNER:
    default:
        return Ring{soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    }
}

// A glyph of the window-control symbol font, centred in the rectangle.
void DrawGlyph(HDC hdc, RECT r, char16_t code, COLORREF color, int percent) {
    // A 16 by 20 rectangle at 70 percent gives 16 * 70 / 100 = 11 pixels. Below 3 pixels nothing
    // is drawn.
    int size = std::min(r.right - r.left, r.bottom - r.top) * percent / 100;
    if (size < 3)
        return;
    LOGFONTW lf{};
    // A negative height asks for the character height rather than the cell height, so the glyph
    // fills the computed size.
    lf.lfHeight = -size;
    lf.lfWeight = FW_BOLD; // marks as heavy as the classic look's
    lf.lfCharSet = SYMBOL_CHARSET;
    const char16_t face[] = u"Marlett";
    // Eight units: the seven letters and the terminating zero.
    std::copy(face, face + 8, lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    // Saving first lets RestoreDC put back font, background mode and text colour in one step. It
    // also has to run before DeleteObject, so that the font is no longer selected when it is
    // deleted.
    int saved = SaveDC(hdc);
    SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    char16_t text[2] = {code, 0};
    DrawTextW(hdc, text, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    RestoreDC(hdc, saved);
    DeleteObject(font);
}

// An inactive glyph looks engraved: a highlight copy goes down first, one pixel right and down,
// and the shadow-coloured glyph covers all of it but a light rim.
void DrawStateGlyph(HDC hdc, RECT r, char16_t code, UINT state, int percent) {
    if (state & DFCS_INACTIVE) {
        RECT shadow = r;
        shadow.left += 1, shadow.top += 1, shadow.right += 1, shadow.bottom += 1;
        DrawGlyph(hdc, shadow, code, GetSysColor(COLOR_BTNHIGHLIGHT), percent);
        DrawGlyph(hdc, r, code, GetSysColor(COLOR_BTNSHADOW), percent);
        return;
    }
    DrawGlyph(hdc, r, code, GetSysColor(COLOR_BTNTEXT), percent);
}

// The classic check mark: seven columns of three pixels, scaled to the box and centred.
void DrawCheckMark(HDC hdc, const RECT& r, COLORREF color) {
    // Top row of each column, in units of k. The lowest column starts at 4 and is 3 high, so the
    // mark is 7 units tall as well as 7 wide, which is why the centring below uses 7 * k both
    // ways.
    static constexpr int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    auto dc = FindDc(hdc);
    if (!dc)
        return;
    int size = std::min(r.right - r.left, r.bottom - r.top);
    // A 9-pixel box gives k = 1 and a one-pixel margin; a 16-pixel box gives k = 2 and a 14-pixel
    // mark. The lower limit of 1 keeps the mark visible in tiny boxes.
    int k = std::max(1, size / 8);
    int x0 = r.left + (r.right - r.left - 7 * k) / 2, y0 = r.top + (r.bottom - r.top - 7 * k) / 2;
    DcPainter p(*dc);
    if (!p.Active())
        return;
    QColor c = QColor::fromRgb(dc->Color(color));
    for (int i = 0; i < 7; ++i)
        p->fillRect(QRect(x0 + i * k, y0 + kTop[i] * k, k, 3 * k), c);
}

void FillSys(HDC hdc, const RECT& r, int index) {
    auto dc = FindDc(hdc);
    if (!dc)
        return;
    DcPainter p(*dc);
    if (p.Active())
        p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Sys(*dc, index));
}

// A push-button face: raised, sunken when pushed, flat with DFCS_FLAT; returns the face inside.
RECT ButtonFace(HDC hdc, RECT r, UINT state) {
    UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
    UINT edge = EDGE_RAISED;
    // DFCS_FLAT is tested first, so a flat button stays flat even when pushed or checked. DrawEdge
    // fills the middle and, through BF_ADJUST, shrinks the local copy that is returned.
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    else if (state & (DFCS_PUSHED | DFCS_CHECKED))
        edge = EDGE_SUNKEN;
    else
        flags |= BF_SOFT;
    DrawEdge(hdc, &r, edge, flags);
    return r;
}

// Takes the largest centred square. An odd remainder goes to the right or bottom: 20 by 13 leaves
// 7 spare columns, 3 on the left and 4 on the right.
RECT Square(const RECT& r) {
    int size = std::min(r.right - r.left, r.bottom - r.top);
    int x = r.left + (r.right - r.left - size) / 2, y = r.top + (r.bottom - r.top - size) / 2;
    return RECT{x, y, x + size, y + size};
}

void DrawCheckBox(HDC hdc, RECT r, UINT state) {
    RECT box = Square(r);
    RECT inside = box;
    DrawEdge(hdc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
    FillSys(hdc, inside, (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (!(state & DFCS_CHECKED))
        return;
    // A checked three-state box shows its mark in the same grey as an inactive one, which sets the
    // third state apart from a plain check.
    int color = (state & DFCS_INACTIVE) || (state & DFCS_BUTTON3STATE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
    DrawCheckMark(hdc, inside, GetSysColor(color));
}

void DrawRadio(HDC hdc, RECT r, UINT state) {
    auto dc = FindDc(hdc);
    if (!dc)
        return;
    RECT box = Square(r);
    // The half-pixel shift and the size less one put a one-pixel pen on pixel centres, so the
    // outline stays within the box.
    QRectF area(box.left + 0.5, box.top + 0.5, box.right - box.left - 1, box.bottom - box.top - 1);
    DcPainter p(*dc);
    if (!p.Active())
        return;
    p->setRenderHint(QPainter::Antialiasing, true);
    // The mask form is a black disc on white with no shading, and it ignores the other state bits.
    if (state & DFCS_BUTTONRADIOMASK) {
        p->fillRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top), Qt::white);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        p->drawEllipse(area);
        return;
    }
    bool grey = state & (DFCS_INACTIVE | DFCS_PUSHED);
    p->setBrush(Sys(*dc, grey ? COLOR_BTNFACE : COLOR_WINDOW));
    p->setPen(Qt::NoPen);
    p->drawEllipse(area);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(Sys(*dc, COLOR_BTNSHADOW), 1));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. 45 to 225
    // degrees is therefore the upper-left half, and the arc from 225 degrees is the lower-right
    // half.
    p->drawArc(area, 45 * 16, 180 * 16);
    p->setPen(QPen(Sys(*dc, COLOR_BTNHIGHLIGHT), 1));
    p->drawArc(area, 225 * 16, 180 * 16);
    QRectF inner = area.adjusted(1, 1, -1, -1);
    p->setPen(QPen(Sys(*dc, COLOR_3DDKSHADOW), 1));
    p->drawArc(inner, 45 * 16, 180 * 16);
    p->setPen(QPen(Sys(*dc, COLOR_3DLIGHT), 1));
    p->drawArc(inner, 225 * 16, 180 * 16);
    if (state & DFCS_CHECKED) {
        // The dot is a third of the outline's width: a 13-pixel box has a 12-wide area and a dot
        // of 4.
        double d = area.width() / 3.0;
        p->setPen(Qt::NoPen);
        p->setBrush(Sys(*dc, (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
        p->drawEllipse(QRectF(area.center().x() - d / 2, area.center().y() - d / 2, d, d));
    }
}

void DrawSizeGrip(HDC hdc, RECT r) {
    auto dc = FindDc(hdc);
    if (!dc)
        return;
    DcPainter p(*dc);
    if (!p.Active())
        return;
    int size = std::min(r.right - r.left, r.bottom - r.top);
    QColor light = Sys(*dc, COLOR_BTNHIGHLIGHT), dark = Sys(*dc, COLOR_BTNSHADOW);
    // Each step draws one diagonal rising from the bottom edge to the right edge, a highlight line
    // with a shadow line to its left. A size of 13 gives k = 2, 6 and 10.
    for (int k = 2; k + 2 <= size; k += 4) {
        for (int i = 0; i < k; ++i) {
            p->fillRect(QRect(r.right - k + i, r.bottom - 1 - i, 1, 1), light);
            if (k + 1 <= size)
                p->fillRect(QRect(r.right - k - 1 + i, r.bottom - 1 - i, 1, 1), dark);
        }
    }
}

} // namespace

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    auto dc = FindDc(hdc);
    if (!dc || !qrc)
        return FALSE;
    // Work goes on in a copy, so the caller's rectangle changes only with BF_ADJUST.
    RECT r = *qrc;
    UINT sides = grfFlags & BF_RECT;
    {
        DcPainter p(*dc);
        int ring = 0;
        // The outer ring must come first, because drawing it shrinks r to the place of the inner
        // one.
        for (UINT border : {edge & BDR_OUTER, edge & BDR_INNER}) {
            if (!border)
                continue;
            // Both bits of one ring (raised and sunken) draw as raised, as Win32 does.
            UINT raised = border & (BDR_RAISEDOUTER | BDR_RAISEDINNER);
            UINT one = raised ? raised : border;
            // When the ring isn't drawn, its width is still taken off, so the adjusted rectangle
            // leaves room for it.
            if (p.Active() && !(grfFlags & BF_DIAGONAL))
                DrawRing(p, *dc, r, sides, RingColors(one, grfFlags, ring));
            else
                r = RECT{r.left + (sides & BF_LEFT ? 1 : 0), r.top + (sides & BF_TOP ? 1 : 0),
                         r.right - (sides & BF_RIGHT ? 1 : 0), r.bottom - (sides & BF_BOTTOM ? 1 : 0)};
            ++ring;
        }
        if ((grfFlags & BF_MIDDLE) && p.Active() && r.right > r.left && r.bottom > r.top)
            p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                        Sys(*dc, (grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    if (grfFlags & BF_ADJUST)
        *qrc = r;
    return TRUE;
}

BOOL DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
    // The drawing helpers return no result for a bad DC, so it is checked here before any of them
    // runs.
    if (!FindDc(hdc) || !lprc)
        return FALSE;
    RECT r = *lprc;
    switch (uType) {
    case DFC_BUTTON: {
        UINT kind = uState & 0x1F;
        if (kind == DFCS_BUTTONPUSH) {
            RECT face = ButtonFace(hdc, r, uState);
            if (uState & DFCS_ADJUSTRECT)
                *lprc = face;
        } else if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            DrawRadio(hdc, r, uState);
        } else {
            DrawCheckBox(hdc, r, uState);
        }
        return TRUE;
    }
    case DFC_CAPTION: {
        static constexpr char16_t kGlyphs[] = {u'r', u'0', u'1', u'2', u's'};
        UINT kind = uState & 0xFF;
        // The kind indexes the five-entry table below, so larger values have to stop here.
        if (kind > DFCS_CAPTIONHELP)
            return FALSE;
        RECT face = ButtonFace(hdc, r, uState);
        if (uState & DFCS_PUSHED)
            face.left += 1, face.top += 1, face.right += 1, face.bottom += 1;
        DrawStateGlyph(hdc, face, kGlyphs[kind], uState, 70);
        return TRUE;
    }
    case DFC_SCROLL: {
        UINT kind = uState & 0xFF;
        if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
            FillSys(hdc, r, COLOR_BTNFACE);
            DrawSizeGrip(hdc, r);
            return TRUE;
        }
        char16_t glyph = kind == DFCS_SCROLLUP      ? u'5'
                         : kind == DFCS_SCROLLLEFT  ? u'3'
                         : kind == DFCS_SCROLLRIGHT ? u'4'
                                                    : u'6';
        // A pushed scroll button gets DFCS_FLAT added, so ButtonFace draws it flat instead of
        // sunken. The glyph then moves one pixel right and down to show the press.
        RECT face = ButtonFace(hdc, r, (uState & DFCS_PUSHED) ? (uState | DFCS_FLAT) : uState);
        if (uState & DFCS_PUSHED)
            face.left += 1, face.top += 1, face.right += 1, face.bottom += 1;
        DrawStateGlyph(hdc, face, glyph, uState, 60);
        return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
        // Menu marks are masks: black on white.
        UINT kind = uState & 0xFF;
        char16_t glyph = kind == DFCS_MENUBULLET ? u'h' : kind == DFCS_MENUARROWRIGHT ? u'7' : u'8';
        auto dc = FindDc(hdc);
        {
            // The inner scope ends this painter before DrawCheckMark or DrawGlyph starts drawing
            // on the same DC.
            DcPainter p(*dc);
            if (p.Active())
                p->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::white);
        }
        if (kind == DFCS_MENUCHECK)
            DrawCheckMark(hdc, r, RGB(0, 0, 0));
        else
            DrawGlyph(hdc, r, glyph, RGB(0, 0, 0), 100);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
    auto dc = FindDc(hDC);
    if (!dc || !lprc)
        return FALSE;
    QImage* target = dc->Target();
    QRect r(lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top);
    if (!target || r.isEmpty())
        return TRUE;
    r.translate(dc->Offset());
    // The frame is one pixel wide. For a rectangle one or two pixels thick the inner part is
    // empty, so the whole rectangle counts as border.
    QRegion border = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    QRegion area = border & dc->Clip();
    // Every other pixel, counted in device units, is inverted.
    QPoint o = dc->origin;
    for (const QRect& part : area)
        for (int y = part.top(); y <= part.bottom(); ++y) {
            // Pixels are handled as 32-bit values. Inverting the colour bits means a second call
            // with the same rectangle removes the frame, and alpha is forced to opaque. Taking off
            // the origin ties the dot pattern to the DC, not to its place in the target image.
            QRgb* line = reinterpret_cast<QRgb*>(target->scanLine(y));
            for (int x = part.left(); x <= part.right(); ++x)
                if (((x - o.x() + y - o.y()) & 1) == 0)
                    line[x] = (line[x] ^ 0x00FFFFFFu) | 0xFF000000u;
        }
    // The pixels were written without a DcPainter, so the changed area is reported here.
    dc->Touched(area.boundingRect());
    return TRUE;
}
