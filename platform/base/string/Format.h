#pragma once
// printf-style formatting with MSVC's rules in the wide context (%s is wide text, %S narrow text,
// %ld is 32-bit, %I64d 64-bit), checked against the arguments actually passed. A conversion whose
// argument is missing or of the wrong kind is written out as its own text, so a translated format
// with a stray specifier never reads memory it should not.

#include "platform/base/Types.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// One argument, with the kind it was passed as.
struct FormatArg {
    enum class Kind { None, Signed, Unsigned, Double, WideText, NarrowText, Pointer, Null };
    Kind kind = Kind::None;
    int bits = 32; // width of an integer argument (8, 16, 32 or 64)
    bool isChar = false;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char16_t* ws;
        const char* ns;
        const void* p;
    };
    FormatArg() : i(0) {}
};

class FormatArgs {
public:
    FormatArgs() = default;
    FormatArgs(const FormatArg* args, size_t count) : m_args(args), m_count(count) {}
    template <size_t N> FormatArgs(const std::array<FormatArg, N>& args) : m_args(args.data()), m_count(N) {}
    size_t size() const { return m_count; }
    const FormatArg& operator[](size_t i) const { return m_args[i]; }

private:
    const FormatArg* m_args = nullptr;
    size_t m_count = 0;
};

namespace detail {
template <typename T> inline constexpr bool kAlwaysFalse = false;

template <typename T> FormatArg makeInteger(T v) {
    FormatArg a;
    if constexpr (std::is_signed_v<T>) {
        a.kind = FormatArg::Kind::Signed;
        a.i = static_cast<long long>(v);
    } else {
        a.kind = FormatArg::Kind::Unsigned;
        a.u = static_cast<unsigned long long>(v);
    }
    a.bits = static_cast<int>(sizeof(T) * 8);
    return a;
}
} // namespace detail

// What each C++ type passes as. wchar_t is 32-bit on this platform and never text here: passing one
// does not compile.
template <typename T> FormatArg MakeFormatArg(const T& value) {
    using D = std::remove_cv_t<std::decay_t<T>>;
    if constexpr (std::is_same_v<D, wchar_t> || std::is_same_v<D, wchar_t*> ||
                  std::is_same_v<D, const wchar_t*>) {
        static_assert(detail::kAlwaysFalse<T>, "wchar_t is 32-bit here; use TCHAR (char16_t) text");
        return {};
    } else if constexpr (std::is_same_v<D, bool>) {
        return detail::makeInteger(static_cast<int>(value));
    } else if constexpr (std::is_same_v<D, char16_t>) {
        FormatArg a = detail::makeInteger(value);
        a.isChar = true;
        return a;
    } else if constexpr (std::is_same_v<D, char>) {
        FormatArg a = detail::makeInteger(value);
        a.isChar = true;
        return a;
    } else if constexpr (std::is_integral_v<D>) {
        return detail::makeInteger(value);
    } else if constexpr (std::is_enum_v<D>) {
        return detail::makeInteger(static_cast<std::underlying_type_t<D>>(value));
    } else if constexpr (std::is_floating_point_v<D>) {
        FormatArg a;
        a.kind = FormatArg::Kind::Double;
        a.d = static_cast<double>(value);
        return a;
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        FormatArg a;
        a.kind = FormatArg::Kind::Null;
        return a;
    } else if constexpr (std::is_same_v<D, std::u16string> || std::is_same_v<D, std::u16string_view>) {
        static_assert(std::is_same_v<D, std::u16string>, "a string view has no terminator; pass a CString");
        FormatArg a;
        a.kind = FormatArg::Kind::WideText;
        a.ws = value.c_str();
        return a;
    } else if constexpr (std::is_convertible_v<const T&, const char16_t*>) {
        FormatArg a;
        a.kind = FormatArg::Kind::WideText;
        a.ws = static_cast<const char16_t*>(value);
        return a;
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        FormatArg a;
        a.kind = FormatArg::Kind::NarrowText;
        a.ns = static_cast<const char*>(value);
        return a;
    } else if constexpr (std::is_pointer_v<D>) {
        FormatArg a;
        a.kind = FormatArg::Kind::Pointer;
        a.p = static_cast<const void*>(value);
        return a;
    } else {
        static_assert(detail::kAlwaysFalse<T>, "this type cannot be passed to a printf-style format");
        return {};
    }
}

template <typename... Args> std::array<FormatArg, sizeof...(Args)> MakeFormatArgs(const Args&... args) {
    return {MakeFormatArg(args)...};
}

// Appends the formatted text to out. decimalPoint is what %f, %e and %g write between the whole and
// the fraction ('.' for CString::Format, whatever the locale says).
void FormatAppend(std::u16string& out, const char16_t* format, FormatArgs args, char16_t decimalPoint = u'.');

template <typename... Args> std::u16string FormatText(const char16_t* format, const Args&... args) {
    std::u16string out;
    FormatAppend(out, format, MakeFormatArgs(args...));
    return out;
}

} // namespace platform
