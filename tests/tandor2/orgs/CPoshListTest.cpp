// The service-point choice over three organisations, towns two and three levels deep and three
// point types: the groupings, ticks across a regrouping, the organisation mode, ticking by type,
// the saved choice, the filter table and the description of the choice.

#include "tandor2/orgs/CPoshList.h"

#include "pelmarlib/core/Digest.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace journalstest;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class CPoshListTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        CreateDeclared("towns");
        // Region 1 holds the cities 2 and 3; district 4 lies in city 3, so its chain is three long.
        Run(u"INSERT INTO towns VALUES (1,0,'Область','Область'),(2,1,'Город А','Город А, Область'),"
            u"(3,1,'Город Б','Город Б, Область'),(4,3,'Район','Район, Город Б')");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'OWN'),(1,'BRO`x1'),(2,'<C&>')");
        // Types 1 "Мобильный", 2 "Офис", 3 "Аптека".
        Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
            u"VALUES "
            u"(1,0,0,'Alpha',1,1,0,0,2),(2,0,0,'Beta',1,2,0,0,3),(3,0,0,'Gamma`suffix',1,1,0,1,2),"
            u"(4,0,0,'Delta',1,3,0,1,4),(5,0,0,'<Eps>',1,2,0,2,3),(6,0,1,'Папка',1,0,0,0,2),"
            u"(7,0,0,'Шприц',3,65537,0,0,0)");
    }
    void TearDown() override {
        if (tree != nullptr && tree->m_hWnd != nullptr)
            tree->DestroyWindow();
        tree.reset();
        if (host != nullptr)
            ::DestroyWindow(host);
        JournalsFixture::TearDown();
    }
    void SetMode(int nMode) { app.WriteProfileInt(u"Settings", u"PoshMode", nMode); }
    // The tree builds itself when attached to its window, as a view's dialog item attaches it.
    void MakeTree(int bOrgLevel = 0) {
        tree = std::make_unique<CPoshList>();
        tree->SetOrgLevel(bOrgLevel);
        if (host == nullptr)
            host = ::CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 300, nullptr,
                                    nullptr, nullptr, nullptr);
        HWND hWnd = ::CreateWindowEx(0, u"SysTreeView32", u"",
                                     WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES,
                                     0, 0, 320, 300, host, reinterpret_cast<HMENU>(4711), nullptr, nullptr);
        ASSERT_NE(hWnd, nullptr);
        ASSERT_TRUE(tree->SubclassWindow(hWnd));
    }
    // BRO's points Gamma and Delta with the keys of the sender's package, in the tree by point.
    void MakeTreeWithBrosPackageKeys() {
        Run(u"UPDATE dir SET cString='Gamma`1.30' WHERE ROWID=3");
        Run(u"UPDATE dir SET cString='Delta`1.31' WHERE ROWID=4");
        SetMode(6888);
        MakeTree();
    }
    // "text[data]{children}" in pre-order; a ticked item is marked "*", a partial one "~".
    std::string Dump(HTREEITEM hParent = TVI_ROOT) {
        std::string out;
        for (HTREEITEM h = tree->GetChildItem(hParent); h != nullptr; h = tree->GetNextSiblingItem(h)) {
            if (!out.empty())
                out += ",";
            const int check = tree->GetCheck(h);
            out += (check == 1 ? "*" : check == 2 ? "~" : "") + tree->GetItemText(h).ToUtf8();
            if (tree->GetChildItem(h) != nullptr)
                out += "{" + Dump(h) + "}";
            else
                out += "[" + std::to_string(static_cast<long>(tree->GetItemData(h))) + "]";
        }
        return out;
    }
    HTREEITEM FindByData(LONG nData) {
        for (HTREEITEM h = tree->FlatGetNextItem(nullptr); h != nullptr; h = tree->FlatGetNextItem(h))
            if (tree->GetChildItem(h) == nullptr && static_cast<LONG>(tree->GetItemData(h)) == nData)
                return h;
        return nullptr;
    }
    void Tick(std::initializer_list<LONG> ids) {
        for (LONG id : ids) {
            HTREEITEM h = FindByData(id);
            ASSERT_NE(h, nullptr) << id;
            tree->SetCheck(h, 1);
        }
        tree->ScanChild(TVI_ROOT);
    }
    static std::string Keys(CxMap<LONG, CString>& map) {
        std::string out;
        for (auto* e = map.GetFirst(); e != nullptr; e = e->pNext)
            out += (out.empty() ? "" : ",") + std::to_string(static_cast<long>(e->key)) + "=" +
                   e->value.ToUtf8();
        return out;
    }

    // The shown picture: the tree alone in a window of its own.
    bool Picture(const char* name) {
        tree->ExpandAll(TVE_EXPAND);
        Settle();
        ExpectDrawnWindowSound(host);
        return platform::SaveTopLevelWindowPng(host, (OutputFolder() / name).string().c_str());
    }

    std::unique_ptr<CPoshList> tree;
    HWND host = nullptr;
};

