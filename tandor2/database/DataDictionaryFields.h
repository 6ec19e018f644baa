/*
 * Describes the registered columns and SQL expressions of the dictionary as macro data that does
 * nothing until another macro is passed in as F. The dictionary's header expands each list with a
 * macro that keeps the first argument, which gives one CxField* member per row. Its source file
 * expands the same list inside Init(), where the other arguments become a FieldDecl. Names such as
 * Tb, Join and Lang therefore have to exist where the rows are expanded, not here. Adding or
 * moving a row changes members and registrations together, and a FieldDecl has room for two joins.
 */
#pragma once
// The fields of every table definition, one list per table, one row per registration in the order
// Init() registers them (which is also the order of the class's members):
// F(member, id, column or expression, Russian caption, type, values, notes, joins...).
// values: None(), Enum(holder of a built-in list), Lang(XML tag of a list of the current language)
// or Dir(the directory's definition, for a DirID form). notes: fdNoExport (Report without
// Exportable), fdFolderName. joins: Join(table, alias, condition), applied in order.
// A null column is built in code (see DataDictionary.cpp).

// clang-format off
#define TANDOR_FIELDS_ClientData(F) \
    F(m_pROWID, 17074, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcClientCode, 17075, u"cClientCode", u"Код клиента", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcOClientCode, 20277, u"cOClientCode", u"Старый код клиента", ftString, None(), 0) \
    F(m_pcGlobalCode, 20084, u"cGlobalCode", u"Глобальный код клиента", ftString, None(), 0) \
    F(m_pdEnterDate, 17076, u"dEnterDate", u"Дата ввода данных", ftDate, None(), 0) \
    F(m_pdUpdateDate, 17077, u"dUpdateDate", u"Дата последнего обновления данных", ftDate, None(), 0) \
    F(m_pdStartInPrjDate, 17078, u"dStartInPrjDate", u"Дата начала участия в проекте", ftDate, None(), 0) \
    F(m_pnBirthYear, 17079, u"nBirthYear", u"Год рождения", ftInteger, None(), 0) \
    F(m_pdLastVisitDate, 21101, u"dLastVisitDate", u"Дата последнего визита", ftDate, None(), 0) \
    F(m_pnClinic, 22047, u"nClinic", u"Клиника", ftInteger, None(), 0) \
    F(m_pnReligion, 21104, u"nReligion", u"Религия", ftEnumID, Lang(u"RELIGION"), 0) \
    F(m_pnReligionText, 21104, u"nReligion", u"Религия", ftEnum | ftString, Lang(u"RELIGION"), 0) \
    F(m_pnEthnicity, 20598, u"nEthnicity", u"Национальность", ftEnumID, Lang(u"ETHNICITY"), 0) \
    F(m_pnEthnicityText, 20598, u"nEthnicity", u"Национальность", ftEnum | ftString, Lang(u"ETHNICITY"), 0) \
    F(m_pAgeByBirthDate, 18774, u"(YEAR(CURDATE())-YEAR({TABLE}.dBirthDate))- (RIGHT(CURDATE(),5)<RIGHT({TABLE}.dBirthDate,5))", u"Возраст по дате рождения", ftInteger, None(), 0) \
    F(m_pAgeByYear, 18775, u"(YEAR(CURDATE())-{TABLE}.nBirthYear)", u"Возраст по году", ftInteger, None(), 0) \
    F(m_pnSex, 17080, u"nSex", u"Пол", ftEnumID, Enum(g_pSex), 0) \
    F(m_pnSexText, 17080, u"nSex", u"Пол", ftEnum | ftString, Enum(g_pSex), 0) \
    F(m_pcComment, 17081, u"cComment", u"Комментарий", ftString, None(), 0) \
    F(m_pbNewCode, 20735, u"bNewCode", u"Признак новой кодировки", ftInteger, None(), 0) \
    F(m_pCliextClientType, 17082, u"{CLIEXT}.nClientType", u"Последняя уязвимая группа", ftEnumID, Lang(u"RISKGROUP"), 0, Join(Tb::ClientDataChanges, u"{CLIEXT}", u"{TABLE}.ROWID={CLIEXT}.nLastLinkID")) \
    F(m_pCliextClientTypeText, 17082, u"{CLIEXT}.nClientType", u"Последняя уязвимая группа", ftEnum | ftString, Lang(u"RISKGROUP"), 0, Join(Tb::ClientDataChanges, u"{CLIEXT}", u"{TABLE}.ROWID={CLIEXT}.nLastLinkID")) \
    F(m_pbSecondary, 17084, u"bSecondary", u"Клиент вторичного обмена", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbSecondaryText, 17084, u"bSecondary", u"Клиент вторичного обмена", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pbPDI, 20168, u"bPDI", u"Клиент ПДИ", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbPDIText, 20168, u"bPDI", u"Клиент ПДИ", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pcSurname, 17789, u"cSurname", u"Фамилия", ftString, None(), fdNoExport) \
    F(m_pcName, 17791, u"cName", u"Имя", ftString, None(), fdNoExport) \
    F(m_pcPatname, 17792, u"cPatname", u"Отчество", ftString, None(), fdNoExport) \
    F(m_pnSocRab, 18308, u"nSocRab", u"Социальный работник", ftDirID, Dir(Tb::Workers), 0) \
    F(m_pSocrabName, 18308, u"{SOCRAB}.cString", u"Социальный работник", ftDir | ftString, None(), 0, Join(Tb::Workers, u"{SOCRAB}", u"{SOCRAB}.ROWID={TABLE}.nSocRab")) \
    F(m_pSocrabFlatCode, 18308, u"{SOCRAB}.cFlatCode", u"Социальный работник", ftFlatCode, None(), 0, Join(Tb::Workers, u"{SOCRAB}", u"{SOCRAB}.ROWID={TABLE}.nSocRab")) \
    F(m_pdBirthDate, 17788, u"dBirthDate", u"Дата рождения", ftDate, None(), 0) \
    F(m_pbIsFolder, 17281, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pnRegionDataID, 18723, u"nRegionDataID", u"Код организации", ftDirID, Dir(Tb::OrgInf), 0) \
    F(m_pcOrgID, 18723, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18724, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcAIDSCode, 20003, u"cAIDSCode", u"Код клиента в СПИД-центре", ftString, None(), 0) \
    F(m_pdAIDSCenterDate, 20959, u"dAIDSCenterDate", u"В СПИД-центре с", ftDate, None(), 0) \
    F(m_pFolderName, 17282, u"{FOLDER}.cClientCode", u"Папка", ftString, None(), 0, Join(Tb::ClientData, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 17282, u"nGroupID", u"Папка", ftGroup, None(), 0)

// nClientID and nLastLinkID both refer to a client's ROWID, and the client table registers this
// sub-table with a condition on each. The {CLIEXT} join in the ClientData list matches on
// nLastLinkID, so that column decides which change row supplies the client's nClientType. For
// example, a row with nClientID 7 and nLastLinkID 0 meets the nClientID condition for client 7 but
// is not the row {CLIEXT} finds for that client. nClientType and nClientType2 are read through the
// same RISKGROUP list, so a code means the same in both.
#define TANDOR_FIELDS_ClientDataChanges(F) \
    F(m_pROWID, 18016, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnClientID, 18004, u"nClientID", u"Код клиента", ftInteger, None(), 0) \
    F(m_pdDate, 18005, u"dDate", u"Дата", ftDate, None(), 0) \
    F(m_pcComment, 18006, u"cComment", u"Комментарий", ftString, None(), fdNoExport) \
    F(m_pnClientType, 18007, u"nClientType", u"Основная уязвимая группа", ftEnumID, Lang(u"RISKGROUP"), 0) \
    F(m_pnClientTypeText, 18007, u"nClientType", u"Основная уязвимая группа", ftEnum | ftString, Lang(u"RISKGROUP"), 0) \
    F(m_pnClientType2, 20161, u"nClientType2", u"Дополнительные уязвимые группы", ftEnumID, Lang(u"RISKGROUP"), 0) \
    F(m_pnClientType2Text, 20161, u"nClientType2", u"Дополнительные уязвимые группы", ftEnum | ftString, Lang(u"RISKGROUP"), 0) \
    F(m_pcAddress, 18008, u"cAddress", u"Адрес", ftString, None(), fdNoExport) \
    F(m_pnRelC_Male, 20597, u"nRelC_Male", u"Близкое окружение, мужчин", ftInteger, None(), 0) \
    F(m_pnRelC_Female, 21507, u"nRelC_Female", u"Близкое окружение, женщин", ftInteger, None(), 0) \
    F(m_pnRelC_Trans, 21508, u"nRelC_Trans", u"Близкое окружение, транс", ftInteger, None(), 0) \
    F(m_pbOnART, 20960, u"bOnART", u"На АРТ~On ART", ftInteger, None(), 0) \
    F(m_pnChildCount, 20952, u"nChildCount", u"Количество детей", ftInteger, None(), 0) \
    F(m_pnMarital, 20938, u"nMarital", u"Семейное положение", ftEnumID, Lang(u"MARITAL"), 0) \
    F(m_pnMaritalText, 20938, u"nMarital", u"Семейное положение", ftEnum | ftString, Lang(u"MARITAL"), 0) \
    F(m_pnLastLinkID, 18342, u"nLastLinkID", u"Запись для показа", ftIgnoreLink | ftInteger, None(), 0)

// A coded answer is registered twice with the same id, column and caption, first as ftEnumID and
// then as ftEnum | ftString, so code that uses the dictionary picks the form by the member it
// names. Both rows must be given the same list, or the two forms would disagree about a code.
// nUsingCondom has its own list, g_pCondYesNoNosex, while nUseDirtySyr and nGivingUsed use
// g_pYesNo. dDate and dUpdateDate are separate columns with separate ids and are not two forms of
// one value.
#define TANDOR_FIELDS_RiskBehavior(F) \
    F(m_pROWID, 17059, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnUseDirtySyr, 17060, u"nUseDirtySyr", u"Использовал нестерильный чужой шприц или иглу?", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pnUseDirtySyrText, 17060, u"nUseDirtySyr", u"Использовал нестерильный чужой шприц или иглу?", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pnDesinfectionWay, 17061, u"nDesinfectionWay", u"Метод дезинфекции", ftEnumID, Enum(g_pDesinfectionWay), 0) \
    F(m_pnDesinfectionWayText, 17061, u"nDesinfectionWay", u"Метод дезинфекции", ftEnum | ftString, Enum(g_pDesinfectionWay), 0) \
    F(m_pnGivingUsed, 17062, u"nGivingUsed", u"Давал использованные шприцы кому-либо?", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pnGivingUsedText, 17062, u"nGivingUsed", u"Давал использованные шприцы кому-либо?", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pnLastInjectWith, 17063, u"nLastInjectWith", u"Последняя инъекция", ftEnumID, Enum(g_pLastInjectionWith), 0) \
    F(m_pnLastInjectWithText, 17063, u"nLastInjectWith", u"Последняя инъекция", ftEnum | ftString, Enum(g_pLastInjectionWith), 0) \
    F(m_pnUsingCondom, 17064, u"nUsingCondom", u"Использовал(а) презерватив во время последнего полового акта?", ftEnumID, Enum(g_pCondYesNoNosex), 0) \
    F(m_pnUsingCondomText, 17064, u"nUsingCondom", u"Использовал(а) презерватив во время последнего полового акта?", ftEnum | ftString, Enum(g_pCondYesNoNosex), 0) \
    F(m_pnLastSexualPart, 17065, u"nLastSexualPart", u"Последний сексуальный партнер", ftEnumID, Enum(g_pLastSexual), 0) \
    F(m_pnLastSexualPartText, 17065, u"nLastSexualPart", u"Последний сексуальный партнер", ftEnum | ftString, Enum(g_pLastSexual), 0) \
    F(m_pdUpdateDate, 17066, u"dUpdateDate", u"Дата заполнения рискованного поведения", ftDate, None(), 0) \
    F(m_pdDate, 18391, u"dDate", u"Дата", ftDate, None(), 0) \
    F(m_pnLastLinkID, 18339, u"nLastLinkID", u"Запись для показа", ftIgnoreLink | ftInteger, None(), 0) \
    F(m_pnClientID, 18392, u"nClientID", u"Код клиента", ftInteger, None(), 0)

// A directory reference takes up to three rows under one id: the stored ROWID as ftDirID with
// Dir(), the entry's cString, and its cFlatCode, the last two through the same join. The two drug
// columns both join DrugList, so each needs its own alias; with nBasicDrug 3 and nSecondaryDrug 5,
// {BASICDRUG} finds entry 3 and {SECONDARYDRUG} entry 5 for the same record. The alias in the
// column, in the join and in its condition must be spelled alike. nDrugStartDate is an ftInteger
// holding a year, unlike the ftDate columns beside it.
#define TANDOR_FIELDS_DrugUseData(F) \
    F(m_pROWID, 17067, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pdDate, 18336, u"dDate", u"Дата", ftDate, None(), 0) \
    F(m_pnDrugDepTr, 21100, u"nDrugDepTr", u"Лечение наркотической зависимости", ftEnumID, Enum(g_pDrugDepTr), 0) \
    F(m_pnDrugDepTrText, 21100, u"nDrugDepTr", u"Лечение наркотической зависимости", ftEnum | ftString, Enum(g_pDrugDepTr), 0) \
    F(m_pbReintegration, 21348, u"bReintegration", u"Реинтеграция", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbReintegrationText, 21348, u"bReintegration", u"Реинтеграция", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pnBasicDrug, 17068, u"nBasicDrug", u"Основной наркотик", ftDirID, Dir(Tb::DrugList), 0) \
    F(m_pBasicdrugName, 17068, u"{BASICDRUG}.cString", u"Основной наркотик", ftDir | ftString, None(), 0, Join(Tb::DrugList, u"{BASICDRUG}", u"{BASICDRUG}.ROWID={TABLE}.nBasicDrug")) \
    F(m_pBasicdrugFlatCode, 17068, u"{BASICDRUG}.cFlatCode", u"Основной наркотик", ftFlatCode, None(), 0, Join(Tb::DrugList, u"{BASICDRUG}", u"{BASICDRUG}.ROWID={TABLE}.nBasicDrug")) \
    F(m_pnMainRoute, 17069, u"nMainRoute", u"Способ употребления основного наркотика", ftEnumID, Enum(g_pMainRouteEnum), 0) \
    F(m_pnMainRouteText, 17069, u"nMainRoute", u"Способ употребления основного наркотика", ftEnum | ftString, Enum(g_pMainRouteEnum), 0) \
    F(m_pnUseFrequency, 17070, u"nUseFrequency", u"Частота употребления", ftEnumID, Enum(g_pUseFreqEnum), 0) \
    F(m_pnUseFrequencyText, 17070, u"nUseFrequency", u"Частота употребления", ftEnum | ftString, Enum(g_pUseFreqEnum), 0) \
    F(m_pnSecondaryDrug, 17130, u"nSecondaryDrug", u"Вторичный наркотик", ftDirID, Dir(Tb::DrugList), 0) \
    F(m_pSecondarydrugName, 17130, u"{SECONDARYDRUG}.cString", u"Вторичный наркотик", ftDir | ftString, None(), 0, Join(Tb::DrugList, u"{SECONDARYDRUG}", u"{SECONDARYDRUG}.ROWID={TABLE}.nSecondaryDrug")) \
    F(m_pSecondarydrugFlatCode, 17130, u"{SECONDARYDRUG}.cFlatCode", u"Вторичный наркотик", ftFlatCode, None(), 0, Join(Tb::DrugList, u"{SECONDARYDRUG}", u"{SECONDARYDRUG}.ROWID={TABLE}.nSecondaryDrug")) \
    F(m_pnParticipation, 17071, u"nParticipation", u"Участие в заместительной терапии", ftEnumID, Lang(u"PARTICIPANTPROGRAM"), 0) \
    F(m_pnParticipationText, 17071, u"nParticipation", u"Участие в заместительной терапии", ftEnum | ftString, Lang(u"PARTICIPANTPROGRAM"), 0) \
    F(m_pnDrugStartDate, 17072, u"nDrugStartDate", u"Год начала употребления наркотика", ftInteger, None(), 0) \
    F(m_pdUpdateDate, 17073, u"dUpdateDate", u"Дата заполнения информация о употреблении наркотиков", ftDate, None(), 0) \
    F(m_pnDonorID, 18333, u"nDonorID", u"Источник финансирования ЗТ", ftDirID, Dir(Tb::Donors), 0) \
    F(m_pDonorsName, 18333, u"{DONORS}.cString", u"Источник финансирования ЗТ", ftDir | ftString, None(), 0, Join(Tb::Donors, u"{DONORS}", u"{DONORS}.ROWID={TABLE}.nDonorID")) \
    F(m_pDonorsFlatCode, 18333, u"{DONORS}.cFlatCode", u"Источник финансирования ЗТ", ftFlatCode, None(), 0, Join(Tb::Donors, u"{DONORS}", u"{DONORS}.ROWID={TABLE}.nDonorID")) \
    F(m_pnLastLinkID, 18338, u"nLastLinkID", u"Запись для показа", ftIgnoreLink | ftInteger, None(), 0) \
    F(m_pnClientID, 18337, u"nClientID", u"Код клиента", ftInteger, None(), 0)

// The coded columns here all use built-in lists, so this table, unlike ClientDataChanges, does not
// depend on the language list source being installed before Init(). Three yes/no columns share
// g_pYesNo, but nOtherReg has a list of its own and must not be read as yes or no. cOtherEployment
// is free text with a single row, because there is no code to pair it with. Column names go to
// RegisterField as written, so a change of spelling in a string here has to match the name in the
// database.
#define TANDOR_FIELDS_SocialStatus(F) \
    F(m_pROWID, 17086, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pdDate, 18081, u"dDate", u"Дата", ftDate, None(), 0) \
    F(m_pnEploymentStatus, 17087, u"nEploymentStatus", u"Трудоустройство", ftEnumID, Enum(g_pEployment), 0) \
    F(m_pnEploymentStatusText, 17087, u"nEploymentStatus", u"Трудоустройство", ftEnum | ftString, Enum(g_pEployment), 0) \
    F(m_pcOtherEployment, 17088, u"cOtherEployment", u"Название работы", ftString, None(), 0) \
    F(m_pnPlaceOfLiving, 17089, u"nPlaceOfLiving", u"Место жительства", ftEnumID, Enum(g_pLivingPlaceEnum), 0) \
    F(m_pnPlaceOfLivingText, 17089, u"nPlaceOfLiving", u"Место жительства", ftEnum | ftString, Enum(g_pLivingPlaceEnum), 0) \
    F(m_pnEducationLevel, 17090, u"nEducationLevel", u"Образование", ftEnumID, Enum(g_pEducationLevelEnum), 0) \
    F(m_pnEducationLevelText, 17090, u"nEducationLevel", u"Образование", ftEnum | ftString, Enum(g_pEducationLevelEnum), 0) \
    F(m_pnLegalProblem, 17091, u"nLegalProblem", u"Проблемы с законом", ftEnumID, Enum(g_pLegalProblemsEnum), 0) \
    F(m_pnLegalProblemText, 17091, u"nLegalProblem", u"Проблемы с законом", ftEnum | ftString, Enum(g_pLegalProblemsEnum), 0) \
    F(m_pdUpdateDate, 17093, u"dUpdateDate", u"Дата заполнения социального статуса", ftDate, None(), 0) \
    F(m_pbRegPolice, 17094, u"bRegPolice", u"На учете в милиции", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbRegPoliceText, 17094, u"bRegPolice", u"На учете в милиции", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pbNarcoDisp, 17095, u"bNarcoDisp", u"На учете в наркодиспансере", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbNarcoDispText, 17095, u"bNarcoDisp", u"На учете в наркодиспансере", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pnOtherReg, 18974, u"nOtherReg", u"Прочая регистрация", ftEnumID, Enum(g_pSocOtherReg), 0) \
    F(m_pnOtherRegText, 18974, u"nOtherReg", u"Прочая регистрация", ftEnum | ftString, Enum(g_pSocOtherReg), 0) \
    F(m_pnClientID, 18017, u"nClientID", u"Код клиента", ftInteger, None(), 0) \
    F(m_pbVolonter, 18087, u"bVolonter", u"Стал волонтером", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbVolonterText, 18087, u"bVolonter", u"Стал волонтером", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pnLastLinkID, 18340, u"nLastLinkID", u"Запись для показа", ftIgnoreLink | ftInteger, None(), 0)

// This sub-table of the client table has no nLastLinkID row, which agrees with its single link
// condition on nClientID in TANDOR_CLIENT_SUBTABLES; the second condition slot stays null and is
// skipped. A condition on another column would also need that column in the SQL table, and since
// conditions are plain strings the compiler would not notice a mismatch. nTreatmentStartDate is
// registered as ftInteger although its caption speaks of a date, so its values are handled as
// numbers and not as ftDate.
#define TANDOR_FIELDS_HealthStatus(F) \
    F(m_pROWID, 17096, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnClientID, 17097, u"nClientID", u"Код клиента", ftInteger, None(), 0) \
    F(m_pnDisease, 17098, u"nDisease", u"Код заболевания", ftEnumID, Enum(g_pDiseases), 0) \
    F(m_pnDiseaseText, 17098, u"nDisease", u"Код заболевания", ftEnum | ftString, Enum(g_pDiseases), 0) \
    F(m_pnStatus, 17099, u"nStatus", u"Статус болезни", ftEnumID, Enum(g_pDiseaseStates), 0) \
    F(m_pnStatusText, 17099, u"nStatus", u"Статус болезни", ftEnum | ftString, Enum(g_pDiseaseStates), 0) \
    F(m_pnTreatmentStartDate, 17131, u"nTreatmentStartDate", u"Дата начала лечения", ftInteger, None(), 0)

// Each row pairs two clients, and both columns are linked to the ROWID of ClientData. The client
// table registers this sub-table with one condition per column, so a row with nMainID 4 and nSubID
// 9 can be reached from client 4 through the first and from client 9 through the second. There is
// no ROWID row: the table can refer to others, but it cannot be the target of a link, because
// LinkTables looks for an ftROWID field in the target.
#define TANDOR_FIELDS_Relat(F) \
    F(m_pnMainID, 20961, u"nMainID", u"MainID", ftInteger, None(), 0) \
    F(m_pnSubID, 20962, u"nSubID", u"SubID", ftInteger, None(), 0)

// The three worker columns join the same Workers definition, so each uses an alias of its own;
// sharing one would leave a single condition to serve three different ROWIDs. The folder's name is
// read from {FOLDER}.cComment, the same column that carries fdFolderName here, and the two have to
// change together. That join goes back to DailyReport itself, which is why the parent needs an
// alias apart from {TABLE}. nRegionDataID is a plain integer row, yet the {RGCODE} joins and the
// link to OrgInf both rely on it.
#define TANDOR_FIELDS_DailyReport(F) \
    F(m_pROWID, 17109, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pdDate, 17110, u"dDate", u"Дата отчета", ftDate, None(), 0) \
    F(m_pnCrc, 19138, u"nCrc", u"Контрольная сумма", ftInteger, None(), 0) \
    F(m_pnProject, 20454, u"nProject", u"Проект(ы)", ftEnumID, Lang(u"PRJLIST"), 0) \
    F(m_pnProjectText, 20454, u"nProject", u"Проект(ы)", ftEnum | ftString, Lang(u"PRJLIST"), 0) \
    F(m_pnWorker1, 17111, u"nWorker1", u"Основной социальный работник", ftDirID, Dir(Tb::Workers), 0) \
    F(m_pWorker1Name, 17111, u"{WORKER1}.cString", u"Основной социальный работник", ftDir | ftString, None(), 0, Join(Tb::Workers, u"{WORKER1}", u"{WORKER1}.ROWID={TABLE}.nWorker1")) \
    F(m_pnWorker2, 18312, u"nWorker2", u"Второй социальный работник", ftDirID, Dir(Tb::Workers), 0) \
    F(m_pWorker2Name, 18312, u"{WORKER2}.cString", u"Второй социальный работник", ftDir | ftString, None(), 0, Join(Tb::Workers, u"{WORKER2}", u"{WORKER2}.ROWID={TABLE}.nWorker2")) \
    F(m_pnWorker3, 18320, u"nWorker3", u"Третий социальный работник", ftDirID, Dir(Tb::Workers), 0) \
    F(m_pWorker3Name, 18320, u"{WORKER3}.cString", u"Третий социальный работник", ftDir | ftString, None(), 0, Join(Tb::Workers, u"{WORKER3}", u"{WORKER3}.ROWID={TABLE}.nWorker3")) \
    F(m_pnWorkPlace, 17114, u"nWorkPlace", u"Место предоставления услуг", ftDirID, Dir(Tb::WorkPlace), 0) \
    F(m_pWorkplaceName, 17114, u"{WORKPLACE}.cString", u"Место предоставления услуг", ftDir | ftString, None(), 0, Join(Tb::WorkPlace, u"{WORKPLACE}", u"{WORKPLACE}.ROWID={TABLE}.nWorkPlace")) \
    F(m_pcComment, 17115, u"cComment", u"Комментарий", ftSelect | ftString, None(), fdFolderName) \
    F(m_pbIsFolder, 17306, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pnRegionDataID, 19286, u"nRegionDataID", u"Код региона", ftInteger, None(), 0) \
    F(m_pcOrgID, 18721, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18722, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pFolderName, 18316, u"{FOLDER}.cComment", u"Папка", ftString, None(), 0, Join(Tb::DailyReport, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18316, u"nGroupID", u"Папка", ftGroup, None(), 0)

// Columns of the visit's report are reached in two steps: {REPORT} is joined through nReportID,
// then {WORKER1} or {WORKPLACE} through a column of {REPORT}. The joins must stay in that order,
// because the second condition uses the first alias. m_pCountOrService has a null column, so
// BuiltColumn supplies the SQL for id 18455; that SQL reads {MATERIAL}.nType, and the row must
// therefore keep its Materials join. The row for nClientID reads its own column but still brings
// in {CLIENT}.
#define TANDOR_FIELDS_DailyVisits(F) \
    F(m_pROWID, 18216, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnReportID, 18702, u"nReportID", u"Код отчета", ftInteger, None(), 0) \
    F(m_pnClientID, 17117, u"nClientID", u"Код клиента", ftInteger, None(), 0, Join(Tb::ClientData, u"{CLIENT}", u"{CLIENT}.ROWID={TABLE}.nClientID")) \
    F(m_pnItem, 17118, u"nItem", u"Материал или услуга", ftDirID, Dir(Tb::Materials), 0) \
    F(m_pMaterialName, 17118, u"{MATERIAL}.cString", u"Материал или услуга", ftDir | ftString, None(), 0, Join(Tb::Materials, u"{MATERIAL}", u"{MATERIAL}.ROWID={TABLE}.nItem")) \
    F(m_pnRegionDataID, 20738, u"nRegionDataID", u"Код региона", ftInteger, None(), 0) \
    F(m_pnCount, 17119, u"nCount", u"Количество", ftInteger, None(), 0) \
    F(m_pCountOrService, 18455, nullptr, u"Количество/услуги", ftInteger, None(), 0, Join(Tb::Materials, u"{MATERIAL}", u"{MATERIAL}.ROWID={TABLE}.nItem")) \
    F(m_pNPP, 17120, u"NPP", u"Номер по порядку", ftInteger, None(), 0) \
    F(m_pnVedID, 18147, u"nVedID", u"Внутренний номер ведомости", ftInteger, None(), 0) \
    F(m_pReportDate, 18215, u"{REPORT}.dDate", u"Дата визита", ftDate, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID")) \
    F(m_pWorker1Name, 18328, u"{WORKER1}.cString", u"Основной социальный работник", ftDir | ftString, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID"), Join(Tb::Workers, u"{WORKER1}", u"{WORKER1}.ROWID={REPORT}.nWorker1")) \
    F(m_pWorker2Name, 18329, u"{WORKER2}.cString", u"Второй социальный работник", ftDir | ftString, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID"), Join(Tb::Workers, u"{WORKER2}", u"{WORKER2}.ROWID={REPORT}.nWorker2")) \
    F(m_pWorker3Name, 18330, u"{WORKER3}.cString", u"Третий социальный работник", ftDir | ftString, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID"), Join(Tb::Workers, u"{WORKER3}", u"{WORKER3}.ROWID={REPORT}.nWorker3")) \
    F(m_pWorkplaceName, 18331, u"{WORKPLACE}.cString", u"Место предоставления услуг", ftDir | ftString, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID"), Join(Tb::WorkPlace, u"{WORKPLACE}", u"{WORKPLACE}.ROWID={REPORT}.nWorkPlace")) \
    F(m_pReportComment, 18332, u"{REPORT}.cComment", u"Комментарий", ftString, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID"))

