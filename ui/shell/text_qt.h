// Texts cross between the application logic and the Qt side as UTF-8 and
// become QString only here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kolvo::ui::shell {

inline QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string to_utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace kolvo::ui::shell
