// The XXH3 128-bit digest of bytes that arrive in pieces: what the comparison of trees and the
// archive listings take of every file.
#pragma once

#include <xxhash.h>
#if BRENVO_XXH3_DISPATCH
// The library's dispatching entry points run its AVX2 or AVX-512 code where the processor has it;
// the plain ones are built for the oldest x86-64 and hash at half the speed or less. The digests
// are the same.
#include <xxh_x86dispatch.h>
#endif

#include <cstddef>
#include <memory>
#include <span>

namespace Transfer {

class ContentDigest {
public:
    // False when the hash state could not be allocated.
    [[nodiscard]] bool usable() const { return state_ != nullptr; }

    // Starts a new digest; usable() must be true.
    void reset() { XXH3_128bits_reset(state_.get()); }
    void add(std::span<const std::byte> piece) { XXH3_128bits_update(state_.get(), piece.data(), piece.size()); }
    [[nodiscard]] XXH128_hash_t value() const { return XXH3_128bits_digest(state_.get()); }

private:
    struct StateDeleter {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    std::unique_ptr<XXH3_state_t, StateDeleter> state_{XXH3_createState()};
};

}  // namespace Transfer
