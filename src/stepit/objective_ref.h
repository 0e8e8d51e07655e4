// The objective a search minimises, as a non-owning reference to any callable
// taking the run state: a plain function such as OBJFUN, or a lambda or
// function object that carries its own data (a test's record of the points
// it was evaluated at). The callable must outlive the search it is passed to.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>

#include "state/run_state.h"

namespace vorn {

// An evaluation at st.PARM: stores the value in st.FVAL, adds 1 to st.NEVAL
// and may write its own console line. It may throw to end the run; the search
// lets every exception pass.
class Objective {
 public:
  using Function = void (*)(RunState&);

  Objective(Function function) : target_{.function = function}, call_(&call_function) {}

  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Objective> && !std::is_convertible_v<F, Function> &&
             std::invocable<F&, RunState&>)
  Objective(F&& callable)
      : target_{.object = const_cast<void*>(static_cast<const void*>(std::addressof(callable)))},
        call_(&call_object<std::remove_reference_t<F>>) {}

  void operator()(RunState& st) const { call_(target_, st); }

 private:
  union Target {
    Function function;
    void* object;
  };

  static void call_function(Target t, RunState& st) { t.function(st); }

  template <class F>
  static void call_object(Target t, RunState& st) {
    (*static_cast<F*>(t.object))(st);
  }

  Target target_;
  void (*call_)(Target, RunState&);
};

}  // namespace vorn
