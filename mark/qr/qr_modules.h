// A QR symbol as a module matrix for the outliner. The view borrows the
// symbol: keep the symbol alive while it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mark/module_outline.h"
#include "mark/qr/qr_code.h"

namespace kolvo::mark {

class QrSymbolModules final : public ModuleMatrix {
 public:
  explicit QrSymbolModules(const QrSymbol& symbol) : symbol_(symbol) {}
  std::size_t rows() const override { return static_cast<std::size_t>(symbol_.size()); }
  std::size_t columns() const override { return static_cast<std::size_t>(symbol_.size()); }
  bool dark(std::size_t row, std::size_t column) const override {
    return symbol_.is_dark(static_cast<std::int64_t>(row), static_cast<std::int64_t>(column));
  }

 private:
  const QrSymbol& symbol_;
};

}  // namespace kolvo::mark
