#include "pelmarlib/core/ErrorConsole.h"

#include "pelmarlib/app/CSelfRegDoc.h"
#include "platform/afx/CMDIFrameWnd.h"

IMPLEMENT_DYNCREATE(CErrorConsole, CEditView)
IMPLEMENT_DYNCREATE(CErrorConsoleDoc, CDocument)

// No menu command opens it; the icon is the one configured for variable icon 5523.
SELFREG_DOC_TYPE(CErrorConsole, CErrorConsoleDoc, CMDIChildWnd, 5523, static_cast<UINT>(-1));