TEST_F(CPoshListTest, EachGroupingGivesItsLevelsInItsOrder) {
    if (!IsOpen())
        GTEST_SKIP();
    const struct {
        int mode;
        const char* tree;
    } cases[] = {
        // Folders and the other directories never show; a code or name is cut at its backquote.
        {0, "<C&>{<Eps>[5]},BRO{Delta[4],Gamma[3]},OWN{Alpha[1],Beta[2]}"},
        {6888, "<C&>{<Eps>[5]},BRO{Delta[4],Gamma[3]},OWN{Alpha[1],Beta[2]}"},
        {6892, "<C&>{<Eps>[5]},BRO{Delta[4],Gamma[3]},OWN{Alpha[1],Beta[2]}"},
        // By full town name: "Город А, ..." < "Город Б, ..." < "Район, ...". Each town hangs below
        // its regions, made once per group item.
        {6889, "Область{Город А{BRO{Gamma[3]},OWN{Alpha[1]}},Город Б{<C&>{<Eps>[5]},OWN{Beta[2]},"
               "Район{BRO{Delta[4]}}}}"},
        {6890, "<C&>{Область{Город Б{<Eps>[5]}}},BRO{Область{Город А{Gamma[3]},Город Б{Район{Delta[4]}}}},"
               "OWN{Область{Город А{Alpha[1]},Город Б{Beta[2]}}}"},
        {6891,
         "Аптека{BRO{Delta[4]}},Мобильный{BRO{Gamma[3]},OWN{Alpha[1]}},Офис{<C&>{<Eps>[5]},OWN{Beta[2]}}"},
        {6893, "Аптека{Область{Город Б{Район{BRO{Delta[4]}}}}},Мобильный{Область{Город А{BRO{Gamma[3]},"
               "OWN{Alpha[1]}}}},Офис{Область{Город Б{<C&>{<Eps>[5]},OWN{Beta[2]}}}}"},
        {6894, "Аптека{BRO{Область{Город Б{Район{Delta[4]}}}}},Мобильный{BRO{Область{Город А{Gamma[3]}}},"
               "OWN{Область{Город А{Alpha[1]}}}},Офис{<C&>{Область{Город Б{<Eps>[5]}}},OWN{Область{Город "
               "Б{Beta[2]}}}}"},
    };
    MakeTree();
    for (const auto& c : cases) {
        SetMode(c.mode);
        tree->BuildTree();
        EXPECT_EQ(Dump(), c.tree) << c.mode;
    }
    // A town the towns table lacks is shown as an error and the tree is built on.
    Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
        u"VALUES "
        u"(8,0,0,'Zeta',1,1,0,2,99)");
    SetMode(6890);
    tree->BuildTree();
    EXPECT_EQ(Dump(),
              "<C&>{Ошибка{Zeta[8]},Область{Город Б{<Eps>[5]}}},BRO{Область{Город А{Gamma[3]},Город Б{Район{"
              "Delta[4]}}}},OWN{Область{Город А{Alpha[1]},Город Б{Beta[2]}}}");
}

