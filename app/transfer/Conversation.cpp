// The steps every run shares in talking to its user: telling its end, and watching for a cancel.
#include "Conversation.h"

#include "platform/system/Cancellation.h"

namespace Transfer {

void tell(Conversation& conversation, const Told& told)
{
    conversation.tell(told.outcome, told.msg, told.msg2);
}

bool isCancelled(Conversation& conversation)
{
    const platform::Cancellation* cancellation = conversation.cancellation();
    return cancellation != nullptr && cancellation->isCancelled();
}

bool passPointOfNoReturn(Conversation& conversation)
{
    platform::Cancellation* cancellation = conversation.cancellation();
    if (cancellation != nullptr && !cancellation->commit())
        return false;
    conversation.phaseChanged(Phase::Switching);
    return true;
}

}  // namespace Transfer
