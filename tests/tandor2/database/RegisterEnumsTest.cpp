/*
 * Checks the register's fixed lists of coded values: ids, names, titles, modes, order and the
 * extra texts some of them carry. A table of cases drives the common checks over the lists, and
 * separate tests cover filling order, material groups and the reading of stored values as text.
 * The lists live as long as the process and are shared between tests. Retitling the material
 * groups changes such a shared list, so a test that needs the group titles calls it itself.
 */
#include "tandor2/database/RegisterEnums.h"

#include "pelmarlib/core/BuiltinEnums.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One expected item of a list. The key belongs to the title alone, so titles that are equal in
// different lists, such as "Нет данных", have the same key.
struct ItemCase {
    LONG id;
    const char16_t* name;
    const char16_t* title;
    const char* key; // the message key the title is translated under
};

// What is expected of one list. The samples need not be complete; count is what catches an item
// added or lost between them.
struct EnumCase {
    const char* list;
    // A plain function pointer, so the lambdas below must not capture anything. The list is
    // fetched when the test calls it, not while the table of cases is built.
    CEnum2* (*get)();
    ENUMMODE mode;
    int count;
    std::vector<ItemCase> samples;
};

// The holders have different list types. Returning the base pointer gives the lambdas one return
// type, so they fit the same function pointer.
template <class T> CEnum2* Of(CxObjAutoAlloc<T>& holder) {
    return holder.Get();
}

