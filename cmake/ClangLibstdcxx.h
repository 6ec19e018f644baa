#pragma once
// Included first in every C++ file clang compiles. libstdc++'s stable_sort and inplace_merge call
// its own deprecated get_temporary_buffer, and clang 19 reports that use inside the library header
// at the caller's instantiation. Clang takes a warning's state from where the warning stands, so
// the library's header alone is read with that warning off; every other deprecated use still warns.
#if defined(__clang__) && defined(__cplusplus) && __has_include(<bits/stl_tempbuf.h>)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma clang diagnostic pop
#endif
