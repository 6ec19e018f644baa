/*
 * Tests the global registry that objects join when constructed and leave when destroyed, and the
 * application's passes over it. The first test inspects what the base library registers; the
 * fixture sets that registry aside and loads a shared library whose static objects build a new one
 * and log the calls they get. An entry starts ungrouped, and the start-up pass appends further
 * entries for the objects' own groups, so results depend on whether InitStaticObjects has run. The
 * registry lives in two process-wide globals, which have to be saved and restored together.
 */
#include "pelmarlib/core/CSelfRegisterObject.h"

#include "pelmarlib/app/AboutModule.h"
#include "pelmarlib/app/CSelfRegDoc.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/COptionsPage.h"
#include "pelmarlib/core/CEnum.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TestPaths.h"

namespace {

// The base library's own static objects.
// The registered objects of srgAll, by name.
std::vector<CSelfRegisterObjectBase*> RegisteredObjects() {
    std::vector<CSelfRegisterObjectBase*> objects;
    // A null position starts the scan at the first entry, and GetNext moves it on.
    POSITION pos = nullptr;
    while (s_pGlobalRegisterObject != nullptr) {
        CGlobalRegisterObject::ELSTR* pEntry = s_pGlobalRegisterObject->GetNext(pos, srgAll);
        if (pEntry == nullptr)
            break;
        // An entry whose object is not of this base gives a null pointer, which the caller's casts
        // then report as "unknown".
        objects.push_back(dynamic_cast<CSelfRegisterObjectBase*>(pEntry->m_pObject));
    }
    return objects;
}

TEST(CSelfRegisterObjectLibraryTest, TheBaseLibraryRegistersItsOwnObjectsOnly) {
    CPelmarApp app;
    std::vector<CString> names;
    // Their start-up pass puts them into their groups once, however often it runs.
    app.InitStaticObjects(srgAll);
    app.InitStaticObjects(srgAll);
    // Each object named by its kind (names are given by the start-up pass): the About rows, the document
    // type, the option pages, the access-rights enumeration.
    for (CSelfRegisterObjectBase* pObject : RegisteredObjects()) {
        // The order of the casts counts: an object of this class is named "about" before the wider
        // CModulesInfo branch is tried.
        if (dynamic_cast<CAboutModule_pelmarlib*>(pObject) != nullptr)
            names.push_back(u"about");
        else if (auto* pModule = dynamic_cast<CModulesInfo*>(pObject))
            names.push_back(u"about " + pModule->GetModuleName());
        else if (dynamic_cast<CSelfRegDocBase*>(pObject) != nullptr)
            names.push_back(pObject->GetObjectName());
        else if (auto* pPage = dynamic_cast<COptionsPage*>(pObject))
            names.push_back(CString(u"page ") + pPage->GetName());
        else if (auto* pEnum = dynamic_cast<CEnum*>(pObject))
            names.push_back(CString(u"enum ") + pEnum->GetEnumName());
        else
            names.push_back(u"unknown");
    }
    // Static objects of different source files are constructed in no fixed order, so the names are
    // sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<CString>{u"CSelfRegDoc_clssDoc_CErrorConsole", u"about", u"about Конфигурация",
                                    u"enum Access", u"page Debug", u"page Interface"}));
    auto count = [&](UINT nGroup) {
        int n = 0;
        POSITION pos = app.StaticObjects_InitScan();
        while (app.StaticObjects_ScanNext(pos, nGroup))
            ++n;
        return n;
    };
    // The two "about" rows and the one document type; had the second start-up pass joined them
    // again, the counts would be 4 and 2.
    EXPECT_EQ(count(srgAboutModules), 2);
    EXPECT_EQ(count(srgDocTypes), 1);
    // The C runtime locale is shared by the whole process, so it is reset before other tests run.
    platform::ResetCrtLocale();
}

