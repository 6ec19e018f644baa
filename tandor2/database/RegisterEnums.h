/*
 * Turns tables of rows into typed code lists through macros. Each row macro takes another macro as
 * its argument and applies it to its rows, and TANDOR_REGISTER_ENUMS does the same with the plain
 * lists, so one entry there yields both the declaration here and the definition in
 * RegisterEnums.cpp. Material types, year modes and organisation fields are declared by hand, as
 * they carry an extra column or a note. OnCreateInit adds the rows of a class, and the global
 * holders give access to the lists. The material-group list needs a second step,
 * RetitleMaterialGroups, before its titles name groups.
 */
#pragma once
// The register's own fixed code lists. Their ids are stored in the database and travel in exchange
// packages, so a row here never changes its id. Each row is written once below: R(id, key name,
// Russian title); the title is translated under its generated message key when the list is filled.

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// clang-format off
#define TANDOR_ENUM_DRUGDEPTR(R) \
    R(1, u"Inpatient", u"стационарная помощь") \
    R(2, u"Outpatient", u"амбулаторное лечение") \
    R(999999, u"NA", u"Нет данных")

// Unknown is 9 here, while DrugDepTr uses 999999 for no data and the questionnaire lists below use
// 99. A filter for unanswered values has to take the id from the list in question.
#define TANDOR_ENUM_SEX(R) \
    R(1, u"Male", u"Мужской") \
    R(2, u"Female", u"Женский") \
    R(3, u"Trans", u"Трансгендер") \
    R(8, u"Child", u"Ребенок") \
    R(9, u"None", u"Неизвестно")

// The ids are plain numbers (emNumber), not flags: 3 is Dictionary and never means 1 and 2
// together.
#define TANDOR_ENUM_PUBTYPE(R) \
    R(1, u"Pereodical", u"Периодическое издание") \
    R(2, u"Thematical", u"Тематическое издание") \
    R(3, u"Dictionary", u"Справочник") \
    R(999, u"Other", u"Другие")

// An emBit list: each id is a single bit, so one integer holds several audiences, for example 1 +
// 4 + 512 = 517 for IDU, PLHA and Tb. A new row needs the next unused power of two, 2048; an id
// such as 3 would read as IDU and CSW together.
#define TANDOR_ENUM_BOOKAUID(R) \
    R(1, u"IDU", u"ПИН") \
    R(2, u"CSW", u"ЖСБ") \
    R(4, u"PLHA", u"ЛЖВС") \
    R(8, u"MSM", u"МСМ") \
    R(16, u"GenPop", u"Общее население") \
    R(32, u"ServiceProv", u"ВИЧ-сервисные организации") \
    R(64, u"Zak", u"Заключенные") \
    R(128, u"STIM", u"СТИМ") \
    R(256, u"DetUlic", u"Дети улиц") \
    R(512, u"Tb", u"ТБ") \
    R(1024, u"Transgender", u"Трансгендер")

// Single bits again, so the four rows together make 15.
#define TANDOR_ENUM_INDREFER(R) \
    R(1, u"Counselling", u"Консультация") \
    R(2, u"Testing_Diagnosis", u"Тестирование/Диагностика") \
    R(4, u"Treatment", u"Лечение") \
    R(8, u"Support_service", u"Услуги поддержки")

#define TANDOR_ENUM_LIVINGPLACEENUM(R) \
    R(1, u"NoPlaceOfLiving", u"Нет места жительства") \
    R(2, u"polCity", u"Город") \
    R(3, u"polVil", u"ПГТ, Село") \
    R(99, u"NoDataLivingPlace", u"Нет данных")