// nKeyFirst is registered as a plain integer, but it joins Materials as {MATERIALS} and is linked
// to that definition's ROWID, so it holds the key of a directory entry. The alias is plural here,
// while DailyVisits and DailyRedirects use {MATERIAL}; an expression written for one list will not
// find its alias in the other. There is no ROWID row, so this table can refer to others but cannot
// serve as a link target or be given tdFolderTree, both of which look for an ftROWID field.
#define TANDOR_FIELDS_DailyVisitsSubHDR(F) \
    F(m_pnReportID, 18156, u"nReportID", u"Код отчета", ftInteger, None(), 0) \
    F(m_pnVedID, 18157, u"nVedID", u"Код ведомости", ftInteger, None(), 0) \
    F(m_pnKeyFirst, 18158, u"nKeyFirst", u"Код материала", ftInteger, None(), 0, Join(Tb::Materials, u"{MATERIALS}", u"{MATERIALS}.ROWID={TABLE}.nKeyFirst")) \
    F(m_pnKeySecond, 18159, u"nKeySecond", u"Код позиции", ftInteger, None(), 0) \
    F(m_pnWidth, 18160, u"nWidth", u"Ширина колонки", ftInteger, None(), 0) \
    F(m_pnPos, 18161, u"nPos", u"Позиция сортировки", ftInteger, None(), 0) \
    F(m_pnRegionDataID, 18749, u"nRegionDataID", u"Код региона", ftInteger, None(), 0)

