#include "pelmarlib/core/CSelfRegisterObject.h"

#include "pelmarlib/app/PelmarApp.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

// The base library's own static objects.
bool IsLibraryObject(const CString& sName) {
    return sName == u"CAboutModule_pelmarlib" || sName == u"CSelfRegDoc_clssDoc_CErrorConsole";
}

// The registered objects of srgAll, by name.
std::vector<CSelfRegisterObjectBase*> RegisteredObjects() {
    std::vector<CSelfRegisterObjectBase*> objects;
    POSITION pos = nullptr;
    while (s_pGlobalRegisterObject != nullptr) {
        CGlobalRegisterObject::ELSTR* pEntry = s_pGlobalRegisterObject->GetNext(pos, srgAll);
        if (pEntry == nullptr)
            break;
        objects.push_back(dynamic_cast<CSelfRegisterObjectBase*>(pEntry->m_pObject));
    }
    return objects;
}

TEST(CSelfRegisterObjectLibraryTest, TheBaseLibraryRegistersItsOwnObjectsOnly) {
    CPelmarApp app;
    std::vector<CString> names;
    for (CSelfRegisterObjectBase* pObject : RegisteredObjects())
        names.push_back(pObject->GetObjectName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<CString>{u"CAboutModule_pelmarlib", u"CSelfRegDoc_clssDoc_CErrorConsole"}));
    // Their start-up pass puts them into their groups once, however often it runs.
    app.InitStaticObjects(srgAll);
    app.InitStaticObjects(srgAll);
    auto count = [&](UINT nGroup) {
        int n = 0;
        POSITION pos = app.StaticObjects_InitScan();
        while (app.StaticObjects_ScanNext(pos, nGroup))
            ++n;
        return n;
    };
    EXPECT_EQ(count(srgAboutModules), 1);
    EXPECT_EQ(count(srgDocTypes), 1);
    platform::ResetCrtLocale();
}

// Loads the library of static registration objects for the test's lifetime. The base library's own
// objects are set aside meanwhile, so the registry holds the test library's alone.
class CSelfRegisterObjectTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        for (CSelfRegisterObjectBase* pObject : RegisteredObjects()) {
            ASSERT_TRUE(IsLibraryObject(pObject->GetObjectName())) << "nothing else may be registered";
            m_library.push_back(pObject);
        }
        for (CSelfRegisterObjectBase* pObject : m_library)
            CGlobalRegisterObject::UnregisterObject(pObject);
        ASSERT_EQ(s_pGlobalRegisterObject, nullptr);
        Load();
    }
    void TearDown() override {
        Unload();
        for (CSelfRegisterObjectBase* pObject : m_library) {
            CGlobalRegisterObject::RegisterObject(pObject, srgAll, 0);
            pObject->Init(1);
        }
        PelmarAppFixture::TearDown();
    }
    std::vector<CSelfRegisterObjectBase*> m_library;
    void Load() {
        m_lib = dlopen(PELMAR_SELFREG_TESTLIB, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        auto log = reinterpret_cast<CString* (*)()>(dlsym(m_lib, "SelfRegTestLog"));
        ASSERT_NE(log, nullptr);
        m_pLog = log();
    }
    void Unload() {
        if (m_lib != nullptr)
            dlclose(m_lib);
        m_lib = nullptr;
        m_pLog = nullptr;
    }
    // The names of the group's members, in scan order, through the application's scan.
    CString Scan(UINT nGroup) {
        CString s;
        POSITION pos = App().StaticObjects_InitScan();
        while (App().StaticObjects_ScanNext(pos, nGroup)) {
            s += App().StaticObjects_GetObject(pos)->GetObjectName();
            s += u' ';
        }
        return s;
    }
    CString TakeLog() {
        CString s = *m_pLog;
        m_pLog->Empty();
        return s;
    }

    void* m_lib = nullptr;
    CString* m_pLog = nullptr;
};

TEST_F(CSelfRegisterObjectTest, StartUpPassJoinsGroupsInRegistrationOrder) {
    EXPECT_EQ(Scan(0), u"Menu1 ModuleA Plain Menu2 Tail ");
    EXPECT_EQ(Scan(srgAboutModules), u"");

    App().InitStaticObjects(0);
    // Group entries appended during the pass are met but not called again.
    EXPECT_EQ(TakeLog(), u"Menu1:Init(1);ModuleA:Init(1);Plain:Init(1);Menu2:Init(1);Tail:Init(1);");
    EXPECT_EQ(Scan(srgAll), u"Menu1 ModuleA Plain Menu2 Tail ");
    EXPECT_EQ(Scan(srgAboutModules), u"ModuleA ");
    EXPECT_EQ(Scan(srgMainMenuExt), u"Menu1 Menu2 ");
    EXPECT_EQ(Scan(0), u"Menu1 ModuleA Plain Menu2 Tail Menu1 ModuleA Menu2 ");

    // A pass over an own group calls Init(0).
    App().InitStaticObjects(srgMainMenuExt);
    EXPECT_EQ(TakeLog(), u"Menu1:Init(0);Menu2:Init(0);");
    App().InitStaticObjects(static_cast<UINT>(-1));
    EXPECT_EQ(TakeLog(), u"Menu1:Init(1);ModuleA:Init(1);Plain:Init(1);Menu2:Init(1);Tail:Init(1);");
}

