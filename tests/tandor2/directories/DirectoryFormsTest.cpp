// The directory edit forms opened from their tabs: one form per row, the directory code and the
// folder and organisation columns through a save, a row of another directory shown read-only; the
// materials form's kinds and pages; the contents of groups and packs; the plain forms' bindings.

#include <memory>

#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/Pack.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/directories/CDDirForms.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/directories/CDDirMatGroup.h"
#include "tandor2/directories/CDDirMatPackArray.h"
#include "tests/tandor2/directories/DirectoriesFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace directoriestest;

// Adds what the form tests need beyond opening and saving: pictures of the main window, the ticks
// of the group grid and the stored text of a pack.
class DirectoryFormsTest : public DirectoriesFixture {
protected:
    std::string PngPath(const char* name) {
        return (journalstest::OutputFolder() / (std::string("tandor2-") + name + ".png")).string();
    }
    // Checks the drawn window before writing the picture. The result tells only whether the file
    // was saved; drawing faults are reported by the check itself.
    bool Picture(CxSQLEditForm* form, const char* name) {
        FillClient(form->GetParentFrame());
        ExpectDrawnWindowSound(main->m_hWnd);
        return platform::SaveTopLevelWindowPng(main->m_hWnd, PngPath(name).c_str());
    }
    // The tick of a group row as the grid stores it.
    static std::string Cell(CGridCtrl& grid, int nRow) {
        // Column 1 holds the tick and column 0 the type's name. SaveCell gives the value that
        // would be stored, "0" or "1", and not a drawn text.
        CxString value;
        grid.SaveCell(nRow, 1, value, nullptr);
        return CString(value).ToUtf8();
    }
    static CString PackText(std::initializer_list<int> ids) {
        // Makes the text that a pack row holds in cOtherInfo, in the order of the ids given.
        CDDirMatPackArray pack;
        for (int id : ids)
            pack.Add(id);
        CString text;
        pack.Pack(text);
        return text;
    }
};

