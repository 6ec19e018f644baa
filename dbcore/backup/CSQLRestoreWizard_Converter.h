#pragma once
// A reader of one kind of backup file for the restore wizard. A converter is also the execution page
// that does the work (it derives from CWizardPaneProcessor too), so deleting it through this
// interface deletes the page. The file is always the wizard variable "filename".

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CStringVars;
class CWizardPaneProcessor;

class CSQLRestoreWizard_Converter {
public:
    virtual ~CSQLRestoreWizard_Converter() = default;
    // One file-dialog entry ("description|pattern", no trailing bar); "%APPNAME%" and "%APPEXT%" are
    // filled by the file page.
    virtual CString GetFileOpenExtraString() = 0;
    // Non-zero when the converter can restore the file; changes nothing and leaves no collected
    // errors behind.
    virtual int IsValidFile() = 0;
    // An HTML fragment describing the file; every value from the file is escaped.
    virtual CString GetFileInfo() = 0;
    // The execution page: the converter itself.
    virtual CWizardPaneProcessor* GetWizardProcessor() = 0;
    // A second check of a header that could be read; 0 rejects the file.
    virtual int OnCheckHeaders(CStringVars& header) {
        (void)header;
        return 1;
    }
};
