// Reading the Ethernet-type interfaces from the kernel's link list.
#include "platform/system/NetworkInterfaces.h"

#include "platform/system/Paths.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

namespace platform BRENVO_EXPORT {
namespace {

// Lets unique_ptr release the list on every way out. freeifaddrs frees all entries at once, so it
// must be given the head.
struct FreeInterfaceList {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

}  // namespace

std::optional<std::vector<EthernetInterface>> ethernetInterfaces()
{
    ifaddrs* first = nullptr;
    // A failed listing gives nullopt, whereas a machine with no matching interface gives an empty
    // vector.
    if (::getifaddrs(&first) != 0)
        return std::nullopt;
    const std::unique_ptr<ifaddrs, FreeInterfaceList> list(first);

    // Each link appears once with an AF_PACKET address, which carries its type and hardware
    // address; the other entries are its network addresses.
    std::vector<EthernetInterface> interfaces;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        sockaddr_ll link{};
        // Copied out rather than read through a cast pointer, which keeps clear of alignment and
        // aliasing trouble.
        std::memcpy(&link, entry->ifa_addr, sizeof link);
        if (link.sll_hatype != ARPHRD_ETHER)
            continue;
        EthernetInterface interface;
        interface.index = static_cast<unsigned>(link.sll_ifindex);
        interface.name = entry->ifa_name != nullptr ? fromNativePath(QByteArray(entry->ifa_name)) : QString();
        // The smallest of the three bounds both the read and the write: a reported length of 6
        // copies six bytes, a length of 0 copies none and leaves the zeros.
        const size_t reported = std::min<size_t>({link.sll_halen, sizeof link.sll_addr, interface.hardwareAddress.size()});
        std::copy_n(link.sll_addr, reported, interface.hardwareAddress.begin());
        interfaces.push_back(std::move(interface));
    }
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const EthernetInterface& a, const EthernetInterface& b) { return a.index < b.index; });
    return interfaces;
}

}  // namespace platform
