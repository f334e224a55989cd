// Failures as the tests see them: which kind a call raised, if any, and each
// kind and file operation printed by its name in GoogleTest's messages.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "common/failure.hpp"

namespace orbitrax {

// Found by GoogleTest through the argument's namespace: a FailureKind, and a
// std::optional<FailureKind>, print as the kind's name.
void PrintTo(FailureKind kind, std::ostream* os);
void PrintTo(FileOperation operation, std::ostream* os);

}  // namespace orbitrax

namespace orbitrax::support {

// The kind's name as the enumeration spells it ("DivisionByZero").
std::string_view kindName(FailureKind kind);

// The kind of the Failure that f(args...) raised, or nullopt when it
// returned. Anything else it throws passes through.
template <typename F, typename... Args>
std::optional<FailureKind> failureOf(F&& f, Args&&... args) {
  try {
    (void)std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
  } catch (const Failure& failure) {
    return failure.kind;
  }
  return std::nullopt;
}

// The whole Failure that f(args...) raised (kind, errno, operation), or
// nullopt when it returned.
template <typename F, typename... Args>
std::optional<Failure> raisedBy(F&& f, Args&&... args) {
  try {
    (void)std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

}  // namespace orbitrax::support
