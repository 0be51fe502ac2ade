// A shared library opened by its name at the first use rather than linked, and its functions
// looked up with the types their headers declare: a program that never needs the library pays
// nothing for it when it starts, where a linked one is mapped and relocated in every run.
#pragma once

#include "platform/system/Result.h"
#include "platform/system/Status.h"

#include <QString>

namespace platform {

// One library opened with dlopen, closed again when the object goes unless keepOpen() was called.
class LoadedLibrary {
public:
    // Opens the library by its soname, so that the loader's search finds the one the system
    // installed, every symbol of it bound at once (RTLD_NOW) and none made visible to the libraries
    // opened after it (RTLD_LOCAL).
    explicit LoadedLibrary(const char* name);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    [[nodiscard]] bool isOpen() const { return handle_ != nullptr; }

    // Sets function to the library's function of that name, as the type function has; false, with
    // failure() saying why, when the library has none.
    template <typename Function>
    [[nodiscard]] bool resolve(const char* symbol, Function& function)
    {
        void* const found = address(symbol);
        if (found == nullptr)
            return false;
        // POSIX requires a dlsym result to be convertible to the function's own pointer type.
        function = reinterpret_cast<Function>(found);
        return true;
    }

    // The loader's reason for the opening or the look-up that failed last.
    [[nodiscard]] const QString& failure() const { return failure_; }

    // Leaves the library open for the rest of the process, for the functions resolved from it.
    void keepOpen() { kept_ = true; }

private:
    void* address(const char* symbol);

    void* handle_ = nullptr;
    QString failure_;
    bool kept_ = false;
};

// Logs that purpose (what the caller was doing, "reading a URL") needs the library name, which
// cannot be used for reason, as one line "PURPOSE needs NAME, which cannot be used: REASON", and
// returns that text as an ELIBACC failure for the operation to give.
[[nodiscard]] Status unusableLibrary(const char* purpose, const char* name, const QString& reason);

// Opens the library name and lets resolveAll(LoadedLibrary&, Functions&) look up every function of
// the table, which it returns false for when one is missing: the table of them all, or the failure
// that says why there is none. With all of them the library stays open for good; otherwise it is
// closed (nothing of it has run, nothing points into it) and the failure is logged once, by
// unusableLibrary.
template <typename Functions, typename ResolveAll>
[[nodiscard]] Result<Functions> openLibraryFunctions(const char* name, const char* purpose, ResolveAll resolveAll)
{
    LoadedLibrary library(name);
    Functions functions{};
    if (!library.isOpen() || !resolveAll(library, functions))
        return unusableLibrary(purpose, name, library.failure());
    library.keepOpen();
    return functions;
}

}  // namespace platform

// For a table of functions written as a list macro LIST(X) of their names: the members, each of
// the function's own pointer type and named as the function is, and the look-up of them all in a
// resolveAll whose parameters are named library and functions:
//   struct Table { LIST(BRENVO_LIBRARY_FUNCTION) };
//   [](LoadedLibrary& library, Table& functions) { return true LIST(BRENVO_RESOLVE_LIBRARY_FUNCTION); }
#define BRENVO_LIBRARY_FUNCTION(name) decltype(&::name) name;
#define BRENVO_RESOLVE_LIBRARY_FUNCTION(name) &&library.resolve(#name, functions.name)
