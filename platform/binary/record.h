#pragma once
// On-disk records: a struct lists its fields in file order, and the size they take on disk is
// computed from that list so a declaration can check it against the format at compile time:
//
//     struct IconDirEntry {
//         std::uint8_t width; ...
//         static constexpr auto kFields = std::tuple { &IconDirEntry::width, ... };
//     };
//     static_assert(binary::kRecordSize<IconDirEntry> == 16);
//
// Fields are integers (stored little-endian) or byte arrays (stored as they are).

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace binary {

template <class T> struct IsByteArray : std::false_type {
};
template <std::size_t N> struct IsByteArray<std::array<std::uint8_t, N>> : std::true_type {
};

template <class T>
concept Field = std::integral<T> || IsByteArray<T>::value;

template <class T>
concept Record = requires
{
    T::kFields;
};

template <Field T> constexpr std::size_t FieldSize()
{
    if constexpr (std::integral<T>)
        return sizeof(T);
    else
        return std::tuple_size_v<T>;
}

template <class C, class M> M MemberTypeOf(M C::*);

template <Record T> constexpr std::size_t RecordSizeOf()
{
    return std::apply(
        [](auto... member) {
            return (std::size_t(0) + ... + FieldSize<decltype(MemberTypeOf(member))>());
        },
        T::kFields);
}

template <Record T> inline constexpr std::size_t kRecordSize = RecordSizeOf<T>();

template <std::integral V> constexpr V LoadLe(const std::uint8_t* p)
{
    using U = std::make_unsigned_t<V>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(V); ++i)
        v = U(v | U(U(p[i]) << (8 * i)));
    return V(v);
}

template <std::integral V> constexpr void StoreLe(std::uint8_t* p, V value)
{
    using U = std::make_unsigned_t<V>;
    const U v = U(value);
    for (std::size_t i = 0; i < sizeof(V); ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Decodes a record from exactly kRecordSize<T> bytes.
template <Record T> constexpr T DecodeRecord(const std::uint8_t* p)
{
    T record {};
    std::apply(
        [&](auto... member) {
            (
                [&] {
                    auto& field = record.*member;
                    using F = std::remove_reference_t<decltype(field)>;
                    if constexpr (std::integral<F>)
                        field = LoadLe<F>(p);
                    else
                        for (std::size_t i = 0; i < field.size(); ++i)
                            field[i] = p[i];
                    p += FieldSize<F>();
                }(),
                ...);
        },
        T::kFields);
    return record;
}

// Encodes a record into exactly kRecordSize<T> bytes.
template <Record T> constexpr void EncodeRecord(const T& record, std::uint8_t* p)
{
    std::apply(
        [&](auto... member) {
            (
                [&] {
                    const auto& field = record.*member;
                    using F = std::remove_cvref_t<decltype(field)>;
                    if constexpr (std::integral<F>)
                        StoreLe<F>(p, field);
                    else
                        for (std::size_t i = 0; i < field.size(); ++i)
                            p[i] = field[i];
                    p += FieldSize<F>();
                }(),
                ...);
        },
        T::kFields);
}

} // namespace binary
