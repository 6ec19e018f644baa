/*
 * Forwards to the global functions; without the :: each method would call itself.
 */
#include "platform/kits/themehelper/CThemeHelperST.h"

#include "platform/win/sys/VisualStyles.h"

BOOL CThemeHelperST::IsAppThemed() const {
    return ::IsAppThemed();
}

BOOL CThemeHelperST::IsThemeActive() const {
    return ::IsThemeActive();
}
