#pragma once
// The daily statement form as its pages see it: the statement's record (its key is the statement
// id once the header is written), the clients its pages load or save, and the sheet numbers it
// hands to new pages. The header, the tabs and the transacted save come with the statement form.

#include <set>

#include "dbcore/sqlforms/CxSQLEditForm.h"

class CDDiary : public CxSQLEditForm {
    DECLARE_DYNAMIC(CDDiary)
public:
    ~CDDiary() override;

    // The statement id as the record gives it ("-1" for a statement not yet written).
    CString GetStatementID() const;

    // The clients of the statement's sheets; their last visit date follows the statement.
    void AddClient(int nClientID) { m_clients.insert(nClientID); }
    const std::set<int>& GetClients() const { return m_clients; }

    // The sheet number of a new page: 0 for the first, shared by both kinds of page.
    int TakeSheetNumber() { return m_nNextSheet++; }
    // After the stored sheets are read, new pages are numbered past the highest of them.
    void NoteSheetNumber(int nVedID) {
        if (nVedID >= m_nNextSheet)
            m_nNextSheet = nVedID + 1;
    }

    // The statement form of a page: the nearest parent window of this class; null when none.
    static CDDiary* FindOf(CWnd* pPage);

protected:
    explicit CDDiary(UINT nIDTemplate);

    CString OnGetTitleField() override { return u"cComment"; }

private:
    std::set<int> m_clients;
    int m_nNextSheet = 0;
};
