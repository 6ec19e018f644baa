#pragma once
// A view that is a plain multi-line edit control: the "EDIT" class draws, edits and scrolls the text
// itself; the view only joins its document and frame.

#include "platform/afx/CView.h"

class CEditView : public CView {
    DECLARE_DYNCREATE(CEditView)
public:
    CEditView() = default;

    // The framework's edit-view styles on a window of the "EDIT" class.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;

    static constexpr DWORD dwStyleDefault = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL |
                                            ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE | ES_NOHIDESEL;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