// The rows are not in id order, and the ids do not rank the levels: primary education is 6
// although higher education is 5. Code that needs a ranking can't compare ids.
#define TANDOR_ENUM_EDUCATIONLEVELENUM(R) \
    R(1, u"UncompletedEducation", u"Незаконченное") \
    R(2, u"SecondaryEducation", u"Среднее") \
    R(3, u"Vocational", u"Среднее специальное") \
    R(4, u"UncompletedHigherEducation", u"Незаконченное высшее") \
    R(5, u"HigherEducation", u"Высшее") \
    R(99, u"NoDataEducationLevelEnum", u"Нет данных") \
    R(6, u"PrimaryEdu", u"Начально образование") \
    R(10, u"Illiterate", u"Не умеет читать") \
    R(11, u"Literate", u"Умеет читать, нет образования")

#define TANDOR_ENUM_LEGALPROBLEMSENUM(R) \
    R(1, u"Unpunished", u"Несудимый") \
    R(2, u"PunishedWithout", u"Условно осужденный") \
    R(3, u"PunishedWith", u"Перебывал в заключении") \
    R(99, u"LegalNoData", u"Нет данных")

// Zero is a real answer here, No, and no data is 99. A plain test for nonzero would therefore
// count 2 and 99 as Yes; compare with 1 instead.
#define TANDOR_ENUM_CONDYESNONOSEX(R) \
    R(1, u"Yes", u"Да") \
    R(0, u"No", u"Нет") \
    R(2, u"NoSex", u"Не живу половой жизнью") \
    R(99, u"NoData", u"Нет данных")

// Zero is a real answer here too. The ids 2 and 99 have the same key names as in CondYesNoNosex,
// so a key name identifies a row only together with its list.
#define TANDOR_ENUM_LASTSEXUAL(R) \
    R(1, u"Regual", u"Постоянный") \
    R(0, u"Nonregual", u"Не постоянный") \
    R(2, u"NoSex", u"Не живу половой жизнью") \
    R(3, u"SW", u"Работник коммерческого секса") \
    R(99, u"NoData", u"Нет данных")

// 99 means that the answer is not known, 100 that the question does not apply. Only 1 to 4
// describe a syringe, so a share of the answers has to leave out both high ids.
#define TANDOR_ENUM_LASTINJECTIONWITH(R) \
    R(1, u"New", u"Новый шприц") \
    R(2, u"UsedOwn", u"Использованный свой") \
    R(3, u"UsedSome", u"Использованный чужой") \
    R(4, u"BuyWith", u"Купленный с наркотиком") \
    R(99, u"NoData", u"Нет данных") \
    R(100, u"DoNotAssume", u"Не употребляет")

// Uses the same pair as LastInjectionWith: 99 for no data and 100 for not applicable. Note that 4
// (nothing is used) and 5 (always a new syringe) are answers in their own right and not gaps.
#define TANDOR_ENUM_DESINFECTIONWAY(R) \
    R(1, u"WaterWashing", u"Промывание водой") \
    R(2, u"Boiling", u"Кипячение") \
    R(3, u"Bleach", u"Хлоргексидин, спирт") \
    R(4, u"Nothing", u"Ничем") \
    R(5, u"New", u"Всегда новым шприцем") \
    R(99, u"NoData", u"Нет данных") \
    R(100, u"DoNotAssume", u"Не употребляет")

// Single bits, so several routes fit in one value: injection and smoking give 1 + 8 = 9.
#define TANDOR_ENUM_MAINROUTEENUM(R) \
    R(1, u"Injection", u"Инъекции") \
    R(2, u"Oral", u"Перорально") \
    R(4, u"Sniff", u"Интерназально") \
    R(8, u"Smoke", u"Курение/вдыхание")

#define TANDOR_ENUM_PRODTYPE(R) \
    R(1, u"HomeMade", u"Кустарный") \
    R(2, u"Pharmaceutical", u"Фармацевтический")

