#pragma once
// The window shown while the application starts: a borderless picture centred on the work area with
// one line of progress text over it. In a terminal-server session it shows the library's own plain
// picture with the application's title and "Terminal mode" instead of the given one.

#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWnd.h"
#include "platform/afx/controls/CStatic.h"

class CSplashScreen : public CWnd {
public:
    // A static that draws its own text (owner-drawn), in Arial of its size over what lies beneath.
    class CStaticText : public CStatic {
    public:
        CStaticText() = default;
        ~CStaticText() override;
        void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

        int m_nFontSize = 80; // tenths of a point
        COLORREF m_crText = 0;
    };

    // The picture shown in a terminal-server session.
    static constexpr UINT kTerminalBitmap = 5448;

    CSplashScreen();
    ~CSplashScreen() override;

    // Shows the splash window with the picture and the progress line at the rectangle (picture
    // coordinates); 0 when the window cannot be created.
    BOOL Create(HINSTANCE hInstance, UINT nBitmapID, CRect rcText);
    // Nothing before Create.
    void SetText(LPCWSTR pszText);
    void SetTextColor(COLORREF crText) { m_text.m_crText = crText; }
    void ToFront();

    const CStaticText& GetTextWnd() const { return m_text; }
    const CStaticText& GetTerminalTextWnd() const { return m_terminalText; }
    const CStatic& GetPictureWnd() const { return m_picture; }
    int IsTerminalMode() const { return m_bTerminal; }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Whether the program runs through a terminal-server connection.
    virtual BOOL IsRemoteSession() const;

private:
    CStaticText m_text;
    CStaticText m_terminalText;
    CStatic m_picture;
    CGdiObject m_bitmap;
    int m_bTerminal = 0;
};