TEST_F(CPoshListTest, TicksSurviveARegroupingAndTheChoiceIsSavedByPoint) {
    if (!IsOpen())
        GTEST_SKIP();
    SetMode(6888);
    MakeTree();
    Tick({1, 2, 5});
    // A wholly ticked organisation is itself ticked, yet only points enter the choice.
    EXPECT_EQ(Dump(), "*<C&>{*<Eps>[5]},BRO{Delta[4],Gamma[3]},*OWN{*Alpha[1],*Beta[2]}");
    SetMode(6893);
    tree->BuildTree();
    EXPECT_EQ(Dump(),
              "Аптека{Область{Город Б{Район{BRO{Delta[4]}}}}},~Мобильный{~Область{~Город А{BRO{Gamma[3]},"
              "*OWN{*Alpha[1]}}}},*Офис{*Область{*Город Б{*<C&>{*<Eps>[5]},*OWN{*Beta[2]}}}}");
    CxMap<LONG, CString> map;
    map.ElementAtIndex(99, CString(u"stale"));
    tree->SaveSelection(&map);
    EXPECT_EQ(Keys(map), "1=Alpha,2=Beta,5=<Eps>");
    // Without a map the application's choice takes it.
    ASSERT_NE(GetSelectedPOSH(), nullptr);
    tree->SaveSelection();
    EXPECT_EQ(Keys(*GetSelectedPOSH()), "1=Alpha,2=Beta,5=<Eps>");
}

// An import replaces a sender's rows under new keys: told by the change watch, the open tree is built
// again and keeps the ticks of the points by their key in the sender's package, and of the
// organisations by their code; a ticked point that is gone is said at the next build.
TEST_F(CPoshListTest, TheTreeFollowsAnImportAndSaysAChosenPointThatIsGone) {
    if (!IsOpen())
        GTEST_SKIP();
    MakeTreeWithBrosPackageKeys();
    Tick({1, 3, 4});
    EXPECT_EQ(Dump(), "<C&>{<Eps>[5]},*BRO{*Delta[4],*Gamma[3]},~OWN{*Alpha[1],Beta[2]}");
    // BRO's next package: Gamma again under a new key here, Delta no more, a new point.
    Run(u"DELETE FROM dir WHERE nRegionDataID=1");
    Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
        u"VALUES "
        u"(13,0,0,'Gamma`1.30',1,1,0,1,2),(14,0,0,'Omega`1.32',1,1,0,1,2)");
    app.SendForNotify(u"SQL", u"DIR");
    Settle();
    EXPECT_EQ(Dump(), "<C&>{<Eps>[5]},~BRO{*Gamma[13],Omega[14]},~OWN{*Alpha[1],Beta[2]}");
    ASSERT_EQ(tree->GetLostChoices().GetSize(), 1);
    EXPECT_EQ(tree->GetLostChoices()[0].ToUtf8(), "BRO: Delta");
    std::string said;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        said = CString(ctx.text).ToUtf8();
        return IDOK;
    });
    tree->TellLostChoices();
    EXPECT_NE(said.find("BRO: Delta"), std::string::npos) << said;
    EXPECT_EQ(tree->GetLostChoices().GetSize(), 0);
    CxMap<LONG, CString> map;
    tree->SaveSelection(&map);
    EXPECT_EQ(Keys(map), "1=Alpha,13=Gamma");

    // Organisation mode: the organisation removed and registered again under another id.
    MakeTree(1);
    Tick({1});
    Run(u"UPDATE orginf SET ROWID=9 WHERE ROWID=1");
    Run(u"UPDATE dir SET nRegionDataID=9 WHERE nRegionDataID=1");
    app.SendForNotify(u"SQL", u"ORGINF");
    Settle();
    EXPECT_EQ(Dump(), "<C&>[2],*BRO[9],OWN[0]");
    EXPECT_EQ(tree->GetLostChoices().GetSize(), 0);
}

