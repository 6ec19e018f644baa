#pragma once
// The training form: one traininglist row and its participants in trainingssubdata. Participants
// are typed as a list whose kind follows the audience: client codes, staff names, or free names kept
// in strtoid under the audience's group; codes and staff names not found, and names given twice,
// are marked in the list's header and block the save. Duration is typed in days and stored in
// hours, counted in half days of 4 hours.

#include <memory>

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "dbcore/sqlforms/CSQLEditList.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/forms/CDXX.h"

constexpr UINT IDD_TRAINING = 6618;
constexpr UINT IDI_TRAINING = 7026;
constexpr UINT IDC_TRAINING_NAME = 5115;
constexpr UINT IDC_TRAINING_PROGRAM = 5116;
constexpr UINT IDC_TRAINING_DATE = 5138;
constexpr UINT IDC_TRAINING_SEPARATOR = 5151;
constexpr UINT IDC_TRAINING_DONOR = 6626;
constexpr UINT IDC_TRAINING_PARTICIPANTS = 6627;
constexpr UINT IDC_TRAINING_HEADER = 6629;
constexpr UINT IDC_TRAINING_TRAINERS = 6635;
constexpr UINT IDC_TRAINING_NOTE = 6640;
constexpr UINT IDC_TRAINING_DAYS = 6641;
constexpr UINT IDC_TRAINING_COUNT = 6643;
constexpr UINT IDC_TRAINING_TYPE = 6788;
constexpr UINT IDC_TRAINING_TOPIC = 7946;

// One audience: its button, the stored nForType and the strtoid group of its free names (-1: the
// audience names clients or staff, which have tables of their own).
struct TrainingAudience {
    UINT nButton;
    LONG nForType;
    long nGroupID;
};
inline constexpr TrainingAudience kTrainingAudiences[] = {
    {5119, 1, -1}, {5120, 2, -1}, {5132, 3, 3}, {5133, 4, 4},   {5134, 5, 5},
    {6619, 6, 6},  {6621, 7, 7},  {6700, 8, 8}, {6701, 9, 999},
};

class CDTraining : public CxSQLEditForm, public CxSQLFilter {
    DECLARE_DYNCREATE(CDTraining)
public:
    // The duration of control 6641: days on the form, hours in the record.
    class CDXX_PreprocessorEx : public CDXX_Preprocessor {
    public:
        BOOL OnSaveValue(CString& sValue, UINT nControlID) override;
        void OnLoadValue(CString& sValue, UINT nControlID) override;
        // Whole half days of 4 hours; -1 for a text that is no duration (negative or too large).
        static LONG DaysToHours(const CString& sDays);
        static CString HoursToDays(const CString& sHours);
    };

    CDTraining();
    ~CDTraining() override;

    // Restricts free-name suggestions to the audience's group.
    CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) override;

    // 1 clients, 2 staff, any other value free names.
    void SetLstACC(int nMode);
    void UpdateListMode();
    void OnAudienceChanged();
    void OnListChecked();
    // Where the participants of the audience are stored.
    void InitParticipantList(LONG nForType);

    CSQLEditList& GetParticipants() { return m_participants; }
    CHTMLStatic& GetHeader() { return m_header; }
    CAutoCompleteManager* GetSuggestions() const { return m_pSuggestions.get(); }
    long GetGroupID() const { return m_nGroupID; }
    const CString& GetHeaderText() const { return m_sHeader; }

protected:
    CString OnGetTitleField() override;
    void DoDataExchange(CDataExchange* pDX) override;
    int OnApply() override;
    void OnFloatingInit(UINT nFlag) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL IsChecked(UINT nButton);

    CDXX_PreprocessorEx m_preprocessor;
    CString m_sHeader; // escaped
    std::unique_ptr<CSQLAutoComplete> m_pSuggestions;
    long m_nGroupID = -1;
    CSQLEditList m_participants;
    CxComboList m_topic;
    CxComboList m_type;
    CxSqlComboList m_donor;
    CHTMLStatic m_header;
    CDateTimeEditCtrl m_date;
};
