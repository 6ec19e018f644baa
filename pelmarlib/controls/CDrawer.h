#pragma once
// The theme drawer: the one object (owned by the application, published as its pointer "CDrawer")
// that gives every control of the library its colours, computed afresh from the system colours on
// each call, and a few shared glyphs.
//
// A colour id is a kind (the high 16 bits, clrControlWindow .. clrWindowText of xAppColors) plus a
// modifier in the low byte (clrmReadonly, clrmGrayed, clrmError, clrmRequired) plus extra modifiers
// in bits 8 to 15 (clrmeLight, clrmeDark, clrmeEnd).

#include "pelmarlib/core/BuiltinEnums.h"
#include "platform/win/WinApi.h"

class CDrawer {
public:
    CDrawer() = default;
    CDrawer(const CDrawer&) = delete;
    CDrawer& operator=(const CDrawer&) = delete;

    void SetDefaultTheme(int nTheme) { m_nTheme = nTheme; }
    int GetTheme() const { return m_nTheme; }

    // The colour of the id; any unknown kind, and 0, gives RGB(128, 128, 128).
    COLORREF GetColor(DWORD nID);

private:
    int m_nTheme = 0;
};

// The system colour a colour id stands on, without the drawer's tints and mixes: what windows get
// when no drawer is there.
COLORREF PlainThemeColor(DWORD nID);