// A head organisation takes back a subordinate with a new key: its data removed (the open window's
// tree loses its points), then its first package merged. The points back under their package keys
// are the ones the user ticked: ticked again, and not said to be gone.
TEST_F(CPoshListTest, APointBackAfterItsOrganisationWasRemovedIsTickedAgain) {
    if (!IsOpen())
        GTEST_SKIP();
    MakeTreeWithBrosPackageKeys();
    Tick({3, 5});
    Run(u"DELETE FROM dir WHERE nRegionDataID=1");
    Run(u"DELETE FROM orginf WHERE ROWID=1");
    app.SendForNotify(u"SQL", u"ORGINF");
    Settle();
    EXPECT_EQ(Dump(), "*<C&>{*<Eps>[5]},OWN{Alpha[1],Beta[2]}");
    ASSERT_EQ(tree->GetLostChoices().GetSize(), 1);
    EXPECT_EQ(tree->GetLostChoices()[0].ToUtf8(), "BRO: Gamma");

    // Its package merged again: another region id here, new row keys, the same package keys.
    Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (7,'BRO')");
    Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
        u"VALUES (23,0,0,'Gamma`7.30',1,1,0,7,2),(24,0,0,'Delta`7.31',1,3,0,7,4)");
    app.SendForNotify(u"SQL", u"ORGINF");
    Settle();
    EXPECT_EQ(Dump(), "*<C&>{*<Eps>[5]},~BRO{Delta[24],*Gamma[23]},OWN{Alpha[1],Beta[2]}");
    EXPECT_EQ(tree->GetLostChoices().GetSize(), 0);
    CxMap<LONG, CString> map;
    tree->SaveSelection(&map);
    EXPECT_EQ(Keys(map), "5=<Eps>,23=Gamma");
}

TEST_F(CPoshListTest, OrganisationModeListsOrganisationsWithTheirIds) {
    if (!IsOpen())
        GTEST_SKIP();
    SetMode(6893); // not read in organisation mode
    MakeTree(1);
    EXPECT_EQ(Dump(), "<C&>[2],BRO[1],OWN[0]");
    Tick({0, 2});
    tree->BuildTree();
    EXPECT_EQ(Dump(), "*<C&>[2],BRO[1],*OWN[0]");
    CxMap<LONG, CString> map;
    tree->SaveSelection(&map);
    EXPECT_EQ(Keys(map), "0=OWN,2=<C&>");
    // Ticking by type reaches the organisations that hold a point of the type.
    tree->CheckByType(0, -1);
    tree->CheckByType(1, 3);
    EXPECT_EQ(Dump(), "<C&>[2],*BRO[1],OWN[0]");
}

TEST_F(CPoshListTest, CheckByTypeTicksThePointsOfOneTypeAndMinusOneReachesEveryItem) {
    if (!IsOpen())
        GTEST_SKIP();
    SetMode(6888);
    MakeTree();
    tree->CheckByType(1, 2);
    EXPECT_EQ(Dump(), "*<C&>{*<Eps>[5]},BRO{Delta[4],Gamma[3]},~OWN{Alpha[1],*Beta[2]}");
    tree->CheckByType(1, 1);
    EXPECT_EQ(Dump(), "*<C&>{*<Eps>[5]},~BRO{Delta[4],*Gamma[3]},*OWN{*Alpha[1],*Beta[2]}");
    tree->CheckByType(0, -1);
    EXPECT_EQ(Dump(), "<C&>{<Eps>[5]},BRO{Delta[4],Gamma[3]},OWN{Alpha[1],Beta[2]}");
    tree->CheckByType(1, -1);
    EXPECT_EQ(Dump(), "*<C&>{*<Eps>[5]},*BRO{*Delta[4],*Gamma[3]},*OWN{*Alpha[1],*Beta[2]}");
    EXPECT_TRUE(Picture("tandor2-posh-tree-org.png"));
    SetMode(6890);
    tree->BuildTree();
    tree->CheckByType(0, 1);
    EXPECT_TRUE(Picture("tandor2-posh-tree-org-town.png"));
}

class CPoshFilterTest : public CPoshListTest {
protected:
    std::vector<std::string> TableRows(const CString& name) {
        std::vector<std::string> out;
        for (const auto& row : Run(u"SELECT ROWID FROM " + name + u" ORDER BY ROWID"))
            out.push_back(row[0].value_or("NULL"));
        return out;
    }
};

