// The database library's document types, registered in the program's document-type pass.

#include "dbcore/sqlforms/AccessGroups.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CConfigurator.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/forms/CxDocument.h"

namespace {

class CRegisterDocTemplatesdbcore : public CSelfRegisterObject {
public:
    void Init(int bFirstPass) override {
        // The first pass only puts the object into the srgDocTypes group. The templates are
        // registered when Init is called again with bFirstPass 0, and without an application
        // object nothing is registered.
        if (bFirstPass) {
            JoinGroup(srgDocTypes);
            return;
        }
        CPelmarApp* pApp = g_pThisAPP;
        if (pApp == nullptr)
            return;
        pApp->RegisterDocTemplate(pApp->GetVarIcon(5523), RUNTIME_CLASS(CAccessGroupEdit),
                                  RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd));
        // Shares icon 5523 with the access group form, but works on a plain CxDocument instead of
        // a CxSQLDocument.
        pApp->RegisterDocTemplate(pApp->GetVarIcon(5523), RUNTIME_CLASS(CConfiguratorForm),
                                  RUNTIME_CLASS(CxDocument), RUNTIME_CLASS(CxMDIChildWnd));
    }
};
CRegisterDocTemplatesdbcore s_docTemplates;

} // namespace
