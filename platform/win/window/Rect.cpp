/*
 * Plain arithmetic on rectangles. A null pointer gives FALSE, except that IsRectEmpty counts null
 * as empty. The combining functions judge emptiness through IsRectEmpty and store an empty result
 * as all zeros. They read the sources before storing the result, so the destination may be one of
 * them.
 */
#include "platform/win/window/Rect.h"

#include <algorithm>

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (lprc == nullptr) {
        return FALSE;
    }
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) {
    return SetRect(lprc, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (lprcDst == nullptr || lprcSrc == nullptr) {
        return FALSE;
    }
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc) {
    // An inverted rectangle is empty too, such as (5, 0, 3, 4).
    return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    if (a == nullptr || b == nullptr) {
        return FALSE;
    }
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
    return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top &&
           pt.y < lprc->bottom;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr) {
        return FALSE;
    }
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr) {
        return FALSE;
    }
    // The width grows by 2 * dx: 10 to 20 with dx 3 becomes 7 to 23. Negative amounts shrink it
    // and may leave it inverted.
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (lprcDst == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (lprcDst == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    const bool ea = IsRectEmpty(a);
    const bool eb = IsRectEmpty(b);
    if (ea && eb) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    // An empty operand adds nothing; taking the minimum with its coordinates could stretch the
    // result towards them.
    if (ea) {
        *lprcDst = *b;
    } else if (eb) {
        *lprcDst = *a;
    } else {
        *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}

BOOL SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (lprcDst == nullptr || a == nullptr || b == nullptr) {
        return FALSE;
    }
    RECT r = *a;
    RECT common;
    // Taking (0, 0, 4, 10) from (0, 0, 10, 10) cuts the full height at the left edge, so left
    // becomes 4. A strip through the middle or a bite from a corner leaves no single rectangle, so
    // r stays whole.
    if (IntersectRect(&common, a, b)) {
        // Only a cut that leaves one rectangle changes it, as Windows does.
        if (common.top == r.top && common.bottom == r.bottom) {
            if (common.left == r.left) {
                r.left = common.right;
            } else if (common.right == r.right) {
                r.right = common.left;
            }
        } else if (common.left == r.left && common.right == r.right) {
            if (common.top == r.top) {
                r.top = common.bottom;
            } else if (common.bottom == r.bottom) {
                r.bottom = common.top;
            }
        }
    }
    // When b covers a, left has moved up to right and nothing remains.
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}