// Every form over a valid row of its directory: the form is found again for the row, a save writes the
// code and leaves the folder and organisation columns and those the form does not show, and a row of
// another directory opens read-only with the warning and is never written.
TEST_F(DirectoryFormsTest, EveryFormKeepsItsRowInItsDirectory) {
    struct Case {
        const char* name;
        CRuntimeClass* pTab;
        const char16_t* values; // nDirType .. bHidden without the flat code
    };
    // The rows lie in folder 5 and carry region 2, so a save that resets either column is noticed.
    // The 77 in nUsluga of the staff row is there for the same reason. The "@" stands for the flat
    // code.
    const Case cases[] = {
        {"materials", RUNTIME_CLASS(CJDirectoriesTab_Mat), u"3,'Шприц',65537,5,0,2,@,0,0,0,0,0,'',0"},
        {"service points", RUNTIME_CLASS(CJDirectoriesTab_Posh), u"1,'Пункт',2,5,0,2,@,0,0,0,1,0,'',0"},
        {"drugs", RUNTIME_CLASS(CJDirectoriesTab_Drug), u"4,'Героин',1,5,0,2,@,0,1,1,0,0,'',0"},
        {"packs", RUNTIME_CLASS(CJDirectoriesTab_MatPack), u"11,'Пакет',0,5,0,2,@,0,0,0,0,0,'',0"},
        {"staff", RUNTIME_CLASS(CJDirectoriesTab_Soc), u"2,'Иванова',0,5,0,2,@,3,0,0,0,77,'',0"},
        {"funding sources", RUNTIME_CLASS(CJDirectoriesTab_Donors), u"12,'Фонд',0,5,0,2,@,7,0,0,0,0,'',0"},
        {"material groups", RUNTIME_CLASS(CJDirectoriesTab_MatGroup),
         u"10,'Группа',0,5,0,2,@,0,0,0,0,0,'',0"},
    };
    // The folder the rows lie in, with a fixed id, since the values above name it as 5.
    Run(u"INSERT INTO dir (ROWID,nDirType,cString,bIsFolder,nGroupID) VALUES (5,3,'Папка',1,0)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString values(c.values);
        // Puts a new quoted code in for each row, as two rows may not share one.
        values.Replace(u"@", Flat());
        const int id = AddDir(values);
        // Read before the form is opened, so the comparison after the save covers whatever the
        // opening and the save do to these columns.
        const std::string kept = Row(id, "nGroupID,bIsFolder,nRegionDataID,cFlatCode,nUsluga");
        auto* form = Open<CDDirForm>(c.pTab, eaChangeRecord, id);
        ASSERT_NE(form, nullptr) << Errors();
        EXPECT_FALSE(form->isReadOnly()) << Errors();
        // Asked again, the open form comes forward; no second one is made.
        EXPECT_EQ(Open<CDDirForm>(c.pTab, eaChangeRecord, id), nullptr);
        EXPECT_EQ(Documents(form->GetRuntimeClass()).size(), 1u);
        // Damages the code while the form is open. If the save left nDirType alone, the 0 would
        // stay, so the check below proves that the form writes its own code.
        Run(u"UPDATE dir SET nDirType=0 WHERE ROWID=" + CString::FromUtf8(std::to_string(id)));
        ASSERT_EQ(Save(form), 1) << Errors();
        CString sql;
        sql.Format(u"SELECT nDirType FROM dir WHERE ROWID=%d", id);
        const std::string code = Value(sql);
        // The expected code is the text before the first comma of the values, for example "11" for
        // the packs.
        EXPECT_EQ(code, values.Left(values.Find(u',')).ToUtf8());
        EXPECT_EQ(Row(id, "nGroupID,bIsFolder,nRegionDataID,cFlatCode,nUsluga"), kept);

        // The same row moved into another directory.
        Run(u"UPDATE dir SET nDirType=99 WHERE ROWID=" + CString::FromUtf8(std::to_string(id)));
        // Save has closed the first form, so this opening makes a new one and reads the changed
        // code.
        form = Open<CDDirForm>(c.pTab, eaChangeRecord, id);
        ASSERT_NE(form, nullptr);
        // The opening shows what was collected in a balloon; a load tells it again.
        app.ClearErrors();
        // Loads the row into the controls again, which repeats the warning after the errors were
        // cleared.
        form->UpdateData(FALSE);
        const std::string warning = Errors();
        EXPECT_NE(warning.find("Внимание! Редактируется справочник не того типа!"), std::string::npos)
            << warning;
        EXPECT_TRUE(form->isReadOnly());
        EXPECT_EQ(form->Apply(), 0);
        // The query still reads the same row's code: 99 shows that the refused apply wrote
        // nothing.
        EXPECT_EQ(Value(sql), "99");
        Close(form);
    }
}

TEST_F(DirectoryFormsTest, AMaterialTypeOpensTheKindItBelongsTo) {
    struct Case {
        LONG nType;
        UINT nButton;
    };
    // The upper 16 bits give the kind and the lower ones the type in it: 0x20003 is type 3 of the
    // needles. Kind 3 is split by single types, so 8 and 0xB are medicaments while 9 and 0xC
    // between and after them are not. 0x80000 has no type, and 0x200001 has 0x20 above and not the
    // 2 of the needles, so neither gets a button.
    const Case cases[] = {
        {0x10001, IDC_KIND_SYRINGES},
        {0x10FFF, IDC_KIND_SYRINGES},
        {0x20003, IDC_KIND_NEEDLES},
        {0x80001, IDC_KIND_CONDOMS},
        {0x80002, IDC_KIND_CONDOMS},
        {0x30003, IDC_KIND_MEDICAMENTS},
        {0x30008, IDC_KIND_MEDICAMENTS},
        {0x3000B, IDC_KIND_MEDICAMENTS},
        {0x30010, IDC_KIND_MEDICAMENTS},
        {0x30009, IDC_KIND_OTHER},
        {0x30002, IDC_KIND_OTHER},
        {0x3000C, IDC_KIND_OTHER},
        {0x30011, IDC_KIND_OTHER},
        {0x40FFF, IDC_KIND_SERVICES},
        {0x50005, IDC_KIND_BOOKLETS},
        {0x60002, IDC_KIND_BACK},
        {0x70FFF, IDC_KIND_CONSULTATIONS},
        {0x90000, 0},
        {0x80000, 0},
        {0x200001, 0},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialKindButton(c.nType), c.nButton) << std::hex << c.nType;

    // Through the form: the page of the kind is shown; a type of no kind shows none and a save asks.
    const int other = AddDir(u"3,'Салфетки',196617,0,0,0,NULL,0,0,0,0,0,'',0");
    // 196617 is 0x30009, one of the types of kind 3 that belong to the other materials.
    auto* form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, other);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GetShownPage() != nullptr &&
                form->GetShownPage()->IsKindOf(RUNTIME_CLASS(CDDirMatOther)));
    EXPECT_EQ(form->IsDlgButtonChecked(IDC_KIND_OTHER), static_cast<UINT>(BST_CHECKED));
    Close(form);
    const int none = AddDir(u"3,'Медикамент',589824,0,0,0,NULL,0,0,0,0,0,'',0");
    // 589824 is 0x90000, which has no button in the table above.
    form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, none);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetShownPage(), nullptr);
    app.ClearErrors();
    // The refused form stays open and has to be closed by hand before the same row is opened again
    // for removal.
    EXPECT_EQ(form->Apply(), 0);
    EXPECT_NE(Errors().find("Необходимо указать тип материала или услуги"), std::string::npos);
    Close(form);
    // Removing needs no kind.
    form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaRemoveRecord, none);
    // The same row whose save was refused: its missing kind must not keep it from being removed.
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Save(form), 1) << Errors();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dir WHERE cString='Медикамент'"), "0");
}

