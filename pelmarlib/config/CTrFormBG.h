#pragma once
// The translation editor's worker: it fetches the translation server's list and downloads the
// chosen translations while the form stays usable. Progress goes to the main window's status bar,
// failures to the application's error list, results to the form only as WM_XCOMMAND posted to its
// window (wParam 0: the form's server list holds a valid list; 1: the downloads of a batch are
// registered with the form). The owner's lock guards the addresses and the downloads here and the
// form's server list and downloaded files; the worker never holds it while it waits on the network.

#include "pelmarlib/config/TrServerExchange.h"
#include "pelmarlib/core/CxThreadObj.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CString.h"
#include "platform/win/Handles.h"

class CTrForm;

class CTrFormBG : public CxWinThread {
    DECLARE_DYNCREATE(CTrFormBG)
public:
    CTrFormBG() = default;

    // User-interface thread. Under the lock: no downloads and the address whose list is fetched next;
    // then wakes the worker. A list transfer from another address ends at its next block.
    void SetURL(const CString& sURL);
    // User-interface thread. Under the lock: the list lines to download (a transfer under way goes
    // on with the new lines); then wakes the worker. No lines fetches the list again.
    void LoadFiles(const CStringArray& lines);

    // The worker's body: sleeps until woken, then downloads or fetches the list; on its way out it
    // deletes the form's downloaded files.
    BOOL InitInstance() override;
    void OnLoadList();
    void OnLoadFiles();

    // Set by the form before the worker starts.
    CTrForm* m_pForm = nullptr;
    // Bounds of the transfers; tests shorten them before the first request.
    trserver::LIMITS m_listLimits = trserver::kListLimits;
    trserver::LIMITS m_fileLimits = trserver::kFileLimits;

private:
    // False once the owner is ending or the user asked for another address.
    bool ListStillWanted();
    // Downloads one list line into a temporary file registered with the form; failures are reported.
    void LoadFile(const CString& sLine);
    void PostToForm(WPARAM wParam);

    // Guarded by the lock.
    CString m_sURL;           // requested
    CStringArray m_downloads; // list lines still to download
    HWND m_hForm = nullptr;   // where results are posted
    // The worker's own copy of the requested address while it works.
    CString m_sWorkURL;
};
