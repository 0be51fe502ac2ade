// The machine's Ethernet-type network interfaces and their hardware addresses, as the kernel
// reports them.
#pragma once

#include "brenvo/Export.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform BRENVO_EXPORT {

// One network interface of Ethernet type, as the kernel reports it.
struct EthernetInterface {
    unsigned index = 0;  // the kernel's interface index
    QString name;        // the interface's name ("eth0", "veth1")
    // The first six bytes of the hardware address; bytes the kernel does not report stay zero.
    std::array<std::uint8_t, 6> hardwareAddress{};
};

// Every interface whose link type is Ethernet, in interface-index order: wired and wireless
// cards, and virtual ones such as bridges, veth pairs and dummies; the loopback, which has a type
// of its own, is not among them. Read with getifaddrs from the kernel, never by running a program.
// nullopt when the interfaces cannot be listed.
[[nodiscard]] std::optional<std::vector<EthernetInterface>> ethernetInterfaces();

}  // namespace platform
