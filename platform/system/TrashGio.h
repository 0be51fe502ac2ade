// GIO's functions that moving an item to the Trash calls, from a libgio opened at the first move
// rather than linked: GIO and the GObject, module and mount libraries it brings along would add
// more to every program's start than anything else the library links. GIO's headers still give
// the types at compile time; GLib itself, which Qt Core loads anyway, stays linked.
#pragma once

#include "platform/system/LoadedLibrary.h"
#include "platform/system/Result.h"

#include <gio/gio.h>

#define BRENVO_GIO_TRASH_FUNCTIONS(X) X(g_file_new_for_path) X(g_file_trash) X(g_object_unref) X(g_error_free)

namespace platform {

// The functions, each named and typed as GIO's headers declare it.
struct GioTrashFunctions {
    BRENVO_GIO_TRASH_FUNCTIONS(BRENVO_LIBRARY_FUNCTION)
};

// The name GIO is opened by: the loader's search finds the one the system installed.
inline constexpr char gioLibraryName[] = "libgio-2.0.so.0";

// GIO, opened (RTLD_NOW, RTLD_LOCAL) and resolved on the first call from any thread, once for the
// life of the process; it is never closed. A failure when it cannot be opened or lacks one of the
// functions: that is logged once, naming the library and the loader's reason, and every call gives
// the same failure.
[[nodiscard]] Result<const GioTrashFunctions*> gioTrashFunctions();

}  // namespace platform