// A booklet changed into a syringe keeps no booklet columns; the rest of the row stays.
// A new row is inserted whole: the kind columns the page leaves alone stay empty, and the
// configuration group, which takes no NULL, is 0.
TEST_F(DirectoryFormsTest, ANewMaterialOfAPageKindIsStored) {
    // The row text holds nType, nPubType, nCircul, nConfigGroup and nDirType, in the order asked
    // for at the end of the test.
    struct Case {
        UINT nKind;
        UINT nChoice;
        const char16_t* name;
        const char* row;
    };
    // 65538 is 0x10002, a syringe; 131075 is 0x20003, a needle; 196617 is 0x30009, another
    // material. Each is what the one chosen button of the page gives.
    const Case cases[] = {
        {IDC_KIND_SYRINGES, 5120, u"Шприц новый", "65538|NULL|NULL|0|3"},
        {IDC_KIND_NEEDLES, 5132, u"Иголка новая", "131075|NULL|NULL|0|3"},
        {IDC_KIND_OTHER, 5135, u"Салфетка новая", "196617|NULL|NULL|0|3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto* form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaAddRecord, -1);
        // The add action has no row yet, so it is opened with -1 in place of an id.
        ASSERT_NE(form, nullptr);
        SetText(form, IDC_DIR_NAME, c.name);
        // The form shows no page until a kind is chosen, so this click must come before the choice
        // below.
        Click(form, c.nKind);
        ASSERT_NE(form->GetShownPage(), nullptr);
        // The choice is a button of the page and not of the form, so it is set through the shown
        // page.
        form->GetShownPage()->CheckDlgButton(c.nChoice, BST_CHECKED);
        ASSERT_EQ(Save(form), 1) << Errors();
        // The id of the new row is not known to the test, so it is looked up by the name, which
        // differs in each case.
        const std::string id = Value(u"SELECT ROWID FROM dir WHERE cString='" + CString(c.name) + u"'");
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(Row(std::stoi(id), "nType,nPubType,nCircul,nConfigGroup,nDirType"), c.row);
    }
}

TEST_F(DirectoryFormsTest, SwitchingKindsClearsTheColumnsOfTheOtherKinds) {
    // The booklet row names this funding source in nDonorID, a column that must outlive the change
    // of kind.
    const int donor = AddDir(u"12,'Фонд',0,0,0,0,NULL,7,0,0,0,0,'',0");
    // Has an insert of its own because AddDir leaves out the booklet columns nPubType, nAuditory
    // and nCircul and the order columns. 327685 is 0x50005, a booklet.
    const int booklet = Insert(u"INSERT INTO dir (nDirType,cString,nType,nPubType,nAuditory,nCircul,nGroupID,"
                               u"nRegionDataID,cFlatCode,nOrder,nSortCode,nDonorID) VALUES "
                               u"(3,'Буклет',327685,2,5,1000,4,3,'00042',8,9," +
                               CString::FromUtf8(std::to_string(donor)) + u")");
    auto* form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, booklet);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->GetShownPage() != nullptr &&
                form->GetShownPage()->IsKindOf(RUNTIME_CLASS(CDDirMatBook)));
    EXPECT_TRUE(Picture(form, "dirmat-booklet"));
    // Click only sets its own button, so the booklets' button is cleared by hand; otherwise two
    // kinds would be ticked at once.
    form->CheckDlgButton(IDC_KIND_BOOKLETS, BST_UNCHECKED);
    Click(form, IDC_KIND_SYRINGES);
    CDDirMatBase* page = form->GetShownPage();
    ASSERT_TRUE(page != nullptr && page->IsKindOf(RUNTIME_CLASS(CDDirMatSyr)));
    // A syringe page with nothing chosen refuses the save.
    EXPECT_EQ(form->Apply(), 0);
    // The refused apply has left the form and its page in place, so the missing choice can be made
    // on the same objects.
    page->CheckDlgButton(5120, BST_CHECKED);
    ASSERT_EQ(Save(form), 1) << Errors();
    // The booklet's 2, 5 and 1000 are now NULL. The configuration group becomes 0 instead, as that
    // column takes no NULL.
    EXPECT_EQ(Row(booklet, "nType,nPubType,nAuditory,nCircul,nSpecFlags,nConfigGroup"),
              "65538|NULL|NULL|NULL|NULL|0");
    // These columns belong to no kind: folder, region, codes, order and funding source keep the
    // inserted values.
    EXPECT_EQ(Row(booklet, "nGroupID,nRegionDataID,cFlatCode,nOrder,nSortCode,nDonorID,nDirType"),
              "4|3|00042|8|9|" + std::to_string(donor) + "|3");
}

