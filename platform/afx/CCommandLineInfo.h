#pragma once
// What the framework reads from the command line (CWinApp::ParseCommandLine) and then does at
// start-up (CWinApp::ProcessShellCommand): a new document by default, a named file opened (or
// printed with "/p", to a named printer with "/pt"), and the shell's own flags.

#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CCommandLineInfo : public CObject {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1,
    };

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;

    // One argument: bFlag when it began with "/" or "-" (given without it); bLast for the last one.
    // The first plain argument is the file; after "/pt" the next three are the printer, its driver
    // and its port. Flags are matched in any case.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};
