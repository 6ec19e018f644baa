/*
 * Keeps the register's schema history as one constant table, where each entry pairs a number and a
 * kind with the SQL that makes that change. The early entries build tables with unquoted names,
 * and from 252 on nearly all name their table in backquotes and carry the kind Table. Entries with
 * several statements in one text are of kind Multi. An empty text holds a number without any SQL,
 * and a text beginning with "@" is a marker naming a table, not a statement. Later entries rely on
 * columns, keys and converted data left by earlier ones, so the order of the table is the order of
 * the work.
 */
#include "tandor2/database/SchemaSteps.h"

namespace {

using K = SchemaStepKind;

// The fixed questionnaire of the earliest editions; a later step drops the table again.
constexpr const char16_t kQuestions8[] =
    u"LOCK TABLES `questions` WRITE;REPLACE INTO `questions` (nQuestionID,cQuestion,fSum,fSumSelf) VALUES "
    u"(-13,'Балл 13',65.00,26.50),(-12,'Балл 12',60.00,24.50),(-11,'Балл 11',55.00,22.50),(-10,'Балл "
    u"10',50.00,20.50),(-9,'Балл 9',45.00,18.50),(-8,'Балл 8',40.00,16.50),(-7,'Балл "
    u"7',35.00,14.50),(-6,'Балл 6',30.00,12.50),(-5,'Балл 5',25.00,10.50),(-4,'Балл 4',20.00,8.50),(-3,'Балл "
    u"3',15.00,6.50),(-2,'Балл 2',10.00,4.50),(-1,'Балл 1',5.00,2.50),(1,'Вопрос 1',10.00,5.00),(2,'Вопрос "
    u"2',20.00,10.00),(3,'Вопрос 3',30.00,15.00),(4,'Вопрос 4',40.00,20.00),(5,'Вопрос "
    u"5',50.00,25.00),(6,'Вопрос 6',60.00,30.00),(7,'Вопрос 7',70.00,35.00),(8,'Вопрос "
    u"8',80.00,40.00);UNLOCK TABLES";
// Repeats the eight-question rows and adds question 9 (90.00 and 45.00, following the pattern of
// 10 and 5 per question number). REPLACE works by the primary key nQuestionID, so a rerun
// overwrites rows instead of failing on duplicates, but it deletes no row the list lacks: step 69
// runs the eight-question text after this one, and row 9 stays. The columns fSum and fSumSelf must
// already exist, which steps 52 and 56 see to. LOCK and UNLOCK belong to one session, so the three
// statements must run on the same connection. No value contains ";", so that character only
// separates statements.
constexpr const char16_t kQuestions9[] =
    u"LOCK TABLES `questions` WRITE;REPLACE INTO `questions` (nQuestionID,cQuestion,fSum,fSumSelf) VALUES "
    u"(-13,'Балл 13',65.00,26.50),(-12,'Балл 12',60.00,24.50),(-11,'Балл 11',55.00,22.50),(-10,'Балл "
    u"10',50.00,20.50),(-9,'Балл 9',45.00,18.50),(-8,'Балл 8',40.00,16.50),(-7,'Балл "
    u"7',35.00,14.50),(-6,'Балл 6',30.00,12.50),(-5,'Балл 5',25.00,10.50),(-4,'Балл 4',20.00,8.50),(-3,'Балл "
    u"3',15.00,6.50),(-2,'Балл 2',10.00,4.50),(-1,'Балл 1',5.00,2.50),(1,'Вопрос 1',10.00,5.00),(2,'Вопрос "
    u"2',20.00,10.00),(3,'Вопрос 3',30.00,15.00),(4,'Вопрос 4',40.00,20.00),(5,'Вопрос "
    u"5',50.00,25.00),(6,'Вопрос 6',60.00,30.00),(7,'Вопрос 7',70.00,35.00),(8,'Вопрос "
    u"8',80.00,40.00),(9,'Вопрос 9',90.00,45.00);UNLOCK TABLES";

// Look steps up by number, not position: 394 and 442 are absent, while 423 and 424 occur again
// with empty texts, so 395 sits at index 394. Many neighbours form one conversion and can't be
// reordered. Steps 400 to 408 split a flag mask: a nClientType of 133 is copied, reduced to 1 by
// step 402, and the XOR leaves 132 in nClientType2, whose bit 128 makes 421 and 422 set bPDI. Step
// 360 keeps the lowest ROWID of each duplicate so that 361 can add its unique key. Step 497
// empties nClientID, so 498 skips those rows.
constexpr SchemaStep kSteps[] = {
    // The tables of the earliest editions, made from nothing; the creation script makes their
    // state at 66 at once.
    {0, K::Plain, u""},
    {1, K::Plain,
     u"CREATE TABLE clientdata (ROWID INT NOT NULL AUTO_INCREMENT,cClientCode VARCHAR(64),dEnterDate "
     u"DATE,dUpdateDate DATE,nBirthYear INT,dStartInPrjDate DATE,nSex INT,cComment TEXT,nClientType "
     u"INT,nRegionID INT DEFAULT 0,bSecondary TINYINT DEFAULT 0,bFromOther TINYINT DEFAULT 0,nCreaterID "
     u"INT,nUpdateID INT DEFAULT -1,PRIMARY KEY (ROWID),UNIQUE KEY cClientCode (cClientCode)) ENGINE=InnoDB"},
    {2, K::Plain, u"ALTER TABLE clientdata DROP nCreaterID, DROP nUpdateID"},
    {3, K::Plain,
     u"CREATE TABLE directories (ROWID INT NOT NULL AUTO_INCREMENT,nGroupID INT,bIsFolder TINYINT DEFAULT "
     u"0,cString VARCHAR(40),cDescription TEXT,bVisible CHAR(1) DEFAULT '1',cOtherInfo TEXT,nMinValue "
     u"INT,nMaxValue INT,nDefValue INT,nDirType INT,nType INT,nRegionID INT DEFAULT 0,nCircul INT,PRIMARY "
     u"KEY (ROWID),UNIQUE KEY nGroupID_2 (nGroupID,cString),KEY nGroupID (nGroupID,bIsFolder)) "
     u"ENGINE=InnoDB"},
    {4, K::Plain, u"ALTER TABLE directories RENAME TO dir"},
    {5, K::Plain,
     u"CREATE TABLE socialstatus (ROWID INT NOT NULL AUTO_INCREMENT,nEploymentStatus INT,cOtherEployment "
     u"VARCHAR(30),nPlaceOfLiving INT,nEducationLevel INT,nLegalProblem INT,nChildCount INT,dUpdateDate "
     u"DATE,bRegPolice CHAR(1),bNarcoDisp CHAR(1),nRegionID INT DEFAULT 0,PRIMARY KEY (ROWID)) "
     u"ENGINE=InnoDB"},
    {6, K::Plain, u"ALTER TABLE socialstatus ADD bValid TINYINT"},
    {7, K::Plain, u"ALTER TABLE socialstatus DROP bValid"},
    {8, K::Plain,
     u"CREATE TABLE riskbehavior (ROWID INT NOT NULL DEFAULT 0,nUseDirtySyr TINYINT,nDesinfectionWay "
     u"TINYINT,nGivingUsed TINYINT,nLastInjectWith TINYINT,nUsingCondom TINYINT,nLastSexualPart "
     u"TINYINT,dUpdateDate DATE,nRegionID INT DEFAULT 0) ENGINE=InnoDB"},
    {9, K::Plain, u"ALTER TABLE dir ADD nProdType INT, ADD nUseType INT"},
    {10, K::Plain, u"ALTER TABLE dir DROP INDEX nGroupID_2"},
    {11, K::Plain, u"ALTER TABLE dir ADD UNIQUE KEY nDirTypeString (nDirType,cString)"},
    {12, K::Plain,
     u"CREATE TABLE drugusedata (ROWID INT NOT NULL AUTO_INCREMENT,dUpdateDate DATE,nBasicDrug "
     u"INT,nMainRoute INT,nSecondaryDrug INT,nUseFrequency INT,nParticipation INT,nDrugStartDate "
     u"INT,nRegionID INT DEFAULT 0,PRIMARY KEY (ROWID)) ENGINE=InnoDB"},
    {13, K::Plain, u"ALTER TABLE dir ADD bDeleted TINYINT DEFAULT 0"},
    {14, K::Plain, u"UPDATE dir set bDeleted=0"},
    {15, K::Plain,
     u"CREATE TABLE healthstatus (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,nDisease INT,nStatus "
     u"INT,nTreatmentStartDate DATE,nRegionID INT DEFAULT 0,dUpdateDate DATE,PRIMARY KEY (ROWID),UNIQUE KEY "
     u"nClientID (nClientID,nDisease)) ENGINE=InnoDB"},
    {16, K::Plain, u"ALTER TABLE healthstatus CHANGE nTreatmentStartDate nTreatmentStartDate INT DEFAULT 0"},
    {17, K::Plain, u"ALTER TABLE dir ADD nPubType INT DEFAULT 0"},
    {18, K::Plain, u"ALTER TABLE dir ADD nSource INT DEFAULT 0"},
    {19, K::Plain, u"ALTER TABLE dir ADD nAuditory INT DEFAULT 0"},
    {20, K::Plain,
     u"CREATE TABLE traininglist (ROWID INT NOT NULL AUTO_INCREMENT,nTopicID INT,nNumberOfClients "
     u"INT,nTimeInHours INT,dDate DATE,cTrainers TEXT,cComment TEXT,nForType INT,cName VARCHAR(50),nRegionID "
     u"INT DEFAULT 0,PRIMARY KEY (ROWID),KEY nTopicID (nTopicID)) ENGINE=InnoDB"},
    {21, K::Plain,
     u"CREATE TABLE dailyreport (ROWID INT NOT NULL AUTO_INCREMENT,dDate DATE DEFAULT '1900-01-01',nWorker1 "
     u"INT,nWorker2 INT,nWorker3 INT,nWorkPlace INT,cComment VARCHAR(50),nRegionID INT DEFAULT 0,PRIMARY KEY "
     u"(ROWID)) ENGINE=InnoDB"},
    {22, K::Plain,
     u"CREATE TABLE dailyvisits (nReportID INT,nClientID INT,nItem INT,nCount INT,nRegionID INT DEFAULT "
     u"0,NPP INT DEFAULT 0,UNIQUE KEY nReportID (nReportID,nClientID,nItem),UNIQUE KEY nClientID "
     u"(nClientID,nReportID,nItem)) ENGINE=InnoDB"},
    {23, K::Plain, u"ALTER TABLE dir ADD nOrder INT DEFAULT 0"},
    {24, K::Plain,
     u"CREATE TABLE dailyredirects (nReportID INT,nClientID INT,nItem INT,nCount INT,nRegionID INT DEFAULT "
     u"0,NPP INT DEFAULT 0,UNIQUE KEY nReportID (nReportID,nClientID,nItem),UNIQUE KEY nClientID "
     u"(nClientID,nReportID,nItem)) ENGINE=InnoDB"},
    {25, K::Plain,
     u"CREATE TABLE dailyredirmain (nReportID INT,nItem INT,nCount INT,nRegionID INT DEFAULT 0,NPP INT "
     u"DEFAULT 0,UNIQUE KEY nReportID (nReportID,nItem),UNIQUE KEY nClientID (nReportID,nItem)) "
     u"ENGINE=InnoDB"},
    {26, K::Plain, u"ALTER TABLE clientdata ADD bIsFolder TINYINT DEFAULT 0, ADD nGroupID INT DEFAULT 0"},
    {27, K::Plain,
     u"CREATE TABLE orginfo (ROWID INT NOT NULL DEFAULT 0,cParameter TEXT,cValue TEXT,nRegionID INT DEFAULT "
     u"0,nUpdateID INT DEFAULT -1,UNIQUE KEY ROWID (ROWID,nRegionID)) ENGINE=InnoDB"},
    {28, K::Plain, u""},
    {29, K::Plain, u"ALTER TABLE dailyreport ADD nGroupID INT, ADD bIsFolder TINYINT"},
    {30, K::Plain, u"ALTER TABLE clientdata ADD KEY i1 (nGroupID,bIsFolder)"},
    {31, K::Plain, u"ALTER TABLE riskbehavior ADD UNIQUE KEY i2 (ROWID)"},
    {32, K::Plain, u"ALTER TABLE traininglist ADD nGroupID INT DEFAULT 0"},
    {33, K::Plain, u"ALTER TABLE traininglist ADD bIsFolder TINYINT DEFAULT 0"},
    {34, K::Plain, u"ALTER TABLE traininglist ADD nFCompany INT, ADD cFCompanyName VARCHAR(255)"},
    {35, K::Plain, u"ALTER TABLE clientdata ADD dBirthDate DATE"},
    {36, K::Plain, u"ALTER TABLE clientdata ADD cSurname VARCHAR(32)"},
    {37, K::Plain, u"ALTER TABLE clientdata ADD cName VARCHAR(32)"},
    {38, K::Plain,
     u"ALTER TABLE clientdata ADD cPatname VARCHAR(32), ADD UNIQUE KEY clientdatacSurname "
     u"(cSurname,cName,cPatname)"},
    {39, K::Plain,
     u"CREATE TABLE pdifirstcalldata (ROWID INT NOT NULL AUTO_INCREMENT,nFirstCouponNumber "
     u"INT,nLastDayOfDrugInjection INT,nLastDayOfDrugUse INT,dUpdateDate DATE,PRIMARY KEY (ROWID)) "
     u"ENGINE=InnoDB"},
    {40, K::Plain, u"ALTER TABLE pdifirstcalldata ADD nClientFlags INT"},
    {41, K::Plain,
     u"CREATE TABLE couponsdata (nCouponID INT NOT NULL,nClientID INT NOT NULL,nRespondentID INT,PRIMARY KEY "
     u"(nCouponID)) ENGINE=InnoDB"},
    {42, K::Plain,
     u"CREATE TABLE payinfo (nCouponID INT NOT NULL,fPaySum DECIMAL(30,2),dPayDate DATE,PRIMARY KEY "
     u"(nCouponID)) ENGINE=InnoDB"},
    {43, K::Plain,
     u"CREATE TABLE qtest (nCouponID INT NOT NULL,nQuestionID INT NOT NULL,bValid TINYINT,fSum "
     u"DECIMAL(30,2),UNIQUE KEY nCouponID (nCouponID,nQuestionID)) ENGINE=InnoDB"},
    {44, K::Plain, u"ALTER TABLE couponsdata CHANGE nCouponID ROWID INT NOT NULL"},
    {45, K::Plain, u"ALTER TABLE couponsdata ADD UNIQUE KEY nRespondentID (nRespondentID)"},
    {46, K::Plain, u"ALTER TABLE pdifirstcalldata ADD dVisitDate DATE"},
    {47, K::Plain, u"ALTER TABLE pdifirstcalldata ADD bBySoc TINYINT DEFAULT 0"},
    {48, K::Plain, u"ALTER TABLE couponsdata ADD dDate DATE"},
    {49, K::Plain, u"ALTER TABLE qtest ADD fBonusSum DECIMAL(30,2)"},
    {50, K::Plain, u"ALTER TABLE pdifirstcalldata ADD UNIQUE KEY nFirstCouponNumber_i (nFirstCouponNumber)"},
    {51, K::Plain,
     u"CREATE TABLE questions (nQuestionID INT NOT NULL,cQuestion VARCHAR(255),PRIMARY KEY (nQuestionID)) "
     u"ENGINE=InnoDB"},
    {52, K::Plain, u"ALTER TABLE questions ADD fSum DECIMAL(30,2)"},
    {53, K::Plain, u"ALTER TABLE qtest DROP fBonusSum"},
    {54, K::Plain, u"ALTER TABLE qtest ADD dDate DATE"},
    {55, K::Plain, u"ALTER TABLE pdifirstcalldata DROP nLastDayOfDrugUse"},
    {56, K::Plain, u"ALTER TABLE questions ADD fSumSelf DECIMAL(30,2)"},
    {57, K::Plain, u"ALTER TABLE qtest ADD fSumSelf DECIMAL(30,2)"},
    {58, K::Plain, u""},
    {59, K::Plain,
     u"CREATE TABLE payment (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,dDate DATE,fSum "
     u"DECIMAL(30,2),PRIMARY KEY (ROWID),KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {60, K::Plain, u"ALTER TABLE payment ADD cComment VARCHAR(255)"},
    {61, K::Plain,
     u"CREATE TABLE pdiinterview (ROWID INT NOT NULL,fSum DECIMAL(30,2),dDate DATE,PRIMARY KEY (ROWID)) "
     u"ENGINE=InnoDB"},
    {62, K::Plain, u"DROP TABLE pdiinterview"},
    {63, K::Plain,
     u"CREATE TABLE pdiinterview (ROWID INT NOT NULL,fSum DECIMAL(30,2),fSumSelf DECIMAL(30,2),PRIMARY KEY "
     u"(ROWID)) ENGINE=InnoDB"},
    {64, K::Plain, u"ALTER TABLE pdiinterview ADD dDate DATE"},
    {65, K::Plain, u""},
    {66, K::Multi, kQuestions8},
    {67, K::Multi, kQuestions8},
    {68, K::Multi, kQuestions9},
    {69, K::Multi, kQuestions8},
    {70, K::Plain,
     u"CREATE TABLE clientdatachanges (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT NOT NULL,dDate "
     u"DATE,cComment MEDIUMTEXT,nClientType INT,cAddress VARCHAR(128),PRIMARY KEY (ROWID),UNIQUE KEY "
     u"nClientID (nClientID,dDate)) ENGINE=InnoDB"},
    {71, K::Plain, u"ALTER TABLE dir CHANGE cString cString VARCHAR(255) DEFAULT NULL"},
    {72, K::Plain, u"ALTER TABLE dir ADD bByCode TINYINT DEFAULT 0"},
    {73, K::Plain, u"ALTER TABLE dir ADD nSpecFlags INT DEFAULT 0"},
    {74, K::Plain,
     u"INSERT INTO clientdatachanges (nClientID,dDate,cComment,nClientType) SELECT ROWID AS nClientID, "
     u"'1900-01-01' AS dDate, cComment, nClientType FROM clientdata"},
    {75, K::Plain, u"ALTER TABLE clientdatachanges CHANGE nClientID nClientID INT DEFAULT NULL"},
    {76, K::Plain, u"DROP TABLE clientdatachanges"},
    {77, K::Plain,
     u"CREATE TABLE clientdatachanges (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,dDate DATE,cComment "
     u"MEDIUMTEXT,nClientType INT,cAddress VARCHAR(128),PRIMARY KEY (ROWID),UNIQUE KEY nClientID "
     u"(nClientID,dDate)) ENGINE=InnoDB"},
    {78, K::Plain,
     u"INSERT INTO clientdatachanges (nClientID,dDate,cComment,nClientType) SELECT ROWID AS nClientID, "
     u"'1900-01-01' AS dDate, cComment, nClientType FROM clientdata"},
    {79, K::Plain, u"ALTER TABLE socialstatus ADD nClientID INT"},
    {80, K::Plain, u"ALTER TABLE socialstatus ADD dDate DATE"},
    {81, K::Plain, u"UPDATE socialstatus set nClientID=ROWID"},
    {82, K::Plain, u"ALTER TABLE socialstatus ADD UNIQUE KEY nClientID_dDate (nClientID,dDate)"},
    {83, K::Plain,
     u"ALTER TABLE socialstatus ADD bLast TINYINT, ADD UNIQUE KEY nClientID_bLast (nClientID,bLast)"},
    {84, K::Plain, u"ALTER TABLE clientdatachanges ADD bLast TINYINT"},
    {85, K::Plain, u"ALTER TABLE clientdatachanges ADD UNIQUE KEY nClientID_bLast (nClientID,bLast)"},
    {86, K::Plain, u"ALTER TABLE drugusedata ADD dDate DATE"},
    {87, K::Plain, u"ALTER TABLE drugusedata ADD bLast TINYINT, ADD nClientID INT"},
    {88, K::Plain, u"UPDATE drugusedata SET nClientID=ROWID,dDate='1900-01-01'"},
    {89, K::Plain,
     u"ALTER TABLE drugusedata ADD UNIQUE KEY ndx1 (nClientID,bLast), ADD UNIQUE KEY ndx2 (nClientID,dDate)"},
    {90, K::Plain,
     u"ALTER TABLE riskbehavior CHANGE ROWID ROWID INT NOT NULL AUTO_INCREMENT, ADD dDate DATE"},
    {91, K::Plain, u"ALTER TABLE riskbehavior ADD bLast TINYINT, ADD nClientID INT"},
    {92, K::Plain, u"UPDATE riskbehavior SET nClientID=ROWID,dDate='1900-01-01'"},
    {93, K::Plain,
     u"ALTER TABLE riskbehavior ADD UNIQUE KEY ndx1 (nClientID,bLast), ADD UNIQUE KEY ndx2 "
     u"(nClientID,dDate)"},
    {94, K::Plain, u"ALTER TABLE traininglist ADD nDonor INT DEFAULT 0"},
    {95, K::Plain, u"ALTER TABLE clientdata ADD nSocRab INT"},
    {96, K::Plain,
     u"CREATE TABLE clientart (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,dDate DATE,PRIMARY KEY "
     u"(ROWID)) ENGINE=InnoDB"},
    {97, K::Plain, u"ALTER TABLE clientdatachanges ADD nCityVil INT"},
    {98, K::Plain, u"ALTER TABLE socialstatus ADD bVolonter TINYINT DEFAULT 0"},
    {99, K::Plain,
     u"CREATE TABLE trainingssubdata (nTrainingID INT,nClientID INT,UNIQUE KEY nTrainingID "
     u"(nTrainingID,nClientID)) ENGINE=InnoDB"},
    {100, K::Plain,
     u"CREATE TABLE clientprojectdata (nClientID INT,nProjectID INT,dStartDate DATE,dEndDate DATE,cDocNumber "
     u"VARCHAR(255),nCancelReasonID INT) ENGINE=InnoDB"},
    {101, K::Plain, u"DROP TABLE clientprojectdata"},
    {102, K::Plain,
     u"CREATE TABLE clientprojectdata (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,nProjectID "
     u"INT,dStartDate DATE,dEndDate DATE,cDocNumber VARCHAR(255),nCancelReasonID INT,PRIMARY KEY (ROWID)) "
     u"ENGINE=InnoDB"},
    {103, K::Plain,
     u"CREATE TABLE clientpregdata (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,dPregStart DATE,dPregEnd "
     u"DATE,nChildStatus TINYINT,nChildID INT,PRIMARY KEY (ROWID),KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {104, K::Plain,
     u"CREATE TABLE clientpregsummary (nClientID INT,nChildCount INT,dPregEndCalculated DATE,KEY nClientID "
     u"(nClientID)) ENGINE=InnoDB"},
    {105, K::Plain, u"ALTER TABLE clientpregsummary DROP INDEX nClientID"},
    {106, K::Plain, u"ALTER TABLE clientpregsummary ADD UNIQUE KEY nClientID (nClientID)"},
    {107, K::Plain,
     u"CREATE TABLE clientprojectsummary (nClientID INT,cProjectList VARCHAR(255),UNIQUE KEY nClientID "
     u"(nClientID)) ENGINE=InnoDB"},
    {108, K::Plain,
     u"CREATE TABLE ztlog (ROWID INT NOT NULL AUTO_INCREMENT,dDate DATE,nThema INT,nClientID INT,PRIMARY KEY "
     u"(ROWID),UNIQUE KEY nClientID (nClientID,dDate)) ENGINE=InnoDB"},
    {109, K::Plain,
     u"CREATE TABLE clientztlast (nClientID INT,nThema INT,UNIQUE KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {110, K::Plain, u"DROP TABLE clientztlast"},
    {111, K::Plain,
     u"CREATE TABLE clientztlast (nClientID INT,nThema INT,UNIQUE KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {112, K::Plain, u"DROP TABLE clientztlast"},
    {113, K::Plain,
     u"CREATE TABLE clientztlast (nClientID INT,nThema INT,UNIQUE KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {114, K::Plain, u"ALTER TABLE clientztlast CHANGE nThema nThemaID INT"},
    {115, K::Plain, u"ALTER TABLE clientztlast CHANGE nThemaID nThemeID INT"},
    {116, K::Plain, u"ALTER TABLE dir ADD nUsluga INT"},
    {117, K::Plain, u"ALTER TABLE clientdatachanges DROP nCityVil"},
    {118, K::Plain, u"ALTER TABLE dir ADD nConfigGroup INT DEFAULT 0"},
    {119, K::Plain, u"ALTER TABLE ztlog ADD fDoze DECIMAL(6,2)"},
    {120, K::Plain, u"ALTER TABLE clientztlast ADD nFinProject INT"},
    {121, K::Plain, u"ALTER TABLE ztlog ADD nFinProject INT DEFAULT 0"},
    {122, K::Plain, u"ALTER TABLE ztlog ADD nCancelReason INT DEFAULT 0"},
    {123, K::Plain,
     u"CREATE TABLE diaryconsulting (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,dDate DATE,PRIMARY KEY "
     u"(ROWID)) ENGINE=InnoDB"},
    {124, K::Plain, u"ALTER TABLE dailyreport ADD cVedData MEDIUMTEXT"},
    {125, K::Plain, u"ALTER TABLE dailyvisits ADD nVedID INT DEFAULT 0"},
    {126, K::Plain, u"ALTER TABLE dailyreport DROP cVedData"},
    {127, K::Plain,
     u"CREATE TABLE dailyvisitssubhdr (nReportID INT,nVedID INT,nKeyFirst INT,nKeySecond INT,nWidth INT,nPos "
     u"INT,KEY nReportID (nReportID,nVedID)) ENGINE=InnoDB"},
    {128, K::Plain, u"ALTER TABLE diaryconsulting ADD cComment TEXT"},
    {129, K::Plain, u"ALTER TABLE dir ADD nSortCode INT DEFAULT 100"},
    {130, K::Plain, u"ALTER TABLE dir ADD KEY nSortCode_i (nSortCode)"},
    {131, K::Plain, u"DROP TABLE diaryconsulting"},
    {132, K::Plain, u"ALTER TABLE dailyredirects ADD nVedID INT"},
    {133, K::Plain, u"UPDATE dailyredirects SET nVedID=0"},
    {134, K::Plain, u"ALTER TABLE dailyredirects ADD nConsultKey TINYINT UNSIGNED"},
    {135, K::Plain, u"ALTER TABLE dailyredirects DROP INDEX nReportID, DROP INDEX nClientID"},
    {136, K::Plain, u"ALTER TABLE dailyredirects DROP nClientID"},
    {137, K::Plain, u"ALTER TABLE dailyredirects DROP NPP"},
    {138, K::Plain, u"ALTER TABLE dailyredirects ADD UNIQUE KEY i1 (nReportID,nVedID,nItem,nConsultKey)"},
    {139, K::Plain,
     u"CREATE TABLE zthdr (ROWID INT NOT NULL AUTO_INCREMENT,dDate DATE,PRIMARY KEY (ROWID)) ENGINE=InnoDB"},
    {140, K::Plain, u"DROP TABLE zthdr"},
    {141, K::Plain, u"ALTER TABLE clientztlast DROP nClientID"},
    {142, K::Plain,
     u"CREATE TABLE clientartlast (nClientID INT,nThemeID INT,UNIQUE KEY nClientID (nClientID)) "
     u"ENGINE=InnoDB"},
    {143, K::Plain,
     u"CREATE TABLE clientenvironment (ROWID INT NOT NULL,cWhoKnow LONGTEXT,cPhoneMobile "
     u"VARCHAR(250),cPhoneHome VARCHAR(250),cPhoneWork VARCHAR(250),cParent TEXT,bOrphan TINYINT,PRIMARY KEY "
     u"(ROWID)) ENGINE=InnoDB"},
    {144, K::Plain, u"ALTER TABLE clientenvironment CHANGE cParent cParents TEXT"},
    {145, K::Plain,
     u"CREATE TABLE clientchildlink (nClientID INT,nChildID INT,UNIQUE KEY nChildID (nChildID)) "
     u"ENGINE=InnoDB"},
    {146, K::Plain, u"DROP TABLE clientchildlink"},
    {147, K::Plain,
     u"CREATE TABLE clientchildlink (nClientID INT,nChildID INT,UNIQUE KEY nChildID (nChildID)) "
     u"ENGINE=InnoDB"},
    {148, K::Plain,
     u"CREATE TABLE clientarthdr (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,nOperation INT,dDate "
     u"DATE,nCancelReason INT,PRIMARY KEY (ROWID),KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {149, K::Plain, u"DROP TABLE clientarthdr"},
    {150, K::Plain,
     u"CREATE TABLE clientarthdr (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,nOperation INT,dDate "
     u"DATE,nCancelReason INT,PRIMARY KEY (ROWID),KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {151, K::Plain, u"ALTER TABLE clientarthdr ADD nThemeID INT"},
    {152, K::Plain, u"ALTER TABLE clientarthdr ADD UNIQUE KEY i1 (nClientID,dDate,nOperation)"},
    {153, K::Plain,
     u"CREATE TABLE jarthdr (ROWID INT NOT NULL AUTO_INCREMENT,dDate DATE,nWorker INT,PRIMARY KEY (ROWID)) "
     u"ENGINE=InnoDB"},
    {154, K::Plain, u"ALTER TABLE jarthdr ADD cComment TEXT"},
    {155, K::Plain, u""},
    {156, K::Plain,
     u"CREATE TABLE artthemesdata (ROWID INT NOT NULL AUTO_INCREMENT,cTitle VARCHAR(255),PRIMARY KEY "
     u"(ROWID)) ENGINE=InnoDB"},
    {157, K::Plain,
     u"CREATE TABLE jartdet (ROWID INT NOT NULL AUTO_INCREMENT,nGroupID INT,nClientID INT,nThemeID INT,nDays "
     u"INT,PRIMARY KEY (ROWID)) ENGINE=InnoDB"},
    {158, K::Plain, u"ALTER TABLE dailyvisits ADD ROWID BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY"},
    {159, K::Plain,
     u"UPDATE socialstatus SET nPlaceOfLiving = case nPlaceOfLiving WHEN 1 THEN 2 WHEN 0 THEN 1 ELSE 99 END"},
    {160, K::Plain, u"DROP TABLE IF EXISTS dailyredirmain"},
    {161, K::Plain, u"ALTER TABLE clientenvironment DROP bOrphan"},
    {162, K::Plain, u"DROP TABLE clientchildlink"},
    {163, K::Plain,
     u"CREATE TABLE clientslink (nMainClientID INT,nSubClientID INT,nClientRel INT,UNIQUE KEY nMainClientID "
     u"(nMainClientID,nSubClientID),UNIQUE KEY nSubClientID (nSubClientID,nMainClientID)) ENGINE=InnoDB"},
    {164, K::Plain, u"DROP TABLE clientart"},
    {165, K::Plain, u"UPDATE clientpregdata set nChildID=NULL WHERE nChildID=0"},
    {166, K::Plain, u"ALTER TABLE clientpregdata ADD UNIQUE KEY i1 (nChildID)"},
    {167, K::Plain, u"ALTER TABLE clientarthdr ADD nDonor INT"},
    {168, K::Plain, u"ALTER TABLE jartdet ADD nDonor INT"},
    {169, K::Plain,
     u"CREATE TABLE jreabil (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,dStartDate DATE,dEndDate "
     u"DATE,nWhoDirect INT,nFinishStatus INT,nHIVStatus INT,nRegisteredWith INT,PRIMARY KEY (ROWID),KEY "
     u"nClientID (nClientID)) ENGINE=InnoDB"},
    {170, K::Plain, u"ALTER TABLE clientarthdr ADD cPrevetionComment TEXT, ADD cCommittee TEXT"},
    {171, K::Plain, u"ALTER TABLE pdiinterview ADD bPassed TINYINT DEFAULT 0"},
    {172, K::Plain, u"ALTER TABLE clientztlast ADD cComment TEXT"},
    {173, K::Plain, u"ALTER TABLE drugusedata ADD nRecordType INT DEFAULT 1"},
    {174, K::Plain, u"ALTER TABLE drugusedata ADD nDonor INT, ADD nZTCancelReason INT"},
    {175, K::Plain, u"ALTER TABLE drugusedata ADD nLastLinkID INT DEFAULT NULL"},
    {176, K::Plain, u"ALTER TABLE drugusedata ADD UNIQUE KEY i1 (nLastLinkID)"},
    {177, K::Plain, u"ALTER TABLE riskbehavior ADD nLastLinkID INT DEFAULT NULL"},
    {178, K::Plain, u"ALTER TABLE riskbehavior ADD UNIQUE KEY i1 (nLastLinkID)"},
    {179, K::Plain, u"ALTER TABLE socialstatus ADD nLastLinkID INT DEFAULT NULL"},
    {180, K::Plain, u"ALTER TABLE socialstatus ADD UNIQUE KEY i1 (nLastLinkID)"},
    {181, K::Plain, u"DROP TABLE clientztlast"},
    {182, K::Plain, u"ALTER TABLE clientarthdr ADD nAidsCenter INT"},
    {183, K::Plain, u"ALTER TABLE clientdatachanges ADD nLastLinkID INT DEFAULT NULL"},
    {184, K::Plain, u"ALTER TABLE clientdatachanges ADD UNIQUE KEY i1 (nLastLinkID)"},
    {185, K::Plain, u"ALTER TABLE clientdata DROP nClientType"},
    {186, K::Plain, u"ALTER TABLE clientdatachanges DROP INDEX nClientID_bLast"},
    {187, K::Plain, u"ALTER TABLE clientdatachanges DROP bLast"},
    {188, K::Plain, u"ALTER TABLE drugusedata DROP INDEX ndx1"},
    {189, K::Plain, u"ALTER TABLE drugusedata DROP bLast"},
    {190, K::Plain, u"ALTER TABLE riskbehavior DROP INDEX ndx1"},
    {191, K::Plain, u"ALTER TABLE riskbehavior DROP bLast"},
    {192, K::Plain, u"ALTER TABLE socialstatus DROP INDEX nClientID_bLast"},
    {193, K::Plain, u"ALTER TABLE socialstatus DROP bLast"},
    {194, K::Plain, u"ALTER TABLE jreabil CHANGE dStartDate dDate DATE"},
    {195, K::Plain, u"ALTER TABLE jreabil ADD UNIQUE KEY i1 (nClientID,dDate)"},
    {196, K::Plain, u"ALTER TABLE jreabil ADD nLastLinkID INT DEFAULT NULL"},
    {197, K::Plain, u"ALTER TABLE jreabil ADD UNIQUE KEY i2 (nLastLinkID)"},
    {198, K::Plain, u"ALTER TABLE ztlog DROP fDoze, ADD nDoze INT"},
    {199, K::Plain, u"ALTER TABLE dir ADD nSpeciality INT"},
    {200, K::Plain, u"ALTER TABLE clientprojectdata ADD nDonorID INT"},
    {201, K::Plain, u"ALTER TABLE clientarthdr CHANGE nDonor nDonorID INT"},
    {202, K::Plain, u"ALTER TABLE drugusedata CHANGE nDonor nDonorID INT"},
    {203, K::Plain, u"ALTER TABLE jartdet CHANGE nDonor nDonorID INT"},
    {204, K::Plain, u"ALTER TABLE traininglist CHANGE nDonor nDonorID INT"},
    {205, K::Plain, u"ALTER TABLE ztlog CHANGE nFinProject nDonorID INT"},
    {206, K::Plain, u"DROP TABLE artthemesdata"},
    {207, K::Plain, u"DROP TABLE clientartlast"},
    {208, K::Plain, u"ALTER TABLE dailyreport ADD KEY nWorker1 (nWorker1)"},
    {209, K::Plain, u"ALTER TABLE dailyreport ADD KEY nWorkPlace (nWorkPlace)"},
    {210, K::Plain, u"ALTER TABLE orginfo DROP nUpdateID"},
    {211, K::Plain, u"ALTER TABLE couponsdata ADD cCouponID VARCHAR(128)"},
    {212, K::Plain, u"UPDATE couponsdata SET cCouponID=ROWID"},
    {213, K::Plain, u"ALTER TABLE couponsdata ADD UNIQUE KEY cCouponID (cCouponID)"},
    {214, K::Plain,
     u"CREATE TABLE couponsdata1 (ROWID INT NOT NULL AUTO_INCREMENT,cCouponID VARCHAR(128) NOT NULL DEFAULT "
     u"'',nClientID INT NOT NULL,nRespondentID INT,dDate DATE,PRIMARY KEY (ROWID),UNIQUE KEY cCouponID "
     u"(cCouponID),UNIQUE KEY nRespondentID (nRespondentID)) ENGINE=InnoDB"},
    {215, K::Plain,
     u"INSERT INTO couponsdata1 SELECT ROWID,cCouponID,nClientID,nRespondentID,dDate FROM couponsdata"},
    {216, K::Plain, u"DROP TABLE couponsdata"},
    {217, K::Plain, u"ALTER TABLE couponsdata1 RENAME TO couponsdata"},
    {218, K::Plain, u"ALTER TABLE dir ADD nDonorID INT"},
    {219, K::Plain, u"ALTER TABLE dir CHANGE bDeleted bHidden TINYINT"},
    {220, K::Plain, u"ALTER TABLE clientarthdr ADD nRegionDataID INT DEFAULT 0"},
    {221, K::Plain, u"ALTER TABLE clientdata ADD nRegionDataID INT DEFAULT 0"},
    {222, K::Plain, u"ALTER TABLE clientdatachanges ADD nRegionDataID INT DEFAULT 0"},
    {223, K::Plain, u"ALTER TABLE clientenvironment ADD nRegionDataID INT DEFAULT 0"},
    {224, K::Plain, u"ALTER TABLE clientpregdata ADD nRegionDataID INT DEFAULT 0"},
    {225, K::Plain, u"ALTER TABLE clientpregsummary ADD nRegionDataID INT DEFAULT 0"},
    {226, K::Plain, u"ALTER TABLE clientprojectdata ADD nRegionDataID INT DEFAULT 0"},
    {227, K::Plain, u"ALTER TABLE clientprojectsummary ADD nRegionDataID INT DEFAULT 0"},
    {228, K::Plain, u"ALTER TABLE clientslink ADD nRegionDataID INT DEFAULT 0"},
    {229, K::Plain, u"ALTER TABLE couponsdata ADD nRegionDataID INT DEFAULT 0"},
    {230, K::Plain, u"ALTER TABLE dailyredirects ADD nRegionDataID INT DEFAULT 0"},
    {231, K::Plain, u"ALTER TABLE dailyreport ADD nRegionDataID INT DEFAULT 0"},
    {232, K::Plain, u"ALTER TABLE dailyvisits ADD nRegionDataID INT DEFAULT 0"},
    {233, K::Plain, u"ALTER TABLE dailyvisitssubhdr ADD nRegionDataID INT DEFAULT 0"},
    {234, K::Plain, u"ALTER TABLE dir ADD nRegionDataID INT DEFAULT 0"},
    {235, K::Plain, u"ALTER TABLE drugusedata ADD nRegionDataID INT DEFAULT 0"},
    {236, K::Plain, u"ALTER TABLE healthstatus ADD nRegionDataID INT DEFAULT 0"},
    {237, K::Plain, u"ALTER TABLE jartdet ADD nRegionDataID INT DEFAULT 0"},
    {238, K::Plain, u"ALTER TABLE jarthdr ADD nRegionDataID INT DEFAULT 0"},
    {239, K::Plain, u"ALTER TABLE jreabil ADD nRegionDataID INT DEFAULT 0"},
    {240, K::Plain, u"ALTER TABLE orginfo ADD nRegionDataID INT DEFAULT 0"},
    {241, K::Plain, u"ALTER TABLE payinfo ADD nRegionDataID INT DEFAULT 0"},
    {242, K::Plain, u"ALTER TABLE payment ADD nRegionDataID INT DEFAULT 0"},
    {243, K::Plain, u"ALTER TABLE pdifirstcalldata ADD nRegionDataID INT DEFAULT 0"},
    {244, K::Plain, u"ALTER TABLE pdiinterview ADD nRegionDataID INT DEFAULT 0"},
    {245, K::Plain, u"ALTER TABLE qtest ADD nRegionDataID INT DEFAULT 0"},
    {246, K::Plain, u"ALTER TABLE questions ADD nRegionDataID INT DEFAULT 0"},
    {247, K::Plain, u"ALTER TABLE riskbehavior ADD nRegionDataID INT DEFAULT 0"},
    {248, K::Plain, u"ALTER TABLE socialstatus ADD nRegionDataID INT DEFAULT 0"},
    {249, K::Plain, u"ALTER TABLE traininglist ADD nRegionDataID INT DEFAULT 0"},
    {250, K::Plain, u"ALTER TABLE trainingssubdata ADD nRegionDataID INT DEFAULT 0"},
    {251, K::Plain, u"ALTER TABLE ztlog ADD nRegionDataID INT DEFAULT 0"},
    // From here on every step names its table first. MariaDB refuses to drop a column of a
    // two-column unique key, so the key goes first.
    {252, K::Table, u"ALTER TABLE `orginfo` DROP INDEX `ROWID`, DROP nRegionID"},
    {253, K::Table, u"ALTER TABLE `orginfo` CHANGE ROWID nRecordID INT"},
    {254, K::Table,
     u"CREATE TABLE `orginfo2` (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,nRecordID INT,cParameter "
     u"MEDIUMTEXT,cValue MEDIUMTEXT,nRegionDataID INT DEFAULT 0) ENGINE=InnoDB"},
    {255, K::Table,
     u"INSERT INTO `orginfo2` (nRecordID,cParameter,cValue,nRegionDataID)\tSELECT "
     u"nRecordID,cParameter,cValue,nRegionDataID FROM `orginfo`"},
    {256, K::Table, u"DROP TABLE `orginfo`"},
    {257, K::Table, u"ALTER TABLE `orginfo2` RENAME TO `orginfo`"},
    {258, K::Table, u"ALTER TABLE `pdifirstcalldata` ADD nClientID INT"},
    {259, K::Table,
     u"ALTER TABLE `pdifirstcalldata` ADD UNIQUE KEY PDIFirstCallData_i1 (nClientID,nRegionDataID)"},
    {260, K::Table, u"ALTER TABLE `pdiinterview` ADD nClientID INT"},
    {261, K::Table, u"ALTER TABLE `pdiinterview` ADD UNIQUE KEY PDIInterview_i1 (nClientID,nRegionDataID)"},
    {262, K::Table, u"ALTER TABLE `clientenvironment` ADD nClientID INT"},
    {263, K::Table,
     u"ALTER TABLE `clientenvironment` ADD UNIQUE KEY ClientEnvironment_i1 (nClientID,nRegionDataID)"},
    {264, K::Table,
     u"ALTER TABLE `orginfo` ADD UNIQUE KEY orginfo_nrecordid_nregionid (nRecordID,nRegionDataID)"},
    {265, K::Table, u"DROP TABLE `payinfo`"},
    {266, K::Table, u"DROP TABLE `questions`"},
    {267, K::Table, u"ALTER TABLE `traininglist` DROP nRegionID"},
    {268, K::Table, u"ALTER TABLE `clientdata` DROP nRegionID"},
    {269, K::Table, u"ALTER TABLE `dailyvisits` DROP nRegionID"},
    {270, K::Table, u"ALTER TABLE `riskbehavior` DROP nRegionID"},
    {271, K::Table, u"ALTER TABLE `socialstatus` DROP nRegionID"},
    {272, K::Table, u"ALTER TABLE `traininglist` DROP nFCompany"},
    {273, K::Table, u"ALTER TABLE `dailyredirects` DROP nRegionID"},
    {274, K::Table, u"ALTER TABLE `dailyreport` DROP nRegionID"},
    {275, K::Table, u"ALTER TABLE `drugusedata` DROP nRegionID"},
    {276, K::Table, u"ALTER TABLE `healthstatus` DROP nRegionID"},
    {277, K::Table, u"ALTER TABLE `dir` ADD cFlatCode VARCHAR(255) DEFAULT NULL"},
    {278, K::Table, u"ALTER TABLE `dir` ADD UNIQUE KEY i1dir (cFlatCode)"},
    {279, K::Table, u"ALTER TABLE `traininglist` ADD nTrainingType INT DEFAULT 1"},
    {280, K::Table,
     u"ALTER TABLE `clientpregdata` ADD nProjectWeek INT DEFAULT -1, ADD nPVTNaznach INT DEFAULT -1, ADD "
     u"nPVTPrin INT DEFAULT -1"},
    {281, K::Table,
     u"ALTER TABLE `clientpregdata` ADD bPassed CHAR(1) DEFAULT '0', ADD bCanceled CHAR(1) DEFAULT '0', ADD "
     u"nCancelReason INT DEFAULT -1"},
    {282, K::Table, u"ALTER TABLE `clientdata` DROP INDEX clientdatacSurname"},
    {283, K::Table,
     u"ALTER TABLE `clientdata` ADD UNIQUE KEY clientdatacSurname (cSurname,cName,cPatname,dBirthDate)"},
    {284, K::Table, u"ALTER TABLE `socialstatus` ADD nOtherReg INT"},
    {285, K::Table,
     u"CREATE TABLE `clienttubdata` (ROWID INT NOT NULL AUTO_INCREMENT,nClientID INT,nTubType INT,dStartCur "
     u"DATE,dEndCur DATE,bCanceled TINYINT,PRIMARY KEY (ROWID),KEY nClientID (nClientID)) ENGINE=InnoDB"},
    {286, K::Table, u"ALTER TABLE `clientpregdata` DROP bCanceled"},
    {287, K::Table, u"ALTER TABLE `clienttubdata` ADD dDetectDate DATE"},
    {288, K::Table, u"ALTER TABLE `dailyvisits` DROP INDEX nClientID"},
    {289, K::Table, u"ALTER TABLE `dailyvisits` DROP INDEX nReportID"},
    {290, K::Table, u"ALTER TABLE `dailyvisits` ADD KEY nClientID (nClientID,nReportID)"},
    {291, K::Table, u"ALTER TABLE `dailyvisits` ADD KEY nReportID (nReportID,nClientID)"},
    {292, K::Table, u"ALTER TABLE `dailyreport` CHANGE nGroupID nGroupID INT NOT NULL"},
    {293, K::Table, u"ALTER TABLE `dailyreport` CHANGE bIsFolder bIsFolder TINYINT NOT NULL"},
    {294, K::Table, u"ALTER TABLE `clientdata` CHANGE bIsFolder bIsFolder TINYINT NOT NULL"},
    {295, K::Table, u"ALTER TABLE `dir` CHANGE bIsFolder bIsFolder TINYINT NOT NULL"},
    {296, K::Table, u"ALTER TABLE `dir` CHANGE nGroupID nGroupID INT NOT NULL"},
    {297, K::Table, u"ALTER TABLE `payment` ADD cfSum TEXT"},
    {298, K::Table, u"ALTER TABLE `pdiinterview` ADD cfSum TEXT, ADD cfSumSelf TEXT"},
    {299, K::Table, u"ALTER TABLE `qtest` ADD cfSum TEXT, ADD cfSumSelf TEXT"},
    {300, K::Table, u"update `pdiinterview` set cfSum=CONVERT(fSum, CHAR),cfSumSelf=CONVERT(fSumSelf,CHAR)"},
    {301, K::Table, u"ALTER TABLE `pdiinterview` DROP cfSum, DROP cfSumSelf"},
    {302, K::Table, u"ALTER TABLE `pdiinterview` ADD cfSum TEXT, ADD cfSumSelf TEXT"},
    {303, K::Table, u"update `pdiinterview` set cfSum=CONVERT(fSum, CHAR),cfSumSelf=CONVERT(fSumSelf,CHAR)"},
    {304, K::Table,
     u"ALTER TABLE `pdiinterview` DROP fSum, DROP fSumSelf, CHANGE cfSum fSum TEXT, CHANGE cfSumSelf "
     u"fSumSelf TEXT"},
    {305, K::Table, u"update `qtest` set cfSum=CONVERT(fSum, CHAR),cfSumSelf=CONVERT(fSumSelf,CHAR)"},
    {306, K::Table,
     u"ALTER TABLE `qtest` DROP fSum, DROP fSumSelf, CHANGE cfSum fSum TEXT, CHANGE cfSumSelf fSumSelf TEXT"},
    {307, K::Table, u"update `payment` set cfSum=CONVERT(fSum, CHAR)"},
    {308, K::Table, u"ALTER TABLE `payment` DROP fSum, CHANGE cfSum fSum TEXT"},
    {309, K::Table, u"ALTER TABLE `payment` ADD cPaySum TEXT"},
    {310, K::Table, u""},
    {311, K::Table, u"ALTER TABLE `clienttubdata` ADD nRegionDataID INT NOT NULL DEFAULT 0"},
    {312, K::Table, u"ALTER TABLE `dailyreport` ADD nCrc INT DEFAULT NULL"},
    {313, K::Table, u"ALTER TABLE `dailyreport` ADD KEY iCrc (nCrc)"},
    {314, K::Table, u"ALTER TABLE `orginfo` ADD nCloseCode DECIMAL(13,0)"},
    {315, K::Table, u"ALTER TABLE `orginfo` CHANGE nCloseCode cCloseCode VARCHAR(32)"},
    {316, K::Table, u""},
    {317, K::Table, u"alter table `clientarthdr` CONVERT TO CHARACTER SET utf8"},
    {318, K::Table, u"alter table `clientdata` CONVERT TO CHARACTER SET utf8"},
    {319, K::Table, u"alter table `clientdatachanges` CONVERT TO CHARACTER SET utf8"},
    {320, K::Table, u"alter table `clientenvironment` CONVERT TO CHARACTER SET utf8"},
    {321, K::Table, u"alter table `clientpregdata` CONVERT TO CHARACTER SET utf8"},
    {322, K::Table, u"alter table `clientpregsummary` CONVERT TO CHARACTER SET utf8"},
    {323, K::Table, u"alter table `clientprojectdata` CONVERT TO CHARACTER SET utf8"},
    {324, K::Table, u"alter table `clientprojectsummary` CONVERT TO CHARACTER SET utf8"},
    {325, K::Table, u"alter table `clientslink` CONVERT TO CHARACTER SET utf8"},
    {326, K::Table, u"alter table `clienttubdata` CONVERT TO CHARACTER SET utf8"},
    {327, K::Table, u"alter table `couponsdata` CONVERT TO CHARACTER SET utf8"},
    {328, K::Table, u"alter table `dailyredirects` CONVERT TO CHARACTER SET utf8"},
    {329, K::Table, u"alter table `dailyreport` CONVERT TO CHARACTER SET utf8"},
    {330, K::Table, u"alter table `dailyvisits` CONVERT TO CHARACTER SET utf8"},
    {331, K::Table, u"alter table `dailyvisitssubhdr` CONVERT TO CHARACTER SET utf8"},
    {332, K::Table, u""},
    {333, K::Table, u"alter table `dir` CONVERT TO CHARACTER SET utf8"},
    {334, K::Table, u"alter table `dirtemplates` CONVERT TO CHARACTER SET utf8"},
    {335, K::Table, u"alter table `drugusedata` CONVERT TO CHARACTER SET utf8"},
    {336, K::Table, u"alter table `healthstatus` CONVERT TO CHARACTER SET utf8"},
    {337, K::Table, u"alter table `jartdet` CONVERT TO CHARACTER SET utf8"},
    {338, K::Table, u"alter table `jarthdr` CONVERT TO CHARACTER SET utf8"},
    {339, K::Table, u"alter table `jreabil` CONVERT TO CHARACTER SET utf8"},
    {340, K::Table, u"alter table `orginfo` CONVERT TO CHARACTER SET utf8"},
    {341, K::Table, u"alter table `payment` CONVERT TO CHARACTER SET utf8"},
    {342, K::Table, u"alter table `pdifirstcalldata` CONVERT TO CHARACTER SET utf8"},
    {343, K::Table, u"alter table `pdiinterview` CONVERT TO CHARACTER SET utf8"},
    {344, K::Table, u""},
    {345, K::Table, u"alter table `qtest` CONVERT TO CHARACTER SET utf8"},
    {346, K::Table, u""},
    {347, K::Table, u"alter table `riskbehavior` CONVERT TO CHARACTER SET utf8"},
    {348, K::Table, u"alter table `socialstatus` CONVERT TO CHARACTER SET utf8"},
    {349, K::Table, u"alter table `temptablesdata` CONVERT TO CHARACTER SET utf8"},
    {350, K::Table, u"alter table `traininglist` CONVERT TO CHARACTER SET utf8"},
    {351, K::Table, u"alter table `trainingssubdata` CONVERT TO CHARACTER SET utf8"},
    {352, K::Table, u"alter table `watchdog` CONVERT TO CHARACTER SET utf8"},
    {353, K::Table, u"alter table `ztlog` CONVERT TO CHARACTER SET utf8"},
    {354, K::Table, u""},
    {355, K::Table, u""},
    {356, K::Table, u""},
    {357, K::Table, u""},
    {358, K::Table, u"ALTER TABLE `clientdata` ADD cAIDSCode VARCHAR(64)"},
    {359, K::Table, u"ALTER TABLE `dailyreport` ADD KEY i20019 (dDate)"},
    {360, K::Table,
     u"delete from `clientpregdata` using clientpregdata,(select MIN(ROWID) AS "
     u"rowid,nClientID,dPregStart,count(*) AS nCnt FROM clientpregdata group by nClientID,dPregStart having "
     u"nCnt>1) AS t1 where t1.nClientID=clientpregdata.nClientID AND t1.dPregStart=clientpregdata.dPregStart "
     u"AND clientpregdata.rowid<>t1.rowid"},
    {361, K::Table, u"ALTER TABLE `clientpregdata` ADD UNIQUE KEY i20075 (nClientID,dPregStart)"},
    {362, K::Table, u"ALTER TABLE `clientpregdata` DROP INDEX nClientID"},
    {363, K::Table, u"ALTER TABLE `qtest` ADD nWaveID INT DEFAULT 1"},
    {364, K::Table, u"ALTER TABLE `pdiinterview` ADD nWaveID INT DEFAULT 1"},
    {365, K::Table, u"ALTER TABLE `pdifirstcalldata` ADD nWaveID INT DEFAULT 1"},
    {366, K::Table, u"ALTER TABLE `clientdata` ADD cGlobalCode VARCHAR(255)"},
    {367, K::Table, u"ALTER TABLE `clientdata` ADD UNIQUE KEY i20082 (cGlobalCode)"},
    {368, K::Table, u"ALTER TABLE `clientdata` DROP INDEX clientdatacSurname"},
    {369, K::Table, u"ALTER TABLE `pdifirstcalldata` DROP INDEX PDIFirstCallData_i1"},
    {370, K::Table, u"ALTER TABLE `pdifirstcalldata` ADD UNIQUE KEY i_20085 (nClientID,nWaveID)"},
    {371, K::Table, u"UPDATE `pdifirstcalldata` SET nClientID=ROWID,nWaveID=1"},
    {372, K::Table, u"ALTER TABLE `pdifirstcalldata` DROP ROWID"},
    {373, K::Table, u"ALTER TABLE `pdifirstcalldata` ADD ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT"},
    {374, K::Table, u"UPDATE `pdiinterview` SET nClientID=ROWID"},
    {375, K::Table, u"ALTER TABLE `pdiinterview` DROP ROWID"},
    {376, K::Table, u"ALTER TABLE `pdiinterview` ADD ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT"},
    {377, K::Table, u"ALTER TABLE `pdiinterview` DROP INDEX PDIInterview_i1"},
    {378, K::Table, u"ALTER TABLE `pdiinterview` ADD UNIQUE KEY i20109 (nClientID,nWaveID)"},
    {379, K::Table, u"ALTER TABLE `couponsdata` ADD nWaveID INT NOT NULL"},
    {380, K::Table, u"UPDATE `couponsdata` set nWaveID=1"},
    {381, K::Table, u"ALTER TABLE `couponsdata` DROP INDEX nRespondentID"},
    {382, K::Table, u"ALTER TABLE `couponsdata` ADD UNIQUE KEY i20111 (nRespondentID,nWaveID)"},
    {383, K::Table, u"ALTER TABLE `dir` CHANGE bHidden bHidden TINYINT NOT NULL"},
    {384, K::Table, u"ALTER TABLE `pdiinterview` ADD nWaveGroupID INT NOT NULL"},
    {385, K::Table, u"UPDATE `pdiinterview` SET nWaveGroupID=2009"},
    {386, K::Table, u"UPDATE `dailyreport` SET nWorker1=-1 WHERE ISNULL(nWorker1)"},
    {387, K::Table, u"UPDATE `dailyreport` SET nWorker2=-1 WHERE ISNULL(nWorker2)"},
    {388, K::Table, u"UPDATE `dailyreport` SET nWorker3=-1 WHERE ISNULL(nWorker3)"},
    {389, K::Table,
     u"ALTER TABLE `dailyreport` CHANGE nWorker1 nWorker1 INT NOT NULL DEFAULT -1, CHANGE nWorker2 nWorker2 "
     u"INT NOT NULL DEFAULT -1, CHANGE nWorker3 nWorker3 INT NOT NULL DEFAULT -1"},
    {390, K::Table, u"UPDATE `dailyreport` SET nWorkPlace=-1 WHERE ISNULL(nWorkPlace)"},
    {391, K::Table, u"ALTER TABLE `dailyreport` CHANGE nWorkPlace nWorkPlace INT NOT NULL DEFAULT -1"},
    {392, K::Table, u"ALTER TABLE `clientdata` DROP INDEX i20082"},
    {393, K::Table, u"ALTER TABLE `clientdata` ADD UNIQUE KEY i20082 (nRegionDataID,cGlobalCode)"},
    {395, K::Table, u"ALTER TABLE `clientdata` ADD bRasp TINYINT NOT NULL DEFAULT 0"},
    {396, K::Table, u"ALTER TABLE `clientdata` CHANGE bSecondary bSecondary TINYINT NOT NULL DEFAULT 0"},
    {397, K::Table, u"ALTER TABLE `clientdata` CHANGE bFromOther bFromOther TINYINT NOT NULL DEFAULT 0"},
    {398, K::Table, u"ALTER TABLE `clientdata` CHANGE nGroupID nGroupID INT NOT NULL DEFAULT 0"},
    {399, K::Table, u"ALTER TABLE `clientdatachanges` ADD nClientType2 INT DEFAULT NULL"},
    {400, K::Table, u"update `clientdatachanges` set nClientType2=nClientType"},
    {401, K::Table, u"update `clientdatachanges` set nClientType=nClientType&64 WHERE nClientType&64"},
    {402, K::Table, u"update `clientdatachanges` set nClientType=nClientType&1 WHERE nClientType&1"},
    {403, K::Table, u"update `clientdatachanges` set nClientType=nClientType&2 WHERE nClientType&2"},
    {404, K::Table, u"update `clientdatachanges` set nClientType=nClientType&4 WHERE nClientType&4"},
    {405, K::Table, u"update `clientdatachanges` set nClientType=nClientType&8 WHERE nClientType&8"},
    {406, K::Table, u"update `clientdatachanges` set nClientType=nClientType&16 WHERE nClientType&16"},
    {407, K::Table, u"update `clientdatachanges` set nClientType=nClientType&32 WHERE nClientType&32"},
    {408, K::Table, u"UPDATE `clientdatachanges` SET nClientType2=nClientType2^nClientType"},
    {409, K::Table,
     u"CREATE TABLE `strtoid` (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,nGroupID INT NOT NULL,cStr "
     u"VARCHAR(254) NOT NULL,UNIQUE KEY nGroupID (nGroupID,cStr)) ENGINE=InnoDB DEFAULT CHARSET=ucs2 "
     u"COLLATE=ucs2_unicode_ci"},
    {410, K::Table, u"ALTER TABLE `traininglist` CHANGE cName cName VARCHAR(254)"},
    {411, K::Table, u"ALTER TABLE `strtoid` ADD nRegionDataID INT NOT NULL"},
    {412, K::Table, u"ALTER TABLE `clientdata` DROP bRasp"},
    {413, K::Table, u"ALTER TABLE `clientdata` ADD bPDI TINYINT NOT NULL DEFAULT 0"},
    {414, K::Table, u""},
    {415, K::Table, u""},
    {416, K::Table, u""},
    {417, K::Table, u""},
    {418, K::Table, u""},
    {419, K::Table, u""},
    {420, K::Table, u""},
    {421, K::Table,
     u"CREATE TABLE `tmpTable_T1` ENGINE=InnoDB AS SELECT nClientID,SUM(IF(nClientType2&128,1,0)) AS nPDI "
     u"FROM clientdatachanges group by nClientID"},
    {422, K::Table,
     u"UPDATE `clientdata`,`tmpTable_T1` set bPDI=(IF(nPDI,1,0)) WHERE "
     u"clientdata.ROWID=tmpTable_T1.nClientID"},
    {423, K::Table, u"DROP TABLE `tmpTable_T1`"},
    {424, K::Table, u"DROP TABLE IF EXISTS `T1`"},
    {423, K::Table, u""},
    {424, K::Table, u""},
    {425, K::Table, u"ALTER TABLE `clientdata` ADD cOClientCode VARCHAR(64) DEFAULT NULL"},
    {426, K::Table, u"UPDATE `clientdata` SET cOClientCode=cClientCode"},
    {427, K::Table,
     u"CREATE TABLE `cmp_dailyreport` (ROWID INT NOT NULL,nLoadID INT NOT NULL,dDate DATE NOT NULL,nWorker1 "
     u"INT NOT NULL,nWorker2 INT NOT NULL,nWorker3 INT NOT NULL,nWorkPlace INT NOT NULL,nCrc INT NOT NULL) "
     u"ENGINE=InnoDB DEFAULT CHARSET=utf8"},
    {428, K::Table,
     u"CREATE TABLE `cmp_visits` (ROWID INT NOT NULL,nLoadID INT NOT NULL,nReportID INT NOT NULL,nClientID "
     u"INT NOT NULL,nItem INT NOT NULL,nCount INT NOT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8"},
    {429, K::Table,
     u"CREATE TABLE `cmp_loadids` (nLoadID INT NOT NULL AUTO_INCREMENT,nRegionDataID INT NOT NULL,dDate DATE "
     u"NOT NULL,PRIMARY KEY (nLoadID)) ENGINE=InnoDB DEFAULT CHARSET=utf8"},
    {430, K::Table,
     u"CREATE TABLE `cmp_dir` (ROWID INT NOT NULL,nLoadID INT NOT NULL,cString VARCHAR(254) NOT NULL) "
     u"ENGINE=InnoDB DEFAULT CHARSET=utf8"},
    {431, K::Table,
     u"CREATE TABLE `cmp_clients` (ROWID INT NOT NULL,nLoadID INT NOT NULL,cClientID VARCHAR(254) NOT NULL) "
     u"ENGINE=InnoDB DEFAULT CHARSET=utf8"},
    {432, K::Table, u"ALTER TABLE `cmp_dailyreport` ADD UNIQUE KEY i1 (nLoadID,ROWID)"},
    {433, K::Table, u"ALTER TABLE `cmp_visits` ADD KEY i1 (nLoadID,nReportID)"},
    {434, K::Table, u"ALTER TABLE `cmp_dir` ADD KEY i1 (nLoadID,ROWID)"},
    {435, K::Table, u"ALTER TABLE `cmp_clients` ADD KEY i1 (nLoadID,ROWID)"},
    {436, K::Table, u"UPDATE `clientdata` SET cOClientCode=cClientCode"},
    {437, K::Table, u"ALTER TABLE `strtoid` DROP INDEX nGroupID"},
    {438, K::Table, u"ALTER TABLE `strtoid` ADD UNIQUE KEY i88 (nGroupID,cStr,nRegionDataID)"},
    // Only years impossible at the card's entry (or today, without one) become 1900: born after
    // it, or more than a hundred years before it.
    {439, K::Table,
     u"update `clientdata` set nBirthYear=1900 where nBirthYear<=1945 AND nBirthYear<>1900 AND "
     u"YEAR(IFNULL(dEnterDate,CURDATE()))-nBirthYear>100"},
    {440, K::Table,
     u"update `clientdata` set nBirthYear=1900 where nBirthYear>=2007 AND "
     u"nBirthYear>YEAR(IFNULL(dEnterDate,CURDATE()))"},
    {441, K::Table, u"UPDATE `clientdata` SET cOClientCode=cClientCode"},
    {443, K::Table, u"Update `orginfo` set nRecordID=nRecordID*100 where nRecordID<>1"},
    {444, K::Table, u"Update IGNORE `clientdatachanges` SET dDate='1900-01-01' WHERE dDate='0000-00-00'"},
    {445, K::Table, u"Update IGNORE `clientdatachanges` SET dDate='1900-01-01' WHERE ISNULL(dDate)"},
    {446, K::Table, u""},
    {447, K::Table, u"UPDATE `socialstatus` SET nEploymentStatus=99 WHERE nEploymentStatus=0"},
    {448, K::Table, u"UPDATE `socialstatus` SET nPlaceOfLiving=99 WHERE nPlaceOfLiving=0"},
    {449, K::Table, u"UPDATE `socialstatus` SET nLegalProblem=99 WHERE nLegalProblem=0"},
    {450, K::Table, u"UPDATE `socialstatus` SET nEducationLevel=99 WHERE nEducationLevel=0"},
    {451, K::Table, u"DELETE FROM `clientdatachanges` WHERE ISNULL(dDate)"},
    {452, K::Table, u"ALTER TABLE `clientdatachanges` CHANGE dDate dDate DATE NOT NULL"},
    {453, K::Table, u"ALTER TABLE `dailyreport` ADD nProjectID INT NOT NULL"},
    {454, K::Table, u"UPDATE `dailyreport` SET nProjectID=1"},
    {455, K::Table, u"ALTER TABLE `dailyreport` CHANGE nProjectID nProject INT NOT NULL"},
    {456, K::Table,
     u"CREATE TABLE `towns` (ROWID INT NOT NULL,nGroupID INT NOT NULL,cShortName VARCHAR(255) NOT "
     u"NULL,cFullName VARCHAR(255) NOT NULL,PRIMARY KEY (ROWID),UNIQUE KEY cFullName (cFullName)) "
     u"ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci"},
    {457, K::Table, u"ALTER TABLE `dir` ADD nTown INT NOT NULL"},
    {458, K::Table,
     u"UPDATE `clientdata` set cOClientCode='' where UPPER(cClientCode)=UPPER(cOClientCode) AND "
     u"CHAR_LENGTH(cClientCode)=8 and upper( substr(cClientCode,1,3))>'999' and substr(cClientCode,4,2) "
     u"between 1 and 31 and substr(cClientCode,6,2)=(nBirthYear%100) and (case nSex when 1 then 'Ч' when 2 "
     u"then 'Ж' when 3 then 'Т' end)=upper(substr(cClientCode,8,1))"},
    {459, K::Table, u"ALTER TABLE `towns` ADD KEY i1 (nGroupID)"},
    {460, K::Table, u"UPDATE `dir` SET nType=999 WHERE nType=7 AND nDirType=1"},
    {461, K::Table, u"UPDATE `dir` SET nConfigGroup=9999 where nConfigGroup=1004 AND nDirType=3"},
    {462, K::Table, u"UPDATE `dir` SET nType=524289 where nType=196609 AND nDirType=3"},
    {463, K::Table, u"UPDATE `dir` SET nType=524290 where nType=196623 AND nDirType=3"},
    {464, K::Table, u"ALTER TABLE `clientdata` DROP bFromOther"},
    {465, K::Table, u"ALTER TABLE `clientdata` ADD nEtnisiti INT NOT NULL"},
    {466, K::Table,
     u"ALTER TABLE `clientdata` CHANGE nEtnisiti nEthnicity INT NOT NULL, ADD nRelCount INT NOT NULL"},
    {467, K::Table, u""},
    {468, K::Table, u"ALTER TABLE `orginfo` CHANGE nRegionDataID nRegionDataID INT NOT NULL"},
    {469, K::Table, u"ALTER TABLE `dir` CHANGE nRegionDataID nRegionDataID INT NOT NULL DEFAULT 1"},
    // Other organisations' directory rows keep their numbers; only rows without one become local.
    {470, K::Table, u"UPDATE `dir` set nRegionDataID=0 where ISNULL(nRegionDataID)"},
    {471, K::Table, u"ALTER TABLE `dir` CHANGE nRegionDataID nRegionDataID INT NOT NULL DEFAULT 0"},
    {472, K::Table, u"UPDATE `dir` set nRegionDataID=0 where ISNULL(nRegionDataID)"},
    {473, K::Table, u"ALTER TABLE `clientdata` ADD bNewCode TINYINT NOT NULL DEFAULT 0"},
    {474, K::Table,
     u"UPDATE `clientdata` SET bNewCode=1 WHERE CHAR_LENGTH(UPPER(SUBSTRING_INDEX(cClientCode,'`',1)))=8 AND "
     u"SUBSTR(UPPER(SUBSTRING_INDEX(cClientCode,'`',1)),1,3)>'999' AND "
     u"SUBSTR(UPPER(SUBSTRING_INDEX(cClientCode,'`',1)),4,2) BETWEEN 1 AND 31 AND "
     u"SUBSTR(UPPER(SUBSTRING_INDEX(cClientCode,'`',1)),6,2)=(nBirthYear%100) AND (CASE nSex WHEN 1 THEN 'Ч' "
     u"WHEN 2 THEN 'Ж' WHEN 3 THEN 'Т' END)=SUBSTR(UPPER(SUBSTRING_INDEX(cClientCode,'`',1)),8,1)"},
    {475, K::Table, u""},
    {476, K::Table, u"@dailyvisits"},
    {477, K::Table, u"@dailyreport"},
    {478, K::Plain, u""},
    {479, K::Table,
     u"CREATE TABLE `orginf` (ROWID INT NOT NULL,cOrgID VARCHAR(64) NOT NULL,cOrgName VARCHAR(254) NOT "
     u"NULL,cPrjName VARCHAR(254) NOT NULL,cSogName VARCHAR(254) NOT NULL,cCity VARCHAR(254) NOT "
     u"NULL,cRegion VARCHAR(254) NOT NULL,cAddress VARCHAR(254) NOT NULL,cPhone VARCHAR(254) NOT NULL,cEMail "
     u"VARCHAR(254) NOT NULL,cWWW VARCHAR(254) NOT NULL,cBoss VARCHAR(254) NOT NULL,cBossPhone VARCHAR(254) "
     u"NOT NULL,cProjRuk VARCHAR(254) NOT NULL,cProjRukPhone VARCHAR(254) NOT NULL,cDonors VARCHAR(254) NOT "
     u"NULL,cProjectDate VARCHAR(254) NOT NULL,PRIMARY KEY (ROWID),UNIQUE KEY cOrgID (cOrgID)) ENGINE=InnoDB "
     u"DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci"},
    {480, K::Plain, u""},
    {481, K::Plain, u""},
    {482, K::Table, u"ALTER TABLE `orginf` ADD cCloseCode VARCHAR(128) NOT NULL"},
    {483, K::Table, u"ALTER TABLE `orginf` CHANGE ROWID nRegionDataID INT NOT NULL"},
    {484, K::Table, u"ALTER TABLE `orginf` CHANGE nRegionDataID ROWID INT NOT NULL"},
    {485, K::Table, u"ALTER TABLE `clientdata` ADD nMarital INT NOT NULL"},
    {486, K::Table, u"ALTER TABLE `clientdata` ADD nChildCount INT NOT NULL"},
    // A client without a birth date keeps the year it has.
    {487, K::Table, u"UPDATE `clientdata` SET nBirthYear=YEAR(dBirthDate) WHERE NOT ISNULL(dBirthDate)"},
    {488, K::Table, u"ALTER TABLE `clientdata` ADD nAidsCenterYear INT, DROP nChildCount, DROP nMarital"},
    {489, K::Table,
     u"ALTER TABLE `clientdatachanges` ADD nChildCount INT NOT NULL, ADD nMarital INT NOT NULL"},
    {490, K::Table, u"ALTER TABLE `clientdata` DROP nRelCount"},
    {491, K::Table, u"ALTER TABLE `clientdatachanges` ADD nRelCount INT NOT NULL"},
    {492, K::Table, u"ALTER TABLE `clientdatachanges` ADD bOnART INT NOT NULL"},
    {493, K::Table,
     u"CREATE TABLE `relat` (nMainID INT NOT NULL,nSubID INT NOT NULL,KEY nMainID (nMainID,nSubID),KEY "
     u"nSubID (nSubID)) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci"},
    {494, K::Table, u"ALTER TABLE `relat` ADD nRegionDataID INT NOT NULL DEFAULT 0"},
    {495, K::Table, u"ALTER TABLE `clientdata` CHANGE nAidsCenterYear dAIDSCenterDate DATE NOT NULL"},
    {496, K::Table, u"ALTER TABLE `trainingssubdata` ADD nStuff INT, ADD nOther INT"},
    // One table, so the assignments go left to right and the participant moves before the
    // client column is emptied.
    {497, K::Table,
     u"UPDATE `trainingssubdata` SET nStuff=nClientID,nClientID=NULL WHERE NOT ISNULL(nClientID) AND "
     u"nTrainingID IN (SELECT ROWID FROM traininglist WHERE nForType=2)"},
    {498, K::Table,
     u"UPDATE `trainingssubdata` SET nOther=nClientID,nClientID=NULL WHERE NOT ISNULL(nClientID) AND "
     u"nTrainingID IN (SELECT ROWID FROM traininglist WHERE nForType<>1)"},
    {499, K::Table, u"ALTER TABLE `dir` CHANGE nConfigGroup nConfigGroup INT NOT NULL DEFAULT 0"},
    {500, K::Table, u"ALTER TABLE `orginf` ADD dLastLoadDate DATE NOT NULL"},
    {501, K::Table, u"ALTER TABLE `orginf` ADD dLastReportDate DATE NOT NULL"},
    {502, K::Table, u"ALTER TABLE `drugusedata` ADD nDrugDepTr INT NOT NULL"},
    {503, K::Table, u"ALTER TABLE `clientdata` ADD dLastVisitDate DATE, ADD KEY i21102 (dLastVisitDate)"},
    {504, K::Table,
     u"update `clientdata`,(SELECT dv.nClientID,max(dDate) as dDate FROM dailyreport as dr join dailyvisits "
     u"as dv on dv.nReportID=dr.rowid group by nClientID) as t1 SET clientdata.dLastVisitDate=t1.dDate where "
     u"clientdata.ROWID=t1.nClientID"},
    {505, K::Table, u"ALTER TABLE `clientdata` ADD nReligion INT NOT NULL"},
    {506, K::Table, u"ALTER TABLE `drugusedata` ADD bReintegration TINYINT NOT NULL"},
    {507, K::Table, u"ALTER TABLE `clientdata` ADD nClinic INT"},
    {508, K::Table,
     u"ALTER TABLE `clientdatachanges` ADD nRelC_Male INT NOT NULL, ADD nRelC_Female INT NOT NULL, ADD "
     u"nRelC_Trans INT NOT NULL"},
    {509, K::Table, u"UPDATE `clientdatachanges` SET nRelC_Male=nRelCount"},
    {510, K::Table, u"ALTER TABLE `clientdatachanges` DROP nRelCount"},
};

} // namespace

// Gives callers a read-only view of all the steps in table order, with the empty and "@" entries
// included, so the caller has to act on the kind and recognise those texts itself. Nothing is
// filtered, sorted or run here. The view owns nothing and needs no release; it stays valid for the
// whole run because the table has static storage. Numbers can go back within the span (424 is
// followed by 423), so a binary search by number has no sorted order to rely on.
std::span<const SchemaStep> RegisterSchemaSteps() {
    // The array converts to a span that takes its length from the array type, so a step appended
    // to the table is included without a count to update. No entry is copied. The table is in an
    // unnamed namespace, so other source files can reach it by name only through this function.
    return kSteps;
}