// Titles that differ in signs alone share the readable part of the key and are told apart by its
// number: "Результат +" and "Результат -" both start with msgGen_rezul_tat, followed by 1834716353
// and 2076694026.
std::vector<EnumCase> Cases() {
    return {
        {"DrugDepTr",
         [] { return Of(g_pDrugDepTr); },
         emNumber,
         3,
         {{1, u"Inpatient", u"стационарная помощь", "msgGen_stacionarn_1796392317"},
          {999999, u"NA", u"Нет данных", "msgGen_net_dannyh_1982364112"}}},
        {"Sex",
         [] { return Of(g_pSex); },
         emNumber,
         5,
         {{1, u"Male", u"Мужской", "msgGen_mujskoyi_566743875"},
          {3, u"Trans", u"Трансгендер", "msgGen_transgende_1464018538"},
          {9, u"None", u"Неизвестно", "msgGen_neizvestno_387508490"}}},
        {"PubType",
         [] { return Of(g_pPubType); },
         emNumber,
         4,
         {{1, u"Pereodical", u"Периодическое издание", "msgGen_periodiches_806585825"},
          {999, u"Other", u"Другие", "msgGen_drugie_171906559"}}},
        {"BookAUID",
         [] { return Of(g_pBookAUID); },
         emBit,
         11,
         {{1, u"IDU", u"ПИН", "msgGen_pin_2092635356"},
          {1024, u"Transgender", u"Трансгендер", "msgGen_transgende_1464018538"}}},
        {"IndRefer",
         [] { return Of(g_pIndRefer); },
         emBit,
         4,
         {{1, u"Counselling", u"Консультация", "msgGen_konsul_tac_199281807"},
          {8, u"Support_service", u"Услуги поддержки", "msgGen_uslugi_pod_1644688470"}}},
        {"LivingPlaceEnum",
         [] { return Of(g_pLivingPlaceEnum); },
         emNumber,
         4,
         {{1, u"NoPlaceOfLiving", u"Нет места жительства", "msgGen_net_mesta_1003342615"},
          {99, u"NoDataLivingPlace", u"Нет данных", "msgGen_net_dannyh_1982364112"}}},
        {"EducationLevelEnum",
         [] { return Of(g_pEducationLevelEnum); },
         emNumber,
         9,
         {{1, u"UncompletedEducation", u"Незаконченное", "msgGen_nezakonchen_1706961519"},
          {11, u"Literate", u"Умеет читать, нет образования", "msgGen_umeet_chita_328796129"}}},
        {"LegalProblemsEnum",
         [] { return Of(g_pLegalProblemsEnum); },
         emNumber,
         4,
         {{1, u"Unpunished", u"Несудимый", "msgGen_nesudimyyi_1967637192"},
          {99, u"LegalNoData", u"Нет данных", "msgGen_net_dannyh_1982364112"}}},
        {"CondYesNoNosex",
         [] { return Of(g_pCondYesNoNosex); },
         emNumber,
         4,
         {{1, u"Yes", u"Да", "msgGen_da_1313202893"},
          {99, u"NoData", u"Нет данных", "msgGen_net_dannyh_1982364112"}}},
        {"LastSexual",
         [] { return Of(g_pLastSexual); },
         emNumber,
         5,
         {{1, u"Regual", u"Постоянный", "msgGen_postoyannyyi_359751109"},
          {99, u"NoData", u"Нет данных", "msgGen_net_dannyh_1982364112"}}},
        {"LastInjectionWith",
         [] { return Of(g_pLastInjectionWith); },
         emNumber,
         6,
         {{1, u"New", u"Новый шприц", "msgGen_novyyi_shpri_1910391499"},
          {100, u"DoNotAssume", u"Не употребляет", "msgGen_ne_upotreb_1851891768"}}},
        {"DesinfectionWay",
         [] { return Of(g_pDesinfectionWay); },
         emNumber,
         7,
         {{1, u"WaterWashing", u"Промывание водой", "msgGen_promyvanie_877151974"},
          {100, u"DoNotAssume", u"Не употребляет", "msgGen_ne_upotreb_1851891768"}}},
        {"MainRouteEnum",
         [] { return Of(g_pMainRouteEnum); },
         emBit,
         4,
         {{1, u"Injection", u"Инъекции", "msgGen_in_ekcii_891909252"},
          {8, u"Smoke", u"Курение/вдыхание", "msgGen_kurenie_vd_690910608"}}},
        {"ProdType",
         [] { return Of(g_pProdType); },
         emNumber,
         2,
         {{1, u"HomeMade", u"Кустарный", "msgGen_kustarnyyi_21100431"},
          {2, u"Pharmaceutical", u"Фармацевтический", "msgGen_farmacevti_1589849771"}}},
        {"NodeType",
         [] { return Of(g_pNodeType); },
         emNumber,
         21,
         {{1, u"Mobile", u"Мобильный", "msgGen_mobil_nyyi_1836095845"},
          {6, u"DIC", u"Комьюнити-центр", "msgGen_kom_yuniti_933037963"},
          {268369920, u"TypeMask", u"TypeMask", "msgGen_typemask_1767371075"}}},
        {"DiseaseStates",
         [] { return Of(g_pDiseaseStates); },
         emBit,
         4,
         {{1, u"SomeTime", u"Проверялся когда либо", "msgGen_proveryalsya_1968608266"},
          {8, u"KnowNegative", u"Знает, -", "msgGen_znaet_1277500610"}}},
        {"UseFreqEnum",
         [] { return Of(g_pUseFreqEnum); },
         emNumber,
         5,
         {{1, u"TimeToTime", u"Время от времени", "msgGen_vremya_ot_v_565031081"},
          {5, u"FewTimesInDay", u"Несколько раз в день", "msgGen_neskol_ko_1671086408"}}},
        {"SocOtherReg",
         [] { return Of(g_pSocOtherReg); },
         emBit,
         4,
         {{1, u"Aids", u"в СПИД-центре", "msgGen_v_spid_cen_1207271852"},
          {8, u"Derm", u"в дерматовенерологическом", "msgGen_v_dermatov_18596286"}}},
        {"MaterialType",
         [] { return Of(g_pMaterialType); },
         emNumber,
         50,
         {{268369920, u"TypeMask", u"Маска", "msgGen_maska_1943710970"},
          {65537, u"Syr1ml", u"Шприц 1мл", "msgGen_shpric_1ml_179527936"},
          {131072, u"NeedleGroup", u"Иглы", "msgGen_igly_1359186241"},
          {267386880, u"Training", u"Тренинги", "msgGen_treningi_1160053297"}}},
        {"Eployment",
         [] { return Of(g_pEployment); },
         emNumber,
         8,
         {{1, u"PermanentJob", u"Постоянная работа", "msgGen_postoyannaya_1034527555"},
          {99, u"NoDataEmployment", u"Нет данных", "msgGen_net_dannyh_1982364112"}}},
        {"Diseases",
         [] { return Of(g_pDiseases); },
         emNumber,
         5,
         {{1, u"HIVAIDS", u"ВИЧ/СПИД", "msgGen_vich_spid_1976078051"},
          {5, u"HIPB", u"Гепатит B", "msgGen_gepatit_b_705297392"}}},
        {"ConsAndDir",
         [] { return Of(g_pConsAndDir); },
         emBit,
         10,
         {{1, u"ByCode", u"Учет по коду", "msgGen_uchet_po_ko_2093831763"},
          {64, u"ResultPos", u"Результат +", "msgGen_rezul_tat_1834716353"},
          {256, u"ResultNDisc", u"Не сказал", "msgGen_ne_skazal_80918763"},
          {512, u"SimpleCount", u"Бит для количества - в Compact3 - для BITOR nBits",
           "msgGen_bit_dlya_ko_1283461840"}}},
        {"TestResults",
         [] { return Of(g_pTestResults); },
         emBit,
         3,
         {{64, u"ResultPos", u"Результат +", "msgGen_rezul_tat_1834716353"},
          {128, u"ResultNeg", u"Результат -", "msgGen_rezul_tat_2076694026"},
          {256, u"ResultNDisc", u"Не сказал", "msgGen_ne_skazal_80918763"}}},
        {"YearEnterMode",
         [] { return Of(g_pYearEnterMode); },
         emNumber,
         2,
         {{1, u"StartComaAge", u"Считать число начинающееся на «+», «.» или «,» возрастом, иначе – годом.",
           "msgGen_schitat_chi_1116406191"},
          {2, u"Less100Age", u"Считать число меньше 100 возрастом, если больше – годом",
           "msgGen_schitat_chi_2010706015"}}},
        {"OrgInfoFields",
         [] { return Of(g_pOrgInfoFields); },
         emNumber,
         16,
         {{1, u"cOrgID", u"Идентификатор организации.", "msgGen_identifika_289089990"},
          {550, u"cRegion", u"Область", "msgGen_oblast_1940545686"},
          {1500, u"cProjectDate", u"Дата начала и окончания проекта", "msgGen_data_nachal_1947756495"}}},
        {"TrainingFor",
         [] { return Of(g_pTrainingFor); },
         emNumber,
         11,
         {{1, u"Clients", u"для клиентов проекта", "msgGen_dlya_klient_1522081680"},
          {1000, u"GroupByTopic", u"по теме", "msgGen_po_teme_619067910"}}},
    };
}