// The first ids look like bits, but the list is emNumber: 3 is Apteka, not Mobile with Stationary,
// and 6 is DIC, not 2 + 4. Compare whole values. The TypeMask row has the value of mtGroupMask;
// the other ids stay below 65536, so masking one of them with it gives 0.
#define TANDOR_ENUM_NODETYPE(R) \
    R(1, u"Mobile", u"Мобильный") \
    R(2, u"Stationary", u"Офис") \
    R(4, u"Secondary", u"Вторичного обмена") \
    R(8, u"Outdoor", u"Уличный") \
    R(3, u"Apteka", u"Аптека") \
    R(6, u"DIC", u"Комьюнити-центр") \
    R(7, u"Koloni", u"Колония") \
    R(200, u"Hotel", u"Гостиница") \
    R(201, u"Brothel", u"Публичный дом") \
    R(202, u"MassageParlour", u"Массажный салон") \
    R(203, u"House", u"Дом") \
    R(204, u"Clinic", u"Клиника") \
    R(101, u"Home", u"На дому") \
    R(102, u"Priz", u"Тюрьма") \
    R(103, u"Org", u"На базе организации") \
    R(104, u"Sizo", u"СИЗо") \
    R(105, u"Medic", u"Мед. учреждение") \
    R(106, u"Internat", u"Интернат. учреждение") \
    R(107, u"DICsat", u"Филиал комьюнити-центра") \
    R(999, u"StatOther", u"Другие") \
    R(268369920, u"TypeMask", u"TypeMask")

// Flags that add up: tested at some time, tested in the last six months and knows the result is
// negative give 1 + 2 + 8 = 11. The ids alone do not keep 4 and 8 from being set together, so that
// rule belongs to whoever sets the value.
#define TANDOR_ENUM_DISEASESTATES(R) \
    R(1, u"SomeTime", u"Проверялся когда либо") \
    R(2, u"Last6Month", u"Проверялся за последние 6 месяцев") \
    R(4, u"KnowPositive", u"Знает, +") \
    R(8, u"KnowNegative", u"Знает, -")

// Here the ids do rise with the frequency, from now and then (1) to several times a day (5). A new
// step between two rows could not keep that order, since the stored ids stay as they are.
#define TANDOR_ENUM_USEFREQENUM(R) \
    R(1, u"TimeToTime", u"Время от времени") \
    R(2, u"OneTimeInWeek", u"Раз в неделю") \
    R(3, u"FewTimesInWeek", u"Несколько раз в неделю") \
    R(4, u"OneTimeInDay", u"Раз в день") \
    R(5, u"FewTimesInDay", u"Несколько раз в день")

#define TANDOR_ENUM_SOCOTHERREG(R) \
    R(1, u"Aids", u"в СПИД-центре") \
    R(2, u"TubDisp", u"в туб-диспансере") \
    R(4, u"Psiho", u"в псих-диспансере") \
    R(8, u"Derm", u"в дерматовенерологическом")

