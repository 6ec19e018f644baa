// Static registration objects of a library that the self-registration tests load and unload. Every
// call the passes make is written to a log the tests read through SelfRegTestLog.
#include "pelmarlib/core/CSelfRegisterObject.h"

namespace {

CString& Log() {
    static CString log;
    return log;
}

void Write(LPCWSTR pszName, LPCWSTR pszCall, LONG n) {
    CString s;
    s.Format(u"%s:%s(%ld);", pszName, pszCall, n);
    Log() += s;
}

// The behaviour every test object shares; bStopExec makes SelfRegExec refuse.
template <class Base> class Logged : public Base {
public:
    Logged(LPCWSTR pszName, bool bStopExec = false) : m_pszName(pszName), m_bStopExec(bStopExec) {}
    CString GetObjectName() override { return CString(m_pszName); }
    void Init(int bFirstPass) override {
        Write(m_pszName, u"Init", bFirstPass);
        Base::Init(bFirstPass);
    }
    BOOL SelfRegExec(LONG nParam) override {
        Write(m_pszName, u"Exec", nParam);
        return m_bStopExec ? FALSE : TRUE;
    }
    void PreDestroy() override { Write(m_pszName, u"PreDestroy", 0); }

private:
    LPCWSTR m_pszName;
    bool m_bStopExec;
};

class Plain : public CSelfRegisterObject {
public:
    void Init(int) override {}
};

class MenuExt : public CMainMenuExt {
public:
    int ExtendMainMenu(CMenu*) override { return 0; }
};

class Module : public CModulesInfo {
public:
    CString GetAboutString() override { return CString(u"Module A 1.0"); }
    CString GetModuleName() override { return CString(u"modulea"); }
};

Logged<MenuExt> menu1(u"Menu1");
Logged<Module> about(u"ModuleA");
Logged<Plain> plain(u"Plain", true);
Logged<MenuExt> menu2(u"Menu2");
Logged<Plain> tail(u"Tail");

} // namespace

extern "C" __attribute__((visibility("default"))) CString* SelfRegTestLog() {
    return &Log();
}
