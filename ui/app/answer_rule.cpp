/*
 * Plain predicates and wording over a request's design id and its error. `refusal_dropped` and
 * `stream_failure_dropped` both test `design_left` first and then the count of opens in flight, so
 * their answer holds for the moment of the call.
 */
#include "ui/app/answer_rule.h"

#include <utility>

namespace kolvo::ui {

bool design_left(const ClientAccess& access, const std::optional<std::string>& design_id) {
  // Two empty ids compare equal, so a request sent with no design open counts as left once one is
  // shown.
  return access.current_design_id() != design_id;
}

bool design_gone(const client::ClientError& error) {
  return error.status == 404 && (error.message.starts_with("unknown design") || error.message == "the design closed");
}

bool refusal_dropped(const ClientAccess& access, const std::optional<std::string>& design_id,
                     const client::ClientError& error) {
  return design_left(access, design_id) || (design_gone(error) && access.opens_in_flight() != 0);
}

bool stream_failure_dropped(const ClientAccess& access, const std::optional<std::string>& design_id) {
  return design_left(access, design_id) || access.opens_in_flight() != 0;
}

std::string answer_message(const client::ClientError& error) {
  if (error.status == 404 && error.message.starts_with("unknown item")) return "the item was removed meanwhile";
  return error.message;
}

client::ClientError worded_error(client::ClientError error) {
  error.message = answer_message(error);
  return error;
}

}  // namespace kolvo::ui