// Rows have a fourth column, the group code, so they need a row macro of four arguments and can't
// go through TANDOR_REGISTER_ENUMS. Each group code except the mask's 0 is itself the id of a row
// in this list; RetitleMaterialGroups depends on that to find the group's title. A new group
// therefore needs its own row first. Example: 196611 is 0x30003 but has the group 0x90000, whose
// row is Medicament (589824).
#define TANDOR_ENUM_MATERIALTYPE(R) \
    R(268369920, u"TypeMask", u"Маска", 0) \
    R(65536, u"SyringesGroup", u"Шприцы", 0x10000) \
    R(65537, u"Syr1ml", u"Шприц 1мл", 0x10000) \
    R(65538, u"Syr2ml", u"Шприц 2мл", 0x10000) \
    R(65584, u"Syr3ml", u"Шприц 3мл", 0x10000) \
    R(65539, u"Syr5ml", u"Шприц 5мл", 0x10000) \
    R(65540, u"Syr10ml", u"Шприц 10мл", 0x10000) \
    R(65541, u"Syr20ml", u"Шприц 20мл", 0x10000) \
    R(65542, u"SyrInsul", u"Шприц инсулиновый", 0x10000) \
    R(69631, u"SyrOther", u"Шприцы другие", 0x10000) \
    R(131072, u"NeedleGroup", u"Иглы", 0x20000) \
    R(131073, u"Needle04", u"Игла 0.4мм", 0x20000) \
    R(131074, u"Needle045", u"Игла 0.45мм", 0x20000) \
    R(131075, u"Needle05", u"Игла 0.5мм", 0x20000) \
    R(131076, u"Needle06", u"Игла 0.6мм", 0x20000) \
    R(135167, u"NeedleOther", u"Иглы другие", 0x20000) \
    R(589824, u"Medicament", u"Медикаменты", 0x90000) \
    R(196611, u"Chlorhexidine", u"Хлоргексидин", 0x90000) \
    R(196612, u"Iodine", u"Йод, зеленка", 0x90000) \
    R(196613, u"Cotton", u"Вата", 0x90000) \
    R(196614, u"Bandage", u"Бинт", 0x90000) \
    R(196615, u"HydrogenPeroxide", u"Перекись водорода", 0x90000) \
    R(196616, u"CourtPlaster", u"Лейкопластырь", 0x90000) \
    R(196618, u"Medic", u"Др. медикаменты", 0x90000) \
    R(196624, u"Nalokson", u"Налоксон", 0x90000) \
    R(196619, u"InjectionWater", u"Вода для инъекций", 0x90000) \
    R(196608, u"OtherGroup", u"Прочее", 0x30000) \
    R(196610, u"AlcoholPreeps", u"Спиртовые салфетки", 0x30000) \
    R(196617, u"DryPreeps", u"Салфетки", 0x30000) \
    R(196620, u"Filters", u"Фильтры", 0x30000) \
    R(196621, u"Containers", u"Контейнеры", 0x30000) \
    R(196622, u"Lubricates", u"Лубриканты", 0x30000) \
    R(196625, u"Kit", u"Набор материалов", 0x30000) \
    R(200703, u"OtherMat", u"Другой материал", 0x30000) \
    R(327680, u"BookletsGroup", u"Информационные материалы", 0x50000) \
    R(327685, u"Booklets", u"Буклеты", 0x50000) \
    R(262144, u"ServicesGroup", u"Группа услуги", 0x40000) \
    R(266239, u"srvOther", u"Прочие услуги", 0x40000) \
    R(393216, u"BackMat", u"Возвратные материалы", 0x60000) \
    R(393217, u"BackSyr", u"Собрано шприцев", 0x60000) \
    R(393218, u"BackNeedle", u"Собрано игл", 0x60000) \
    R(458752, u"Consultation", u"Консультации и перенаправления", 0x70000) \
    R(462847, u"ConsSpec", u"Консультации, перенаправления, специалиста", 0x70000) \
    R(524288, u"CondomsGrp", u"Презервативы", 0x80000) \
    R(524289, u"Condoms", u"Мужские презервативы", 0x80000) \
    R(524290, u"CondomsWoman", u"Женские презервативы", 0x80000) \
    R(2097152, u"ContraceptivesGroup", u"Контрацептивы", 0x200000) \
    R(2097153, u"OralContracept", u"Оральные контрацептивы", 0x200000) \
    R(2097154, u"OtherContracept", u"Прочие контрацептивы", 0x200000) \
    R(267386880, u"Training", u"Тренинги", 0xFF00000)

// The spelling of the name passes into sEployment, xEployment and g_pEployment, so changing it
// here changes those names for every user of the list.
#define TANDOR_ENUM_EPLOYMENT(R) \
    R(1, u"PermanentJob", u"Постоянная работа") \
    R(2, u"TemporaryJob", u"Временная работа") \
    R(3, u"Student", u"Студент") \
    R(4, u"Unemployment", u"Безработный") \
    R(5, u"CommercialSex", u"Коммерческий секс") \
    R(6, u"OtherEmployment", u"Другое") \
    R(7, u"SocPom", u"Получает государственную социальную помощь") \
    R(99, u"NoDataEmployment", u"Нет данных")

