#pragma once
// The interfaces every library control carries: CxControl (a control that can show a bound value) and
// CxEditControl (an edit control with draw flags that choose its background colour).

#include "pelmarlib/controls/CConnectedField.h"

enum : UINT {
    idCxControl = 19186,
    idCxEditControl = 19187,
};

// Draw flags of edit controls.
constexpr DWORD kDrawReadOnly = 0x1;
constexpr DWORD kDrawError = 0x2;
constexpr DWORD kDrawRequired = 0x8;

class CxControl : public CConnectedItem {
public:
    CxControl() = default;
    CxControl(const CxControl&) = default;
    CxControl& operator=(const CxControl&) = default;

    // idCxControl and idConnectedItem give the control; other ids go to the item.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idCxControl)
            return static_cast<CxControl*>(this);
        if (nID == idConnectedItem)
            return static_cast<CConnectedItem*>(this);
        return CConnectedItem::GetBaseClass(nID, pszName);
    }
};

class CxEditControl : public CxControl {
public:
    CxEditControl() = default;
    CxEditControl(const CxEditControl&) = default;
    CxEditControl& operator=(const CxEditControl&) = default;

    // ---- virtual operations after those of the item, in slot order
    // The bits of the mask take those of the value; the others stay.
    virtual void SetDrawFlags(DWORD dwValue, DWORD dwMask) {
        m_dwDrawFlags = (dwValue & dwMask) | (m_dwDrawFlags & ~dwMask);
    }
    // 1 when any bit of the mask is set.
    virtual BOOL GetDrawFlags(DWORD dwMask) { return (m_dwDrawFlags & dwMask) != 0 ? 1 : 0; }

    // idCxEditControl gives the edit control; other ids go to CxControl.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idCxEditControl)
            return static_cast<CxEditControl*>(this);
        return CxControl::GetBaseClass(nID, pszName);
    }

    // All draw flags at once.
    DWORD GetDrawFlagsValue() const { return m_dwDrawFlags; }

private:
    DWORD m_dwDrawFlags = 0;
};
