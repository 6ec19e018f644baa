#pragma once
// The wizard with which a head organisation closes a working period for its subordinate
// organisations: the page asks for the new period's first day and whether one organisation or all
// of them, the run computes each one's closing code from fresh statement checksums and stores it in
// its orginf row (cCloseCode). The own organisation (ROWID 0) never gets a code.

#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/forms/CWizardDlg.h"

enum : UINT {
    IDD_CLOSEPERIOD = 7317,
    IDC_CLOSEPERIOD_DATE = 5138,
    IDC_CLOSEPERIOD_ONEORG = 5603,
    IDC_CLOSEPERIOD_ALLORGS = 7319,
};

class CClosePeriodWizard;
class CxSQL;

class CClosePeriod : public CWizardPane {
    DECLARE_DYNAMIC(CClosePeriod)
public:
    CClosePeriod() = default;

    CString GetPaneTitle() override;
    UINT GetResourceID() override { return IDD_CLOSEPERIOD; }
    // The first day the page proposes on that day: the first day of the current quarter, the
    // quarters starting in January, April, July and October, each begun only from its third month.
    static CxOleDateTime DefaultFirstDay(const COleDateTime& today);
    // Saves the choices into the wizard; valid with a first day.
    int IsValid(CWizardPane* pCurrent) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    CClosePeriodWizard* GetClosePeriodWizard() const;

    // Bound when the page loads, so the default day reaches the picker before the buttons are set.
    CDateTimeEditCtrl m_date;
};

class CClosePeriodWizard : public CSimpleWizardDialog {
    DECLARE_DYNAMIC(CClosePeriodWizard)
public:
    // The organisation's orginf ROWID; the own organisation (0) can only run for every one.
    explicit CClosePeriodWizard(LONG nOrgID);

    void OnInitPages() override;
    // The page's choices are taken before the run; none without a first day.
    int OnBeforeProcessStart() override;
    int Process() override;

    LONG GetOrgID() const { return m_nOrgID; }
    // -1: every organisation.
    LONG GetChosenOrgID() const { return m_nChosenOrgID; }
    void SetChosenOrgID(LONG nOrgID) { m_nChosenOrgID = nOrgID; }
    const CxOleDateTime& GetFirstDay() const { return m_firstDay; }
    void SetFirstDay(const CxOleDateTime& day) { m_firstDay = day; }

private:
    // The codes of the chosen organisations, stored; inside the run's transaction.
    int StoreCodes(CxSQL* pSQL);
    // Warns of the statements before the day that still carry no checksum.
    void WarnUnchecked(CxSQL* pSQL);

    LONG m_nOrgID;
    LONG m_nChosenOrgID;
    CxOleDateTime m_firstDay;
};