#define TANDOR_ENUM_DISEASES(R) \
    R(1, u"HIVAIDS", u"ВИЧ/СПИД") \
    R(2, u"TUB", u"Туберкулёз") \
    R(3, u"HIP", u"Гепатит C") \
    R(4, u"IPPP", u"ИППП") \
    R(5, u"HIPB", u"Гепатит B")

// The last two rows are ways of grouping, by audience and by topic, and not audiences. Code that
// walks the list to offer audiences meets them as well. Note that 999 is the id of Other in
// PubType and NodeType, but not here.
#define TANDOR_ENUM_TRAININGFOR(R) \
    R(1, u"Clients", u"для клиентов проекта") \
    R(2, u"Workers", u"для работников") \
    R(3, u"Police", u"для милиции") \
    R(4, u"Doctors", u"для докторов") \
    R(5, u"Journalists", u"для журналистов") \
    R(6, u"Other", u"для других категорий") \
    R(7, u"Outrich", u"для аутрич-работников") \
    R(8, u"Turma", u"сотрудники колоний") \
    R(9, u"StakeHolders", u"для стейкхолдеров") \
    R(999, u"GroupByAud", u"по аудитории") \
    R(1000, u"GroupByTopic", u"по теме")

// Flags of one consultation record: counselled, tested and positive give 4 + 8 + 64 = 76. The part
// after the tilde is a dictionary context and is not shown; without the application object
// TranslateTitle cuts it off itself. The bits 64, 128 and 256 are shared with TestResults.
#define TANDOR_ENUM_CONSANDDIR(R) \
    R(1, u"ByCode", u"Учет по коду") \
    R(2, u"Referrals", u"Направлен~couns") \
    R(4, u"Counselling", u"Проконсультирован~couns") \
    R(8, u"Testing", u"Протестирован~couns") \
    R(16, u"Service", u"Получил услугу~couns") \
    R(32, u"Treatment", u"Получил лечение~couns") \
    R(64, u"ResultPos", u"Результат +") \
    R(128, u"ResultNeg", u"Результат -") \
    R(256, u"ResultNDisc", u"Не сказал") \
    R(512, u"SimpleCount", u"Бит для количества - в Compact3 - для BITOR nBits")

// The three result bits of ConsAndDir as a list of their own, with equal ids, key names and
// titles. Together they make the mask 448, so 76 & 448 = 64 picks the positive result out of a
// combined value. Change both lists together.
#define TANDOR_ENUM_TESTRESULTS(R) \
    R(64, u"ResultPos", u"Результат +") \
    R(128, u"ResultNeg", u"Результат -") \
    R(256, u"ResultNDisc", u"Не сказал")

// The year control's modes: R(id, key name, title, button text).
#define TANDOR_ENUM_YEARENTERMODE(R) \
    R(1, u"StartComaAge", u"Считать число начинающееся на «+», «.» или «,» возрастом, иначе – годом.", u"+") \
    R(2, u"Less100Age", u"Считать число меньше 100 возрастом, если больше – годом", u"-")

// The gaps between the ids leave room for later fields, as 550 between 500 and 600 shows. The id 1
// must stay with cOrgID: OnCreateInit looks it up by that number to set its note.
#define TANDOR_ENUM_ORGINFOFIELDS(R) \
    R(1, u"cOrgID", u"Идентификатор организации.") \
    R(200, u"cOrgName", u"Полное название организации") \
    R(300, u"cPrjName", u"Название проекта") \
    R(400, u"cSogName", u"Номер соглашения") \
    R(500, u"cCity", u"Город") \
    R(550, u"cRegion", u"Область") \
    R(600, u"cAddress", u"Адрес организации") \
    R(700, u"cPhone", u"Телефон") \
    R(800, u"cEMail", u"Электронная почта") \
    R(900, u"cWWW", u"Веб сайт") \
    R(1000, u"cBoss", u"Руководитель организации") \
    R(1100, u"cBossPhone", u"Мобильный телефон руководителя организации") \
    R(1200, u"cProjRuk", u"Руководитель проекта") \
    R(1300, u"cProjRukPhone", u"Мобильный телефон руководителя проекта") \
    R(1400, u"cDonors", u"Донор(ы)") \
    R(1500, u"cProjectDate", u"Дата начала и окончания проекта")

