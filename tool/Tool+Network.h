// The hardware (MAC) addresses of the machine's Ethernet-type network interfaces.
#pragma once

#include "brenvo/Export.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace Tool BRENVO_EXPORT {

// One entry per Ethernet-type interface (platform::ethernetInterfaces: bridges, veth and other
// virtual Ethernet interfaces included, the loopback not), in interface-index order. Each entry
// holds the one key "IOMACAddress" with the address as 17 lower-case characters,
// "0a:1b:2c:3d:4e:5f"; an interface without an address gives "00:00:00:00:00:00". An empty list
// when there is no such interface; nullopt when the interfaces cannot be listed.
[[nodiscard]] std::optional<QList<QVariantMap>> getMACAddressArray();

// The address of the first entry of getMACAddressArray(), "0a:1b:2c:3d:4e:5f"; the empty text
// (never null) when there is none.
[[nodiscard]] QString getMACAddress();

// getMACAddress() in upper case without the colons, "0A1B2C3D4E5F"; the empty text when there is
// none.
[[nodiscard]] QString getMacAddressUpperStr();

}  // namespace Tool
