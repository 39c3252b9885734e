// A list of numbers as one parameter in PostgreSQL's array syntax ("{1,2,3}"), for a statement
// that reads it as `$n::integer[]` or `$n::bigint[]`. Made of numbers only, so nothing in it
// can change what the statement does.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace sw {

template <class Number>
std::string PostgresArray(const std::vector<Number>& numbers) {
    static_assert(std::is_integral_v<Number>);
    std::string text = "{";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i > 0 ? "," : "") + std::to_string(numbers[i]);
    }
    return text + "}";
}

}  // namespace sw