TEST_F(DirectoryFormsTest, TheFixedCodesOfTheBookletServiceAndConsultationPages) {
    // A booklet row of another booklet code stores the booklets' code.
    const int booklet = AddDir(u"3,'Листовка',327681,0,0,0,NULL,0,0,0,0,0,'',0");
    // AddDir does not name these two columns, so they are set afterwards. nCircul stays NULL and
    // must still be NULL after the save.
    Run(u"UPDATE dir SET nPubType=1,nAuditory=2 WHERE ROWID=" + CString::FromUtf8(std::to_string(booklet)));
    auto* form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, booklet);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Save(form), 1) << Errors();
    // The row came with 327681, which is 0x50001, and leaves with 327685, which is 0x50005, while
    // its other booklet columns stay.
    EXPECT_EQ(Row(booklet, "nType,nPubType,nAuditory,nCircul"), "327685|1|2|NULL");

    // A category whose only outcome always applies: the box is forced, the code bit added.
    const int consult = AddDir(u"3,'Направление',0,0,0,0,NULL,0,0,0,0,0,'',0");
    form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, consult);
    ASSERT_NE(form, nullptr);
    // The row's type is 0, which belongs to no kind, so the page is there only after the click.
    Click(form, IDC_KIND_CONSULTATIONS);
    auto* page = dynamic_cast<CDDirMatConsult*>(form->GetShownPage());
    ASSERT_NE(page, nullptr);
    // Category 1 is the one in the fixture's configuration that has the referral outcome alone.
    Control<CxComboList>(page, 6556)->Select(1L);
    page->UpdateBoxes();
    // The user ticked a box the category does not have: it is disabled and cleared.
    page->CheckDlgButton(6808, BST_CHECKED);
    // Called again because the tick was set from code: this run has to take it away.
    page->UpdateBoxes();
    // The forced box is both ticked and disabled, so the user cannot take the only outcome away.
    EXPECT_FALSE(page->GetDlgItem(6752)->IsWindowEnabled());
    EXPECT_EQ(page->IsDlgButtonChecked(6752), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(page->IsDlgButtonChecked(6808), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(Picture(form, "dirmat-consultation"));
    ASSERT_EQ(Save(form), 1) << Errors();
    // 462847 is 0x70FFF, the one code of the consultations. The flags 3 have two bits set, 1 and
    // 2, and the 1 at the end is the chosen category.
    EXPECT_EQ(Row(consult, "nType,nSpecFlags,nConfigGroup"), "462847|3|1");

    // A service stores the services' code and the chosen service.
    const int service = AddDir(u"3,'Юрист',0,0,0,0,NULL,0,0,0,0,0,'',0");
    form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, service);
    ASSERT_NE(form, nullptr);
    Click(form, IDC_KIND_SERVICES);
    ASSERT_NE(form->GetShownPage(), nullptr);
    Control<CxComboList>(form->GetShownPage(), 6556)->Select(5L);
    ASSERT_EQ(Save(form), 1) << Errors();
    // 266239 is 0x40FFF, the one code of the services, and 5 is the service chosen. The flags stay
    // NULL, as a service has no outcomes.
    EXPECT_EQ(Row(service, "nType,nConfigGroup,nSpecFlags"), "266239|5|NULL");
}