// nItem is an ftInteger row without Dir(), while DailyVisits registers its own nItem as ftDirID,
// so SetDirData is not called for this one. The item's name still comes through the {MATERIAL}
// join, and the link to Materials is declared apart from the field type. The table has no client
// column; a row reaches the rest of the data through nReportID, which also supplies the visit date
// from {REPORT}.dDate. There is no ROWID row, so no other table can be linked to this one.
#define TANDOR_FIELDS_DailyRedirects(F) \
    F(m_pnItem, 17123, u"nItem", u"Материал или услуга", ftInteger, None(), 0) \
    F(m_pMaterialName, 17123, u"{MATERIAL}.cString", u"Материал или услуга", ftDir | ftString, None(), 0, Join(Tb::Materials, u"{MATERIAL}", u"{MATERIAL}.ROWID={TABLE}.nItem")) \
    F(m_pnCount, 17124, u"nCount", u"Количество", ftInteger, None(), 0) \
    F(m_pnVedID, 18166, u"nVedID", u"Код ведомости", ftInteger, None(), 0) \
    F(m_pnConsultKey, 18167, u"nConsultKey", u"Положение указателя на консультацию", ftInteger, None(), 0) \
    F(m_pnReportID, 17116, u"nReportID", u"Код отчета", ftInteger, None(), 0) \
    F(m_pReportDate, 18701, u"{REPORT}.dDate", u"Дата визита", ftDate, None(), 0, Join(Tb::DailyReport, u"{REPORT}", u"{REPORT}.ROWID={TABLE}.nReportID"))

