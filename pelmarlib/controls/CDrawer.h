#pragma once
// The theme drawer: the one object (owned by the application, published as its pointer "CDrawer")
// that gives every control of the library its colours, computed afresh from the system colours on
// each call, and a few shared glyphs.
//
// A colour id is a kind (the high 16 bits, clrControlWindow .. clrWindowText of xAppColors) plus a
// modifier in the low byte (clrmReadonly, clrmGrayed, clrmError, clrmRequired) plus extra modifiers
// in bits 8 to 15 (clrmeLight, clrmeDark, clrmeEnd). A background id (xDrawBackground) is a kind
// plus a style (dbsNormal, dbsError, dbsInfo).

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/afx/AfxTypes.h"
#include "platform/afx/CImage.h"
#include "platform/win/WinApi.h"

class CDC;
class CxImageA;

class CDrawer {
public:
    enum DRAW_ARROW : int { daLeft = 0, daRight = 1, daUp = 2, daDown = 3 };

    CDrawer();
    ~CDrawer();
    CDrawer(const CDrawer&) = delete;
    CDrawer& operator=(const CDrawer&) = delete;

    // Loads the menu button's pictures from the library's resources; one that does not load stays
    // empty and draws nothing.
    void Init();
    void SetDefaultTheme(int nTheme) { m_nTheme = nTheme; }
    int GetTheme() const { return m_nTheme; }

    // The colour of the id; any unknown kind, and 0, gives RGB(128, 128, 128).
    COLORREF GetColor(DWORD nID);

    // A null DC draws nothing in every operation below.

    // A dialog background of the style; any other kind or style paints nothing.
    void DrawBackground(CDC* pDC, CRect& rect, unsigned int nID);
    // The picture stretched over the rectangle, or without one a gradient from clrStart at the left
    // edge to clrEnd at the right.
    void DrawBackgroundInt(CDC* pDC, CRect& rect, CImage* pPicture, COLORREF clrStart, COLORREF clrEnd);
    // The selection cursor for two state flags: the dark one when both are set, none when neither is.
    void DrawCursor(CDC* pDC, CRect& rect, int bFirst, int bSecond);
    // A filled triangle in a button rectangle; under the mouse or pressed on a cursor.
    void DrawArrow(CDC* pDC, CRect& rect, DRAW_ARROW nDirection, MOSTATUS nState);
    // The menu button's picture of the state, centred; the rectangle becomes the picture's.
    void DrawMenuButton(CDC* pDC, CRect& rect, MOSTATUS nState);
    // An expand (plus) or collapse (minus) box with the DC's pen and brush.
    void DrawSign(CDC* pDC, CRect& rect, int bPlus);
    // The 3D-cell shading stretched over the rectangle, loaded on first use.
    void Draw3DCell(CDC* pDC, CRect& rect);

private:
    int m_nTheme = 0;
    // Nothing loads the background pictures yet: the styles paint their gradients.
    CxObj<CImage*> m_pNormalPicture;
    CxObj<CImage*> m_pInfoPicture;
    CxObj<CImage*> m_pErrorPicture;
    CxObj<CxImageA*> m_p3DCell;
    bool m_b3DCellTried = false;
    CImage m_menuButton;
    CImage m_menuButtonOver;
    CImage m_menuButtonPressed;
};

// The system colour a colour id stands on, without the drawer's tints and mixes: what windows get
// when no drawer is there.
COLORREF PlainThemeColor(DWORD nID);

// Small layout measures, measured once with the application's font 0 and kept for the process.
enum METRICS : int {
    gmTextHeight = 0,      // the height of "Yy"
    gmItemTextHeight = 1,  // the height of "Yy\nYy" measured as one line
    gmToolFixedSize = 2,   // 100
    gmToolGroupHeight = 3, // 100 - the text height - 8
    gmIconSize = 4,        // 16
    gmCheckSize = 5,       // 16
    gmEditHeight = 6,      // 23
    gmCharWidth = 7,       // the width of "X"
    gmCellSpacing = 8,     // 2
    gmButtonSpacing = 9,   // 1
    gmHalfTextHeight = 10, // the text height / 2
};
// Any id outside the table raises the invalid-argument exception.
int GetMetrics(int nID);
