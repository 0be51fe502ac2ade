// Opening a shared library at the first use, and looking up its functions.
#include "platform/system/LoadedLibrary.h"

#include "platform/system/Log.h"

#include <cerrno>

#include <dlfcn.h>

namespace platform {
namespace {

// The loader's reason for the last failure of dlopen or dlsym on this thread.
QString loaderError()
{
    const char* message = dlerror();
    return message ? QString::fromLocal8Bit(message) : QStringLiteral("no reason given");
}

}  // namespace

LoadedLibrary::LoadedLibrary(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL))
{
    if (handle_ == nullptr)
        failure_ = loaderError();
}

LoadedLibrary::~LoadedLibrary()
{
    if (handle_ != nullptr && !kept_)
        dlclose(handle_);
}

void* LoadedLibrary::address(const char* symbol)
{
    // dlsym on a null handle would search the whole process.
    if (handle_ == nullptr)
        return nullptr;
    dlerror();
    void* const found = dlsym(handle_, symbol);
    if (found == nullptr)
        failure_ = loaderError();
    return found;
}

Status unusableLibrary(const char* purpose, const char* name, const QString& reason)
{
    const QString message = QStringLiteral("%1 needs %2, which cannot be used: %3")
                                .arg(QString::fromLatin1(purpose), QString::fromLatin1(name), reason);
    log(message);
    return Status::failure(ELIBACC, message);
}

}  // namespace platform
