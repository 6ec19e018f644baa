#pragma once
// Error and information balloons at a control, shown through the tooltip of the nearest form above
// it, and the activation of a control through its co-window. Texts are shown as given: callers
// translate them first.

#include "platform/afx/CDialog.h"

class CPPToolTip;

// Activates the control (through its co-window when it has one, else by focusing it) and shows the
// translated title "Ошибка" over the format filled with the text (trimmed, one trailing ':'
// dropped), at the point or the control's top-left corner.
void ShowErrorTip(CPPToolTip* pToolTip, CWnd* pControl, LPCWSTR pszFormat, LPCWSTR pszText,
                  CPoint* pPoint = nullptr);
// The same through the tooltip of the first form with tips among the co-windows above the control;
// without one nothing is shown and the control keeps its state.
void ShowErrorTip(CWnd* pControl, LPCWSTR pszFormat, LPCWSTR pszText, CPoint* pPoint = nullptr);
// The text alone (no title) through the same tooltip; the control is not activated.
void ShowTip(CWnd* pControl, LPCWSTR pszText, CPoint* pPoint = nullptr);
// Focuses the control and tells that the field with the title is required or wrong.
void ShowRequiredTip(CWnd* pControl, LPCWSTR pszFieldTitle);
// Activates the control through its co-window when it has one, else focuses it.
void SetCtrlFocus(CWnd* pControl);
// Activates the control, shows the message as an error tip and fails the exchange.
[[noreturn]] void DXFail(CDataExchange* pDX, CWnd* pControl, LPCWSTR pszMessage);

// The tooltip of the first co-window with tips above the control (its parent's co-window and the
// co-parents above it); null when there is none.
CPPToolTip* FindFormToolTip(CWnd* pControl);