TEST_F(DirectoryFormsTest, AGroupStoresTheTickedTypesOnly) {
    const int group = AddDir(u"10,'Шприцы 1 мл',0,0,0,0,NULL,0,0,0,0,0,'',0");
    auto* form = Open<CDDirMatGroup>(RUNTIME_CLASS(CJDirectoriesTab_MatGroup), eaChangeRecord, group);
    ASSERT_NE(form, nullptr);
    CGridCtrl& grid = form->GetGrid();
    const std::vector<LONG> types = GroupableMaterialTypes();
    // One row for each type that can be grouped; a difference here would make the row search below
    // meaningless.
    ASSERT_EQ(grid.GetItemCount(), static_cast<int>(types.size()));
    int syr1 = -1;
    for (int i = 0; i < grid.GetItemCount(); ++i) {
        // The first column shows the type's short name, by which the test finds its row. The two
        // names refused here must not be offered, and a new group has no tick at all.
        const std::string name = CString(grid.GetItemText(i, 0)).ToUtf8();
        EXPECT_NE(name, "srvOther");
        EXPECT_NE(name, "ConsSpec");
        EXPECT_EQ(Cell(grid, i), "0") << name;
        if (name == "Syr1ml")
            syr1 = i;
    }
    // The row number is used for the cell below and again after the reopening, so it must have
    // been found.
    ASSERT_GE(syr1, 0);
    // Ticks the box by loading "1" into the cell, the same text that Cell reads back.
    grid.LoadCell(syr1, 1, u"1", nullptr);
    EXPECT_TRUE(Picture(form, "dirmatgroup"));
    ASSERT_EQ(Save(form), 1) << Errors();
    CString sql;
    sql.Format(u"SELECT cOtherInfo FROM dir WHERE ROWID=%d", group);
    const CString stored = CString::FromUtf8(Value(sql));
    // Unpack makes a new object that the caller owns, so it is held by a unique_ptr; the pointer
    // taken from it below owns nothing.
    std::unique_ptr<CObject> object(Unpack(stored.GetString(), RUNTIME_CLASS(CStringVars)));
    auto* vars = dynamic_cast<CStringVars*>(object.get());
    ASSERT_NE(vars, nullptr) << stored.ToUtf8();
    // The variable's name is the type's code in nine digits: 65537 becomes 000065537. A type
    // without a tick has no variable at all, so the default "-" comes back.
    EXPECT_EQ(vars->GetVar(u"000065537", u"-").ToUtf8(), "1");
    EXPECT_EQ(vars->GetVar(u"000065538", u"-").ToUtf8(), "-");
    std::vector<LONG> read;
    ASSERT_TRUE(ReadMaterialGroup(stored, read));
    // 0x10001 is 65537, the type ticked above, read this time through the function that other code
    // can use on the stored text.
    EXPECT_EQ(read, std::vector<LONG>{0x10001});

    // Reopened, the tick is shown.
    form = Open<CDDirMatGroup>(RUNTIME_CLASS(CJDirectoriesTab_MatGroup), eaChangeRecord, group);
    ASSERT_NE(form, nullptr);
    // The grid lists the types in the same order again, so the row number found before still fits.
    EXPECT_EQ(Cell(form->GetGrid(), syr1), "1");
    Close(form);
}