TEST(RegisterEnumsTest, ListsHoldTheirIdsNamesTitlesAndModes) {
    for (const EnumCase& c : Cases()) {
        SCOPED_TRACE(c.list);
        CEnum2* list = c.get();
        ASSERT_NE(list, nullptr);
        // A second call must give the same object, since fields and tests compare lists by
        // address.
        EXPECT_EQ(list, c.get()) << "one object per process";
        EXPECT_EQ(list->GetEnumMode(), c.mode);
        EXPECT_EQ(list->GetCount_sEnum2(), c.count);
        for (const ItemCase& item : c.samples) {
            SCOPED_TRACE(item.id);
            const sEnum2* found = list->Lookup_sEnum2(item.id);
            // Ends the test rather than reading through a null pointer when an id is missing; the
            // traces name the list and the id.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Name, CString(item.name));
            EXPECT_EQ(found->Title, CString(item.title));
            EXPECT_EQ(GenerateMessageKey(item.title).ToUtf8(), item.key);
        }
        if (c.mode == emBit) {
            // A set of bits: every id is a single bit.
            for (POSITION pos = list->InitScan_sEnum2(); list->ScanNext_sEnum2(pos);) {
                const LONG id = list->Current_sEnum2(pos)->ID;
                // id & (id - 1) clears the lowest set bit, so the result is 0 for a single bit: 8
                // & 7 is 0, while 12 & 11 is 8. Zero would pass that test too and is ruled out by
                // id > 0.
                EXPECT_TRUE(id > 0 && (id & (id - 1)) == 0) << id;
            }
        }
    }
}

