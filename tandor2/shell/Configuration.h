#pragma once
// The register's configuration document: the root element Configuration with its own values, the
// Periods element and the languages, each carrying the lists of the place (towns, clinics, risk
// groups, services ...) and its report presets. The base library checks and stores the document;
// this is its shape as the program reads and writes it.

#include <memory>
#include <vector>

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/config/xLanguageBase.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CEnum2.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/shell/ConfigLists.h"
#include "tandor2/shell/ReportPresets.h"

class xConfiguration : public xCfgBase2 {
public:
    class xPeriods : public _XML2Tag {
    public:
        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        ~xPeriods() override = default;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        int BackupReminder = 0; // days of work after a backup before the welcome view warns
        int ClosePeriod = 0;    // months of the open working period; negative: no limit
        int MinAge = 0;         // carried only: the card uses the program options
        int MaxAge = 0;
        CString ProjectStartDate;
    };

    class xLanguage : public xLanguageBase {
    public:
        struct sParticipantProgram : cfglist::sItem {};
        struct sServices : cfglist::sItem {};
        struct sMatGroups : cfglist::sItem {};
        struct sWorkerType : cfglist::sItem {};
        struct sAgeGroup : cfglist::sItem {
            int StartAge = 0;
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        struct sPrjList : cfglist::sItem {
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        // Group holds the town or region that contains the town, 0 at the top.
        struct sTowns : cfglist::sItem {};
        struct sEthnicity : cfglist::sItem {};
        struct sReligion : cfglist::sItem {};
        struct sMarital : cfglist::sItem {};
        struct sDrugTypes : cfglist::sItem {};
        // The outcomes: 0 does not apply, 1 always applies, 2 or more the user may tick it.
        struct sReferralTypes : cfglist::sItem {
            CString ReportName;
            int Referrals = 0;
            int Counselling = 0;
            int Testing = 0;
            int Service = 0;
            int Result = 0;
            int Treatment = 0;
            CString Order; // the outcome columns in their order: "REF", "CNS", "TST", "SRV", "TRT", "RES"
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        struct sTrainingCat : cfglist::sItem {
            CString ReportName;
            int DefAudience = 0;
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        struct sTrainingType : cfglist::sItem {
            CString ReportName;
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        struct sRiskGroup : cfglist::sItem {
            CString ReportName;
            int Main = 0;
            int Second = 0;
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        struct sClinics : cfglist::sItem {};
        struct sInfoOrgList : cfglist::sItem {
            CString URL;
            void ReadExtras(const xml2Attr& attr);
            void WriteExtras(_XML2Tag& tag, CAccStringT& acc) const;
        };
        // Name: the key a tip is asked for; Title: the tip.
        struct sToolTips : cfglist::sItem {};

// The lists in the order a language holds and writes them: L(class, tag, member).
#define TANDOR_CONFIG_LISTS(L)                                                                               \
    L(ParticipantProgram, u"PARTICIPANTPROGRAM", m_ParticipantProgram)                                       \
    L(Services, u"SERVICES", m_Services)                                                                     \
    L(MatGroups, u"MATGROUPS", m_MatGroups)                                                                  \
    L(WorkerType, u"WORKERTYPE", m_WorkerType)                                                               \
    L(AgeGroup, u"AGEGROUP", m_AgeGroup)                                                                     \
    L(PrjList, u"PRJLIST", m_PrjList)                                                                        \
    L(Towns, u"TOWNS", m_Towns)                                                                              \
    L(Ethnicity, u"ETHNICITY", m_Ethnicity)                                                                  \
    L(Religion, u"RELIGION", m_Religion)                                                                     \
    L(Marital, u"MARITAL", m_Marital)                                                                        \
    L(DrugTypes, u"DRUGTYPES", m_DrugTypes)                                                                  \
    L(ReferralTypes, u"REFERRALTYPES", m_ReferralTypes)                                                      \
    L(TrainingCat, u"TRAININGCAT", m_TrainingCat)                                                            \
    L(TrainingType, u"TRAININGTYPE", m_TrainingType)                                                         \
    L(RiskGroup, u"RISKGROUP", m_RiskGroup)                                                                  \
    L(Clinics, u"CLINICS", m_Clinics)                                                                        \
    L(InfoOrgList, u"INFOORGLIST", m_InfoOrgList)

#define TANDOR_DECLARE_CONFIG_LIST(N, tag, member)                                                           \
    class x##N : public cfglist::xListT<s##N> {                                                              \
    public:                                                                                                  \
        x##N() : cfglist::xListT<s##N>(tag) {}                                                               \
        ~x##N() override = default;                                                                          \
    };
        TANDOR_CONFIG_LISTS(TANDOR_DECLARE_CONFIG_LIST)
#undef TANDOR_DECLARE_CONFIG_LIST

        class xToolTips : public cfglist::xListT<sToolTips> {
        public:
            xToolTips() : cfglist::xListT<sToolTips>(u"TOOLTIPS", true) {}
            ~xToolTips() override = default;
        };

        xLanguage();
        ~xLanguage() override;
        xLanguage(const xLanguage&) = delete;
        xLanguage& operator=(const xLanguage&) = delete;

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        // A list by its upper-case tag (TOOLTIPS included), or null.
        CEnum2* FindList(LPCTSTR pszTag);

#define TANDOR_CONFIG_LIST_MEMBER(N, tag, member) x##N member;
        TANDOR_CONFIG_LISTS(TANDOR_CONFIG_LIST_MEMBER)
#undef TANDOR_CONFIG_LIST_MEMBER
        // The predefined report presets, read and written by their own model (ReportPresets.h) in
        // the form the configuration has always written them.
        xTNReportPresets m_ReportPresets{presets::WriteForm::AsRead};
        xTNReportPresets2 m_ReportPresets2{presets::WriteForm::AsRead};
        xToolTips m_ToolTips;
    };

    xConfiguration() = default;
    ~xConfiguration() override;

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    BXMLResult BuildXML(CAccStringT& acc) override;

    int GetLanguageCount() const {
        return static_cast<int>(m_Languages.size());
    }
    // The current language as the program's language class (null without languages).
    xLanguage* GetCurrentConfigLanguage();

    CString UpdateURL; // carried and written back
    int PDIMode = 0;   // carried and written back
    xPeriods m_Periods;
    std::vector<std::unique_ptr<xLanguage>> m_Languages; // in document order
};
