// The rule for every answer: one for a design the window has since left (an
// open or a New answered meanwhile) is dropped with no status text or state
// change; the request for the shown design brings what it needs. So is a
// refusal that the server no longer holds the shown design while an open is
// in flight: the server drops the old design once the next is loaded, before
// the open's answer arrives to show it (a failed open keeps the old one).
// Even a write sent after the open can be answered first: a dialog opened by
// a Qt-thread task runs later-posted tasks while those posted with it wait.
// Any other answer keeps its own error, worded for the user.
#pragma once

#include <optional>
#include <string>

#include "client/client.h"
#include "ui/app/client_context.h"

namespace kolvo::ui {

// `design_id`: the design the request was sent for.
bool design_left(const ClientAccess& access, const std::optional<std::string>& design_id);

// 404 "unknown design: {id}" (not the open one) or "the design closed"
// (dropped while the request ran).
bool design_gone(const client::ClientError& error);

// True (dropped silently) when the window left `design_id` or the server
// dropped it during this window's open.
bool refusal_dropped(const ClientAccess& access, const std::optional<std::string>& design_id,
                     const client::ClientError& error);

// True, for a stream that did not start, when the window left `design_id` or
// an open is in flight. The server declines a dropped design's stream
// silently; the open's answer, or its failure, starts the shown design's.
bool stream_failure_dropped(const ClientAccess& access, const std::optional<std::string>& design_id);

// An unknown item (removed by another request) reads
// "the item was removed meanwhile" rather than the server's guidance to
// programs; anything else is the server's message.
std::string answer_message(const client::ClientError& error);
// The error with its message worded by `answer_message`.
client::ClientError worded_error(client::ClientError error);

}  // namespace kolvo::ui