// The order in which items were added is kept apart from their ids, so a sorted list would fail
// here.
TEST(RegisterEnumsTest, ListsKeepTheirFillingOrder) {
    // Generic because the lists have different item types; it reads nothing but the ID of each
    // entry.
    auto ids = [](auto* list) {
        std::vector<LONG> out;
        auto* ordered = list->GetOriginalOrderedArray();
        for (int i = 0; i < ordered->GetSize(); ++i)
            out.push_back(ordered->GetAt(i)->ID);
        return out;
    };
    const std::vector<LONG> nodes = ids(g_pNodeType.Get());
    // At least seven entries are needed before the first seven can be copied out.
    ASSERT_GE(nodes.size(), 7u);
    // Id 3 comes after 8, which shows that the order is that of filling and not of the numbers.
    EXPECT_EQ(std::vector<LONG>(nodes.begin(), nodes.begin() + 7), (std::vector<LONG>{1, 2, 4, 8, 3, 6, 7}));
    const std::vector<LONG> education = ids(g_pEducationLevelEnum.Get());
    ASSERT_EQ(education.size(), 9u);
    // The sixth entry is identified by its title. Three more follow it, so "Нет данных" is not
    // moved to the end of the list.
    EXPECT_EQ(g_pEducationLevelEnum.Get()->IDToString(static_cast<int>(education[5])),
              CString(u"Нет данных"));
    EXPECT_EQ(std::vector<LONG>(education.end() - 3, education.end()), (std::vector<LONG>{6, 10, 11}));
}

TEST(RegisterEnumsTest, MaterialTypesCarryTheirGroups) {
    xMaterialType* types = g_pMaterialType.Get();
    const sMaterialType* mask = types->Lookup(mtGroupMask);
    ASSERT_NE(mask, nullptr);
    // The mask is an entry of the list itself but belongs to no group, which its group 0 says.
    EXPECT_EQ(mask->Group, 0);
    EXPECT_EQ(mask->note, CString(u"Маску не менять! Она привязана к отчетам"));
    // Most codes here give their group by masking: 0x10FFF becomes 0x10000, and a group's own code
    // such as 0x20000 stays as it is. 0x30003 and 0x30010 would mask to 0x30000 but carry 0x90000,
    // so the group has to be read from the item and cannot be computed from the code.
    struct {
        LONG code;
        LONG group;
    } const cases[] = {{0x10001, 0x10000}, {0x10FFF, 0x10000}, {0x20000, 0x20000}, {0x30003, 0x90000},
                       {0x30010, 0x90000}, {0x40000, 0x40000}, {0x70000, 0x70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const sMaterialType* item = types->Lookup(c.code);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Group, c.group);
        EXPECT_TRUE(item->note.IsEmpty());
    }
    // Every group but the medicaments is the code masked.
    for (POSITION pos = types->InitScan(); types->ScanNext(pos);) {
        const sMaterialType* item = types->Current(pos);
        // The mask entry is left out because masking it gives the mask again while its group is 0.
        // The medicaments are left out because their group is assigned by hand.
        if (item->ID != mtGroupMask && item->Group != 0x90000) {
            EXPECT_EQ(item->ID & mtGroupMask, item->Group) << item->ID;
        }
    }
}

