// Calling a widget's user function by its name in the function table, the way
// stored names such as "JOURFUNC" reach the application.
#pragma once

#include <initializer_list>
#include <string>

namespace velt {

class Context;

class UserFunction {
 public:
  // An empty name means no user function. An unknown name is reported to the
  // error handler once, here, and then behaves as no user function.
  UserFunction(Context& ctx, const std::string& name);
  bool valid() const { return valid_; }
  // Calls NAME(args...) under Context::Protect; a result that is not a number
  // gives `fallback`.
  int Call(int a, int b, int fallback) { return Call({a, b}, fallback); }
  int Call(int a, int b, int c, int fallback) { return Call({a, b, c}, fallback); }

 private:
  int Call(std::initializer_list<int> args, int fallback);
  Context& ctx_;
  std::string name_;
  bool valid_ = false;
};

}  // namespace velt
