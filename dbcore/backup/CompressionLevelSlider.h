#pragma once
// The compression level on a dialog's slider, with the level's name in a text beside it. The name
// is refreshed from a timer: the slider tells its parent nothing while a key is held.

#include "platform/base/Types.h"

class CWnd;

class CompressionLevelSlider {
public:
    CompressionLevelSlider(UINT nSliderID, UINT nNameID) : m_nSliderID(nSliderID), m_nNameID(nNameID) {}

    // Range 0..9 with a tick at every step, at the level; the name shown at once.
    void Init(CWnd* pDialog, int nLevel);
    // The slider's level; -1 without the slider.
    int GetLevel(CWnd* pDialog) const;
    // Shows the name when the level differs from the one last shown.
    void Refresh(CWnd* pDialog);

private:
    UINT m_nSliderID;
    UINT m_nNameID;
    int m_nShown = -1;
};
