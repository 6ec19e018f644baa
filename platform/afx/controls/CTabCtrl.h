#pragma once
// The framework's tab control class. The library's tab control draws and keeps its tabs itself and
// uses only the window of this class, so nothing of the system's tab items is offered here.

#include "platform/afx/CWnd.h"

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
};
