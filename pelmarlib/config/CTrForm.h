#pragma once
// The translation editor: the program's texts (the message base) beside the user's translation and
// a translation offered by the translation server, edited in a grid and saved as a ".lng" file whose
// header holds the translation's name ("Language") and comment.

#include <memory>

#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/CxThreadObj.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CString.h"

enum : UINT {
    IDD_TR_FORM = 5519,
    IDR_TR_MENU = 5557,
    IDC_TR_NAME = 5429,
    IDC_TR_COMMENT = 5114,
    IDC_TR_GRID = 5004,
    IDC_TR_SAVE = 5430,
    IDC_TR_EXT = 5428,
    ID_TR_NEW = 6472,
    ID_TR_LOAD_FILE = 6470,
    ID_TR_SAVE_FILE = 6468,
    ID_TR_LOAD_SERVER = 6483,
    ID_TR_APPLY_SERVER = 6485,
};

class CTrFormBG;

// The grid's columns.
enum : int {
    kTrColSource = 0,
    kTrColTranslation = 1,
    kTrColServer = 2,
};

class CTrForm : public CxFormView {
    DECLARE_DYNCREATE(CTrForm)
public:
    CTrForm();
    ~CTrForm() override;

    // Builds the message base from the message text files when there are any, then loads it.
    bool PreLoadMessages();
    // Fills the grid from the message base and the current translation; with a bag (a server
    // translation) only its third column, and the current translation stays.
    void PostLoad(CStringVars* pServer);
    // Loads a translation file (empty path: the user chooses); a server file only fills the third
    // column and marks the form modified.
    void LoadFile(const CString& sPath, bool bFromServer);
    // Saves the grid's translation (empty path: the user chooses); false when the name is missing,
    // the user cancels or the file cannot be written.
    bool SaveFile(const CString& sPath);

    int Apply() override;
    void OnFloatingInit(UINT nFlag) override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnBnClickedSave();
    void OnBnClickedExt();
    void OnNewTranslate();
    void OnTrLoadFromFile();
    void OnTrSaveToFile();
    void OnLoadFromServer();
    void OnApplyServer();

    // The chosen lines of the server's list go to the worker, which downloads them.
    void SetFilesList(const CStringArray& lines);
    // Downloaded server translations: kept until loaded, deleted with the next batch or the form.
    void RegisterLoadedFile(const CString& sPath);
    void RemoveLoadedFiles();
    // Message 32780 from the worker: 0 a list is ready (the choice dialog, under the lock while it
    // is open), 1 the downloads are done (each registered file loaded as a server translation and
    // deleted). 1 when handled.
    LRESULT OnXCommand(WPARAM wParam, LPARAM lParam);

    // The lines of the server's list; guarded by the worker's lock.
    CStringArray& GetServerList() { return m_serverList; }
    void Lock() { m_worker.Lock(); }
    void Unlock() { m_worker.Unlock(); }
    // Null when the system gave no thread.
    CTrFormBG* GetWorker() { return m_pWorker; }

    CGridCtrl& GetGrid() { return m_grid; }
    CStringVars* GetTranslation() { return m_pTranslation.get(); }
    CStringVars* GetMessageBase() { return m_pBase.get(); }

protected:
    int IsUseOkToSelect() override { return 0; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Runs the command; false for a command that is not the form's.
    bool RunCommand(UINT nID);
    CString FileName() const;
    void EnableEditing(BOOL bEnable);

    std::unique_ptr<CStringVars> m_pBase;
    std::unique_ptr<CStringVars> m_pTranslation;
    CGridCtrl m_grid;
    // Its lock guards the server list and the downloaded files.
    CxThreadObj m_worker;
    CTrFormBG* m_pWorker = nullptr;
    CStringArray m_serverList;
    CStringArray m_loadedFiles;
    bool m_bPrepared = false;
};
