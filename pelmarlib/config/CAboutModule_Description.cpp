// The configuration support's row in the About box.
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSelfRegisterObject.h"

namespace {

// Builds its title anew on each call, so the row follows the dictionary as it is at that moment.
class CAboutModule_Description : public CModulesInfo {
public:
    CString GetModuleName() override { return Title(); }
    CString GetAboutString() override { return Title(); }
    CString GetObjectName() override { return u"CAboutModule_Description"; }

private:
    static CString Title() {
        const char16_t* text = u"Конфигурация";
        // This object is a static that can exist before the application object, so without one the
        // untranslated title is used.
        return g_pThisAPP != nullptr
                   ? CString(g_pThisAPP->TranslateString(text, u"CAboutModule_Description::GetModuleName"))
                   : CString(text);
    }
};

CAboutModule_Description s_aboutDescription;

} // namespace