// clang-format on

// The lists with their modes: E(name, mode, rows). xMaterialType has rows of its own shape.
#define TANDOR_REGISTER_ENUMS(E)                                                                             \
    E(DrugDepTr, emNumber, TANDOR_ENUM_DRUGDEPTR)                                                            \
    E(Sex, emNumber, TANDOR_ENUM_SEX)                                                                        \
    E(PubType, emNumber, TANDOR_ENUM_PUBTYPE)                                                                \
    E(BookAUID, emBit, TANDOR_ENUM_BOOKAUID)                                                                 \
    E(IndRefer, emBit, TANDOR_ENUM_INDREFER)                                                                 \
    E(LivingPlaceEnum, emNumber, TANDOR_ENUM_LIVINGPLACEENUM)                                                \
    E(EducationLevelEnum, emNumber, TANDOR_ENUM_EDUCATIONLEVELENUM)                                          \
    E(LegalProblemsEnum, emNumber, TANDOR_ENUM_LEGALPROBLEMSENUM)                                            \
    E(CondYesNoNosex, emNumber, TANDOR_ENUM_CONDYESNONOSEX)                                                  \
    E(LastSexual, emNumber, TANDOR_ENUM_LASTSEXUAL)                                                          \
    E(LastInjectionWith, emNumber, TANDOR_ENUM_LASTINJECTIONWITH)                                            \
    E(DesinfectionWay, emNumber, TANDOR_ENUM_DESINFECTIONWAY)                                                \
    E(MainRouteEnum, emBit, TANDOR_ENUM_MAINROUTEENUM)                                                       \
    E(ProdType, emNumber, TANDOR_ENUM_PRODTYPE)                                                              \
    E(NodeType, emNumber, TANDOR_ENUM_NODETYPE)                                                              \
    E(DiseaseStates, emBit, TANDOR_ENUM_DISEASESTATES)                                                       \
    E(UseFreqEnum, emNumber, TANDOR_ENUM_USEFREQENUM)                                                        \
    E(SocOtherReg, emBit, TANDOR_ENUM_SOCOTHERREG)                                                           \
    E(Eployment, emNumber, TANDOR_ENUM_EPLOYMENT)                                                            \
    E(Diseases, emNumber, TANDOR_ENUM_DISEASES)                                                              \
    E(TrainingFor, emNumber, TANDOR_ENUM_TRAININGFOR)                                                        \
    E(ConsAndDir, emBit, TANDOR_ENUM_CONSANDDIR)                                                             \
    E(TestResults, emBit, TANDOR_ENUM_TESTRESULTS)

// Pastes the name into three identifiers: Sex gives sSex, xSex and g_pSex. The mode is used here,
// in the constructor, while the rows are used only by the matching macro in RegisterEnums.cpp;
// both macros take all three arguments because they are applied to the same table.
#define TANDOR_DECLARE_REGISTER_ENUM(N, mode, rows)                                                          \
    struct s##N : public sEnum2 {};                                                                          \
    class x##N : public CEnum2Tpl<s##N> {                                                                    \
    public:                                                                                                  \
        x##N() : CEnum2Tpl<s##N>(mode) {}                                                                    \
        ~x##N() override = default;                                                                          \
        void OnCreateInit();                                                                                 \
    };                                                                                                       \
    extern CxObjAutoAlloc<x##N> g_p##N;

