#pragma once
// Loading filled-in statement workbooks: every file (one, or every "*.xml" of a folder) is read,
// its header and client rows matched against the directories and the clients, and opened as a new,
// unsaved daily statement in the statement form, which the user checks and saves. Nothing is
// written to the database here. The log tells, file by file, what was read and what found no match.

#include <functional>
#include <map>
#include <vector>

#include "pelmarlib/controls/CFileEditCtrl.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "tandor2/statements/StatementDraft.h"

class CExcelXML;

enum : UINT {
    IDD_XMLLOAD_START = 7309,
    IDC_XMLLOAD_INFO = 5118,
    IDC_XMLLOAD_PATH = 6568,
    IDC_XMLLOAD_FOLDER = 6550,
    IDC_XMLLOAD_BATCH = 6605,
    IDC_XMLLOAD_ADVICE = 6603,
};

// The workbook's places, 0-based from the marker row M: the header cells and where the materials
// and the client rows begin. The statement workbook writes the same places.
namespace workbook {
constexpr LPCTSTR kMarker = u"{HdrStart}";
constexpr int kDateRow = 1, kDateColumn = 3;
constexpr int kPlaceRow = 2, kPlaceColumn = 3;
constexpr int kWorker1Row = 3, kWorker1Column = 3;
constexpr int kWorker2Row = 1, kWorker2Column = 7;
constexpr int kWorker3Row = 2, kWorker3Column = 7;
constexpr int kProjectRow = 4, kProjectColumn = 3;
constexpr int kCommentRow = 4, kCommentColumn = 7;
constexpr int kMaterialRow = 7;
constexpr int kFirstClientRow = 9;
constexpr int kFirstMaterialColumn = 2;
constexpr int kLastMaterialColumn = 255;
constexpr int kClientColumn = 1;
} // namespace workbook

// One workbook to one draft statement.
class CWorkbookStatementBuilder {
public:
    class ILog {
    public:
        virtual ~ILog() = default;
        // A line of its own (bNewLine) or the end of the current one.
        virtual void Info(LPCTSTR pszText, int bNewLine) = 0;
        virtual void Warning(LPCTSTR pszText) = 0;
    };

    explicit CWorkbookStatementBuilder(ILog& log) : m_log(log) {}

    // The names "material:outcome" of the consultations counted per client, read once per run.
    void ReadConsultationNames();
    // The draft of the workbook; FALSE (told in the log) when it holds no marker.
    BOOL Build(const CExcelXML& book, LPCTSTR pszPath, int nFolder, CStatementDraft& draft);
    // The key of the worker of that name (hidden ones included); -1, told, when none.
    LONG LoadSocRab(LPCTSTR pszWord, const CString& name);

private:
    struct Material {
        int nID = -1;
        bool bConsultation = false;
    };
    Material FindMaterial(const CString& name);
    // -1 when no row has the name.
    LONG FindDirRow(int nDirType, const CString& name);
    // The clients of the codes, read together and kept for the run.
    void ReadClients(const std::vector<CString>& codes);
    // The client of a code; -1 (bAmbiguous for an old code of several clients) when none is taken.
    int FindClient(const CString& code, bool& bAmbiguous);

    ILog& m_log;
    std::map<CString, std::pair<int, int>> m_consultations; // name -> (material, outcome bit)
    std::map<CString, std::pair<int, bool>> m_clients;      // code -> (client, ambiguous)
};

class CXMLLoad : public CWizardDlg {
    DECLARE_DYNAMIC(CXMLLoad)
public:
    explicit CXMLLoad(int nFolder, CWnd* pParent = nullptr);
    ~CXMLLoad() override;

    CString GetWizardTitle() override;
    void OnInitPages() override;
    int GetFolder() const { return m_nFolder; }

private:
    int m_nFolder;
};

class CXMLLoadStartPage : public CWizardPane {
    DECLARE_DYNAMIC(CXMLLoadStartPage)
public:
    CXMLLoadStartPage() = default;

    UINT GetResourceID() override { return IDD_XMLLOAD_START; }
    CString GetPaneTitle() override;
    int IsValid(CWizardPane* pCurrent) override;
    void OnModify(int bModified, int bChanged) override;

    // The files a run reads for the page's path: every "*.xml" of the folder in folder mode, else
    // the one file; empty when there is none.
    static std::vector<CString> FilesOf(const CString& path, BOOL bFolder);
    CFileEditCtrl& GetPathEdit() { return m_path; }
    void SetBatch(BOOL bBatch);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CHTMLStatic m_info;
    CFileEditCtrl m_path;
    bool m_bInitialized = false;
};

class CXMLLoadProcess : public CWizardPaneProcessor, public CWorkbookStatementBuilder::ILog {
    DECLARE_DYNAMIC(CXMLLoadProcess)
public:
    CXMLLoadProcess() = default;

    // Every file of the start page's choice; 1 when all were gone through, 0 without the page.
    int Process() override;
    // The same over the given files into the folder (the wizard's run calls it).
    int ProcessFiles(const std::vector<CString>& files, int nFolder);

    // The run's log is the page's history.
    void Info(LPCTSTR pszText, int bNewLine) override { AddInfoMessage(pszText, bNewLine); }
    void Warning(LPCTSTR pszText) override { AddWarning(pszText, 0); }

    // What opens a draft: the statement form as a new statement; tests put their own.
    using DraftOpener = std::function<void(const CStatementDraft&)>;
    static DraftOpener SetDraftOpener(DraftOpener opener);
};
