#pragma once
// Symbol-encoded faces (Symbol, Wingdings, Webdings, MT Extra) hold pictures and signs under
// the codes of plain letters. Without the face itself, each code is drawn as the Unicode
// character that stands for it, so a Wingdings line never comes out as the letters it is
// stored as.

#include <QString>
#include <cstdint>
#include <span>

namespace wmf {

enum class SymbolFace { None, Symbol, Wingdings, Webdings, MtExtra };

// The symbol encoding a logical font asks for: by its face's name, else Symbol for the
// symbol character set (2); None for a text face.
SymbolFace SymbolFaceOf(const QString& face, int charset);

// The character a code of the face stands for (a code point, perhaps beyond the basic
// plane); 0 for a code that stands for nothing.
char32_t SymbolCodeToUnicode(SymbolFace face, std::uint8_t code);

// The Symbol face's codes as Unicode, each code that stands for nothing kept as it is.
QString SymbolToUnicode(std::span<const std::uint8_t> bytes);

} // namespace wmf
