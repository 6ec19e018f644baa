#pragma once
// Document types register themselves: one static object per view class, named
// CSelfRegDoc_clssDoc_<view>. Its Init(1) joins srgDocTypes; the pass over srgDocTypes (when the main
// program creates its main window, Init(0)) maps the document's menu command to "opendoc:<view>" and
// registers the template with the icon the variable icon id resolves to.

#include "pelmarlib/core/CSelfRegisterObject.h"

class CSelfRegDocBase : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CSelfRegDocBase)
public:
    // nCommand (UINT)-1: no menu command opens the document.
    CSelfRegDocBase(CRuntimeClass* pViewClass, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                    UINT nVarIcon, UINT nCommand);
    void Init(int bFirstPass) override;
    CString GetObjectName() override;

    CRuntimeClass* GetViewClass() const { return m_pViewClass; }

private:
    CRuntimeClass* m_pViewClass;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    UINT m_nVarIcon;
    UINT m_nCommand;
};

// Declares and defines the registration object of the view class's document type (at namespace
// scope, in one source file).
#define SELFREG_DOC_TYPE(view, doc, frame, varIcon, command)                                                 \
    class CSelfRegDoc_clssDoc_##view : public CSelfRegDocBase {                                              \
    public:                                                                                                  \
        CSelfRegDoc_clssDoc_##view()                                                                         \
            : CSelfRegDocBase(RUNTIME_CLASS(view), RUNTIME_CLASS(doc), RUNTIME_CLASS(frame), varIcon,        \
                              command) {}                                                                    \
    };                                                                                                       \
    static CSelfRegDoc_clssDoc_##view s_selfRegDoc_##view
