#pragma once
// Puts every fixed platform value back (colours, metrics, parameters, version, visual styles,
// monitors) and empties the clipboard. The test driver calls it between tests.

namespace platform {

void ResetSystemTables();

} // namespace platform
