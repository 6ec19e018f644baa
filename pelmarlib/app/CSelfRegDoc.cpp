/*
 * Registers a document type in two passes over the same object: the first only enters it in its
 * group, the second hands its command and template to the application.
 */
#include "pelmarlib/app/CSelfRegDoc.h"

#include "pelmarlib/app/PelmarApp.h"

IMPLEMENT_DYNAMIC(CSelfRegDocBase, CSelfRegisterObject)

CSelfRegDocBase::CSelfRegDocBase(CRuntimeClass* pViewClass, CRuntimeClass* pDocClass,
                                 CRuntimeClass* pFrameClass, UINT nVarIcon, UINT nCommand)
    : m_pViewClass(pViewClass), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_nVarIcon(nVarIcon),
      m_nCommand(nCommand) {}

void CSelfRegDocBase::Init(int bFirstPass) {
    if (bFirstPass) {
        JoinGroup(srgDocTypes);
        return;
    }
    // Without an application object the second pass registers nothing.
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return;
    // A view class CNoteView gives the target "opendoc:CNoteView".
    const CString sView(m_pViewClass->m_lpszClassName);
    pApp->RegisterCmdToURL(m_nCommand, (u"opendoc:" + sView).GetString());
    pApp->RegisterDocTemplate(pApp->GetVarIcon(m_nVarIcon), m_pViewClass, m_pDocClass, m_pFrameClass);
}

CString CSelfRegDocBase::GetObjectName() {
    return u"CSelfRegDoc_clssDoc_" + CString(m_pViewClass->m_lpszClassName);
}
