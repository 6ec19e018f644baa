#pragma once
// The set-up tool's application: one modal run of the main dialog.

#include "platform/afx/CWinApp.h"

class CDbinstallApp : public CWinApp {
public:
    CDbinstallApp();
    BOOL InitInstance() override;
};
