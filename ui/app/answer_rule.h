// The rule every answer that reaches the window keeps: one to a request sent
// for a design the window has since left (an open or a New answered
// meanwhile, and the server dropped the old design) is dropped, with no
// status text and no state change; the request for the design shown now
// brings what it needs. An answer for the design shown keeps its own error,
// worded for the user.
#pragma once

#include <optional>
#include <string>

#include "client/client.h"
#include "ui/app/client_context.h"

namespace kolvo::ui {

// True when the window no longer shows `design_id`, the design the request
// was sent for.
bool design_left(const ClientAccess& access, const std::optional<std::string>& design_id);

// The server's message as the window shows it. An unknown item (an edit or
// a read of an item another request removed) reads "the item was removed
// meanwhile" rather than the server's guidance to programs; anything else
// is the server's message.
std::string answer_message(const client::ClientError& error);
// The error with its message so worded.
client::ClientError worded_error(client::ClientError error);

}  // namespace kolvo::ui
