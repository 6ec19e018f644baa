/*
 * Turns the view into a system edit control by changing the window class before creation, and
 * leaves painting to that control.
 */
#include "platform/afx/CEditView.h"

IMPLEMENT_DYNCREATE(CEditView, CView)

BEGIN_MESSAGE_MAP(CEditView, CView)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CEditView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CView::PreCreateWindow(cs)) {
        return FALSE;
    }
    // Set after the base call, so whatever class it chose is replaced.
    cs.lpszClass = u"EDIT";
    cs.style |= dwStyleDefault;
    return TRUE;
}

void CEditView::OnDraw(CDC*) {}

void CEditView::OnPaint() {
    Default(); // the edit control paints its own text
}
