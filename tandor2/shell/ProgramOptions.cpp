/*
 * Defines the program's option groups, the settings page that gathers them, and the store of
 * last-used values. Each group answers vProcessMessage by passing DescribeOptions a table of its
 * members with their names and texts, and the page adds the groups in Init. The last-used values
 * are separate from the groups: they go straight to the application profile through ReadLast and
 * WriteLast.
 */
#include "tandor2/shell/ProgramOptions.h"

#include "pelmarlib/app/PelmarApp.h"

// These start as null by constant initialisation, which comes before the construction of the page
// object further down, whatever the order in the file. Init hands each of them to AddGroup.
COption_ClientData* cfgClientData = nullptr;
COption_Diary* cfgDiary = nullptr;
COption_Reminder* cfgReminder = nullptr;
COption_XMLExcel* cfgXMLExcel = nullptr;
COption_DiaryEdit* cfgDiaryEdit = nullptr;
COption_RepParam* cfgRepParam = nullptr;

// ---- groups

IMPLEMENT_OPTIONS_GROUP(COption_ClientData, u"ClientData", u"Параметры данных клиента")

CvMessageQueryProcessor::RESULT COption_ClientData::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // An entry holds the member's address, its name as text, the caption and a longer explanation,
    // which the other groups leave empty. The name must follow the member if that is renamed. The
    // method only describes the age limits; it compares no ages.
    return DescribeOptions(nMessage, pSender, u"COption_ClientData::vProcessMessage",
                           {{&MinAge, u"MinAge", u"Минимальный возраст клиента",
                             u"Программа не будет пропускать клиентов, возраст которых менее заданного"},
                            {&MaxAge, u"MaxAge", u"Максимальный возраст клиента",
                             u"Программа не будет пропускать клиентов, возраст которых более заданного"}});
}

IMPLEMENT_OPTIONS_GROUP(COption_Diary, u"Diary", u"Ежедневный учет")

CvMessageQueryProcessor::RESULT COption_Diary::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // These switches concern the values kept by the functions at the end of the file, but those
    // functions do not look at them. GetLastPlace returns the stored place whatever LoadLastPlace
    // says, so a caller has to test the switch itself.
    return DescribeOptions(
        nMessage, pSender, u"COption_Diary::vProcessMessage",
        {{&LoadLastSet, u"LoadLastSet", u"Загружать последний набор материалов автоматически", u""},
         {&LoadLastPlace, u"LoadLastPlace", u"Подставлять последний ПОУ", u""},
         {&LoadLastWorker, u"LoadLastWorker", u"Подставлять последнего соц. раб.", u""},
         {&LoadLastProject, u"LoadLastProject", u"Подставлять последний проект.", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_Reminder, u"Reminder", u"Предупреждать о наступлении даты за, дней")

CvMessageQueryProcessor::RESULT COption_Reminder::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    // The captions continue the group's title, which asks how many days ahead to warn, so title
    // and captions have to be reworded together.
    return DescribeOptions(
        nMessage, pSender, u"COption_Reminder::vProcessMessage",
        {{&ARTEndBefore, u"ARTEndBefore", u"до окончания АРТ препаратов", u""},
         {&PregEnd, u"PregEnd", u"до окончания беременности", u""},
         {&ZTMiss, u"ZTMiss", u"о пропуске получения препаратов заместительной терапии", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_XMLExcel, u"XMLExcel", u"Параметры XML-обмена")

CvMessageQueryProcessor::RESULT COption_XMLExcel::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    return DescribeOptions(nMessage, pSender, u"COption_XMLExcel::vProcessMessage",
                           {{&MaxClientsCountXML, u"MaxClientsCountXML",
                             u"Максимальное количество клиентов в файле XML-обмен", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_DiaryEdit, u"DiaryEdit", u"Редактирование ежедневной ведомости")

CvMessageQueryProcessor::RESULT COption_DiaryEdit::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    return DescribeOptions(
        nMessage, pSender, u"COption_DiaryEdit::vProcessMessage",
        {{&OldDiaryEditMode, u"OldDiaryEditMode", u"Использовать старый режим ввода", u""}});
}

IMPLEMENT_OPTIONS_GROUP(COption_RepParam, u"RepParam", u"Параметры отчета")

CvMessageQueryProcessor::RESULT COption_RepParam::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    return DescribeOptions(
        nMessage, pSender, u"COption_RepParam::vProcessMessage",
        {{&ClipClientCode, u"ClipClientCode", u"Убирать символы после апострофа в коде клиента", u""}});
}

// ---- the page

IMPLEMENT_DYNAMIC(COptionsPage_Tandor, COptionsPage)

COptionsPage_Tandor::~COptionsPage_Tandor() = default;

void COptionsPage_Tandor::Init(int bFirstPass) {
    // Groups are added in the first pass only; a later call returns before the start-up pair is
    // touched.
    if (!bFirstPass)
        return;
    // A new group needs its line here besides its pointer and its macro. EndStartUp runs even when
    // BeginStartUp returns false.
    if (BeginStartUp()) {
        AddGroup(cfgClientData);
        AddGroup(cfgDiary);
        AddGroup(cfgReminder);
        AddGroup(cfgXMLExcel);
        AddGroup(cfgDiaryEdit);
        AddGroup(cfgRepParam);
    }
    EndStartUp();
}

CvMessageQueryProcessor::RESULT COptionsPage_Tandor::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    (void)pSender;
    return DescribePage(nMessage, u"Tandor", u"Параметры программы", u"COptionsPage_Tandor::vProcessMessage");
}

COptionsPage_Tandor cfgTandorSettings;

// ---- last-used values

namespace {

constexpr LPCTSTR kLastState = u"AppState\\LastState";

int ReadLast(LPCTSTR pszEntry) {
    // -1 means that nothing is stored or that there is no application object yet, which keeps 0
    // usable as a real value. A stored -1 cannot be told from a missing entry.
    return g_pThisAPP != nullptr ? static_cast<int>(g_pThisAPP->GetProfileInt(kLastState, pszEntry, -1)) : -1;
}

int WriteLast(LPCTSTR pszEntry, int nValue) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteProfileInt(kLastState, pszEntry, nValue);
    // The value comes back whether or not it was written, so the result is no sign of success.
    // SetLastPlace(7) returns 7 even without an application object, while GetLastPlace would then
    // still give -1.
    return nValue;
}

} // namespace

// Each getter shares its entry name with the setter below. Changing the name in one of them alone
// would separate the pair, and values already stored would no longer be found.
int GetLastUsedSet() {
    return ReadLast(u"LastUsedSet");
}
int GetLastPlace() {
    return ReadLast(u"LastPlace");
}
int GetLastWorker() {
    return ReadLast(u"LastWorker");
}
int GetLastProject() {
    return ReadLast(u"LastProject");
}
int SetLastUsedSet(int nValue) {
    return WriteLast(u"LastUsedSet", nValue);
}
int SetLastPlace(int nValue) {
    return WriteLast(u"LastPlace", nValue);
}
int SetLastWorker(int nValue) {
    return WriteLast(u"LastWorker", nValue);
}
int SetLastProject(int nValue) {
    return WriteLast(u"LastProject", nValue);
}