// m_pDurationInDays is computed in SQL from nTimeInHours, counting eight hours to a day and
// rounding to one decimal: 20 hours give 2.5 and 12 give 1.5. It is typed ftDouble because the
// fraction matters, while the stored hours are ftInteger. Type and topic come from language lists,
// but the audience comes from the built-in g_pTrainingFor. The folder name is taken from
// {FOLDER}.cName, matching the fdFolderName note on cName. As the table carries tdFolderTree, it
// must keep both an ftROWID and an ftGroup row.
#define TANDOR_FIELDS_TrainingList(F) \
    F(m_pROWID, 17100, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnTrainingType, 18930, u"nTrainingType", u"Тип тренинга", ftEnumID, Lang(u"TRAININGTYPE"), 0) \
    F(m_pnTrainingTypeText, 18930, u"nTrainingType", u"Тип тренинга", ftEnum | ftString, Lang(u"TRAININGTYPE"), 0) \
    F(m_pnTopicID, 17101, u"nTopicID", u"Топик", ftEnumID, Lang(u"TRAININGCAT"), 0) \
    F(m_pnTopicIDText, 17101, u"nTopicID", u"Топик", ftEnum | ftString, Lang(u"TRAININGCAT"), 0) \
    F(m_pnDonorID, 18033, u"nDonorID", u"Источник финансирования", ftDirID, Dir(Tb::Donors), 0) \
    F(m_pDonorsName, 18033, u"{DONORS}.cString", u"Источник финансирования", ftDir | ftString, None(), 0, Join(Tb::Donors, u"{DONORS}", u"{DONORS}.ROWID={TABLE}.nDonorID")) \
    F(m_pDonorsFlatCode, 18033, u"{DONORS}.cFlatCode", u"Источник финансирования", ftFlatCode, None(), 0, Join(Tb::Donors, u"{DONORS}", u"{DONORS}.ROWID={TABLE}.nDonorID")) \
    F(m_pnNumberOfClients, 17102, u"nNumberOfClients", u"Количество слушателей", ftInteger, None(), 0) \
    F(m_pnTimeInHours, 17103, u"nTimeInHours", u"Длительность в часах", ftInteger, None(), 0) \
    F(m_pDurationInDays, 20632, u"ROUND({TABLE}.nTimeInHours/8,1)", u"Длительность в днях", ftDouble, None(), 0) \
    F(m_pdDate, 17104, u"dDate", u"Дата проведения", ftDate, None(), 0) \
    F(m_pcTrainers, 17105, u"cTrainers", u"Имена тренеров", ftString, None(), 0) \
    F(m_pcComment, 17106, u"cComment", u"Комментарий", ftString, None(), 0) \
    F(m_pnForType, 17107, u"nForType", u"Целевая аудитория", ftEnumID, Enum(g_pTrainingFor), 0) \
    F(m_pnForTypeText, 17107, u"nForType", u"Целевая аудитория", ftEnum | ftString, Enum(g_pTrainingFor), 0) \
    F(m_pcName, 17108, u"cName", u"Название", ftString, None(), fdFolderName) \
    F(m_pcFCompanyName, 17630, u"cFCompanyName", u"Название компании", ftString, None(), 0) \
    F(m_pbIsFolder, 18315, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pnRegionDataID, 20733, u"nRegionDataID", u"Код региона", ftInteger, None(), 0) \
    F(m_pcOrgID, 18725, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18726, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pFolderName, 18311, u"{FOLDER}.cName", u"Папка", ftString, None(), 0, Join(Tb::TrainingList, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18311, u"nGroupID", u"Папка", ftGroup, None(), 0)

// A participant is recorded through one of three references, each to a different table: nClientID
// to ClientData, nStuff to Workers and nOther to StrToID. The readable form therefore comes from a
// different column each time: cClientCode, cString or cStr. Dir() is given ordinary tables here as
// well as directory views, since it only needs a definition that DictionaryTable can return.
// nTrainingID refers to TrainingList, where the held trainings are stored, and not to the
// similarly named directory Trainings.
#define TANDOR_FIELDS_TrainingsSubData(F) \
    F(m_pnTrainingID, 18088, u"nTrainingID", u"Тренинг", ftDirID, Dir(Tb::TrainingList), 0) \
    F(m_pTrainingName, 18088, u"{TRAINING}.cName", u"Тренинг", ftDir | ftString, None(), 0, Join(Tb::TrainingList, u"{TRAINING}", u"{TRAINING}.ROWID={TABLE}.nTrainingID")) \
    F(m_pnClientID, 18089, u"nClientID", u"Клиент", ftDirID, Dir(Tb::ClientData), 0) \
    F(m_pClientdataCode, 18089, u"{CLIENTDATA}.cClientCode", u"Клиент", ftDir | ftString, None(), 0, Join(Tb::ClientData, u"{CLIENTDATA}", u"{CLIENTDATA}.ROWID={TABLE}.nClientID")) \
    F(m_pnStuff, 20976, u"nStuff", u"Персонал", ftDirID, Dir(Tb::Workers), 0) \
    F(m_pWorkerName, 20976, u"{WORKER}.cString", u"Персонал", ftDir | ftString, None(), 0, Join(Tb::Workers, u"{WORKER}", u"{WORKER}.ROWID={TABLE}.nStuff")) \
    F(m_pnOther, 20977, u"nOther", u"Другие", ftDirID, Dir(Tb::StrToID), 0) \
    F(m_pStrtoidText, 20977, u"{STRTOID}.cStr", u"Другие", ftDir | ftString, None(), 0, Join(Tb::StrToID, u"{STRTOID}", u"{STRTOID}.ROWID={TABLE}.nOther")) \
    F(m_pnRegionDataID, 21467, u"nRegionDataID", u"Код региона", ftInteger, None(), 0)

// This is the view of the SQL table dir without a fixed filter, so it covers the entries of every
// directory type, and nDirType tells them apart. The views listed after it read the same SQL table
// with nDirType fixed to one value, for example 2 for Workers. Only this list registers nDirType,
// and only here is cFlatCode typed ftFlatKey; the filtered views register it as ftFlatCode. A
// change to a column of dir therefore concerns this list and the filtered ones alike.
#define TANDOR_FIELDS_Dir(F) \
    F(m_pROWID, 18695, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnDirType, 17014, u"nDirType", u"Тип справочника", ftDirType, None(), 0) \
    F(m_pnOrder, 17015, u"nOrder", u"Поле сортировки", ftInteger, None(), 0) \
    F(m_pnRegionDataID, 17314, u"nRegionDataID", u"Код региона", ftInteger, None(), 0) \
    F(m_pcString, 18173, u"cString", u"Строка", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcFlatCode, 18882, u"cFlatCode", u"Код вложения", ftFlatKey, None(), 0) \
    F(m_pFolderName, 18750, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::Dir, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18750, u"nGroupID", u"Папка", ftGroup, None(), 0)

// The filter nDirType=1 limits this view of dir to its own entries. nType is read through
// g_pNodeType here, while Materials and DrugList read the same SQL column through other lists, so
// a code has meaning only within its view. nTown refers to the separate Towns table and shows
// cFullName, not cShortName. The organisation's code and name come from OrgInf through
// nRegionDataID; both rows repeat the same join under {RGCODE}, so either can be used without the
// other.
#define TANDOR_FIELDS_WorkPlace(F) \
    F(m_pROWID, 17016, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17017, u"cString", u"Название", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17018, u"cDescription", u"Описание", ftString, None(), 0) \
    F(m_pnType, 17129, u"nType", u"Тип пункта", ftEnumID, Enum(g_pNodeType), 0) \
    F(m_pnTypeText, 17129, u"nType", u"Тип пункта", ftEnum | ftString, Enum(g_pNodeType), 0) \
    F(m_pbHidden, 17019, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pbIsFolder, 17317, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pcOrgID, 18727, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18728, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pnRegionDataID, 20072, u"nRegionDataID", u"Код региона", ftInteger, None(), 0) \
    F(m_pnTown, 20435, u"nTown", u"Город", ftDirID, Dir(Tb::Towns), 0) \
    F(m_pTownName, 20435, u"{TOWN}.cFullName", u"Город", ftDir | ftString, None(), 0, Join(Tb::Towns, u"{TOWN}", u"{TOWN}.ROWID={TABLE}.nTown")) \
    F(m_pcFlatCode, 18883, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18298, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::WorkPlace, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18298, u"nGroupID", u"Папка", ftGroup, None(), 0)

// The SQL column nType is registered under two ids: 17030 reads it through g_pMaterialType and
// 18110 through g_pMaterialGroup. Both work on one stored number, whose group part is what
// CountOrServiceColumn picks out with mtGroupMask, so new type codes must keep those bits
// meaningful. nConfigGroup is a separate column with the language list REFERRALTYPES. The {FOLDER}
// join leads back to Materials, so a parent folder is itself an entry of this view, and its
// cString serves as the folder's name.
#define TANDOR_FIELDS_Materials(F) \
    F(m_pROWID, 17026, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17027, u"cString", u"Название материала или услуги", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17028, u"cDescription", u"Описание материала", ftString, None(), 0) \
    F(m_pbHidden, 17029, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pnType, 17030, u"nType", u"Тип материала или услуги", ftEnumID, Enum(g_pMaterialType), 0) \
    F(m_pnTypeText, 17030, u"nType", u"Тип материала или услуги", ftEnum | ftString, Enum(g_pMaterialType), 0) \
    F(m_pnPubType, 17031, u"nPubType", u"Тип публикации", ftEnumID, Enum(g_pPubType), 0) \
    F(m_pnPubTypeText, 17031, u"nPubType", u"Тип публикации", ftEnum | ftString, Enum(g_pPubType), 0) \
    F(m_pnAuditory, 17033, u"nAuditory", u"Целевая аудитория", ftEnumID, Enum(g_pBookAUID), 0) \
    F(m_pnAuditoryText, 17033, u"nAuditory", u"Целевая аудитория", ftEnum | ftString, Enum(g_pBookAUID), 0) \
    F(m_pnCircul, 17034, u"nCircul", u"Тираж", ftInteger, None(), 0) \
    F(m_pnTypeGroup, 18110, u"{TABLE}.nType", u"Группа материалов", ftEnumID, Enum(g_pMaterialGroup), 0) \
    F(m_pnTypeGroupText, 18110, u"{TABLE}.nType", u"Группа материалов", ftEnum | ftString, Enum(g_pMaterialGroup), 0) \
    F(m_pbIsFolder, 17309, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pbByCode, 18014, u"bByCode", u"Учет по коду", ftEnumID, Enum(g_pYesNo), 0) \
    F(m_pbByCodeText, 18014, u"bByCode", u"Учет по коду", ftEnum | ftString, Enum(g_pYesNo), 0) \
    F(m_pnSpecFlags, 18015, u"nSpecFlags", u"Флаги", ftInteger, None(), 0) \
    F(m_pnConfigGroup, 18121, u"nConfigGroup", u"Группа из конфигурации", ftEnumID, Lang(u"REFERRALTYPES"), 0) \
    F(m_pnConfigGroupText, 18121, u"nConfigGroup", u"Группа из конфигурации", ftEnum | ftString, Lang(u"REFERRALTYPES"), 0) \
    F(m_pnSortCode, 18165, u"nSortCode", u"Код сортировки", ftInteger, None(), 0) \
    F(m_pnDonorID, 18471, u"nDonorID", u"Донор", ftDirID, Dir(Tb::Donors), 0) \
    F(m_pDonorName, 18471, u"{DONOR}.cString", u"Донор", ftDir | ftString, None(), 0, Join(Tb::Donors, u"{DONOR}", u"{DONOR}.ROWID={TABLE}.nDonorID")) \
    F(m_pcOrgID, 18729, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18730, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcFlatCode, 18884, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18299, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::Materials, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18299, u"nGroupID", u"Папка", ftGroup, None(), 0)

// nConfigGroup is the same SQL column that Materials and Donors register, but here it is read
// through the WORKERTYPE list; the directory's type decides which list applies. nUsluga holds the
// ROWID of an entry in Materials, and {SERVICE}.cString gives its name. The ROWID of this view is
// the target of several links: nSocRab of a client, the three worker columns of a daily report and
// nStuff of a training participant. Dropping the ftROWID row would leave LinkTables nothing to
// find for them.
#define TANDOR_FIELDS_Workers(F) \
    F(m_pROWID, 17020, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17023, u"cString", u"ФИО", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17024, u"cDescription", u"Образование, контакты", ftString, None(), 0) \
    F(m_pbHidden, 17025, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pnConfigGroup, 20434, u"nConfigGroup", u"Специализация", ftEnumID, Lang(u"WORKERTYPE"), 0) \
    F(m_pnConfigGroupText, 20434, u"nConfigGroup", u"Специализация", ftEnum | ftString, Lang(u"WORKERTYPE"), 0) \
    F(m_pnUsluga, 18109, u"nUsluga", u"Услуга", ftDirID, Dir(Tb::Materials), 0) \
    F(m_pServiceName, 18109, u"{SERVICE}.cString", u"Услуга", ftDir | ftString, None(), 0, Join(Tb::Materials, u"{SERVICE}", u"{SERVICE}.ROWID={TABLE}.nUsluga")) \
    F(m_pbIsFolder, 17315, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pcOrgID, 18731, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18732, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcFlatCode, 18885, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18300, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::Workers, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18300, u"nGroupID", u"Папка", ftGroup, None(), 0)

// nType comes from the language list DRUGTYPES, so its texts depend on the list found when Init()
// runs, while nProdType and nUseType use built-in lists. nUseType shares g_pMainRouteEnum with
// nMainRoute in DrugUseData, so a change to that list affects both tables. Entries are referred to
// by nBasicDrug and nSecondaryDrug there, each through a join of its own. nRegionDataID is used in
// the {RGCODE} conditions without a row of its own, which works because a condition names the SQL
// column and not a member.
#define TANDOR_FIELDS_DrugList(F) \
    F(m_pROWID, 17035, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17036, u"cString", u"Название наркотика", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17037, u"cDescription", u"Описание наркотика", ftString, None(), 0) \
    F(m_pnType, 17038, u"nType", u"Тип наркотика", ftEnumID, Lang(u"DRUGTYPES"), 0) \
    F(m_pnTypeText, 17038, u"nType", u"Тип наркотика", ftEnum | ftString, Lang(u"DRUGTYPES"), 0) \
    F(m_pnProdType, 17039, u"nProdType", u"Способ производства", ftEnumID, Enum(g_pProdType), 0) \
    F(m_pnProdTypeText, 17039, u"nProdType", u"Способ производства", ftEnum | ftString, Enum(g_pProdType), 0) \
    F(m_pnUseType, 17040, u"nUseType", u"Способ употребления", ftEnumID, Enum(g_pMainRouteEnum), 0) \
    F(m_pnUseTypeText, 17040, u"nUseType", u"Способ употребления", ftEnum | ftString, Enum(g_pMainRouteEnum), 0) \
    F(m_pcOrgID, 18733, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18734, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pbHidden, 17041, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pbIsFolder, 17319, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pcFlatCode, 18886, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18301, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::DrugList, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18301, u"nGroupID", u"Папка", ftGroup, None(), 0)

// Entries are the rows of dir with nDirType 7. In this dictionary only its own {FOLDER} join leads
// to this view: TrainingList takes its type and topic from the language lists TRAININGTYPE and
// TRAININGCAT, and participants refer to TrainingList. Take care with the names, since
// Tb::Trainings is this directory and Tb::TrainingList is the table of held trainings. Swapping
// them in a row still compiles, because both are valid places in the catalogue, but the join would
// then use ROWIDs of the wrong table.
#define TANDOR_FIELDS_Trainings(F) \
    F(m_pROWID, 17046, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17047, u"cString", u"Тип мероприятия", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17048, u"cDescription", u"Описание", ftString, None(), 0) \
    F(m_pbHidden, 17049, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pbIsFolder, 17323, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pcOrgID, 18736, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18737, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcFlatCode, 18887, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18302, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::Trainings, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18302, u"nGroupID", u"Папка", ftGroup, None(), 0)

// Entries are the rows of dir with nDirType 10. This view is not the list behind the group field
// of Materials: that field decodes nType through the built-in g_pMaterialGroup and has no join to
// this directory. The rows follow the pattern of the other directories, where m_pFolderName and
// m_pnGroupID share id 18304 and caption, one giving the parent's cString and the other the stored
// nGroupID. The condition compares the child's nGroupID with the parent's ROWID; reversing the
// aliases would find children instead of the parent.
#define TANDOR_FIELDS_MatGroups(F) \
    F(m_pROWID, 17050, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17051, u"cString", u"Название группы материалов", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17052, u"cDescription", u"Описание группы", ftString, None(), 0) \
    F(m_pbHidden, 17053, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pcOtherInfo, 17054, u"cOtherInfo", u"Доп. поля", ftString, None(), 0) \
    F(m_pbIsFolder, 17312, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pcOrgID, 18738, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18739, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcFlatCode, 18888, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18304, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::MatGroups, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18304, u"nGroupID", u"Папка", ftGroup, None(), 0)

// Entries are the rows of dir with nDirType 11. Apart from ids and captions the rows match those
// of MatGroups, though bHidden and cOtherInfo stand in the opposite order, so members and
// registrations follow a different order as well. Ids need not rise from row to row: bHidden has
// 18039 between 17058 and 17325. Since rows are bound to members by name and not by position,
// moving one keeps each member with its own declaration and changes only the order of
// registration.
#define TANDOR_FIELDS_MatPack(F) \
    F(m_pROWID, 17055, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 17056, u"cString", u"Название пакета материалов или услуг", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 17057, u"cDescription", u"Описание пакета", ftString, None(), 0) \
    F(m_pcOtherInfo, 17058, u"cOtherInfo", u"Доп. поля", ftString, None(), 0) \
    F(m_pbHidden, 18039, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pbIsFolder, 17325, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pcOrgID, 18740, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18741, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcFlatCode, 18889, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18305, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::MatPack, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18305, u"nGroupID", u"Папка", ftGroup, None(), 0)

// nConfigGroup is read through PRJLIST, the same language list as nProject in DailyReport, so a
// project code can be compared between a funding source and a report. Entries are referred to by
// nDonorID in DrugUseData, TrainingList and Materials. The first two join this view as {DONORS}
// and Materials as {DONOR}, so an expression copied between those lists must have its alias
// changed. The joins are left joins, so a record whose nDonorID matches no entry still appears,
// with no donor name.
#define TANDOR_FIELDS_Donors(F) \
    F(m_pROWID, 18018, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pcString, 18019, u"cString", u"Источник финансирования", ftSelect | ftString, None(), fdFolderName) \
    F(m_pcDescription, 18032, u"cDescription", u"Описание пакета", ftString, None(), 0) \
    F(m_pbHidden, 18040, u"bHidden", u"Скрыт", ftHidden, None(), 0) \
    F(m_pbIsFolder, 18026, u"bIsFolder", u"Признак папки", ftFolder, None(), 0) \
    F(m_pnConfigGroup, 18114, u"nConfigGroup", u"Проект", ftEnumID, Lang(u"PRJLIST"), 0) \
    F(m_pnConfigGroupText, 18114, u"nConfigGroup", u"Проект", ftEnum | ftString, Lang(u"PRJLIST"), 0) \
    F(m_pcOrgID, 18742, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcOrgName, 18743, u"{RGCODE}.cOrgName", u"Название организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pcFlatCode, 18890, u"cFlatCode", u"Код вложения", ftFlatCode, None(), 0) \
    F(m_pFolderName, 18307, u"{FOLDER}.cString", u"Папка", ftString, None(), 0, Join(Tb::Donors, u"{FOLDER}", u"{TABLE}.nGroupID={FOLDER}.ROWID")) \
    F(m_pnGroupID, 18307, u"nGroupID", u"Папка", ftGroup, None(), 0)

// Gives a piece of text a ROWID, so that other tables can store a number in its place;
// TrainingsSubData does this with nOther and reads the text back through {STRTOID}.cStr. nGroupID
// is an ftInteger here, not ftGroup, and the table has no tdFolderTree note, so CreateTables does
// not link it to ROWID as a parent folder. If the note were added, the lookup for an ftGroup field
// would have no row to find. nRegionDataID and cOrgID share id 20166, as the stored key and its
// readable form.
#define TANDOR_FIELDS_StrToID(F) \
    F(m_pROWID, 20163, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnRegionDataID, 20166, u"nRegionDataID", u"Код организации", ftDirID, Dir(Tb::OrgInf), 0) \
    F(m_pcOrgID, 20166, u"{RGCODE}.cOrgID", u"Код организации", ftDir | ftString, None(), 0, Join(Tb::OrgInf, u"{RGCODE}", u"{RGCODE}.ROWID={TABLE}.nRegionDataID")) \
    F(m_pnGroupID, 20164, u"nGroupID", u"Код группы", ftInteger, None(), 0) \
    F(m_pcStr, 20165, u"cStr", u"Строка", ftSelect | ftString, None(), 0)

// nGroupID is typed ftGroup, but the table's note is tdNoExport without tdFolderTree, so the loop
// in CreateTables passes it by and the column is not linked to ROWID. There is also no bIsFolder
// row and no {FOLDER} join, unlike in the directories. The tdNoExport note keeps xtfExportable off
// the table itself; the fields have notes of 0 and still receive that flag one by one. WorkPlace
// refers to an entry by nTown and shows cFullName, so that SQL name is also used outside this
// list.
#define TANDOR_FIELDS_Towns(F) \
    F(m_pROWID, 20430, u"ROWID", u"Внутренний код", ftROWID, None(), 0) \
    F(m_pnGroupID, 20431, u"nGroupID", u"Код владельца", ftGroup, None(), 0) \
    F(m_pcShortName, 20432, u"cShortName", u"Город", ftString, None(), 0) \
    F(m_pcFullName, 20433, u"cFullName", u"Город, регион", ftSelect | ftString, None(), 0)

// cOrgID and cOrgName are read through the {RGCODE} join by most of the other lists, always by
// matching this table's ROWID with their nRegionDataID. Those expressions are plain strings, so
// renaming either SQL column here means changing each of them by hand, with no help from the
// compiler. ftNoDebugCheck is combined with ftROWID only in this table; the ftROWID part must
// stay, because LinkTables looks the field up by that type for several referring tables.
// cProjectDate is a string covering both start and end, so it cannot be compared as an ftDate.
#define TANDOR_FIELDS_OrgInf(F) \
    F(m_pROWID, 20758, u"ROWID", u"Внутренний код", ftNoDebugCheck | ftROWID, None(), 0) \
    F(m_pcOrgID, 20759, u"cOrgID", u"Код организации", ftSelect | ftString, None(), 0) \
    F(m_pcOrgName, 20760, u"cOrgName", u"Полное название организации", ftString, None(), 0) \
    F(m_pcPrjName, 20761, u"cPrjName", u"Название проекта", ftString, None(), 0) \
    F(m_pcSogName, 20762, u"cSogName", u"Номер соглашения", ftString, None(), 0) \
    F(m_pcCloseCode, 20763, u"cCloseCode", u"Код закрытия периода", ftString, None(), 0) \
    F(m_pcCity, 20764, u"cCity", u"Город", ftString, None(), 0) \
    F(m_pcRegion, 20765, u"cRegion", u"Область", ftString, None(), 0) \
    F(m_pcAddress, 20766, u"cAddress", u"Адрес организации", ftString, None(), 0) \
    F(m_pcPhone, 20767, u"cPhone", u"Телефон", ftString, None(), 0) \
    F(m_pcEMail, 20768, u"cEMail", u"Электронная почта", ftString, None(), 0) \
    F(m_pcWWW, 20769, u"cWWW", u"Веб сайт", ftString, None(), 0) \
    F(m_pcBoss, 20770, u"cBoss", u"Руководитель организации", ftString, None(), 0) \
    F(m_pcBossPhone, 20771, u"cBossPhone", u"Мобильный телефон руководителя организации", ftString, None(), 0) \
    F(m_pcProjRuk, 20772, u"cProjRuk", u"Руководитель проекта", ftString, None(), 0) \
    F(m_pcProjRukPhone, 20773, u"cProjRukPhone", u"Мобильный телефон руководителя проекта", ftString, None(), 0) \
    F(m_pcDonors, 20774, u"cDonors", u"Донор(ы)", ftString, None(), 0) \
    F(m_pcProjectDate, 20775, u"cProjectDate", u"Дата начала и окончания проекта", ftString, None(), 0) \
    F(m_pdLastLoadDate, 21075, u"dLastLoadDate", u"Дата последней загрузки", ftDate, None(), 0) \
    F(m_pdLastReportDate, 21076, u"dLastReportDate", u"Дата последней ведомости", ftDate, None(), 0)
// clang-format on
