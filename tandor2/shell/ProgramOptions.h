#pragma once
// The program's page of the settings dialog ("Tandor") and the values the daily statement
// remembers between uses. Readers reach an option through its group pointer and read it from the
// profile at each use, so a change in the settings dialog applies at the next read.

#include "pelmarlib/config/COptionsPage.h"

class COption_ClientData : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_ClientData)

    CIntOption MinAge{10};
    CIntOption MaxAge{100};
};

class COption_Diary : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_Diary)

    CBoolOption LoadLastSet{0};
    CBoolOption LoadLastPlace{0};
    CBoolOption LoadLastWorker{0};
    CBoolOption LoadLastProject{0};
};

// Days ahead for reminders; stored and edited, read by nothing yet.
class COption_Reminder : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_Reminder)

    CIntOption ARTEndBefore{5};
    CIntOption PregEnd{5};
    CIntOption ZTMiss{10};
};

class COption_XMLExcel : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_XMLExcel)

    CIntOption MaxClientsCountXML{200};
};

class COption_DiaryEdit : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_DiaryEdit)

    CBoolOption OldDiaryEditMode{0};
};

class COption_RepParam : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_RepParam)

    CBoolOption ClipClientCode{0};
};

class COptionsPage_Tandor : public COptionsPage {
    DECLARE_DYNAMIC(COptionsPage_Tandor)
public:
    ~COptionsPage_Tandor() override;
    void Init(int bFirstPass) override;
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override;
};

extern COptionsPage_Tandor cfgTandorSettings;

extern COption_ClientData* cfgClientData;
extern COption_Diary* cfgDiary;
extern COption_Reminder* cfgReminder;
extern COption_XMLExcel* cfgXMLExcel;
extern COption_DiaryEdit* cfgDiaryEdit;
extern COption_RepParam* cfgRepParam;

// The last-used values of the daily statement ("AppState\LastState"); -1 is none.
int GetLastUsedSet();
int GetLastPlace();
int GetLastWorker();
int GetLastProject();
// Each writes the value and returns it.
int SetLastUsedSet(int nValue);
int SetLastPlace(int nValue);
int SetLastWorker(int nValue);
int SetLastProject(int nValue);
