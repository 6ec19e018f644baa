#pragma once
// The co-window of every form: the co-window and the apply protocol in one object, with the form's
// tooltip for control and error tips (the style IsCoWndStyle(1) tells callers it is there).

#include "pelmarlib/forms/CCoForm.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/CPPToolTip.h"

// The id CCoWndEx answers in GetBaseClass.
constexpr UINT idCoWndEx = 19153;

// IsCoWndStyle: the co-window has control tips and a tooltip.
constexpr DWORD kCoWndStyleTips = 1;

class CCoWndEx : public CCoWnd, public CCoForm {
public:
    CCoWndEx() = default;
    ~CCoWndEx() override;

    int IsCoWndStyle(DWORD dwStyle) override { return static_cast<int>(dwStyle & kCoWndStyleTips); }

    // The form's tooltip; its window is made over the form's window on first use, wrapping at the
    // form's client width (at least 200 pixels) divided by 1.5.
    CPPToolTip* GetToolTip();

    // idCoWndEx gives this object, idCoWnd its co-window, idCoForm the co-form, idBaseClass the CBaseClass
    // part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    CPPToolTip m_toolTip;
    HWND m_hToolTipForm = nullptr; // the form window the tooltip was made for
};
