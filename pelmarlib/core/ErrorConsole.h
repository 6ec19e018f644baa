#pragma once
// The error console: a plain text window that the query "opendoc:CErrorConsole" opens, registered as
// a document type of the base library. Its frame is the framework's MDI child frame.

#include "platform/afx/CDocument.h"
#include "platform/afx/CEditView.h"

class CErrorConsole : public CEditView {
    DECLARE_DYNCREATE(CErrorConsole)
};

class CErrorConsoleDoc : public CDocument {
    DECLARE_DYNCREATE(CErrorConsoleDoc)
};
