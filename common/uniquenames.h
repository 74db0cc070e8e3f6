#pragma once

#include <cstddef>
#include <string_view>

// Whether no two rows of a table hold the same name, for tables whose rows are offered by name:
// a name held twice would be offered twice, and only one of its rows could ever be reached.
// Meant for static_assert next to the table.
template <typename Row, std::size_t N>
constexpr bool namesAreUnique(const Row (&rows)[N], const char* Row::*name)
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (std::string_view(rows[i].*name) == std::string_view(rows[j].*name))
                return false;
    return true;
}
