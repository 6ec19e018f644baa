#pragma once
// The framework's colour and font dialogs over the layer's pickers (ChooseColorW, ChooseFontW). The
// pickers take no hooks here: the dialog objects only fill the record, run it and read the choice.

#include "platform/afx/CDialog.h"
#include "platform/win/dialogs/ColorFontDialogs.h"

class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);

    // IDOK with the choice in m_cc.rgbResult, IDCANCEL on cancel or failure.
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }

    CHOOSECOLORW m_cc{};

private:
    COLORREF m_custom[16]{}; // the record's custom colours, white until changed
};

class CFontDialog : public CDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    // The initial font (copied; null: the picker's default) and flags (CF_*); CF_INITTOLOGFONTSTRUCT
    // is added with a font.
    explicit CFontDialog(const LOGFONTW* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);

    // IDOK with the choice in m_lf (and m_cf.rgbColors), IDCANCEL on cancel or failure.
    INT_PTR DoModal() override;
    void GetCurrentFont(LPLOGFONTW lplf) const;
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    int GetSize() const { return m_cf.iPointSize; } // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return static_cast<int>(m_lf.lfWeight); }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }

    CHOOSEFONTW m_cf{};
    LOGFONTW m_lf{};
};
