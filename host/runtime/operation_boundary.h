// Host operations are called from externals' code, and no exception may pass
// through an external: a macOS bundle loaded here carries no unwind tables
// that Linux's unwinder reads, and no external expects one. So an operation
// that can fail with an exception (allocation, a tool's callback) runs its
// body through `no_exception_out`: the exception is posted on the console as
// an error and the operation returns its failure value.
#pragma once

#include <exception>
#include <utility>

namespace mx::rt {

// Posts "<operation>: <what>" as a console error; never throws.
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

} // namespace mx::rt
