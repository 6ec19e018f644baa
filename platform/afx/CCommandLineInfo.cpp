/*
 * Sorts command-line arguments, one call each, into a shell command, flags and names. The result
 * depends on the order of the calls, and the call with bLast settles the final command.
 */
#include "platform/afx/CCommandLineInfo.h"

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    const CString param(pszParam != nullptr ? pszParam : u"");
    if (bFlag) {
        if (param.CompareNoCase(u"pt") == 0) {
            // Must come before the printer arguments: while the command is not FilePrintTo, plain
            // arguments after the file name are dropped.
            m_nShellCommand = FilePrintTo;
        } else if (param.CompareNoCase(u"p") == 0) {
            m_nShellCommand = FilePrint;
        } else if (param.CompareNoCase(u"dde") == 0) {
            m_nShellCommand = FileDDE;
        } else if (param.CompareNoCase(u"Embedding") == 0) {
            m_bRunEmbedded = TRUE;
        } else if (param.CompareNoCase(u"Automation") == 0) {
            m_bRunAutomated = TRUE;
        } else if (param.CompareNoCase(u"Register") == 0 || param.CompareNoCase(u"Regserver") == 0) {
            m_nShellCommand = AppRegister;
        } else if (param.CompareNoCase(u"Unregister") == 0 || param.CompareNoCase(u"Unregserver") == 0) {
            m_nShellCommand = AppUnregister;
        }
    } else if (m_strFileName.IsEmpty()) {
        // An empty argument leaves the name empty, so the next plain one is taken as the file.
        m_strFileName = param;
    } else if (m_nShellCommand == FilePrintTo) {
        if (m_strPrinterName.IsEmpty()) {
            m_strPrinterName = param;
        } else if (m_strDriverName.IsEmpty()) {
            m_strDriverName = param;
        } else if (m_strPortName.IsEmpty()) {
            m_strPortName = param;
        }
    }
    if (bLast) {
        // Decided at the end because a flag may follow the name: "a.txt" alone becomes FileOpen,
        // while "a.txt /p" stays FilePrint.
        if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) {
            m_nShellCommand = FileOpen;
        }
        if (m_bRunEmbedded || m_bRunAutomated) {
            m_bShowSplash = FALSE;
        }
    }
}
