/*
 * Checks what the application hands out by name or number: registered pointers, icons for
 * variables and icons for commands. A pointer can be registered with ownership, and then it is
 * deleted when unregistered or when the application is destroyed. Variable icons come from a
 * record first and from provider objects second, with the provider's answer written into the
 * record.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CIconSelfRegister.h"
#include "pelmarlib/core/CStringVars.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

using PelmarAppPointersTest = PelmarAppFixture;

// Counts deletions in the test's own variable, which can still be read when the object is gone.
class CCounted : public CBaseClass {
public:
    explicit CCounted(int& deleted) : m_deleted(deleted) {}
    ~CCounted() override { ++m_deleted; }
    int& m_deleted;
};

TEST_F(PelmarAppPointersTest, AnOwnedPointerIsDeletedOnceWhenUnregistered) {
    int deleted = 0;
    auto* pOwned = new CCounted(deleted);
    EXPECT_EQ(App().RegisterAppPointer(u"report", pOwned, TRUE), pOwned);
    EXPECT_EQ(App().GetAppPointer(u"report"), static_cast<CBaseClass*>(pOwned));
    EXPECT_EQ(App().GetAppPointer(u"REPORT"), nullptr); // names are exact
    EXPECT_TRUE(App().UnregisterAppPointer(u"report"));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(App().UnregisterAppPointer(u"report"));
    EXPECT_EQ(App().GetAppPointer(u"report"), nullptr);

    // The drawing objects' names are the application's own; a registration does not change them.
    void* pDrawer = App().GetAppPointer(u"CDrawer");
    EXPECT_NE(pDrawer, nullptr);
    int plain = 0;
    App().RegisterAppPointer(u"CDrawer", static_cast<void*>(&plain));
    EXPECT_EQ(App().GetAppPointer(u"CDrawer"), pDrawer);
    for (LPCWSTR pszKit : {u"CPPDrawManager", u"CThemeHelperST"}) {
        SCOPED_TRACE(CString(pszKit).ToUtf8());
        void* pKit = App().GetAppPointer(pszKit);
        EXPECT_NE(pKit, nullptr);
        App().RegisterAppPointer(pszKit, static_cast<void*>(&plain));
        EXPECT_EQ(App().GetAppPointer(pszKit), pKit);
    }
}

TEST_F(PelmarAppPointersTest, OwnedPointersLeftAtTheEndGoWithTheApplication) {
    int deleted = 0;
    App().RegisterAppPointer(u"a", new CCounted(deleted), TRUE);
    CCounted kept(deleted);
    // Registered without ownership, as it lives on the stack. Its own destructor runs only after
    // the check, so the expected count is 1, from the owned pointer alone.
    App().RegisterAppPointer(u"b", &kept, FALSE);
    m_app.reset();
    EXPECT_EQ(deleted, 1);
}

class CReportIcon : public CIconSelfRegister {
public:
    // Init in the constructor is all a provider needs: the test makes no further call to have it
    // found.
    CReportIcon(UINT nVar, UINT nIcon) : m_nVar(nVar), m_nIcon(nIcon) { Init(1); }
    UINT GetVarIconID() override { return m_nVar; }
    UINT GetIconID() override {
        ++m_nAsked;
        return m_nIcon;
    }
    CString GetActionTitle() override { return u"Report"; }
    UINT m_nVar;
    UINT m_nIcon;
    int m_nAsked = 0;
};

TEST_F(PelmarAppPointersTest, VariableIconsComeFromTheRecordThenTheProviders) {
    // Nothing recorded and nobody serves it: the id itself, and nothing is recorded.
    EXPECT_EQ(App().GetVarIcon(5523), 5523u);
    EXPECT_FALSE(App().GetIconVars()->HasData());

    CReportIcon other(7000, 1);
    CReportIcon first(5523, 6100);
    CReportIcon second(5523, 6200);
    // "other" serves a different id and is passed over. Of the two serving 5523 the one created
    // first answers, giving 6100.
    EXPECT_EQ(App().GetVarIcon(5523), 6100u);
    EXPECT_EQ(App().GetIconVars()->GetVar(static_cast<LONG>(5523), u""), u"6100");
    // Recorded now: the provider is not asked again.
    EXPECT_EQ(App().GetVarIcon(5523), 6100u);
    EXPECT_EQ(first.m_nAsked, 1);
    EXPECT_EQ(second.m_nAsked, 0);
    // The record outranks the providers, so a changed entry takes effect although "first" would
    // still answer 6100.
    App().GetIconVars()->SetVar(static_cast<LONG>(5523), static_cast<LONG>(6300));
    EXPECT_EQ(App().GetVarIcon(5523), 6300u);
}

TEST_F(PelmarAppPointersTest, CommandIcons) {
    EXPECT_EQ(App().GetCommandIcon(5668), 0u);
    App().RegisterCommandIcon(5668, 5530);
    // A second registration replaces the first. 0 is the answer for a command without an icon,
    // also after the reset.
    App().RegisterCommandIcon(5668, 5531);
    EXPECT_EQ(App().GetCommandIcon(5668), 5531u);
    App().ResetIconMap();
    EXPECT_EQ(App().GetCommandIcon(5668), 0u);
}

} // namespace
