/*
 * Keeps the argument list in one process-wide vector that a set replaces whole and a get copies,
 * both under the same mutex, so a caller's copy stays unchanged when the list is set again.
 */
#include "platform/base/sys/CommandLine.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex& ArgumentsLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::u16string>& Arguments() {
    static std::vector<std::u16string> arguments;
    return arguments;
}

} // namespace

void SetCommandLineArguments(std::vector<std::u16string> arguments) {
    std::lock_guard<std::mutex> hold(ArgumentsLock());
    Arguments() = std::move(arguments);
}

std::vector<std::u16string> GetCommandLineArguments() {
    std::lock_guard<std::mutex> hold(ArgumentsLock());
    return Arguments();
}

} // namespace platform
