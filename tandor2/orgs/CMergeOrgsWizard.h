#pragma once
// The merge of organisations: a database that holds the rows of several organisations becomes the
// database of one. Received client codes and directory names lose their backquote suffix and every
// row becomes the own organisation's (nRegionDataID 0), except in orginfo. One transaction; it
// cannot be undone, so the wizard names the last backup and asks first.

#include "pelmarlib/forms/CWizardDlg.h"

class CxSQL;

class CMergeOrgsWizard : public CSimpleWizardDialog {
    DECLARE_DYNAMIC(CMergeOrgsWizard)
public:
    CMergeOrgsWizard();

    // The warning with the last backup, as HTML.
    CString GetSummary(CWizardPane* pPane) override;
    // The right and the user's Yes; neither, and nothing runs.
    int OnBeforeProcessStart() override;
    int Process() override;

private:
    // The suffix cuts and the walk over the tables; FALSE at the first statement that fails.
    BOOL MergeAll(CxSQL* pSQL);
    // Runs one statement of the merge; a failure is logged with the server's text.
    BOOL Run(CxSQL* pSQL, const CString& sql);
};
