// The two pieces of C++20 the converter's libraries use that the C++
// library of the WebAssembly build (emscripten 3.1.6's libc++ 13) lacks:
// std::bit_cast, and std::to_chars for double and float. The wasm build
// includes this header first in every translation unit (-include); each
// piece is declared only where the library's own feature-test macro says
// it is missing, so a C++ library that has it keeps its own.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

// The compiler's own bit cast, under the standard's constraints.
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
[[nodiscard]] constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
#include <charconv>

#include "shortest_text.hpp"

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) noexcept {
  return orbitrax::compat::shortestChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) noexcept {
  return orbitrax::compat::shortestChars(first, last, value);
}

}  // namespace std
#endif