TEST(RegisterEnumsTest, SmallListsCarryTheirExtraTexts) {
    // Texts with a dictionary context show the part before the tilde; the key is that of the whole.
    const sEnum2* referred = g_pConsAndDir.Get()->Lookup_sEnum2(2);
    ASSERT_NE(referred, nullptr);
    EXPECT_EQ(referred->Name, CString(u"Referrals"));
    EXPECT_EQ(referred->Title, CString(u"Направлен"));
    // The key is made from the text with its context, so the same word with another context gets a
    // key of its own.
    EXPECT_EQ(GenerateMessageKey(u"Направлен~couns").ToUtf8(), "msgGen_napravlen_2066048532");
    EXPECT_EQ(CString(g_pConsAndDir.Get()->IDToString(32)), CString(u"Получил лечение"));
    // The year modes' descriptions are their button texts.
    EXPECT_EQ(g_pYearEnterMode.Get()->Lookup(1)->Desc, CString(u"+"));
    EXPECT_EQ(g_pYearEnterMode.Get()->Lookup(2)->Desc, CString(u"-"));
    // The sign leaves nothing for the readable part of the key, hence the two underscores in a
    // row; the number alone identifies the text.
    EXPECT_EQ(GenerateMessageKey(u"+").ToUtf8(), "msgGen__2126386893");
    // Only the organisation's id is marked.
    xOrgInfoFields* fields = g_pOrgInfoFields.Get();
    EXPECT_EQ(fields->Lookup(1)->note, CString(u"Yes"));
    for (POSITION pos = fields->InitScan(); fields->ScanNext(pos);) {
        const sOrgInfoFields* item = fields->Current(pos);
        // The id that carries the mark was checked just above, so the scan skips it and expects an
        // empty note on the rest.
        if (item->ID != 1) {
            EXPECT_TRUE(item->note.IsEmpty()) << item->ID;
        }
    }
}

// Retitling runs twice because the list is shared in the process and may have been retitled by
// another test already; a repeated call must leave the same titles.
TEST(RegisterEnumsTest, MaterialGroupsShowTheTitleOfTheirGroup) {
    RetitleMaterialGroups();
    RetitleMaterialGroups();
    xMaterialType* groups = g_pMaterialGroup.Get();
    // 0x30002 and 0x30003 share the masked code 0x30000 yet show different titles, since the title
    // follows the item's group. A group's own code, such as 0x10000, shows its own title, and so
    // does the mask.
    const struct {
        LONG code;
        const char16_t* title;
    } cases[] = {{0x10001, u"Шприцы"},    {0x10000, u"Шприцы"},       {0x30003, u"Медикаменты"},
                 {0x30002, u"Прочее"},    {0x80002, u"Презервативы"}, {mtGroupMask, u"Маска"},
                 {0xFF00000, u"Тренинги"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_NE(groups->Lookup(c.code), nullptr);
        EXPECT_EQ(groups->Lookup(c.code)->Title, CString(c.title));
    }
    // The group list has an entry for each type code, not one for each group, so any stored type
    // can be looked up in it directly.
    EXPECT_EQ(groups->GetCount_sEnum2(), g_pMaterialType.Get()->GetCount_sEnum2());
    // The type list itself keeps its own titles.
    EXPECT_EQ(g_pMaterialType.Get()->Lookup(0x30003)->Title, CString(u"Хлоргексидин"));
    EXPECT_EQ(CString(groups->IDToString(0x30003)), CString(u"Медикаменты"));
}

TEST(RegisterEnumsTest, StoredValuesReadAsTitles) {
    CString text;
    // The stored value is 9, two bits of a bit list, and reads as both titles joined by a comma.
    g_pMainRouteEnum.Get()->IDToString(static_cast<DWORD>(1 | 8), text);
    EXPECT_EQ(text, CString(u"Инъекции, Курение/вдыхание"));
    // The list has no item 7, so the fallback text passed in is returned.
    EXPECT_EQ(CString(g_pSex.Get()->IDToString(7, u"")), CString(u""));
    // Zero is an id of this list, so its title is given and the fallback "?" is not used. Treating
    // 0 as "not filled in" would lose the answer.
    EXPECT_EQ(CString(g_pCondYesNoNosex.Get()->IDToString(0, u"?")), CString(u"Нет")) << "0 is an answer";
}

} // namespace