TEST_F(CSelfRegisterObjectTest, GetNextWalksOneGroupAndStopsInPlace) {
    App().InitStaticObjects(srgAll);
    POSITION pos = nullptr;
    CGlobalRegisterObject::ELSTR* p = s_pGlobalRegisterObject->GetNext(pos, srgMainMenuExt);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic_cast<CSelfRegisterObjectBase*>(p->m_pObject)->GetObjectName(), u"Menu1");
    p = s_pGlobalRegisterObject->GetNext(pos, srgMainMenuExt);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic_cast<CSelfRegisterObjectBase*>(p->m_pObject)->GetObjectName(), u"Menu2");
    const POSITION last = pos;
    EXPECT_EQ(s_pGlobalRegisterObject->GetNext(pos, srgMainMenuExt), nullptr);
    EXPECT_EQ(pos, last);
    EXPECT_FALSE(App().StaticObjects_ScanNext(pos, srgMainMenuExt));
    EXPECT_EQ(pos, last);
    // A position no scan gave is refused.
    CException* pCaught = nullptr;
    try {
        App().StaticObjects_GetObject(reinterpret_cast<POSITION>(1000));
    } catch (CException* e) {
        pCaught = e;
    }
    ASSERT_NE(pCaught, nullptr);
    pCaught->Delete();
}

TEST_F(CSelfRegisterObjectTest, ParameterisedPassStopsAtTheFirstRefusal) {
    App().ExecStaticObjects(0, 7);
    EXPECT_EQ(TakeLog(), u"Menu1:Exec(7);ModuleA:Exec(7);Plain:Exec(7);");
    App().InitStaticObjects(srgAll);
    TakeLog();
    App().ExecStaticObjects(srgMainMenuExt, 3);
    EXPECT_EQ(TakeLog(), u"Menu1:Exec(3);Menu2:Exec(3);");
}

TEST_F(CSelfRegisterObjectTest, ExitPassCallsEveryEntry) {
    App().InitStaticObjects(srgAll);
    TakeLog();
    App().PreDestroyStaticObjects();
    EXPECT_EQ(TakeLog(),
              u"Menu1:PreDestroy(0);ModuleA:PreDestroy(0);Plain:PreDestroy(0);Menu2:PreDestroy(0);"
              u"Tail:PreDestroy(0);Menu1:PreDestroy(0);ModuleA:PreDestroy(0);Menu2:PreDestroy(0);");
}

TEST_F(CSelfRegisterObjectTest, UnloadEmptiesTheRegistryAndLoadRebuildsIt) {
    App().InitStaticObjects(srgAll);
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    Unload();
    EXPECT_EQ(s_pGlobalRegisterObject, nullptr);
    EXPECT_FALSE(s_bGlobalRegisterObjectExists);
    EXPECT_EQ(Scan(0), u"");
    App().InitStaticObjects(srgAll); // nothing to call, nothing breaks

    Load();
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    EXPECT_TRUE(s_bGlobalRegisterObjectExists);
    // A fresh registry: the objects' own groups come only with the next start-up pass.
    EXPECT_EQ(Scan(0), u"Menu1 ModuleA Plain Menu2 Tail ");
    EXPECT_EQ(s_pGlobalRegisterObject->GetCount(), 5);
}

class Local : public CSelfRegisterObject {
public:
    void Init(int) override {}
};

TEST_F(CSelfRegisterObjectTest, TheLastObjectTakesTheRegistryWithIt) {
    Unload();
    {
        Local a;
        CGlobalRegisterObject* pFirst = s_pGlobalRegisterObject;
        ASSERT_NE(pFirst, nullptr);
        EXPECT_EQ(pFirst->GetCount(), 1);
        // Unregistering a stranger changes nothing.
        Local* pStranger = nullptr;
        CGlobalRegisterObject::UnregisterObject(pStranger);
        EXPECT_EQ(s_pGlobalRegisterObject, pFirst);
        EXPECT_EQ(a.GetBaseClass(idSelfRegisterObject), &a);
        EXPECT_EQ(a.GetBaseClass(idSelfRegisterBase), &a);
        EXPECT_EQ(a.GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&a));
    }
    EXPECT_EQ(s_pGlobalRegisterObject, nullptr);
    Local b;
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    EXPECT_EQ(s_pGlobalRegisterObject->GetCount(), 1);
}

} // namespace