// No semicolon follows, because each expansion already ends with one.
TANDOR_REGISTER_ENUMS(TANDOR_DECLARE_REGISTER_ENUM)

#undef TANDOR_DECLARE_REGISTER_ENUM

// A material or service type: a group number in bits 16 to 27 and an index below. Group keeps the
// group code of the type (medicaments keep codes of another range, so masking is not enough).
struct sMaterialType : public sEnum2 {
    // Set by OnCreateInit for the mask's item only. RetitleMaterialGroups rewrites items through
    // AddElement and has to save this text and put it back.
    CString note;
};
// One class serves two lists that start with the same rows. After RetitleMaterialGroups the code
// 65537 still has its own title in g_pMaterialType, but the title of row 65536 in
// g_pMaterialGroup.
class xMaterialType : public CEnum2Tpl<sMaterialType> {
public:
    // emNumber, because a code is a group and an index in one number and has to be matched whole.
    xMaterialType() : CEnum2Tpl<sMaterialType>(emNumber) {}
    ~xMaterialType() override = default;
    // Stores the fourth column of each row in Group, then finds the mask's row through
    // mtGroupMask; the note is set only while that constant and the row's id are equal.
    void OnCreateInit();
};
// The types under their own titles. RetitleMaterialGroups reads both Group and the group's title
// from this list and leaves it unchanged.
extern CxObjAutoAlloc<xMaterialType> g_pMaterialType;
// The same rows, each titled as its group once RetitleMaterialGroups has run: shows a stored type
// code as the title of its group.
extern CxObjAutoAlloc<xMaterialType> g_pMaterialGroup;
// Gives every item of the material-group list the title of its group item (the mask keeps its own).
// Run once the configuration is loaded after login; running it again changes nothing.
void RetitleMaterialGroups();

// The year control's modes; the description is the mode's button text.
struct sYearEnterMode : public sEnum2 {};
// In mode 1 an entry such as +35 is an age and a bare 35 a year; in mode 2 the bare 35 is an age
// because it is below 100.
class xYearEnterMode : public CEnum2Tpl<sYearEnterMode> {
public:
    xYearEnterMode() : CEnum2Tpl<sYearEnterMode>(emNumber) {}
    ~xYearEnterMode() override = default;
    // Passes the fourth column, translated like the title, to AddElement as the description.
    void OnCreateInit();
};
extern CxObjAutoAlloc<xYearEnterMode> g_pYearEnterMode;

// The fields of the organisation information; the key names are the field names, the note of the
// organisation's id marks the one field that is required.
struct sOrgInfoFields : public sEnum2 {
    // Holds the translated Yes for the item with id 1 and stays empty for the others.
    CString note;
};
class xOrgInfoFields : public CEnum2Tpl<sOrgInfoFields> {
public:
    xOrgInfoFields() : CEnum2Tpl<sOrgInfoFields>(emNumber) {}
    ~xOrgInfoFields() override = default;
    // Adds the rows and then the note. The word Yes is looked up under a fixed message key, not a
    // generated one, and stays English without the application object.
    void OnCreateInit();
};
extern CxObjAutoAlloc<xOrgInfoFields> g_pOrgInfoFields;

// The mask of a material type's group, and the groups the dictionary's SQL tests.
enum : LONG {
    // Equal to the TypeMask row, 268369920. For most types it yields the group, as 65537 & mask =
    // 65536, but for 196611 it yields 196608 while Group says 0x90000; use Group where medicaments
    // matter.
    mtGroupMask = 0x0FFF0000,
    mtServicesGroup = 0x40000,
    // The id of the Consultation row, 458752. Its three bits include the bit of mtServicesGroup,
    // so testing only for 0x40000 would also accept consultations; mask first and compare the
    // whole result.
    mtConsultationsGroup = 0x70000,
};