TEST_F(DirectoryFormsTest, UnreadableContentsOpenReadOnlyAndAreKept) {
    struct Case {
        const char* name;
        CRuntimeClass* pTab;
        int nDirType;
    };
    for (const Case& c : {Case{"group", RUNTIME_CLASS(CJDirectoriesTab_MatGroup), 10},
                          Case{"pack", RUNTIME_CLASS(CJDirectoriesTab_MatPack), 11}}) {
        SCOPED_TRACE(c.name);
        CString values;
        // The last but one value is the contents column, filled with a text that neither a group
        // nor a pack can read.
        values.Format(u"%d,'Испорченная',0,0,0,0,NULL,0,0,0,0,0,'AQ==',0", c.nDirType);
        const int id = AddDir(values);
        app.ClearErrors();
        auto* form = Open<CDDirForm>(c.pTab, eaChangeRecord, id);
        ASSERT_NE(form, nullptr);
        app.ClearErrors();
        // Loads the row again to have the report repeated, since the errors of the opening have
        // just been cleared.
        form->UpdateData(FALSE);
        EXPECT_NE(Errors().find("не удалось прочитать"), std::string::npos);
        EXPECT_TRUE(form->isReadOnly());
        EXPECT_EQ(form->Apply(), 0);
        // The unreadable text must still be there: a save of the empty form would have lost it for
        // good.
        EXPECT_EQ(Row(id, "cOtherInfo"), "AQ==");
        Close(form);
    }
}

TEST_F(DirectoryFormsTest, APackKeepsItsOrderAndOffersHiddenMaterialsOnlyWhileInIt) {
    const int a = AddDir(u"3,'Шприц',65537,0,0,0,NULL,0,0,0,0,0,'',0");
    const int b = AddDir(u"3,'Игла',131073,0,0,0,NULL,0,0,0,0,0,'',0");
    const int hidden = AddDir(u"3,'Старый бинт',196614,0,0,0,NULL,0,0,0,0,0,'',1");
    const int gone = AddDir(u"3,'Вата',196613,0,0,0,NULL,0,0,0,0,0,'',1");
    // The order differs from that of the ids on purpose, as b was inserted after a but stands
    // before it. 999 is the id of no row.
    const int pack = AddDir(u"11,'Набор',0,0,0,0,NULL,0,0,0,0,0,'" + PackText({b, hidden, 999, a}) + u"',0");
    auto* form = Open<CDDirMatPack>(RUNTIME_CLASS(CJDirectoriesTab_MatPack), eaChangeRecord, pack);
    ASSERT_NE(form, nullptr) << Errors();
    EXPECT_FALSE(form->isReadOnly()) << Errors();
    CxListSelOrderArray chosen;
    // Gives the chosen entries in the order in which they are chosen, which is the order the pack
    // is stored in.
    form->GetList().GetSelectedArray(chosen);
    std::vector<int> ids;
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i)
        ids.push_back(static_cast<int>(chosen[i]->m_nID));
    // 999 is left out without making the form read-only, and the hidden material stays because the
    // pack already holds it.
    EXPECT_EQ(ids, (std::vector<int>{b, hidden, a}));
    EXPECT_TRUE(Picture(form, "dirmatpack"));
    ASSERT_EQ(Save(form), 1) << Errors();
    CDDirMatPackArray stored;
    CString sql;
    sql.Format(u"SELECT cOtherInfo FROM dir WHERE ROWID=%d", pack);
    // Reads the saved text with the pack's own class. The order must be that of the list, now
    // without 999.
    ASSERT_TRUE(stored.Unpack(CString::FromUtf8(Value(sql))));
    std::vector<int> saved;
    for (INT_PTR i = 0; i < stored.GetSize(); ++i)
        saved.push_back(stored[i]);
    EXPECT_EQ(saved, (std::vector<int>{b, hidden, a}));
    (void)gone;

    // A copy starts with nothing chosen.
    form = Open<CDDirMatPack>(RUNTIME_CLASS(CJDirectoriesTab_MatPack), eaCopyRecord, pack);
    // The copy is opened from the same row, whose pack holds three ids by now, so the empty list
    // comes from the action and not from the row.
    ASSERT_NE(form, nullptr);
    CxListSelOrderArray none;
    form->GetList().GetSelectedArray(none);
    EXPECT_EQ(none.GetSize(), 0);
    Close(form);
}

