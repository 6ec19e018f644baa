#pragma once
// A page of the daily statement: one sheet of it, numbered by nVedID, which the statement form
// sets before the page's window exists. Each kind of page names its own template.

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/lists/CGridCtrl.h"

class CDDiary;

class CDDiaryPage : public CxDialog {
    DECLARE_DYNAMIC(CDDiaryPage)
public:
    ~CDDiaryPage() override;

    int GetVedID() const { return nVedID; }
    void SetVedID(int nSheet) { nVedID = nSheet; }

    // The statement form holding the page; null outside one.
    CDDiary* GetDiary();
    // The statement id and the sheet number as the statements write them.
    CString GetReportIDText();
    CString GetVedIDText() const;
    // A statement opened read-only (outside the open working period) takes no edit on its pages:
    // the grid still shows and scrolls, the page's other controls are disabled.
    void FollowReadOnly(CGridCtrl& grid, int bReadOnly);
    void FollowDiaryReadOnly(CGridCtrl& grid);

    int nVedID = 1;

protected:
    CDDiaryPage();
    // The lowest height of a sheet's grid: on a low screen (a laptop's) the grid shrinks, down to a
    // few rows, so that the controls under it stay clear of it and in view.
    static constexpr int kGridMinHeight = 80;
};
