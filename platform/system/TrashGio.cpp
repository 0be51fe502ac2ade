// Opening GIO at the first move to the Trash.
#include "platform/system/TrashGio.h"

namespace platform {

Result<const GioTrashFunctions*> gioTrashFunctions()
{
    static const Result<GioTrashFunctions> loaded = openLibraryFunctions<GioTrashFunctions>(
        gioLibraryName, "moving items to the Trash", [](LoadedLibrary& library, GioTrashFunctions& functions) {
            return true BRENVO_GIO_TRASH_FUNCTIONS(BRENVO_RESOLVE_LIBRARY_FUNCTION);
        });
    if (!loaded)
        return loaded.status();
    return &*loaded;
}

}  // namespace platform
