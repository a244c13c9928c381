#include "ui/app/answer_rule.h"

#include <utility>

namespace kolvo::ui {

bool design_left(const ClientAccess& access, const std::optional<std::string>& design_id) {
  return access.current_design_id() != design_id;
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
