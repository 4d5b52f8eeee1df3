// Host operations are called from externals' code, and no exception may pass
// through an external: a macOS bundle loaded by the runtime carries no unwind
// tables that Linux's unwinder reads, and no external expects one. So an
// operation that can fail with an exception (allocation, a tool's callback)
// runs its body through `no_exception_out`: the exception is posted on the
// host's console as an error and the operation returns its failure value.
// Both hosts (the runtime and the Pd bridge) use it.
#pragma once

#include <exception>
#include <utility>

namespace mx::model {

// Posts "<operation>: <what>" as a console error (through the host's
// report_misuse); never throws.
void report_caught(const char* operation, const char* what) noexcept;

template <class R, class Body>
R no_exception_out(const char* operation, R failed, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        report_caught(operation, e.what());
    } catch (...) {
        report_caught(operation, "unknown exception");
    }
    return failed;
}

template <class Body> void no_exception_out(const char* operation, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& e) {
        report_caught(operation, e.what());
    } catch (...) {
        report_caught(operation, "unknown exception");
    }
}

} // namespace mx::model
