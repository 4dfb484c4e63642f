#pragma once
// The Symbol font's code points as Unicode, so formulas keep their Greek and operators.

#include <QString>
#include <cstdint>
#include <span>

namespace wmf {

QString SymbolToUnicode(std::span<const std::uint8_t> bytes);

} // namespace wmf
