/*
 * Declares classes that plug into the library's About-box bases by overriding the functions that
 * return a text and a name. The module classes also name the module they speak for, while the
 * developers and support classes leave that out.
 */
#pragma once
// The program's rows of the About box: its module lines, the developers and the support text.

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "platform/base/string/CString.h"

class CAboutModule_tandor2 : public CModulesInfo {
public:
    CString GetAboutString() override;
    CString GetModuleName() override { return u"tandor2"; }
    // A literal, not derived from the type: renaming the class does not change it.
    CString GetObjectName() override { return u"CAboutModule_tandor2"; }
};

class CAboutModule_Kestrane : public CModulesInfo {
public:
    CString GetAboutString() override;
    CString GetModuleName() override { return u"Kestrane"; }
    CString GetObjectName() override { return u"CAboutModule_Kestrane"; }
};

class CAboutDevelopers_devlist : public CDevsInfo {
public:
    CString GetAboutString() override;
    CString GetObjectName() override { return u"CAboutDevelopers_devlist"; }
};

class CSupporInfo_supinfo : public CSupportInfo {
public:
    CString GetAboutString() override;
    CString GetObjectName() override { return u"CSupporInfo_supinfo"; }
};