TEST_F(CPoshFilterTest, TheTableIsNamedAfterTheChoiceAndHoldsItsIds) {
    if (!IsOpen())
        GTEST_SKIP();
    SetMode(6888);
    MakeTree();
    Tick({1, 5});
    CString name;
    {
        CPoshFilter filter;
        ASSERT_TRUE(filter.CreateTable(tree.get()));
        // MD5 over the UTF-16LE bytes of "1,5".
        EXPECT_EQ(CString(filter.GetName()), u"_tmpPP" + CalcMD5HexOfText(u"1,5"));
        EXPECT_EQ(TableRows(filter.GetName()), (std::vector<std::string>{"1", "5"}));
        EXPECT_EQ(filter.GetNames().GetCount(), 2);
        // The same choice again: same name, the table made afresh.
        ASSERT_TRUE(filter.CreateTable(tree.get()));
        EXPECT_EQ(CString(filter.GetName()), u"_tmpPP" + CalcMD5HexOfText(u"1,5"));
        EXPECT_EQ(TableRows(filter.GetName()), (std::vector<std::string>{"1", "5"}));
        name = filter.GetName();
    }
    // The filter drops its table when it goes.
    EXPECT_FALSE(SQL().Query(u"SELECT 1 FROM " + name).isValid());

    CxMap<LONG, CString> ids;
    for (LONG id : {9, 1, 5})
        ids.ElementAtIndex(id, CString(u"x"));
    EXPECT_EQ(CPoshFilter::IdList(ids), CString(u"1,5,9"));
    EXPECT_EQ(CalcMD5HexOfText(CPoshFilter::IdList(ids)), CalcMD5HexOfText(u"1,5,9"));
    char expected[33];
    const char16_t text[] = u"1,5,9";
    CalcMD5Hex(text, 10, expected);
    EXPECT_EQ(CalcMD5HexOfText(u"1,5,9").ToUtf8(), std::string(expected));

    // An empty choice: an empty table named after the digest of the empty text, no description.
    tree->CheckByType(0, -1);
    CPoshFilter empty;
    ASSERT_TRUE(empty.CreateTable(tree.get()));
    EXPECT_EQ(CString(empty.GetName()), u"_tmpPP" + CalcMD5HexOfText(u""));
    EXPECT_TRUE(TableRows(empty.GetName()).empty());
    EXPECT_EQ(empty.GetPoshList(), CString());
}

TEST_F(CPoshFilterTest, TheDescriptionNamesWholeOrganisationsAndThePointsOfPartialOnes) {
    if (!IsOpen())
        GTEST_SKIP();
    SetMode(6891);
    MakeTree();
    const struct {
        std::vector<LONG> ticked;
        const char* html;
    } cases[] = {
        // Codes and names escaped and cut at the backquote; "все" when every point is chosen.
        {{1, 2, 5}, "<b>&lt;C&amp;&gt;:</b> все<br/><b>OWN:</b> все<br/>"},
        // The first point of an organisation in name order counts like any other.
        {{1, 4}, "<b>BRO:</b> Delta<br/><b>OWN:</b> Alpha<br/>"},
        {{3, 5}, "<b>&lt;C&amp;&gt;:</b> все<br/><b>BRO:</b> Gamma<br/>"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        tree->CheckByType(0, -1);
        for (LONG id : c.ticked)
            tree->SetCheck(FindByData(id), 1);
        CPoshFilter filter;
        ASSERT_TRUE(filter.CreateTable(tree.get()));
        EXPECT_EQ(filter.GetPoshList().ToUtf8(), c.html);
    }
    // Without a tree the application's choice is the source.
    tree->CheckByType(0, -1);
    tree->SetCheck(FindByData(3), 1);
    tree->SaveSelection();
    CPoshFilter fromApp;
    ASSERT_TRUE(fromApp.CreateTable());
    EXPECT_EQ(TableRows(fromApp.GetName()), (std::vector<std::string>{"3"}));
    EXPECT_EQ(fromApp.GetPoshList().ToUtf8(), "<b>BRO:</b> Gamma<br/>");

    // Organisation mode: a comma list of the chosen organisations' texts.
    tree->DestroyWindow();
    MakeTree(1);
    tree->SetCheck(FindByData(0), 1);
    tree->SetCheck(FindByData(2), 1);
    CPoshFilter orgs;
    ASSERT_TRUE(orgs.CreateTable(tree.get()));
    EXPECT_EQ(TableRows(orgs.GetName()), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(orgs.GetPoshList().ToUtf8(), "&lt;C&amp;&gt;, OWN");
}

} // namespace
