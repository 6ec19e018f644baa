// Temporary files and starting files and programs through the shell.

#include "pelmarlib/app/PelmarApp.h"

BOOL CPelmarApp::RunFile(LPCTSTR pszFile, LPCTSTR pszParameters, LPCTSTR pszVerb) {
    (void)pszFile;
    (void)pszParameters;
    (void)pszVerb;
    // The shell (the desktop's handlers, the file manager with a file selected) comes with the
    // window side; until then nothing can be started and the call fails, as a refused verb does.
    return FALSE;
}