// Loads the library of static registration objects for the test's lifetime. The base library's
// own objects (option pages, access rights) are set aside meanwhile with their registry.
class CSelfRegisterObjectTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        m_pLibraryRegistry = s_pGlobalRegisterObject;
        // Both globals are cleared before Load, as the library's static constructors run inside
        // dlopen and would otherwise add their objects to the saved registry.
        s_pGlobalRegisterObject = nullptr;
        s_bGlobalRegisterObjectExists = FALSE;
        Load();
    }
    void TearDown() override {
        // Unloading comes first: the library's static destructors unregister through the global
        // pointer, which must still be the test registry. Restoring earlier would send them to the
        // wrong one.
        Unload();
        EXPECT_EQ(s_pGlobalRegisterObject, nullptr) << "the test library left entries behind";
        s_pGlobalRegisterObject = m_pLibraryRegistry;
        s_bGlobalRegisterObjectExists = m_pLibraryRegistry != nullptr;
        PelmarAppFixture::TearDown();
    }
    // Holds the base library's registry while a test runs; it is put back in TearDown, not
    // deleted.
    CGlobalRegisterObject* m_pLibraryRegistry = nullptr;
    void Load() {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test;
        // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        m_lib = dlopen((testsupport::ProgramDir() + "/libselfreg_testlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        auto log = reinterpret_cast<CString* (*)()>(dlsym(m_lib, "SelfRegTestLog"));
        ASSERT_NE(log, nullptr);
        // The log is a string inside the library, so the pointer is good only until dlclose, and
        // Unload clears it.
        m_pLog = log();
    }
    void Unload() {
        // The handle is tested because some tests unload the library themselves and TearDown then
        // calls this again.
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
    // Empties the log as it is read, so that each check sees just the calls made since the last
    // one.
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
    // Groups are still empty: registration alone does not put ModuleA among the About modules.
    EXPECT_EQ(Scan(srgAboutModules), u"");

    App().InitStaticObjects(0);
    // Group entries appended during the pass are met but not called again.
    EXPECT_EQ(TakeLog(), u"Menu1:Init(1);ModuleA:Init(1);Plain:Init(1);Menu2:Init(1);Tail:Init(1);");
    EXPECT_EQ(Scan(srgAll), u"Menu1 ModuleA Plain Menu2 Tail ");
    EXPECT_EQ(Scan(srgAboutModules), u"ModuleA ");
    EXPECT_EQ(Scan(srgMainMenuExt), u"Menu1 Menu2 ");
    // Group 0 filters nothing: the five first entries are followed by the three that the pass
    // appended for Menu1, ModuleA and Menu2.
    EXPECT_EQ(Scan(0), u"Menu1 ModuleA Plain Menu2 Tail Menu1 ModuleA Menu2 ");

    // A pass over an own group calls Init(0).
    App().InitStaticObjects(srgMainMenuExt);
    EXPECT_EQ(TakeLog(), u"Menu1:Init(0);Menu2:Init(0);");
    // The value -1 selects the same pass as 0 did: five calls with Init(1), none for the three
    // group entries.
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
    // At the end of the group the position is left on Menu2, not reset to null, so a repeated call
    // fails again and does not restart the scan.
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
    // The exception is thrown by pointer, so whoever catches it must delete it.
    pCaught->Delete();
}

TEST_F(CSelfRegisterObjectTest, ParameterisedPassStopsAtTheFirstRefusal) {
    App().ExecStaticObjects(0, 7);
    // Plain is the last to be called: its refusal ends the pass before Menu2 and Tail. The group
    // pass below does not meet Plain and reaches both of its members.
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
    // Eight calls for five objects: those that joined a group have two entries and get PreDestroy
    // twice.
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
    // Scanning without a registry finds nothing and does not fail.
    EXPECT_EQ(Scan(0), u"");
    App().InitStaticObjects(srgAll); // nothing to call, nothing breaks

    Load();
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    EXPECT_TRUE(s_bGlobalRegisterObjectExists);
    // A fresh registry: the objects' own groups come only with the next start-up pass.
    EXPECT_EQ(Scan(0), u"Menu1 ModuleA Plain Menu2 Tail ");
    EXPECT_EQ(s_pGlobalRegisterObject->GetCount(), 5);
}

// Registers itself on construction and leaves on destruction, so the scope of a local variable
// decides how long the registry lives.
class Local : public CSelfRegisterObject {
public:
    void Init(int) override {}
};

TEST_F(CSelfRegisterObjectTest, TheLastObjectTakesTheRegistryWithIt) {
    // The library's objects must be gone first, otherwise the local object would not be the only
    // one and the count of 1 would not hold.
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
    // Registering after the registry was deleted makes a new one. This object dies at the end of
    // the test, before TearDown checks that the pointer is null.
    Local b;
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    EXPECT_EQ(s_pGlobalRegisterObject->GetCount(), 1);
}

} // namespace