TEST_F(DirectoryFormsTest, TheDrugsFormStoresItsRoutesAndTheHiddenTick) {
    auto* form = Open<CDDirDrugs>(RUNTIME_CLASS(CJDirectoriesTab_Drug), eaAddRecord, -1);
    ASSERT_NE(form, nullptr) << Errors();
    SetText(form, 6777, u"Метадон");
    // Nothing chosen: the save is refused.
    EXPECT_EQ(form->Apply(), 0);
    // Drug type 2 of the fixture's configuration.
    Control<CxComboList>(form, 6797)->Select(2L);
    form->CheckDlgButton(6779, BST_CHECKED);
    form->CheckDlgButton(6782, BST_CHECKED);
    form->CheckDlgButton(6748, BST_CHECKED);
    form->CheckDlgButton(IDC_DIR_HIDDEN, BST_CHECKED);
    EXPECT_TRUE(Picture(form, "dirdrugs"));
    ASSERT_EQ(Save(form), 1) << Errors();
    // The use type 9 is 1 + 8, so two of the ticked boxes share one number, while the production
    // type 2 comes from a choice of its own. The last 1 is the hidden tick.
    EXPECT_EQ(Value(u"SELECT CONCAT_WS('|',nDirType,nType,nUseType,nProdType,bHidden) FROM dir WHERE "
                    u"cString='Метадон'"),
              "4|2|9|2|1");
}

TEST_F(DirectoryFormsTest, AServicePointOfATypeWithoutAButtonAsksForAType) {
    // The type 101 belongs to none of the form's buttons; the town is the one the fixture inserts.
    const int point = AddDir(u"1,'Пункт',101,0,0,0,NULL,0,0,0,1,0,'',0");
    auto* form = Open<CDDirWorkPlace>(RUNTIME_CLASS(CJDirectoriesTab_Posh), eaChangeRecord, point);
    ASSERT_NE(form, nullptr);
    // No type button may be ticked, as a ticked one would replace the unknown type on a save
    // without the user choosing it.
    for (UINT nID :
         {6631u, 6632u, 6630u, 6633u, 6652u, 6724u, 6725u, 6816u, 6726u, 6730u, 7941u, 6732u, 6733u, 6620u})
        EXPECT_EQ(form->IsDlgButtonChecked(nID), static_cast<UINT>(BST_UNCHECKED)) << nID;
    EXPECT_EQ(form->Apply(), 0);
    // The refused save has to leave the unknown type in the row.
    EXPECT_EQ(Row(point, "nType"), "101");
    form->CheckDlgButton(6816, BST_CHECKED);
    EXPECT_TRUE(Picture(form, "dirworkplace"));
    ASSERT_EQ(Save(form), 1) << Errors();
    // The button 6816 stands for the type 107, and the town comes through the save unchanged.
    EXPECT_EQ(Row(point, "nType,nTown"), "107|1");
}

TEST_F(DirectoryFormsTest, PicturesOfTheFundingSourceAndStaffForms) {
    // The 7 is the project in the fixture's configuration, so the form has an entry to show as
    // chosen.
    const int donor = AddDir(u"12,'Глобальный фонд',0,0,0,0,NULL,7,0,0,0,0,'',0");
    auto* donors = Open<CDDirDonors>(RUNTIME_CLASS(CJDirectoriesTab_Donors), eaChangeRecord, donor);
    ASSERT_NE(donors, nullptr);
    EXPECT_TRUE(Picture(donors, "dirdonors"));
    Close(donors);
    // The 3 is the worker type in the fixture's configuration.
    const int worker = AddDir(u"2,'Петрова Анна',0,0,0,0,NULL,3,0,0,0,0,'',0");
    auto* workers = Open<CDDirWorkers>(RUNTIME_CLASS(CJDirectoriesTab_Soc), eaChangeRecord, worker);
    ASSERT_NE(workers, nullptr);
    EXPECT_TRUE(Picture(workers, "dirworkers"));
    Close(workers);
}

} // namespace

