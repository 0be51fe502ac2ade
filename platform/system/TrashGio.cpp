// Opening GIO at the first move to the Trash.
#include "platform/system/TrashGio.h"

namespace platform {

const GioTrashFunctions* gioTrashFunctions(Status& status)
{
    static const LibraryFunctions<GioTrashFunctions> loaded = openLibraryFunctions<GioTrashFunctions>(
        gioLibraryName, "moving items to the Trash", [](LoadedLibrary& library, GioTrashFunctions& functions) {
            return true BRENVO_GIO_TRASH_FUNCTIONS(BRENVO_RESOLVE_LIBRARY_FUNCTION);
        });
    if (!loaded.functions) {
        status = loaded.unusable;
        return nullptr;
    }
    return &*loaded.functions;
}

}  // namespace platform
