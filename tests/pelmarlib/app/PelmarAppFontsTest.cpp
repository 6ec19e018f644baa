#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"

#include "platform/afx/AfxGdi.h"
#include "platform/base/object/CObject.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/pelmarlib/config/OptionsFixture.h"

namespace {

using PelmarAppFontsTest = PelmarAppFixture;

LOGFONT RecordOf(CFont* pFont) {
    LOGFONT lf{};
    EXPECT_NE(pFont, nullptr);
    if (pFont != nullptr) {
        pFont->GetLogFont(&lf);
    }
    return lf;
}

LOGFONT GuiRecord() {
    LOGFONT lf{};
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    return lf;
}

TEST_F(PelmarAppFontsTest, BuiltinFontsFollowTheirTable) {
    const LOGFONT gui = GuiRecord();
    ASSERT_NE(gui.lfHeight, 0);
    struct Row {
        UINT nID;
        const char16_t* pszFace; // null: the GUI font's
        double dSize;
        LONG nWeight; // -1: the GUI font's
        BYTE nCharSet;
    };
    const Row rows[] = {
        {0, nullptr, 1.0, -1, gui.lfCharSet},
        {1, nullptr, 1.3, -1, gui.lfCharSet},
        {2, u"Wingdings", 1.0, 0, 2},
        {3, u"Wingdings", 1.0, 0, 2},
        {4, u"Symbol", 1.0, 0, 2},
        {5, u"Marlett", 1.0, 0, 2},
        {6, u"Marlett", 2.0, 0, 2},
        {7, u"Arial", 1.3, 700, gui.lfCharSet},
        {8, nullptr, 1.8, 700, gui.lfCharSet},
        {9, u"Webdings", 2.0, 0, 2},
        {10, u"Webdings", 1.0, 0, 2},
        {15, nullptr, 1.0, 700, gui.lfCharSet},
        {16, nullptr, 0.7, -1, gui.lfCharSet},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nID);
        const LOGFONT lf = RecordOf(App().GetFont(r.nID));
        EXPECT_EQ(std::u16string(lf.lfFaceName), std::u16string(r.pszFace ? r.pszFace : gui.lfFaceName));
        EXPECT_EQ(lf.lfHeight, static_cast<LONG>(gui.lfHeight * r.dSize));
        EXPECT_EQ(lf.lfWeight, r.nWeight < 0 ? gui.lfWeight : r.nWeight);
        EXPECT_EQ(lf.lfCharSet, r.nCharSet);
        EXPECT_EQ(App().GetFont(r.nID), App().GetFont(r.nID)); // made once
    }
    EXPECT_NE(App().GetFont(2), App().GetFont(3)); // the same look, built twice
    for (UINT n = 0; n <= 16; ++n) {
        EXPECT_NE(App().GetFont(n), nullptr) << n;
    }
}

// The font-size options are read through their group, which the start-up pass makes.
using PelmarAppFontOptionsTest = OptionsFixture;

TEST_F(PelmarAppFontOptionsTest, FontSizeOptionsChooseTheBigFontsAtEveryCall) {
    // Both options are on when nothing was stored.
    EXPECT_EQ(App().GetFont(11), App().GetFont(1));
    EXPECT_EQ(App().GetFont(12), App().GetFont(1));
    EXPECT_EQ(App().GetFont(13), App().GetFont(7));
    EXPECT_EQ(App().GetFont(14), App().GetFont(7));

    App().WriteProfileInt(u"Interface\\FontSize", u"BigListFont", 0);
    EXPECT_EQ(App().GetFont(11), App().GetFont(0));
    EXPECT_EQ(App().GetFont(14), App().GetFont(15));
    EXPECT_EQ(App().GetFont(12), App().GetFont(1)); // edit fields keep theirs

    App().WriteProfileInt(u"Interface\\FontSize", u"BigEditFont", 0);
    App().WriteProfileInt(u"Interface\\FontSize", u"BigListFont", 1);
    EXPECT_EQ(App().GetFont(11), App().GetFont(1));
    EXPECT_EQ(App().GetFont(12), App().GetFont(0));
    EXPECT_EQ(App().GetFont(13), App().GetFont(15));
}

