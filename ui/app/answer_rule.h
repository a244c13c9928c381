// The rule every answer that reaches the window keeps: one to a request sent
// for a design the window has since left (an open or a New answered
// meanwhile, and the server dropped the old design) is dropped, with no
// status text and no state change; the request for the design shown now
// brings what it needs. So is a refusal saying the server no longer holds
// the design shown while an open of this window is in flight: the server
// drops the old design once it has loaded the next, before the window has
// the open's answer, and that answer shows the design to work on (should the
// open fail, the server kept the old design, and nothing dropped it). Even a
// write sent after the open can be answered first: a dialog opened by a
// task on the Qt thread runs the tasks posted later while the ones posted
// with it wait. Any other answer for the design shown keeps its own error,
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

// True when the refusal says the server holds no such design: 404 "unknown
// design: {id}" (the design named is not the open one) or "the design
// closed" (it was dropped while the request ran).
bool design_gone(const client::ClientError& error);

// True when a refusal of a request sent for `design_id` is dropped silently:
// the window left that design, or the server dropped it while an open of
// this window is in flight.
bool refusal_dropped(const ClientAccess& access, const std::optional<std::string>& design_id,
                     const client::ClientError& error);

// True when an update stream of `design_id` that did not start says
// nothing: the window left that design, or an open of this window is in
// flight. The server declines the stream of a design it has dropped, with no
// status the window sees; the open's answer starts the stream of the design
// it shows, and an open that fails starts the shown design's again.
bool stream_failure_dropped(const ClientAccess& access, const std::optional<std::string>& design_id);

// The server's message as the window shows it. An unknown item (an edit or
// a read of an item another request removed) reads "the item was removed
// meanwhile" rather than the server's guidance to programs; anything else
// is the server's message.
std::string answer_message(const client::ClientError& error);
// The error with its message so worded.
client::ClientError worded_error(client::ClientError error);

}  // namespace kolvo::ui
