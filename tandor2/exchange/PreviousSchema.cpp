/*
 * Loads the SQL script text from an HTML resource by its number.
 */
#include "tandor2/exchange/PreviousSchema.h"

#include "pelmarlib/core/CxString.h"

CString PreviousSchemaScript() {
    CxString script;
    script.LoadHTML(idPreviousSchemaScript);
    return CString(script.GetString());
}