TEST_F(PelmarAppFontsTest, RegisteredFontsAreCountedAndUnknownIdsGiveFontZero) {
    EXPECT_EQ(App().GetFont(17), App().GetFont(0));
    EXPECT_EQ(App().GetFont(0xFFFFFFFF), App().GetFont(0));

    LOGFONT lf = GuiRecord();
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, u"Arial", 5 * sizeof(char16_t));
    lf.lfHeight = -20;
    const UINT nID = App().RegisterFont(&lf);
    EXPECT_GE(nID, 17u);
    EXPECT_NE(nID, 0xFFFFFFFFu);
    EXPECT_EQ(App().RegisterFont(&lf), nID);
    CFont* pFont = App().GetFont(nID);
    EXPECT_NE(pFont, App().GetFont(0));
    EXPECT_EQ(RecordOf(pFont).lfHeight, -20);

    // Bytes after the name's terminator count too.
    LOGFONT other = lf;
    other.lfFaceName[20] = u'x';
    const UINT nOther = App().RegisterFont(&other);
    EXPECT_NE(nOther, nID);

    // Registered and never used: a release alone leaves it (0 becomes -1).
    App().ReleaseFont(nOther);
    EXPECT_NE(App().GetFont(nOther), App().GetFont(0));

    // One use and one release delete it.
    App().UseFont(nID);
    App().ReleaseFont(nID);
    EXPECT_EQ(App().GetFont(nID), App().GetFont(0));
    // Two uses need two releases.
    const UINT nAgain = App().RegisterFont(&lf);
    EXPECT_EQ(nAgain, nID);
    App().UseFont(nID);
    App().UseFont(nID);
    App().ReleaseFont(nID);
    EXPECT_NE(App().GetFont(nID), App().GetFont(0));
    App().ReleaseFont(nID);
    EXPECT_EQ(App().GetFont(nID), App().GetFont(0));

    // Built-in, unknown and the no-font ids are not counted.
    CFont* pFive = App().GetFont(5);
    App().UseFont(5);
    App().ReleaseFont(5);
    App().ReleaseFont(5);
    App().ReleaseFont(0xFFFFFFFF);
    App().ReleaseFont(nID + 1);
    EXPECT_EQ(App().GetFont(5), pFive);
    EXPECT_NE(pFive->m_hObject, nullptr);
}

// The destruction's clearing, reached as the application's own code reaches it.
class ClearingApp : public CPelmarApp {
public:
    using CPelmarApp::ClearFontsList;
};

TEST(PelmarAppFontsClearTest, ClearingDeletesRegisteredAndBuiltinFonts) {
    auto pApp = std::make_unique<ClearingApp>();
    LOGFONT lf = GuiRecord();
    lf.lfHeight = -30;
    const UINT nID = pApp->RegisterFont(&lf);
    pApp->UseFont(nID);
    const HGDIOBJ hBuiltin = pApp->GetFont(7)->m_hObject;
    pApp->ClearFontsList();
    EXPECT_EQ(pApp->GetFont(nID), pApp->GetFont(0)); // gone with the table
    EXPECT_EQ(GetObjectType(hBuiltin), 0u);          // its handle was deleted
    EXPECT_NE(pApp->GetFont(7), nullptr);            // built again on request
    pApp.reset();
    platform::ResetCrtLocale();
}

class CountedObject : public CObject {
public:
    explicit CountedObject(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~CountedObject() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

TEST_F(PelmarAppFontsTest, StyleObjectsHoldNumbersTextsAndObjects) {
    EXPECT_EQ(App().GetAppStyleObject(1), nullptr);
    App().SetAppStyleObject(1, static_cast<DWORD>(5217));
    EXPECT_EQ(App().GetAppStyleObject(1), reinterpret_cast<CObject*>(static_cast<uintptr_t>(5217)));
    EXPECT_EQ(App().GetAppStyleObject(0), nullptr); // grown past, empty
    EXPECT_EQ(App().GetAppStyleObject(6), nullptr);
    EXPECT_EQ(App().GetAppStyleObject(-1), nullptr);

    char16_t text[] = u"Фон";
    App().SetAppStyleObject(3, text);
    text[0] = u'X'; // the entry keeps a copy
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(App().GetAppStyleObject(3))), u"Фон");

    int deleted = 0;
    auto* pOwned = new CountedObject(&deleted);
    CountedObject kept(&deleted);
    App().SetAppStyleObject(2, pOwned, TRUE);
    App().SetAppStyleObject(5, &kept, FALSE);
    EXPECT_EQ(App().GetAppStyleObject(2), pOwned);
    EXPECT_EQ(App().GetAppStyleObject(5), &kept);
    App().SetAppStyleObject(2, static_cast<DWORD>(0xFFFFFF)); // the replaced entry goes with its object
    EXPECT_EQ(deleted, 1);
    App().SetAppStyleObject(2, new CountedObject(&deleted), TRUE);
    m_app.reset();
    EXPECT_EQ(deleted, 2); // the owned one only
}

TEST_F(PelmarAppFontsTest, ColoursComeFromTheThemeDrawer) {
    EXPECT_EQ(App().GetColor(0x30000), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(App().GetColor(0x20002), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(App().GetColor(0xA0000), RGB(128, 128, 128)); // error kind, no colour of its own
    EXPECT_EQ(App().GetColor(0), RGB(128, 128, 128));
    // The tints are the drawer's: a read-only field is not the plain window colour.
    auto* pDrawer = static_cast<CDrawer*>(App().GetAppPointer(u"CDrawer"));
    ASSERT_NE(pDrawer, nullptr);
    EXPECT_EQ(App().GetColor(0x10001), pDrawer->GetColor(0x10001));
    EXPECT_NE(App().GetColor(0x10001), GetSysColor(COLOR_WINDOW));
}

} // namespace