namespace {

// Each kind button shows its own page, in the place of the page area, and a picture of it.
TEST_F(DirectoryFormsTest, EachKindButtonShowsItsPage) {
    struct Case {
        UINT nButton;
        CRuntimeClass* pPage;
        const char* picture;
    };
    const Case cases[] = {
        {IDC_KIND_SYRINGES, RUNTIME_CLASS(CDDirMatSyr), "syringes"},
        {IDC_KIND_NEEDLES, RUNTIME_CLASS(CDDirMatNeedle), "needles"},
        {IDC_KIND_CONDOMS, RUNTIME_CLASS(CDDirMatPrez), "condoms"},
        {IDC_KIND_MEDICAMENTS, RUNTIME_CLASS(CDDirMatMed), "medicaments"},
        {IDC_KIND_BOOKLETS, RUNTIME_CLASS(CDDirMatBook), "booklets"},
        {IDC_KIND_SERVICES, RUNTIME_CLASS(CDDirMatServ), "services"},
        {IDC_KIND_CONSULTATIONS, RUNTIME_CLASS(CDDirMatConsult), "consultations"},
        {IDC_KIND_OTHER, RUNTIME_CLASS(CDDirMatOther), "other"},
        {IDC_KIND_BACK, RUNTIME_CLASS(CDDirMatBack), "back"},
    };
    // One form serves the whole test, so each click also has to put away the page of the round
    // before.
    auto* form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaAddRecord, -1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetShownPage(), nullptr);
    FillClient(form->GetParentFrame());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // Click sets its own button and leaves the others alone, so they are cleared here to keep
        // a single kind ticked.
        for (const Case& other : cases)
            form->CheckDlgButton(other.nButton, BST_UNCHECKED);
        Click(form, c.nButton);
        CDDirMatBase* page = form->GetShownPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsKindOf(c.pPage));
        EXPECT_TRUE(page->IsWindowVisible());
        CRect area, placed;
        // Both rectangles are in screen coordinates, so they can be compared without converting
        // either.
        form->GetDlgItem(IDC_DIRMAT_PAGEAREA)->GetWindowRect(&area);
        page->GetWindowRect(&placed);
        EXPECT_EQ(placed, area);
        Settle();
        ExpectDrawnWindowSound(main->m_hWnd);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(
            main->m_hWnd, PngPath((std::string("dirmat-") + c.picture).c_str()).c_str()));
    }
    // Back on a page seen before: the one page object, the others hidden.
    for (const Case& other : cases)
        form->CheckDlgButton(other.nButton, BST_UNCHECKED);
    // This page was shown in the first round, and eight others have been shown since.
    Click(form, IDC_KIND_SYRINGES);
    int visible = 0;
    // Walks the form's direct children and counts the visible pages. FromHandlePermanent finds
    // only windows that have a lasting object and makes no temporary one for the rest, so the cast
    // sees the real class.
    for (HWND h = ::GetWindow(form->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        if (dynamic_cast<CDDirMatBase*>(CWnd::FromHandlePermanent(h)) != nullptr && ::IsWindowVisible(h))
            ++visible;
    EXPECT_EQ(visible, 1);
    Close(form);
}

} // namespace

namespace {

// A name received from another organisation is edited as the user sees it, without its suffix:
// saved unchanged it keeps the suffix, changed it is stored as typed.
TEST_F(DirectoryFormsTest, AReceivedNameIsEditedWithoutItsSuffixAndKeepsItUnlessChanged) {
    // The name carries a suffix from the backtick on, and the row has region 2 and a flat code of
    // its own.
    const int id = AddDir(u"3,'Шприц`2.17',65537,0,0,2," + Flat() + u",0,0,0,0,0,'',0");
    CString name;
    // Holds the query and not the name; it is run after each save to read what was stored.
    name.Format(u"SELECT cString FROM dir WHERE ROWID=%d", id);
    // Null means that nothing is typed. That round comes first because it must leave the suffix in
    // the row, so the second round starts from the same name.
    for (const char16_t* typed : {static_cast<const char16_t*>(nullptr), u"Шприц 2 мл"}) {
        SCOPED_TRACE(typed != nullptr ? "changed" : "unchanged");
        auto* form = Open<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), eaChangeRecord, id);
        ASSERT_NE(form, nullptr) << Errors();
        CString shown;
        form->GetDlgItemText(IDC_DIR_NAME, shown);
        EXPECT_EQ(shown.ToUtf8(), typed != nullptr ? "Шприц" : "Шприц");
        // The document's title is built from the name too and must not show the suffix either.
        EXPECT_EQ(form->GetDocument()->GetTitle().Find(u'`'), -1) << form->GetDocument()->GetTitle().ToUtf8();
        if (typed != nullptr)
            SetText(form, IDC_DIR_NAME, typed);
        ASSERT_EQ(Save(form), 1) << Errors();
        // The typed name is stored without any suffix, while the untouched one gets back the full
        // text although the control showed only a part of it.
        EXPECT_EQ(Value(name), typed != nullptr ? "Шприц 2 мл" : "Шприц`2.17");
    }
}

} // namespace
